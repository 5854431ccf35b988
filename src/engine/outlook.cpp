#include "engine/outlook.h"

#include "engine/fft.h"
#include "engine/outlookmath.h"
#include "engine/paytable.h"
#include "engine/spin.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <stdexcept>

namespace morvessa::outlook {

namespace {

using Spectrum = std::vector<std::complex<double>>;

// The walk's kernel is built for the wider registers and fused
// multiply-adds too where the processor has them, chosen by what it can do
// rather than by its model: a clone for a named model (arch=haswell) is
// taken on that model only, never on a later one or on a virtual processor
// that names none.

// Heights the walk's kernel works out at a time, held in registers.
constexpr std::size_t kChunk = 32;

// One shifted copy of a distribution, scaled: out[h] += q * from[h] for
// first <= h < last, `from` holding zeros around that up to whole chunks.
struct Shifted {
    const double* from;
    double q;
    std::int64_t first;
    std::int64_t last;
};

using Vector = double __attribute__((vector_size(32)));

// Four doubles, unaligned; by reference so that they are inlined into each
// clone without a vector crossing a call of the plainer one.
__attribute__((always_inline)) inline void load(Vector& v, const double* at) { std::memcpy(&v, at, sizeof v); }
__attribute__((always_inline)) inline void store(double* at, const Vector& v) { std::memcpy(at, &v, sizeof v); }
__attribute__((always_inline)) inline void addTimes(Vector& sum, const Vector& q, const double* at)
{
    Vector x;
    load(x, at);
    sum += q * x;
}

// Shifted copies added up, a chunk of heights at a time: each height is
// loaded and stored once, and each copy costs a load and a multiply-add per
// height instead of a load, a multiply-add and a store. `out` holds a whole
// number of chunks; the copies come with `first` rising and `last` falling,
// so that those over a chunk are the first few.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void addShifted(double* out, std::size_t n,
                                                                            const Shifted* copies, std::size_t count)
{
    // Eight sums of four heights, named one by one so that they stay in
    // registers (an array of them is kept in memory).
    static_assert(kChunk == std::size_t{8} * 4);
    std::size_t begun = 0;
    std::size_t live = count;
    for (std::size_t h = 0; h < n; h += kChunk) {
        const auto at = static_cast<std::int64_t>(h);
        while (begun < count && copies[begun].first < at + static_cast<std::int64_t>(kChunk))
            ++begun;
        while (live > 0 && copies[live - 1].last <= at)
            --live;
        if (live == 0)
            return;
        const std::size_t over = std::min(begun, live);
        double* o = out + h;
        Vector s0, s1, s2, s3, s4, s5, s6, s7;
        load(s0, o);
        load(s1, o + 4);
        load(s2, o + 8);
        load(s3, o + 12);
        load(s4, o + 16);
        load(s5, o + 20);
        load(s6, o + 24);
        load(s7, o + 28);
        for (std::size_t w = 0; w < over; ++w) {
            const double c = copies[w].q;
            const Vector q = {c, c, c, c};
            const double* in = copies[w].from + h;
            addTimes(s0, q, in);
            addTimes(s1, q, in + 4);
            addTimes(s2, q, in + 8);
            addTimes(s3, q, in + 12);
            addTimes(s4, q, in + 16);
            addTimes(s5, q, in + 20);
            addTimes(s6, q, in + 24);
            addTimes(s7, q, in + 28);
        }
        store(o, s0);
        store(o + 4, s1);
        store(o + 8, s2);
        store(o + 12, s3);
        store(o + 16, s4);
        store(o + 20, s5);
        store(o + 24, s6);
        store(o + 28, s7);
    }
}

using detail::clearUpperHalves;
using detail::floorDiv;
using detail::power;
using detail::releaseFreed;
using detail::times;
using detail::wrap;

// A line's pay for one symbol by the reels that carry it there (bit r-1 for
// reel r), in coins per coin bet: the game's own reading of the line code
// that those reels add up to.
using PatternPays = std::array<std::array<std::int32_t, 32>, kPayingSymbolCount>;

PatternPays makePatternPays()
{
    PatternPays pays{};
    ReelBook book;
    for (int sym = 0; sym < kPayingSymbolCount; ++sym)
        for (int pattern = 0; pattern < 32; ++pattern) {
            clearBook(book);
            std::int16_t code = 0;
            for (int reel = 1; reel <= kReelCount; ++reel)
                if (pattern >> (reel - 1) & 1)
                    code = static_cast<std::int16_t>(code + reelWeightOf(reel));
            book.lineCode[static_cast<std::size_t>(sym)][1] = code;
            const LineWin win = lineWinOn(book, 1);
            if (win.count == 0)
                continue;
            const LinePay pay = linePay(win.symbol);
            pays[static_cast<std::size_t>(sym)][static_cast<std::size_t>(pattern)] = win.count == 3 ? pay.three
                : win.count == 4                                                                    ? pay.four
                                                                                                    : pay.five;
        }
    return pays;
}

// One reel at one stop, booked alone: per line, the paying symbols it
// carries there (bit per symbol), and its scatters.
struct ReelFace {
    std::array<std::uint16_t, kLineCount + 1> carries{};
    int scatters = 0;
};

using Faces = std::array<std::array<ReelFace, kStopCount + 1>, kReelCount + 1>;

std::unique_ptr<Faces> makeFaces()
{
    auto faces = std::make_unique<Faces>();
    ReelBook book;
    for (int reel = 1; reel <= kReelCount; ++reel)
        for (int stop = 1; stop <= kStopCount; ++stop) {
            clearBook(book);
            bookReel(book, reel, stop);
            ReelFace& f = (*faces)[static_cast<std::size_t>(reel)][static_cast<std::size_t>(stop)];
            f.scatters = book.scatterCount;
            for (int line = 1; line <= kLineCount; ++line)
                for (int sym = 0; sym < kPayingSymbolCount; ++sym)
                    if (book.lineCode[static_cast<std::size_t>(sym)][line] != 0)
                        f.carries[static_cast<std::size_t>(line)] |= static_cast<std::uint16_t>(1u << sym);
        }
    return faces;
}

CycleWins countWins(int lines, int firstStop1, int lastStop1, int firstStop2, int lastStop2)
{
    if (lines < 1 || lines > kLineCount)
        throw std::invalid_argument("cycleWins: lines must be 1..25");
    clearUpperHalves();
    static const PatternPays pays = makePatternPays();
    static const std::unique_ptr<Faces> faces = makeFaces();
    const Faces& F = *faces;

    // Per pattern of reels 1-3, the symbols for which it can still pay
    // once reels 4 and 5 are added (for this game only all three reels).
    std::array<std::uint16_t, 8> liveSymbols{};
    for (int sym = 0; sym < kPayingSymbolCount; ++sym)
        for (int p = 0; p < 8; ++p)
            for (int rest = 0; rest < 4; ++rest)
                if (pays[static_cast<std::size_t>(sym)][static_cast<std::size_t>(p | rest << 3)] != 0)
                    liveSymbols[static_cast<std::size_t>(p)] |= static_cast<std::uint16_t>(1u << sym);
    std::vector<int> livePatterns;
    for (int p = 0; p < 8; ++p)
        if (liveSymbols[static_cast<std::size_t>(p)] != 0)
            livePatterns.push_back(p);
    constexpr unsigned kAllSymbols = (1u << kPayingSymbolCount) - 1;

    // Reels 4 and 5 together: the scatters of each pair, and how many pairs
    // show k scatters.
    std::array<std::int64_t, 2 * kRows + 1> pairsWithScatters{};
    for (int s4 = 1; s4 <= kStopCount; ++s4)
        for (int s5 = 1; s5 <= kStopCount; ++s5)
            ++pairsWithScatters[static_cast<std::size_t>(F[4][s4].scatters)
                                + static_cast<std::size_t>(F[5][s5].scatters)];

    CycleWins out;
    out.lines = lines;
    out.count.assign(static_cast<std::size_t>(largestSpinWin(1, static_cast<std::int16_t>(lines))) + 1, 0);
    auto& hist = out.count;

    struct Live {
        int line;
        int sym;
        int pattern;
    };
    std::vector<Live> liveLines;
    for (int s1 = firstStop1; s1 <= lastStop1; ++s1)
        for (int s2 = firstStop2; s2 <= lastStop2; ++s2)
            for (int s3 = 1; s3 <= kStopCount; ++s3) {
                const ReelFace& r1 = F[1][s1];
                const ReelFace& r2 = F[2][s2];
                const ReelFace& r3 = F[3][s3];
                const int scatters123 = r1.scatters + r2.scatters + r3.scatters;
                liveLines.clear();
                for (int line = 1; line <= lines; ++line) {
                    const auto l = static_cast<std::size_t>(line);
                    const std::array<unsigned, 3> c{r1.carries[l], r2.carries[l], r3.carries[l]};
                    for (int p : livePatterns) {
                        // The symbols that reels 1-3 carry on this line in
                        // exactly pattern p.
                        unsigned syms = liveSymbols[static_cast<std::size_t>(p)];
                        for (int r = 0; r < 3; ++r)
                            syms &= (p >> r & 1) ? c[r] : ~c[r] & kAllSymbols;
                        for (; syms != 0; syms &= syms - 1)
                            liveLines.push_back({line, __builtin_ctz(syms), p});
                    }
                }
                if (liveLines.empty()) {
                    // Only the scatters can pay: reels 4 and 5 matter only by
                    // how many they show.
                    for (std::size_t k = 0; k < pairsWithScatters.size(); ++k)
                        hist[static_cast<std::size_t>(lines)
                             * static_cast<std::size_t>(scatterMultiplier(scatters123 + static_cast<int>(k)))] +=
                            pairsWithScatters[k];
                    continue;
                }
                for (int s4 = 1; s4 <= kStopCount; ++s4) {
                    const ReelFace& r4 = F[4][s4];
                    for (int s5 = 1; s5 <= kStopCount; ++s5) {
                        const ReelFace& r5 = F[5][s5];
                        std::int32_t w = lines * scatterMultiplier(scatters123 + r4.scatters + r5.scatters);
                        for (const Live& lv : liveLines) {
                            const auto l = static_cast<std::size_t>(lv.line);
                            const int p = lv.pattern | (r4.carries[l] >> lv.sym & 1) << 3
                                | (r5.carries[l] >> lv.sym & 1) << 4;
                            w += pays[static_cast<std::size_t>(lv.sym)][static_cast<std::size_t>(p)];
                        }
                        ++hist[static_cast<std::size_t>(w)];
                    }
                }
            }
    while (hist.size() > 1 && hist.back() == 0)
        hist.pop_back();
    return out;
}

// A draw that never lets the control's coin come up 1, so that the control
// shows which wins it would send back.
struct NeverKeeps {
    void reseed() {}
    double uniform() { return 0.999; }
};

// The smallest win per coin bet per line that the game's control may send
// back at this bet; `limit` when it sends none back below it.
std::int32_t firstSentBack(int lines, int betPerLine, int machinePay, std::int32_t limit)
{
    MachineState s;
    s.machinePay = static_cast<std::int16_t>(machinePay);
    s.linesPlayed = static_cast<std::int16_t>(lines);
    s.betPerLine = static_cast<std::int16_t>(betPerLine);
    // Booked before the control asks, whatever the record held: the spin's
    // own bet and win.
    s.totalWon = 1;
    s.totalWagered = 1;
    NeverKeeps draw;
    for (std::int32_t w = 0; w < limit; ++w) {
        s.spinWin = w * betPerLine;
        if (!payoutAccepts(s, draw))
            return w;
    }
    return limit;
}

} // namespace

