// Autoplay and the payline viewer on the main window, with scripted spins.

#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/game.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/shared/texts.h"

#include <QTest>

using namespace morvessa;
using test::control;
using test::FakePlatform;

namespace {

const std::initializer_list<int> kLosing{3, 3, 3, 3, 3};
const std::initializer_list<int> kTwoScatters{1, 8, 2, 2, 2}; // 2 x the total bet, no line win

struct Game : test::Game {
    explicit Game(int credit)
    {
        storeCredit(credit);
        load(false);
    }
    void losingSpins(int n)
    {
        for (int i = 0; i < n; ++i)
            platform.stopsForSpin(kLosing);
    }
};

} // namespace

class TestAutoplay : public QObject {
    Q_OBJECT
private slots:
    void longRunOfLosingSpinsKeepsItsDepth();
    void switchOnPressesCurrentBet();
    void noticeOnlyOnceEver();
    void winHoldsAutoplayForItsDelay_data();
    void winHoldsAutoplayForItsDelay();
    void tooLittleCreditEndsAutoplay();
    void switchOffMidSpinStartsNoOther();
    void switchOnMidSpinStartsNoNestedSpin();
    void switchOnWithoutCredit();
    void waitsForTheGamble();
    void viewerDrawsHoveredLine();
    void viewerPausesAutoplayAndFlashing();
};

void TestAutoplay::longRunOfLosingSpinsKeepsItsDepth()
{
    // 2000 spins at 1 coin a spin use up a credit of exactly 2000, so the run ends on the credit
    // and not on a cap.
    constexpr int kSpins = 2000;
    Game g(kSpins);
    g.window.payline_Click(1); // one line at 1 coin: the credit pays for 2000 spins
    g.losingSpins(kSpins);
    // The first switch-on shows a one-time notice, so one answer is queued for it.
    g.platform.answers.push_back(Platform::Answer::Ok); // the notice
    std::uintptr_t firstFrame = 0;
    std::uintptr_t deepest = 0;
    // The address of a local in each event pause shows how deep the stack is at that point; the
    // test treats the smallest address as the deepest, so it assumes the stack grows downward.
    g.platform.onProcessEvents = [&](int) {
        int here = 0;
        const auto at = reinterpret_cast<std::uintptr_t>(&here);
        if (firstFrame == 0)
            firstFrame = at;
        // Zero means no address has been seen yet; after that, the lowest address seen is kept.
        deepest = std::min(deepest == 0 ? at : deepest, at);
    };
    // The whole run, with every spin and the final failed press, happens inside this one call.
    g.window.autoplayon_Click();
    QCOMPARE(g.state.gamesPlayed, kSpins);
    QCOMPARE(g.state.creditCoins, 0);
    QVERIFY(!g.window.mode().autoplay()); // the 2001st press found no credit
    QVERIFY(control<QLabel>(g.window, "pannomoney")->isVisibleTo(&g.window));
    // Each spin runs at the same depth: the stack did not grow with the run.
    QVERIFY2(firstFrame - deepest < 64 * 1024, qPrintable(QString::number(firstFrame - deepest)));
}

void TestAutoplay::switchOnPressesCurrentBet()
{
    // With 25 lines at 20 per line, a spin costs 500, so 1000 pays for the spin on play6 and one
    // autoplay spin.
    Game g(1000); // two spins at 20 x 25
    g.window.show();
    g.losingSpins(2);
    g.click("play6");
    QCOMPARE(g.state.gamesPlayed, 1);
    // Autoplay spins at the bet that was pressed last, so the second spin also costs 500 and
    // leaves nothing.
    g.click("autoplayon");
    QCOMPARE(g.state.betPerLine, 20);
    QCOMPARE(g.state.gamesPlayed, 2);
    QVERIFY(!g.window.mode().autoplay()); // then the credit ran out
    QCOMPARE(g.window.focusWidget(), control<QPushButton>(g.window, "play", 6));
    // Switched off by its button after a win it waits on: the focus is on
    // the current bet again.
    g.state.creditCoins = 1000;
    // A scatter win holds autoplay for its delay, so the autoplayoff click below lands while
    // autoplay is still on and waiting.
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0);
    g.click("autoplayon");
    QVERIFY(g.window.mode().autoplay());
    QCOMPARE(g.state.gamesPlayed, 3);
    g.click("autoplayoff");
    QVERIFY(!g.window.mode().autoplay());
    QCOMPARE(g.window.focusWidget(), control<QPushButton>(g.window, "play", 6));
    QVERIFY(control<QPushButton>(g.window, "autoplayon")->isVisibleTo(&g.window));
    QVERIFY(!control<QPushButton>(g.window, "autoplayoff")->isVisibleTo(&g.window));
}

