// morvessa-history --standing: a player's journaled spins against the exact
// distribution of results of those spins, read from a journal written as the
// game writes it, and the journal left as it was.

#include "engine/outlook.h"
#include "engine/playedspins.h"
#include "support/journalsession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace morvessa;
using namespace morvessa::test;

namespace {

// Runs the history tool as a child process with its data and config folders pointed into a
// temporary directory, and checks what `--standing` reports against the journal it reads. Each
// test lays out `data/Morvessa` and `config/Morvessa` under that directory, fills the journal
// through `JournalStore` and `JournalSession`, and sometimes edits the SQLite file directly to
// make rows the game would not write. The JSON output is compared with `outlook::standing`
// computed in this process from the same journal. A SHA-256 of the file taken before the tool runs
// and again after it shows the read changed nothing. `Run` and `history()` are shared by every
// test, and the argument checks expect exit code 2, an empty stdout and a usage message.
struct Run {
    // Stays -1 when the tool timed out or did not exit normally, so any comparison with 0 or 2
    // fails.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Pointing XDG_DATA_HOME and XDG_CONFIG_HOME into `dir` makes the tool read the journal and
// settings laid out under the temporary directory rather than the user's own folders.
Run history(const QTemporaryDir& dir, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MORVESSA_HISTORY_TOOL), args);
    // Allows 60 seconds. On a timeout the process is killed and waited for again, so it is reaped
    // before the default `Run` with exit code -1 is returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // A crash is reported as -1 rather than as whatever `exitCode()` holds after an abnormal exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Returns the SHA-256 of the whole file, or an empty array if it cannot be opened.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestStanding : public QObject {
    Q_OBJECT

private slots:
    void standingOfAJournaledSession();
    void groupedReadMatchesEveryEntry();
    void refusesBadArguments_data();
    void refusesBadArguments();
};

