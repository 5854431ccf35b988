// The win presentation's rules: payline geometry, the line-flashing sequence,
// the scatter and wild frames, and the rolling win meter.

#include "presentation/paylines.h"
#include "presentation/wincounter.h"
#include "presentation/winpresentation.h"

#include <QTest>

using namespace morvessa;

namespace {

// Marks each listed line as won, with lineWon holding the line's own number so it is nonzero, and
// lineMatchCount holding how many symbols matched from reel 1. spinWin is set nonzero as well, and
// every other field keeps its default.
MachineState winningLines(std::initializer_list<std::pair<int, int>> lines)
{
    MachineState s;
    for (auto [line, count] : lines) {
        s.lineWon[line] = static_cast<std::int16_t>(line);
        s.lineMatchCount[line] = static_cast<std::int16_t>(count);
    }
    s.spinWin = 10;
    return s;
}

// Height of a payline's polyline at x, from the segment that spans x.
std::optional<double> heightAt(const PaylineDrawing& d, double x)
{
    // Walks the segments in order and interpolates on the first one whose x-range contains x. For
    // example, the segment (0,100)-(200,300) at x = 50 gives 100 + 200 * 50 / 200 = 150.
    for (int k = 0; k < d.segmentCount; ++k) {
        const auto& seg = d.segments[static_cast<std::size_t>(k)];
        const double x1 = seg[0], y1 = seg[1], x2 = seg[2], y2 = seg[3];
        // A vertical segment (x1 == x2) is skipped, because the interpolation would divide by
        // zero.
        if (x >= std::min(x1, x2) && x <= std::max(x1, x2) && x1 != x2)
            return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
    }
    // No segment spans x, and the caller reports this as a failure for that reel.
    return std::nullopt;
}

} // namespace

class TestPresentation : public QObject {
    Q_OBJECT
private slots:
    void polylinesCrossTheirRows();
    void boxesAreTheLinesCells();
    void oneLineTickByTick();
    void twoLinesFromProgramStart();
    void interruptedLineWaitsForCycleEnd();
    void wildKeepsBoxVisibleInHideTicks();
    void cycleEndAloneWhenNothingWon();
    void scatterFramesAndResume();
    void wildFramesAndResume();
    void wildStopsWithoutWin();
    void autoplayClock();
    void winCounter_data();
    void winCounter();
    void winCounterShowsAtOnce_data();
    void winCounterShowsAtOnce();
};

void TestPresentation::polylinesCrossTheirRows()
{
    for (int line = 1; line <= 25; ++line) {
        const PaylineDrawing& d = paylineDrawing(line);
        for (int reel = 1; reel <= 5; ++reel) {
            // The middle of reel's column. Each payline must pass through its own row there.
            const double centre = kViewportLeft[reel - 1] + kCellTwips / 2.0;
            const auto y = heightAt(d, centre);
            QVERIFY2(y.has_value(), qPrintable(QStringLiteral("line %1 reel %2").arg(line).arg(reel)));
            const int row = static_cast<int>(paylineRow(line, reel));
            const double top = kViewportTop + row * kCellTwips;
            // Both edges are included, so a line drawn on the boundary between two cells still
            // passes.
            QVERIFY2(*y >= top && *y <= top + kCellTwips,
                     qPrintable(QStringLiteral("line %1 reel %2 at %3").arg(line).arg(reel).arg(*y)));
        }
    }
}

void TestPresentation::boxesAreTheLinesCells()
{
    // boxes is indexed from 0 by reel and must name the same cell that cellNumber gives for the
    // line's row on that reel.
    for (int line = 1; line <= 25; ++line)
        for (int reel = 1; reel <= 5; ++reel)
            QCOMPARE(int(paylineDrawing(line).boxes[reel - 1]), cellNumber(reel, paylineRow(line, reel)));
}

void TestPresentation::oneLineTickByTick()
{
    MachineState s = winningLines({{7, 3}});
    // First cycle after program start: five ticks, show first.
    const bool shows[5] = {true, false, true, false, true};
    for (int t = 0; t < 5; ++t) {
        const LineFlashStep step = lineFlashTick(s);
        QCOMPARE(step.line, 7);
        QCOMPARE(step.show, shows[t]);
        for (int box = 1; box <= 15; ++box) {
            // With three matching symbols, only the cells of reels 1 to 3 are touched. The other
            // boxes come back empty rather than false.
            const bool onLine = box == 3 || box == 4 || box == 8;
            QCOMPARE(step.box[box].has_value(), onLine);
            if (onLine)
                QCOMPARE(*step.box[box], shows[t]);
        }
    }
    QCOMPARE(lineFlashTick(s).line, 0); // cycle end
    QCOMPARE(s.lineFlashCount[7], 1);
    // Later cycles: four ticks, show first again.
    for (int t = 0; t < 4; ++t) {
        const LineFlashStep step = lineFlashTick(s);
        QCOMPARE(step.line, 7);
        QCOMPARE(step.show, t % 2 == 0);
    }
    QCOMPARE(lineFlashTick(s).line, 0);
}