void TestAutoplay::noticeOnlyOnceEver()
{
    Game g(0);
    g.click("autoplayon"); // no credit: autoplay stops at once
    // The notice comes up even though this first switch-on finds no credit and stops at once.
    QCOMPARE(int(g.platform.messages.size()), 1);
    QCOMPARE(g.platform.messages[0].title, QStringLiteral("SLOT MORVESSA"));
    QVERIFY(g.platform.messages[0].text.startsWith(QStringLiteral(" ..............PLEASE READ.................\r")));
    QVERIFY(g.platform.messages[0].text.endsWith(QStringLiteral("\r  \r  This message will not appear again")));
    // The store keeps "-1" under the notice key, and that keeps a second switch-on from showing
    // the notice again.
    QCOMPARE(g.platform.store().read(keys::noticeSection, keys::autoplayNotice), std::string("-1"));
    g.click("autoplayon");
    QCOMPARE(int(g.platform.messages.size()), 1);

    // Another run, another player: the flag is the installation's.
    FakePlatform& p = g.platform;
    p.store().write("player2", keys::currentPlayer, "Bo");
    MachineState other;
    other.playerSlot = "2";
    // The second window shares the first one's platform and store but uses player slot 2, so a
    // notice shown once is not shown again for another player.
    MainWindow second(p, other, g.art);
    QVERIFY(second.Form_Load());
    second.autoplayon_Click();
    QCOMPARE(int(p.messages.size()), 1);
}

void TestAutoplay::winHoldsAutoplayForItsDelay_data()
{
    // soundOn takes the game's own values: 0 is off and -1 is on.
    QTest::addColumn<int>("soundOn");
    QTest::addColumn<bool>("scatterTicks");
    QTest::newRow("sound off") << 0 << false;
    QTest::newRow("sound on") << -1 << false;
    QTest::newRow("sound on, the scatter animation counts too") << -1 << true;
}

void TestAutoplay::winHoldsAutoplayForItsDelay()
{
    QFETCH(int, soundOn);
    QFETCH(bool, scatterTicks);
    Game g(1000);
    g.state.soundOn = static_cast<std::int16_t>(soundOn);
    g.platform.answers.push_back(Platform::Answer::Ok);
    g.platform.stopsForSpin(kTwoScatters); // 50 coins
    g.platform.draws.push_back(0.0);
    g.click("autoplayon");
    QCOMPARE(g.state.spinWin, 50);
    QCOMPARE(g.state.gamesPlayed, 1);
    const int delay = g.state.autoplayDelay;
    // The delay is 22 ticks with the sound off and 30 with it on.
    QCOMPARE(delay, soundOn == 0 ? 22 : 10 + 20);

    // Count ticks with the presentation timers until the autoplay timer
    // fires; the credit then pays for that one spin only. On a loaded
    // machine the real presentation timers can already have ticked once
    // inside the first spin's last event pause: those ticks count too.
    int ticks = 0;
    // Only 25 coins are left, so the spin after the delay is the last one autoplay can pay for,
    // and the loop sees exactly one new game.
    g.state.creditCoins = 25;
    g.platform.stopsForSpin(kLosing);
    // The first spin's event pauses may already have counted some ticks, and the expected count
    // subtracts them.
    const int ticksBefore = g.state.autoplayTicks;
    QVERIFY(ticksBefore < delay);
    while (g.state.gamesPlayed == 1) {
        g.window.tmrlineflash_Timer();
        if (scatterTicks)
            g.window.Tmrscatters_Timer();
        ++ticks;
        g.window.tmrautospin_Timer();
        // Stops the test if the autoplay timer never starts the next spin.
        QVERIFY(ticks < 1000);
    }
    const int perTick = scatterTicks ? 2 : 1;
    // This is a ceiling division: with a delay of 30, 0 ticks before and both timers counting (2
    // per pass), it gives (30 - 0 + 1) / 2 = 15 passes; with one timer it gives 30.
    const int expectedTicks = (delay - ticksBefore + perTick - 1) / perTick;
    QCOMPARE(ticks, expectedTicks);
    QCOMPARE(g.state.gamesPlayed, 2);
}

