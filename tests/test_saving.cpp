// The record kept on disk as the game goes: after every coin, note, spin and
// guess; a failing save told once and retried; an unreadable record kept
// aside; money that a meter cannot take refused whole; menus that wait for
// a spin's result.

#include "platform/systemend.h"
#include "players/record.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/game.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/shared/texts.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <climits>
#include <csignal>

using namespace morvessa;
using test::control;
using test::FakePlatform;

namespace {

double drawForCard(int card) { return (card - 0.5) / 4.0; }

struct Game : test::RestartableGame {
    explicit Game(const PlayerRecord& stored = {}, bool load = true)
    {
        storeRecord(stored);
        platform.reopenStore();
        if (load)
            start(false);
    }
    // The record as a new start would read it from the file. QSettings
    // shares what it holds in memory between objects on one file, so the
    // file is read through a copy of its own.
    PlayerRecord onDisk(QString path = {}) const
    {
        static int copies = 0;
        const QString copy = platform.storePath() + QStringLiteral(".read%1").arg(++copies);
        PlayerRecord r;
        if (!QFile::copy(path.isEmpty() ? platform.storePath() : path, copy))
            return r;
        SettingsStore file(copy);
        readRecord(file, "player1", r);
        return r;
    }
    // Two scatters on 25 lines at 1 coin: a win of 50 that the payout
    // control lets stand.
    void scriptWinningSpin()
    {
        platform.stopsForSpin({1, 8, 2, 2, 2});
        platform.draws.push_back(0.0);
    }
    void breakStore()
    {
        QVERIFY(QDir().mkpath(platform.storePath() + QStringLiteral(".new")));
        swapStore();
    }
    // Puts a folder where the file is, or the file back.
    void swapStore()
    {
        const QString file = platform.storePath();
        const QString other = file + QStringLiteral(".new");
        const QString tmp = file + QStringLiteral(".tmp");
        QVERIFY(QFile::rename(file, tmp) || QDir().rename(file, tmp));
        QVERIFY(QFile::rename(other, file) || QDir().rename(other, file));
        QVERIFY(QFile::rename(tmp, other) || QDir().rename(tmp, other));
    }
};

PlayerRecord withCredit(std::int32_t credit)
{
    PlayerRecord r;
    r.creditCoins = credit;
    r.amountInvested = credit;
    r.reelSpeed = 10;
    return r;
}

bool balanced(const PlayerRecord& r)
{
    return std::int64_t{r.creditCoins} == std::int64_t{r.amountInvested} - r.totalWagered + r.totalWon;
}

} // namespace

class TestSaving : public QObject {
    Q_OBJECT
private slots:
    void everyEventIsOnDiskAtOnce();
    void spinIsOnDiskWholeBeforeTheReelsLand();
    void openGambleCountsTheStakeAsCollected();
    void failingSaveIsToldOnceAndRetried();
    void failingSaveAtClosingOffersRetry();
    void unreadableRecordIsKeptAside_data();
    void unreadableRecordIsKeptAside();
    void moneyAtTheLimitIsRefusedWhole_data();
    void moneyAtTheLimitIsRefusedWhole();
    void menuDuringASpinWaitsForItsResult();
    void systemEndShutsDownWithoutAsking();
};

void TestSaving::everyEventIsOnDiskAtOnce()
{
    Game g(withCredit(0));
    g.click("COINSIN");
    QCOMPARE(g.onDisk().creditCoins, 25);
    QCOMPARE(g.onDisk().amountInvested, 25);
    g.click("notes");
    QCOMPARE(g.onDisk().creditCoins, 50025);
    QCOMPARE(g.onDisk().amountInvested, 50025);
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    g.click("play1");
    const PlayerRecord afterSpin = g.onDisk();
    QCOMPARE(afterSpin, static_cast<const PlayerRecord&>(g.state));
    QCOMPARE(afterSpin.gamesPlayed, 1);
    QVERIFY(balanced(afterSpin));
    QVERIFY(g.platform.notices.empty());
}

void TestSaving::spinIsOnDiskWholeBeforeTheReelsLand()
{
    Game g(withCredit(1000));
    g.scriptWinningSpin();
    // The first point where the spin lets events run comes after the payout
    // control and before the reels run: a process ending there must find
    // the spin on disk whole.
    std::optional<PlayerRecord> atFirstEvents;
    g.platform.onProcessEvents = [&](int) {
        if (!atFirstEvents && g.platform.waits.empty() && g.state.gamesPlayed == 1)
            atFirstEvents = g.onDisk();
    };
    g.click("play1");
    QVERIFY(atFirstEvents.has_value());
    QCOMPARE(atFirstEvents->gamesPlayed, 1);
    QCOMPARE(atFirstEvents->totalWagered, 25);
    QCOMPARE(atFirstEvents->totalWon, 50);
    QCOMPARE(atFirstEvents->creditCoins, 1000 - 25 + 50); // the win included
    QVERIFY(!g.platform.waits.empty());                   // the reels did run afterwards
    QCOMPARE(g.onDisk(), static_cast<const PlayerRecord&>(g.state));
}

