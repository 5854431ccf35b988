// The main window driven as a player drives it, on the offscreen platform
// with a scripted platform: load, a spin from press to paid result, the
// shutdown, and a close that arrives in the middle of a spin.

#include "engine/reelanimation.h"
#include "players/record.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/shared/texts.h"

#include <QApplication>
#include <QTest>

using namespace morvessa;
using test::control;
using test::FakePlatform;

namespace {

// Two scatters (reel 1 stop 1, reel 2 stop 8) and no line win: 2 x the total bet.
const std::initializer_list<int> kTwoScatters{1, 8, 2, 2, 2};
// A spin without any win.
const std::initializer_list<int> kLosing{3, 3, 3, 3, 3};

// One game on a scripted platform. The window is declared last, so it is destroyed before the
// state, artwork and platform it was built with.
struct Game {
    FakePlatform platform;
    MachineState state;
    Artwork art;
    std::unique_ptr<MainWindow> window;

    Game() { window = std::make_unique<MainWindow>(platform, state, art); }
    // Destroys the window before the state is reset, then reopens the store so the next window
    // reads what was written to the file rather than what was held in memory.
    void restart()
    {
        window.reset();
        state = MachineState{};
        platform.reopenStore();
        window = std::make_unique<MainWindow>(platform, state, art);
    }
    // Writes into section player1, which is the slot a fresh load reads, as the tests below show.
    void storeValue(std::string_view key, const char* value) { platform.settings().write("player1", key, value); }
    // The player's click on the control `name` of the shown window.
    void click(const QString& name)
    {
        // The window is shown first so the control is visible and can take the mouse click.
        window->show();
        QTest::mouseClick(control<QWidget>(*window, name), Qt::LeftButton);
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void refusesScreenThatIsNot96Dpi();
    void loadsEmptyStore();
    void loadsStoredPlayer();
    void creditCheck_data();
    void creditCheck();
    void winningSpinPaysAndCounts();
    void rejectedScatterWinLeavesNoAnimation();
    void losingSpinShowsNoWin();
    void reelsRestOnTheirStops();
    void reelWaitsKeepThePace_data();
    void reelWaitsKeepThePace();
    void closeMidSpinPaysFirst_data();
    void closeMidSpinPaysFirst();
    void exitSavesToCurrentSlot();
    void creditSurvivesRestart();
};

// At 120 dpi the load refuses: it shows one information message, plays no sound and commits
// nothing, so no store file is created.
void TestMainWindow::refusesScreenThatIsNot96Dpi()
{
    Game g;
    g.platform.dpi = 120;
    QVERIFY(!g.window->Form_Load());
    QCOMPARE(int(g.platform.messages.size()), 1);
    const auto& m = g.platform.messages.front();
    QCOMPARE(m.title, QStringLiteral("               LARGE FONTS BEING USED !!!"));
    QCOMPARE(m.icon, Platform::Icon::Information);
    QVERIFY(m.text.startsWith(QStringLiteral("You are still using Large Fonts!!,This Game Will Not Run Correctly.\r")));
    QVERIFY(m.text.endsWith(QStringLiteral("A Re-Boot Is Then Required\r\rTo Change Back After Do The Reverse :-\r")));
    QVERIFY(g.platform.sounds.empty());
    QVERIFY(!g.platform.settings().commit());
    QVERIFY(!QFile::exists(g.platform.storePath()));
}

// A load from an empty store gives the defaults: zero credit, 25 lines at one coin, and speed 1.
void TestMainWindow::loadsEmptyStore()
{
    Game g;
    QVERIFY(g.window->Form_Load());
    QCOMPARE(g.window->windowTitle(), QStringLiteral("Current Player       "));
    QCOMPARE(control<QLabel>(*g.window, "PANELBANK")->text(), QStringLiteral("0"));
    QCOMPARE(control<QLabel>(*g.window, "Lblcredit")->text(), QStringLiteral("$ 0"));
    QCOMPARE(g.state.linesPlayed, 25);
    QCOMPARE(g.state.betPerLine, 1);
    QCOMPARE(g.state.reelSpeed, 1);
    QVERIFY(g.platform.sounds.empty()); // sound is off for a new player
    // Labels lin1 to lin25 start disabled, while lin26 starts enabled.
    for (int line = 1; line <= 25; ++line)
        QVERIFY(!control<QLabel>(*g.window, "lin", line)->isEnabled());
    QVERIFY(control<QLabel>(*g.window, "lin", 26)->isEnabled());
}

void TestMainWindow::loadsStoredPlayer()
{
    Game g;
    // A bank of 1250 coins shows as $ 12.5, one cent a coin. Sound -1 plays 101 on load, and a
    // games value that is not a number does not stop the load.
    g.storeValue(keys::bank, "1250");
    g.storeValue(keys::soundOnOff, "-1");
    g.storeValue(keys::currentPlayer, "Ann");
    g.storeValue(keys::games, "abc");
    QVERIFY(g.window->Form_Load());
    QCOMPARE(g.window->windowTitle(), QStringLiteral("Current Player       Ann"));
    QCOMPARE(control<QLabel>(*g.window, "PANELBANK")->text(), QStringLiteral("1250"));
    QCOMPARE(control<QLabel>(*g.window, "Lblcredit")->text(), QStringLiteral("$ 12.5"));
    QCOMPARE(g.platform.sounds, std::vector<int>{101});
}

void TestMainWindow::creditCheck_data()
{
    QTest::addColumn<int>("credit");
    QTest::addColumn<bool>("spins");
    // 25 lines at one coin cost 25, so 24 is one coin short.
    QTest::newRow("24 at 25 lines: no spin") << 24 << false;
    QTest::newRow("25 at 25 lines: spins") << 25 << true;
}

void TestMainWindow::creditCheck()
{
    QFETCH(int, credit);
    QFETCH(bool, spins);
    Game g;
    g.storeValue(keys::soundOnOff, "-1");
    g.storeValue(keys::bank, QByteArray::number(credit).constData());
    QVERIFY(g.window->Form_Load());
    // Only the sounds from the click onward are compared.
    g.platform.sounds.clear();
    g.platform.stopsForSpin(kLosing);

    g.click("play1");

    QCOMPARE(g.state.betPerLine, 1);
    QCOMPARE(control<QLabel>(*g.window, "pannomoney")->isVisibleTo(g.window.get()), !spins);
    QVERIFY(!g.window->mode().autoplay());
    if (spins) {
        QCOMPARE(g.state.creditCoins, 0);
        QCOMPARE(g.state.gamesPlayed, 1);
        // The click, five landings, no win sound.
        QCOMPARE(g.platform.sounds, (std::vector<int>{117, 116, 116, 116, 116, 116}));
    } else {
        // When refused, the credit stays and no game counts. The click is followed by 115 instead
        // of landings, and the coin and play buttons stay usable.
        QCOMPARE(g.state.creditCoins, 24);
        QCOMPARE(g.state.gamesPlayed, 0);
        QCOMPARE(g.platform.sounds, (std::vector<int>{117, 115}));
        QVERIFY(control<QPushButton>(*g.window, "COINSIN")->isEnabled());
        QVERIFY(control<QPushButton>(*g.window, "play", 1)->isEnabled());
    }
}

// Two scatters pay 2 x 25 = 50 on a 25-coin bet from 1000. Win roll 1 is stored, and under it the
// win is counted up below.
void TestMainWindow::winningSpinPaysAndCounts()
{
    Game g;
    g.storeValue(keys::bank, "1000");
    g.storeValue(keys::winRoll, "1");
    QVERIFY(g.window->Form_Load());
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0); // the payout control keeps it