std::int64_t CycleWins::combinations() const
{
    std::int64_t n = 0;
    for (std::int64_t c : count)
        n += c;
    return n;
}

CycleWins cycleWins(int lines) { return countWins(lines, 1, kStopCount, 1, kStopCount); }

CycleWins cycleWins(int lines, int stop1, int stop2)
{
    if (stop1 < 1 || stop1 > kStopCount || stop2 < 1 || stop2 > kStopCount)
        throw std::invalid_argument("cycleWins: stops are 1..22");
    return countWins(lines, stop1, stop1, stop2, stop2);
}

SpinOutlook spinOutlook(const CycleWins& wins, int betPerLine, int machinePay)
{
    SpinOutlook s;
    s.lines = wins.lines;
    s.betPerLine = betPerLine;
    s.machinePay = machinePay;
    const auto size = static_cast<std::int32_t>(wins.count.size());
    s.firstSentBack = firstSentBack(wins.lines, betPerLine, machinePay, size);

    // Per attempt a win that may be sent back stands with probability
    // 1/machinePay, any other always: weights machinePay : 1, in integers.
    const std::int64_t keep = std::max(machinePay, 1);
    std::vector<std::int64_t> weight(wins.count.size());
    __int128 total = 0, sum = 0, sumSquares = 0;
    for (std::int32_t w = 0; w < size; ++w) {
        const std::int64_t c = wins.count[static_cast<std::size_t>(w)];
        const std::int64_t wt = w < s.firstSentBack ? c * keep : c;
        weight[static_cast<std::size_t>(w)] = wt;
        total += wt;
        sum += static_cast<__int128>(wt) * w;
        sumSquares += static_cast<__int128>(wt) * w * w;
    }
    const long double t = static_cast<long double>(total);
    const long double mean = static_cast<long double>(sum) / t;
    s.meanWin = static_cast<double>(mean);
    s.varianceWin = static_cast<double>(static_cast<long double>(sumSquares) / t - mean * mean);
    long double fourth = 0;
    s.probability.resize(wins.count.size());
    for (std::int32_t w = 0; w < size; ++w) {
        const long double p = static_cast<long double>(weight[static_cast<std::size_t>(w)]) / t;
        s.probability[static_cast<std::size_t>(w)] = static_cast<double>(p);
        const long double d = w - mean;
        fourth += p * d * d * d * d;
    }
    s.fourthCentralWin = static_cast<double>(fourth);
    s.attemptsPerSpin = static_cast<double>(static_cast<long double>(wins.combinations()) * keep / t);
    return s;
}

