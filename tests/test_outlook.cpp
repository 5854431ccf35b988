// The session outlook: the one-spin distribution against the game's own
// scoring and its spin chain, sessions against brute-force convolution,
// played sessions and the normal approximation, the bankroll walk against
// its definition, and morvessa-par --outlook against the library.

#include "engine/fft.h"
#include "engine/outlook.h"
#include "engine/random.h"
#include "par/outlookreport.h"
#include "par/parmath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <map>
#include <stdexcept>
#include <numbers>
#include <numeric>

using namespace morvessa;
using namespace morvessa::outlook;

Q_DECLARE_METATYPE(std::vector<morvessa::outlook::PlayedSpins>)

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Draws a spin's win per coin bet per line from its distribution in constant
// time (Walker's alias method), for sessions by the hundred thousand.
class WinSampler {
public:
    explicit WinSampler(const std::vector<double>& p)
        : m_keep(p.size())
        , m_alias(p.size())
    {
        const std::size_t n = p.size();
        std::vector<double> scaled(n);
        std::vector<std::size_t> small, large;
        const double total = std::accumulate(p.begin(), p.end(), 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            scaled[i] = p[i] / total * static_cast<double>(n);
            (scaled[i] < 1.0 ? small : large).push_back(i);
        }
        while (!small.empty() && !large.empty()) {
            const std::size_t s = small.back(), l = large.back();
            small.pop_back();
            m_keep[s] = scaled[s];
            m_alias[s] = l;
            scaled[l] -= 1.0 - scaled[s];
            if (scaled[l] < 1.0) {
                large.pop_back();
                small.push_back(l);
            }
        }
        for (std::size_t i : small)
            m_keep[i] = 1.0;
        for (std::size_t i : large)
            m_keep[i] = 1.0;
    }

    std::int64_t draw(RandomSource& rng) const
    {
        const double u = rng.uniform() * static_cast<double>(m_keep.size());
        const auto i = static_cast<std::size_t>(u);
        return static_cast<std::int64_t>(u - static_cast<double>(i) < m_keep[i] ? i : m_alias[i]);
    }

private:
    std::vector<double> m_keep;
    std::vector<std::size_t> m_alias;
};

// Exact percentiles against the empirical distribution of `samples`: the
// sample CDF just below and at each exact percentile must bracket its level
// within `z` standard errors of a proportion.
QString percentilesAgree(const SessionOutlook& exact, std::vector<std::int64_t> samples, double z)
{
    std::sort(samples.begin(), samples.end());
    const double n = static_cast<double>(samples.size());
    const auto cdf = [&](std::int64_t x) {
        return static_cast<double>(std::upper_bound(samples.begin(), samples.end(), x) - samples.begin()) / n;
    };
    for (double q : {0.01, 0.05, 0.25, 0.50, 0.75, 0.95, 0.99}) {
        const std::int64_t x = exact.percentile(q);
        const double se = std::sqrt(q * (1 - q) / n);
        if (cdf(x) < q - z * se || cdf(x - 1) > q + z * se)
            return QString("percentile %1: exact %2, sample CDF %3 at it and %4 just below (se %5)")
                .arg(100 * q)
                .arg(x)
                .arg(cdf(x))
                .arg(cdf(x - 1))
                .arg(se);
    }
    return {};
}

