#pragma once

#include "engine/symbols.h"

#include <array>
#include <cstdint>

namespace morvessa {

// Coins paid per coin bet on a line for three, four and five of a kind.
struct LinePay {
    std::int16_t three;
    std::int16_t four;
    std::int16_t five;
};

// Indexed by the paying symbols' enum order. The pay-table picture prints
// these same figures, so what the player reads is what the machine pays.
inline constexpr std::array<LinePay, kPayingSymbolCount> kLinePays{{
    {100, 500, 2500}, // Temple
    {80, 350, 1200},  // Horseman
    {70, 300, 1000},  // DiscusThrower
    {50, 100, 300},   // OwlCoin
    {30, 50, 125},    // Vase
    {10, 30, 125},    // King
    {5, 25, 100},     // Queen
    {5, 10, 50},      // Jack
    {2, 10, 30},      // Ten
}};

constexpr LinePay linePay(Symbol s) { return kLinePays[static_cast<std::size_t>(s)]; }

// Scatter pay as a multiple of the total bet, by the number of reels showing one.
constexpr std::int16_t scatterMultiplier(int scatterCount)
{
    switch (scatterCount) {
    case 2: return 2;
    case 3: return 5;
    case 4: return 10;
    case 5: return 20;
    default: return 0;
    }
}

} // namespace morvessa