void TestStanding::standingOfAJournaledSession()
{
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/data/Morvessa");
    const QString config = dir.path() + QStringLiteral("/config/Morvessa");
    QVERIFY(QDir().mkpath(data) && QDir().mkpath(config));
    const QString journalPath = data + QStringLiteral("/journal.sqlite");
    {
        JournalStore journal(journalPath);
        // `open()` yields nothing on success here, so the test asserts its negation.
        QVERIFY(!journal.open());
        // Player 2: spins at three settings, a gamble between them; player 1
        // plays too, and must not count.
        JournalSession p(journal, config + QStringLiteral("/old.ini"), 2, "Bea");
        // Player 2's spins fall into four settings as (lines, bet per line, machine pay): (25,1,4)
        // twice, (25,2,4), (10,5,2) twice and (1,20,2). That makes 6 spins in 4 played groups,
        // with bets of 25+25+50+50+50+20 = 220 coins.
        p.s.machinePay = 4;
        p.note();
        p.spin(kLineWin);
        p.spin(kNoWin);
        p.spin(kBothWin, 25, 2);
        // The gamble and the collect are journal entries but not spins, so they add nothing to the
        // spin count of 6.
        p.guess(Guess::Red, 1);
        p.collect();
        p.s.machinePay = 2;
        p.spin(kNoWin, 10, 5);
        p.spin(kLineWin, 10, 5);
        p.spin(kNoWin, 1, 20);
        // Slot 1 shares the journal and the config file, so the standing for slot 2 has to filter
        // by slot.
        JournalSession other(journal, config + QStringLiteral("/old.ini"), 1, "Ada");
        other.note();
        other.spin(kScatterWin);
        JournalSession lucky(journal, config + QStringLiteral("/old.ini"), 4, "Dee");
        lucky.note();
        lucky.spin(kBothWin);
        // The background work is finished while the store is still open, so the rows are in the
        // file before SQLite opens it directly below.
        journal.finishBackgroundWork();
    }
    {
        // Player 4 wins 230 coins on every one of 1,024 spins at 25 lines,
        // far beyond anything the windows hold: the one game's row doubled
        // ten times.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lucky"));
        db.setDatabaseName(journalPath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QStringList columns;
        // Column name is field 1 of each `table_info` row. `seq` is left out of the copied columns
        // so each inserted row takes its own `seq`.
        QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(entries)")));
        while (q.next())
            if (q.value(1).toString() != QLatin1String("seq"))
                columns << q.value(1).toString();
        const QString list = columns.join(QLatin1Char(','));
        // Each `INSERT ... SELECT` copies every slot 4 row at 25 lines, doubling them: 1, 2, 4 and
        // so on up to 2^10 = 1024 spins.
        for (int i = 0; i < 10; ++i)
            QVERIFY2(
                q.exec(QStringLiteral("INSERT INTO entries (%1) SELECT %1 FROM entries WHERE slot = 4 AND lines = 25")
                           .arg(list)),
                qPrintable(q.lastError().text()));
        q.finish();
        db.close();
    }
    // Called only after `db` and `q` have left scope, because Qt needs no live handle on a
    // connection when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("lucky"));
    // Taken after the direct edits, so any difference later can come only from the tool's runs.
    const QByteArray before = hashOf(journalPath);

    const Run json = history(dir, {"--standing", "--slot", "2", "--json"});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    // What the journal holds, read back here through the same store.
    JournalStore journal(journalPath, JournalStore::ReadOnly{});
    QVERIFY(!journal.open());
    // Groups slot 2's entries by setting, giving the 4 groups counted above.
    const PlayedGames games = playedGamesOf(journal.entries(2));
    QCOMPARE(games.played.size(), std::size_t{4});
    const outlook::Standing st = outlook::standing(games.played, games.wonCoins);
    QCOMPARE(o["spins"].toInteger(), 6);
    QCOMPARE(o["betCoins"].toInteger(), 25 + 25 + 50 + 50 + 50 + 20);
    QCOMPARE(o["wonCoins"].toInteger(), st.wonCoins);
    QCOMPARE(o["netCoins"].toInteger(), st.netCoins());
    QCOMPARE(o["chanceThisGoodOrBetter"].toDouble(), st.chanceThisGoodOrBetter);
    QCOMPARE(o["outsideBound"].toDouble(), st.outsideBound);
    QCOMPARE(o["chanceAtMost"].toDouble(), st.chanceAtMost);
    // The bound on a chance outside the computed windows is tiny, and the "at most" figure is
    // never below the chance itself.
    QVERIFY(st.outsideBound <= 1e-9 && st.chanceAtMost >= st.chanceThisGoodOrBetter);
    QVERIFY(st.chanceThisGoodOrBetter > 0 && st.chanceThisGoodOrBetter < 1);
    // One JSON entry per setting, matching the four groups.
    QCOMPARE(o["settings"].toArray().size(), 4);

    const Run text = history(dir, {"--standing", "--slot", "2"});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.out.contains("Player 2: 6 spins"), text.out.constData());
    QVERIFY2(text.out.contains("comes in "), text.out.constData());
    // Looking changes nothing.
    QCOMPARE(hashOf(journalPath), before);

    // A result so far beyond the mean that its chance is within the bound
    // of nothing says what it is at most, a figure far below the bound.
    const Run far = history(dir, {"--standing", "--slot", "4", "--json"});
    const QJsonObject f = QJsonDocument::fromJson(far.out).object();
    QCOMPARE(f["spins"].toInteger(), 1024);
    QVERIFY(f["chanceThisGoodOrBetter"].toDouble() <= f["outsideBound"].toDouble());
    QVERIFY2(f["chanceAtMost"].toDouble() > 0 && f["chanceAtMost"].toDouble() < f["outsideBound"].toDouble() / 10,
             far.out.constData());
    const Run farText = history(dir, {"--standing", "--slot", "4"});
    QVERIFY2(farText.out.contains("comes in at most "), farText.out.constData());

    // A player with no spins.
    const Run none = history(dir, {"--standing", "--slot", "5"});
    QCOMPARE(none.exitCode, 0);
    QVERIFY(none.out.contains("no spins"));
}

