// What a screen reader hears, as plain sentences: the credit, the choice of
// lines and bet, a spin's result with where it came from, the reels in view,
// the gamble's cards and a recalled game.

#include "engine/journal.h"
#include "engine/spin.h"
#include "engine/spoken.h"

#include <QTest>

using namespace morvessa;

namespace {

// Turns the std::string each spoken function returns into a QString, so results can be compared
// with QString literals and stored in QString columns.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Fills the aggregate in this order: line number, symbol, how many in a row, and the pay in coins.
WinningLine line(int n, Symbol s, int count, std::int32_t pay) { return WinningLine{n, s, count, pay}; }

} // namespace

class TestSpoken : public QObject {
    Q_OBJECT
private slots:
    void creditAndChoice_data();
    void creditAndChoice();
    void spinResults_data();
    void spinResults();
    void bookedSpinReadsAsJournaled();
    void reelsRowByRow();
    void gamble();
    void recalledGame();
};

// Each row computes its sentence here, at data time. Amounts are coins, 100 to the dollar, with
// trailing zeros dropped: 25 reads $ 0.25, 50025 reads $ 500.25, 0 reads $ 0 and 20 reads $ 0.2.
// The spin cost is lines times coins a line, so 25 × 20 = 500 coins reads $ 5 a spin.
void TestSpoken::creditAndChoice_data()
{
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a coin") << q(spoken::credit(25)) << "Credit $ 0.25";
    QTest::newRow("whole dollars") << q(spoken::credit(50025)) << "Credit $ 500.25";
    QTest::newRow("nothing") << q(spoken::credit(0)) << "Credit $ 0";
    QTest::newRow("the start") << q(spoken::choice(25, 1)) << "25 lines, 1 coin a line: $ 0.25 a spin";
    QTest::newRow("one line") << q(spoken::choice(1, 20)) << "1 line, 20 coins a line: $ 0.2 a spin";
    QTest::newRow("largest") << q(spoken::choice(25, 20)) << "25 lines, 20 coins a line: $ 5 a spin";
}

void TestSpoken::creditAndChoice()
{
    QFETCH(QString, said);
    QFETCH(QString, expected);
    QCOMPARE(said, expected);
}

// The expected sentences group lines with the same symbol and count into one phrase, in order of
// first appearance, and join their numbers with commas and a final "and". The pays add up to the
// total: 2 + 20 + 2 + 2 = 26 coins reads $ 0.26, and 1200 + 300 + 75 + 125 = 1700 reads $ 17. A
// scatter with zero pay and zero win still reads "No win".
void TestSpoken::spinResults_data()
{
    QTest::addColumn<int>("win");
    QTest::addColumn<int>("scatters");
    QTest::addColumn<int>("scatterPay");
    QTest::addColumn<std::vector<WinningLine>>("lines");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no win") << 0 << 1 << 0 << std::vector<WinningLine>{} << "No win";
    QTest::newRow("one line") << 160 << 0 << 0 << std::vector<WinningLine>{line(7, Symbol::King, 3, 160)}
                              << "You won $ 1.6: three Kings on line 7";
    QTest::newRow("alike lines together")
        << 26 << 0 << 0
        << std::vector<WinningLine>{line(2, Symbol::Ten, 3, 2), line(5, Symbol::OwlCoin, 4, 20),
                                    line(9, Symbol::Ten, 3, 2), line(11, Symbol::Ten, 3, 2)}
        << "You won $ 0.26: three Tens on lines 2, 9 and 11, four Owl Coins on line 5";
    QTest::newRow("lines and scatters")
        << 1700 << 3 << 125
        << std::vector<WinningLine>{line(1, Symbol::Horseman, 5, 1200), line(4, Symbol::DiscusThrower, 4, 300),
                                    line(6, Symbol::DiscusThrower, 4, 75)}
        << "You won $ 17: five Horsemen on line 1, four Discus Throwers on lines 4 and 6, three scatters";
    QTest::newRow("scatters alone") << 50 << 2 << 50 << std::vector<WinningLine>{} << "You won $ 0.5: two scatters";
    // Two scatters in view after a win from lines: told only when they paid.
    QTest::newRow("unpaid scatter") << 5 << 2 << 0 << std::vector<WinningLine>{line(3, Symbol::Queen, 3, 5)}
                                    << "You won $ 0.05: three Queens on line 3";
}

void TestSpoken::spinResults()
{
    QFETCH(int, win);
    QFETCH(int, scatters);
    QFETCH(int, scatterPay);
    QFETCH(std::vector<WinningLine>, lines);
    QFETCH(QString, expected);
    // Only the four fields read by spinResult are set; every other field keeps its default.
    JournalEntry game;
    game.win = win;
    game.scatterCount = scatters;
    game.scatterPay = scatterPay;
    game.winningLines = lines;
    QCOMPARE(q(spoken::spinResult(game)), expected);
}

