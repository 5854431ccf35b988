#include "players/reconcile.h"

#include "players/journalaudit.h"

#include <algorithm>
#include <limits>

namespace morvessa {

Reconcile reconcileWithJournal(const PlayerRecord& record, const JournalPages& pages)
{
    // Back from the newest entry a page at a time, as far as the chain goes:
    // a record in step needs one entry, so the pages start small and grow.
    int page = 4;
    RollForward walk(metersOf(record));
    std::int64_t before = std::numeric_limits<std::int64_t>::max();
    for (;;) {
        bool ok = true;
        const auto entries = pages(before, page, &ok);
        if (!ok)
            return {}; // unreadable: as if nothing were journaled, the record left alone
        bool more = true;
        for (const JournalEntry& e : entries)
            if (!(more = walk.take(e)))
                break;
        if (!more || static_cast<int>(entries.size()) < page)
            break;
        before = entries.back().seq;
        page = std::min(page * 8, 4096);
    }
    return walk.result();
}

Reconcile RollForward::differs(const std::string& why) const
{
    const JournalEntry& last = m_chain.front();
    Reconcile r;
    r.state = ReconcileState::Differs;
    r.message = "record holds " + metersText(m_held) + "; the journal's last entry (" + journalKindName(last.kind) + " "
        + std::to_string(last.seq) + ") ends at " + metersText(last.after) + "; " + why;
    return r;
}

bool RollForward::take(const JournalEntry& e)
{
    if (m_done)
        return false;
    if (m_chainDone) {
        m_context.push_back(e);
        // Past any of these the judge needs nothing older.
        const bool settled = !e.damage.empty() || e.kind == JournalKind::Game || e.kind == JournalKind::Reset
            || e.kind == JournalKind::Gap || e.kind == JournalKind::Start;
        if (!settled)
            return true;
        m_result = judged();
        m_done = true;
        return false;
    }
    const auto stop = [&](const std::string& why) {
        m_result = differs(why);
        m_done = true;
        return false;
    };
    if (m_chain.empty()) {
        m_chain.push_back(e);
        if (e.after == m_held && e.damage.empty()) {
            // In step: nothing to bring in, but the last entry is still
            // judged, as the audit judges it.
            m_inStep = true;
            m_chainDone = true;
            return true;
        }
    } else if (e.after != m_chain.back().before) {
        return stop("the chain breaks at entry " + std::to_string(e.seq) + ", which ends at " + metersText(e.after)
                    + " where the entry after it starts at " + metersText(m_chain.back().before));
    } else {
        m_chain.push_back(e);
    }
    if (!e.damage.empty())
        return stop("entry " + std::to_string(e.seq) + " cannot be read: " + e.damage);
    // An entry whose own event does not lead where it ends is known
    // unproved at once, without the entries before it.
    if (const std::string why = unprovenEvent(e); !why.empty())
        return stop("entry " + std::to_string(e.seq) + " (" + journalKindName(e.kind) + ") is not proved: " + why);
    if (e.before == m_held)
        m_chainDone = true;
    return true;
}

Reconcile RollForward::judged() const
{
    // The audit's own judge, over the entries before the chain (what they
    // leave it: the last meters, the stake at risk), then the chain.
    EntryJudge judge;
    for (auto e = m_context.rbegin(); e != m_context.rend(); ++e)
        judge.judge(*e);
    for (auto e = m_chain.rbegin(); e != m_chain.rend(); ++e) {
        for (const EntryJudge::Finding& f : judge.judge(*e)) {
            // A gap the record already holds is named by the audit, no more.
            if (f.gap && m_inStep)
                continue;
            return differs("entry " + std::to_string(e->seq) + " (" + journalKindName(e->kind)
                           + ") is not proved: " + f.what);
        }
    }
    Reconcile r;
    if (m_inStep) {
        r.state = ReconcileState::InStep;
        return r;
    }
    r.state = ReconcileState::RecordBehind;
    r.meters = m_chain.front().after;
    r.events = static_cast<int>(m_chain.size());
    return r;
}

Reconcile RollForward::result() const
{
    if (m_done)
        return m_result;
    if (m_chain.empty())
        return {};
    // The journal's first entry reached: nothing before it to know.
    if (m_chainDone)
        return judged();
    Reconcile r;
    r.state = ReconcileState::Differs;
    r.message = "record holds " + metersText(m_held)
        + "; no entry of the journal, back to its first, starts there; "
          "its last entry ("
        + journalKindName(m_chain.front().kind) + " " + std::to_string(m_chain.front().seq) + ") ends at "
        + metersText(m_chain.front().after);
    return r;
}

Reconcile reconcileRecord(const std::vector<JournalEntry>& newestFirst, const PlayerRecord& record)
{
    RollForward walk(metersOf(record));
    for (const JournalEntry& e : newestFirst)
        if (!walk.take(e))
            break;
    return walk.result();
}

} // namespace morvessa
