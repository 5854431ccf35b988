// The slot-math tool: the full-cycle figures against the game's own spin,
// the payout control's reweighting against seeded play, and the tool's table
// and JSON against each other.

#include "engine/outlook.h"
#include "engine/spin.h"
#include "par/parmath.h"
#include "par/report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <set>

using namespace morvessa;
using namespace morvessa::par;

namespace {

// A spin booked from scratch and scored by the game at one bet and line count.
MachineState playedSpin(const std::array<int, kReelCount>& stops, int lines, int betPerLine)
{
    // The book is cleared before any reel is booked. reelStop counts reels from 1, while the stops
    // array counts from 0, so reel 1 takes stops[0].
    MachineState s;
    clearBook(s);
    for (int reel = 1; reel <= kReelCount; ++reel) {
        s.reelStop[reel] = static_cast<std::int16_t>(stops[static_cast<std::size_t>(reel - 1)]);
        bookReel(s, reel, stops[static_cast<std::size_t>(reel - 1)]);
    }
    // Lines and bet are set before scoreSpin, because the test compares spinWin against bet times
    // the cycle's per-coin win.
    s.linesPlayed = static_cast<std::int16_t>(lines);
    s.betPerLine = static_cast<std::int16_t>(betPerLine);
    scoreSpin(s);
    return s;
}

// Four decimals, the form the terminal table's percentage cells are compared in.
QString fixed4(double v) { return QString::number(v, 'f', 4); }

// The row of the terminal table's first block that starts with `lines`.
QStringList tableRow(const QString& text, int lines)
{
    // Blank runs are skipped when a line is split. Only a line with exactly 9 cells counts as a
    // row: the line count and eight figures. An empty list means no such row, and callers check
    // for that.
    for (const QString& line : text.split('\n')) {
        const QStringList cells = line.split(' ', Qt::SkipEmptyParts);
        if (cells.size() == 9 && cells[0] == QString::number(lines))
            return cells;
    }
    return {};
}

// The row of the payout-setting block that starts with `lines`.
QStringList settingsRow(const QString& text, int lines)
{
    for (const QString& line : text.split('\n')) {
        const QStringList cells = line.split(' ', Qt::SkipEmptyParts);
        // A settings row holds the line count, then three cells for each setting.
        // jsonCarriesTheTable reads the first two of each three, at 1+3k and 2+3k.
        if (cells.size() == 1 + 3 * int(kPaySettings.size()) && cells[0] == QString::number(lines))
            return cells;
    }
    return {};
}

} // namespace

class TestPar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cycleMatchesPlayedSpins_data();
    void cycleMatchesPlayedSpins();
    void fullCycle_data();
    void fullCycle();
    void moreLinesNeverPayLess();
    void payoutSettings_data();
    void payoutSettings();
    void bigWinIsTheSameAtEveryBet_data();
    void bigWinIsTheSameAtEveryBet();
    void outlookMatchesTheTable_data();
    void outlookMatchesTheTable();
    void simulationFallsInsideItsInterval_data();
    void simulationFallsInsideItsInterval();
    void jsonCarriesTheTable();
    void toolPrintsTheTable();
    void toolPrintsJson();
    void toolSimulates();
    void toolRejectsBadArguments_data();
    void toolRejectsBadArguments();

private:
    // Built once in initTestCase, then only read by every test that follows, so the full cycle is
    // counted a single time.
    ExactTable m_table;
};

// The tool runs below are given --threads 2 as well, and their output must match text and JSON
// made from this table.
void TestPar::initTestCase() { m_table = exactTable(2); }

void TestPar::cycleMatchesPlayedSpins_data()
{
    QTest::addColumn<int>("stop1");
    QTest::addColumn<int>("stop2");
    QTest::addColumn<int>("bet");
    // Reel 2 shows its Wild at stops 1 and 2; the rest are spread over the strip.
    QTest::newRow("1-1 bet 1") << 1 << 1 << 1;
    QTest::newRow("9-2 bet 20") << 9 << 2 << 20;
    QTest::newRow("14-8 bet 3") << 14 << 8 << 3;
    QTest::newRow("22-22 bet 5") << 22 << 22 << 5;
}