SpinOutlook spinOutlook(int lines, int betPerLine, int machinePay)
{
    return spinOutlook(cycleWins(lines), betPerLine, machinePay);
}

// ---------------------------------------------------------------------------

double SessionOutlook::chanceAhead() const
{
    double p = 0;
    for (std::int64_t x = std::max<std::int64_t>(1, lowest); x <= highest(); ++x)
        p += probability[static_cast<std::size_t>(x - lowest)];
    return p;
}

double SessionOutlook::chanceAtLeastEven() const
{
    double p = 0;
    for (std::int64_t x = std::max<std::int64_t>(0, lowest); x <= highest(); ++x)
        p += probability[static_cast<std::size_t>(x - lowest)];
    return p;
}

std::int64_t SessionOutlook::percentile(double q) const
{
    double cumulative = 0;
    for (std::size_t i = 0; i < probability.size(); ++i) {
        cumulative += probability[i];
        if (cumulative >= q)
            return lowest + static_cast<std::int64_t>(i);
    }
    return highest();
}

namespace {

// Percentiles and the chance ahead of the distribution on [lowest, lowest +
// n), read from a circle of m points where net result x sits at x mod m.
SessionEngine::Summary summarise(int spins, std::int64_t lowest, std::size_t n, const std::vector<double>& circle,
                                 std::size_t start)
{
    static constexpr std::array<double, 5> kLevels{0.05, 0.25, 0.50, 0.75, 0.95};
    SessionEngine::Summary s;
    s.spins = spins;
    const std::size_t m = circle.size();
    double cumulative = 0;
    double ahead = 0;
    std::size_t level = 0;
    std::size_t at = start;
    for (std::size_t i = 0; i < n; ++i) {
        const double p = circle[at];
        if (++at == m)
            at = 0;
        cumulative += p;
        if (lowest + static_cast<std::int64_t>(i) > 0)
            ahead += p;
        while (level < kLevels.size() && cumulative >= kLevels[level])
            s.bands[level++] = lowest + static_cast<std::int64_t>(i);
    }
    for (; level < kLevels.size(); ++level)
        s.bands[level] = lowest + static_cast<std::int64_t>(n) - 1;
    s.chanceAhead = ahead;
    return s;
}

} // namespace

