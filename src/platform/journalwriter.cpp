// The writer: each event in its own transaction, and the events it could
// not take kept to be named as a gap.
#include "platform/journalstore.h"
#include "platform/journalrows.h"

#include "platform/privatefiles.h"

#include <QDateTime>
#include <QDir>
#include <QVariant>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvessa {

using namespace journalrows;

bool JournalStore::bindAndRun(JournalEntry& e, QString& error, bool& unreadable)
{
    QSqlQuery& q = *m_insert;
    q.addBindValue(e.slot);
    q.addBindValue(static_cast<int>(e.kind));
    q.addBindValue(static_cast<qlonglong>(e.timeMs));
    q.addBindValue(notNull(QString::fromStdString(e.player)));
    for (const Meters* m : {&e.before, &e.after}) {
        q.addBindValue(m->credit);
        q.addBindValue(m->invested);
        q.addBindValue(m->wagered);
        q.addBindValue(m->won);
        q.addBindValue(m->games);
    }
    q.addBindValue(e.lines);
    q.addBindValue(e.betPerLine);
    for (int stop : e.stops)
        q.addBindValue(stop);
    q.addBindValue(e.machinePay);
    q.addBindValue(e.rejected < 0 ? QVariant() : QVariant(e.rejected));
    q.addBindValue(e.scatterCount);
    q.addBindValue(e.scatterPay);
    q.addBindValue(e.win);
    q.addBindValue(notNull(winningLinesText(e.winningLines)));
    q.addBindValue(e.guess);
    q.addBindValue(e.card);
    q.addBindValue(e.stake);
    q.addBindValue(e.stakeAfter);
    q.addBindValue(e.amount);
    if (!q.exec()) {
        error = q.lastError().text();
        unreadable = isUnreadable(q.lastError());
        return false;
    }
    e.seq = q.lastInsertId().toLongLong();
    q.finish();
    return true;
}

bool JournalStore::insert(JournalEntry* e, QString& error, bool& unreadable)
{
    if (e && e->timeMs == 0)
        e->timeMs = QDateTime::currentMSecsSinceEpoch();
    // What the journal missed goes in first, in the same transaction as the
    // event that finds it working again: the chain then runs on unbroken,
    // across a gap the audit names.
    std::vector<JournalEntry> rows = gapEntries();
    if (e)
        rows.push_back(*e);
    if (rows.empty())
        return true;
    if (!insertRows(rows, error, unreadable))
        return false;
    m_unjournaled.clear();
    if (e)
        e->seq = rows.back().seq;
    return true;
}

bool JournalStore::insertRows(std::vector<JournalEntry>& rows, QString& error, bool& unreadable)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // One transaction: on disk whole or not at all.
    if (!db.transaction()) {
        error = db.lastError().text();
        unreadable = isUnreadable(db.lastError());
        return false;
    }
    for (JournalEntry& row : rows) {
        if (!bindAndRun(row, error, unreadable)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        error = db.lastError().text();
        unreadable = isUnreadable(db.lastError());
        // A commit that failed for want of space is still open; one that hit
        // an I/O error was rolled back by SQLite already.
        db.rollback();
        return false;
    }
    // Kept until the whole file has passed its check, to be carried into a
    // new journal if it does not.
    if (!m_checked)
        m_sinceOpen.insert(m_sinceOpen.end(), rows.begin(), rows.end());
    return true;
}

std::vector<JournalEntry> JournalStore::startsBesides(const std::vector<JournalEntry>& rows) const
{
    std::vector<JournalEntry> starts;
    if (!m_recordSource)
        return starts;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (JournalEntry start : m_recordSource()) {
        if (std::any_of(rows.begin(), rows.end(), [&](const JournalEntry& e) { return e.slot == start.slot; }))
            continue;
        if (start.timeMs == 0)
            start.timeMs = now;
        starts.push_back(std::move(start));
    }
    return starts;
}

std::vector<JournalEntry> JournalStore::gapEntries() const
{
    std::vector<JournalEntry> gaps;
    for (const auto& [slot, missed] : m_unjournaled) {
        JournalEntry gap;
        gap.kind = JournalKind::Gap;
        gap.slot = slot;
        gap.player = missed.player;
        gap.timeMs = missed.firstTimeMs;
        gap.before = missed.before;
        gap.after = missed.after;
        gap.amount = missed.events;
        gaps.push_back(gap);
    }
    return gaps;
}

std::optional<OwedGap> JournalStore::owed(int slot) const
{
    const auto m = m_unjournaled.find(slot);
    if (m == m_unjournaled.end() || m->second.events == 0)
        return std::nullopt;
    return OwedGap{m->second.firstTimeMs, m->second.events, m->second.before};
}

void JournalStore::owe(int slot, const OwedGap& owed, const Meters& after, const std::string& player)
{
    // A commit that reported a failure may still have reached the disk (its
    // sync failed after the write) and come back when the log was recovered
    // at this start: the gap begins where the journal really ends, less the
    // events it holds after all, and nothing is owed when it holds them all.
    OwedGap gap = owed;
    bool ok = true;
    const auto newest = newestBefore(slot, std::numeric_limits<qint64>::max(), gap.events + 1, &ok);
    if (ok && !newest.empty()) {
        if (newest.front().after == after)
            return;
        const auto start =
            std::find_if(newest.begin(), newest.end(), [&](const JournalEntry& e) { return e.after == gap.before; });
        if (start != newest.end() && start != newest.begin()) {
            const int held = static_cast<int>(start - newest.begin());
            gap.before = newest.front().after;
            gap.events = std::max(1, gap.events - held);
        }
    }
    Unjournaled& m = m_unjournaled[slot];
    m.events = gap.events;
    m.firstTimeMs = gap.firstTimeMs;
    m.before = gap.before;
    m.after = after;
    m.player = player;
}