// For each pair of first-reel and second-reel stops, the cycle's per-coin wins must equal what the
// game pays. This is checked at every line choice and the row's bet.
void TestPar::cycleMatchesPlayedSpins()
{
    QFETCH(int, stop1);
    QFETCH(int, stop2);
    QFETCH(int, bet);

    // Every combination the cycle visits from this pair, against a spin booked
    // from scratch and scored by the game with the line count and bet played.
    std::set<std::array<int, kReelCount>> seen;
    // mismatches counts every disagreement, but only the first is described in first. elsewhere
    // counts visits whose first two stops differ from the pair asked for.
    int mismatches = 0;
    int elsewhere = 0;
    QString first;
    enumeratePair(stop1, stop2, [&](const std::array<int, kReelCount>& stops, const ComboWins& wins) {
        seen.insert(stops);
        // A bool adds 0 or 1, so any visit outside the fixed pair makes elsewhere nonzero.
        elsewhere += stops[0] != stop1 || stops[1] != stop2;
        for (int i = 0; i < kLineChoiceCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const MachineState s = playedSpin(stops, kLineChoices[at], bet);
            // A spin agrees when its total is bet times the cycle's win, when scatterPaid matches
            // a nonzero scatter share, and when the scatter share is no larger than the whole win.
            const bool same = s.spinWin == bet * wins.win[at] && s.scatterPaid == (wins.scatter[at] > 0)
                && wins.scatter[at] <= wins.win[at];
            // The post-increment sees 0 only on the first mismatch, so later ones do not overwrite
            // the message.
            if (!same && mismatches++ == 0)
                first = QString("stops %1 %2 %3 %4 %5, %6 lines: played %7, cycle %8 (scatters %9)")
                            .arg(stops[0])
                            .arg(stops[1])
                            .arg(stops[2])
                            .arg(stops[3])
                            .arg(stops[4])
                            .arg(kLineChoices[at])
                            .arg(s.spinWin)
                            .arg(bet * wins.win[at])
                            .arg(bet * wins.scatter[at]);
        }
    });
    QVERIFY2(mismatches == 0, qPrintable(first));
    // The set drops repeats. With elsewhere at zero, this size means the three free reels reached
    // kStopCount cubed distinct arrays of stops.
    QCOMPARE(int(seen.size()), kStopCount * kStopCount * kStopCount);
    QCOMPARE(elsewhere, 0);
}

void TestPar::fullCycle_data()
{
    QTest::addColumn<int>("lines");
    for (int lines : kLineChoices)
        QTest::addRow("%d lines", lines) << lines;
}

void TestPar::fullCycle()
{
    QFETCH(int, lines);
    // lineChoiceIndex turns a line count into its position in byLines.
    const LineFigures& f = m_table.byLines[static_cast<std::size_t>(lineChoiceIndex(lines))];
    const Tally& t = f.tally;
    QCOMPARE(f.lines, lines);
    QCOMPARE(t.combinations, kCombinations);
    // On one line every win is above 1.5 x the bet: the smallest pays 2.
    QVERIFY(t.bigCount > 0 && t.bigCount <= t.hits && t.hits < t.combinations);
    // Every big win is at least the one-coin threshold, so their sum is at least count times
    // threshold.
    QVERIFY(t.bigSum >= t.bigCount * bigWinThreshold(lines, 1));
    // Big wins are a subset of all wins, so their squares cannot add up to more.
    QVERIFY(t.bigSumSquares <= t.sumSquares);

    // Scatters pay on the total bet, so their share of it is the same at every
    // line count.
    const Tally& one = m_table.byLines[0].tally;
    // The check treats byLines[0] as the one-line row: the scatter sum at `lines` must be exactly
    // lines times it.
    QCOMPARE(t.scatterSum, one.scatterSum * lines);

    // The largest win is what the game pays at the stops recorded for it.
    const MachineState s = playedSpin(t.maxWinStops, lines, 1);
    QCOMPARE(s.spinWin, t.maxWin);
}

void TestPar::moreLinesNeverPayLess()
{
    // A spin pays at least as much on more lines per coin bet per line, as
    // every line pays the same whether or not others are played.
    for (std::size_t i = 1; i < kLineChoiceCount; ++i) {
        // Neighbouring rows are compared: line sum and hits must rise strictly, while the top win
        // may stay equal.
        const Tally& fewer = m_table.byLines[i - 1].tally;
        const Tally& more = m_table.byLines[i].tally;
        QVERIFY(more.lineSum > fewer.lineSum);
        QVERIFY(more.hits > fewer.hits);
        QVERIFY(more.maxWin >= fewer.maxWin);
    }
}

void TestPar::payoutSettings_data() { fullCycle_data(); }