struct SessionEngine::Impl {
    // The net result of one spin, in line bets, where it has any probability.
    std::vector<std::int64_t> x;
    std::vector<double> p;
    std::int64_t minX = 0;
    std::int64_t maxX = 0;
    double logTail = 0;
    // Cumulant generating function K(l) = log E exp(l X) on a grid of l,
    // for both tails.
    std::vector<double> lambdas;
    std::vector<double> upper; // K(+l)
    std::vector<double> lower; // K(-l)

    struct Sized {
        std::unique_ptr<RealFft> fft;
        Spectrum spectrum;             // of one spin's net result, value x at index x mod size
        std::map<int, Spectrum> steps; // its powers, by exponent
    };
    std::map<std::size_t, Sized> sized;
    std::vector<double> work;
    Spectrum powered;

    double cumulant(double l) const
    {
        double top = -std::numeric_limits<double>::infinity();
        for (std::int64_t v : x)
            top = std::max(top, l * static_cast<double>(v));
        if (std::abs(top) < 1.0 && std::abs(l * static_cast<double>(minX)) < 1.0) {
            // Near l = 0 the sum is 1 plus a little: keep the little exactly.
            double s = 0;
            for (std::size_t i = 0; i < x.size(); ++i)
                s += p[i] * std::expm1(l * static_cast<double>(x[i]));
            return std::log1p(s);
        }
        double s = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            s += p[i] * std::exp(l * static_cast<double>(x[i]) - top);
        return top + std::log(s);
    }

    Sized& at(std::size_t m)
    {
        auto it = sized.find(m);
        if (it != sized.end())
            return it->second;
        Sized s;
        s.fft = std::make_unique<RealFft>(m);
        work.assign(m, 0.0);
        for (std::size_t i = 0; i < x.size(); ++i)
            work[wrap(x[i], m)] += p[i];
        s.spectrum.resize(m / 2 + 1);
        s.fft->forward(work.data(), s.spectrum.data());
        return sized.emplace(m, std::move(s)).first->second;
    }

    // The last power taken, so that a longer session of the same size
    // multiplies on from it instead of starting again.
    std::size_t poweredSize = 0;
    int poweredSpins = 0;

    // The distribution after `spins`, on the circle of `m` points: index i
    // holds every net result congruent to i.
    const std::vector<double>& circular(int spins, std::size_t m)
    {
        Sized& s = at(m);
        if (poweredSize == m && poweredSpins <= spins) {
            // Charts step by a few fixed counts: keep each step's power.
            const int more = spins - poweredSpins;
            Spectrum& step = s.steps[more];
            if (step.empty()) {
                step.resize(s.spectrum.size());
                for (std::size_t k = 0; k < s.spectrum.size(); ++k)
                    step[k] = power(s.spectrum[k], more);
            }
            for (std::size_t k = 0; k < s.spectrum.size(); ++k)
                powered[k] = times(powered[k], step[k]);
        } else {
            powered.resize(s.spectrum.size());
            for (std::size_t k = 0; k < s.spectrum.size(); ++k)
                powered[k] = power(s.spectrum[k], spins);
        }
        poweredSize = m;
        poweredSpins = spins;
        work.resize(m);
        s.fft->inverse(powered.data(), work.data());
        return work;
    }
};

