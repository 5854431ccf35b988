#include "par/parmath.h"

#include "engine/paytable.h"
#include "engine/step.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvessa::par {

namespace {

// A draw that never lets the control's coin come up 1, so that the control
// shows which wins it would send back.
struct NeverKeeps {
    void reseed() {}
    double uniform() { return 0.999; }
};

// Bit n set when line n won in the last scoring. Asked after every scoring
// of the cycle, so on x86 it looks at eight lines at a time.
std::uint32_t wonLines(const MachineState& s)
{
    const std::int16_t* won = s.lineWon.data();
#if defined(__SSE2__)
    const auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(won + at)); };
    const __m128i zero = _mm_setzero_si128();
    // Lines 0-7, 8-15, 16-23, and 18-25 (overlapping, so no read passes line 25).
    const auto zeroLow = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(load(0), zero), _mm_cmpeq_epi16(load(8), zero))));
    const auto zeroHigh = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(load(16), zero), _mm_cmpeq_epi16(load(18), zero))));
    const std::uint32_t zeros = zeroLow | (zeroHigh & 0xFFu) << 16 | (zeroHigh >> 14 & 3u) << 24;
    return ~zeros & 0x3FFFFFEu;
#else
    std::uint32_t bits = 0;
    for (int line = 1; line <= kLineCount; ++line)
        bits |= static_cast<std::uint32_t>(won[line] != 0) << line;
    return bits;
#endif
}

constexpr std::uint32_t linesUpTo(int lines) { return ((1u << (lines + 1)) - 1u) & ~1u; }

// Wins below this many coins per coin are counted by value as the cycle runs
// and summed at the end: one increment per combination instead of a handful
// of sums. The few larger wins are summed as they come.
constexpr std::int32_t kCountedWins = 4096;

struct ThreadTally {
    std::array<std::array<std::int64_t, kCountedWins>, kLineChoiceCount> counts{};
    std::array<Tally, kLineChoiceCount> tallies;
};

// `count` combinations that each win `w`; lineSum takes whole wins here and
// gives back the scatters' part once the cycle is done.
void addWins(Tally& t, std::int64_t w, std::int64_t count, std::int32_t big)
{
    const std::int64_t sum = w * count;
    const std::int64_t squares = w * sum;
    t.combinations += count;
    t.lineSum += sum;
    t.sumSquares += squares;
    if (w != 0)
        t.hits += count;
    if (w >= big) {
        t.bigCount += count;
        t.bigSum += sum;
        t.bigSumSquares += squares;
    }
}

} // namespace

std::string_view paySettingName(int machinePay)
{
    switch (machinePay) {
    case 4: return "Realistic";
    case 3: return "Loose";
    case 2: return "Looser";
    default: return "";
    }
}

int lineChoiceIndex(int lines)
{
    const auto it = std::find(kLineChoices.begin(), kLineChoices.end(), lines);
    return it == kLineChoices.end() ? -1 : static_cast<int>(it - kLineChoices.begin());
}

std::int32_t bigWinThreshold(int lines, int betPerLine)
{
    MachineState s;
    s.machinePay = 2;
    s.linesPlayed = static_cast<std::int16_t>(lines);
    s.betPerLine = static_cast<std::int16_t>(betPerLine);
    s.totalWon = 1;
    s.totalWagered = 1;
    NeverKeeps draw;
    // The control is a threshold on the win; no win above 2 x the bet stands.
    const std::int32_t limit = 2 * lines * betPerLine + 1;
    for (s.spinWin = 0; s.spinWin <= limit; ++s.spinWin)
        if (!payoutAccepts(s, draw))
            return s.spinWin;
    return limit + 1;
}

