#pragma once

// The machine's long-run figures, from the rules library itself: every stop
// combination booked and scored by the game's own code, and seeded play
// through the game's own spin chain to check them against.

#include "engine/machinestate.h"
#include "engine/spin.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace morvessa::par {

// The lines a player can choose, in the order every per-line-count array uses.
inline constexpr std::array<int, 5> kLineChoices{1, 5, 10, 15, 25};
inline constexpr int kLineChoiceCount = static_cast<int>(kLineChoices.size());
inline constexpr std::int64_t kCombinations =
    std::int64_t{kStopCount} * kStopCount * kStopCount * kStopCount * kStopCount;

// The payout settings a player can choose, tightest first.
inline constexpr std::array<int, 3> kPaySettings{4, 3, 2};
std::string_view paySettingName(int machinePay); // "Realistic", "Loose", "Looser"; "" otherwise

// Index of `lines` in kLineChoices, -1 for a count the player cannot choose.
int lineChoiceIndex(int lines);

// The smallest win, in coins, that the payout control can send back for a bet
// of `betPerLine` on `lines`, asked of the game's own control.
std::int32_t bigWinThreshold(int lines, int betPerLine);

// One stop combination scored for every line choice, in coins per coin bet
// per line.
struct ComboWins {
    std::array<std::int32_t, kLineChoiceCount> win{};
    std::array<std::int32_t, kLineChoiceCount> scatter{}; // the scatters' part of win
};

// Scores the reels booked in `s` for every line choice, at a bet of one coin
// per line; leaves linesPlayed at 25 or lower and betPerLine at 1. The game
// is asked once with all 25 lines; a smaller choice is asked again only when
// a won line lies beyond it and another within it, since a line's pay never
// depends on how many lines are played.
void scoreLineChoices(MachineState& s, ComboWins& out);

// Calls visit(stops, wins) for every combination whose first two reels rest
// at `stop1`, `stop2`, booking each reel with the game's bookReel onto a copy
// of the book of the reels before it.
template <class Visit>
void enumeratePair(int stop1, int stop2, Visit&& visit);

// What one line choice's full cycle adds up to, all in coins per coin bet per
// line. Integers, so that the figures are exact and threads add up exactly.
struct Tally {
    std::int64_t combinations = 0;
    std::int64_t hits = 0; // combinations that win anything
    std::int64_t lineSum = 0;
    std::int64_t scatterSum = 0;
    std::int64_t sumSquares = 0;
    std::int64_t bigCount = 0; // wins the control may send back
    std::int64_t bigSum = 0;
    std::int64_t bigSumSquares = 0;
    std::int32_t maxWin = 0;
    std::array<int, kReelCount> maxWinStops{};

    void add(const Tally& other);
};

// The accepted-spin distribution under a payout setting.
struct Controlled {
    int machinePay = 0;
    double rtp = 0; // fraction of the total bet
    double hitFrequency = 0;
    double sdPerBet = 0;
    double spinsPerResult = 0; // spins drawn, rejected ones included, per result that stands
};

// Figures of one line choice, derived from its tally.
struct LineFigures {
    int lines = 0;
    Tally tally;

    double rtp() const; // fractions of the total bet
    double lineReturn() const;
    double scatterReturn() const;
    double hitFrequency() const; // fractions of spins
    double bigWinProbability() const;
    double sdPerBet() const;
    double maxWinBets() const;
    // A big win stands with probability 1/machinePay and is otherwise replaced
    // by a fresh spin, so the results that stand are the reels' distribution
    // reweighted by 1 for small wins and 1/machinePay for big ones.
    Controlled controlled(int machinePay) const;
};

struct ExactTable {
    std::array<LineFigures, kLineChoiceCount> byLines;
};

// The whole cycle on `threads` threads (0: one per core).
ExactTable exactTable(int threads = 0);

// Seeded play through spinUntilAccepted, each spin's statistics booked and
// its win added to the credit, as the machine plays it.
struct SimulationSettings {
    std::int64_t spins = 0;
    std::uint64_t seed = 1;
    int lines = 25;
    int machinePay = 4;
    int betPerLine = 1;
};

struct Simulation {
    SimulationSettings settings;
    std::int64_t spins = 0;    // results that stood, one sample each
    std::int64_t attempts = 0; // chains started, rejected ones included
    std::int64_t hits = 0;
    std::int64_t bigCount = 0; // big wins that stood
    std::int64_t winSum = 0;   // coins per coin bet per line
    __int128 winSumSquares = 0;

    double rtp() const;           // mean per-spin return, fraction of the total bet
    double standardError() const; // of rtp(); each spin that stands is one sample
    double lower95() const { return rtp() - 1.96 * standardError(); }
    double upper95() const { return rtp() + 1.96 * standardError(); }
    double hitFrequency() const;
    double spinsPerResult() const;
};

// Plays spins into `sim`, which keeps its machine between calls so that a long
// run can be taken in slices.
class Simulator {
public:
    explicit Simulator(const SimulationSettings& settings);
    void play(std::int64_t spins);
    const Simulation& result() const { return m_sim; }

private:
    MachineState m_state;
    SeededRandom m_rng;
    Simulation m_sim;
    std::int32_t m_bigWin = 0;
};

Simulation simulate(const SimulationSettings& settings);

// ---------------------------------------------------------------------------

template <class Visit>
void enumeratePair(int stop1, int stop2, Visit&& visit)
{
    ReelBook book2;
    clearBook(book2);
    book2.reelStop[1] = static_cast<std::int16_t>(stop1);
    bookReel(book2, 1, stop1);
    book2.reelStop[2] = static_cast<std::int16_t>(stop2);
    bookReel(book2, 2, stop2);

    MachineState s;
    s.betPerLine = 1;
    ComboWins wins;
    std::array<int, kReelCount> stops{stop1, stop2, 0, 0, 0};
    for (int stop3 = 1; stop3 <= kStopCount; ++stop3) {
        ReelBook book3 = book2;
        book3.reelStop[3] = static_cast<std::int16_t>(stop3);
        bookReel(book3, 3, stop3);
        stops[2] = stop3;
        for (int stop4 = 1; stop4 <= kStopCount; ++stop4) {
            ReelBook book4 = book3;
            book4.reelStop[4] = static_cast<std::int16_t>(stop4);
            bookReel(book4, 4, stop4);
            stops[3] = stop4;
            for (int stop5 = 1; stop5 <= kStopCount; ++stop5) {
                static_cast<ReelBook&>(s) = book4;
                s.reelStop[5] = static_cast<std::int16_t>(stop5);
                bookReel(s, 5, stop5);
                stops[4] = stop5;
                scoreLineChoices(s, wins);
                visit(stops, wins);
            }
        }
    }
}

} // namespace morvessa::par