    QString labwinDuringSpin;
    // Catches LABWIN's text at the first point where the spin lets events run, before any result
    // is shown.
    g.platform.onProcessEvents = [&](int) {
        if (labwinDuringSpin.isEmpty())
            labwinDuringSpin = control<QLabel>(*g.window, "LABWIN")->text();
    };
    g.click("play1");

    QCOMPARE(labwinDuringSpin, texts::kGoodLuck);
    QCOMPARE(g.state.spinWin, 50);
    // The bet of 25 comes off and the 50 goes on: 1000 - 25 + 50 = 1025.
    QCOMPARE(g.state.creditCoins, 1000 - 25 + 50);
    QCOMPARE(g.state.totalWon, 50);
    QCOMPARE(g.state.totalWagered, 25);
    // The coin meter has the win, the dollar meter waits for the counter.
    QCOMPARE(control<QLabel>(*g.window, "PANELBANK")->text(), QStringLiteral("1025"));
    // $ 9.75 is 975 coins, the credit after the bet and before the win.
    QCOMPARE(control<QLabel>(*g.window, "Lblcredit")->text(), QStringLiteral("$ 9.75"));
    QCOMPARE(control<QLabel>(*g.window, "lbllast")->text(), QStringLiteral("25"));
    QCOMPARE(control<QLabel>(*g.window, "lbllast2")->text(), QStringLiteral("$ 0.25"));
    QVERIFY(control<QTimer>(*g.window, "Tmrscatters")->isActive());
    QVERIFY(control<QTimer>(*g.window, "Tmrwincounter")->isActive());
    QVERIFY(control<QPushButton>(*g.window, "doublebutton")->isEnabled());
    QCOMPARE(g.state.autoplayDelay, 22); // sound off: 2, and the line flash was stopped