double normalQuantile(double q)
{
    // Bisection on the normal CDF; plenty for a test.
    double lo = -10, hi = 10;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (0.5 * std::erfc(-mid / std::numbers::sqrt2) < q ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

} // namespace

class TestOutlook : public QObject {
    Q_OBJECT

private slots:
    void fftMatchesTheDefinition();
    void cycleWinsMatchTheGamesScoring_data();
    void cycleWinsMatchTheGamesScoring();
    void controlReweightsOnlyWhatItMaySendBack();
    void varianceAgreesWithPlayedSpins_data();
    void varianceAgreesWithPlayedSpins();
    void sessionsMatchBruteForceConvolution();
    void sessionMomentsAreExact();
    void percentilesAgreeWithSampledSessions_data();
    void percentilesAgreeWithSampledSessions();
    void percentilesAgreeWithPlayedSessions();
    void longSessionsNearTheNormalApproximation();
    void bankrollWalkMatchesItsDefinition_data();
    void bankrollWalkMatchesItsDefinition();
    void bankrollOutOfReach();
    void bankrollAgreesWithPlayedSessions();
    void fanChartAgreesWithItsSessions();
    void standingMatchesBruteForce_data();
    void standingMatchesBruteForce();
    void standingAgreesWithPlayedSessions();
    void standingAcrossLatticesAgreesWithOneCoin();
    void toolPrintsTheOutlook();
    void toolRejectsBadArguments_data();
    void toolRejectsBadArguments();
    void toolReadsEveryNumberAlike();
};

void TestOutlook::fftMatchesTheDefinition()
{
    RandomSource rng(5);
    for (std::size_t n : {4u, 8u, 64u, 1024u}) {
        RealFft fft(n);
        std::vector<double> x(n), back(n);
        for (double& v : x)
            v = rng.uniform() - 0.5;
        std::vector<std::complex<double>> spectrum(n / 2 + 1);
        fft.forward(x.data(), spectrum.data());
        double worst = 0;
        for (std::size_t k = 0; k <= n / 2; ++k) {
            std::complex<double> sum = 0;
            for (std::size_t j = 0; j < n; ++j)
                sum += x[j] * std::polar(1.0, -2 * std::numbers::pi * double(j * k % n) / double(n));
            worst = std::max(worst, std::abs(sum - spectrum[k]));
        }
        QVERIFY2(worst < 1e-12 * double(n), qPrintable(QString("size %1: off by %2").arg(n).arg(worst)));
        fft.inverse(spectrum.data(), back.data());
        for (std::size_t j = 0; j < n; ++j)
            QVERIFY(std::abs(back[j] - x[j]) < 1e-14);
    }
}

void TestOutlook::cycleWinsMatchTheGamesScoring_data()
{
    QTest::addColumn<int>("stop1");
    QTest::addColumn<int>("stop2");
    // Reel 2 shows its Wild at stops 1, 2 and 22-23; the rest spread out.
    QTest::newRow("1-1") << 1 << 1;
    QTest::newRow("9-2") << 9 << 2;
    QTest::newRow("14-8") << 14 << 8;
    QTest::newRow("22-22") << 22 << 22;
}

void TestOutlook::cycleWinsMatchTheGamesScoring()
{
    QFETCH(int, stop1);
    QFETCH(int, stop2);
    // The reel-by-reel count against every combination scored by the game
    // (enumeratePair books and scores with the game's own code).
    std::array<std::vector<std::int64_t>, par::kLineChoiceCount> played;
    par::enumeratePair(stop1, stop2, [&](const std::array<int, kReelCount>&, const par::ComboWins& wins) {
        for (std::size_t i = 0; i < par::kLineChoiceCount; ++i) {
            auto& h = played[i];
            const auto w = static_cast<std::size_t>(wins.win[i]);
            if (h.size() <= w)
                h.resize(w + 1, 0);
            ++h[w];
        }
    });
    for (std::size_t i = 0; i < par::kLineChoiceCount; ++i) {
        CycleWins counted = cycleWins(par::kLineChoices[i], stop1, stop2);
        while (counted.count.size() > 1 && counted.count.back() == 0)
            counted.count.pop_back();
        QCOMPARE(counted.lines, par::kLineChoices[i]);
        QCOMPARE(counted.count, played[i]);
    }
}

void TestOutlook::controlReweightsOnlyWhatItMaySendBack()
{
    const CycleWins wins = cycleWins(10);
    const SpinOutlook kept = spinOutlook(wins, 3, 1); // a setting of 1 keeps every win
    const SpinOutlook tight = spinOutlook(wins, 3, 4);
    const double n = static_cast<double>(wins.combinations());
    QCOMPARE(tight.firstSentBack, 16); // above 1.5 x 10 coins per coin
    QCOMPARE(kept.attemptsPerSpin, 1.0);
    // Small wins keep their ratios to each other; a big win weighs a quarter
    // as much relative to them as on the reels.
    for (std::size_t w = 0; w < wins.count.size(); ++w) {
        QCOMPARE(kept.probability[w], static_cast<double>(wins.count[w]) / n);
        if (wins.count[w] == 0 || wins.count[0] == 0)
            continue;
        const double ratio = tight.probability[w] / tight.probability[0];
        const double reels = static_cast<double>(wins.count[w]) / static_cast<double>(wins.count[0]);
        const double expected = w < 16 ? reels : reels / 4;
        QVERIFY2(std::abs(ratio - expected) <= 1e-12 * expected, qPrintable(QString("win %1").arg(w)));
    }
}

void TestOutlook::varianceAgreesWithPlayedSpins_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pay");
    QTest::addColumn<int>("bet");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<qint64>("spins");
    // Ten million spins through the game's spin chain, payout control and
    // all, for the machine as it stands; two million for a second setting.
    // Under the sanitizers, which run the chain some thirty times slower, a
    // fiftieth of each, with the interval that goes with them.
    const qint64 scale = kSanitized ? 50 : 1;
    QTest::newRow("25 lines, Realistic") << 25 << 4 << 1 << quint64(22) << qint64(10'000'000) / scale;
    QTest::newRow("5 lines, Looser, bet 10") << 5 << 2 << 10 << quint64(22) << qint64(2'000'000) / scale;
}

void TestOutlook::varianceAgreesWithPlayedSpins()
{
    QFETCH(int, lines);
    QFETCH(int, pay);
    QFETCH(int, bet);
    QFETCH(quint64, seed);
    QFETCH(qint64, spins);
    const par::Simulation sim =
        par::simulate({.spins = spins, .seed = seed, .lines = lines, .machinePay = pay, .betPerLine = bet});
    const SpinOutlook exact = spinOutlook(lines, bet, pay);

    const long double n = static_cast<long double>(sim.spins);
    const long double mean = sim.winSum / n;
    const double variance =
        static_cast<double>((static_cast<long double>(sim.winSumSquares) - n * mean * mean) / (n - 1));
    // The sample variance's standard error from the exact fourth moment.
    const double sigma2 = exact.varianceWin;
    const double se = std::sqrt((exact.fourthCentralWin - sigma2 * sigma2) / static_cast<double>(n));
    QVERIFY2(std::abs(variance - sigma2) <= 1.96 * se,
             qPrintable(QString("played %1, exact %2, 95% half-width %3").arg(variance).arg(sigma2).arg(1.96 * se)));
}

