// The journal on a real file: one game's commit, and the "Last Games" window
// opening on a journal that holds 100,000 games of its player.

#include "engine/journal.h"
#include "engine/spin.h"
#include "platform/journalstore.h"
#include "platform/settingsstore.h"
#include "players/recordkeeper.h"
#include "ui/shared/artwork.h"
#include "ui/windows/outlookwindow.h"
#include "ui/windows/recallwindow.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace morvessa;

namespace {

// The files live beside the build, on the disk the game's data would be on.
QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-journal-XXXXXX"));
    return dir;
}

// Journals kept open across repetitions, closed in main() while Qt's SQL
// driver is still loaded.
std::map<QString, std::unique_ptr<JournalStore>>& openJournals()
{
    static std::map<QString, std::unique_ptr<JournalStore>> journals;
    return journals;
}

JournalStore& keptOpen(const QString& name)
{
    auto& j = openJournals()[name];
    if (!j)
        j = std::make_unique<JournalStore>(folder().path() + QLatin1Char('/') + name);
    return *j;
}

JournalEntry aGame(const Meters& before)
{
    MachineState s;
    s.playerSlot = "1";
    s.currentPlayer = "Bench";
    s.linesPlayed = 25;
    s.betPerLine = 1;
    clearBook(s);
    constexpr int stops[] = {1, 1, 5, 1, 1};
    for (int reel = 1; reel <= kReelCount; ++reel) {
        s.reelStop[reel] = static_cast<std::int16_t>(stops[reel - 1]);
        bookReel(s, reel, stops[reel - 1]);
    }
    scoreSpin(s);
    Meters after = before;
    after.credit += s.spinWin - 25;
    after.wagered += 25;
    after.won += s.spinWin;
    after.games += 1;
    return gameEntry(s, 0, before, after);
}

// One game's entry committed (its own transaction, synchronous to the disk),
// as the game does before each record save. One commit a repetition, so the
// aggregates give the median commit.
void BM_JournalCommitPerGame(benchmark::State& state)
{
    JournalStore& journal = keptOpen(QStringLiteral("commit.sqlite"));
    static Meters meters{100000, 100000, 0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        JournalEntry e = aGame(meters);
        state.ResumeTiming();
        if (journal.append(e))
            state.SkipWithError("append failed");
        meters = e.after;
    }
}
BENCHMARK(BM_JournalCommitPerGame)
    ->Iterations(1)
    ->Repetitions(400)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same commit followed by the record's own save, as the game makes it
// after each game: the whole record written aside, flushed to disk, renamed
// over the old one, the folder flushed.
void BM_JournalCommitAndRecordSave(benchmark::State& state)
{
    JournalStore& journal = keptOpen(QStringLiteral("commit2.sqlite"));
    static Meters meters{100000, 100000, 0, 0, 0};
    static SettingsStore store(folder().path() + QStringLiteral("/old.ini"));
    static RecordKeeper keeper(store);
    PlayerRecord record;
    record.currentPlayer = "Benchmark";
    for (auto _ : state) {
        state.PauseTiming();
        JournalEntry e = aGame(meters);
        state.ResumeTiming();
        if (journal.append(e))
            state.SkipWithError("append failed");
        meters = e.after;
        setMeters(record, meters);
        if (!keeper.save("player1", record).saved)
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_JournalCommitAndRecordSave)
    ->Iterations(1)
    ->Repetitions(400)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A journal with 100,000 games of player 1 (the cap), made by doubling the
// rows of one appended game to 131,072 in one transaction, then trimmed.
QString bigJournal()
{
    static const QString path = [] {
        const QString p = folder().path() + QStringLiteral("/big.sqlite");
        {
            JournalStore journal(p);
            Meters m{100000, 100000, 0, 0, 0};
            JournalEntry e = aGame(m);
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
            db.commit();
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("grow"));
        JournalStore trimmed(p); // its open keeps the last 100,000
        trimmed.open();
        return p;
    }();
    return path;
}

// The journal as the game opens it at start, with 100,000 games held.
void BM_JournalOpenBig(benchmark::State& state)
{
    const QString path = bigJournal();
    for (auto _ : state) {
        JournalStore journal(path);
        if (journal.open() || !journal.isOpen())
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_JournalOpenBig)->Unit(benchmark::kMillisecond)->UseRealTime();

// The standing of the player with 100,000 games, all at one setting, as F3
// and morvessa-history --standing work it out: the games counted by setting
// in the file through a read-only store of its own (its whole-file check
// included), then convolved.
void BM_StandingFromBigJournal(benchmark::State& state)
{
    const QString path = bigJournal();
    std::int64_t spins = 0;
    for (auto _ : state) {
        const OutlookWindow::PlayedStanding st = OutlookWindow::standingFor(path, 1);
        if (!st.read)
            state.SkipWithError("journal not read");
        spins = st.standing.spins;
    }
    state.counters["spins"] = static_cast<double>(spins);
}
BENCHMARK(BM_StandingFromBigJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

// F2's work on the open journal: the last ten games read, the window built,
// shown and painted.
void BM_RecallWindowOpen(benchmark::State& state)
{
    const QString path = bigJournal();
    JournalStore journal(path);
    journal.open();
    QWidget main;
    main.resize(820, 595);
    main.show();
    Artwork art(1.0);
    // The game renders its artwork once, at its start.
    for (int s = 0; s < kSymbolCount; ++s)
        art.symbol(static_cast<Symbol>(s));
    for (auto _ : state) {
        RecallWindow* w = RecallWindow::open(main, journal, 1, art);
        w->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (w->games().size() != RecallWindow::kGames)
            state.SkipWithError("not ten games");
        w->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecallWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The recall's query alone.
void BM_RecallLastTen(benchmark::State& state)
{
    JournalStore journal(bigJournal());
    journal.open();
    for (auto _ : state)
        benchmark::DoNotOptimize(journal.lastGames(1, RecallWindow::kGames));
}
BENCHMARK(BM_RecallLastTen)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    openJournals().clear();
    return 0;
}
