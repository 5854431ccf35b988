#include "engine/spin.h"

#include "engine/paytable.h"
#include "engine/step.h"

#include <algorithm>
#include <array>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvessa {

std::int16_t MachineState::totalBet() const { return checkedMul<std::int16_t>(betPerLine, linesPlayed); }

namespace {

// reelRowLines, derived once from the payline table.
struct RowLines {
    std::array<std::int8_t, kLineCount> lines{};
    int count = 0;
};

constexpr std::array<std::array<RowLines, kRows>, kReelCount> makeRowLines()
{
    std::array<std::array<RowLines, kRows>, kReelCount> table{};
    for (int reel = 1; reel <= kReelCount; ++reel)
        for (int line = 1; line <= kLineCount; ++line) {
            auto& rl = table[reel - 1][static_cast<int>(paylineRow(line, reel))];
            rl.lines[rl.count++] = static_cast<std::int8_t>(line);
        }
    return table;
}

constexpr auto kRowLines = makeRowLines();

// What booking a symbol on a row of a reel adds to that symbol's line codes:
// the reel's weight on each line crossing the row, 0 elsewhere. Adding whole
// arrays lets the compiler book eight lines at a time.
using CodeRow = std::array<std::int16_t, kLineCount + 1>;

constexpr std::array<std::array<CodeRow, kRows + 1>, kReelCount> makeRowAdds()
{
    std::array<std::array<CodeRow, kRows + 1>, kReelCount> table{};
    for (int reel = 1; reel <= kReelCount; ++reel) {
        for (int row = 0; row < kRows; ++row)
            for (int i = 0; i < kRowLines[reel - 1][row].count; ++i)
                table[reel - 1][row][kRowLines[reel - 1][row].lines[i]] = reelWeightOf(reel);
        // Slot 3: every line, for a Wild that stands in the whole reel.
        for (int line = 1; line <= kLineCount; ++line)
            table[reel - 1][kRows][line] = reelWeightOf(reel);
    }
    return table;
}

constexpr auto kRowAdds = makeRowAdds();

inline void addRow(std::int16_t* codes, const CodeRow& add)
{
    for (int i = 0; i <= kLineCount; ++i)
        codes[i] = static_cast<std::int16_t>(codes[i] + add[static_cast<std::size_t>(i)]);
}

// Codes that pay, as the number of symbols they pay for: reels 1-2-3 (with or
// without reel 5), 1-2-3-4, and all five.
constexpr int matchCountOf(std::int16_t code)
{
    switch (code) {
    case 21:
    case 41: return 3;
    case 31: return 4;
    case 51: return 5;
    default: return 0;
    }
}

// Bit n set when codes[n] (n = 0..25) is a paying code. The evaluation's hot
// loop: on x86 it compares eight lines at a time.
std::uint32_t payingLines(const std::int16_t* codes)
{
#if defined(__SSE2__)
    const auto isPaying = [](__m128i c) {
        __m128i m = _mm_cmpeq_epi16(c, _mm_set1_epi16(21));
        m = _mm_or_si128(m, _mm_cmpeq_epi16(c, _mm_set1_epi16(31)));
        m = _mm_or_si128(m, _mm_cmpeq_epi16(c, _mm_set1_epi16(41)));
        return _mm_or_si128(m, _mm_cmpeq_epi16(c, _mm_set1_epi16(51)));
    };
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the unaligned load takes any address as __m128i*
    const auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + at)); };
    // Lines 0-7, 8-15, 16-23, and 18-25 (overlapping, so no read passes line 25).
    const auto low =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(isPaying(load(0)), isPaying(load(8)))));
    const auto high =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(isPaying(load(16)), isPaying(load(18)))));
    return low | (high & 0xFFu) << 16 | (high >> 14 & 3u) << 24;
#else
    // The paying codes 21, 31, 41 and 51 as bits, for a test without branches.
    constexpr std::uint64_t kPayingCodes = (1ULL << 21) | (1ULL << 31) | (1ULL << 41) | (1ULL << 51);
    std::uint32_t bits = 0;
    for (int line = 0; line <= kLineCount; ++line) {
        const auto c = static_cast<std::uint16_t>(codes[line]);
        bits |= static_cast<std::uint32_t>((kPayingCodes >> (c & 63u)) & (c < 64u)) << line;
    }
    return bits;
