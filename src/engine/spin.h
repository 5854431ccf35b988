#pragma once

#include "engine/machinestate.h"
#include "engine/random.h"

#include <cstdint>
#include <span>

namespace morvessa {

// Lines crossing `row` of `reel`, in line order.
std::span<const std::int8_t> reelRowLines(int reel, Row row);

// The bet per line of bet button play(1..6), and the button of a bet.
std::int16_t betOfButton(int button);
int buttonOfBet(std::int16_t betPerLine); // 0 for a bet no button offers

// Start of a spin chain: marks, counts and line codes cleared.
void clearBook(ReelBook& book);

// Books reel `reel` resting at `stop` (1..22): line codes, scatter and wild
// marks and the strip's target offset. A Wild stands for every paying symbol
// on every line at its reel, and the reel's other two cells are not booked.
void bookReel(ReelBook& book, int reel, int stop);

// One reel's draw: a reseed from the clock, then a stop of 1..22.
template <class Rng>
int drawStop(Rng& rng)
{
    rng.reseed();
    return pick(rng.uniform(), kStopCount);
}

// Scores the booked spin: scatter and line pays into spinWin, lineWon and
// lineMatchCount. Touches nothing else.
void scoreSpin(MachineState& s);

// The symbol that pays on `line` of a scored book, as scoring names it; none
// for a line that does not pay. With its count of 3, 4 or 5.
struct LineWin {
    Symbol symbol = Symbol::Ten;
    int count = 0;
};
LineWin lineWinOn(const ReelBook& book, int line);

// Books the spin's statistics and takes the bet from the credit; each of the
// four figures is its own step.
void bookStatistics(MachineState& s);

// Whether the payout control lets the win stand; draws only when it applies.
template <class Rng>
bool payoutAccepts(MachineState& s, Rng& rng);

// Takes a rejected spin back out of the statistics and the credit.
void undoSpin(MachineState& s);

// The most a spin at this bet could ever win: every played line at the
// richest line pay, and five scatters.
std::int64_t largestSpinWin(std::int16_t betPerLine, std::int16_t linesPlayed);

// Whether a spin at the current bet can be booked whole whatever the reels
// show: the bet taken and wagered, one more game, the largest win paid and
// counted. A spin that fails this is refused before it starts, so that no
// meter ever takes half a spin.
bool meterRoomForSpin(const MachineState& s);

// Does nothing: the spin chain's hooks for a caller without a window.
struct NoSpinHooks {
    void chainStarting() {}
    void scatterPaid() {}
    void betBooked() {}
};

// The spin from the first reel's draw until a result stands: draw and book
// the five reels, score, book statistics and bet, and let the payout control
// decide; a rejected result is taken back and the chain runs again. The game
// nests each rejection's new chain inside the old evaluation, which then ends
// at once; a loop gives the same order of steps without the stack depth.
// Hooks let a window do its part at the points of the chain where it acts.
template <class Rng, class Hooks = NoSpinHooks>
void spinUntilAccepted(MachineState& s, Rng& rng, Hooks&& hooks = {});

// Win sound and autoplay delay of a settled win.
struct WinSound {
    int sound;          // resource number 101..114
    std::int16_t delay; // autoplay ticks
};
// The row of the win table that holds `spinWin`; sound 0 for a win of 0 or less.
WinSound winSoundFor(std::int32_t spinWin);

// Sets autoplayDelay from the win (2 with sound off; +20 when the line flash is
// not running) and returns the win sound to play, 0 for none.
int settleWinSound(MachineState& s, bool lineFlashRunning);

// ---------------------------------------------------------------------------

template <class Rng>
bool payoutAccepts(MachineState& s, Rng& rng)
{
    if (s.totalWon == 0 || s.totalWagered == 0)
        return true;
    rng.reseed();
    const int r = pick(rng.uniform(), s.machinePay);
    if (r == 1)
        return true;
    return !(static_cast<double>(s.spinWin) > 1.5 * static_cast<double>(s.totalBet()));
}

template <class Rng, class Hooks>
void spinUntilAccepted(MachineState& s, Rng& rng, Hooks&& hooks)
{
    for (;;) {
        clearBook(s);
        hooks.chainStarting();
        for (int reel = 1; reel <= kReelCount; ++reel) {
            const int stop = drawStop(rng);
            s.reelStop[reel] = static_cast<std::int16_t>(stop);
            bookReel(s, reel, stop);
        }
        scoreSpin(s);
        if (s.scatterPaid)
            hooks.scatterPaid();
        bookStatistics(s);
        hooks.betBooked();
        if (payoutAccepts(s, rng))
            return;
        undoSpin(s);
    }
}

} // namespace morvessa
