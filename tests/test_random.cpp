// The game's random source: every stop equally likely and the five reels of a
// spin independent, even when all five reseeds fall in one clock tick.

#include "engine/random.h"
#include "engine/spin.h"

#include <QTest>

#include <array>
#include <cmath>
#include <random>

using namespace morvessa;

namespace {

std::uint64_t frozenClock() { return 0x5EEDULL; }

std::uint64_t g_tick = 0;
std::uint64_t coarseClock() { return g_tick / 1000; } // a tick lasts a thousand draws

// What a careless port does: reseed by replacing the state with the clock.
struct ReplacingReseed {
    std::uint64_t (*clock)();
    std::mt19937_64 engine;
    void reseed() { engine.seed(clock()); }
    double uniform() { return std::generate_canonical<double, 53>(engine); }
};

struct Fit {
    double worstReel = 0; // chi-square, 21 degrees of freedom
    double worstPair = 0; // chi-square, 483 degrees of freedom
};

double chiSquare(const std::vector<long>& counts, double expected)
{
    double chi = 0;
    for (long c : counts)
        chi += (c - expected) * (c - expected) / expected;
    return chi;
}

template <class Rng>
Fit fitOfSpins(Rng& rng, int spins)
{
    std::array<std::vector<long>, 5> perReel;
    std::array<std::vector<long>, 4> pairs;
    for (auto& v : perReel)
        v.assign(22, 0);
    for (auto& v : pairs)
        v.assign(22 * 22, 0);
    for (int i = 0; i < spins; ++i) {
        ++g_tick;
        std::array<int, 5> stops{};
        for (int r = 0; r < 5; ++r) {
            stops[r] = drawStop(rng);
            if (stops[r] < 1 || stops[r] > 22)
                qFatal("stop out of range");
            ++perReel[r][stops[r] - 1];
        }
        for (int r = 0; r < 4; ++r)
            ++pairs[r][(stops[r] - 1) * 22 + stops[r + 1] - 1];
    }
    Fit fit;
    for (const auto& v : perReel)
        fit.worstReel = std::max(fit.worstReel, chiSquare(v, spins / 22.0));
    for (const auto& v : pairs)
        fit.worstPair = std::max(fit.worstPair, chiSquare(v, spins / 484.0));
    return fit;
}

// Bounds far in the tails (about p = 1e-6 for a single statistic), so an
// honest generator passes every time while a repeating one cannot.
constexpr double kReelBound = 65.0;  // df 21
constexpr double kPairBound = 680.0; // df 483
constexpr int kSpins = 60000;

} // namespace

class TestRandom : public QObject {
    Q_OBJECT
private slots:
    void stopsUniformAndReelsIndependentWithFrozenClock();
    void stopsUniformWithCoarseClock();
    void replacingReseedFailsTheSameBounds();
    void uniformStaysBelowOne();
};

void TestRandom::stopsUniformAndReelsIndependentWithFrozenClock()
{
    ClockedRandom rng(&frozenClock, 1);
    const Fit fit = fitOfSpins(rng, kSpins);
    QVERIFY2(fit.worstReel < kReelBound, qPrintable(QString::number(fit.worstReel)));
    QVERIFY2(fit.worstPair < kPairBound, qPrintable(QString::number(fit.worstPair)));
}

void TestRandom::stopsUniformWithCoarseClock()
{
    ClockedRandom rng(&coarseClock, 2);
    const Fit fit = fitOfSpins(rng, kSpins);
    QVERIFY2(fit.worstReel < kReelBound, qPrintable(QString::number(fit.worstReel)));
    QVERIFY2(fit.worstPair < kPairBound, qPrintable(QString::number(fit.worstPair)));
}

void TestRandom::replacingReseedFailsTheSameBounds()
{
    // The statistic is only worth having if it catches the fault it is for.
    ReplacingReseed frozen{&frozenClock, {}};
    const Fit a = fitOfSpins(frozen, kSpins);
    QVERIFY2(a.worstReel > kReelBound, qPrintable(QString::number(a.worstReel)));

    ReplacingReseed coarse{&coarseClock, {}};
    const Fit b = fitOfSpins(coarse, kSpins);
    QVERIFY2(b.worstPair > kPairBound, qPrintable(QString::number(b.worstPair)));
}

void TestRandom::uniformStaysBelowOne()
{
    RandomSource source(7);
    double lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const double u = source.uniform();
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    QVERIFY(lo >= 0.0 && lo < 1e-3);
    QVERIFY(hi < 1.0 && hi > 1 - 1e-3);
    QCOMPARE(pick(0.0, 22), 1);
    QCOMPARE(pick(std::nextafter(1.0, 0.0), 22), 22);
}

QTEST_GUILESS_MAIN(TestRandom)
#include "test_random.moc"
