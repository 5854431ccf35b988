/*
 * Turns a coin count (one coin is one cent) into dollar text: moneyText writes "$ ", an optional
 * minus, whole dollars and up to two cent digits, and netMoneyText rewrites a negative result so
 * the sign comes before the dollar sign.
 */
#include "engine/money.h"

namespace morvessa {

std::string moneyText(std::int64_t coins)
{
    const bool negative = coins < 0;
    // Work in unsigned so that the most negative value has a magnitude too.
    const auto magnitude = negative ? 0ULL - static_cast<unsigned long long>(coins)
                                    : static_cast<unsigned long long>(coins);
    std::string text = "$ ";
    if (negative)
        text += '-';
    text += std::to_string(magnitude / 100);
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    // Whole dollars get no decimal point. For 1250 the dollars are 12 and the cents 50, giving
    // ".5" because a trailing zero is dropped.
    if (cents != 0) {
        text += '.';
        text += static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0)
            text += static_cast<char>('0' + cents % 10);
    }
    return text;
}

std::string netMoneyText(std::int64_t coins)
{
    if (coins >= 0)
        return moneyText(coins);
    std::string text = moneyText(coins); // "$ -50"
    // Index 2 is the minus that moneyText put after "$ ", so "$ -50" becomes "-$ 50".
    text.erase(2, 1);
    return "-" + text;
}

} // namespace morvessa
