// The double-up gamble: its rules, and the panel driven on the main window
// with scripted cards.

#include "gamble/gamble.h"
#include "players/record.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/game.h"
#include "ui/cabinet/mainwindow.h"

#include <QTest>

using namespace morvessa;
using test::control;
using test::FakePlatform;

namespace {

// Returns the middle of the card's quarter of 0..1, away from both edges, so the scripted draw
// picks that card; card 3 gives 2.5 / 4 = 0.625.
double drawFor(int card) { return (card - 0.5) / 4.0; }

// Every call reads the same tick, so to the random source the clock never moves between cards.
std::uint64_t frozenClock() { return 77; }

// A window after a winning spin of `win` coins, the win already in the credit.
struct Game : test::Game {
    // The totals start at 500 won and 1000 wagered, so a test can see exactly what the gamble
    // adds; a 40 stake doubled and collected makes the total won 540.
    Game(int creditAfterWin, int win)
    {
        load();
        state.creditCoins = creditAfterWin;
        state.spinWin = win;
        state.totalWon = 500;
        state.totalWagered = 1000;
        // Enabled by hand, as after a winning spin, because the click helper presses only enabled
        // buttons.
        control<QPushButton>(window, "doublebutton")->setEnabled(true);
    }
    // Draws are taken in the order they are pushed, so each queued card is the one the next guess
    // reveals.
    void nextCard(int card) { platform.draws.push_back(drawFor(card)); }
};

} // namespace

class TestGamble : public QObject {
    Q_OBJECT
private slots:
    void guesses_data();
    void guesses();
    void cardCountCycles();
    void historyPlaces();
    void stakeCannotOverflow();
    void suitsAreEvenOverManyDraws();
    void wonOnRedThenCollected();
    void collectingAtOnceChangesNothing();
    void lostGuessLosesOnlyTheStake();
    void threeColoursMakeEightfold();
    void sixthAndEleventhCards();
    void closingWhileOpenCollectsTheStake();
    void closingDuringAGuessWaitsForIt();
};

void TestGamble::guesses_data()
{
    QTest::addColumn<int>("guess");
    QTest::addColumn<QList<int>>("winningCards");
    // Cards are 1 hearts, 2 clubs, 3 diamonds and 4 spades, so red wins on 1 and 3.
    QTest::newRow("red") << int(Guess::Red) << QList<int>{1, 3};
    QTest::newRow("black") << int(Guess::Black) << QList<int>{2, 4};
    QTest::newRow("suitbet(1) hearts") << int(suitGuess(1)) << QList<int>{1};
    QTest::newRow("suitbet(3) diamonds") << int(suitGuess(3)) << QList<int>{3};
    QTest::newRow("suitbet(4) spades") << int(suitGuess(4)) << QList<int>{4};
}

void TestGamble::guesses()
{
    QFETCH(int, guess);
    QFETCH(QList<int>, winningCards);
    // All four cards are checked, so a guess that also wins on a card outside its list fails too.
    for (int card = 1; card <= 4; ++card)
        QCOMPARE(guessWins(static_cast<Guess>(guess), card), winningCards.contains(card));
}

void TestGamble::cardCountCycles()
{
    std::int16_t n = 0;
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i)
        seen.push_back(n = nextCardCount(n));
    // The count climbs to 10 and then goes back to 6, so the eleventh and twelfth calls give 6 and
    // 7.
    QCOMPARE(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 6, 7}));
}

void TestGamble::historyPlaces()
{
    // Entry i of placeOf is the place of history picture i, counted from the left (index 0 is
    // unused), and newest is the picture holding the latest card.
    const HistoryLayout third = historyLayout(3);
    QCOMPARE(third.newest, 3);
    QCOMPARE(third.placeOf, (std::array<int, 6>{0, 0, 0, 3, 0, 0}));
    // From the sixth card on, the newest picture takes the rightmost place 5 and the others move
    // one place left; picture 1 moves from place 1 to place 5.
    const HistoryLayout sixth = historyLayout(6);
    QCOMPARE(sixth.newest, 1);
    QCOMPARE(sixth.placeOf, (std::array<int, 6>{0, 5, 1, 2, 3, 4}));
    const HistoryLayout eighth = historyLayout(8);
    QCOMPARE(eighth.newest, 3);
    QCOMPARE(eighth.placeOf, (std::array<int, 6>{0, 3, 4, 5, 1, 2}));
    const HistoryLayout tenth = historyLayout(10);
    QCOMPARE(tenth.newest, 5);
    QCOMPARE(tenth.placeOf, (std::array<int, 6>{0, 1, 2, 3, 4, 5}));
}