SessionEngine::SessionEngine(const SpinOutlook& spin, double tail)
    : m_impl(std::make_unique<Impl>())
    , m_spin(spin)
{
    clearUpperHalves();
    Impl& d = *m_impl;
    for (std::size_t w = 0; w < spin.probability.size(); ++w)
        if (spin.probability[w] > 0) {
            d.x.push_back(static_cast<std::int64_t>(w) - spin.lines);
            d.p.push_back(spin.probability[w]);
        }
    d.minX = d.x.front();
    d.maxX = d.x.back();
    d.logTail = std::log(tail);
    for (int i = 0; i <= 120; ++i) {
        const double l = std::pow(10.0, -8.0 + 9.0 * i / 120.0);
        d.lambdas.push_back(l);
        d.upper.push_back(d.cumulant(l));
        d.lower.push_back(d.cumulant(-l));
    }
}

SessionEngine::~SessionEngine() = default;

SessionEngine::Range SessionEngine::range(int spins) const { return rangeWithin(spins, m_impl->logTail); }

SessionEngine::Range SessionEngine::rangeWithin(int spins, double logTail) const
{
    const Impl& d = *m_impl;
    const double n = spins;
    Range r{d.minX * spins, d.maxX * spins};
    for (std::size_t i = 0; i < d.lambdas.size(); ++i) {
        const double l = d.lambdas[i];
        // P(S >= a) <= exp(n K(l) - l a), P(S <= a) <= exp(n K(-l) + l a).
        const double above = std::ceil((n * d.upper[i] - logTail) / l) - 1;
        const double below = std::floor((logTail - n * d.lower[i]) / l) + 1;
        if (above < static_cast<double>(r.highest))
            r.highest = static_cast<std::int64_t>(above);
        if (below > static_cast<double>(r.lowest))
            r.lowest = static_cast<std::int64_t>(below);
    }
    return r;
}

SessionOutlook SessionEngine::after(int spins)
{
    if (spins < 1)
        throw std::invalid_argument("SessionEngine: at least one spin");
    clearUpperHalves();
    Impl& d = *m_impl;
    const Range r = range(spins);
    const auto width = static_cast<std::size_t>(r.highest - r.lowest + 1);
    const std::size_t m = RealFft::sizeFor(width);
    const std::vector<double>& circle = d.circular(spins, m); // also for summary()

    SessionOutlook out;
    out.spins = spins;
    out.lowest = r.lowest;
    out.probability.resize(width);
    // The range starts at lowest mod m and may run round the end of the circle.
    const std::size_t start = wrap(r.lowest, m);
    const std::size_t first = std::min(width, m - start);
    std::copy_n(circle.begin() + static_cast<std::ptrdiff_t>(start), first, out.probability.begin());
    std::copy_n(circle.begin(), width - first, out.probability.begin() + static_cast<std::ptrdiff_t>(first));
    const double tail = std::exp(d.logTail);
    out.outsideBound = (r.lowest > d.minX * spins ? tail : 0.0) + (r.highest < d.maxX * spins ? tail : 0.0);
    out.mean = spins * m_spin.meanNet();
    out.sd = std::sqrt(spins * m_spin.varianceWin);
    return out;
}

SessionEngine::Summary SessionEngine::summary(int spins)
{
    clearUpperHalves();
    Impl& d = *m_impl;
    const Range r = range(spins);
    const auto width = static_cast<std::size_t>(r.highest - r.lowest + 1);
    const std::size_t m = RealFft::sizeFor(width);
    const std::vector<double>& circle = d.circular(spins, m);
    return summarise(spins, r.lowest, width, circle, wrap(r.lowest, m));
}

// ---------------------------------------------------------------------------

Ruin ruinChance(const SpinOutlook& spin, int spins, std::int64_t creditCoins, double tail)
{
    SessionEngine engine(spin, tail);
    return engine.ruin(spins, creditCoins);
}

