#pragma once

#include "engine/journal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvessa {

// One thing the audit found wrong, at the entry that shows it.
struct AuditFinding {
    std::int64_t seq = 0; // the entry's place in the journal; 0 for the record
    std::string where;    // "game 1234 (entry 5678)", "coin (entry 12)", "record"
    std::string what;
    // A stretch the journal itself marks as missed (its writes failed while
    // play went on): named, but no mismatch.
    bool gap = false;
    std::int64_t timeMs = 0; // a gap: when its first missed event happened (UTC, ms since 1970)
};

// The audit's rules, one entry at a time in journal order, with what they
// remember from the entries before (the last meters, the gamble's stake at
// risk). The audit asks this judge of every entry, and the start-up roll
// forward asks it of every entry it would bring into a record, so that the
// game takes in exactly what the audit proves.
class EntryJudge {
public:
    struct Finding {
        std::string what;
        bool gap = false; // a gap that fits what its events could do: named, no mismatch
    };
    // In the order the audit lists them; none: the entry is proved in place.
    using Verdict = std::vector<Finding>;
    Verdict judge(const JournalEntry& e);
    // Whether a gamble may be open after the entries judged so far (its
    // stake at risk, or not known after a gap or a restart).
    bool gambleMayBeOpen() const;

private:
    static constexpr std::int64_t kNoStake = -1;
    static constexpr std::int64_t kUnknownStake = -2; // after a gap: the gamble may have moved unseen
    std::optional<std::int64_t> m_previousSeq;
    Meters m_previousAfter;
    // The stake the next guess must start from: the last game's win, then
    // each guess's outcome; none once anything else has happened.
    std::int64_t m_openStake = kNoStake;
    std::int32_t m_gameWin = 0; // of the game the open gamble started from
};

// Why `events` events the journal did not take cannot lead from `before`
// to `after`, or empty when they can: money comes in only through coins
// and notes that the invested meter shows, a game wagers what a bet can be
// and wins at most what its bet can win, no win comes without a wager (but
// from a gamble open before them), and the credit never grows by more than
// what came in and was won less what was wagered. Any of them may have been
// a reset, from which the meters start again at nothing.
std::string gapProblem(const Meters& before, const Meters& after, std::int64_t events, bool gambleOpen);

// Checks one player's journal, entries in their order: each game's win and
// lines scored again from its stops by the game's own scoring, each entry's
// meters after from its meters before and its event, each guess against its
// card and its stake against the game's win or the guess before, continuity
// from entry to entry, and the last entry's meters against the record's.
// A gap entry continues the chain without proof of its events: it is
// reported as a gap, and as a mismatch when no events of its number could
// lead where it does. Empty: the journal proves the record.
std::vector<AuditFinding> auditJournal(const std::vector<JournalEntry>& entries,
                                       const std::optional<Meters>& recordMeters);

// Empty when the entry's own event leads from its meters before to its
// meters after by the game's rules (its win scored again from its stops, a
// guess's stake from its card, a coin's amount); otherwise why not. A gap
// never proves where it leads.
std::string unprovenEvent(const JournalEntry& e);

// Whether any finding is a mismatch rather than a gap.
bool anyMismatch(const std::vector<AuditFinding>& findings);

} // namespace morvessa