void TestSaving::openGambleCountsTheStakeAsCollected()
{
    Game g(withCredit(1000));
    g.window->show();
    g.scriptWinningSpin();
    g.click("play1");
    const PlayerRecord afterSpin = g.onDisk();
    QCOMPARE(afterSpin.creditCoins, 1025);

    g.click("doublebutton");
    QCOMPARE(g.state.creditCoins, 975); // the stake left the credit...
    QCOMPARE(g.onDisk(), afterSpin);    // ...but not the record

    g.platform.draws.push_back(drawForCard(1)); // hearts: red wins
    g.click("betred");
    QCOMPARE(g.state.gambleStake, 100);
    QCOMPARE(g.onDisk().creditCoins, 1075);
    QCOMPARE(g.onDisk().totalWon, 100);
    QVERIFY(balanced(g.onDisk()));

    g.platform.draws.push_back(drawForCard(2)); // clubs: red loses
    g.click("betred");
    QCOMPARE(g.onDisk().creditCoins, 975);
    QCOMPARE(g.onDisk().totalWon, 50); // a lost guess changes no statistic
    QCOMPARE(g.onDisk(), static_cast<const PlayerRecord&>(g.state));
}

void TestSaving::failingSaveIsToldOnceAndRetried()
{
    Game g(withCredit(0));
    g.breakStore();
    g.click("COINSIN");
    QCOMPARE(int(g.platform.notices.size()), 1);
    const QString text = g.platform.notices.front().text;
    QVERIFY2(text.contains(g.platform.storePath()), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("folder, not a file")), qPrintable(text));
    g.click("COINSIN");
    QCOMPARE(int(g.platform.notices.size()), 1); // told once, play goes on
    QCOMPARE(g.state.creditCoins, 50);

    g.swapStore(); // the cause is gone
    g.click("COINSIN");
    QCOMPARE(g.onDisk().creditCoins, 75);
    QCOMPARE(int(g.platform.notices.size()), 1);

    g.swapStore(); // failing again is news again
    g.click("COINSIN");
    QCOMPARE(int(g.platform.notices.size()), 2);
}

void TestSaving::failingSaveAtClosingOffersRetry()
{
    Game g(withCredit(0));
    g.click("COINSIN");
    g.breakStore();
    g.click("COINSIN");
    // First answer: retry, with the cause still there; second: retry once
    // the folder is gone, which saves.
    int asked = 0;
    g.platform.onMessage = [&](const FakePlatform::Message& m) {
        QCOMPARE(m.buttons, Platform::Buttons::RetryClose);
        if (++asked == 2)
            g.swapStore();
    };
    g.platform.answers = {Platform::Answer::Retry, Platform::Answer::Retry};
    g.window->close();
    QVERIFY(g.window->hasShutDown());
    QCOMPARE(asked, 2);
    QCOMPARE(g.onDisk().creditCoins, 50);

    // Closing anyway ends the game without a further question.
    Game h(withCredit(0));
    h.breakStore();
    h.click("COINSIN");
    h.platform.answers = {Platform::Answer::Close};
    h.window->close();
    QVERIFY(h.window->hasShutDown());
    QCOMPARE(int(h.platform.messages.size()), 1);
}

void TestSaving::unreadableRecordIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("credit");
    QTest::newRow("utf-16") << QByteArray("\xff\xfe[\0p\0l\0a\0y\0e\0r\0001\0]\0\n\0b\0a\0n\0k\0=\0001\0002\0003\0\n\0",
                                          40)
                            << 0;
    QTest::newRow("a bank that is not a number") << QByteArray("[player1]\nbank=12,50\ngames=3\n") << 0;
    QTest::newRow("another slot damaged") << QByteArray("[player1]\nbank=700\n[player4]\nwager=lots\n") << 700;
}