void TestOutlook::sessionsMatchBruteForceConvolution()
{
    // Three spins at 5 lines, Loose, convolved term by term.
    const SpinOutlook spin = spinOutlook(5, 2, 3);
    std::vector<std::pair<std::int64_t, double>> one;
    for (std::size_t w = 0; w < spin.probability.size(); ++w)
        if (spin.probability[w] > 0)
            one.emplace_back(static_cast<std::int64_t>(w) - spin.lines, spin.probability[w]);
    const std::int64_t span = 3 * static_cast<std::int64_t>(spin.probability.size());
    std::vector<double> two(static_cast<std::size_t>(span), 0.0), three(static_cast<std::size_t>(span), 0.0);
    const std::int64_t base = -3 * spin.lines; // value of index 0
    for (const auto& [a, pa] : one)
        for (const auto& [b, pb] : one)
            two[static_cast<std::size_t>(a + b - base)] += pa * pb;
    for (std::size_t i = 0; i < two.size(); ++i)
        if (two[i] != 0)
            for (const auto& [c, pc] : one)
                three[static_cast<std::size_t>(static_cast<std::int64_t>(i) + c)] += two[i] * pc;

    SessionEngine engine(spin);
    const SessionOutlook s = engine.after(3);
    QVERIFY(s.outsideBound <= 2 * kTailBound);
    double worst = 0, outside = 0;
    for (std::size_t i = 0; i < three.size(); ++i) {
        const std::int64_t x = base + static_cast<std::int64_t>(i);
        if (x < s.lowest || x > s.highest())
            outside += three[i];
        else
            worst = std::max(worst, std::abs(three[i] - s.probability[static_cast<std::size_t>(x - s.lowest)]));
    }
    QVERIFY2(worst < 1e-15, qPrintable(QString("off by %1").arg(worst)));
    QVERIFY(outside <= s.outsideBound);
    // Pinned: three losing spins at 5 lines, and the brute force's chance ahead.
    QCOMPARE(s.lowest, -15);
    QVERIFY(std::abs(s.probability[0] - std::pow(spin.probability[0], 3)) < 1e-15);
    double ahead = 0;
    for (std::size_t i = 0; i < three.size(); ++i)
        if (base + static_cast<std::int64_t>(i) > 0)
            ahead += three[i];
    QVERIFY(std::abs(ahead - s.chanceAhead()) < 1e-12);
}

void TestOutlook::sessionMomentsAreExact()
{
    // Mean and spread of the computed distributions against N times the
    // one-spin figures: a misplaced or wrapped lattice point shows here.
    const SpinOutlook spin = spinOutlook(25, 1, 4);
    SessionEngine engine(spin);
    for (int n : {1, 10, 100, 1000}) {
        const SessionOutlook s = engine.after(n);
        long double total = 0, mean = 0;
        for (std::size_t i = 0; i < s.probability.size(); ++i) {
            total += s.probability[i];
            mean += s.probability[i] * static_cast<long double>(s.lowest + static_cast<std::int64_t>(i));
        }
        long double var = 0;
        for (std::size_t i = 0; i < s.probability.size(); ++i) {
            const long double d = s.lowest + static_cast<std::int64_t>(i) - mean;
            var += s.probability[i] * d * d;
        }
        QVERIFY2(std::abs(1 - static_cast<double>(total)) <= s.outsideBound + 1e-12,
                 qPrintable(QString("%1 spins").arg(n)));
        QVERIFY2(std::abs(static_cast<double>(mean) - s.mean) < 1e-6 * s.sd, qPrintable(QString("%1 spins").arg(n)));
        QVERIFY2(std::abs(std::sqrt(static_cast<double>(var)) - s.sd) < 1e-5 * s.sd,
                 qPrintable(QString("%1 spins").arg(n)));
    }
}

void TestOutlook::percentilesAgreeWithSampledSessions_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pay");
    QTest::addColumn<int>("spins");
    QTest::newRow("25 lines, Realistic, 100 spins") << 25 << 4 << 100;
    QTest::newRow("1 line, Looser, 100 spins") << 1 << 2 << 100;
    QTest::newRow("10 lines, Loose, 1000 spins") << 10 << 3 << 1000;
}

