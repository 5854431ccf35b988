#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace morvessa {

// The nine paying symbols come first so that they index the pay table and the
// per-symbol line-code arrays directly.
enum class Symbol : std::uint8_t {
    Temple,
    Horseman,
    DiscusThrower,
    OwlCoin,
    Vase,
    King,
    Queen,
    Jack,
    Ten,
    Scatter,
    Wild,
};

inline constexpr int kSymbolCount = 11;
inline constexpr int kPayingSymbolCount = 9;

constexpr bool isPaying(Symbol s) { return static_cast<int>(s) < kPayingSymbolCount; }
constexpr int index(Symbol s) { return static_cast<int>(s); }

constexpr std::string_view symbolName(Symbol s)
{
    constexpr std::array<std::string_view, kSymbolCount> names{
        "Temple", "Horseman", "DiscusThrower", "OwlCoin", "Vase", "King", "Queen", "Jack", "Ten", "Scatter", "Wild"};
    return names[static_cast<std::size_t>(s)];
}

} // namespace morvessa