// The standing reads a player's games counted by setting in the file; what
// it gets must be what reading every entry gives, rows the game would never
// write included.
void TestStanding::groupedReadMatchesEveryEntry()
{
    QTemporaryDir dir;
    const QString journalPath = dir.path() + QStringLiteral("/journal.sqlite");
    std::vector<qint64> games;
    {
        JournalStore journal(journalPath);
        QVERIFY(!journal.open());
        JournalSession p(journal, dir.path() + QStringLiteral("/old.ini"), 2, "Bea");
        JournalSession other(journal, dir.path() + QStringLiteral("/old.ini"), 1, "Ada");
        p.note();
        other.note();
        // Four reel stop patterns, cycled by setting and round so each setting sees different
        // results across rounds.
        const std::array<std::array<int, 5>, 4> stops{kNoWin, kLineWin, kScatterWin, kBothWin};
        // Each row is {lines, bet per line, machine pay}. Six settings over three rounds give 18
        // games for slot 2, while slot 1 plays one spin per round.
        const int settings[][3] = {{25, 1, 4}, {10, 5, 4}, {1, 20, 2}, {15, 2, 3}, {5, 3, 2}, {25, 10, 3}};
        for (int round = 0; round < 3; ++round) {
            for (std::size_t i = 0; i < std::size(settings); ++i) {
                p.s.machinePay = static_cast<std::int16_t>(settings[i][2]);
                p.spin(stops[(i + round) % stops.size()], settings[i][0], settings[i][1]);
                // At i == 2 the stops are `stops[(2 + round) % 4]`: scatter win in round 0 and
                // both win in round 1, but no win in round 2, so a gamble is made only after the
                // first two.
                if (i == 2 && round < 2) // after a win
                    p.guess(Guess::Red, 1);
                if (i == 4)
                    p.collect();
            }
            other.spin(stops[round % stops.size()]);
        }
        journal.finishBackgroundWork();
        // Keeps the `seq` of each Game entry for slot 2 so the raw edits below can target chosen
        // games.
        for (const JournalEntry& e : journal.entries(2))
            if (e.kind == JournalKind::Game)
                games.push_back(e.seq);
    }
    QCOMPARE(games.size(), std::size_t{18});
    {
        // Five games altered: two that no longer read as numbers the game
        // writes, one at lines it never offers, one that won less than
        // nothing, one from before the turned-down results were counted.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(journalPath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        const QStringList edits{QStringLiteral("UPDATE entries SET win = 'lots' WHERE seq = %1"),
                                QStringLiteral("UPDATE entries SET credit_after = 4294967376 WHERE seq = %1"),
                                QStringLiteral("UPDATE entries SET lines = 7 WHERE seq = %1"),
                                QStringLiteral("UPDATE entries SET win = -5 WHERE seq = %1"),
                                QStringLiteral("UPDATE entries SET rejected = NULL WHERE seq = %1")};
        for (qsizetype i = 0; i < edits.size(); ++i) {
            // With i from 0 to 4, `3 * i + 1` picks games 1, 4, 7, 10 and 13, spreading the five
            // edits across settings and rounds.
            const QString sql = edits[i].arg(games[static_cast<std::size_t>(3 * i + 1)]);
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));

    JournalStore journal(journalPath, JournalStore::ReadOnly{});
    QVERIFY(!journal.open());
    // Slot 5 has no entries, so both reads must also agree on nothing.
    for (const int slot : {1, 2, 5}) {
        bool read = true;
        // `read` is preset to true and must still be true afterwards; on failure the store's
        // `lastError()` is shown.
        const GroupedGames grouped = journal.groupedGames(slot, &read);
        QVERIFY2(read, qPrintable(journal.lastError()));
        const PlayedGames fromGroups = playedGamesOf(grouped);
        const PlayedGames fromEntries = playedGamesOf(journal.entries(slot));
        QCOMPARE(fromGroups.played.size(), fromEntries.played.size());
        for (std::size_t i = 0; i < fromGroups.played.size(); ++i) {
            const outlook::PlayedSpins& a = fromGroups.played[i];
            const outlook::PlayedSpins& b = fromEntries.played[i];
            // Groups are compared in order, so both reads must produce the same sequence of
            // settings, not just the same set.
            QCOMPARE(std::tuple(a.lines, a.betPerLine, a.machinePay, a.spins),
                     std::tuple(b.lines, b.betPerLine, b.machinePay, b.spins));
        }
        QCOMPARE(fromGroups.wonCoins, fromEntries.wonCoins);
        QCOMPARE(fromGroups.unusable, fromEntries.unusable);
        // Only the two rows with a number the game never writes are read whole.
        QCOMPARE(grouped.unclear.size(), std::size_t{slot == 2 ? 2u : 0u});
    }
    const PlayedGames two = playedGamesOf(journal.groupedGames(2));
    // The five edited rows leave six settings and four unusable games in the grouped read of slot
    // 2.
    QCOMPARE(two.played.size(), std::size_t{6});
    QCOMPARE(two.unusable, std::int64_t{4});
}

// Each row pairs an argument list with the option name the error message must mention.
void TestStanding::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("named");
    QTest::newRow("slot 7") << QStringList{"--standing", "--slot", "7"} << QByteArray("--slot");
    QTest::newRow("slot not a number") << QStringList{"--standing", "--slot", "one"} << QByteArray("--slot");
    QTest::newRow("slot twice") << QStringList{"--standing", "--slot", "1", "--slot", "2"} << QByteArray("--slot");
    QTest::newRow("slot missing") << QStringList{"--standing", "--slot"} << QByteArray("--slot");
    QTest::newRow("with the audit") << QStringList{"--standing", "--audit"} << QByteArray("--audit");
}

void TestStanding::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, named);
    QTemporaryDir dir;
    const Run r = history(dir, arguments);
    // Exit code 2 with nothing on stdout, and stderr naming the offending option alongside the
    // usage text.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(named) && r.err.contains("usage"), r.err.constData());
}

QTEST_GUILESS_MAIN(TestStanding)
#include "test_standing.moc"