void TestSaving::unreadableRecordIsKeptAside()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, credit);
    Game g({}, false);
    {
        QFile f(g.platform.storePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
    }
    g.platform.reopenStore();
    g.start(false);
    QCOMPARE(int(g.platform.messages.size()), 1);
    QCOMPARE(g.state.creditCoins, credit);
    const QDir folder = QFileInfo(g.platform.storePath()).absoluteDir();
    const QStringList copies = folder.entryList({QStringLiteral("old.ini.unreadable-*")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY(g.platform.messages.front().text.contains(folder.filePath(copies.front())));
    QFile copy(folder.filePath(copies.front()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), contents);

    // Saving rewrites the file; the copy stays as it was.
    g.click("COINSIN");
    QCOMPARE(g.onDisk().creditCoins, credit + 25);
    QCOMPARE(folder.entryList({QStringLiteral("old.ini.unreadable-*")}, QDir::Files).size(), 1);

    // A damage that stays (another slot's, never rewritten) is kept once.
    g.window.reset();
    g.platform.messages.clear();
    g.platform.reopenStore();
    g.start(false);
    QCOMPARE(folder.entryList({QStringLiteral("old.ini.unreadable-*")}, QDir::Files).size(), 1);
    QVERIFY(g.platform.messages.empty());
}

void TestSaving::moneyAtTheLimitIsRefusedWhole_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<PlayerRecord>("stored");
    QTest::addColumn<QString>("message");
    const auto record = [](std::int32_t credit, std::int32_t invested, std::int32_t won, std::int32_t games) {
        PlayerRecord r = withCredit(credit);
        r.amountInvested = invested;
        r.totalWon = won;
        r.gamesPlayed = games;
        return r;
    };
    QTest::newRow("coin, credit full") << "coin" << record(INT_MAX - 24, 0, 0, 0) << texts::kMetersFull;
    QTest::newRow("coin, invested full") << "coin" << record(100, INT_MAX - 24, 0, 0) << texts::kMetersFull;
    QTest::newRow("note, invested full") << "note" << record(0, INT_MAX - 49999, 0, 0) << texts::kMetersFull;
    QTest::newRow("note, credit full") << "note" << record(INT_MAX, 0, 0, 0) << texts::kNoteLimit;
    QTest::newRow("spin, won could overflow") << "spin" << record(1000, 0, INT_MAX - 1000, 5) << texts::kMetersFull;
    QTest::newRow("spin, games full") << "spin" << record(1000, 0, 0, INT_MAX) << texts::kMetersFull;
    QTest::newRow("spin, credit could overflow") << "spin" << record(INT_MAX - 10, 0, 0, 5) << texts::kMetersFull;
}

void TestSaving::moneyAtTheLimitIsRefusedWhole()
{
    QFETCH(QString, event);
    QFETCH(PlayerRecord, stored);
    QFETCH(QString, message);
    Game g(stored);
    const PlayerRecord before = g.state;
    if (event == QLatin1String("coin"))
        g.click("COINSIN");
    else if (event == QLatin1String("note"))
        g.click("notes");
    else
        g.click("play1");
    QCOMPARE(static_cast<const PlayerRecord&>(g.state), before);
    QCOMPARE(g.onDisk(), before);
    QCOMPARE(int(g.platform.messages.size()), 1);
    QCOMPARE(g.platform.messages.front().text, message);
    QCOMPARE(g.platform.randomDraws, 0); // a refused spin draws no reel
}

void TestSaving::menuDuringASpinWaitsForItsResult()
{
    Game g(withCredit(1000));
    g.window->show();
    g.scriptWinningSpin();
    bool chosen = false;
    bool enabledAfterChoice = false;
    g.platform.onProcessEvents = [&](int) {
        if (!chosen && g.state.gamesPlayed == 1) {
            chosen = true;
            control<QAction>(*g.window, "mnuabout")->trigger(); // carried out later, not here
            enabledAfterChoice = test::takesInput(*g.window);
        }
    };
    g.click("play1");
    QVERIFY(chosen);
    QVERIFY(enabledAfterChoice);
    QCOMPARE(g.state.creditCoins, 1025);                                    // the win was paid...
    QVERIFY(test::blockedBy(*g.window, QApplication::activeModalWidget())); // ...and then the about window opened
}

void TestSaving::systemEndShutsDownWithoutAsking()
{
    Game g(withCredit(0));
    SystemEnd end;
    connect(&end, &SystemEnd::endRequested, g.window.get(), &MainWindow::endBySystem);
    g.click("COINSIN");
    g.breakStore();
    g.click("COINSIN");
    ::raise(SIGTERM); // the default action would end this test outright
    QTRY_VERIFY(g.window->hasShutDown());
    QCOMPARE(g.platform.restoreScreenCalls, 1);
    // Nobody may be at the screen when the system ends the game: no question.
    QVERIFY(g.platform.messages.empty());
    QCOMPARE(g.onDisk(g.platform.storePath() + QStringLiteral(".new")).creditCoins, 25);
}

QTEST_MAIN(TestSaving)
#include "test_saving.moc"
