// The session outlook: morvessa-par --outlook's computation, the in-game
// window opening on a setting not seen before (the chart computed then) and
// on one already seen, with a long history, and the parts they are made of:
// the bankroll walk and the standing of long histories with their peak
// memory.
//
// Run by hand, from the build folder: ./bench/bench_outlook. The window is
// painted on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "engine/journal.h"
#include "engine/outlook.h"
#include "engine/spin.h"
#include "platform/journalstore.h"
#include "par/outlookreport.h"
#include "ui/shared/artwork.h"
#include "ui/windows/outlookwindow.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unknown.
long statusKB(const char* field)
{
    long kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0 && line[n] == ':')
                kb = std::strtol(line + n + 1, nullptr, 10);
        std::fclose(f);
    }
    return kb;
}

double processorSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Time and peak memory of one computation, run in a child process of its
// own: the child's highest resident size, counted from its start (the peak
// reset there), less what it held at the start. The computation returns the
// bound of its figure, reported beside them.
template <typename Work>
void inChild(benchmark::State& state, Work work)
{
    double peakMB = 0;
    double cpuSeconds = 0; // the child's own processor time, whatever else the machine runs
    double bound = 0;
    for (auto _ : state) {
        std::array<int, 2> ends{};
        if (::pipe(ends.data()) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
                std::fputs("5", f); // resets the peak to what is resident now
                std::fclose(f);
            }
            const long startKB = statusKB("VmRSS");
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = processorSeconds();
            const double bound = work();
            const std::array<double, 4> out{
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                static_cast<double>(statusKB("VmHWM") - startKB) / 1024.0, processorSeconds() - startCpu, bound};
            const bool written = ::write(ends[1], out.data(), sizeof out) == sizeof out;
            ::_exit(written ? 0 : 1);
        }
        ::close(ends[1]);
        std::array<double, 4> in{};
        const bool read = child > 0 && ::read(ends[0], in.data(), sizeof in) == sizeof in;
        ::close(ends[0]);
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the computation did not finish");
            return;
        }
        state.SetIterationTime(in[0]);
        peakMB = std::max(peakMB, in[1]);
        cpuSeconds = std::max(cpuSeconds, in[2]);
        bound = in[3];
    }
    state.counters["peakMB"] = peakMB;
    state.counters["cpuSeconds"] = cpuSeconds;
    state.counters["bound"] = bound;
}