#endif
}

// The order in which a line's symbols are looked at. Only one symbol can reach
// a paying code on a line, but should two, the later one names the count.
constexpr std::array<Symbol, kPayingSymbolCount> kScoringOrder{Symbol::Temple, Symbol::Horseman, Symbol::OwlCoin,
                                                               Symbol::Ten,    Symbol::King,     Symbol::Queen,
                                                               Symbol::Vase,   Symbol::Jack,     Symbol::DiscusThrower};

} // namespace

std::span<const std::int8_t> reelRowLines(int reel, Row row)
{
    const auto& rl = kRowLines[static_cast<std::size_t>(reel - 1)][static_cast<std::size_t>(row)];
    return {rl.lines.data(), static_cast<std::size_t>(rl.count)};
}

std::int16_t betOfButton(int button)
{
    constexpr std::array<std::int16_t, 6> bets{1, 2, 3, 5, 10, 20};
    if (button < 1 || button > 6)
        failStep("no such bet button");
    return bets[static_cast<std::size_t>(button - 1)];
}

int buttonOfBet(std::int16_t betPerLine)
{
    switch (betPerLine) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 5: return 4;
    case 10: return 5;
    case 20: return 6;
    default: return 0;
    }
}

void clearBook(ReelBook& book)
{
    book.scatterCell.fill(0);
    book.wildCell.fill(0);
    book.scatterCount = 0;
    for (auto& codes : book.lineCode)
        codes.fill(0);
}

void bookReel(ReelBook& book, int reel, int stop)
{
    const auto& adds = kRowAdds[static_cast<std::size_t>(reel - 1)];
    std::array<Symbol, kRows> shown{};
    bool wild = false;
    for (int row = 0; row < kRows; ++row) {
        shown[row] = stripCell(reel, stop + 1 + row);
        wild = wild || shown[row] == Symbol::Wild;
    }

    for (int row = 0; row < kRows; ++row) {
        const Symbol sym = shown[row];
        const auto cell = static_cast<std::int16_t>(cellNumber(reel, static_cast<Row>(row)));
        if (sym == Symbol::Scatter) {
            ++book.scatterCount;
            book.scatterCell[reel] = cell;
        } else if (sym == Symbol::Wild) {
            book.wildCell[reel] = cell;
        } else if (!wild) {
            addRow(book.lineCode[index(sym)].data(), adds[static_cast<std::size_t>(row)]);
        }
    }
    if (wild) {
        // A Wild stands for every paying symbol on every line at its reel
        // (each line crosses one row of it), and its other cells are not booked.
        for (auto& codes : book.lineCode)
            addRow(codes.data(), adds[kRows]);
    }
    book.reelTargetTop[reel] = -kCellTwips * stop;
}

void scoreSpin(MachineState& s)
{
    s.spinWin = 0;
    s.scatterPaid = false;
    s.lineWon.fill(0);

    step([&] {
        const std::int16_t k = scatterMultiplier(s.scatterCount);
        if (k == 0)
            return;
        const auto pay = checkedMul<std::int32_t>(checkedMul<std::int32_t>(s.betPerLine, k), s.linesPlayed);
        addTo(s.spinWin, pay);
        s.scatterPaid = true;
    });

    const int lines = s.linesPlayed < kLineCount ? s.linesPlayed : kLineCount;
    if (lines < 1)
        return;
    // Lines on which each symbol reaches a paying code, as bits; a loop over
    // the whole code array that the compiler turns into vector compares.
    const std::uint32_t played = ((lines >= 31 ? 0u : (1u << (lines + 1))) - 1u) & ~1u;
    std::array<std::uint32_t, kPayingSymbolCount> paying{};
    std::uint32_t anyPaying = 0;
    for (int sym = 0; sym < kPayingSymbolCount; ++sym) {
        const std::uint32_t bits = payingLines(s.lineCode[static_cast<std::size_t>(sym)].data()) & played;
        paying[static_cast<std::size_t>(sym)] = bits;
        anyPaying |= bits;
    }
    while (anyPaying != 0) {
        const int line = __builtin_ctz(anyPaying);
        anyPaying &= anyPaying - 1;
        for (const Symbol sym : kScoringOrder) {
            if ((paying[static_cast<std::size_t>(index(sym))] >> line & 1u) == 0)
                continue;
            const int count = matchCountOf(s.lineCode[index(sym)][line]);
            step([&] {
                const LinePay pay = linePay(sym);
                const std::int16_t figure = count == 3 ? pay.three : count == 4 ? pay.four : pay.five;
                addTo(s.spinWin, checkedMul<std::int32_t>(s.betPerLine, figure));
                s.lineWon[line] = static_cast<std::int16_t>(line);
                s.lineMatchCount[line] = static_cast<std::int16_t>(count);
            });
        }
    }
}