void TestPar::payoutSettings()
{
    QFETCH(int, lines);
    const LineFigures& f = m_table.byLines[static_cast<std::size_t>(lineChoiceIndex(lines))];

    // A setting of 1 keeps every win: the reels' own figures.
    const Controlled all = f.controlled(1);
    QVERIFY(std::abs(all.rtp - f.rtp()) < 1e-12);
    QVERIFY(std::abs(all.hitFrequency - f.hitFrequency()) < 1e-12);
    QVERIFY(std::abs(all.sdPerBet - f.sdPerBet()) < 1e-9);
    QCOMPARE(all.spinsPerResult, 1.0);

    // The tighter the setting, the less comes back and the more spins are
    // thrown away; with every big win gone only the small ones remain.
    const Tally& t = f.tally;
    // This is the return per coin bet per line when every big win is removed from both pays and
    // combinations. For example, pays of 900 over 100 combinations, 2 of them big and summing 500,
    // on 10 lines give (900-500)/98/10, about 0.408.
    const double smallOnly = double(t.lineSum + t.scatterSum - t.bigSum) / double(t.combinations - t.bigCount) / lines;
    double looser = all.rtp;
    double spins = 1.0;
    // looser and spins carry the previous setting's figures. Each tighter setting must return less
    // than the one before, yet more than smallOnly, and must discard more spins.
    for (int pay : {2, 3, 4}) {
        const Controlled c = f.controlled(pay);
        QVERIFY2(c.rtp < looser && c.rtp > smallOnly, qPrintable(QString("setting %1").arg(pay)));
        QVERIFY(c.spinsPerResult > spins);
        looser = c.rtp;
        spins = c.spinsPerResult;
    }
}

void TestPar::bigWinIsTheSameAtEveryBet_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("bet");
    for (int lines : kLineChoices)
        for (int bet : {1, 2, 3, 5, 10, 20})
            QTest::addRow("%d lines bet %d", lines, bet) << lines << bet;
}

void TestPar::bigWinIsTheSameAtEveryBet()
{
    QFETCH(int, lines);
    QFETCH(int, bet);
    // Wins come in whole multiples of the bet per line, so the control sends
    // back the same wins per coin at every bet.
    const std::int32_t perCoin = bigWinThreshold(lines, 1);
    const std::int32_t coins = bigWinThreshold(lines, bet);
    QVERIFY(bet * (perCoin - 1) < coins);
    QVERIFY(bet * perCoin >= coins);
    // The threshold per coin is always above the line count, so a big win is more than the whole
    // bet.
    QVERIFY(perCoin > lines);
}

void TestPar::outlookMatchesTheTable_data() { fullCycle_data(); }

void TestPar::outlookMatchesTheTable()
{
    QFETCH(int, lines);
    // The outlook's reel-by-reel count against the table's combination by
    // combination one: the same sums, and the same return and spread after
    // the payout control at every setting.
    const LineFigures& f = m_table.byLines[static_cast<std::size_t>(lineChoiceIndex(lines))];
    const Tally& t = f.tally;
    // count is indexed by win per coin, so index w holds how many combinations pay w. Scatters are
    // folded in, which is why lineSum is compared with line and scatter sums together.
    const outlook::CycleWins wins = outlook::cycleWins(lines);
    const std::int32_t big = bigWinThreshold(lines, 1);
    Tally counted;
    for (std::size_t w = 0; w < wins.count.size(); ++w) {
        const std::int64_t c = wins.count[w];
        const auto win = static_cast<std::int64_t>(w);
        counted.combinations += c;
        counted.hits += w != 0 ? c : 0;
        counted.lineSum += c * win;
        counted.sumSquares += c * win * win;
        counted.bigCount += win >= big ? c : 0;
        counted.bigSum += win >= big ? c * win : 0;
        counted.bigSumSquares += win >= big ? c * win * win : 0;
        // w rises through the loop, so the last nonzero count leaves the largest win in maxWin.
        if (c != 0)
            counted.maxWin = static_cast<std::int32_t>(win);
    }
    QCOMPARE(counted.combinations, t.combinations);
    QCOMPARE(counted.hits, t.hits);
    QCOMPARE(counted.lineSum, t.lineSum + t.scatterSum);
    QCOMPARE(counted.sumSquares, t.sumSquares);
    QCOMPARE(counted.bigCount, t.bigCount);
    QCOMPARE(counted.bigSum, t.bigSum);
    QCOMPARE(counted.bigSumSquares, t.bigSumSquares);
    QCOMPARE(counted.maxWin, t.maxWin);
    for (int pay : kPaySettings) {
        const Controlled c = f.controlled(pay);
        // Bets 1 and 20 must give the same return and the same spread per line. So varianceWin, as
        // compared here, does not scale with the bet.
        for (int bet : {1, 20}) {
            const outlook::SpinOutlook spin = outlook::spinOutlook(wins, bet, pay);
            // Tolerances are relative, 1e-12 of the exact figure, so they hold whatever the
            // figure's size.
            QVERIFY2(std::abs(spin.returnToPlayer() - c.rtp) <= 1e-12 * c.rtp,
                     qPrintable(QString("setting %1: %2 against %3")
                                    .arg(pay)
                                    .arg(spin.returnToPlayer(), 0, 'g', 17)
                                    .arg(c.rtp, 0, 'g', 17)));
            QVERIFY(std::abs(std::sqrt(spin.varianceWin) / lines - c.sdPerBet) <= 1e-12 * c.sdPerBet);
            QVERIFY(std::abs(spin.attemptsPerSpin - c.spinsPerResult) <= 1e-12 * c.spinsPerResult);
        }
    }
}

