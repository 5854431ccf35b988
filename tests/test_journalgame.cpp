// The game's own journal: the main window journals each coin, note, spin and
// guess right before it saves the record, so the audit proves the record
// from the journal; a record left one event behind by a crash is brought
// forward at the next start; F2 shows the last games once no spin or gamble
// is under way.

#include "platform/journalstore.h"
#include "players/journalaudit.h"
#include "players/record.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/topwindows.h"
#include "support/pixels.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/windows/recallwindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace morvessa;
using test::FakePlatform;

namespace {

double drawForCard(int card) { return (card - 0.5) / 4.0; }

struct Game {
    QTemporaryDir dir;
    FakePlatform platform;
    JournalStore journal{dir.filePath(QStringLiteral("journal.sqlite"))};
    MachineState state;
    Artwork art;
    std::unique_ptr<MainWindow> window;

    explicit Game(std::int32_t credit)
    {
        PlayerRecord r;
        r.creditCoins = credit;
        r.amountInvested = credit;
        r.reelSpeed = 1;
        saveRecord(platform.settings(), "player1", r, SaveVariant::WithoutSpinCount);
        platform.settings().commit();
        start();
    }
    void start()
    {
        window = std::make_unique<MainWindow>(platform, state, art);
        window->setJournal(&journal);
        if (!window->Form_Load())
            qFatal("load failed");
        window->show();
    }
    // The player's click on the control `name`.
    void click(const char* name)
    {
        QTest::mouseClick(test::control<QWidget>(*window, QString::fromLatin1(name)), Qt::LeftButton);
    }
    // Two scatters on 25 lines at 1 coin: a win of 50 that stands.
    void winningSpin()
    {
        platform.stopsForSpin({1, 8, 2, 2, 2});
        platform.draws.push_back(0.0);
        click("play1");
    }
    std::vector<AuditFinding> audit() { return auditJournal(journal.entries(1), metersOf(state)); }
    void pressF2() { QTest::keyClick(window.get(), Qt::Key_F2); }
    static RecallWindow* recall() { return test::openWindow<RecallWindow>(); }
};

QString findings(const std::vector<AuditFinding>& found)
{
    QString text;
    for (const AuditFinding& f : found)
        text += QString::fromStdString(f.where + ": " + f.what) + QLatin1Char('\n');
    return text;
}

} // namespace

class TestJournalGame : public QObject {
    Q_OBJECT
private slots:
    void everyEventIsJournaledOnceInOrder();
    void recordOneEventBehindIsBroughtForward();
    void recordsBehindAreRolledForwardAndTold_data();
    void recordsBehindAreRolledForwardAndTold();
    void f2ShowsTheLastGamesAfterTheSpin();
    void lastGamesLeaveTheCabinetAsItWas();
};

void TestJournalGame::everyEventIsJournaledOnceInOrder()
{
    Game g(1000);
    g.click("COINSIN");
    g.winningSpin(); // 50
    g.click("doublebutton");
    g.platform.draws.push_back(drawForCard(3)); // diamonds: red wins
    g.click("betred");
    g.click("cancelbet"); // collects 100
    g.winningSpin();
    g.click("doublebutton");
    g.platform.draws.push_back(drawForCard(4)); // spades: red loses
    g.click("betred");
    g.click("notes");
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    g.click("play2");

    const auto entries = g.journal.entries(1);
    std::vector<JournalKind> kinds;
    for (const JournalEntry& e : entries)
        kinds.push_back(e.kind);
    const std::vector<JournalKind> expected{JournalKind::Coin, JournalKind::Game,  JournalKind::Guess,
                                            JournalKind::Game, JournalKind::Guess, JournalKind::Note,
                                            JournalKind::Game};
    QVERIFY(kinds == expected);
    QCOMPARE(entries[1].win, 50);
    QCOMPARE(entries[1].stops, (std::array<int, 5>{1, 8, 2, 2, 2}));
    QCOMPARE(entries[2].stakeAfter, 100);
    QCOMPARE(entries[4].stakeAfter, 0);
    QCOMPARE(entries[6].betPerLine, 2);
    QCOMPARE(entries.back().after, metersOf(g.state));

    const auto found = g.audit();
    QVERIFY2(found.empty(), qPrintable(findings(found)));

    // A record changed behind the game's back is found.
    PlayerRecord edited = g.state;
    edited.creditCoins += 500;
    QVERIFY(!auditJournal(entries, metersOf(edited)).empty());
}

void TestJournalGame::recordOneEventBehindIsBroughtForward()
{
    Game g(1000);
    g.click("COINSIN");
    // The game ended after the journal took the next coin and before the
    // record did: the record on disk is one event behind.
    JournalEntry coin = moneyEntry(g.state, JournalKind::Coin, 25, metersOf(g.state), [&] {
        Meters m = metersOf(g.state);
        m.credit += 25;
        m.invested += 25;
        return m;
    }());
    QVERIFY(!g.journal.append(coin));
    // And the same for player 3, whom the game does not start with.
    MachineState three;
    three.playerSlot = "3";
    three.creditCoins = 700;
    three.amountInvested = 700;
    saveRecord(g.platform.settings(), "player3", three, SaveVariant::WithoutSpinCount);
    g.platform.settings().commit();
    JournalEntry note = moneyEntry(three, JournalKind::Note, 50000, metersOf(three), [&] {
        Meters m = metersOf(three);
        m.credit += 50000;
        m.invested += 50000;
        return m;
    }());
    QVERIFY(!g.journal.append(note));
    g.window.reset();
    g.platform.reopenStore();
    g.state = MachineState{};
    g.start();
    QCOMPARE(g.state.creditCoins, 1050);
    QCOMPARE(g.state.amountInvested, 1050);
    PlayerRecord back;
    readRecord(g.platform.settings(), "player3", back);
    QCOMPARE(back.creditCoins, 50700);
    QVERIFY(auditJournal(g.journal.entries(3), metersOf(back)).empty());
    QVERIFY(g.audit().empty());
}

