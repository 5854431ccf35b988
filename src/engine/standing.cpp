// Where a player's own result stands among all results of exactly the spins
// they played, in bounded time and memory at any history.
//
// The spins of one bet per line add up on the lattice of line bets: each
// bet's sum is worked out on a circle of its own, with the transforms of
// the one-spin distributions shared by every bet that uses them (a spin's
// net result in line bets does not depend on the bet). The bets' sums meet
// on the lattice of one coin, which at 20 coins a line is twenty times
// finer than the bet's own: instead of the whole on that lattice, the bets
// are split in two groups, each on the lattice of its bets' greatest common
// divisor (5, 10 and 20 coins on the lattice of 5, say, and 1, 2 and 3 on
// that of one coin), and the chance is read across the two, the first's
// distribution against the second's tail, P(X + Y >= net) = sum over x of
// P(X = x) P(Y >= net - x). Each range is a Chernoff window: what lies
// outside it is at most `tail` on each side and folds into it on the
// circle, so that the figure is exact within the sum of those bounds.

#include "engine/fft.h"
#include "engine/outlook.h"
#include "engine/outlookmath.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace morvessa::outlook {

namespace {

using detail::clearUpperHalves;
using detail::floorDiv;
using detail::power;
using detail::releaseFreed;
using detail::times;
using detail::wrap;

// Spins of one setting in some unit: a spin's net result and its chance.
struct StepGroup {
    std::int64_t spins = 0;
    std::vector<std::int64_t> x;
    std::vector<double> p;
};

// The range of the sum of the groups' spins outside which a Chernoff bound
// leaves at most `tail` on each side: P(S >= a) <= exp(K(l) - l a), K the
// sum of the groups' cumulant generating functions. Also says whether each
// side was cut.
struct SumRange {
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    bool cutLow = false;
    bool cutHigh = false;
    std::int64_t width() const { return highest - lowest + 1; }
};

// n K(l) summed over the groups, for l of either sign.
double cumulantOfSum(const std::vector<StepGroup>& gs, double l)
{
    double k = 0;
    for (const StepGroup& g : gs) {
        const double top = std::max(l * static_cast<double>(g.x.front()), l * static_cast<double>(g.x.back()));
        double s = 0;
        for (std::size_t j = 0; j < g.x.size(); ++j)
            s += g.p[j] * std::exp(l * static_cast<double>(g.x[j]) - top);
        k += static_cast<double>(g.spins) * (top + std::log(s));
    }
    return k;
}

SumRange sumRange(const std::vector<StepGroup>& gs, double tail)
{
    std::int64_t hardLow = 0, hardHigh = 0;
    for (const StepGroup& g : gs) {
        hardLow += g.spins * g.x.front();
        hardHigh += g.spins * g.x.back();
    }
    const double logTail = std::log(tail);
    SumRange r{hardLow, hardHigh};
    for (int i = 0; i <= 60; ++i) {
        const double l = std::pow(10.0, -9.0 + 9.0 * i / 60.0);
        const double above = std::ceil((cumulantOfSum(gs, l) - logTail) / l) - 1;
        const double below = std::floor((logTail - cumulantOfSum(gs, -l)) / l) + 1;
        if (above < static_cast<double>(r.highest))
            r.highest = static_cast<std::int64_t>(above);
        if (below > static_cast<double>(r.lowest))
            r.lowest = static_cast<std::int64_t>(below);
    }
    r.cutLow = r.lowest > hardLow;
    r.cutHigh = r.highest < hardHigh;
    return r;
}

// The best Chernoff bound on P(S >= a) over a grid of l, no more than 1.
double chernoffAbove(const std::vector<StepGroup>& gs, std::int64_t a)
{
    double best = 0; // log of the bound
    for (int i = 0; i <= 240; ++i) {
        const double l = std::pow(10.0, -12.0 + 12.0 * i / 240.0);
        best = std::min(best, cumulantOfSum(gs, l) - l * static_cast<double>(a));
    }
    return std::exp(best);
}

// A transform's bins below this are dropped: they stay below it as further
// factors (each at most 1 in size) multiply in, and all of them together
// move no probability by more than m times this, far below rounding.
constexpr double kNegligibleNorm = 1e-60; // |z|^2

// A distribution on [lowest, lowest + size).
struct Window {
    std::int64_t lowest = 0;
    std::vector<double> p;
};

// The window [range.lowest, range.highest] of a circle of `m` points after
// the inverse transform: what lies outside the range folds in.
Window readWindow(const double* circle, std::size_t m, const SumRange& range)
{
    Window w;
    w.lowest = range.lowest;
    w.p.resize(static_cast<std::size_t>(range.width()));
    for (std::size_t i = 0; i < w.p.size(); ++i)
        // Rounding below 0 is no chance at all.
        w.p[i] = std::max(circle[wrap(range.lowest + static_cast<std::int64_t>(i), m)], 0.0);
    return w;
}

// A buffer that a transform of m points works in place in: m + 2 doubles,
// the m / 2 + 1 bins after the forward transform.
struct Circle {
    std::vector<double> data;
    explicit Circle(std::size_t m)
        : data(m + 2, 0.0)
    {
    }
    std::complex<double>* bins()
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): std::complex is laid out as double[2]
        return reinterpret_cast<std::complex<double>*>(data.data());
    }
};

