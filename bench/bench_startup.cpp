// The game's start with years of history: from the platform's construction
// to the main window's first paint, on no journal at all and on a journal
// of six players at the cap of 100,000 games each (the same six records
// both times); the first game's journal
// commit just after that start; and how long the GUI thread is held up
// while the journal's work after the start (the whole-file check, the trim)
// runs, over the first ten seconds.
//
// Run by hand, from the build folder: ./bench/bench_startup. The journals
// are made once (some 50 MB each) under ./bench-startup-data and kept for
// the next run. The windows are painted on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.

#include "engine/journal.h"
#include "engine/spin.h"
#include "platform/journalstore.h"
#include "platform/qtplatform.h"
#include "platform/settingsstore.h"
#include "players/record.h"
#include "ui/shared/artwork.h"
#include "ui/cabinet/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

using namespace morvessa;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 6;

QString dataRoot() { return QDir::currentPath() + QStringLiteral("/bench-startup-data"); }

// A home of the game's own: $XDG_CONFIG_HOME and $XDG_DATA_HOME under it.
struct Home {
    QString root;
    QString config() const { return root + QStringLiteral("/config"); }
    QString data() const { return root + QStringLiteral("/data"); }
    QString journal() const { return data() + QStringLiteral("/Morvessa/journal.sqlite"); }
    QString record() const { return config() + QStringLiteral("/Morvessa/old.ini"); }
    void enter() const
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
    }
};

// One game at 25 lines and a coin a line: one that wins 65 (nine lines),
// or one that wins nothing.
JournalEntry gameOf(int slot, const Meters& before, bool wins = true)
{
    MachineState s;
    s.playerSlot = std::to_string(slot);
    s.currentPlayer = "Player " + std::to_string(slot);
    s.linesPlayed = 25;
    s.betPerLine = 1;
    clearBook(s);
    constexpr int winning[] = {1, 1, 5, 1, 1};
    constexpr int losing[] = {1, 1, 3, 1, 1};
    for (int reel = 1; reel <= kReelCount; ++reel) {
        const int stop = (wins ? winning : losing)[reel - 1];
        s.reelStop[reel] = static_cast<std::int16_t>(stop);
        bookReel(s, reel, stop);
    }
    scoreSpin(s);
    Meters after = before;
    after.credit += s.spinWin - 25;
    after.wagered += 25;
    after.won += s.spinWin;
    after.games += 1;
    JournalEntry e = gameEntry(s, 0, before, after);
    e.timeMs = 1700000000000;
    return e;
}

