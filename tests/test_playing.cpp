// Money in, lines, keys and the win presentation on the real main window,
// driven offscreen with a scripted platform.

#include "engine/reels.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/game.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/shared/texts.h"

#include <QSignalSpy>
#include <QTest>

using namespace morvessa;
using test::control;
using test::FakePlatform;

namespace {

struct Game : test::Game {
    // The credit is stored before load, so the window opens with that credit already on the meter.
    explicit Game(int credit = 0)
    {
        storeCredit(credit);
        load();
    }
};

// QPixmap has no equality test, so the two pictures are compared pixel by pixel as images.
bool samePicture(const QLabel* label, const QPixmap& pic) { return label->pixmap().toImage() == pic.toImage(); }

} // namespace

class TestPlaying : public QObject {
    Q_OBJECT
private slots:
    void noteLimit_data();
    void noteLimit();
    void coinAddsAndStopsTheGamble();
    void lineButtonsSetMarkers();
    void letterKeyDoesNothing();
    void spaceSpinsOnceAtCurrentBet();
    void betStopsTheWinCounter();
    void flashingLineShowsOnScreen();
};

void TestPlaying::noteLimit_data()
{
    QTest::addColumn<int>("credit");
    QTest::addColumn<bool>("accepted");
    // A note adds 50000 coins: 450000 + 50000 = 500000 is accepted, while 450001 would go past it
    // and is refused.
    QTest::newRow("450000 reaches the limit") << 450000 << true;
    QTest::newRow("450001 passes it") << 450001 << false;
    QTest::newRow("int32 max cannot take it") << 2147483647 << false;
}

void TestPlaying::noteLimit()
{
    QFETCH(int, credit);
    QFETCH(bool, accepted);
    Game g(credit);
    const QString meter = control<QLabel>(g.window, "PANELBANK")->text();
    g.click("notes");
    // A refused note changes neither the credit nor the invested amount, and leaves the meter text
    // as it was.
    QCOMPARE(g.state.creditCoins, accepted ? credit + 50000 : credit);
    QCOMPARE(g.state.amountInvested, accepted ? 50000 : 0);
    if (accepted) {
        QVERIFY(g.platform.messages.empty());
        QCOMPARE(control<QLabel>(g.window, "PANELBANK")->text(), QString::number(credit + 50000));
    } else {
        QCOMPARE(int(g.platform.messages.size()), 1);
        QCOMPARE(g.platform.messages[0].title, QStringLiteral("SLOT MORVESSA"));
        QCOMPARE(
            g.platform.messages[0].text,
            QStringLiteral("Sorry... You've reached the limit, \rPlease lose some first\r(Shouldn't take long !!!)"));
        QCOMPARE(g.platform.messages[0].icon, Platform::Icon::Information);
        QCOMPARE(control<QLabel>(g.window, "PANELBANK")->text(), meter);
    }
}

void TestPlaying::coinAddsAndStopsTheGamble()
{
    Game g(100);
    // The gamble button and the no-money panel are set up as they would be after a win, so the
    // test can check that inserting a coin clears both.
    control<QPushButton>(g.window, "doublebutton")->setEnabled(true); // as after a win
    control<QLabel>(g.window, "pannomoney")->show();
    g.click("COINSIN");
    // A coin adds 25 coins; the credit label shows 125 coins as $ 1.25.
    QCOMPARE(g.state.creditCoins, 125);
    QCOMPARE(g.state.amountInvested, 25);
    QCOMPARE(control<QLabel>(g.window, "Lblcredit")->text(), QStringLiteral("$ 1.25"));
    QVERIFY(!control<QPushButton>(g.window, "doublebutton")->isEnabled());
    QVERIFY(!control<QLabel>(g.window, "pannomoney")->isVisibleTo(&g.window));
    QVERIFY(g.window.keyPreview());
}

void TestPlaying::lineButtonsSetMarkers()
{
    Game g;
    control<QLabel>(g.window, "flasher", 4)->show();
    g.click("payline1");
    QCOMPARE(g.state.linesPlayed, 1);
    QVERIFY(samePicture(control<QLabel>(g.window, "lin", 1), g.art.lineMarker(1)));
    QVERIFY(samePicture(control<QLabel>(g.window, "lin", 26), g.art.lineMarker(1)));
    for (int line = 2; line <= 25; ++line)
        QVERIFY(samePicture(control<QLabel>(g.window, "lin", line), g.art.lineMarker(line + 25)));
    QVERIFY(!control<QLabel>(g.window, "flasher", 4)->isVisibleTo(&g.window));
    // With 25 lines played every marker shows its own line's picture.
    g.click("payline5");
    QCOMPARE(g.state.linesPlayed, 25);
    for (int line = 1; line <= 25; ++line)
        QVERIFY(samePicture(control<QLabel>(g.window, "lin", line), g.art.lineMarker(line)));
}

