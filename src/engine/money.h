#pragma once

#include <cstdint>
#include <string>

namespace morvessa {

// Coins a press of COINS and of the note button put in.
inline constexpr std::int32_t kCoinPress = 25;
inline constexpr std::int32_t kNotePress = 50000;

// "$ " followed by coins / 100 in its shortest decimal form:
// 1250 -> "$ 12.5", 1200 -> "$ 12", 5 -> "$ 0.05", -40 -> "$ -0.4".
std::string moneyText(std::int64_t coins);
// A result that may be a loss, the sign before the dollar sign:
// -5000 -> "-$ 50", 1250 -> "$ 12.5".
std::string netMoneyText(std::int64_t coins);

} // namespace morvessa