// Six players, `games` games each (their games interleaved, as when they
// take turns), every entry following from the one before, and the record
// holding each player's last meters. Made once and kept.
Home historyOf(int games)
{
    Home home{dataRoot() + QStringLiteral("/games-%1").arg(games)};
    if (QFile::exists(home.root + QStringLiteral("/complete")))
        return home;
    if (games == 0) {
        // No journal, and the same six players' records as at the cap, so
        // that the two starts differ by the journal alone.
        const Home full = historyOf(JournalStore::kGameCap);
        QDir().mkpath(home.config() + QStringLiteral("/Morvessa"));
        QFile::copy(full.record(), home.record());
        QFile(home.root + QStringLiteral("/complete")).open(QIODevice::WriteOnly);
        return home;
    }
    QDir(home.root).removeRecursively();
    QDir().mkpath(home.data() + QStringLiteral("/Morvessa"));
    QDir().mkpath(home.config() + QStringLiteral("/Morvessa"));
    std::fprintf(stderr, "making a journal of %d games for each of %d players...\n", games, kPlayers);
    {
        JournalStore schema(home.journal());
        schema.open();
    }
    std::vector<Meters> meters(kPlayers + 1, Meters{1000000, 1000000, 0, 0, 0});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(home.journal());
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.transaction();
        q.prepare(QStringLiteral(
            "INSERT INTO entries (slot, kind, time_ms, player, credit_before, invested_before, wagered_before,"
            " won_before, games_before, credit_after, invested_after, wagered_after, won_after, games_after,"
            " lines, bet_per_line, stop1, stop2, stop3, stop4, stop5, machine_pay, rejected, scatter_count,"
            " scatter_pay, win, winning_lines)"
            " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int g = 0; g < games; ++g) {
            for (int slot = 1; slot <= kPlayers; ++slot) {
                // A win one game in four.
                const JournalEntry e = gameOf(slot, meters[static_cast<std::size_t>(slot)], g % 4 == 0);
                QString lines;
                for (const WinningLine& w : e.winningLines)
                    lines += QStringLiteral("%1:%2:%3:%4 ")
                                 .arg(w.line)
                                 .arg(QString::fromLatin1(symbolName(w.symbol).data()))
                                 .arg(w.count)
                                 .arg(w.pay);
                const QVariantList values{slot,
                                          static_cast<int>(JournalKind::Game),
                                          static_cast<qlonglong>(e.timeMs + g),
                                          QString::fromStdString(e.player),
                                          e.before.credit,
                                          e.before.invested,
                                          e.before.wagered,
                                          e.before.won,
                                          e.before.games,
                                          e.after.credit,
                                          e.after.invested,
                                          e.after.wagered,
                                          e.after.won,
                                          e.after.games,
                                          e.lines,
                                          e.betPerLine,
                                          e.stops[0],
                                          e.stops[1],
                                          e.stops[2],
                                          e.stops[3],
                                          e.stops[4],
                                          e.machinePay,
                                          0,
                                          e.scatterCount,
                                          e.scatterPay,
                                          e.win,
                                          lines.isEmpty() ? QStringLiteral("") : lines.trimmed()};
                for (const QVariant& v : values)
                    q.addBindValue(v);
                if (!q.exec())
                    qFatal("insert: %s", qPrintable(q.lastError().text()));
                meters[static_cast<std::size_t>(slot)] = e.after;
            }
        }
        db.commit();
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    {
        SettingsStore store(home.record());
        for (int slot = 1; slot <= kPlayers; ++slot) {
            PlayerRecord r;
            r.currentPlayer = "Player " + std::to_string(slot);
            setMeters(r, meters[static_cast<std::size_t>(slot)]);
            r.reelSpeed = 1;
            saveRecord(store, "player" + std::to_string(slot), r, SaveVariant::WithoutSpinCount);
        }
        store.commit();
    }
    QFile(home.root + QStringLiteral("/complete")).open(QIODevice::WriteOnly);
    return home;
}

// A copy to be changed by a run (the trim), from the kept original.
Home copyOf(const Home& original, const QString& name)
{
    Home copy{dataRoot() + QLatin1Char('/') + name};
    QDir(copy.root).removeRecursively();
    QDir().mkpath(copy.data() + QStringLiteral("/Morvessa"));
    QDir().mkpath(copy.config() + QStringLiteral("/Morvessa"));
    if (QFile::exists(original.journal()))
        QFile::copy(original.journal(), copy.journal());
    if (QFile::exists(original.record()))
        QFile::copy(original.record(), copy.record());
    return copy;
}

// Notes when the window is first painted.
class FirstPaint : public QObject {
public:
    std::optional<Clock::time_point> at;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !at)
            at = Clock::now();
        return false;
    }
};

// The game as main() starts it, from the platform to the first paint.
struct Game {
    QtPlatform platform{[](const QByteArray&) {}};
    MachineState state;
    Artwork art{QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0};
    JournalStore journal;
    MainWindow window{platform, state, art};
    FirstPaint paint;