void TestPar::simulationFallsInsideItsInterval_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pay");
    QTest::addColumn<int>("bet");
    QTest::addColumn<qint64>("spins");
    QTest::addColumn<quint64>("seed");
    QTest::newRow("25 lines, Realistic") << 25 << 4 << 1 << qint64(300000) << quint64(1);
    QTest::newRow("5 lines, Looser, bet 10") << 5 << 2 << 10 << qint64(300000) << quint64(2);
    QTest::newRow("10 lines, Loose") << 10 << 3 << 1 << qint64(300000) << quint64(3);
    QTest::newRow("15 lines, every win kept") << 15 << 1 << 2 << qint64(300000) << quint64(4);
}

void TestPar::simulationFallsInsideItsInterval()
{
    QFETCH(int, lines);
    QFETCH(int, pay);
    QFETCH(int, bet);
    QFETCH(qint64, spins);
    QFETCH(quint64, seed);

    // A fixed seed makes each row's outcome repeatable. attempts counts spins the control threw
    // away as well, so it is at least spins.
    const Simulation sim =
        simulate({.spins = spins, .seed = seed, .lines = lines, .machinePay = pay, .betPerLine = bet});
    const Controlled exact = m_table.byLines[static_cast<std::size_t>(lineChoiceIndex(lines))].controlled(pay);
    QCOMPARE(sim.spins, spins);
    QVERIFY(sim.attempts >= spins);
    // The exact return must lie inside the simulation's own 95 % interval.
    QVERIFY2(sim.lower95() <= exact.rtp && exact.rtp <= sim.upper95(),
             qPrintable(QString("exact %1 outside [%2, %3]").arg(exact.rtp).arg(sim.lower95()).arg(sim.upper95())));
    const double h = exact.hitFrequency;
    // Hit frequency may stray by 1.96 binomial standard errors. At h 0.3 over 300000 spins, that
    // is 1.96 * sqrt(0.21/300000), about 0.0016.
    QVERIFY2(std::abs(sim.hitFrequency() - h) <= 1.96 * std::sqrt(h * (1 - h) / double(spins)),
             qPrintable(QString("hit frequency %1, exact %2").arg(sim.hitFrequency()).arg(h)));
}

void TestPar::jsonCarriesTheTable()
{
    const QString text = QString::fromStdString(exactText(m_table));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(exactJson(m_table)), &error);
    QVERIFY2(!doc.isNull(), qPrintable(error.errorString()));
    QCOMPARE(doc["combinations"].toInteger(), kCombinations);
    const QJsonArray rows = doc["lines"].toArray();
    QCOMPARE(rows.size(), kLineChoiceCount);

    // Each JSON row finds its text row and its exact figures through the line count it carries.
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        const int lines = row["lines"].toInt();
        const LineFigures& f = m_table.byLines[static_cast<std::size_t>(lineChoiceIndex(lines))];
        QCOMPARE(row["rtpPercent"].toDouble(), 100.0 * f.rtp());
        QCOMPARE(row["tally"]["bigSum"].toInteger(), f.tally.bigSum);

        const QStringList cells = tableRow(text, lines);
        QVERIFY2(!cells.isEmpty(), qPrintable(QString("no row for %1 lines").arg(lines)));
        const char* keys[] = {"rtpPercent", "linePaysPercent", "scatterPaysPercent", "hitFrequencyPercent",
                              "bigWinPercent"};
        // Cells 1 to 5 are four-decimal percentages in key order. Cells 6 and 8 have two decimals,
        // and cell 7 is a whole number of coins.
        for (int c = 0; c < 5; ++c)
            QCOMPARE(cells[c + 1], fixed4(row[keys[c]].toDouble()));
        QCOMPARE(cells[6], QString::number(row["sdPerTotalBet"].toDouble(), 'f', 2));
        QCOMPARE(cells[7], QString::number(row["maxWinPerCoin"].toInt()));
        QCOMPARE(cells[8], QString::number(row["maxWinTotalBets"].toDouble(), 'f', 2));

        const QStringList controlled = settingsRow(text, lines);
        QVERIFY(!controlled.isEmpty());
        const QJsonArray settings = row["paySettings"].toArray();
        QCOMPARE(settings.size(), int(kPaySettings.size()));
        // JSON settings come in kPaySettings order, so k picks both the setting and its cells in
        // the text row.
        for (int k = 0; k < settings.size(); ++k) {
            const QJsonObject setting = settings[k].toObject();
            QCOMPARE(setting["machinePay"].toInt(), kPaySettings[static_cast<std::size_t>(k)]);
            QCOMPARE(controlled[1 + 3 * k], fixed4(setting["rtpPercent"].toDouble()));
            QCOMPARE(controlled[2 + 3 * k], QString::number(setting["hitFrequencyPercent"].toDouble(), 'f', 2));
            QCOMPARE(setting["rtpPercent"].toDouble(), 100.0 * f.controlled(setting["machinePay"].toInt()).rtp);
        }
    }
}

