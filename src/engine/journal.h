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

} // namespace morvessa