struct Setting {
    int bet = 0;
    std::int64_t spins = 0;
    std::size_t kind = 0; // which one-spin distribution
};

// The sums of each bet's spins in line bets, every bet whose range needs a
// circle of one size at once: each one-spin distribution is transformed
// once for them all.
std::map<int, Window> betSums(const std::vector<Setting>& settings, const std::vector<StepGroup>& kinds,
                              const std::map<int, SumRange>& ranges, std::size_t& points)
{
    std::map<std::size_t, std::vector<int>> betsBySize;
    for (const auto& [bet, r] : ranges)
        betsBySize[RealFft::sizeFor(static_cast<std::size_t>(r.width()))].push_back(bet);
    std::map<int, Window> sums;
    for (const auto& [m, bets] : betsBySize) {
        points = std::max(points, m);
        const RealFft fft(m);
        std::map<int, Circle> products;
        for (int bet : bets) {
            Circle& c = products.emplace(bet, Circle(m)).first->second;
            std::fill(c.bins(), c.bins() + m / 2 + 1, std::complex<double>{1.0, 0.0});
        }
        Circle spin(m);
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            bool used = false;
            for (const Setting& s : settings)
                used = used || (s.kind == kind && products.count(s.bet) != 0);
            if (!used)
                continue;
            std::fill(spin.data.begin(), spin.data.end(), 0.0);
            const StepGroup& k = kinds[kind];
            for (std::size_t j = 0; j < k.x.size(); ++j)
                spin.data[wrap(k.x[j], m)] += k.p[j];
            fft.forward(spin.data.data(), spin.bins());
            const std::complex<double>* one = spin.bins();
            for (const Setting& s : settings) {
                auto it = products.find(s.bet);
                if (s.kind != kind || it == products.end())
                    continue;
                std::complex<double>* acc = it->second.bins();
                for (std::size_t b = 0; b <= m / 2; ++b) {
                    if (acc[b] == std::complex<double>{})
                        continue;
                    acc[b] = times(acc[b], power(one[b], s.spins));
                    if (std::norm(acc[b]) < kNegligibleNorm)
                        acc[b] = {};
                }
            }
        }
        for (auto& [bet, c] : products) {
            fft.inverse(c.bins(), c.data.data());
            sums.emplace(bet, readWindow(c.data.data(), m, ranges.at(bet)));
            c.data = {};
        }
    }
    return sums;
}

// The sum of the given bets' sums on the lattice of `unit` coins; each
// bet's sum is let go once it is on the circle.
Window groupSum(const std::vector<int>& bets, int unit, std::map<int, Window>& sums, const SumRange& range,
                std::size_t& points)
{
    const std::size_t m = RealFft::sizeFor(static_cast<std::size_t>(range.width()));
    points = std::max(points, m);
    const RealFft fft(m);
    Circle product(m);
    Circle part(0);
    for (std::size_t n = 0; n < bets.size(); ++n) {
        // The first bet straight onto the product, the others beside it.
        Circle& c = n == 0 ? product : part;
        c.data.assign(m + 2, 0.0);
        const Window& w = sums.at(bets[n]);
        const std::int64_t step = bets[n] / unit;
        for (std::size_t i = 0; i < w.p.size(); ++i)
            c.data[wrap((w.lowest + static_cast<std::int64_t>(i)) * step, m)] += w.p[i];
        sums.erase(bets[n]);
        fft.forward(c.data.data(), c.bins());
        if (n == 0)
            continue;
        std::complex<double>* acc = product.bins();
        const std::complex<double>* one = part.bins();
        for (std::size_t b = 0; b <= m / 2; ++b)
            acc[b] = times(acc[b], one[b]);
    }
    part.data = {};
    fft.inverse(product.bins(), product.data.data());
    return readWindow(product.data.data(), m, range);
}