// The tool as a player runs it, one process per output so that each keeps
// its own time limit under the sanitizers.
namespace {
// Returns empty on timeout, crash or nonzero exit, so callers need only check for empty output. In
// toolSimulates, an empty output parses to a document that is not an object.
QByteArray runTool(const QStringList& arguments)
{
    QProcess tool;
    // The tool's path comes from the MORVESSA_PAR_TOOL macro.
    tool.start(MORVESSA_PAR_TOOL, arguments);
    if (!tool.waitForFinished(110000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}
} // namespace

void TestPar::toolPrintsTheTable()
{
    const QByteArray out = runTool({"--threads", "2"});
    QVERIFY(!out.isEmpty());
    // The decoded output must match the in-process text exactly, with the same counting and
    // formatting.
    QCOMPARE(QString::fromUtf8(out), QString::fromStdString(exactText(m_table)));
}

void TestPar::toolPrintsJson()
{
    const QByteArray out = runTool({"--json", "--threads", "2"});
    QVERIFY(!out.isEmpty());
    QCOMPARE(QString::fromUtf8(out), QString::fromStdString(exactJson(m_table)));
}

void TestPar::toolSimulates()
{
    const QByteArray out =
        runTool({"--simulate", "20000", "--seed", "9", "--lines", "10", "--pay", "3", "--json", "--threads", "2"});
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    QVERIFY(doc.isObject());
    QCOMPARE(doc["spins"].toInteger(), 20000);
    QCOMPARE(doc["lines"].toInt(), 10);
    QCOMPARE(doc["machinePay"].toInt(), 3);
    // This relies on byLines[2] being the 10-line row, the same line count the tool was given.
    QCOMPARE(doc["exactRtpPercent"].toDouble(), 100.0 * m_table.byLines[2].controlled(3).rtp);
    // Same seed, spins, lines and setting, with bet 1 because no --bet was passed. So the tool's
    // simulation must reproduce this one, and its rtp and lower bound must match.
    const Simulation sim = simulate({.spins = 20000, .seed = 9, .lines = 10, .machinePay = 3, .betPerLine = 1});
    QCOMPARE(doc["rtpPercent"].toDouble(), 100.0 * sim.rtp());
    const QJsonArray ci = doc["ci95Percent"].toArray();
    QCOMPARE(ci.size(), 2);
    QCOMPARE(ci[0].toDouble(), 100.0 * sim.lower95());
}

void TestPar::toolRejectsBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("lines not offered") << QStringList{"--simulate", "100", "--lines", "7"};
    QTest::newRow("setting not offered") << QStringList{"--simulate", "100", "--pay", "1"};
    QTest::newRow("bet not offered") << QStringList{"--simulate", "100", "--bet", "4"};
    QTest::newRow("spins not a number") << QStringList{"--simulate", "many"};
    QTest::newRow("missing value") << QStringList{"--simulate"};
    QTest::newRow("unknown option") << QStringList{"--fast"};
}

void TestPar::toolRejectsBadArguments()
{
    QFETCH(QStringList, arguments);
    QProcess tool;
    tool.start(MORVESSA_PAR_TOOL, arguments);
    // A tool that never finishes fails here, not in the exit checks that follow.
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    // Each bad argument must end the tool normally with exit code 2. It must print nothing to
    // standard output and mention usage on standard error.
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardOutput().isEmpty());
    QVERIFY(tool.readAllStandardError().contains("usage"));
}

QTEST_GUILESS_MAIN(TestPar)
#include "test_par.moc"
