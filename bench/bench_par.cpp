// The slot-math tool's two workloads: the exact table over the whole reel
// cycle, and seeded play through the game's spin chain.

#include "par/parmath.h"

#include <benchmark/benchmark.h>

using namespace morvessa;
using namespace morvessa::par;

namespace {

// All five line choices and three settings; the argument is the thread count.
void BM_ExactTable(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const ExactTable table = exactTable(threads);
        double sum = 0;
        for (const LineFigures& f : table.byLines)
            for (int pay : kPaySettings)
                sum += f.controlled(pay).rtp;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCombinations);
}
BENCHMARK(BM_ExactTable)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One first-and-second-reel pair's 22^3 combinations, on one thread: the
// cost of booking reel 5 onto a copy and scoring every line choice.
void BM_EnumeratePair(benchmark::State& state)
{
    std::int64_t sum = 0;
    for (auto _ : state)
        enumeratePair(5, 9, [&](const std::array<int, kReelCount>&, const ComboWins& w) { sum += w.win[4]; });
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kStopCount * kStopCount * kStopCount);
}
BENCHMARK(BM_EnumeratePair);

// Spins that stand, through spinUntilAccepted with statistics and credit
// booked, at each payout setting with 25 lines (one thread).
void BM_SimulatedSpins(benchmark::State& state)
{
    Simulator sim(
        {.spins = 0, .seed = 11, .lines = 25, .machinePay = static_cast<int>(state.range(0)), .betPerLine = 1});
    constexpr std::int64_t kSlice = 1000;
    for (auto _ : state)
        sim.play(kSlice);
    benchmark::DoNotOptimize(sim.result().winSum);
    state.SetItemsProcessed(state.iterations() * kSlice);
}
BENCHMARK(BM_SimulatedSpins)->Arg(4)->Arg(3)->Arg(2);

} // namespace

BENCHMARK_MAIN();