void TestGamble::stakeCannotOverflow()
{
    MachineState s;
    s.gambleStake = 600'000'000;
    // 600,000,000 doubled is 1,200,000,000, which still fits in 32 signed bits (up to
    // 2,147,483,647).
    winGuess(s, Guess::Red);
    QCOMPARE(s.gambleStake, 1'200'000'000);
    winGuess(s, Guess::Black); // 2.4e9 passes the limit: the stake stays
    QCOMPARE(s.gambleStake, 1'200'000'000);
    QCOMPARE(atRiskText(1'200'000'000), std::string("At Risk  1200000000"));
    bool threw = false;
    // The suit win shown is four times the stake (80 gives 320 further down), so this stake would
    // need 4,800,000,000; the text is refused with StepFailed.
    try {
        suitWinText(1'200'000'000);
    } catch (const StepFailed&) {
        threw = true; // the label keeps its old text
    }
    QVERIFY(threw);
}

void TestGamble::suitsAreEvenOverManyDraws()
{
    // The game's own source, reseeded before every card within one clock tick.
    ClockedRandom rng(&frozenClock, 99);
    // With 40,000 draws each card is expected 10,000 times; counts of 10,100, 9,900, 10,000 and
    // 10,000 give chi = 1 + 1 = 2, far under the 27.9 bound.
    constexpr int kDraws = 40000;
    // Index 0 is unused; drawCard's cards are counted at 1 to 4.
    std::array<int, 5> count{};
    for (int i = 0; i < kDraws; ++i)
        ++count[drawCard(rng)];
    double chi = 0;
    for (int card = 1; card <= 4; ++card) {
        const double e = kDraws / 4.0;
        chi += (count[card] - e) * (count[card] - e) / e;
    }
    QVERIFY2(chi < 27.9, qPrintable(QString::number(chi))); // df 3, p about 4e-6
}

void TestGamble::wonOnRedThenCollected()
{
    Game g(1040, 40);
    // Opening the gamble takes the win back out of the credit: 1040 - 40 = 1000, with 40 at risk.
    g.click("doublebutton");
    QCOMPARE(g.state.creditCoins, 1000);
    QCOMPARE(g.window.mode().phase(), WindowMode::Phase::GambleOpen);
    QVERIFY(control<QLabel>(g.window, "pandouble")->isVisible());
    QVERIFY(!control<QPushButton>(g.window, "doublebutton")->isEnabled());
    QCOMPARE(control<QLabel>(g.window, "risklab")->text(), QStringLiteral("At Risk  40"));

    g.nextCard(3); // diamonds: red
    g.click("betred");
    QCOMPARE(g.state.gambleStake, 80);
    QCOMPARE(control<QLabel>(g.window, "risklab")->text(), QStringLiteral("At Risk  80"));
    // The labels show the next possible wins: a colour doubles 80 to 160, a suit makes it four
    // times, 320.
    QCOMPARE(control<QLabel>(g.window, "lblblackred")->text(), QStringLiteral("Black/Red Win = 160"));
    QCOMPARE(control<QLabel>(g.window, "lblsuit")->text(), QStringLiteral("Suit Win = 320"));
    QVERIFY(control<QLabel>(g.window, "gamblewin")->isVisible());

    g.click("cancelbet");
    // Collecting pays the stake back: 1000 + 80 = 1080. The total won rises only by the gamble's
    // gain, 80 - 40 = 40, and the amount wagered stays the same.
    QCOMPARE(g.state.creditCoins, 1080);
    QCOMPARE(g.state.totalWon, 540);
    QCOMPARE(g.state.totalWagered, 1000);
    QVERIFY(!control<QLabel>(g.window, "pandouble")->isVisible());
    QCOMPARE(control<QLabel>(g.window, "LABWIN")->text(), QStringLiteral("80"));
    QVERIFY(control<QPushButton>(g.window, "play", 1)->isEnabled());
    QVERIFY(g.window.keyPreview());
}

void TestGamble::collectingAtOnceChangesNothing()
{
    Game g(1040, 40);
    g.click("doublebutton");
    g.click("cancelbet");
    // Collecting without a guess gives the 40 straight back, so the credit and the totals are as
    // they were before the gamble opened.
    QCOMPARE(g.state.creditCoins, 1040);
    QCOMPARE(g.state.totalWon, 500);
}

void TestGamble::lostGuessLosesOnlyTheStake()
{
    Game g(1040, 40);
    g.state.soundOn = -1;
    g.click("doublebutton");
    // Cleared after the panel opens, so only the sounds of the lost guess are compared.
    g.platform.sounds.clear();
    g.nextCard(2); // clubs: black
    g.click("betred");
    // The lost stake had already left the credit when the gamble opened, so the loss takes nothing
    // more, and the total won is not lowered.
    QCOMPARE(g.state.creditCoins, 1000);
    QCOMPARE(g.state.totalWon, 500);
    QCOMPARE(g.state.totalWagered, 1000);
    QCOMPARE(g.window.mode().phase(), WindowMode::Phase::Idle);
    QVERIFY(!control<QLabel>(g.window, "pandouble")->isVisible());
    QCOMPARE(control<QLabel>(g.window, "risklab")->text(), QStringLiteral("No Win  "));
    QCOMPARE(control<QLabel>(g.window, "LABWIN")->text(), QStringLiteral("No Win"));
    QCOMPARE(g.platform.waits.back(), 3000);
    QCOMPARE(g.platform.sounds, (std::vector<int>{117, 115}));
    QVERIFY(control<QPushButton>(g.window, "play", 6)->isEnabled());
    // A press of a guess button queued behind the loss does nothing.
    g.window.betblack_Click();
    QCOMPARE(g.state.creditCoins, 1000);
}

void TestGamble::threeColoursMakeEightfold()
{
    // Three right colours double 10 to 20, 40 and 80, then the right suit makes 80 four times
    // over, 320.
    Game g(1010, 10);
    g.click("doublebutton");
    for (int card : {1, 3, 1}) {
        g.nextCard(card);
        g.click("betred");
    }
    QCOMPARE(g.state.gambleStake, 80);
    g.nextCard(4);
    g.click("suitbet4");
    QCOMPARE(g.state.gambleStake, 320);
}

void TestGamble::sixthAndEleventhCards()
{
    Game g(100000, 10);
    g.click("doublebutton");
    for (int i = 1; i <= 5; ++i) {
        g.nextCard(1);
        g.click("betred");
        // The first five cards fill pictures 1 to 5 from the left, at x = 24, 64, 104, 144 and
        // 184.
        QCOMPARE(control<QPushButton>(g.window, "historypic", i)->x(), 24 + 40 * (i - 1));
        QVERIFY(control<QPushButton>(g.window, "historypic", i)->isVisible());
    }
    g.nextCard(2); // the sixth card: a loss, into historypic(1) on the right
    g.click("betred");
    QCOMPARE(g.state.gambleCardCount, 6);
    QCOMPARE(control<QPushButton>(g.window, "historypic", 1)->x(), 184);
    QCOMPARE(control<QPushButton>(g.window, "historypic", 2)->x(), 24);
    QCOMPARE(control<QPushButton>(g.window, "historypic", 5)->x(), 144);

    // Cards seven to ten, then the eleventh counts as the sixth again.
    for (int i = 7; i <= 11; ++i) {
        // Each round opens a new gamble on a fresh 10 win; the last guess or collect ended the
        // previous one.
        g.state.spinWin = 10;
        g.window.doublebutton_Click(); // from code: the collect disabled the button
        g.nextCard(1);
        g.click("betred");
        g.click("cancelbet");
    }
    // Cards 7 to 10 follow the sixth, and the eleventh goes back to a count of 6, so picture 1 is
    // on the right again.
    QCOMPARE(g.state.gambleCardCount, 6);
    QCOMPARE(control<QPushButton>(g.window, "historypic", 1)->x(), 184);
}

void TestGamble::closingWhileOpenCollectsTheStake()
{
    Game g(1040, 40);
    g.click("doublebutton");
    g.nextCard(1);
    g.click("betred"); // stake 80, credit 1000
    g.window.close();
    QVERIFY(g.window.hasShutDown());
    g.platform.reopenStore();
    // The store is reopened so these values are the ones saved on close: the stake of 80 collected
    // onto the 1000 credit.
    QCOMPARE(g.platform.store().read("player1", keys::bank), std::string("1080"));
    QCOMPARE(g.platform.store().read("player1", keys::total), std::string("540"));
}

void TestGamble::closingDuringAGuessWaitsForIt()
{
    // The close arrives where the guess lets events run, before its result.
    for (const bool right : {true, false}) {
        Game g(1040, 40);
        g.click("doublebutton");
        g.nextCard(right ? 1 : 2);
        const int before = g.platform.processEventsCalls;
        // The hook fires on the first processing of events inside the guess. The saved values show
        // that the guess is settled before the shutdown saves: 1080 and 540 for a right guess,
        // 1000 and 500 for a wrong one.
        g.platform.onProcessEvents = [&](int call) {
            if (call == before + 1)
                g.window.close();
        };
        g.click("betred");
        QVERIFY(g.window.hasShutDown());
        g.platform.reopenStore();
        QCOMPARE(g.platform.store().read("player1", keys::bank), std::string(right ? "1080" : "1000"));
        QCOMPARE(g.platform.store().read("player1", keys::total), std::string(right ? "540" : "500"));
    }
}

QTEST_MAIN(TestGamble)
#include "test_gamble.moc"