void TestPlaying::letterKeyDoesNothing()
{
    Game g(1000);
    g.window.show();
    // A letter key on a play button neither spins nor blocks the controls.
    QTest::keyClick(control<QPushButton>(g.window, "play", 1), Qt::Key_A);
    QCOMPARE(g.state.gamesPlayed, 0);
    QVERIFY(!g.window.mode().busy());
    QVERIFY(control<QPushButton>(g.window, "autoplayon")->isEnabled());
}

void TestPlaying::spaceSpinsOnceAtCurrentBet()
{
    Game g(10000);
    g.window.show();
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    // The stops are queued before each spin, since every spin takes its reel stops from the
    // scripted platform.
    g.click("play5"); // bet 10 per line
    QCOMPARE(g.state.gamesPlayed, 1);
    // Space is sent to the play1 button, but the spy on play5 shows the key repeats the last bet
    // button, costing 250 again: 10000 - 2 x 250.
    QSignalSpy pressed(control<QPushButton>(g.window, "play", 5), &QPushButton::clicked);
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    QTest::keyClick(control<QPushButton>(g.window, "play", 1), Qt::Key_Space);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(g.state.gamesPlayed, 2);
    QCOMPARE(g.state.creditCoins, 10000 - 2 * 250);
    QVERIFY(!g.window.mode().busy());
    QVERIFY(control<QPushButton>(g.window, "autoplayon")->isEnabled());
}

void TestPlaying::betStopsTheWinCounter()
{
    Game g(10000);
    g.state.winRollMode = 1;
    // The queued draw is consumed by the spin; ten manual timer ticks then bring the win meter to
    // 10, partway to 50.
    g.platform.stopsForSpin({1, 8, 2, 2, 2}); // two scatters: 50
    g.platform.draws.push_back(0.0);
    g.click("play1");
    QVERIFY(control<QTimer>(g.window, "Tmrwincounter")->isActive());
    for (int i = 0; i < 10; ++i)
        g.window.Tmrwincounter_Timer();
    QCOMPARE(control<QLabel>(g.window, "LABWIN")->text(), QStringLiteral("10"));
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    // Runs while the next spin processes events, so it checks that pressing a bet has already
    // stopped the counter timer and zeroed the count.
    g.platform.onProcessEvents = [&](int) {
        QVERIFY(!control<QTimer>(g.window, "Tmrwincounter")->isActive());
        QCOMPARE(g.state.winCounter, 0);
    };
    g.click("play1");
    QCOMPARE(control<QLabel>(g.window, "LABWIN")->text(), texts::kNoWin);
}

void TestPlaying::flashingLineShowsOnScreen()
{
    // Wilds in the middle of reels 2 and 3 complete every line that reel 1
    // starts: line 1 (the middle row) is the first to flash.
    Game g(10000);
    g.window.show();
    // Stops are chosen so reel 1 starts every line and the wilds on reels 2 and 3 complete them.
    g.platform.stopsForSpin({3, 1, 10, 3, 3});
    g.platform.draws.push_back(0.0);
    g.click("play1");
    QVERIFY(g.state.lineWon[1] == 1);
    QVERIFY(control<QTimer>(g.window, "tmrlineflash")->isActive());
    // The timer is stopped and its handler is called once by hand, so exactly one flash step is on
    // screen when the window is grabbed.
    control<QTimer>(g.window, "tmrlineflash")->stop();
    g.window.tmrlineflash_Timer();

    const QImage shot = g.window.centralWidget()->grab().toImage();
    // Line 1 runs along y = 255 px; between reels 1 and 2 only the line shows.
    const QColor cyan(0, 255, 255);
    // Cyan at x 197 and x 469 on y = 255, but not at y 200 above the line, shows the drawn line
    // itself.
    QCOMPARE(shot.pixelColor(197, 255), cyan);
    QCOMPARE(shot.pixelColor(469, 255), cyan);
    QVERIFY(shot.pixelColor(197, 200) != cyan);
    QVERIFY(!control<QLabel>(g.window, "lin", 1)->isVisible());
    QVERIFY(!control<QLabel>(g.window, "lin", 26)->isVisible());

    // The winning cells of line 1 are covered by their highlight boxes.
    const QImage gold = g.art.scatterFrame(11).toImage();
    const int count = g.state.lineMatchCount[1];
    QVERIFY(count >= 3);
    // Each middle-row highlight box is every third flasher, and reel cells start 136 px apart; 68
    // + 125 + 62 = 255 puts the sample point at the centre of the middle cell, on the line.
    const int boxes[5] = {2, 5, 8, 11, 14};
    const int lefts[5] = {67, 203, 339, 475, 611};
    for (int r = 1; r <= 5; ++r) {
        const bool covered = r <= count;
        QCOMPARE(control<QLabel>(g.window, "flasher", boxes[r - 1])->isVisible(), covered);
        // Only a reel within the match count must show its box, and its cell centre must match the
        // gold frame's centre pixel.
        if (covered && r != 2 && r != 3) { // reels 2 and 3 hold the animated Wild
            const QPoint inCell(lefts[r - 1] + 62, 68 + 125 + 62);
            QCOMPARE(shot.pixelColor(inCell), gold.pixelColor(62, 62));
        }
    }
}

QTEST_MAIN(TestPlaying)
#include "test_playing.moc"