void TestOutlook::percentilesAgreeWithSampledSessions()
{
    QFETCH(int, lines);
    QFETCH(int, pay);
    QFETCH(int, spins);
    // 200,000 sessions drawn spin by spin from the one-spin distribution
    // (which varianceAgreesWithPlayedSpins and the exact table tie to the
    // game): this checks the convolution.
    const SpinOutlook spin = spinOutlook(lines, 1, pay);
    const WinSampler sampler(spin.probability);
    RandomSource rng(static_cast<std::uint64_t>(lines * 1000 + pay));
    const int sessions = (kSanitized ? 20'000 : 200'000) / (spins / 100);
    std::vector<std::int64_t> nets(static_cast<std::size_t>(sessions));
    for (auto& net : nets) {
        net = -static_cast<std::int64_t>(spins) * lines;
        for (int i = 0; i < spins; ++i)
            net += sampler.draw(rng);
    }
    SessionEngine engine(spin);
    const QString mismatch = percentilesAgree(engine.after(spins), nets, 3.29);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestOutlook::percentilesAgreeWithPlayedSessions()
{
    // Sessions of 100 spins through the game's spin chain itself, fewer
    // than above because each spin books and scores the reels.
    const int sessions = kSanitized ? 1'000 : 20'000;
    par::Simulator sim({.spins = 0, .seed = 31, .lines = 25, .machinePay = 4, .betPerLine = 2});
    std::vector<std::int64_t> nets;
    for (int i = 0; i < sessions; ++i) {
        const std::int64_t before = sim.result().winSum;
        sim.play(100);
        nets.push_back(sim.result().winSum - before - 100 * 25);
    }
    const SpinOutlook spin = spinOutlook(25, 2, 4);
    SessionEngine engine(spin);
    const QString mismatch = percentilesAgree(engine.after(100), nets, 3.29);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestOutlook::longSessionsNearTheNormalApproximation()
{
    // After 10,000 spins the distribution is close to normal, as near as the
    // Berry-Esseen bound promises (constant 0.4748), and the one-term
    // Cornish-Fisher correction for its skew comes nearer still.
    const SpinOutlook spin = spinOutlook(25, 1, 4);
    double third = 0, absThird = 0;
    for (std::size_t w = 0; w < spin.probability.size(); ++w) {
        const double d = static_cast<double>(w) - spin.meanWin;
        third += spin.probability[w] * d * d * d;
        absThird += spin.probability[w] * std::abs(d * d * d);
    }
    const int n = 10000;
    const double sigma = std::sqrt(spin.varianceWin);
    const double berryEsseen = 0.4748 * absThird / (sigma * sigma * sigma * std::sqrt(double(n)));
    const double skew = third / (sigma * sigma * sigma) / std::sqrt(double(n));
    SessionEngine engine(spin);
    const SessionOutlook s = engine.after(n);
    std::vector<double> cdf(s.probability.size());
    std::partial_sum(s.probability.begin(), s.probability.end(), cdf.begin());
    const auto cdfAt = [&](double x) {
        const auto i = static_cast<std::int64_t>(std::floor(x)) - s.lowest;
        return i < 0 ? 0.0 : i >= static_cast<std::int64_t>(cdf.size()) ? 1.0 : cdf[static_cast<std::size_t>(i)];
    };
    for (double q : {0.01, 0.05, 0.25, 0.50, 0.75, 0.95, 0.99}) {
        const double z = normalQuantile(q);
        const double normal = s.mean + z * s.sd;
        const double cornishFisher = s.mean + (z + skew / 6 * (z * z - 1)) * s.sd;
        const auto exact = static_cast<double>(s.percentile(q));
        QVERIFY2(std::abs(cdfAt(normal) - q) <= berryEsseen,
                 qPrintable(QString("level %1: CDF %2 at the normal percentile").arg(q).arg(cdfAt(normal))));
        QVERIFY2(std::abs(exact - cornishFisher) <= std::abs(exact - normal) + 1,
                 qPrintable(QString("level %1: exact %2, normal %3, Cornish-Fisher %4")
                                .arg(q)
                                .arg(exact)
                                .arg(normal)
                                .arg(cornishFisher)));
        QVERIFY2(std::abs(exact - cornishFisher) < 0.05 * s.sd,
                 qPrintable(QString("level %1: exact %2, Cornish-Fisher %3").arg(q).arg(exact).arg(cornishFisher)));
    }
}

void TestOutlook::bankrollWalkMatchesItsDefinition_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pay");
    QTest::addColumn<int>("bet");
    QTest::addColumn<int>("spins");
    QTest::addColumn<qint64>("credit"); // coins
    QTest::newRow("5 lines, bet 2, $1, 12 spins") << 5 << 3 << 2 << 12 << qint64(100);
    QTest::newRow("25 lines, $2.99, 30 spins") << 25 << 4 << 1 << 30 << qint64(299);
    QTest::newRow("1 line, bet 20, $3.19, 40 spins") << 1 << 2 << 20 << 40 << qint64(319);
    QTest::newRow("10 lines, one spin's credit, 3 spins") << 10 << 4 << 1 << 3 << qint64(10);
    QTest::newRow("15 lines, bet 3, one coin short of two spins, 6 spins") << 15 << 4 << 3 << 6 << qint64(89);
    // Longer than a block of the walk: its corner, its transforms and the
    // paths that ran out taken back, over several blocks and a last part.
    QTest::newRow("1 line, bet 20, $3.19, 300 spins") << 1 << 2 << 20 << 300 << qint64(319);
    QTest::newRow("1 line, $1.50, 400 spins") << 1 << 4 << 1 << 400 << qint64(150);
    QTest::newRow("5 lines, bet 2, $1, 100 spins") << 5 << 3 << 2 << 100 << qint64(100);
    // On Looser the paths drift up: those that the spins left could bring
    // below the floor only at a chance far below the bound leave the walk.
    QTest::newRow("1 line, bet 20, $3.19, 400 spins, Looser") << 1 << 2 << 20 << 400 << qint64(319);
}

void TestOutlook::bankrollWalkMatchesItsDefinition()
{
    QFETCH(int, lines);
    QFETCH(int, pay);
    QFETCH(int, bet);
    QFETCH(int, spins);
    QFETCH(qint64, credit);
    // The chance, walked term by term in coins: keep the players whose
    // credit still pays for a spin, add up the ones whose credit just
    // stopped doing so. A credit that the spins left cannot bring below one
    // spin is safe.
    const SpinOutlook spin = spinOutlook(lines, bet, pay);
    const std::int64_t totalBet = std::int64_t{lines} * bet;
    std::vector<std::pair<std::int64_t, double>> one; // net coins of a spin
    for (std::size_t w = 0; w < spin.probability.size(); ++w)
        if (spin.probability[w] > 0)
            one.emplace_back(static_cast<std::int64_t>(w) * bet - totalBet, spin.probability[w]);
    std::map<std::int64_t, double> alive{{credit, 1.0}};
    double fallen = 0;
    for (int t = 0; t < spins; ++t) {
        std::map<std::int64_t, double> next;
        const std::int64_t safe = totalBet * (spins - t); // from here no one runs out
        for (const auto& [c, q] : alive)
            for (const auto& [x, p] : one) {
                const std::int64_t to = c + x;
                if (to < totalBet)
                    fallen += q * p;
                else if (to < safe)
                    next[to] += q * p;
            }
        alive = std::move(next);
    }
    const Ruin ruin = ruinChance(spin, spins, credit);
    QVERIFY(fallen > 0 && fallen < 1);
    QVERIFY2(std::abs(ruin.probability - fallen) <= 1e-12 + ruin.dropped,
             qPrintable(QString("walked %1, definition %2, dropped %3")
                            .arg(ruin.probability, 0, 'g', 15)
                            .arg(fallen, 0, 'g', 15)
                            .arg(ruin.dropped)));
    QVERIFY(ruin.dropped <= 3 * kTailBound);
}

void TestOutlook::bankrollOutOfReach()
{
    // 40 spins at 25 lines lose at most 1000 coins: $10.25 still pays for a
    // 41st spin after them all, $10.24 does not after 40 losses in a row.
    const SpinOutlook spin = spinOutlook(25, 1, 4);
    QCOMPARE(ruinChance(spin, 40, 1025).probability, 0.0);
    QVERIFY(ruinChance(spin, 40, 1024).probability >= std::pow(spin.probability[0], 40) * (1 - 1e-9));
    // A credit that pays for exactly one spin runs out in that spin unless
    // it wins back at least the bet; less than a spin is no session at all.
    const double winsLess = std::accumulate(spin.probability.begin(), spin.probability.begin() + 25, 0.0);
    QVERIFY(std::abs(ruinChance(spin, 1, 25).probability - winsLess) < 1e-12);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ruinChance(spin, 10, 24));
}

