#pragma once

#include "engine/journal.h"
#include "engine/machinestate.h"
#include "engine/store.h"

#include <functional>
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

// "player" and the slot digit; a slot that is not "1".."6" names "player".
std::string sectionOfSlot(std::string_view playerSlot);

// Reads every key of the record in the store's order. A key that does not
// convert leaves its variable as it was and calls `onFailedRead` at that
// point of the order; returns how many numeric reads failed.
int readRecord(Store& store, std::string_view section, PlayerRecord& record,
               const std::function<void()>& onFailedRead = {});

// The load of slot 1 at start: playerSlot "1", machinePay 4, the record read,
// then a machinePay of 0 becomes 4 and a reelSpeed below 1 becomes 1.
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
