// Spins per second through the game's own draw, booking and evaluation.

#include "engine/spin.h"

#include <benchmark/benchmark.h>

using namespace morvessa;

namespace {

// One spin as the game plays it, payout control and re-spins included.
void BM_SpinUntilAccepted(benchmark::State& state)
{
    MachineState s;
    s.creditCoins = 2'000'000'000;
    s.linesPlayed = 25;
    s.betPerLine = 1;
    SeededRandom rng(42);
    for (auto _ : state) {
        spinUntilAccepted(s, rng);
        s.creditCoins += s.spinWin;
        // Keep the statistics in range over long runs.
        if (s.totalWagered > 1'000'000'000) {
            s.totalWagered = 1;
            s.totalWon = 1;
            s.gamesPlayed = 0;
        }
        benchmark::DoNotOptimize(s.spinWin);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpinUntilAccepted);

// Draw, booking and evaluation of one spin, without the payout control.
void BM_DrawBookScore(benchmark::State& state)
{
    MachineState s;
    s.linesPlayed = 25;
    s.betPerLine = 1;
    SeededRandom rng(7);
    for (auto _ : state) {
        clearBook(s);
        for (int reel = 1; reel <= kReelCount; ++reel)
            bookReel(s, reel, drawStop(rng));
        scoreSpin(s);
        benchmark::DoNotOptimize(s.spinWin);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawBookScore);

} // namespace

BENCHMARK_MAIN();
