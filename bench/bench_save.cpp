// The save that follows every game: the player's record written whole to a
// real file, flushed to disk and renamed into place, as the game does it.

#include "platform/settingsstore.h"
#include "players/recordkeeper.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_SaveAfterSpin(benchmark::State& state)
{
    QTemporaryDir dir;
    morvessa::SettingsStore store(dir.filePath(QStringLiteral("old.ini")));
    morvessa::RecordKeeper keeper(store);
    morvessa::PlayerRecord record;
    record.creditCoins = 100000;
    record.currentPlayer = "Benchmark";
    // The other five players are there too, as in a store in use.
    for (const char* slot : {"2", "3", "4", "5", "6"})
        keeper.save(morvessa::sectionOfSlot(slot), record);
    for (auto _ : state) {
        // A spin changes the credit and the statistics.
        record.creditCoins -= 25;
        record.totalWagered += 25;
        record.gamesPlayed += 1;
        const auto outcome = keeper.save("player1", record);
        if (!outcome.saved)
            state.SkipWithError(outcome.reason.c_str());
    }
}
BENCHMARK(BM_SaveAfterSpin)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
