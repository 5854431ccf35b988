// The rules of a spin without a window: booking, scoring, the payout control,
// the win-sound table and the reel-animation plan.

#include "engine/money.h"
#include "engine/paytable.h"
#include "engine/reelanimation.h"
#include "engine/spin.h"
#include "engine/step.h"
#include "support/draws.h"

#include <QTest>

#include <deque>
#include <set>

using namespace morvessa;

namespace {

// Draws from a script; every reseed is counted.
struct ScriptedRng {
    // Values handed out front first by uniform(); a spin reads one per reel stop and, where the
    // payout control draws, one more.
    std::deque<double> draws;
    // Incremented by reseed(); payoutControl expects exactly one reseed per payoutAccepts call.
    int reseeds = 0;
    void reseed() { ++reseeds; }
    double uniform()
    {
        // Running out ends the whole test run through qFatal instead of returning a value, so a
        // spin that reads more draws than were scripted cannot pass unnoticed.
        if (draws.empty())
            qFatal("script ran out of draws");
        const double u = draws.front();
        draws.pop_front();
        return u;
    }
    // Each stop becomes one draw through test::drawForStop; rejectedWinLeavesNoTrace scripts stops
    // 3,3,3,3,3 and then finds reelStop equal to 3 on every reel.
    void stops(std::initializer_list<int> s)
    {
        for (int stop : s)
            draws.push_back(test::drawForStop(stop));
    }
};

// The array is zero-based while reels are numbered 1 to 5, so stops[r - 1] belongs to reel r;
// reels are booked in order into one book.
ReelBook bookStops(const std::array<int, 5>& stops)
{
    ReelBook b;
    // Booking is checked against exact sums of reel weights, so the book must start from zeroed
    // codes, marks and counts.
    clearBook(b);
    for (int r = 1; r <= 5; ++r) {
        b.reelStop[r] = static_cast<std::int16_t>(stops[r - 1]);
        bookReel(b, r, stops[r - 1]);
    }
    return b;
}

// A book with one symbol set on chosen reels of one line, by weights.
MachineState withCode(Symbol sym, int line, std::int16_t code, std::int16_t bet = 1, std::int16_t lines = 25)
{
    // MachineState is passed to clearBook like a ReelBook, so it starts with every line code,
    // scatter count and mark at zero.
    MachineState s;
    clearBook(s);
    // Only this symbol on this line gets a code, so any line win that scoreSpin finds comes from
    // this line alone.
    s.lineCode[index(sym)][line] = code;
    s.betPerLine = bet;
    s.linesPlayed = lines;
    return s;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills rows for the slot of the
// same name, which reads each column back with QFETCH.
class TestRules : public QObject {
    Q_OBJECT
private slots:
    void stripsAndLines();
    void bookingSingleReel_data();
    void bookingSingleReel();
    void wildStandsForEverySymbol();
    void scatterAndWildMarksFollowStrips();
    void lineCodeOfFourReelsSkippingOne();
    void linePays_data();
    void linePays();
    void scatterPays_data();
    void scatterPays();
    void onlyPlayedLinesPay();
    void everyLineCanPay();
    void payoutControl_data();
    void payoutControl();
    void rejectedWinLeavesNoTrace();
    void longChainOfRejections();
    void statisticsStepsFailAlone();
    void winSoundTable_data();
    void winSoundTable();
    void autoplayDelayAfterSpin();
    void animationPlan_data();
    void animationPlan();
    void animationLandsEveryReel();
    void moneyText_data();
    void moneyText();
    void checkedArithmetic();
};

void TestRules::stripsAndLines()
{
    // Every line crosses one row of every reel, so each reel's three row lists
    // partition lines 1..25, and reels 1/5 and 2/4 differ only where the
    // payline table makes them.
    for (int reel = 1; reel <= 5; ++reel) {
        std::set<int> seen;
        for (Row row : {Row::Top, Row::Middle, Row::Bottom})
            for (auto line : reelRowLines(reel, row)) {
                QCOMPARE(paylineRow(line, reel), row);
                // insert fails on a line already seen, so a line that appeared in two rows of one
                // reel would stop the test here.
                QVERIFY(seen.insert(line).second);
            }
        QCOMPARE(int(seen.size()), 25);
    }
    const auto top1 = reelRowLines(1, Row::Top);
    QCOMPARE(std::vector<int>(top1.begin(), top1.end()), (std::vector<int>{2, 4, 6, 12, 14, 18, 24}));
    const auto mid4 = reelRowLines(4, Row::Middle);
    QCOMPARE(std::vector<int>(mid4.begin(), mid4.end()), (std::vector<int>{1, 4, 5, 10, 11, 12, 13, 14, 16, 24, 25}));
    // The scatter table below gives each reel three cells: reel 2 holds 4 to 6, reel 4 holds 10 to
    // 12 and reel 5 holds 13 to 15, so these checks fix which row gets which number.
    QCOMPARE(cellNumber(2, Row::Top), 6);
    QCOMPARE(cellNumber(4, Row::Bottom), 10);
    QCOMPARE(cellNumber(5, Row::Middle), 14);
}

// Each row names a symbol visible at a reel and stop, the lines crossing its row, and the expected
// reelTargetTop; both stops fit -1875 per stop, as 22 × -1875 = -41250.
void TestRules::bookingSingleReel_data()
{
    QTest::addColumn<int>("reel");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("symbol");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("targetTop");

    // Reel 1's middle row carries 11 lines; with 7 at the bottom and the 7 top lines checked in
    // stripsAndLines, that makes 25.
    QTest::newRow("reel 1 stop 1: Jack in the middle")
        << 1 << 1 << index(Symbol::Jack) << QList<int>{1, 8, 9, 10, 11, 15, 17, 20, 21, 22, 23} << -1875;
    QTest::newRow("reel 1 stop 1: King at the bottom")
        << 1 << 1 << index(Symbol::King) << QList<int>{3, 5, 7, 13, 16, 19, 25} << -1875;
    QTest::newRow("reel 4 stop 22: Queen on top")
        << 4 << 22 << index(Symbol::Queen) << QList<int>{2, 6, 8, 15, 19, 20, 23} << -41250;
    QTest::newRow("reel 4 stop 22: OwlCoin at the bottom")
        << 4 << 22 << index(Symbol::OwlCoin) << QList<int>{3, 7, 9, 17, 18, 21, 22} << -41250;
}

void TestRules::bookingSingleReel()
{
    QFETCH(int, reel);
    QFETCH(int, stop);
    QFETCH(int, symbol);
    QFETCH(QList<int>, lines);
    QFETCH(int, targetTop);

    ReelBook b;
    clearBook(b);
    bookReel(b, reel, stop);
    // The loop starts at 0, so index 0 must stay zero; a crossing line holds exactly the reel's
    // weight and every other line holds nothing.
    for (int line = 0; line <= 25; ++line)
        QCOMPARE(b.lineCode[symbol][line], lines.contains(line) ? reelWeightOf(reel) : 0);
    QCOMPARE(b.reelTargetTop[reel], targetTop);
    // Of these rows only reel 1 at stop 1 has an entry in the scatter table below, at cell 1.
    if (reel == 1 && stop == 1) {
        QCOMPARE(b.scatterCell[1], 1);
        QCOMPARE(b.scatterCount, 1);
    }
}

void TestRules::wildStandsForEverySymbol()
{
    // Reel 3 at stop 10 shows OwlCoin, Wild, DiscusThrower.
    ReelBook b;
    clearBook(b);
    bookReel(b, 3, 10);
    // Cell 8 is the middle of reel 3's cells 7 to 9.
    QCOMPARE(b.wildCell[3], 8);
    // A wild on the middle row still puts the reel's weight, 6, on all 25 lines of every paying
    // symbol, not only on the lines crossing that row.
    for (int sym = 0; sym < kPayingSymbolCount; ++sym) {
        QCOMPARE(b.lineCode[sym][0], 0);
        for (int line = 1; line <= 25; ++line)
            QCOMPARE(b.lineCode[sym][line], 6);
    }
}

void TestRules::scatterAndWildMarksFollowStrips()
{
    struct Mark {
        int reel, stop, cell;
    };
    const std::vector<Mark> scatters{{1, 1, 1},  {1, 21, 3}, {1, 22, 2}, {2, 7, 4},  {2, 8, 5},  {2, 9, 6}, {3, 1, 7},
                                     {4, 5, 10}, {4, 6, 11}, {4, 7, 12}, {5, 7, 15}, {5, 8, 14}, {5, 9, 13}};
    const std::vector<Mark> wilds{{2, 1, 5},  {2, 2, 6},  {3, 9, 9},   {3, 10, 8},
                                  {3, 11, 7}, {4, 9, 10}, {4, 10, 11}, {4, 11, 12}};
    // Every stop of every reel is booked alone; any pair missing from both tables must leave both
    // marks at 0 and no scatter counted.
    for (int reel = 1; reel <= 5; ++reel)
        for (int stop = 1; stop <= 22; ++stop) {
            ReelBook b;
            clearBook(b);
            bookReel(b, reel, stop);
            int scatterCell = 0, wildCell = 0;
            for (const auto& m : scatters)
                if (m.reel == reel && m.stop == stop)
                    scatterCell = m.cell;
            for (const auto& m : wilds)
                if (m.reel == reel && m.stop == stop)
                    wildCell = m.cell;
            QCOMPARE(b.scatterCell[reel], scatterCell);
            QCOMPARE(b.scatterCount, scatterCell ? 1 : 0);
            QCOMPARE(b.wildCell[reel], wildCell);
        }
}

void TestRules::lineCodeOfFourReelsSkippingOne()
{
    // Temple on the top row of reels 1, 2, 3 and 5 but not 4 (line 2).
    // Reel 1 stop 11 top = cell 12? Find stops whose top cell is Temple.
    auto stopWithTop = [](int reel, Symbol s) {
        // stop + 1 is taken as the top cell and stop + 1 to stop + 3 as the window; a window
        // holding a wild is skipped, since a wild would put the reel's weight on every line.
        for (int stop = 1; stop <= 22; ++stop)
            if (stripCell(reel, stop + 1) == s) {
                bool wild = false;
                for (int k = 1; k <= 3; ++k)
                    wild = wild || stripCell(reel, stop + k) == Symbol::Wild;
                if (!wild)
                    return stop;
            }
        return 0;
    };
    std::array<int, 5> stops{};
    for (int r : {1, 2, 3, 5})
        stops[r - 1] = stopWithTop(r, Symbol::Temple);
    stops[3] = stopWithTop(4, Symbol::Ten);
    // 0 means no stop met the condition, which would make the booking below meaningless.
    for (int st : stops)
        QVERIFY(st != 0);
    const ReelBook b = bookStops(stops);
    // 41 matches the linePays row for three reels plus reel 5: 21 for reels 1 to 3 and 20 for reel
    // 5.
    QCOMPARE(b.lineCode[index(Symbol::Temple)][2], 41);
}

// Codes are sums of reel weights: 31 - 21 shows reel 4 adds 10 and 51 - 31 shows reel 5 adds 20.
// Win is the pay per coin times the bet, as three Ten at 3 pays 6.
void TestRules::linePays_data()
{
    QTest::addColumn<int>("symbol");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("bet");
    QTest::addColumn<int>("win");
    QTest::addColumn<int>("matched");

    QTest::newRow("three Jack") << index(Symbol::Jack) << 21 << 1 << 5 << 3;
    // Reel 4 is missing, so the run from reel 1 stops at three and reel 5's Jack adds nothing.
    QTest::newRow("three Jack and one on reel 5") << index(Symbol::Jack) << 41 << 1 << 5 << 3;
    QTest::newRow("four Jack pay 10") << index(Symbol::Jack) << 31 << 1 << 10 << 4;
    QTest::newRow("five Jack") << index(Symbol::Jack) << 51 << 1 << 50 << 5;
    QTest::newRow("five Temple at 20") << index(Symbol::Temple) << 51 << 20 << 50000 << 5;
    QTest::newRow("three Ten at 3") << index(Symbol::Ten) << 21 << 3 << 6 << 3;
    // None of these three rows holds a run of three from reel 1: two reels only, no reel 1, or a
    // gap at reel 3.
    QTest::newRow("two from reel 1") << index(Symbol::King) << 15 << 1 << 0 << 0;
    QTest::newRow("reels 2 to 5 only") << index(Symbol::King) << 43 << 1 << 0 << 0;
    QTest::newRow("reels 1, 2, 4") << index(Symbol::King) << 25 << 1 << 0 << 0;
}

void TestRules::linePays()
{
    QFETCH(int, symbol);
    QFETCH(int, code);
    QFETCH(int, bet);
    QFETCH(int, win);
    QFETCH(int, matched);

    MachineState s =
        withCode(static_cast<Symbol>(symbol), 7, static_cast<std::int16_t>(code), static_cast<std::int16_t>(bet));
    scoreSpin(s);
    QCOMPARE(s.spinWin, win);
    // A won line records its own number in lineWon, here 7, and the run length in lineMatchCount.
    QCOMPARE(s.lineWon[7], matched ? 7 : 0);
    QCOMPARE(s.lineMatchCount[7], matched);
    // clearBook left the scatter count at zero, so no scatter pay may appear.
    QVERIFY(!s.scatterPaid);
}

// The rows fit a pay of total bet times a multiplier: 2 × 25 = 50 for two, 5 × 20 = 100 for three,
// 10 for four, and 20 × 500 = 10000 for five.
void TestRules::scatterPays_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bet");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("win");

    QTest::newRow("one pays nothing") << 1 << 1 << 25 << 0;
    QTest::newRow("two at 1 x 25") << 2 << 1 << 25 << 50;
    QTest::newRow("three at 2 x 10") << 3 << 2 << 10 << 100;
    QTest::newRow("four at 1 x 1") << 4 << 1 << 1 << 10;
    QTest::newRow("five at 20 x 25") << 5 << 20 << 25 << 10000;
}

void TestRules::scatterPays()
{
    QFETCH(int, count);
    QFETCH(int, bet);
    QFETCH(int, lines);
    QFETCH(int, win);

    MachineState s;
    clearBook(s);
    s.scatterCount = static_cast<std::int16_t>(count);
    s.betPerLine = static_cast<std::int16_t>(bet);
    s.linesPlayed = static_cast<std::int16_t>(lines);
    scoreSpin(s);
    QCOMPARE(s.spinWin, win);
    QCOMPARE(s.scatterPaid, win > 0);
}

void TestRules::onlyPlayedLinesPay()
{
    MachineState s = withCode(Symbol::Queen, 6, 31, 1, 5);
    scoreSpin(s);
    QCOMPARE(s.spinWin, 0);
    s.linesPlayed = 10;
    scoreSpin(s);
    QCOMPARE(s.spinWin, 25);
}

void TestRules::everyLineCanPay()
{
    // Lines 24 and 25 sit at the tail of the code arrays, where a wide
    // comparison must neither miss them nor count one twice.
    for (int line = 1; line <= 25; ++line) {
        MachineState s = withCode(Symbol::Vase, line, 41);
        s.lineCode[index(Symbol::Vase)][0] = 51; // index 0 carries nothing
        scoreSpin(s);
        // 30 comes from the one line alone; a pay read from index 0 would be added to it.
        QCOMPARE(s.spinWin, 30);
        for (int other = 1; other <= 25; ++other)
            QCOMPARE(s.lineWon[other], other == line ? line : 0);
    }
}

void TestRules::payoutControl_data()
{
    QTest::addColumn<int>("machinePay");
    QTest::addColumn<int>("win");
    QTest::addColumn<double>("draw");
    QTest::addColumn<bool>("stands");

    // Total bet 25: 1.5 x is 37.5.
    QTest::newRow("1.5 x never drawn for: stands") << 4 << 37 << 0.99 << true;
    QTest::newRow("2 x, pay 2, draw gives 1") << 2 << 50 << 0.49 << true;
    QTest::newRow("2 x, pay 2, draw gives 2") << 2 << 50 << 0.5 << false;
    QTest::newRow("2 x, pay 4, draw gives 1") << 4 << 50 << 0.2 << true;
    QTest::newRow("2 x, pay 4, draw gives 4") << 4 << 50 << 0.8 << false;
    QTest::newRow("big win, pay 3, draw gives 3") << 3 << 5000 << 0.7 << false;
}

void TestRules::payoutControl()
{
    QFETCH(int, machinePay);
    QFETCH(int, win);
    QFETCH(double, draw);
    QFETCH(bool, stands);

    MachineState s;
    s.machinePay = static_cast<std::int16_t>(machinePay);
    s.betPerLine = 1;
    s.linesPlayed = 25;
    s.spinWin = win;
    s.totalWon = 1000 + win;
    s.totalWagered = 5000;
    ScriptedRng rng;
    rng.draws = {draw};
    QCOMPARE(payoutAccepts(s, rng), stands);
    // The reseed happens on every call, including the first row, whose win does not reach the
    // draw.
    QCOMPARE(rng.reseeds, 1);
}

void TestRules::rejectedWinLeavesNoTrace()
{
    // Spin 1: reels 1-3 at stop 10/… chosen to win; we script a scatter win
    // (reel 1 stop 1, reel 2 stop 8) and reject it, then a losing spin.
    MachineState s;
    s.machinePay = 2;
    s.creditCoins = 1000;
    s.totalWon = 10;
    s.totalWagered = 100;
    s.gamesPlayed = 4;
    const MachineState before = s;

    ScriptedRng rng;
    rng.stops({1, 8, 2, 2, 2}); // two scatters: 50 coins on 25 x 1
    rng.draws.push_back(0.9);   // the control's draw: r = 2, rejected
    rng.stops({3, 3, 3, 3, 3}); // the re-spin
    rng.draws.push_back(0.0);   // its draw, should it need one

    // Hooks holds references, so counts made inside spinUntilAccepted reach these locals although
    // Hooks is passed by value.
    int chains = 0;
    int scatterStarts = 0;
    struct Hooks {
        int& chains;
        int& scatterStarts;
        void chainStarting() { ++chains; }
        void scatterPaid() { ++scatterStarts; }
        void betBooked() {}
    };
    spinUntilAccepted(s, rng, Hooks{chains, scatterStarts});
    // One chain per spin: the rejected one and the accepted re-spin.
    QCOMPARE(chains, 2);
    QCOMPARE(scatterStarts, 1);

    // Only the accepted spin is booked: one game, one bet, its own win.
    QCOMPARE(s.gamesPlayed, before.gamesPlayed + 1);
    // 25 is a single spin's bet, so the rejected spin's bet and win left no mark on the meters.
    QCOMPARE(s.totalWagered, before.totalWagered + 25);
    QCOMPARE(s.totalWon, before.totalWon + s.spinWin);
    QCOMPARE(s.creditCoins, before.creditCoins - 25);
    // The reels show the accepted re-spin's stops, not the rejected spin's.
    for (int r = 1; r <= 5; ++r)
        QCOMPARE(s.reelStop[r], 3);
}

void TestRules::longChainOfRejections()
{
    // Hundreds of rejected big wins in a row, then a loss.
    MachineState s;
    s.machinePay = 4;
    s.creditCoins = 100;
    s.totalWon = 1;
    s.totalWagered = 1;
    ScriptedRng rng;
    // Each rejected spin takes five stops and one control draw of 0.99, which with machinePay 4
    // gives 4 and rejects.
    constexpr int kRejections = 800;
    for (int i = 0; i < kRejections; ++i) {
        rng.stops({1, 8, 1, 5, 9}); // scatters on every reel: 20 x 25
        rng.draws.push_back(0.99);
    }
    rng.stops({3, 3, 3, 3, 3});
    rng.draws.push_back(0.0);
    spinUntilAccepted(s, rng);
    QCOMPARE(s.gamesPlayed, 1);
    // One bet of 25 out of 100, however many spins were rejected before it.
    QCOMPARE(s.creditCoins, 75);
    QCOMPARE(s.reelStop[1], 3);
    // Every scripted draw was read; a spin reading more would have ended the run in uniform().
    QVERIFY(rng.draws.empty());
}

void TestRules::statisticsStepsFailAlone()
{
    MachineState s;
    s.betPerLine = 1;
    s.linesPlayed = 25;
    s.spinWin = 10;
    s.totalWon = 2147483640; // +10 overflows: that figure keeps its value
    s.totalWagered = 5;
    s.gamesPlayed = 7;
    s.creditCoins = 100;
    bookStatistics(s);
    QCOMPARE(s.totalWon, 2147483640);
    // Though totalWon could not take its 10, the bet of 25, the game count and the credit were
    // still booked.
    QCOMPARE(s.totalWagered, 30);
    QCOMPARE(s.gamesPlayed, 8);
    QCOMPARE(s.creditCoins, 75);
}

void TestRules::winSoundTable_data()
{
    QTest::addColumn<int>("win");
    QTest::addColumn<int>("sound");
    QTest::addColumn<int>("delay");
    // Each row is win, sound and delay; adjacent wins such as 200 and 201 or 600 and 601 mark
    // where one row of the table ends.
    const int rows[][3] = {{0, 0, 0},        {-5, 0, 0},       {1, 101, 2},    {5, 101, 2},    {6, 102, 2},
                           {15, 103, 2},     {16, 104, 5},     {30, 105, 5},   {40, 106, 5},   {50, 107, 10},
                           {51, 108, 12},    {120, 109, 26},   {150, 110, 26}, {200, 111, 26}, {201, 111, 25},
                           {450, 112, 25},   {451, 113, 30},   {600, 113, 30}, {601, 112, 50}, {1000, 112, 60},
                           {1001, 114, 130}, {50000, 114, 130}};
    for (const auto& r : rows)
        QTest::addRow("%d coins", r[0]) << r[0] << r[1] << r[2];
}

void TestRules::winSoundTable()
{
    QFETCH(int, win);
    QFETCH(int, sound);
    QFETCH(int, delay);
    const WinSound ws = winSoundFor(win);
    QCOMPARE(ws.sound, sound);
    // For wins giving sound 0, such as 0 and -5, the delay is not checked.
    if (sound)
        QCOMPARE(int(ws.delay), delay);
}

void TestRules::autoplayDelayAfterSpin()
{
    MachineState s;
    // Sound off: 2, and 20 more because the line flash is stopped at every spin.
    s.soundOn = 0;
    // Both wins give 22, and the second pass starts from 22, so with sound off the delay is set,
    // not added to.
    for (const std::int32_t win : {2000, 2}) {
        s.spinWin = win;
        QCOMPARE(settleWinSound(s, false), 0);
        QCOMPARE(s.autoplayDelay, 22);
    }
    // Sound on, a losing spin: the old delay plus 20.
    s.soundOn = -1;
    s.spinWin = 0;
    s.autoplayDelay = 7;
    QCOMPARE(settleWinSound(s, false), 0);
    QCOMPARE(s.autoplayDelay, 27);
    // Sound on, a win: its row plus 20, and its sound.
    s.spinWin = 16;
    QCOMPARE(settleWinSound(s, false), 104);
    // The win's row gives 5, plus 20 makes 25, which replaces the 27 from before rather than
    // adding to it.
    QCOMPARE(s.autoplayDelay, 25);
    // The addition that would pass 32767 is skipped.
    s.spinWin = 0;
    s.autoplayDelay = 32760;
    settleWinSound(s, false);
    // 32760 + 20 would exceed 32767, so the delay keeps its value.
    QCOMPARE(s.autoplayDelay, 32760);
    // While the line flash runs nothing is added.
    s.spinWin = 3;
    QCOMPARE(settleWinSound(s, true), 101);
    // A win of 3 takes its row's delay of 2 and gets no 20.
    QCOMPARE(s.autoplayDelay, 2);
}

void TestRules::animationPlan_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("firstPhase");
    QTest::addColumn<int>("stopPhase");
    QTest::addColumn<int>("firstWait");
    QTest::addColumn<QList<int>>("stopWaits");