void scoreLineChoices(MachineState& s, ComboWins& out)
{
    s.betPerLine = 1;
    s.linesPlayed = kLineCount;
    scoreSpin(s);
    const std::int32_t k = scatterMultiplier(s.scatterCount);

    std::uint32_t won = wonLines(s);
    std::int32_t linePay = s.spinWin - k * kLineCount;
    for (int i = kLineChoiceCount - 1; i >= 0; --i) {
        const int lines = kLineChoices[static_cast<std::size_t>(i)];
        const std::uint32_t within = linesUpTo(lines);
        if ((won & ~within) != 0) {
            // Lines beyond this choice won: what is left within it is asked
            // of the game again, unless nothing is.
            if ((won & within) == 0) {
                linePay = 0;
                won = 0;
            } else {
                s.linesPlayed = static_cast<std::int16_t>(lines);
                scoreSpin(s);
                linePay = s.spinWin - k * lines;
                won = wonLines(s);
            }
        }
        out.win[static_cast<std::size_t>(i)] = linePay + k * lines;
        out.scatter[static_cast<std::size_t>(i)] = k * lines;
    }
}

void Tally::add(const Tally& o)
{
    combinations += o.combinations;
    hits += o.hits;
    lineSum += o.lineSum;
    scatterSum += o.scatterSum;
    sumSquares += o.sumSquares;
    bigCount += o.bigCount;
    bigSum += o.bigSum;
    bigSumSquares += o.bigSumSquares;
    // The first combination in stop order names the largest win, whatever
    // thread found it.
    if (o.maxWin > maxWin || (o.maxWin == maxWin && o.maxWin > 0 && o.maxWinStops < maxWinStops)) {
        maxWin = o.maxWin;
        maxWinStops = o.maxWinStops;
    }
}

double LineFigures::rtp() const { return lineReturn() + scatterReturn(); }

double LineFigures::lineReturn() const
{
    return static_cast<double>(static_cast<long double>(tally.lineSum) / tally.combinations / lines);
}

double LineFigures::scatterReturn() const
{
    return static_cast<double>(static_cast<long double>(tally.scatterSum) / tally.combinations / lines);
}

double LineFigures::hitFrequency() const
{
    return static_cast<double>(static_cast<long double>(tally.hits) / tally.combinations);
}

double LineFigures::bigWinProbability() const
{
    return static_cast<double>(static_cast<long double>(tally.bigCount) / tally.combinations);
}

double LineFigures::sdPerBet() const
{
    const long double n = tally.combinations;
    const long double mean = (tally.lineSum + tally.scatterSum) / n;
    return static_cast<double>(std::sqrt(tally.sumSquares / n - mean * mean) / lines);
}

double LineFigures::maxWinBets() const { return static_cast<double>(tally.maxWin) / lines; }

Controlled LineFigures::controlled(int machinePay) const
{
    const long double keep = 1.0L / machinePay;
    const Tally& t = tally;
    const long double sum = t.lineSum + t.scatterSum;
    const long double mass = (t.combinations - t.bigCount) + t.bigCount * keep;
    const long double mean = ((sum - t.bigSum) + t.bigSum * keep) / mass;
    const long double meanSquare = ((t.sumSquares - t.bigSumSquares) + t.bigSumSquares * keep) / mass;
    Controlled c;
    c.machinePay = machinePay;
    c.rtp = static_cast<double>(mean / lines);
    c.hitFrequency = static_cast<double>(((t.hits - t.bigCount) + t.bigCount * keep) / mass);
    c.sdPerBet = static_cast<double>(std::sqrt(meanSquare - mean * mean) / lines);
    c.spinsPerResult = static_cast<double>(t.combinations / mass);
    return c;
}

