#pragma once

#include "engine/journal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvessa {

// The record as loaded at start beside its slot's journal. The game journals
// an event (committed) right before it saves the record, so a crash between
// the two leaves the journal one event ahead; saves that failed while the
// journal kept working leave it several events ahead. When the journal's
// entries, followed back from its last one, form an unbroken chain (each
// entry starting where the one before ended) down to an entry that starts
// at the record's meters, and the audit proves every entry of that chain
// where it stands (with what came before it: a guess needs the game win it
// gambles), the record rolls forward to the journal's last meters: a state
// the game was bound to reach. Anything else is left as it is and shows in
// the audit; so does a last entry the record holds that the audit rejects.
enum class ReconcileState {
    NoJournal,    // nothing journaled for the slot
    InStep,       // the record holds the last entry's meters
    RecordBehind, // the chain starts at the record's meters: roll forward
    Differs,      // no chain from the record the audit proves: it or the journal was changed outside the game
};
struct Reconcile {
    ReconcileState state = ReconcileState::NoJournal;
    Meters meters;       // RecordBehind: the meters to put in the record
    int events = 0;      // RecordBehind: the journaled events the record lacks
    std::string message; // Differs: what differs, for a log
};

// Follows a slot's journal back from its last entry, one entry at a time,
// newest first, until the record's place in it is settled: the chain down
// to the record, then the entries before it back to where the gamble's
// stake is known (a game, a reset, a gap, a restart, or the journal's
// first entry), which the audit's judge needs to judge the chain.
class RollForward {
public:
    explicit RollForward(const Meters& held)
        : m_held(held)
    {
    }
    // The next older entry; false once no more are needed.
    bool take(const JournalEntry& e);
    // The outcome so far; once the journal has no older entries, final.
    Reconcile result() const;

private:
    Reconcile differs(const std::string& why) const;
    Reconcile judged() const;

    Meters m_held;
    std::vector<JournalEntry> m_chain;   // newest first: the entries the record lacks, or the last one it holds
    std::vector<JournalEntry> m_context; // newest first, older than the chain
    bool m_inStep = false;
    bool m_chainDone = false; // the record's place found
    bool m_done = false;
    Reconcile m_result;
};

// The whole walk over entries held in memory, newest first.
Reconcile reconcileRecord(const std::vector<JournalEntry>& newestFirst, const PlayerRecord& record);

// One slot's journal read a page at a time: its `count` newest entries
// before `beforeSeq`, newest first; `ok` false when it could not be read.
using JournalPages = std::function<std::vector<JournalEntry>(std::int64_t beforeSeq, int count, bool* ok)>;

// The start-up check of a slot's record against its journal: see
// RollForward. Reads back from the newest entry only as far as the chain
// goes. A journal that cannot be read reads as NoJournal.
Reconcile reconcileWithJournal(const PlayerRecord& record, const JournalPages& pages);

} // namespace morvessa
