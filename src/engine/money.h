#pragma once

#include <cstdint>
#include <string>

namespace morvessa {

// "$ " followed by coins / 100 in its shortest decimal form:
// 1250 -> "$ 12.5", 1200 -> "$ 12", 5 -> "$ 0.05", -40 -> "$ -0.4".
std::string moneyText(std::int64_t coins);

} // namespace morvessa