bool JournalStore::holdsGap(int slot, const OwedGap& gap)
{
    bool ok = true;
    const auto found = select(QStringLiteral("WHERE slot = ? AND kind = ? AND time_ms = ?"),
                              {slot, static_cast<int>(JournalKind::Gap), static_cast<qlonglong>(gap.firstTimeMs)}, &ok);
    return std::any_of(found.begin(), found.end(), [&](const JournalEntry& e) { return e.before == gap.before; });
}

bool JournalStore::payOwed()
{
    if (m_unjournaled.empty())
        return true;
    if (m_readOnly || m_lost || (!m_open && (open(), !m_open)))
        return false;
    QString error;
    bool unreadable = false;
    if (!insert(nullptr, error, unreadable)) {
        fail(QStringLiteral("the gap owed since an earlier run could not be journaled: %1").arg(error), false);
        return false;
    }
    return true;
}

void JournalStore::missed(JournalEntry& e)
{
    if (e.timeMs == 0)
        e.timeMs = QDateTime::currentMSecsSinceEpoch();
    Unjournaled& m = m_unjournaled[e.slot];
    if (m.events == 0) {
        m.before = e.before;
        m.firstTimeMs = e.timeMs;
    }
    ++m.events;
    m.after = e.after;
    m.player = e.player;
}

std::optional<QString> JournalStore::append(JournalEntry& entry)
{
    if (m_readOnly)
        return fail(QStringLiteral("the journal was opened only to be read"), true);
    // The check after the start may be due, or done, with no event loop to
    // say so.
    if (m_deferred && std::chrono::steady_clock::now() >= m_deferUntil)
        startDeferred();
    if (m_background && m_background->done)
        takeBackgroundResult();
    // What that check found, with whatever this event has to tell.
    const auto withPending = [pending = std::exchange(m_pendingNotice, std::nullopt)](std::optional<QString> told) {
        if (pending && told)
            return std::optional<QString>(*pending + QStringLiteral("\r\r") + *told);
        return told ? told : pending;
    };
    std::optional<QString> told;
    if (m_open && !m_lost && m_identity && identityOf(m_path) != m_identity) {
        // Its folder renamed or removed (or the file itself): the events
        // from here on are kept as a gap, and nothing is made in its place.
        m_lost = true;
        close();
        const bool tell = !m_failing;
        m_failing = true;
        missed(entry);
        const auto lost = fail(QStringLiteral("The game's journal %1 was moved or removed while the game ran. "
                                              "Play goes on; the game journals nothing more until it starts again.")
                                   .arg(QDir::toNativeSeparators(m_path)),
                               tell);
        return withPending(lost);
    }
    if (!m_open) {
        // Told once (the open at the start may have told it already); while
        // it stays unusable, each event only tries again.
        const bool tell = !m_failing;
        told = open();
        if (!m_open) {
            missed(entry);
            m_failing = true;
            return withPending(tell ? told : std::nullopt);
        }
    }
    QString error;
    bool unreadable = false;
    bool taken = insert(&entry, error, unreadable);
    bool readFailed = false;
    if (!taken && unreadable) {
        // SQLite tells a page the disk would not give as damage ("database
        // disk image is malformed"): the file is asked whole, on a
        // connection of its own, before it is taken for damaged.
        const WholeFileCheck whole = askWhole(m_path, {kOpenTries, kOpenPauseMs});
        if (whole.damaged) {
            // Damaged under the game's feet: set it aside, start again, and
            // keep this event in the new journal.
            return withPending(restartAfterDamage(error, &entry));
        }
        // A passing fault reads fine the second time; one that lasts is the
        // disk's, and the file stays where it is.
        taken = whole.whole && insert(&entry, error, unreadable);
        readFailed = !taken;
        if (readFailed)
            error = whole.whole ? QStringLiteral("a read of the disk failed; the file itself reads whole")
                                : whole.error;
    }
    if (taken) {
        m_failing = false;
        m_lastError.clear();
        if (entry.kind == JournalKind::Game && ++m_gamesSinceTrim >= kTrimEvery) {
            m_gamesSinceTrim = 0;
            startBackground(Job::Trim);
        }
        return withPending(told); // a file renamed aside on the way is still news
    }
    missed(entry);
    const bool tell = !m_failing;
    m_failing = true;
    if (readFailed)
        return withPending(fail(QStringLiteral("The game's journal %1 could not be read (%2). It is kept where it is; "
                                               "play goes on, and the journal tries again at the next event.")
                                    .arg(QDir::toNativeSeparators(m_path), error),
                                tell));
    return withPending(fail(QStringLiteral("The game's journal %1 cannot be written: %2. Play goes on; the journal "
                                           "tries again at the next event.")
                                .arg(QDir::toNativeSeparators(m_path), error),
                            tell));
}

} // namespace morvessa
