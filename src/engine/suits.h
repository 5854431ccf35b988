#pragma once

#include <array>
#include <string_view>

namespace morvessa {

// The gamble's suits, lower case, by card number less one: card 1 hearts,
// 2 clubs, 3 diamonds, 4 spades (hearts and diamonds red).
inline constexpr std::array<std::string_view, 4> kSuitNames{"hearts", "clubs", "diamonds", "spades"};

// A guess by its number, as the journal keeps it: 0 red, 1 black, then the
// suits in card order; `otherwise` for a number that is no guess.
constexpr std::string_view guessName(int guess, std::string_view otherwise)
{
    if (guess == 0)
        return "red";
    if (guess == 1)
        return "black";
    if (guess >= 2 && guess < 2 + static_cast<int>(kSuitNames.size()))
        return kSuitNames.at(static_cast<std::size_t>(guess - 2));
    return otherwise;
}

// A card's suit by its number 1..4; `otherwise` for any other.
constexpr std::string_view suitName(int card, std::string_view otherwise)
{
    return card >= 1 && card <= static_cast<int>(kSuitNames.size()) ? kSuitNames.at(static_cast<std::size_t>(card - 1))
                                                                    : otherwise;
}

} // namespace morvessa