void TestPresentation::twoLinesFromProgramStart()
{
    MachineState s = winningLines({{2, 3}, {14, 4}});
    const int lines[15] = {2, 2, 2, 2, 2, 14, 14, 14, 14, 14, 0, 2, 2, 2, 2};
    const bool shows[15] = {true, false, true,  false, true,  false, true, false,
                            true, false, false, true,  false, true,  false};
    for (int t = 0; t < 15; ++t) {
        const LineFlashStep step = lineFlashTick(s);
        QCOMPARE(step.line, lines[t]);
        if (lines[t])
            QCOMPARE(step.show, shows[t]);
    }
}

void TestPresentation::interruptedLineWaitsForCycleEnd()
{
    // Line 3 had its fifth tick when a spin stopped the flashing; the new
    // spin wins lines 3 and 9: line 3 waits until the cycle ends.
    MachineState s = winningLines({{3, 3}, {9, 3}});
    s.lineFlashCount[3] = 5;
    for (int t = 0; t < 5; ++t)
        QCOMPARE(lineFlashTick(s).line, 9);
    QCOMPARE(lineFlashTick(s).line, 0);
    QCOMPARE(lineFlashTick(s).line, 3);
}

void TestPresentation::wildKeepsBoxVisibleInHideTicks()
{
    // A Wild in the top cell of reel 3 (box 7); line 3 wins along the bottom.
    MachineState s = winningLines({{3, 4}});
    // wildCell is indexed by reel and holds the box of that reel's Wild.
    s.wildCell[3] = 7;
    lineFlashTick(s); // show
    const LineFlashStep hide = lineFlashTick(s);
    QVERIFY(!hide.show);
    // In a hide tick the checked line boxes come back false, except the one on reel 3, which stays
    // true.
    QCOMPARE(hide.box[3], std::optional<bool>(false));
    QCOMPARE(hide.box[4], std::optional<bool>(false));
    QCOMPARE(hide.box[9], std::optional<bool>(true)); // reel 3 holds the Wild
    QCOMPARE(hide.box[10], std::optional<bool>(false));
    QVERIFY(!hide.box[15].has_value()); // four symbols: reel 5 untouched
}

void TestPresentation::cycleEndAloneWhenNothingWon()
{
    MachineState s;
    // With nothing won, each tick is a lone cycle end. In autoplay each one still adds to
    // autoplayTicks, and flashPhase never moves off 0.
    for (int t = 0; t < 3; ++t)
        QCOMPARE(lineFlashTick(s, true).line, 0);
    QCOMPARE(s.autoplayTicks, 3);
    QCOMPARE(s.flashPhase, 0);
}

void TestPresentation::scatterFramesAndResume()
{
    MachineState s;
    s.scatterCell[1] = 2;
    s.scatterCell[3] = 9;
    s.scatterCell[5] = 13;
    // Only boxes belonging to the reel count. Reel 2 is therefore reported as 0 in the boxes
    // array, like reel 4, which has no scatter.
    s.scatterCell[2] = 1; // not one of reel 2's boxes: ignored
    // The frames climb from 1 to 11, fall back to 4, then jump to 1, for 19 ticks in all.
    const int expected[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 10, 9, 8, 7, 6, 5, 4, 1};
    for (int t = 0; t < 19; ++t) {
        const ScatterStep step = scatterTick(s);
        QCOMPARE(step.frame, expected[t]);
        QCOMPARE(step.boxes, (std::array<int, 5>{2, 0, 9, 0, 13}));
    }
    // A later scatter win goes on from where this one stopped.
    QCOMPARE(scatterTick(s).frame, 2);
}

void TestPresentation::wildFramesAndResume()
{
    MachineState s;
    s.spinWin = 5;
    s.wildCell[3] = 7;
    // A box outside reel 4 is rejected, so only reel 3 is flagged in every step.
    s.wildCell[4] = 3; // a box of another reel: reel 4 is left alone
    std::vector<int> frames;
    for (int t = 0; t < 23; ++t) {
        const WildStep step = wildTick(s, true);
        frames.push_back(step.frame);
        QCOMPARE(step.reel, (std::array<bool, 5>{false, false, true, false, false}));
    }
    // The frames go 1 to 12 and back to 1, for 23 ticks in all. The next call goes on from frame 2
    // instead of restarting.
    const std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    QCOMPARE(frames, expected);
    QCOMPARE(wildTick(s, true).frame, 2);
    // Reel 4's boxes come back in this order, not sorted.
    QCOMPARE(wildBoxesOfReel(4), (std::array<int, 3>{11, 12, 10}));
}

