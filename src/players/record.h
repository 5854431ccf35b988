#pragma once

#include "engine/journal.h"
#include "engine/machinestate.h"
#include "engine/store.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace morvessa {

// Store keys of a player's record, and of the installation-wide notice.
namespace keys {
inline constexpr std::string_view howManySpins = "howmanyspins";
inline constexpr std::string_view soundOnOff = "soundonoff";
inline constexpr std::string_view machinePay = "machinepay";
inline constexpr std::string_view winRoll = "winroll";
inline constexpr std::string_view reelSpeed = "reelspeed";
inline constexpr std::string_view amountInvested = "amountinvested";
inline constexpr std::string_view wager = "wager";
inline constexpr std::string_view total = "total";
inline constexpr std::string_view bank = "bank";
inline constexpr std::string_view games = "games";
inline constexpr std::string_view currentPlayer = "currentplayer";
// The events the journal owes the record (see OwedGap): kept beside it, in
// its section, empty when nothing is owed.
inline constexpr std::string_view journalGap = "journalgap";
// The identity of the record that its journal carries too.
inline constexpr std::string_view journalSection = "journal";
inline constexpr std::string_view journalOwner = "record";
inline constexpr std::string_view noticeSection = "notice";
inline constexpr std::string_view autoplayNotice = "autoplay";
} // namespace keys

// One number of a player's record as the store keeps it: its key, the
// member it fills (16-bit or 32-bit, one of the two set), the value a fresh
// record holds, the range of stored values the game reads (anything else is
// damage), and what the first load at start makes of a value it cannot play
// with (none: the value as read).
struct RecordField {
    std::string_view key;
    std::int16_t PlayerRecord::*narrow = nullptr;
    std::int32_t PlayerRecord::*wide = nullptr;
    std::int32_t fresh = 0;
    std::int32_t least = 0;
    std::int32_t most = 0;
    std::int32_t (*atStart)(std::int32_t) = nullptr;
};

namespace fields {
inline constexpr std::int32_t kNarrowLeast = std::numeric_limits<std::int16_t>::min();
inline constexpr std::int32_t kNarrowMost = std::numeric_limits<std::int16_t>::max();
// Credit and statistics only ever grow from 0 (a reset puts them back): a
// negative one is none the game wrote.
inline constexpr std::int32_t kMeterMost = std::numeric_limits<std::int32_t>::max();
// A payout of 0 would take every big win; the reels never turn at speed 0.
inline constexpr std::int32_t payAtStart(std::int32_t v) { return v == 0 ? 4 : v; }
inline constexpr std::int32_t speedAtStart(std::int32_t v) { return v < 1 ? 1 : v; }
} // namespace fields

// The record's numbers in the store's order: the order of every read, so
// the order in which reads fail, and of every save.
// clang-format off
inline constexpr std::array<RecordField, 9> kRecordFields{{
    //  key                    16-bit member                 32-bit member                  fresh  range                                        at start
    {keys::soundOnOff,     &PlayerRecord::soundOn,     nullptr,                       0, fields::kNarrowLeast, fields::kNarrowMost, nullptr},
    {keys::machinePay,     &PlayerRecord::machinePay,  nullptr,                       4, fields::kNarrowLeast, fields::kNarrowMost, fields::payAtStart},
    {keys::winRoll,        &PlayerRecord::winRollMode, nullptr,                       0, fields::kNarrowLeast, fields::kNarrowMost, nullptr},
    {keys::reelSpeed,      &PlayerRecord::reelSpeed,   nullptr,                       0, fields::kNarrowLeast, fields::kNarrowMost, fields::speedAtStart},
    {keys::amountInvested, nullptr,                    &PlayerRecord::amountInvested, 0, 0,                    fields::kMeterMost,  nullptr},
    {keys::wager,          nullptr,                    &PlayerRecord::totalWagered,   0, 0,                    fields::kMeterMost,  nullptr},
    {keys::total,          nullptr,                    &PlayerRecord::totalWon,       0, 0,                    fields::kMeterMost,  nullptr},
    {keys::bank,           nullptr,                    &PlayerRecord::creditCoins,    0, 0,                    fields::kMeterMost,  nullptr},
    {keys::games,          nullptr,                    &PlayerRecord::gamesPlayed,    0, 0,                    fields::kMeterMost,  nullptr},
}};
// clang-format on

// What the options window offers, in the order of its buttons.
inline constexpr std::array<std::int16_t, 5> kReelSpeeds{1, 2, 4, 8, 10};
inline constexpr std::array<std::int16_t, 3> kPayouts{4, 3, 2}; // Realistic, Loose, Looser

// A reel speed of 0, which a slot change leaves when the slot's record holds
// one, turns at 1 once the options window closes.
inline void settleReelSpeed(PlayerRecord& r)
{
    if (r.reelSpeed == 0)
        r.reelSpeed = 1;
}

// The field of `key`, which must be one of the table's.
const RecordField& recordField(std::string_view key);
// The field's value in `r`, and `v` put there (within its width).
std::int32_t fieldValue(const RecordField& f, const PlayerRecord& r);
void setField(const RecordField& f, PlayerRecord& r, std::int32_t v);
// The stored text as the field's value: a plain decimal integer within its
// range, or nothing.
std::optional<std::int32_t> parseField(const RecordField& f, std::string_view text);

// "player" and the slot digit; a slot that is not "1".."6" names "player".
std::string sectionOfSlot(std::string_view playerSlot);

// Reads every key of the record in the store's order. A key that does not
// convert leaves its variable as it was and calls `onFailedRead` at that
// point of the order; returns how many numeric reads failed.
int readRecord(Store& store, std::string_view section, PlayerRecord& record,
               const std::function<void()>& onFailedRead = {});

// The load of slot 1 at start: playerSlot "1", machinePay 4, the record read,
// then each field's `atStart` applied (a machinePay of 0 becomes 4 and a
// reelSpeed below 1 becomes 1).
void loadStartRecord(Store& store, MachineState& s);

// The numbers in any player's record or the notice that the game cannot read
// (a hand edit, a foreign encoding): text that is there but does not
// convert (or a negative credit or statistic), one "section/key=text" line each; empty when there are none. A
// missing or empty value is no damage.
std::string unreadableNumbers(Store& store);

// A Start entry for each slot whose record holds any meter, at its meters:
// where a new journal takes the records up.
std::vector<JournalEntry> recordStarts(Store& store);

// Writes the record in the store's order. The options window's saves also
// write "howmanyspins" first; the main window's closing save does not.
enum class SaveVariant { WithoutSpinCount, WithSpinCount };
void saveRecord(Store& store, std::string_view section, const PlayerRecord& record, SaveVariant variant,
                std::string_view spinCountText = {});

} // namespace morvessa