Ruin SessionEngine::ruin(int spins, std::int64_t creditCoins)
{
    const SpinOutlook& spin = m_spin;
    const std::int64_t totalBet = std::int64_t{spin.lines} * spin.betPerLine;
    if (spins < 1 || creditCoins < totalBet)
        throw std::invalid_argument("ruinChance: spins >= 1, credit of at least one total bet");
    clearUpperHalves();
    Impl& d = *m_impl;
    Ruin ruin;
    // The lowest net result (line bets) after which the credit still covers
    // a spin: creditCoins + betPerLine * net >= betPerLine * lines. Coins
    // below a whole line bet never pay for anything.
    const std::int64_t floorValue = spin.lines - floorDiv(creditCoins, spin.betPerLine);
    const std::int64_t drop = -d.minX; // the most a spin can lose, in line bets
    if (-drop * spins >= floorValue)
        return ruin; // even a session of nothing but losses stays within the bankroll
    const std::int64_t maxX = d.maxX;

    // A cap on the session's highest point: by Doob's inequality on
    // exp(l S), P(max S_t >= a) <= exp(n max(K(l), 0) - l a).
    std::int64_t cap = maxX * spins;
    for (std::size_t i = 0; i < d.lambdas.size(); ++i) {
        const double a = std::ceil((spins * std::max(d.upper[i], 0.0) - d.logTail) / d.lambdas[i]) - 1;
        if (a < static_cast<double>(cap))
            cap = static_cast<std::int64_t>(a);
    }

    // The state: paths never below the floor, net result floorValue + i
    // (height i). A path at height drop * n or above with n spins left can
    // no longer fall below the floor; one at fallReach(n) or above falls
    // below it with a chance of at most e^leaveLogTail, by Doob's
    // inequality on exp(-l S): P(min S_t <= -a) <= exp(n max(K(-l), 0) - l a).
    // Both leave the walk, the second counted with the dropped paths at that
    // chance. A path leaves once, so what they add up to is at most
    // e^leaveLogTail, and the walk keeps only the heights that matter: where
    // the paths drift up or the spins left are few, far fewer than the cap.
    const double leaveLogTail = d.logTail - std::log(10.0);
    const auto fallReach = [&](std::int64_t n) {
        std::int64_t at = drop * n;
        for (std::size_t i = 0; i < d.lambdas.size(); ++i) {
            const double a =
                std::ceil((static_cast<double>(n) * std::max(d.lower[i], 0.0) - leaveLogTail) / d.lambdas[i]) - 1;
            if (a < static_cast<double>(at))
                at = static_cast<std::int64_t>(a);
        }
        return at;
    };
    const double leaveChance = std::exp(leaveLogTail);
    // What a path that leaves the walk at height h, with n spins left, adds
    // to the dropped weight, per unit of weight.
    const auto leaving = [&](std::int64_t h, std::int64_t n, std::int64_t at) {
        return h >= drop * n ? 0.0 : h >= at ? leaveChance : 1.0; // else above the cap
    };
    std::vector<double> g;
    std::vector<double> padded;

    // Until the floor is within reach the walk is free: jump there at once.
    int t = static_cast<int>(std::min<std::int64_t>(spins, (-floorValue) / drop));
    std::int64_t leaveAt = fallReach(spins - t);
    std::int64_t top = std::min(cap, floorValue + leaveAt - 1);
    if (t > 0) {
        const SessionOutlook free = after(t);
        g.assign(static_cast<std::size_t>(std::max<std::int64_t>(top - floorValue + 1, 0)), 0.0);
        for (std::int64_t v = free.lowest; v <= free.highest(); ++v) {
            const double pv = free.probability[static_cast<std::size_t>(v - free.lowest)];
            if (v > top)
                ruin.dropped += pv * leaving(v - floorValue, spins - t, leaveAt);
            else if (v >= floorValue)
                g[static_cast<std::size_t>(v - floorValue)] += pv;
        }
        ruin.dropped += free.outsideBound;
    } else if (-floorValue >= leaveAt) {
        ruin.dropped += leaving(-floorValue, spins, leaveAt);
    } else {
        g.assign(static_cast<std::size_t>(top - floorValue + 1), 0.0);
        g[static_cast<std::size_t>(-floorValue)] = 1.0;
    }
    if (g.empty()) // every path left the walk at once
        t = spins;

    // Then block by block. A path can lose at most `drop` a spin, so in a
    // block of k spins only the paths below drop * k can run out, and only
    // after j spins those below drop * (k - j): that corner is walked spin
    // by spin, directly and on few points, and says which paths run out and
    // where (R_j, at most `drop` below the floor). Every path is moved the
    // whole block at once, by one transform of k spins (g * P^k), and the
    // paths that ran out are taken back out with where they would have gone
    // since (the sum of R_j * P^(k - j)): what the walk of every spin gives,
    // by two transforms a block instead of two a spin.
    const int block = static_cast<int>(std::min<std::int64_t>(kWalkBlock, spins - t));
    // P^s for s < block, from a net result of 1 up: where a path that ran
    // out can come back to the floor or above from.
    constexpr double kNegligibleRise = 2e-11;
    struct Rise {
        std::int64_t length = 0; // rises of length and more are cut
        std::vector<double> p;   // p[u]: a rise of u, then a chunk of zeros
    };
    std::vector<Rise> rises(static_cast<std::size_t>(std::max(block, 1)));
    double risesOutside = 0;
    // Their windows leave far less outside than the session's: a path runs
    // out once, but its way back is taken in every block.
    SessionEngine fine(spin, std::exp(d.logTail) / 20);
    for (int s = 1; s < block; ++s) {
        const SessionOutlook o = fine.after(s);
        Rise& rise = rises[static_cast<std::size_t>(s)];
        const std::int64_t lowest = std::max<std::int64_t>(1, o.lowest);
        // Its far end, where two big wins and more would be needed, holds
        // hardly any of it: cut, and counted. A path runs out once, so all
        // that is cut this way adds up to no more than the cut of one.
        std::int64_t end = o.highest();
        double cut = 0;
        while (end >= lowest && cut + o.probability[static_cast<std::size_t>(end - o.lowest)] < kNegligibleRise)
            cut += o.probability[static_cast<std::size_t>(end-- - o.lowest)];
        rise.length = std::max<std::int64_t>(end + 1, 0);
        rise.p.assign(static_cast<std::size_t>(rise.length) + kChunk, 0.0);
        for (std::int64_t u = lowest; u <= end; ++u)
            rise.p[static_cast<std::size_t>(u)] = o.probability[static_cast<std::size_t>(u - o.lowest)];
        risesOutside = std::max(risesOutside, o.outsideBound + cut);
    }
    // Each block's transform leaves at most e^blockLogTail out on each side
    // of its window: all the blocks together, less than e^logTail.
    const double blockLogTail = d.logTail - std::log(static_cast<double>(spins) / std::max(block, 1) + 1) - 3.0;
    std::map<std::pair<std::size_t, int>, Spectrum> blockSpectra;
    // One spin by net result from -drop, as far as the corner reaches,
    // after `lead` zeros: from height h it is read from lead - h on.
    const std::int64_t reachOfOne = drop * block;
    const std::int64_t lead = reachOfOne + static_cast<std::int64_t>(kChunk);
    std::vector<double> oneSpin(static_cast<std::size_t>(lead + reachOfOne + drop) + kChunk, 0.0);
    for (std::size_t i = 0; i < d.x.size() && d.x[i] < reachOfOne; ++i)
        oneSpin[static_cast<std::size_t>(lead + d.x[i] + drop)] = d.p[i];
    const auto wholeChunks = [](std::int64_t n) {
        return (static_cast<std::size_t>(n) + kChunk - 1) / kChunk * kChunk;
    };
    std::vector<double> near, next, back;
    std::vector<Shifted> ways;
    std::vector<std::vector<double>> ranOut; // R_j, j = 1..k: index i is floorValue - drop + i
    while (t < spins) {
        const int k = std::min(block, spins - t);
        const std::int64_t reach = drop * k;
        const std::size_t width = g.size();

        // The corner, spin by spin.
        near.assign(g.begin(),
                    g.begin()
                        + static_cast<std::ptrdiff_t>(std::min<std::size_t>(width, static_cast<std::size_t>(reach))));
        ranOut.assign(static_cast<std::size_t>(k), std::vector<double>(static_cast<std::size_t>(drop), 0.0));
        double killed = 0;
        for (int j = 1; j <= k; ++j) {
            const std::int64_t below = drop * (k - j); // paths under it after this spin stay in the corner
            const std::int64_t stays = below + drop;   // from floorValue - drop
            next.assign(wholeChunks(stays), 0.0);
            std::vector<double>& r = ranOut[static_cast<std::size_t>(j - 1)];
            // From height h a spin of net x lands at h + x, index h + x + drop.
            ways.clear();
            for (std::size_t h = 0; h < near.size(); ++h) {
                const auto from = static_cast<std::int64_t>(h);
                if (near[h] != 0)
                    ways.push_back({oneSpin.data() + (lead - from), near[h], from, stays});
            }
            addShifted(next.data(), next.size(), ways.data(), ways.size());
            for (std::int64_t i = 0; i < drop; ++i) {
                r[static_cast<std::size_t>(i)] = next[static_cast<std::size_t>(i)];
                killed += next[static_cast<std::size_t>(i)];
            }
            near.assign(next.begin() + static_cast<std::ptrdiff_t>(drop),
                        next.begin() + static_cast<std::ptrdiff_t>(stays));
        }
        ruin.probability += killed;

        // Every path, the whole block: g * P^k on a circle that holds g and
        // the window of k spins, with at most e^blockLogTail outside it.
        const Range w = rangeWithin(k, blockLogTail);
        const std::size_t m = RealFft::sizeFor(width + static_cast<std::size_t>(w.highest - w.lowest) + 1);
        Impl::Sized& sized = d.at(m);
        Spectrum& step = blockSpectra[{m, k}];
        if (step.empty()) {
            step.resize(m / 2 + 1);
            for (std::size_t b = 0; b < step.size(); ++b)
                step[b] = power(sized.spectrum[b], k);
        }
        padded.assign(m + 2, 0.0);
        std::copy(g.begin(), g.end(), padded.begin());
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): std::complex is laid out as double[2]
        auto* bins = reinterpret_cast<std::complex<double>*>(padded.data());
        sized.fft->forward(padded.data(), bins);
        for (std::size_t b = 0; b <= m / 2; ++b)
            bins[b] = times(bins[b], step[b]);
        sized.fft->inverse(bins, padded.data());
        double alive = 0;
        for (double v : g)
            alive += v;
        ruin.dropped += alive * 2 * std::exp(blockLogTail) + killed * risesOutside;

        t += k;
        leaveAt = fallReach(spins - t);
        const std::int64_t nextTop = std::min(cap, floorValue + leaveAt - 1);
        const std::size_t keep = nextTop >= floorValue ? static_cast<std::size_t>(nextTop - floorValue + 1) : 0;
        const std::size_t reached = std::min(m, width + static_cast<std::size_t>(std::max<std::int64_t>(w.highest, 0)));
        // The paths that ran out, where they would have gone: taken back,
        // R_(k-s) * P^s for each number of spins s still to go, every drop
        // value of every s as one shifted way back. Where the paths leave
        // at a tiny chance, their weight is counted as it is, taken back or
        // not.
        const std::size_t backSize =
            std::max(keep, std::min(reached, static_cast<std::size_t>(std::max<std::int64_t>(leaveAt, 0))));
        back.assign(wholeChunks(static_cast<std::int64_t>(backSize)), 0.0);
        for (int j = 1; j < k; ++j) {
            const Rise& rise = rises[static_cast<std::size_t>(k - j)];
            const std::vector<double>& r = ranOut[static_cast<std::size_t>(j - 1)];
            ways.clear();
            for (std::int64_t i = 0; i < drop; ++i) {
                const double q = r[static_cast<std::size_t>(i)];
                // From floorValue - drop + i a rise of u lands at height
                // u - (drop - i): the floor and above from u = drop - i.
                const std::int64_t from = drop - i;
                const std::int64_t last = std::min(rise.length - from, static_cast<std::int64_t>(backSize));
                if (q != 0 && last > 0)
                    ways.push_back({rise.p.data() + from, q, 0, last});
            }
            std::sort(ways.begin(), ways.end(), [](const Shifted& a, const Shifted& b) { return a.last > b.last; });
            addShifted(back.data(), back.size(), ways.data(), ways.size());
        }
        // Leaving the walk: above the cap or nearly safe, counted.
        for (std::size_t i = keep; i < reached; ++i) {
            const double left = std::max(padded[i] - (i < backSize ? back[i] : 0.0), 0.0);
            ruin.dropped += left * leaving(static_cast<std::int64_t>(i), spins - t, leaveAt);
        }
        g.resize(keep);
        double atRisk = 0;
        for (std::size_t i = 0; i < keep; ++i) {
            // Beyond what a path can reach the circle holds the wrapped
            // results below the floor: nothing there.
            g[i] = i < reached ? std::max(padded[i] - back[i], 0.0) : 0.0;
            atRisk += g[i];
        }
        // Once hardly any path is still at risk, what it could add is
        // counted with the dropped paths instead of walked on.
        if (keep == 0 || atRisk < std::exp(d.logTail) * 1e-2) {
            ruin.dropped += std::max(atRisk, 0.0);
            break;
        }
    }
    ruin.probability = std::clamp(ruin.probability, 0.0, 1.0);
    ruin.dropped = std::max(ruin.dropped, 0.0);
    rises.clear();
    blockSpectra.clear();
    releaseFreed();
    return ruin;
}