    QTest::newRow("1") << 1 << 24 << 20 << 14 << QList<int>{14, 14, 14, 14};
    QTest::newRow("2") << 2 << 30 << 20 << 17 << QList<int>{18, 19, 20, 20};
    QTest::newRow("4") << 4 << 36 << 18 << 17 << QList<int>{19, 21, 22, 22};
    QTest::newRow("8") << 8 << 42 << 14 << 21 << QList<int>{23, 25, 26, 26};
    QTest::newRow("10") << 10 << 66 << 11 << 23 << QList<int>{25, 27, 28, 28};
    // Speeds other than 1, 2, 4, 8 and 10 take speed 1's plan, even 0 and the largest int16.
    QTest::newRow("3 animates as 1") << 3 << 24 << 20 << 14 << QList<int>{14, 14, 14, 14};
    QTest::newRow("0 animates as 1") << 0 << 24 << 20 << 14 << QList<int>{14, 14, 14, 14};
    QTest::newRow("32767 animates as 1") << 32767 << 24 << 20 << 14 << QList<int>{14, 14, 14, 14};
}

void TestRules::animationPlan()
{
    QFETCH(int, speed);
    QFETCH(int, firstPhase);
    QFETCH(int, stopPhase);
    QFETCH(int, firstWait);
    QFETCH(QList<int>, stopWaits);

    Indexed<std::int32_t, 1, 5> T;
    for (int r = 1; r <= 5; ++r)
        T[r] = -1875 * (r * 4);
    const auto plan = reelAnimationPlan(T, static_cast<std::int16_t>(speed));
    // At speed 1 that is 24 + 4 × 20 + 13 = 117 frames.
    QCOMPARE(int(plan.size()), firstPhase + 4 * stopPhase + 13);

    // The spin of all reels: reel 1 600 twips below the others, from T(1) - 4050 up.
    QCOMPARE(*plan[0].top[0], T[1] - 4050 + 600);
    QCOMPARE(*plan[0].top[4], T[1] - 4050);
    for (int i = 0; i < firstPhase; ++i) {
        QCOMPARE(plan[i].waitMs, firstWait);
        // top holds optional positions indexed from 0, so top[1] is reel 2; it must stay at or
        // below T(1) throughout the first phase.
        QVERIFY(*plan[i].top[1] <= T[1]);
    }
    // Each stopping phase starts with the landing sound and waits its delay.
    for (int r = 1; r <= 4; ++r) {
        // The stopping phase for reel r begins after the first phase and r - 1 earlier stopping
        // phases.
        const auto& first = plan[firstPhase + (r - 1) * stopPhase];
        QVERIFY(first.landingSound);
        QCOMPARE(first.waitMs, stopWaits[r - 1]);
    }
    // Five landing sounds: the four checked above and one more elsewhere in the plan.
    QCOMPARE(int(std::count_if(plan.begin(), plan.end(), [](auto& p) { return p.landingSound; })), 5);
}

