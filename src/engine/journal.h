#pragma once

#include "engine/machinestate.h"
#include "engine/symbols.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvessa {

// The record's five money and statistics meters, in coins and games, as the
// record on disk holds them. Every journal entry carries them before and
// after its event, so any stretch of the journal checks on its own.
struct Meters {
    std::int32_t credit = 0;
    std::int32_t invested = 0;
    std::int32_t wagered = 0;
    std::int32_t won = 0;
    std::int32_t games = 0;

    bool operator==(const Meters&) const = default;
};

Meters metersOf(const PlayerRecord& r);
void setMeters(PlayerRecord& r, const Meters& m);
// "credit 1250, invested 1000, wagered 300, won 550, games 12"
std::string metersText(const Meters& m);

// The stored numbers are part of the file format: never renumber.
enum class JournalKind : std::uint8_t {
    Game = 1,  // a spin whose result the payout control let stand
    Guess = 2, // one gamble guess
    Coin = 3,
    Note = 4,
    Reset = 5, // the options window cleared the player's money and statistics
    // Events the journal could not take (its writes failed) while play went
    // on: `before` and `after` span them, `timeMs` is the first one's time
    // and `amount` how many there were. Journaled when writes work again.
    Gap = 6,
    // Where a new journal takes up a record the one before it held (that
    // one was set aside, damaged): `before` and `after` are both the
    // record's meters, so the audit follows the record from there.
    Start = 7,
};
const char* journalKindName(JournalKind kind);

struct WinningLine {
    int line = 0; // 1..25
    Symbol symbol = Symbol::Ten;
    int count = 0;        // 3, 4 or 5
    std::int32_t pay = 0; // coins

    bool operator==(const WinningLine&) const = default;
};

// One event of one player. Fields that do not belong to the kind stay 0.
struct JournalEntry {
    std::int64_t seq = 0; // the store's order, assigned when appended
    JournalKind kind = JournalKind::Game;
    std::int64_t timeMs = 0; // UTC, milliseconds since 1970; 0: the store stamps it
    int slot = 0;            // 1..6
    std::string player;      // UTF-8, as the record names the player
    Meters before;
    Meters after;

    // Game
    int lines = 0;
    int betPerLine = 0;
    std::array<int, kReelCount> stops{}; // 1..22, reel 1 first
    int machinePay = 0;
    int rejected = 0; // results the payout control turned down first; -1 unknown
    int scatterCount = 0;
    std::int32_t scatterPay = 0;
    std::int32_t win = 0; // the spin's whole win, scatter pay included
    std::vector<WinningLine> winningLines;

    // Guess: the gamble's Guess in its enum order, the card 1..4 (1 hearts,
    // 2 clubs, 3 diamonds, 4 spades), the stake before and after the guess
    // (0 after a lost one); `win` holds the game's win the gamble started from.
    int guess = 0;
    int card = 0;
    std::int32_t stake = 0;
    std::int32_t stakeAfter = 0;

    // Coin, Note: coins put in.
    std::int32_t amount = 0;

    // Empty for an entry read whole; otherwise which stored value could not
    // be taken as it stands (not a number, or outside its range), and the
    // entry's numbers are not to be trusted.
    std::string damage;

    bool operator==(const JournalEntry&) const = default;
};

// A player's games counted by setting, as the standing needs them: the games
// of each lines, bet and payout setting (those that won less than nothing
// apart) and what they won together. Entries the store could not vouch for
// column by column come whole, to be judged as any entry read is.
struct GameGroup {
    int lines = 0;
    int betPerLine = 0;
    int machinePay = 0;
    bool negativeWin = false;
    std::int64_t games = 0;
    std::int64_t wonCoins = 0;
};
struct GroupedGames {
    std::vector<GameGroup> groups;
    std::vector<JournalEntry> unclear;
};

// The start of events of one player that the journal could not take yet:
// the meters before the first, its time, how many so far. Kept beside the
// record (written with its own save) until the journal takes them as a gap,
// so that neither a kill nor a journal failing to the end loses them.
struct OwedGap {
    std::int64_t firstTimeMs = 0;
    int events = 0;
    Meters before;

    bool operator==(const OwedGap&) const = default;
};
// "<time> <events> <credit> <invested> <wagered> <won> <games>", plain decimals.
std::string owedGapText(const OwedGap& gap);
std::optional<OwedGap> parseOwedGap(std::string_view text);

// The entries, built from the machine as it stands once the event's result
// is settled. `before` and `after` are the meters of the record saved before
// and with this event; the slot and the player come from `s`.
JournalEntry gameEntry(const MachineState& s, int rejected, const Meters& before, const Meters& after);
JournalEntry guessEntry(const MachineState& s, int guess, int card, bool won, std::int32_t stakeBefore,
                        const Meters& before, const Meters& after);
JournalEntry moneyEntry(const MachineState& s, JournalKind coinOrNote, std::int32_t amount, const Meters& before,
                        const Meters& after);
JournalEntry resetEntry(const MachineState& s, const Meters& before, const Meters& after);

// The winning lines and scatter pay of a scored spin (scoreSpin's result).
std::vector<WinningLine> winningLinesOf(const MachineState& scored);
std::int32_t scatterPayOf(const MachineState& scored);

// A game and the gamble guesses made on its win.
struct RecalledGame {
    JournalEntry game;
    std::vector<JournalEntry> guesses;
};

} // namespace morvessa
