#pragma once

// What a session of N spins does to the player's money, computed exactly from
// the reels, the pay table and the payout control.
//
// Units: a spin's win is counted in coins per coin bet per line, and a net
// result in "line bets" (bets per line): at betPerLine coins a line, a net
// result of x line bets is x * betPerLine coins. Every figure here is on that
// integer lattice, so that a session's distribution is exact on it.
//
// The payout control is memoryless, within a spin and between spins: each
// attempt draws fresh stops and a fresh control draw, a rejected attempt is
// taken back whole (credit, statistics, scatter count) before the next, and
// the only thing the control reads of the past, that the player's total won
// and total wagered are non-zero, always holds for a win it could send back
// (the spin's own win and bet are booked before it asks). So the result that
// stands is the reels' distribution reweighted: a win the control may send
// back stands with probability 1/machinePay per attempt, every other win
// always, and the spins of a session are independent and identically
// distributed.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace morvessa::outlook {

// One spin's win over the whole reel cycle: count[w] of the 22^5 equally
// likely stop combinations win w coins per coin bet per line on `lines`.
struct CycleWins {
    int lines = 0;
    std::vector<std::int64_t> count;
    std::int64_t combinations() const;
};

// Every combination, booked by the game's bookReel and paid by the game's own
// reading of line codes, but counted reel by reel instead of combination by
// combination: only lines already paying on reels 1 to 3 are followed onto
// reels 4 and 5. `lines` 1..25.
CycleWins cycleWins(int lines);
// Only the combinations whose first two reels rest at stop1 and stop2.
CycleWins cycleWins(int lines, int stop1, int stop2);

// The result that stands, after the payout control, of one spin.
struct SpinOutlook {
    int lines = 0;
    int betPerLine = 0;
    int machinePay = 0;
    // The smallest win per coin bet per line that the control may send back.
    std::int32_t firstSentBack = 0;
    // probability[w]: the spin that stands wins w coins per coin bet per line.
    std::vector<double> probability;
    // Exact moments of that win, from integer sums (per coin bet per line).
    double meanWin = 0;
    double varianceWin = 0;
    double fourthCentralWin = 0;
    // Attempts drawn per result that stands.
    double attemptsPerSpin = 0;

    double returnToPlayer() const { return meanWin / lines; } // fraction of the total bet
    double meanNet() const { return meanWin - lines; }        // line bets per spin
};

SpinOutlook spinOutlook(const CycleWins& wins, int betPerLine, int machinePay);
SpinOutlook spinOutlook(int lines, int betPerLine, int machinePay);

// The probability that may lie outside a session's computed range; the rest
// is exact on the lattice (up to floating-point rounding, far smaller).
inline constexpr double kTailBound = 1e-10;

// The net result after `spins` spins.
struct SessionOutlook {
    int spins = 0;
    std::int64_t lowest = 0;         // net result (line bets) of probability[0]
    std::vector<double> probability; // probability[i]: net result lowest + i
    double outsideBound = 0;         // at most this probability lies outside the range
    double mean = 0;                 // exact, line bets
    double sd = 0;                   // exact, line bets

    std::int64_t highest() const { return lowest + static_cast<std::int64_t>(probability.size()) - 1; }
    double chanceAhead() const;       // net result above 0
    double chanceAtLeastEven() const; // net result 0 or more
    // The smallest net result x with P(net <= x) >= q, 0 < q < 1.
    std::int64_t percentile(double q) const;
};

// The chance that the player's credit runs out within `spins` spins: that
// after one of them the credit no longer covers the next spin's total bet
// (lines x betPerLine), which the game refuses. The player starts with
// `creditCoins`, at least one total bet, and stops at the first spin the
// credit cannot pay for, so a path that ran out is out for good. A walk on
// the lattice with the paths that ran out taken out as they do, a block of
// kWalkBlock spins at a time: the paths near the floor spin by spin, all of
// them the whole block by one transform (see SessionEngine::ruin). Paths
// that rise above a bound on the session's highest point (Doob's
// inequality, at most `tail` beyond it) are dropped, those that the spins
// left could bring below the floor only at a chance of at most a tenth of
// `tail` (Doob's inequality again) leave the walk with that chance counted,
// and once the paths still at risk weigh less than a hundredth of `tail`
// they are dropped instead of walked on; with what the windows of the
// transforms may leave out, `dropped` says how much, and the true chance
// lies in [probability, probability + dropped].
struct Ruin {
    double probability = 0;
    double dropped = 0;
};
// The spins the walk moves every path at once (see SessionEngine::ruin).
inline constexpr int kWalkBlock = 48;