    // The counter rolls 1, 2, ... and refreshes the dollar credit at the end.
    for (int tick = 1; tick < 50; ++tick) {
        // Each of the first 49 ticks shows the next whole coin.
        g.window->Tmrwincounter_Timer();
        QCOMPARE(control<QLabel>(*g.window, "LABWIN")->text(), QString::number(tick));
    }
    // The 50th tick reaches the win, shows $ 0.5, brings the dollar credit to 1025 coins ($
    // 10.25), and stops the timer.
    g.window->Tmrwincounter_Timer();
    QCOMPARE(control<QLabel>(*g.window, "LABWIN")->text(), QStringLiteral("50"));
    QCOMPARE(control<QLabel>(*g.window, "lblwin")->text(), QStringLiteral("$ 0.5"));
    QCOMPARE(control<QLabel>(*g.window, "Lblcredit")->text(), QStringLiteral("$ 10.25"));
    QVERIFY(!control<QTimer>(*g.window, "Tmrwincounter")->isActive());
}

// The store holds totals of 10 won, 10 wagered and 3 games, and two spins are queued. The scatter
// win, drawn at 0.9, is thrown away and both draws are used, yet only one bet of 25 is taken.
void TestMainWindow::rejectedScatterWinLeavesNoAnimation()
{
    Game g;
    g.storeValue(keys::bank, "1000");
    g.storeValue(keys::total, "10");
    g.storeValue(keys::wager, "10");
    g.storeValue(keys::games, "3");
    QVERIFY(g.window->Form_Load());
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.9); // machinePay 4: r = 4, thrown away
    g.platform.stopsForSpin(kLosing);
    g.platform.draws.push_back(0.9); // a loss stands whatever the draw

    g.click("play1");

    QCOMPARE(g.state.spinWin, 0);
    QVERIFY(!control<QTimer>(*g.window, "Tmrscatters")->isActive());
    QVERIFY(!control<QPushButton>(*g.window, "doublebutton")->isEnabled());
    // Only one bet is taken: 1000 - 25 = 975, wagered 10 + 25 = 35, games 3 + 1 = 4, and the won
    // total stays 10.
    QCOMPARE(g.state.creditCoins, 975);
    QCOMPARE(g.state.totalWon, 10);
    QCOMPARE(g.state.totalWagered, 35);
    QCOMPARE(g.state.gamesPlayed, 4);
    QVERIFY(g.platform.draws.empty());
}

// play2 sets a bet of 2, so 25 lines x 2 = 50 comes off 100 and leaves 50. The autoplay delay, set
// to 5, comes out at 25.
void TestMainWindow::losingSpinShowsNoWin()
{
    Game g;
    g.storeValue(keys::bank, "100");
    g.storeValue(keys::soundOnOff, "-1");
    QVERIFY(g.window->Form_Load());
    g.state.autoplayDelay = 5;
    g.platform.stopsForSpin(kLosing);
    g.click("play2");
    QCOMPARE(g.state.betPerLine, 2);
    QCOMPARE(control<QLabel>(*g.window, "LABWIN")->text(), texts::kNoWin);
    QCOMPARE(g.state.creditCoins, 50);
    QCOMPARE(g.state.autoplayDelay, 25);
    QVERIFY(!control<QPushButton>(*g.window, "doublebutton")->isEnabled());
    QVERIFY(!control<QTimer>(*g.window, "tmrlineflash")->isActive());
    QVERIFY(!control<QTimer>(*g.window, "timerwild")->isActive());
    QVERIFY(!control<QTimer>(*g.window, "Tmrwincounter")->isActive());
    // After the spin, the play button and the key preview are back on.
    QVERIFY(control<QPushButton>(*g.window, "play", 1)->isEnabled());
    QVERIFY(g.window->keyPreview());
}