void TestRules::animationLandsEveryReel()
{
    Indexed<std::int32_t, 1, 5> T;
    // Targets are 19, 15, 11, 7 and 3 stops down, none of them 0, so a reel never given a position
    // would keep last at 0 and fail.
    for (int r = 1; r <= 5; ++r)
        T[r] = -1875 * (23 - r * 4);
    for (std::int16_t speed : {1, 2, 4, 8, 10}) {
        const auto plan = reelAnimationPlan(T, speed);
        std::array<std::int32_t, 5> last{};
        for (const auto& p : plan)
            for (int r = 0; r < 5; ++r)
                if (p.top[r])
                    last[r] = *p.top[r];
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(last[r - 1], T[r]);
    }
}

// Coins are shown as dollars at 100 coins per dollar with trailing zeros dropped: 40 gives 0.4 and
// 1200 gives 12.
void TestRules::moneyText_data()
{
    QTest::addColumn<qint64>("coins");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "$ 0";
    QTest::newRow("5") << qint64(5) << "$ 0.05";
    QTest::newRow("40") << qint64(40) << "$ 0.4";
    QTest::newRow("1200") << qint64(1200) << "$ 12";
    QTest::newRow("1250") << qint64(1250) << "$ 12.5";
    QTest::newRow("125") << qint64(125) << "$ 1.25";
    QTest::newRow("-300") << qint64(-300) << "$ -3";
    // The smallest int32, -2147483648, gives -21474836.48.
    QTest::newRow("int32 min") << qint64(-2147483648LL) << "$ -21474836.48";
}

