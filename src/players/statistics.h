#pragma once

#include "engine/machinestate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvessa {

// When the options window fills its statistics labels. Each moment has its
// own label texts (the spacing differs between them and is part of the look).
enum class StatisticsMoment { Opening, SlotChange, Reset };

// The texts of the options window's statistics labels. A label without a
// text keeps the one it has: its figure could not be computed.
struct StatisticsTexts {
    std::optional<std::string> currentPlayer;
    std::optional<std::string> games;
    std::optional<std::string> wager;
    std::optional<std::string> totalWon;
    std::optional<std::string> winLose;
    std::optional<std::string> returned;
    std::optional<std::string> invested;
    std::optional<std::string> freeSpins;
};

// The player's net position in coins: credit left on the machine minus coins
// put in. 32-bit; a result outside that range fails the step.
std::int32_t winningLosing(const PlayerRecord& r);

// Coins won per hundred wagered, rounded down, computed exactly in integers
// (no floating point, so 57 of 100 is 57). Fails the step when nothing was
// wagered.
std::int64_t returnedPercent(const PlayerRecord& r);

// `nameInCapitals` is the player's name as the labels show it (capitalising
// is the window's business: it needs Unicode case tables). `spinCountText`
// is the slot's stored "howmanyspins" text.
StatisticsTexts statisticsTexts(StatisticsMoment moment, const PlayerRecord& r, std::string_view nameInCapitals,
                                std::string_view spinCountText);

} // namespace morvessa