void TestAutoplay::tooLittleCreditEndsAutoplay()
{
    // At the default bet a spin costs 25, so 50 pays for two losing spins and the third press
    // finds too little.
    Game g(50); // two spins at 25 lines
    g.state.soundOn = -1;
    g.losingSpins(2);
    g.click("autoplayon");
    QCOMPARE(g.state.gamesPlayed, 2);
    QVERIFY(!g.window.mode().autoplay());
    QVERIFY(control<QLabel>(g.window, "pannomoney")->isVisibleTo(&g.window));
    // When autoplay ends, the menus it disabled are enabled again.
    QVERIFY(control<QAction>(g.window, "mnuplayer")->isEnabled());
    QVERIFY(control<QAction>(g.window, "Mnupaylines")->isEnabled());
    QVERIFY(control<QPushButton>(g.window, "autoplayon")->isVisibleTo(&g.window));
    QCOMPARE(g.platform.sounds.back(), 115);
}

void TestAutoplay::switchOffMidSpinStartsNoOther()
{
    Game g(1000);
    // Three spins are queued, so any extra spin started by the mid-spin clicks would show up in
    // gamesPlayed.
    g.losingSpins(3);
    g.platform.answers.push_back(Platform::Answer::Ok);
    bool done = false;
    g.platform.onProcessEvents = [&](int) {
        // This runs during the first autoplay spin, once autoplay is on, and only once.
        if (!done && g.window.mode().autoplay()) {
            done = true;
            g.window.autoplayoff_Click();
            // Clicking a bet while a spin is still running must not start a second spin, either
            // now or after the running one ends.
            g.window.play_Click(1); // the re-enabled bet button, clicked mid-spin
        }
    };
    g.click("autoplayon");
    QCOMPARE(g.state.gamesPlayed, 1);
    QVERIFY(!g.window.mode().autoplay());
    // Once autoplay is off, the bet buttons stay usable.
    QVERIFY(control<QPushButton>(g.window, "play", 1)->isEnabled());
}

void TestAutoplay::switchOnMidSpinStartsNoNestedSpin()
{
    Game g(50); // two spins
    g.losingSpins(2);
    g.platform.answers.push_back(Platform::Answer::Ok);
    bool done = false;
    int depthAtSwitch = -1;
    // Autoplay is switched on from inside the first event pause of a spin started by hand.
    g.platform.onProcessEvents = [&](int) {
        if (!done) {
            done = true;
            const int before = g.state.gamesPlayed;
            g.window.autoplayon_Click();
            // The change in gamesPlayed across the click counts any spin started inside the
            // running one.
            depthAtSwitch = g.state.gamesPlayed - before;
        }
    };
    g.click("play1");
    QCOMPARE(depthAtSwitch, 0);       // nothing spun inside the running spin
    QCOMPARE(g.state.gamesPlayed, 2); // autoplay went on after it, then ran dry
    QVERIFY(!g.window.mode().autoplay());
}

void TestAutoplay::switchOnWithoutCredit()
{
    // A credit of 10 is less than the 25 one spin costs, so autoplay cannot start.
    Game g(10);
    g.click("autoplayon");
    QVERIFY(!g.window.mode().autoplay());
    QCOMPARE(g.state.gamesPlayed, 0);
    QVERIFY(control<QLabel>(g.window, "pannomoney")->isVisibleTo(&g.window));
    // The keyboard is off while the out-of-credit panel shows, and inserting coins turns it back
    // on.
    QVERIFY(!g.window.keyPreview());
    g.click("COINSIN");
    QVERIFY(g.window.keyPreview());
}

void TestAutoplay::waitsForTheGamble()
{
    Game g(1000);
    g.platform.answers.push_back(Platform::Answer::Ok);
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0);
    g.click("autoplayon");
    QCOMPARE(g.state.spinWin, 50);
    g.click("doublebutton");
    // A count of 100 is past every delay above, so only the open gamble can hold the spin back.
    g.state.autoplayTicks = 100;
    g.window.tmrautospin_Timer();
    QCOMPARE(g.state.gamesPlayed, 1); // no spin under the open gamble
    QCOMPARE(g.state.gambleStake, 50);
    g.click("cancelbet");
    // Cancelling the gamble collects the 50-coin win on top of the 975 left after the 25-coin
    // spin.
    QCOMPARE(g.state.creditCoins, 1000 - 25 + 50);
    g.state.creditCoins = 25; // one more spin's worth
    g.platform.stopsForSpin(kLosing);
    g.window.tmrautospin_Timer();
    QCOMPARE(g.state.gamesPlayed, 2); // on it went after collecting
    QCOMPARE(g.state.creditCoins, 0);
}