void TestPresentation::wildStopsWithoutWin()
{
    MachineState s;
    s.wildFrame = 4;
    s.wildCell[2] = 5;
    // With no win, the step asks to stop and wildFrame keeps its value of 4.
    const WildStep step = wildTick(s, false);
    QVERIFY(step.stop);
    QCOMPARE(s.wildFrame, 4);
}

void TestPresentation::autoplayClock()
{
    MachineState s;
    s.spinWin = 5;
    // When both flags are true, wildTick leaves the autoplay clock alone. When the win flag is
    // false and autoplay is on, it adds one tick.
    wildTick(s, true, true); // the line flash counts while it runs
    QCOMPARE(s.autoplayTicks, 0);
    wildTick(s, false, true);
    QCOMPARE(s.autoplayTicks, 1);
    // The scatter tick and the line-flash tick each add one in autoplay, bringing the count from 1
    // to 3.
    scatterTick(s, true);
    lineFlashTick(s, true);
    QCOMPARE(s.autoplayTicks, 3);
    // Without autoplay nothing counts.
    scatterTick(s, false);
    wildTick(s, false, false);
    lineFlashTick(s, false);
    QCOMPARE(s.autoplayTicks, 3);
}

void TestPresentation::winCounter_data()
{
    // ticks is how many calls it takes to complete. firstShown pins only the first few values
    // shown.
    QTest::addColumn<int>("win");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("firstShown");
    // Up to 452 the meter counts by one each tick. Larger wins finish in fewer ticks than their
    // value (1000 in 636, 5000 in 721), so only an opening prefix of 1 or 1, 2 is fixed.
    QTest::newRow("3") << 3 << 3 << QList<int>{1, 2, 3};
    QTest::newRow("452") << 452 << 452 << QList<int>{1, 2, 3};
    QTest::newRow("1000") << 1000 << 636 << QList<int>{1, 2};
    QTest::newRow("2000") << 2000 << 691 << QList<int>{1};
    QTest::newRow("5000") << 5000 << 721 << QList<int>{1};
}

void TestPresentation::winCounter()
{
    QFETCH(int, win);
    QFETCH(int, ticks);
    QFETCH(QList<int>, firstShown);
    MachineState s;
    // Rolling mode is on, and the meter starts from step 1.
    s.winRollMode = 1;
    s.spinWin = win;
    s.winCounterStep = 1;
    int tick = 0;
    int previous = 0;
    for (;;) {
        const WinCounterTick t = winCounterTick(s);
        ++tick;
        // The prefix check skips the final tick, where completion is checked instead. For a win of
        // 3, the third value is checked by the complete branch.
        if (tick <= firstShown.size() && tick < ticks)
            QCOMPARE(t.shown, firstShown[tick - 1]);
        // Each tick shows strictly more than the last and never more than the win.
        QVERIFY(t.shown > previous && t.shown <= win);
        previous = t.shown;
        if (t.complete) {
            QCOMPARE(t.shown, win);
            break;
        }
        // Stops a meter that never completes from looping forever.
        QVERIFY(tick < 10000);
    }
    QCOMPARE(tick, ticks);
    // After completion the counter is reset to 0.
    QCOMPARE(s.winCounter, 0);
}

void TestPresentation::winCounterShowsAtOnce_data()
{
    QTest::addColumn<int>("rollMode");
    QTest::addColumn<bool>("autoplay");
    // Both cases must show the whole win on the first tick, whether rolling is off or autoplay is
    // on.
    QTest::newRow("option off") << 0 << false;
    QTest::newRow("autoplay on") << 1 << true;
}

void TestPresentation::winCounterShowsAtOnce()
{
    QFETCH(int, rollMode);
    QFETCH(bool, autoplay);
    MachineState s;
    s.winRollMode = static_cast<std::int16_t>(rollMode);
    s.spinWin = 2000;
    s.winCounterStep = 1;
    const WinCounterTick t = winCounterTick(s, autoplay);
    QVERIFY(t.complete);
    QCOMPARE(t.shown, 2000);
}

QTEST_GUILESS_MAIN(TestPresentation)
#include "test_presentation.moc"