// Each reel label comes to rest at y = -125 x its stop; for example, reel 1 at stop 22 sits at
// -2750.
void TestMainWindow::reelsRestOnTheirStops()
{
    Game g;
    g.storeValue(keys::bank, "100");
    g.storeValue(keys::reelSpeed, "10");
    QVERIFY(g.window->Form_Load());
    g.platform.stopsForSpin({22, 1, 10, 22, 5});
    g.platform.draws.push_back(0.0); // Wilds on reels 2 and 3 win: let it stand
    g.click("play1");
    const int stops[5] = {22, 1, 10, 22, 5};
    for (int r = 1; r <= 5; ++r)
        QCOMPARE(control<QLabel>(*g.window, "reel", r)->y(), -125 * stops[r - 1]);
    // At speed 10 every step waits its delay plus the speed itself.
    QCOMPARE(g.platform.waits.front(), 23);
    // 66 + 44 + 13 = 123 waits for these stops at speed 10.
    QCOMPARE(int(g.platform.waits.size()), 66 + 4 * 11 + 13);
}

void TestMainWindow::reelWaitsKeepThePace_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("paintMs");
    QTest::newRow("speed 1, painting takes no time") << 1 << 0;
    QTest::newRow("speed 1, 3 ms to paint") << 1 << 3;
    QTest::newRow("speed 10, 9 ms to paint") << 10 << 9;
    QTest::newRow("speed 1, painting slower than a step") << 1 << 20;
    QTest::newRow("speed 10, painting slower than any wait") << 10 << 400;
}

// The waits the window asks for are set against the plan's nominal waits. Which case applies
// depends on how the paint time compares with the plan's shortest and longest wait.
void TestMainWindow::reelWaitsKeepThePace()
{
    QFETCH(int, speed);
    QFETCH(int, paintMs);
    Game g;
    g.storeValue(keys::bank, "100");
    g.storeValue(keys::reelSpeed, std::to_string(speed).c_str());
    QVERIFY(g.window->Form_Load());
    g.platform.stopsForSpin(kLosing);
    g.platform.waits.clear();
    g.platform.msPerClockRead = paintMs; // each placement costs this to paint
    g.click("play1");

    // The nominal plan for the same targets and speed, with one step per placement.
    const auto plan = reelAnimationPlan(g.state.reelTargetTop, static_cast<std::int16_t>(speed));
    const auto& waits = g.platform.waits;
    QCOMPARE(waits.size(), plan.size()); // no placement skipped
    // shortest starts from a real wait so that min can only lower it, while longest starts at 0.
    int shortest = plan.front().waitMs, longest = 0, nominal = 0, waited = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        shortest = std::min(shortest, plan[i].waitMs);
        longest = std::max(longest, plan[i].waitMs);
        nominal += plan[i].waitMs;
        waited += waits[i];
        QVERIFY2(waits[i] >= 0, qPrintable(QStringLiteral("wait %1 is %2").arg(i).arg(waits[i])));
        // Painting comes out of the wait; never more than the wait holds.
        QVERIFY2(waits[i] <= std::max(0, plan[i].waitMs - paintMs),
                 qPrintable(QStringLiteral("wait %1: %2 of %3").arg(i).arg(waits[i]).arg(plan[i].waitMs)));
    }
    // For example, with 3 ms to paint and a step of w ms, the window waits w - 3 ms.
    if (paintMs <= shortest) {
        // Painting always fits: every wait shrinks by exactly the paint time
        // and the animation lasts its nominal time.
        for (std::size_t i = 0; i < plan.size(); ++i)
            QCOMPARE(waits[i], plan[i].waitMs - paintMs);
        QCOMPARE(waited + paintMs * int(plan.size()), nominal);
    } else if (paintMs >= longest) {
        // Painting never catches up: no wait at all, and still every
        // placement painted.
        QCOMPARE(waited, 0);
    } else {
        // Behind at times, caught up by the end as the longer waits absorb
        // the debt: the animation still takes its nominal time.
        QVERIFY(waited > 0);
        QCOMPARE(waited + paintMs * int(plan.size()), nominal);
    }
    // Every reel ends on stop 3 of kLosing, so y = -125 x 3 = -375.
    for (int r = 1; r <= 5; ++r)
        QCOMPARE(control<QLabel>(*g.window, "reel", r)->y(), -125 * 3);
}