ExactTable exactTable(int threads)
{
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    std::array<std::int32_t, kLineChoiceCount> big{};
    for (int i = 0; i < kLineChoiceCount; ++i)
        big[static_cast<std::size_t>(i)] = bigWinThreshold(kLineChoices[static_cast<std::size_t>(i)], 1);

    // Work is handed out by pairs of first-reel and second-reel stops, small
    // enough that two threads finish together.
    constexpr int kPairs = kStopCount * kStopCount;
    std::atomic<int> next{0};
    std::vector<std::unique_ptr<ThreadTally>> partial;
    for (int t = 0; t < threads; ++t)
        partial.push_back(std::make_unique<ThreadTally>());

    const auto work = [&](ThreadTally& mine) {
        const auto visit = [&](const std::array<int, kReelCount>& stops, const ComboWins& wins) {
            for (std::size_t i = 0; i < kLineChoiceCount; ++i) {
                Tally& t = mine.tallies[i];
                const std::int32_t w = wins.win[i];
                t.scatterSum += wins.scatter[i];
                if (w < kCountedWins)
                    ++mine.counts[i][static_cast<std::size_t>(w)];
                else
                    addWins(t, w, 1, big[i]);
                if (w >= t.maxWin && w > 0 && (w > t.maxWin || stops < t.maxWinStops)) {
                    t.maxWin = w;
                    t.maxWinStops = stops;
                }
            }
        };
        for (int pair = next++; pair < kPairs; pair = next++)
            enumeratePair(pair / kStopCount + 1, pair % kStopCount + 1, visit);
        for (std::size_t i = 0; i < kLineChoiceCount; ++i) {
            Tally& t = mine.tallies[i];
            for (std::int32_t w = 0; w < kCountedWins; ++w)
                addWins(t, w, mine.counts[i][static_cast<std::size_t>(w)], big[i]);
            t.lineSum -= t.scatterSum;
        }
    };

    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, std::ref(*partial[static_cast<std::size_t>(t)]));
    work(*partial[0]);
    for (auto& th : pool)
        th.join();

    ExactTable table;
    for (std::size_t i = 0; i < kLineChoiceCount; ++i) {
        table.byLines[i].lines = kLineChoices[i];
        for (const auto& p : partial)
            table.byLines[i].tally.add(p->tallies[i]);
    }
    return table;
}

// ---------------------------------------------------------------------------

double Simulation::rtp() const
{
    return static_cast<double>(static_cast<long double>(winSum) / spins / settings.lines);
}

double Simulation::standardError() const
{
    if (spins < 2)
        return 0;
    const long double n = spins;
    const long double mean = winSum / n;
    const long double variance = (static_cast<long double>(winSumSquares) - n * mean * mean) / (n - 1);
    return static_cast<double>(std::sqrt(std::max(variance, 0.0L) / n) / settings.lines);
}

double Simulation::hitFrequency() const { return static_cast<double>(hits) / static_cast<double>(spins); }

double Simulation::spinsPerResult() const { return static_cast<double>(attempts) / static_cast<double>(spins); }

Simulator::Simulator(const SimulationSettings& settings)
    : m_rng(settings.seed)
{
    m_sim.settings = settings;
    m_state.machinePay = static_cast<std::int16_t>(settings.machinePay);
    m_state.linesPlayed = static_cast<std::int16_t>(settings.lines);
    m_state.betPerLine = static_cast<std::int16_t>(settings.betPerLine);
    m_bigWin = bigWinThreshold(settings.lines, settings.betPerLine);
}

void Simulator::play(std::int64_t spins)
{
    struct CountChains {
        std::int64_t& attempts;
        void chainStarting() { ++attempts; }
        void scatterPaid() {}
        void betBooked() {}
    };
    MachineState& s = m_state;
    Simulation& sim = m_sim;
    const std::int32_t bet = s.betPerLine;
    for (std::int64_t i = 0; i < spins; ++i) {
        spinUntilAccepted(s, m_rng, CountChains{sim.attempts});
        step([&] { addTo(s.creditCoins, s.spinWin); });

        const std::int64_t w = s.spinWin / bet;
        ++sim.spins;
        sim.winSum += w;
        sim.winSumSquares += w * w;
        sim.hits += w != 0;
        sim.bigCount += s.spinWin >= m_bigWin;

        // Over a long run the record's 32-bit totals would reach the point
        // where the statistics steps stop adding. The control only asks
        // whether they are non-zero, so they come back to small figures that
        // keep that answer.
        if (s.totalWagered > 1'000'000'000 || s.totalWon > 1'000'000'000) {
            s.totalWagered = 1;
            s.totalWon = s.totalWon != 0 ? 1 : 0;
            s.gamesPlayed = 0;
        }
        if (s.creditCoins < -1'000'000'000 || s.creditCoins > 1'000'000'000)
            s.creditCoins = 0;
    }
}

Simulation simulate(const SimulationSettings& settings)
{
    Simulator sim(settings);
    sim.play(settings.spins);
    return sim.result();
}

} // namespace morvessa::par