int gcdOf(const std::vector<int>& bets)
{
    int g = 0;
    for (int b : bets)
        g = std::gcd(g, b);
    return g;
}

} // namespace

Standing standing(const std::vector<PlayedSpins>& playedIn, std::int64_t wonCoins, double tail)
{
    clearUpperHalves();
    releaseFreed(); // what the work before (in F3, the walk) let go
    // One entry per setting, merged where a setting repeats.
    std::map<std::tuple<int, int, int>, std::int64_t> counts;
    for (const PlayedSpins& p : playedIn) {
        if (p.spins < 0)
            throw std::invalid_argument("standing: a negative count of spins");
        if (p.spins > 0)
            counts[{p.betPerLine, p.lines, p.machinePay}] += p.spins;
    }
    Standing out;
    out.wonCoins = wonCoins;
    if (counts.empty()) {
        out.chanceThisGoodOrBetter = wonCoins <= 0 ? 1.0 : 0.0;
        out.chanceAtMost = out.chanceThisGoodOrBetter;
        return out;
    }

    // The one-spin distributions, in line bets: one per line choice,
    // payout setting and first win the control may send back.
    std::map<int, CycleWins> cycles;
    std::map<std::tuple<int, int, std::int32_t>, std::size_t> kindOf;
    std::vector<StepGroup> kinds;
    std::vector<Setting> settings;
    std::map<int, std::vector<StepGroup>> byBet; // line bets
    std::map<int, double> betVariance;           // line bets squared
    std::vector<StepGroup> inCoins;              // every setting, for the Chernoff bound of the whole
    double mean = 0, variance = 0;
    for (const auto& [key, n] : counts) {
        const auto [bet, lines, pay] = key;
        auto c = cycles.find(lines);
        if (c == cycles.end())
            c = cycles.emplace(lines, cycleWins(lines)).first;
        const SpinOutlook spin = spinOutlook(c->second, bet, pay);
        const auto kindKey = std::make_tuple(lines, pay, spin.firstSentBack);
        auto k = kindOf.find(kindKey);
        if (k == kindOf.end()) {
            StepGroup g;
            for (std::size_t w = 0; w < spin.probability.size(); ++w)
                if (spin.probability[w] > 0) {
                    g.x.push_back(static_cast<std::int64_t>(w) - lines);
                    g.p.push_back(spin.probability[w]);
                }
            k = kindOf.emplace(kindKey, kinds.size()).first;
            kinds.push_back(std::move(g));
        }
        StepGroup g = kinds[k->second];
        g.spins = n;
        settings.push_back({bet, n, k->second});
        byBet[bet].push_back(g);
        betVariance[bet] += static_cast<double>(n) * spin.varianceWin;
        for (std::int64_t& x : g.x)
            x *= bet;
        inCoins.push_back(std::move(g));
        out.spins += n;
        out.betCoins += n * lines * bet;
        mean += static_cast<double>(n) * spin.meanNet() * bet;
        variance += static_cast<double>(n) * spin.varianceWin * bet * bet;
    }
    out.meanNetCoins = mean;
    out.sdCoins = std::sqrt(variance);
    const std::int64_t net = out.netCoins();

    std::map<int, SumRange> ranges;
    for (const auto& [bet, gs] : byBet) {
        const SumRange r = sumRange(gs, tail);
        out.outsideBound += (r.cutLow ? tail : 0.0) + (r.cutHigh ? tail : 0.0);
        ranges.emplace(bet, r);
    }
    // Each bet's sum, worked out for one group at a time so that only the
    // group's are held beside its circle.
    const auto sumsOf = [&](const std::vector<int>& group) {
        std::map<int, SumRange> of;
        for (int bet : group)
            of.emplace(bet, ranges.at(bet));
        std::map<int, Window> sums = betSums(settings, kinds, of, out.latticePoints);
        releaseFreed();
        return sums;
    };

    // The settings of some bets on the lattice of `unit` coins.
    const auto stepsOf = [&](const std::vector<int>& bets, int unit) {
        std::vector<StepGroup> gs;
        for (int bet : bets)
            for (StepGroup g : byBet.at(bet)) {
                for (std::int64_t& x : g.x)
                    x *= bet / unit;
                gs.push_back(std::move(g));
            }
        return gs;
    };
    std::vector<int> bets;
    bets.reserve(ranges.size());
    for (const auto& [bet, r] : ranges)
        bets.push_back(bet);

    double chance = 0;
    if (bets.size() == 1) {
        const int bet = bets.front();
        const Window w = std::move(sumsOf(bets).at(bet));
        for (std::size_t i = 0; i < w.p.size(); ++i)
            if ((w.lowest + static_cast<std::int64_t>(i)) * bet >= net)
                chance += w.p[i];
    } else {
        // The split into a first group X and the rest Y whose two circles,
        // estimated from the spread on each group's lattice, add up to the
        // fewest points; Y may be empty (all on one lattice).
        const auto estimate = [&](const std::vector<int>& group) -> std::size_t {
            if (group.empty())
                return 0;
            const int unit = gcdOf(group);
            double v = 0;
            for (int bet : group)
                v += betVariance.at(bet) * bet * bet;
            // A Chernoff window at these tails is some 14 standard deviations.
            return RealFft::sizeFor(static_cast<std::size_t>(16.0 * std::sqrt(v) / unit) + 1);
        };
        std::vector<int> bestX = bets, bestY;
        std::size_t bestCost = estimate(bets);
        for (unsigned mask = 1; mask + 1 < (1u << bets.size()); ++mask) {
            std::vector<int> x, y;
            for (std::size_t i = 0; i < bets.size(); ++i)
                ((mask >> i & 1u) != 0 ? x : y).push_back(bets[i]);
            const std::size_t cost = estimate(x) + estimate(y);
            if (cost < bestCost) {
                bestCost = cost;
                bestX = x;
                bestY = y;
            }
        }
        struct Group {
            std::vector<int> bets;
            int unit = 0;
            SumRange range;
        };
        const auto groupOf = [&](const std::vector<int>& group) {
            Group g{group, gcdOf(group), {}};
            g.range = sumRange(stepsOf(group, g.unit), tail);
            out.outsideBound += (g.range.cutLow ? tail : 0.0) + (g.range.cutHigh ? tail : 0.0);
            return g;
        };
        const auto windowOf = [&](const Group& g) {
            std::map<int, Window> sums = sumsOf(g.bets);
            Window w = groupSum(g.bets, g.unit, sums, g.range, out.latticePoints);
            releaseFreed();
            return w;
        };
        if (bestY.empty()) {
            const Group g = groupOf(bestX);
            const Window x = windowOf(g);
            for (std::size_t i = 0; i < x.p.size(); ++i)
                if ((x.lowest + static_cast<std::int64_t>(i)) * g.unit >= net)
                    chance += x.p[i];
        } else {
            // The wider group first, while nothing else is held beside its
            // circle; its tail is read against the other's distribution.
            Group gx = groupOf(bestX), gy = groupOf(bestY);
            if (gx.range.width() > gy.range.width())
                std::swap(gx, gy);
            const int unitX = gx.unit, unitY = gy.unit;
            Window y = windowOf(gy);
            // y.p becomes P(Y >= y.lowest + i), in units of unitY.
            for (std::size_t i = y.p.size() - 1; i-- > 0;)
                y.p[i] += y.p[i + 1];
            const Window x = windowOf(gx);
            const auto ySize = static_cast<std::int64_t>(y.p.size());
            for (std::size_t i = 0; i < x.p.size(); ++i) {
                if (x.p[i] == 0)
                    continue;
                // Y >= net - x, in units of unitY: at least the ceiling.
                const std::int64_t need = net - (x.lowest + static_cast<std::int64_t>(i)) * unitX;
                const std::int64_t at = -floorDiv(-need, unitY) - y.lowest;
                if (at < ySize)
                    chance += x.p[i] * y.p[static_cast<std::size_t>(std::max<std::int64_t>(at, 0))];
            }
        }
    }
    out.chanceThisGoodOrBetter = std::clamp(chance, 0.0, 1.0);
    // What can soundly be said of a chance too small for the window: the
    // figure plus what may lie outside, or the Chernoff bound, the smaller.
    out.chanceAtMost = std::min(1.0, out.chanceThisGoodOrBetter + out.outsideBound);
    if (out.chanceAtMost < 1e-3)
        out.chanceAtMost = std::min(out.chanceAtMost, chernoffAbove(inCoins, net));
    return out;
}

} // namespace morvessa::outlook
