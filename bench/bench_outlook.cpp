// The session outlook: morvessa-par --outlook's computation, the in-game
// window opening on a setting not seen before (the chart computed then) and
// on one already seen, and the parts they are made of.
//
// Run by hand, from the build folder: ./bench/bench_outlook. The window is
// painted on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "engine/outlook.h"
#include "par/outlookreport.h"
#include "ui/shared/artwork.h"
#include "ui/windows/outlookwindow.h"

#include <QApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

using namespace morvessa;

namespace {

// morvessa-par --outlook --spins 10000 at 25 lines (and its other settings
// left at their defaults), output text included.
void BM_OutlookTool10000(benchmark::State& state)
{
    for (auto _ : state) {
        const par::OutlookReport report =
            par::computeOutlook({.spins = {10000}, .lines = 25, .machinePay = 4, .betPerLine = 1, .bankrollCoins = {}});
        benchmark::DoNotOptimize(par::outlookText(report));
    }
}
BENCHMARK(BM_OutlookTool10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// morvessa-par --outlook: 100, 1,000 and 10,000 spins at 25 lines.
void BM_OutlookToolDefault(benchmark::State& state)
{
    for (auto _ : state) {
        const par::OutlookReport report = par::computeOutlook(
            {.spins = par::defaultOutlookSpins(), .lines = 25, .machinePay = 4, .betPerLine = 1, .bankrollCoins = {}});
        benchmark::DoNotOptimize(par::outlookText(report));
    }
}
BENCHMARK(BM_OutlookToolDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its parts at 25 lines: the one-spin distribution over the reel cycle, and
// the chart of 1 to 1000 spins from it.
void BM_CycleWins(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(outlook::cycleWins(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CycleWins)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FanChart(benchmark::State& state)
{
    const outlook::SpinOutlook spin = outlook::spinOutlook(25, 1, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(outlook::fanChart(spin));
}
BENCHMARK(BM_FanChart)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chance that $20 runs out at 25 lines and 1 coin, Realistic, within
// 100, 1,000 and 10,000 spins: the walk morvessa-par --bankroll 20 runs.
void BM_BankrollWalk(benchmark::State& state)
{
    const outlook::SpinOutlook spin = outlook::spinOutlook(25, 1, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(outlook::ruinChance(spin, static_cast<int>(state.range(0)), 2000));
}
BENCHMARK(BM_BankrollWalk)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BankrollWalk)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The standing of a player with 100,000 games: all at one setting, and the
// worst mix, every line choice, bet and payout setting played alike (90
// settings, up to 20 coins a line). The one-spin distributions of a line
// choice are counted over the reel cycle inside, as the tool does.
void standingOf(benchmark::State& state, const std::vector<outlook::PlayedSpins>& played)
{
    std::int64_t bet = 0;
    double mean = 0;
    for (const auto& p : played)
        bet += p.spins * p.lines * p.betPerLine;
    std::size_t points = 0;
    for (auto _ : state) {
        const outlook::Standing st = outlook::standing(played, bet * 9 / 10);
        points = st.latticePoints;
        mean = st.meanNetCoins;
        benchmark::DoNotOptimize(st);
    }
    benchmark::DoNotOptimize(mean);
    // The transform's buffers: its input and output, two spectra, its own tables.
    state.counters["latticePoints"] = static_cast<double>(points);
    state.counters["transformMB"] = static_cast<double>(points) * (8 + 2 * 8 + 8 + 16) / 1e6;
}

void BM_StandingOneSetting(benchmark::State& state) { standingOf(state, {{25, 1, 4, 100'000}}); }
BENCHMARK(BM_StandingOneSetting)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StandingWorstMix(benchmark::State& state)
{
    std::vector<outlook::PlayedSpins> played;
    std::int64_t left = 100'000;
    for (int lines : {1, 5, 10, 15, 25})
        for (int bet : {1, 2, 3, 5, 10, 20})
            for (int pay : {4, 3, 2})
                played.push_back({lines, bet, pay, 0});
    for (std::size_t i = 0; left > 0; i = (i + 1) % played.size(), --left)
        ++played[i].spins;
    standingOf(state, played);
}
BENCHMARK(BM_StandingWorstMix)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// F3 to a painted window. Each iteration of the first asks for a setting not
// asked before at 25 lines (every bet at every payout setting, 18 in all),
// so that its chart is computed as the player's first F3 computes it.
struct Scene {
    Artwork art;
    QWidget main;
    Scene()
    {
        main.resize(811, 602);
        main.show();
        art.icon(); // made at the game's start, before any F3
    }
};

void openAndPaint(Scene& scene, int lines, int bet, int pay);

// The game's main window has loaded the fonts and the style long before the
// first F3: a window for a setting outside the measured ones does that here.
Scene& warmScene()
{
    static Scene scene;
    static bool warm = false;
    if (!warm) {
        warm = true;
        openAndPaint(scene, 1, 1, 4);
    }
    return scene;
}

void openAndPaint(Scene& scene, int lines, int bet, int pay)
{
    OutlookWindow* w = OutlookWindow::open(scene.main, lines, bet, pay, scene.art);
    w->repaint();
    w->chart->repaint();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OutlookViewOpensFirstTime(benchmark::State& state)
{
    Scene& scene = warmScene();
    static int next = 0;
    constexpr std::array<int, 6> bets{1, 2, 3, 5, 10, 20};
    for (auto _ : state) {
        const int i = next++;
        openAndPaint(scene, 25, bets[static_cast<std::size_t>(i % 6)], 4 - (i / 6) % 3);
    }
}
BENCHMARK(BM_OutlookViewOpensFirstTime)->Iterations(18)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same first F3, to every figure shown: the chart and, from a credit of
// $20, the chance it runs out within 10, 100 and 1000 spins, worked out on a
// worker while the GUI thread waits in its event loop.
void BM_OutlookFiguresFirstTime(benchmark::State& state)
{
    Scene& scene = warmScene();
    static int next = 0;
    constexpr std::array<int, 3> lines{5, 10, 15};
    for (auto _ : state) {
        const int i = next++;
        OutlookWindow* w = OutlookWindow::open(
            scene.main, OutlookAsk{lines[static_cast<std::size_t>(i % 3)], 1, 4 - (i / 3) % 3, 2000, 1, {}, 0},
            scene.art);
        QEventLoop loop;
        QObject::connect(w, &OutlookWindow::figuresShown, &loop, &QEventLoop::quit);
        if (!w->ready())
            loop.exec();
        w->repaint();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_OutlookFiguresFirstTime)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OutlookViewOpensAgain(benchmark::State& state)
{
    Scene& scene = warmScene();
    for (auto _ : state)
        openAndPaint(scene, 25, 1, 4);
}
BENCHMARK(BM_OutlookViewOpensAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
