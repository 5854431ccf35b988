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
#include <QTemporaryDir>
#include <QTest>

using namespace morvessa;
using namespace morvessa::test;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run history(const QTemporaryDir& dir, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MORVESSA_HISTORY_TOOL), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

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
        QVERIFY(!journal.open());
        // Player 2: spins at three settings, a gamble between them; player 1
        // plays too, and must not count.
        JournalSession p(journal, config + QStringLiteral("/old.ini"), 2, "Bea");
        p.s.machinePay = 4;
        p.note();
        p.spin(kLineWin);
        p.spin(kNoWin);
        p.spin(kBothWin, 25, 2);
        p.guess(Guess::Red, 1);
        p.collect();
        p.s.machinePay = 2;
        p.spin(kNoWin, 10, 5);
        p.spin(kLineWin, 10, 5);
        p.spin(kNoWin, 1, 20);
        JournalSession other(journal, config + QStringLiteral("/old.ini"), 1, "Ada");
        other.note();
        other.spin(kScatterWin);
        journal.finishBackgroundWork();
    }
    const QByteArray before = hashOf(journalPath);

    const Run json = history(dir, {"--standing", "--slot", "2", "--json"});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    // What the journal holds, read back here through the same store.
    JournalStore journal(journalPath, JournalStore::ReadOnly{});
    QVERIFY(!journal.open());
    const PlayedGames games = playedGamesOf(journal.entries(2));
    QCOMPARE(games.played.size(), std::size_t{4});
    const outlook::Standing st = outlook::standing(games.played, games.wonCoins);
    QCOMPARE(o["spins"].toInteger(), 6);
    QCOMPARE(o["betCoins"].toInteger(), 25 + 25 + 50 + 50 + 50 + 20);
    QCOMPARE(o["wonCoins"].toInteger(), st.wonCoins);
    QCOMPARE(o["netCoins"].toInteger(), st.netCoins());
    QCOMPARE(o["chanceThisGoodOrBetter"].toDouble(), st.chanceThisGoodOrBetter);
    QVERIFY(st.chanceThisGoodOrBetter > 0 && st.chanceThisGoodOrBetter < 1);
    QCOMPARE(o["settings"].toArray().size(), 4);

    const Run text = history(dir, {"--standing", "--slot", "2"});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.out.contains("Player 2: 6 spins"), text.out.constData());
    QVERIFY2(text.out.contains("comes in "), text.out.constData());
    // Looking changes nothing.
    QCOMPARE(hashOf(journalPath), before);

    // A player with no spins.
    const Run none = history(dir, {"--standing", "--slot", "5"});
    QCOMPARE(none.exitCode, 0);
    QVERIFY(none.out.contains("no spins"));
}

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
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(named) && r.err.contains("usage"), r.err.constData());
}

QTEST_GUILESS_MAIN(TestStanding)
#include "test_standing.moc"