void TestSpoken::bookedSpinReadsAsJournaled()
{
    // Two scatters (reels 1 and 2) at 25 lines of 1 coin: twice the bet.
    MachineState s;
    s.linesPlayed = 25;
    s.betPerLine = 1;
    clearBook(s);
    const int stops[5] = {1, 8, 2, 2, 2};
    // Reels are numbered 1 to 5 here and index reelStop directly, while the stops array counts
    // from 0, hence stops[reel - 1].
    for (int reel = 1; reel <= 5; ++reel) {
        s.reelStop[reel] = static_cast<std::int16_t>(stops[reel - 1]);
        bookReel(s, reel, stops[reel - 1]);
    }
    // Scoring runs only after all five reels are booked, so gameEntry records the win checked
    // below: 50 coins, twice the bet of 25 lines × 1 coin.
    scoreSpin(s);
    const JournalEntry game = gameEntry(s, 0, {}, {});
    QCOMPARE(game.win, 50);
    QCOMPARE(q(spoken::spinResult(game)), QStringLiteral("You won $ 0.5: two scatters"));
}

// The argument is the five reel stops; each expected row lists the reels left to right, and the
// rows run top, middle, bottom.
void TestSpoken::reelsRowByRow()
{
    QCOMPARE(q(spoken::reels({1, 1, 10, 22, 1})),
             QStringLiteral("Top row: Scatter, Ten, Owl Coin, Queen, Ten. "
                            "Middle row: Jack, Wild, Wild, Vase, Vase. "
                            "Bottom row: King, Horseman, Discus Thrower, Owl Coin, King"));
    // Before the first spin the strips stand at their top: cells 1 to 3.
    QCOMPARE(q(spoken::reels({0, 0, 0, 0, 0})),
             QStringLiteral("Top row: Ten, King, Vase, Scatter, King. "
                            "Middle row: Scatter, Ten, Scatter, Temple, Ten. "
                            "Bottom row: Jack, Wild, Ten, Horseman, Vase"));
}

// Stakes are in coins, as elsewhere: 40 at risk reads $ 0.4, and a won colour guess doubles it to
// 80, read as $ 0.8.
void TestSpoken::gamble()
{
    QCOMPARE(q(spoken::gambleOpened(40)),
             QStringLiteral("Double up: $ 0.4 at risk. Red or black doubles it, a suit makes it four times"));
    QCOMPARE(q(spoken::guessWon(3, 80)), QStringLiteral("Ace of diamonds, red: gamble won, $ 0.8 at risk"));
    QCOMPARE(q(spoken::guessLost(4)), QStringLiteral("Ace of spades, black: gamble lost, no win"));
    QCOMPARE(q(spoken::card(2)), QStringLiteral("Ace of clubs, black"));
    QCOMPARE(q(spoken::winTaken(80)), QStringLiteral("Win taken, $ 0.8"));
}

// The bet is lines times coins a line: 10 × 2 = 20 coins reads $ 0.2. Unlike spinResult, each
// sentence of a recalled game ends with a full stop.
void TestSpoken::recalledGame()
{
    JournalEntry game;
    game.lines = 10;
    game.betPerLine = 2;
    game.win = 20;
    game.winningLines = {line(7, Symbol::King, 3, 20)};
    QCOMPARE(q(spoken::recalledGame(game, {})),
             QStringLiteral("10 lines, 2 coins a line, bet $ 0.2. You won $ 0.2: three Kings on line 7."));
    JournalEntry won;
    won.guess = 0; // red
    won.card = 1;
    won.stake = 20;
    won.stakeAfter = 40;
    // The copy keeps won's other fields; each gamble field the sentence reads is then overridden.
    // The gambles are told in the order given, and a loss ends with "lost." and no amount.
    JournalEntry lost = won;
    lost.guess = 4; // diamonds
    lost.card = 2;
    lost.stake = 40;
    lost.stakeAfter = 0;
    QCOMPARE(q(spoken::recalledGame(game, {won, lost})),
             QStringLiteral("10 lines, 2 coins a line, bet $ 0.2. You won $ 0.2: three Kings on line 7. "
                            "Gambled $ 0.2 on red, Ace of hearts, red: won $ 0.4. "
                            "Gambled $ 0.4 on diamonds, Ace of clubs, black: lost."));
}

// Runs the tests without creating a QCoreApplication; every test here only calls functions and
// compares strings.
QTEST_APPLESS_MAIN(TestSpoken)
#include "test_spoken.moc"
