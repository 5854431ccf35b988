#pragma once

#include "engine/outlook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvessa::par {

// What `morvessa-par --outlook` is asked.
struct OutlookSettings {
    std::vector<int> spins; // session lengths, 1..10000
    int lines = 25;
    int machinePay = 4;
    int betPerLine = 1;
    std::optional<std::int64_t> bankrollCoins;
};

inline constexpr int kOutlookMaxSpins = 10000;
std::vector<int> defaultOutlookSpins(); // 100, 1000, 10000

// The percentiles the tool prints.
inline constexpr std::array<double, 7> kOutlookPercentiles{1, 5, 25, 50, 75, 95, 99};

// The figures of one session length, in dollars and fractions.
struct SessionFigures {
    int spins = 0;
    double meanDollars = 0;
    double sdDollars = 0;
    double chanceAhead = 0;
    double chanceAtLeastEven = 0;
    std::array<double, kOutlookPercentiles.size()> percentileDollars{};
    double outsideBound = 0;
    std::optional<outlook::Ruin> ruin;
};

struct OutlookReport {
    OutlookSettings settings;
    outlook::SpinOutlook spin;
    std::vector<SessionFigures> sessions;
};

OutlookReport computeOutlook(const OutlookSettings& settings);

std::string outlookText(const OutlookReport& report);
std::string outlookJson(const OutlookReport& report);

// Dollars as typed ("20", "12.5", "0.05") to coins; nothing for anything
// else, negative amounts and more than two decimals included.
std::optional<std::int64_t> parseDollars(std::string_view text);

} // namespace morvessa::par