// ---------------------------------------------------------------------------

std::vector<int> fanChartSpins(int maxSpins)
{
    // Closer together at first, where the bands bend most; the chart's
    // spin axis is linear, and beyond 300 spins the bands are nearly
    // straight between points 100 apart.
    std::vector<int> spins;
    for (int n : {1, 2, 3, 5, 10, 15, 20, 30, 40, 50, 60, 80, 100})
        if (n <= maxSpins)
            spins.push_back(n);
    for (int n = 150; n <= maxSpins; n += n < 300 ? 50 : 100)
        spins.push_back(n);
    if (spins.back() != maxSpins)
        spins.push_back(maxSpins);
    return spins;
}

FanChart fanChart(const SpinOutlook& spin, int maxSpins, double tail)
{
    FanChart chart;
    chart.lines = spin.lines;
    chart.betPerLine = spin.betPerLine;
    chart.machinePay = spin.machinePay;
    chart.returnToPlayer = spin.returnToPlayer();
    chart.meanNet = spin.meanNet();
    SessionEngine engine(spin, tail);
    for (int n : fanChartSpins(maxSpins)) {
        chart.points.push_back(engine.summary(n));
        const int at = n == 10 ? 0 : n == 100 ? 1 : n == 1000 ? 2 : -1;
        if (at >= 0)
            chart.chanceAhead[static_cast<std::size_t>(at)] = chart.points.back().chanceAhead;
    }
    for (int i = 0; i < 3; ++i) {
        const int n = i == 0 ? 10 : i == 1 ? 100 : 1000;
        if (n > maxSpins)
            chart.chanceAhead[static_cast<std::size_t>(i)] = engine.summary(n).chanceAhead;
    }
    return chart;
}

} // namespace morvessa::outlook