void TestRules::moneyText()
{
    QFETCH(qint64, coins);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(morvessa::moneyText(coins)), text);
}

void TestRules::checkedArithmetic()
{
    // 32760 + 7 = 32767 still fits in int16; one more would not.
    QCOMPARE(checkedAdd<std::int16_t>(std::int16_t(32760), 7), std::int16_t(32767));
    // step reports false when a checked operation inside it fails.
    QVERIFY(!step([] { checkedAdd<std::int16_t>(std::int16_t(32760), 8); }));
    QVERIFY(!step([] { checkedSub<std::int32_t>(std::int32_t(-2147483647), 2); }));
    // 200 × 200 = 40000 exceeds int16's 32767, the same value that checkedNarrow refuses.
    QVERIFY(!step([] { checkedMul<std::int16_t>(std::int16_t(200), std::int16_t(200)); }));
    QVERIFY(!step([] { checkedNarrow<std::int16_t>(40000); }));
    // Indexed<int, 1, 6> takes indices 1 to 6 through operator(), so 6 passes while 7 and 0 fail.
    Indexed<int, 1, 6> a;
    QVERIFY(step([&] { a(6) = 1; }));
    QVERIFY(!step([&] { a(7) = 1; }));
    QVERIFY(!step([&] { a(0) = 1; }));
}

// QTEST_GUILESS_MAIN runs these tests with no GUI application, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