// The chance that a credit runs out at 25 lines and 1 coin within 100, 1,000
// and 10,000 spins: the walk morvessa-par --bankroll runs. From $20 on
// Realistic and on Looser (where the paths drift up), and from $500, where
// the walk starts only once the floor is within reach.
void BM_BankrollWalk(benchmark::State& state)
{
    const outlook::SpinOutlook spin = outlook::spinOutlook(25, 1, static_cast<int>(state.range(1)));
    const int spins = static_cast<int>(state.range(0));
    const std::int64_t coins = state.range(2) * 100;
    inChild(state, [&] {
        const outlook::Ruin ruin = outlook::ruinChance(spin, spins, coins);
        benchmark::DoNotOptimize(ruin);
        return ruin.dropped;
    });
}
BENCHMARK(BM_BankrollWalk)
    ->ArgNames({"spins", "pay", "dollars"})
    ->Args({100, 4, 20})
    ->Args({1000, 4, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_BankrollWalk)
    ->ArgNames({"spins", "pay", "dollars"})
    ->Args({10000, 4, 20})
    ->Args({1000, 2, 20})
    ->Args({10000, 2, 20})
    ->Args({10000, 4, 500})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The standing of a player's history: 100,000 or 1,000,000 spins, all at one
// setting (25 lines, 1 coin, Realistic), over 7 settings with every bet
// among them, or over the worst mix, every line choice, bet and payout
// setting played alike (90 settings, up to 20 coins a line). The one-spin
// distributions of a line choice are counted over the reel cycle inside, as
// the tool does. The result sits 1 % of the bet below break-even.
std::vector<outlook::PlayedSpins> mixOf(int settings, std::int64_t spins)
{
    std::vector<outlook::PlayedSpins> played;
    if (settings == 1) {
        played.push_back({25, 1, 4, 0});
    } else if (settings == 7) {
        played = {{25, 1, 4, 0}, {25, 2, 4, 0}, {10, 3, 3, 0}, {15, 5, 4, 0},
                  {5, 10, 2, 0}, {1, 20, 4, 0}, {25, 20, 3, 0}};
    } else {
        for (int lines : {1, 5, 10, 15, 25})
            for (int bet : {1, 2, 3, 5, 10, 20})
                for (int pay : {4, 3, 2})
                    played.push_back({lines, bet, pay, 0});
    }
    for (std::int64_t i = 0; i < spins; ++i)
        ++played[static_cast<std::size_t>(i) % played.size()].spins;
    return played;
}

void BM_Standing(benchmark::State& state)
{
    const auto played = mixOf(static_cast<int>(state.range(1)), state.range(0));
    std::int64_t bet = 0;
    for (const auto& p : played)
        bet += p.spins * p.lines * p.betPerLine;
    inChild(state, [&] {
        const outlook::Standing st = outlook::standing(played, bet * 99 / 100);
        benchmark::DoNotOptimize(st);
        return st.outsideBound;
    });
}
BENCHMARK(BM_Standing)
    ->ArgsProduct({{100'000, 1'000'000}, {1, 7, 90}})
    ->ArgNames({"spins", "settings"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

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

// A journal with 131,072 games of player 1 over the seven settings of the
// standing's rows: one game appended, its row doubled in one transaction and
// spread over the settings.
QString historyOf100k()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-outlook-XXXXXX"));
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/history.sqlite");
        {
            JournalStore journal(p);
            MachineState m;
            m.playerSlot = "1";
            m.currentPlayer = "Bench";
            m.linesPlayed = 25;
            m.betPerLine = 1;
            m.machinePay = 4;
            clearBook(m);
            for (int reel = 1; reel <= kReelCount; ++reel) {
                m.reelStop[reel] = 1;
                bookReel(m, reel, 1);
            }
            scoreSpin(m);
            const Meters before{100000, 100000, 0, 0, 0};
            Meters after = before;
            after.credit += m.spinWin - 25;
            after.wagered += 25;
            after.won += m.spinWin;
            after.games += 1;
            JournalEntry e = gameEntry(m, 0, before, after);
            journal.append(e);
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grow"));
            db.setDatabaseName(p);
            db.open();
            QSqlQuery q(db);
            QStringList columns;
            q.exec(QStringLiteral("PRAGMA table_info(entries)"));
            while (q.next())
                if (q.value(1).toString() != QLatin1String("seq"))
                    columns << q.value(1).toString();
            const QString list = columns.join(QLatin1Char(','));
            db.transaction();
            for (int i = 0; i < 17; ++i)
                q.exec(QStringLiteral("INSERT INTO entries (%1) SELECT %1 FROM entries").arg(list));
            const auto played = mixOf(7, 7);
            for (std::size_t i = 0; i < played.size(); ++i)
                q.exec(QStringLiteral("UPDATE entries SET lines = %1, bet_per_line = %2, machine_pay = %3 "
                                      "WHERE seq %% 7 = %4")
                           .arg(played[i].lines)
                           .arg(played[i].betPerLine)
                           .arg(played[i].machinePay)
                           .arg(i));
            db.commit();
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("grow"));
        return p;
    }();
    return path;
}

// F3 for a player with 131,072 games over 7 settings and $20 of credit, at
// a setting not asked before: from the key to every figure shown, the
// standing of the whole history included, and how far the game's peak
// memory rose over what it held when F3 was pressed.
void BM_OutlookFiguresWith100kHistory(benchmark::State& state)
{
    Scene& scene = warmScene();
    const QString path = historyOf100k();
    static int next = 0;
    double raisedMB = 0;
    for (auto _ : state) {
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long startKB = statusKB("VmRSS");
        const int i = next++;
        OutlookWindow* w =
            OutlookWindow::open(scene.main, OutlookAsk{10, 1 + i % 3, 4 - (i / 3) % 3, 2000, 1, path, 1}, scene.art);
        QEventLoop loop;
        QObject::connect(w, &OutlookWindow::figuresShown, &loop, &QEventLoop::quit);
        if (!w->ready())
            loop.exec();
        w->repaint();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        raisedMB = std::max(raisedMB, static_cast<double>(statusKB("VmHWM") - startKB) / 1024.0);
    }
    state.counters["raisedMB"] = raisedMB;
    state.counters["spins"] = static_cast<double>(OutlookWindow::standingFor(path, 1).standing.spins);
}
BENCHMARK(BM_OutlookFiguresWith100kHistory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