LineWin lineWinOn(const ReelBook& book, int line)
{
    LineWin win;
    if (line < 1 || line > kLineCount)
        return win;
    for (const Symbol sym : kScoringOrder) {
        const int count = matchCountOf(book.lineCode[index(sym)][line]);
        if (count != 0)
            win = {sym, count};
    }
    return win;
}

void bookStatistics(MachineState& s)
{
    step([&] { addTo(s.totalWon, s.spinWin); });
    step([&] { addTo(s.totalWagered, s.totalBet()); });
    step([&] { addTo(s.gamesPlayed, 1); });
    step([&] { subtractFrom(s.creditCoins, s.totalBet()); });
}

void undoSpin(MachineState& s)
{
    step([&] { subtractFrom(s.totalWagered, s.totalBet()); });
    step([&] { subtractFrom(s.totalWon, s.spinWin); });
    step([&] { addTo(s.creditCoins, s.totalBet()); });
    step([&] { subtractFrom(s.gamesPlayed, 1); });
    s.spinWin = 0;
    s.scatterCount = 0;
    s.scatterPaid = false;
}

std::int64_t largestSpinWin(std::int16_t betPerLine, std::int16_t linesPlayed)
{
    std::int64_t richest = 0;
    for (const LinePay& pay : kLinePays)
        richest = std::max<std::int64_t>(richest, std::max({pay.three, pay.four, pay.five}));
    const std::int64_t totalBet = std::int64_t{betPerLine} * linesPlayed;
    return totalBet * richest + totalBet * scatterMultiplier(5);
}

bool meterRoomForSpin(const MachineState& s)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int64_t bet = std::int64_t{s.betPerLine} * s.linesPlayed;
    const std::int64_t win = largestSpinWin(s.betPerLine, s.linesPlayed);
    return std::int64_t{s.totalWagered} + bet <= kMax && std::int64_t{s.gamesPlayed} + 1 <= kMax
        && std::int64_t{s.totalWon} + win <= kMax && std::int64_t{s.creditCoins} - bet >= kMin
        && std::int64_t{s.creditCoins} - bet + win <= kMax;
}

WinSound winSoundFor(std::int32_t spinWin)
{
    struct Row {
        std::int32_t upTo;
        int sound;
        std::int16_t delay;
    };
    static constexpr std::array<Row, 16> table{{
        {5, 101, 2},
        {10, 102, 2},
        {15, 103, 2},
        {20, 104, 5},
        {30, 105, 5},
        {40, 106, 5},
        {50, 107, 10},
        {100, 108, 12},
        {120, 109, 26},
        {150, 110, 26},
        {200, 111, 26},
        {300, 111, 25},
        {450, 112, 25},
        {600, 113, 30},
        {750, 112, 50},
        {1000, 112, 60},
    }};
    if (spinWin <= 0)
        return {0, 0};
    for (const auto& row : table)
        if (spinWin <= row.upTo)
            return {row.sound, row.delay};
    return {114, 130};
}

int settleWinSound(MachineState& s, bool lineFlashRunning)
{
    int sound = 0;
    if (s.soundOn == 0) {
        s.autoplayDelay = 2;
    } else {
        const WinSound ws = winSoundFor(s.spinWin);
        if (ws.sound != 0) {
            s.autoplayDelay = ws.delay;
            sound = ws.sound;
        }
    }
    if (!lineFlashRunning)
        step([&] { addTo(s.autoplayDelay, 20); });
    return sound;
}

} // namespace morvessa