// Sessions of one spin outlook. Transforms are kept per size, so that several
// session lengths of one setting share them.
class SessionEngine {
public:
    explicit SessionEngine(const SpinOutlook& spin, double tail = kTailBound);
    ~SessionEngine();
    SessionEngine(const SessionEngine&) = delete;
    SessionEngine& operator=(const SessionEngine&) = delete;

    // The range [lowest, highest] outside which a Chernoff bound leaves at
    // most `tail` on each side, for the net result after `spins`.
    struct Range {
        std::int64_t lowest = 0;
        std::int64_t highest = 0;
    };
    Range range(int spins) const;
    // The same with at most e^logTail on each side.
    Range rangeWithin(int spins, double logTail) const;

    SessionOutlook after(int spins);

    // The same as the percentiles and chances of after(spins), without
    // keeping the distribution.
    struct Summary {
        int spins = 0;
        std::array<std::int64_t, 5> bands{}; // percentiles 5, 25, 50, 75, 95
        double chanceAhead = 0;
    };
    Summary summary(int spins);

    const SpinOutlook& spin() const { return m_spin; }

    // ruinChance() with this engine's transforms.
    Ruin ruin(int spins, std::int64_t creditCoins);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    const SpinOutlook& m_spin;
};

Ruin ruinChance(const SpinOutlook& spin, int spins, std::int64_t creditCoins, double tail = kTailBound);

// Where a player's own result stands among all results of exactly the spins
// they played: each spin at its own lines, bet and payout setting, the
// spins independent. Each bet's spins are summed on the lattice of line
// bets and the bets' sums put together on the lattice of their greatest
// common divisor, in two groups at most, within Chernoff windows (see
// standing.cpp); the work grows with the spread of the result, not with
// the size of its lattice.
struct PlayedSpins {
    int lines = 0;
    int betPerLine = 0;
    int machinePay = 0;
    std::int64_t spins = 0;
};
struct Standing {
    std::int64_t spins = 0;
    std::int64_t betCoins = 0;
    std::int64_t wonCoins = 0;
    std::int64_t netCoins() const { return wonCoins - betCoins; }
    // P(net result >= this one) over sessions of exactly these spins; the
    // true figure lies within outsideBound of it.
    double chanceThisGoodOrBetter = 0;
    double outsideBound = 0;
    // What the true figure is at most, soundly: for a result far beyond
    // the window the Chernoff bound, where the figure above reads as 0.
    double chanceAtMost = 0;
    double meanNetCoins = 0;       // exact
    double sdCoins = 0;            // exact
    std::size_t latticePoints = 0; // the largest transform it took
};
// Each window leaves at most this outside on each side; with six bets and
// two groups, 16 sides at most: never more than 1e-9 in all.
inline constexpr double kStandingTail = 6.25e-11;
// `played` groups the spins by setting (any order, a setting may repeat);
// `wonCoins` is what they won together.
Standing standing(const std::vector<PlayedSpins>& played, std::int64_t wonCoins, double tail = kStandingTail);

// The in-game fan chart: the bands of the net result over 1 to maxSpins spins,
// and the chance to be ahead after 10, 100 and 1000.
struct FanChart {
    int lines = 0;
    int betPerLine = 0;
    int machinePay = 0;
    double returnToPlayer = 0;
    double meanNet = 0;                         // a spin's, line bets (exact)
    std::vector<SessionEngine::Summary> points; // increasing spins, 1 first, maxSpins last
    std::array<double, 3> chanceAhead{};        // after 10, 100, 1000 spins
};
// The chart's bands need far less than kTailBound: what may lie outside its
// ranges moves a band by at most that much probability.
inline constexpr double kChartTailBound = 1e-5;
FanChart fanChart(const SpinOutlook& spin, int maxSpins = 1000, double tail = kChartTailBound);

// The spin counts the chart samples.
std::vector<int> fanChartSpins(int maxSpins);

} // namespace morvessa::outlook