void TestOutlook::bankrollAgreesWithPlayedSessions()
{
    // Players with $20 at 25 lines and 1 coin, Realistic, through the game's
    // own spin chain: each plays until the credit no longer pays for a spin
    // or 100 spins are done. Exact: 3.229 %.
    const int sessions = kSanitized ? 2'000 : 40'000;
    const std::int64_t credit = 2000, totalBet = 25;
    par::Simulator sim({.spins = 0, .seed = 77, .lines = 25, .machinePay = 4, .betPerLine = 1});
    int ranOut = 0;
    for (int i = 0; i < sessions; ++i) {
        std::int64_t c = credit;
        for (int t = 0; t < 100 && c >= totalBet; ++t) {
            const std::int64_t before = sim.result().winSum;
            sim.play(1);
            c += sim.result().winSum - before - totalBet;
        }
        ranOut += c < totalBet;
    }
    const Ruin exact = ruinChance(spinOutlook(25, 1, 4), 100, credit);
    QVERIFY2(std::abs(exact.probability - 0.03229) < 5e-6, qPrintable(QString::number(exact.probability, 'g', 10)));
    const double seen = double(ranOut) / sessions;
    const double se = std::sqrt(exact.probability * (1 - exact.probability) / sessions);
    QVERIFY2(std::abs(seen - exact.probability) < 4 * se,
             qPrintable(QString("played %1, exact %2, se %3").arg(seen).arg(exact.probability).arg(se)));
}

namespace {
// Net coins of one spin at a setting, with its probability.
std::map<std::int64_t, double> netCoinsOfASpin(int lines, int bet, int pay)
{
    const SpinOutlook spin = spinOutlook(lines, bet, pay);
    std::map<std::int64_t, double> one;
    for (std::size_t w = 0; w < spin.probability.size(); ++w)
        if (spin.probability[w] > 0)
            one[(static_cast<std::int64_t>(w) - lines) * bet] += spin.probability[w];
    return one;
}
} // namespace

void TestOutlook::standingMatchesBruteForce_data()
{
    QTest::addColumn<std::vector<PlayedSpins>>("played");
    // Mixed bets meet on the lattice of one coin; one bet stays on its own.
    QTest::newRow("three bets, four settings")
        << std::vector<PlayedSpins>{{1, 2, 4, 3}, {5, 3, 2, 2}, {1, 1, 3, 2}, {1, 2, 4, 1}};
    QTest::newRow("one bet, two settings") << std::vector<PlayedSpins>{{1, 2, 4, 3}, {5, 2, 2, 2}};
}