void TestAutoplay::viewerDrawsHoveredLine()
{
    Game g(0);
    g.window.show();
    // Entering the payline viewer hides the reel picture and shows the return button in place of
    // the menu entry.
    g.window.Mnupaylines_Click();
    QVERIFY(!control<QWidget>(g.window, "Picture", 3)->isVisible());
    QVERIFY(control<QPushButton>(g.window, "Btnreturn2game")->isVisible());
    QVERIFY(!control<QAction>(g.window, "Mnupaylines")->isVisible());
    // Hovering over lin(14) shows all six segments of the flash line.
    g.window.lin_MouseMove(14);
    for (int k = 1; k <= 6; ++k)
        QVERIFY(control<LineSegment>(g.window, "Lineflash", k)->isVisible());
    // For lin(1) only the first segment is shown, in cyan.
    g.window.lin_MouseMove(1);
    QVERIFY(control<LineSegment>(g.window, "Lineflash", 1)->isVisible());
    for (int k = 2; k <= 6; ++k)
        QVERIFY(!control<LineSegment>(g.window, "Lineflash", k)->isVisible());
    QCOMPARE(control<LineSegment>(g.window, "Lineflash", 1)->color(), QColor(0, 255, 255));
    g.window.lin_MouseMove(26);
    // lin(26) also draws with the first segment, starting at (58, 255).
    QCOMPARE(control<LineSegment>(g.window, "Lineflash", 1)->p1(), QPoint(58, 255));

    // The keyboard does nothing in the viewer.
    QTest::keyClick(&g.window, Qt::Key_Space);
    QCOMPARE(g.state.gamesPlayed, 0);
    QVERIFY(control<QLabel>(g.window, "pannomoney")->isHidden());

    g.click("Btnreturn2game");
    QVERIFY(control<QWidget>(g.window, "Picture", 3)->isVisible());
    QVERIFY(!control<LineSegment>(g.window, "Lineflash", 1)->isVisible());
    // Back in the game, lin(5) is disabled while lin(26) is enabled, so lin(26) still answers the
    // mouse.
    QVERIFY(!control<QLabel>(g.window, "lin", 5)->isEnabled());
    QVERIFY(control<QLabel>(g.window, "lin", 26)->isEnabled());
    // Hovering with the real mouse: lin(26) still draws line 1 beneath the reels.
    QTest::mouseMove(control<QLabel>(g.window, "lin", 26), QPoint(10, 10));
    QVERIFY(control<LineSegment>(g.window, "Lineflash", 1)->isVisible());
}

void TestAutoplay::viewerPausesAutoplayAndFlashing()
{
    Game g(1000);
    g.platform.answers.push_back(Platform::Answer::Ok);
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0);
    // This gives the flash timer a won line to work on.
    g.state.lineWon[3] = 3; // something to flash
    g.click("autoplayon");
    g.state.lineWon[3] = 3;
    g.state.lineMatchCount[3] = 3;
    g.window.tmrlineflash_Timer();
    g.window.tmrlineflash_Timer();
    // The phase and count are saved here to show that the viewer freezes the flashing and does not
    // reset it.
    const auto phase = g.state.flashPhase;
    const auto count = g.state.lineFlashCount[3];

    control<QAction>(g.window, "Mnupaylines")
        ->setEnabled(true); // autoplay disables the menu; the viewer is entered anyway
    g.window.Mnupaylines_Click();
    QVERIFY(!control<QTimer>(g.window, "tmrautospin")->isActive());
    QVERIFY(!control<QTimer>(g.window, "tmrlineflash")->isActive());
    // The viewer stops autoplay's timer but leaves autoplay switched on, so leaving the viewer
    // starts the timer again.
    QVERIFY(g.window.mode().autoplay());
    g.window.Btnreturn2game_Click();
    QVERIFY(control<QTimer>(g.window, "tmrautospin")->isActive());
    QVERIFY(control<QTimer>(g.window, "tmrlineflash")->isActive());
    QVERIFY(control<QPushButton>(g.window, "autoplayoff")->isVisibleTo(&g.window));
    QVERIFY(!control<QPushButton>(g.window, "autoplayon")->isVisibleTo(&g.window));
    QCOMPARE(g.state.flashPhase, phase);
    QCOMPARE(g.state.lineFlashCount[3], count);
    // Autoplay is switched off again before the test ends.
    g.window.autoplayoff_Click();
}

QTEST_MAIN(TestAutoplay)
#include "test_autoplay.moc"