void TestJournalGame::recordsBehindAreRolledForwardAndTold_data()
{
    QTest::addColumn<int>("coins");   // journaled for player 1 and never saved
    QTest::addColumn<int>("notes");   // the same for player 3
    QTest::addColumn<bool>("broken"); // player 3's second note starts one coin off

    QTest::newRow("one and one") << 1 << 1 << false;
    QTest::newRow("three and ten") << 3 << 10 << false;
    QTest::newRow("ten, and a broken chain") << 10 << 3 << true;
}

// Saves that failed for several events while the journal took them: at the
// next start each record is brought forward through the chain, and the
// player is told how many events came back. A chain that does not start at
// the record leaves the record as it was, and says so.
void TestJournalGame::recordsBehindAreRolledForwardAndTold()
{
    QFETCH(int, coins);
    QFETCH(int, notes);
    QFETCH(bool, broken);

    Game g(1000);
    g.click("COINSIN"); // journaled and saved: the chain starts here
    Meters one = metersOf(g.state);
    for (int i = 0; i < coins; ++i) {
        Meters after = one;
        after.credit += 25;
        after.invested += 25;
        JournalEntry coin = moneyEntry(g.state, JournalKind::Coin, 25, one, after);
        QVERIFY(!g.journal.append(coin));
        one = after;
    }
    MachineState three;
    three.playerSlot = "3";
    three.currentPlayer = "Cleo";
    three.creditCoins = 700;
    three.amountInvested = 700;
    saveRecord(g.platform.settings(), "player3", three, SaveVariant::WithoutSpinCount);
    g.platform.settings().commit();
    Meters m3 = metersOf(three);
    for (int i = 0; i < notes; ++i) {
        Meters before = m3;
        if (broken && i == 1)
            before.credit += 25;
        Meters after = before;
        after.credit += 50000;
        after.invested += 50000;
        JournalEntry note = moneyEntry(three, JournalKind::Note, 50000, before, after);
        QVERIFY(!g.journal.append(note));
        m3 = after;
    }

    g.window.reset();
    g.platform.reopenStore();
    g.state = MachineState{};
    g.platform.notices.clear();
    g.start();

    QCOMPARE(g.state.creditCoins, 1025 + 25 * coins);
    QVERIFY(g.audit().empty());
    PlayerRecord back;
    readRecord(g.platform.settings(), "player3", back);
    QCOMPARE(back.creditCoins, broken ? 700 : 700 + 50000 * notes);
    QCOMPARE(auditJournal(g.journal.entries(3), metersOf(back)).empty(), !broken);

    QCOMPARE(g.platform.notices.size(), std::size_t{1});
    const QString told = g.platform.notices.front().text;
    const auto count = [](int n) {
        return n == 1 ? QStringLiteral("one event behind") : QStringLiteral("%1 events behind").arg(n);
    };
    QVERIFY2(told.contains(QStringLiteral("The record of player 1 was ") + count(coins)), qPrintable(told));
    if (broken)
        QVERIFY2(told.contains(QStringLiteral("The record of Cleo does not follow from the game's journal")),
                 qPrintable(told));
    else
        QVERIFY2(told.contains(QStringLiteral("The record of Cleo was ") + count(notes)), qPrintable(told));
}

void TestJournalGame::f2ShowsTheLastGamesAfterTheSpin()
{
    Game g(1000);
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    g.click("play1");
    // F2 pressed where the next spin lets events run: the window comes once
    // that spin is paid, and shows it.
    bool pressed = false;
    bool openDuringSpin = false;
    g.platform.onProcessEvents = [&](int) {
        if (!pressed && g.state.gamesPlayed == 2) {
            pressed = true;
            g.pressF2();
            openDuringSpin = g.recall() != nullptr;
        }
    };
    g.winningSpin();
    QVERIFY(pressed);
    QVERIFY(!openDuringSpin);
    RecallWindow* recall = g.recall();
    QVERIFY(recall);
    QVERIFY(test::blockedBy(*g.window, recall));
    QCOMPARE(int(recall->games().size()), 2);
    QCOMPARE(recall->games().front().game.stops, (std::array<int, 5>{1, 8, 2, 2, 2}));
    QCOMPARE(recall->games().front().game.after.credit, 1000 - 25 - 25 + 50);
    QTest::keyClick(recall, Qt::Key_Escape);
    QTRY_VERIFY(test::takesInput(*g.window));
}

void TestJournalGame::lastGamesLeaveTheCabinetAsItWas()
{
    // The Last Games window blocks the cabinet's input by its modality; the
    // cabinet under it keeps every pixel.
    Game g(1000);
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    g.click("play1");
    test::control<QWidget>(*g.window, "play", 1)->clearFocus();
    const QImage before = g.window->grab().toImage();
    g.pressF2();
    RecallWindow* recall = g.recall();
    QVERIFY(recall);
    QVERIFY(test::blockedBy(*g.window, recall));
    const QString changed = test::pixelDifference(before, g.window->grab().toImage());
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    recall->close();
    QVERIFY(test::takesInput(*g.window));
}

QTEST_MAIN(TestJournalGame)
#include "test_journalgame.moc"
