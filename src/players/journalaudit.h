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

// Checks one player's journal, entries in their order: each game's win and
// lines scored again from its stops by the game's own scoring, each entry's
// meters after from its meters before and its event, each guess against its
// card and its stake against the game's win or the guess before, continuity
// from entry to entry, and the last entry's meters against the record's.
// A gap entry continues the chain without proof of its events: it is
// reported as a gap. Empty: the journal proves the record.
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