void TestOutlook::standingMatchesBruteForce()
{
    // A short session, convolved term by term in coins.
    QFETCH(std::vector<PlayedSpins>, played);
    std::map<std::int64_t, double> sum{{0, 1.0}};
    std::int64_t bet = 0, spins = 0;
    for (const PlayedSpins& p : played)
        for (std::int64_t i = 0; i < p.spins; ++i) {
            const auto one = netCoinsOfASpin(p.lines, p.betPerLine, p.machinePay);
            std::map<std::int64_t, double> next;
            for (const auto& [a, pa] : sum)
                for (const auto& [b, pb] : one)
                    next[a + b] += pa * pb;
            sum = std::move(next);
            bet += p.lines * p.betPerLine;
            ++spins;
        }
    for (std::int64_t net : {std::int64_t{-40}, std::int64_t{-31}, std::int64_t{-18}, std::int64_t{-17},
                             std::int64_t{0}, std::int64_t{9}, std::int64_t{120}}) {
        double tailFromHere = 0;
        for (auto it = sum.lower_bound(net); it != sum.end(); ++it)
            tailFromHere += it->second;
        const Standing st = standing(played, bet + net);
        QCOMPARE(st.spins, spins);
        QCOMPARE(st.betCoins, bet);
        QCOMPARE(st.netCoins(), net);
        QVERIFY2(std::abs(st.chanceThisGoodOrBetter - tailFromHere) <= 1e-12 + st.outsideBound,
                 qPrintable(QString("net %1: %2 against %3")
                                .arg(net)
                                .arg(st.chanceThisGoodOrBetter, 0, 'g', 15)
                                .arg(tailFromHere, 0, 'g', 15)));
    }
    // Far beyond the mean, where the figure is within its bound of nothing,
    // what the chance is at most still holds: the first result whose exact
    // chance is below a thousandth of the bound.
    double tail = 0;
    std::int64_t far = 0;
    for (auto it = sum.rbegin(); it != sum.rend(); ++it) {
        if (tail + it->second >= 1e-13)
            break;
        tail += it->second;
        far = it->first;
    }
    const Standing beyond = standing(played, bet + far);
    QVERIFY(tail > 0);
    QVERIFY(beyond.chanceThisGoodOrBetter <= beyond.outsideBound);
    QVERIFY2(beyond.chanceAtMost >= tail && beyond.chanceAtMost <= beyond.outsideBound + 1e-12,
             qPrintable(QString("net %1: at most %2, exact %3").arg(far).arg(beyond.chanceAtMost).arg(tail)));
    // Nothing played: the result of nothing is 0, as good as it gets.
    QCOMPARE(standing({}, 0).chanceThisGoodOrBetter, 1.0);
}

void TestOutlook::standingAgreesWithPlayedSessions()
{
    // Sessions through the game's spin chain: 60 spins at 25 lines x 2
    // coins on Realistic, then 40 at 10 lines x 5 on Looser. The share of
    // sessions at least as good as a few results, against the exact figure.
    const int sessions = kSanitized ? 1'000 : 10'000;
    par::Simulator a({.spins = 0, .seed = 41, .lines = 25, .machinePay = 4, .betPerLine = 2});
    par::Simulator b({.spins = 0, .seed = 42, .lines = 10, .machinePay = 2, .betPerLine = 5});
    std::vector<std::int64_t> nets;
    for (int i = 0; i < sessions; ++i) {
        const std::int64_t beforeA = a.result().winSum, beforeB = b.result().winSum;
        a.play(60);
        b.play(40);
        nets.push_back((a.result().winSum - beforeA) * 2 + (b.result().winSum - beforeB) * 5 - 60 * 50 - 40 * 50);
    }
    std::sort(nets.begin(), nets.end());
    const std::vector<PlayedSpins> played{{25, 2, 4, 60}, {10, 5, 2, 40}};
    for (double q : {0.1, 0.5, 0.9}) {
        const std::int64_t net = nets[static_cast<std::size_t>(q * sessions)];
        const double seen =
            static_cast<double>(nets.end() - std::lower_bound(nets.begin(), nets.end(), net)) / sessions;
        const Standing st = standing(played, 5000 + net);
        const double se = std::sqrt(seen * (1 - seen) / sessions);
        QVERIFY2(std::abs(st.chanceThisGoodOrBetter - seen) < 4 * se + 1e-9,
                 qPrintable(QString("net %1: exact %2, played %3").arg(net).arg(st.chanceThisGoodOrBetter).arg(seen)));
    }
}