    bool start()
    {
        window.setJournal(&journal);
        window.installEventFilter(&paint);
        if (!window.Form_Load())
            return false;
        window.show();
        window.focusFirstBet();
        while (!paint.at)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return true;
    }
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The calling thread's processor time: a hold in which it stayed low was the
// thread waiting (for the disk, or for a core), not working.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void BM_StartToFirstPaint(benchmark::State& state, int games)
{
    const Home home = historyOf(games);
    const Home run = copyOf(home, QStringLiteral("run"));
    run.enter();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto game = std::make_unique<Game>();
        if (!game->start()) {
            state.SkipWithError("Form_Load refused");
            break;
        }
        state.SetIterationTime(ms(*game->paint.at - t0) / 1000.0);
        state.PauseTiming();
        game.reset(); // waits for the journal's work after the start
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_StartToFirstPaint, empty_journal, 0)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(false);
BENCHMARK_CAPTURE(BM_StartToFirstPaint, six_players_at_cap, JournalStore::kGameCap)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(false);

// The first game's commit right after the window's first paint, while the
// journal's work after the start is still under way.
void BM_FirstCommitAfterStart(benchmark::State& state, int games)
{
    const Home home = historyOf(games);
    const Home run = copyOf(home, QStringLiteral("run"));
    run.enter();
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>();
        if (!game->start()) {
            state.SkipWithError("Form_Load refused");
            break;
        }
        const std::optional<JournalEntry> last = game->journal.lastEntry(1);
        JournalEntry e = gameOf(1, last ? last->after : Meters{});
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const bool told = game->journal.append(e).has_value();
        state.SetIterationTime(ms(Clock::now() - t0) / 1000.0);
        state.PauseTiming();
        if (told)
            state.SkipWithError("append failed");
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_FirstCommitAfterStart, empty_journal, 0)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(false);
BENCHMARK_CAPTURE(BM_FirstCommitAfterStart, six_players_at_cap, JournalStore::kGameCap)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(false);

// The game closed right after its first paint: the window and the journal
// gone, while the journal's whole-file check may still be reading.
void BM_CloseRightAfterStart(benchmark::State& state, int games)
{
    const Home home = historyOf(games);
    const Home run = copyOf(home, QStringLiteral("run"));
    run.enter();
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>();
        if (!game->start()) {
            state.SkipWithError("Form_Load refused");
            break;
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        game->window.close();
        game.reset();
        state.SetIterationTime(ms(Clock::now() - t0) / 1000.0);
    }
}
BENCHMARK_CAPTURE(BM_CloseRightAfterStart, empty_journal, 0)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(false);
BENCHMARK_CAPTURE(BM_CloseRightAfterStart, six_players_at_cap, JournalStore::kGameCap)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(false);

// Ten seconds of the event loop after the first paint, a 1 ms precise timer
// ticking and a game committed every 500 ms: the longest the GUI thread went
// without turning (beyond the 1 ms asked for) and how many such holds passed
// 16 ms, over the ten seconds and while the journal's work was under way
// (until work_done_ms), and the longest commit. On a shared machine a hold
// can also be the scheduler giving the core to another process:
// longest_hold_busy_ms is, of the holds, the most processor time the GUI
// thread itself spent in one, and longest_trim_slice_ms the trim's own part. On a journal 999 games over the cap for
// each player (the most the game lets it grow between trims), so that the trim has its full work.
void BM_StallProbe(benchmark::State& state, int games)
{
    const Home home = historyOf(games);
    for (auto _ : state) {
        state.PauseTiming();
        const Home run = copyOf(home, QStringLiteral("probe"));
        run.enter();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto game = std::make_unique<Game>();
        if (!game->start()) {
            state.SkipWithError("Form_Load refused");
            break;
        }
        double longest = 0;
        double longestCommit = 0;
        double workDone = -1;
        double longestDuringWork = 0; // while the check or the trim was under way
        int over16DuringWork = 0;
        double longestBusy = 0; // of a hold, the time the GUI thread itself was running
        double lastCpu = threadCpuMs();
        int over16 = 0;
        auto last = Clock::now();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const double held = ms(now - last) - 1.0;
            const double cpu = threadCpuMs();
            if (held > 1.0)
                longestBusy = std::max(longestBusy, cpu - lastCpu);
            lastCpu = cpu;
            longest = std::max(longest, held);
            over16 += held > 16.0;
            last = now;
            if (workDone < 0) {
                longestDuringWork = std::max(longestDuringWork, held);
                over16DuringWork += held > 16.0;
                if (game->journal.backgroundWorkDone())
                    workDone = ms(now - t0);
            }
        });
        Meters meters = game->journal.lastEntry(1) ? game->journal.lastEntry(1)->after : Meters{};
        QTimer play;
        play.setInterval(500);
        QObject::connect(&play, &QTimer::timeout, [&] {
            JournalEntry e = gameOf(1, meters);
            const auto c0 = Clock::now();
            game->journal.append(e);
            longestCommit = std::max(longestCommit, ms(Clock::now() - c0));
            meters = e.after;
        });
        last = Clock::now();
        tick.start();
        play.start();
        const auto end = t0 + std::chrono::seconds(10);
        while (Clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
        tick.stop();
        play.stop();
        state.SetIterationTime(ms(Clock::now() - t0) / 1000.0);
        state.counters["longest_hold_ms"] = longest;
        state.counters["holds_over_16ms"] = over16;
        state.counters["longest_commit_ms"] = longestCommit;
        state.counters["longest_hold_during_work_ms"] = longestDuringWork;
        state.counters["holds_over_16ms_during_work"] = over16DuringWork;
        state.counters["work_done_ms"] = workDone;
        state.counters["longest_trim_slice_ms"] = game->journal.longestTrimSliceMs();
        state.counters["longest_hold_busy_ms"] = longestBusy; // from the start; -1: not within the ten seconds
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
            db.setDatabaseName(run.journal());
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT count(*) FROM entries"));
            state.counters["rows_after"] = q.next() ? q.value(0).toDouble() : -1;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("count"));
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_StallProbe, six_players_999_over_cap, JournalStore::kGameCap + JournalStore::kTrimEvery - 1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvessa"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