void TestMainWindow::closeMidSpinPaysFirst_data()
{
    // atCall counts the platform's processEvents calls since the click, and the window closes at
    // that call.
    QTest::addColumn<int>("atCall");
    // The points where a spin lets events run, in the order they come.
    QTest::newRow("reel 1's start") << 1;
    QTest::newRow("before the reels land") << 2;
    QTest::newRow("before the win is paid") << 3;
    QTest::newRow("after the spin") << 4;
}

void TestMainWindow::closeMidSpinPaysFirst()
{
    QFETCH(int, atCall);
    Game g;
    g.storeValue(keys::bank, "1000");
    QVERIFY(g.window->Form_Load());
    g.window->show();
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0);
    // Calls made while loading and showing are left out of the count.
    const int before = g.platform.processEventsCalls;
    int played = 0;
    g.platform.onProcessEvents = [&](int call) {
        if (call - before == atCall) {
            g.window->close();
            g.window->play_Click(3); // a further press once closing starts nothing
            ++played;
        }
    };
    g.click("play1");

    // The hook fired once, and wherever the close came, the spin finished first: one game at bet 1
    // and one screen restore.
    QCOMPARE(played, 1);
    QVERIFY(g.window->hasShutDown());
    QCOMPARE(g.platform.restoreScreenCalls, 1);
    QCOMPARE(g.state.betPerLine, 1);
    QCOMPARE(g.state.gamesPlayed, 1);
    // The saved record has the win in the credit as in the statistics.
    g.platform.reopenStore();
    PlayerRecord saved;
    readRecord(g.platform.store(), "player1", saved);
    // The saved credit is 1025 = 1000 - 25 + 50, so the 50 was paid before the record was written,
    // at every close point.
    QCOMPARE(saved.creditCoins, 1000 - 25 + 50);
    QCOMPARE(saved.totalWon, 50);
    QCOMPARE(saved.gamesPlayed, 1);
    QVERIFY(!g.window->isVisible());
    QVERIFY(!control<QTimer>(*g.window, "tmrlineflash")->isActive());
}

// The exit menu saves to the slot that is current now, player3, with the free-spin count left
// empty.
void TestMainWindow::exitSavesToCurrentSlot()
{
    Game g;
    g.storeValue(keys::bank, "300");
    g.storeValue(keys::soundOnOff, "-1");
    QVERIFY(g.window->Form_Load());
    g.window->show();
    g.state.playerSlot = "3";
    g.platform.sounds.clear();
    control<QAction>(*g.window, "mnuexit")->trigger();
    QVERIFY(g.window->hasShutDown());
    // Sound is stored on, so the exit plays the click, 117.
    QCOMPARE(g.platform.sounds, std::vector<int>{117});
    g.platform.reopenStore();
    QCOMPARE(g.platform.store().read("player3", keys::bank), std::string("300"));
    QCOMPARE(g.platform.store().read("player3", keys::howManySpins), std::string());
    // Closing again does not save again.
    g.platform.store().write("player3", keys::bank, "7");
    g.window->close();
    QCOMPARE(g.platform.store().read("player3", keys::bank), std::string("7"));
}

void TestMainWindow::creditSurvivesRestart()
{
    Game g;
    g.storeValue(keys::bank, "500");
    QVERIFY(g.window->Form_Load());
    g.window->show();
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0);
    g.click("play4"); // bet 5 x 25 = 125; two scatters pay 250
    // 500 - 125 + 250 = 625, which the close saves and the next window loads.
    QCOMPARE(g.state.creditCoins, 500 - 125 + 250);
    g.window->close();

    g.restart();
    QVERIFY(g.window->Form_Load());
    // The statistics come back with the credit: 250 won and one game.
    QCOMPARE(g.state.creditCoins, 625);
    QCOMPARE(control<QLabel>(*g.window, "PANELBANK")->text(), QStringLiteral("625"));
    QCOMPARE(g.state.totalWon, 250);
    QCOMPARE(g.state.gamesPlayed, 1);
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