void TestOutlook::standingAcrossLatticesAgreesWithOneCoin()
{
    // Bets of 1, 3, 10 and 20 coins a line: the standing puts them together
    // on their common lattices in groups. Against it, each bet's session
    // worked out alone and their sum convolved term by term in coins.
    const std::vector<PlayedSpins> played{{5, 1, 4, 400}, {1, 3, 3, 600}, {1, 10, 4, 300}, {1, 20, 2, 200}};
    std::int64_t lowest = 0, bet = 0;
    std::vector<double> sum{1.0}; // net coins lowest + i
    double bound = 0;
    for (const PlayedSpins& p : played) {
        const SpinOutlook spin = spinOutlook(p.lines, p.betPerLine, p.machinePay);
        SessionEngine engine(spin); // holds on to the spin
        const SessionOutlook s = engine.after(static_cast<int>(p.spins));
        bound += s.outsideBound;
        // The whole product on a circle that holds it: no wrap, nothing cut.
        const auto step = static_cast<std::size_t>(p.betPerLine);
        const std::size_t size = sum.size() + (s.probability.size() - 1) * step;
        const std::size_t m = RealFft::sizeFor(size);
        const RealFft fft(m);
        std::vector<double> a(m, 0.0), b(m, 0.0);
        std::copy(sum.begin(), sum.end(), a.begin());
        for (std::size_t i = 0; i < s.probability.size(); ++i)
            b[i * step] = s.probability[i];
        std::vector<std::complex<double>> fa(m / 2 + 1), fb(m / 2 + 1);
        fft.forward(a.data(), fa.data());
        fft.forward(b.data(), fb.data());
        for (std::size_t k = 0; k < fa.size(); ++k)
            fa[k] *= fb[k];
        fft.inverse(fa.data(), a.data());
        sum.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(size));
        lowest += s.lowest * p.betPerLine;
        bet += p.spins * p.lines * p.betPerLine;
    }
    std::vector<double> tail(sum.size() + 1, 0.0); // P(net >= lowest + i)
    for (std::size_t i = sum.size(); i-- > 0;)
        tail[i] = tail[i + 1] + sum[i];
    // Results from well below the middle to far above it: the first whose
    // chance is at most each level.
    for (double level : {0.95, 0.5, 0.05, 1e-3, 1e-6}) {
        const auto at = static_cast<std::size_t>(
            std::find_if(tail.begin(), tail.end(), [level](double t) { return t <= level; }) - tail.begin());
        const std::int64_t net = lowest + static_cast<std::int64_t>(at);
        const Standing st = standing(played, bet + net);
        QVERIFY2(std::abs(st.chanceThisGoodOrBetter - tail[at]) <= st.outsideBound + bound + 1e-12,
                 qPrintable(QString("net %1: %2 against %3")
                                .arg(net)
                                .arg(st.chanceThisGoodOrBetter, 0, 'g', 15)
                                .arg(tail[at], 0, 'g', 15)));
        QVERIFY(st.outsideBound <= 1e-9);
    }
}

void TestOutlook::fanChartAgreesWithItsSessions()
{
    const SpinOutlook spin = spinOutlook(15, 5, 3);
    const FanChart chart = fanChart(spin);
    QCOMPARE(chart.points.front().spins, 1);
    QCOMPARE(chart.points.back().spins, 1000);
    SessionEngine engine(spin);
    for (const SessionEngine::Summary& p : chart.points) {
        QVERIFY(std::is_sorted(p.bands.begin(), p.bands.end()));
        if (p.spins != 10 && p.spins != 100 && p.spins != 1000)
            continue;
        const SessionOutlook s = engine.after(p.spins);
        const double ahead = chart.chanceAhead[p.spins == 10 ? 0 : p.spins == 100 ? 1 : 2];
        QVERIFY(std::abs(ahead - s.chanceAhead()) <= 2 * kChartTailBound);
        QCOMPARE(ahead, p.chanceAhead);
        // Each band is an exact percentile of a level within what the
        // chart's range may misplace.
        std::vector<double> cdf(s.probability.size());
        std::partial_sum(s.probability.begin(), s.probability.end(), cdf.begin());
        const auto cdfAt = [&](std::int64_t x) {
            return x < s.lowest ? 0.0 : x > s.highest() ? 1.0 : cdf[static_cast<std::size_t>(x - s.lowest)];
        };
        const std::array<double, 5> levels{0.05, 0.25, 0.5, 0.75, 0.95};
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const std::int64_t x = p.bands[i];
            QVERIFY2(cdfAt(x) >= levels[i] - 2 * kChartTailBound && cdfAt(x - 1) <= levels[i] + 2 * kChartTailBound,
                     qPrintable(QString("%1 spins, level %2: band %3, exact percentile %4")
                                    .arg(p.spins)
                                    .arg(levels[i])
                                    .arg(x)
                                    .arg(s.percentile(levels[i]))));
        }
    }
}

namespace {
QByteArray runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(MORVESSA_PAR_TOOL, arguments);
    if (!tool.waitForFinished(110000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}
} // namespace

void TestOutlook::toolPrintsTheOutlook()
{
    const QByteArray json = runTool({"--outlook", "--spins", "50", "--spins", "150", "--lines", "10", "--pay", "2",
                                     "--bet", "3", "--bankroll", "4.5", "--json"});
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    QVERIFY(doc.isObject());
    par::OutlookSettings settings{
        .spins = {50, 150}, .lines = 10, .machinePay = 2, .betPerLine = 3, .bankrollCoins = 450};
    const par::OutlookReport report = par::computeOutlook(settings);
    QCOMPARE(doc["lines"].toInt(), 10);
    QCOMPARE(doc["bankrollDollars"].toDouble(), 4.5);
    QCOMPARE(doc["spin"]["rtpPercent"].toDouble(), 100.0 * report.spin.returnToPlayer());
    const QJsonArray sessions = doc["sessions"].toArray();
    QCOMPARE(sessions.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject s = sessions[i].toObject();
        const par::SessionFigures& f = report.sessions[static_cast<std::size_t>(i)];
        QCOMPARE(s["spins"].toInt(), f.spins);
        QCOMPARE(s["meanDollars"].toDouble(), f.meanDollars);
        QCOMPARE(s["chanceAheadPercent"].toDouble(), 100.0 * f.chanceAhead);
        QCOMPARE(s["percentilesDollars"]["50"].toDouble(), f.percentileDollars[3]);
        QCOMPARE(s["creditRunsOutPercent"].toDouble(), 100.0 * f.ruin->probability);
        // Lattice points at 3 coins a line bet: whole multiples of $0.03.
        const double cents = s["percentilesDollars"]["5"].toDouble() * 100;
        QCOMPARE(std::fmod(std::round(cents), 3.0), 0.0);
    }
    QCOMPARE(QString::fromUtf8(runTool({"--outlook", "--spins", "50", "--spins", "150", "--lines", "10", "--pay", "2",
                                        "--bet", "3", "--bankroll", "4.5"})),
             QString::fromStdString(par::outlookText(report)));
    // The closing note, however long, ends with what the chances may be off by.
    double dropped = 0;
    for (const par::SessionFigures& f : report.sessions)
        dropped = std::max(dropped, f.ruin->dropped);
    QVERIFY(QString::fromStdString(par::outlookText(report))
                .endsWith(QString("at most %1 more.\n").arg(QString::asprintf("%.1e", dropped))));

    // By default: 100, 1,000 and 10,000 spins (on one line, quick to work out).
    const QJsonDocument defaults = QJsonDocument::fromJson(runTool({"--outlook", "--json", "--lines", "1"}));
    QCOMPARE(defaults["sessions"].toArray().size(), 3);
    QCOMPARE(defaults["sessions"][2]["spins"].toInt(), 10000);
}

void TestOutlook::toolRejectsBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no spins") << QStringList{"--outlook", "--spins", "0"};
    QTest::newRow("spins not whole") << QStringList{"--outlook", "--spins", "1.5"};
    QTest::newRow("spins far too many") << QStringList{"--outlook", "--spins", "99999999999999999999999"};
    QTest::newRow("lines not offered") << QStringList{"--outlook", "--lines", "5.5"};
    QTest::newRow("bankroll of nothing") << QStringList{"--outlook", "--bankroll", "0"};
    QTest::newRow("bankroll below one spin")
        << QStringList{"--outlook", "--lines", "10", "--bet", "2", "--bankroll", "0.19"};
    QTest::newRow("seed with outlook") << QStringList{"--outlook", "--seed", "3"};
    QTest::newRow("threads with outlook") << QStringList{"--outlook", "--threads", "2"};
    QTest::newRow("lines twice") << QStringList{"--outlook", "--lines", "5", "--lines", "10"};
    QTest::newRow("bankroll twice") << QStringList{"--outlook", "--bankroll", "5", "--bankroll", "6"};
    QTest::newRow("too many spins") << QStringList{"--outlook", "--spins", "10001"};
    QTest::newRow("bankroll in tenths of a cent") << QStringList{"--outlook", "--bankroll", "1.234"};
    QTest::newRow("negative bankroll") << QStringList{"--outlook", "--bankroll", "-5"};
    QTest::newRow("spins without outlook") << QStringList{"--spins", "100"};
    QTest::newRow("outlook and simulation") << QStringList{"--outlook", "--simulate", "100"};
}

void TestOutlook::toolRejectsBadArguments()
{
    QFETCH(QStringList, arguments);
    QProcess tool;
    tool.start(MORVESSA_PAR_TOOL, arguments);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardOutput().isEmpty());
    const QByteArray error = tool.readAllStandardError();
    QVERIFY(error.contains("usage"));
    // The message names the option it is about.
    const QByteArray firstLine = error.left(error.indexOf('\n'));
    bool named = false;
    for (const QString& a : arguments)
        named = named || (a.startsWith("--") && a != "--outlook" && firstLine.contains(a.toUtf8()));
    QVERIFY2(named, firstLine.constData());
}

void TestOutlook::toolReadsEveryNumberAlike()
{
    // 1e3 spins, $1e1 and $12.5 are the same numbers as 1000, 10 and 12.50.
    const QByteArray a = runTool({"--outlook", "--json", "--lines", "1", "--spins", "1e1", "--bankroll", "1e1"});
    const QByteArray b = runTool({"--outlook", "--json", "--lines", "1", "--spins", "10", "--bankroll", "10.00"});
    QVERIFY(!a.isEmpty());
    QCOMPARE(a, b);
    // Both forms state the same bound for what lies outside the range.
    const QJsonDocument doc =
        QJsonDocument::fromJson(runTool({"--outlook", "--json", "--lines", "1", "--spins", "300"}));
    const QByteArray text = runTool({"--outlook", "--lines", "1", "--spins", "300"});
    const double bound = doc["sessions"][0]["outsideBound"].toDouble();
    QVERIFY(bound > 0);
    QCOMPARE(doc["tailBound"].toDouble(), bound);
    QVERIFY2(text.contains(QString("at most %1 of its").arg(QString::asprintf("%.0e", bound)).toUtf8()),
             text.constData());
}

QTEST_GUILESS_MAIN(TestOutlook)
#include "test_outlook.moc"
