#pragma once

// A player's journaled games as the standing reads them: the spins of each
// setting and what they won together.

#include "engine/journal.h"
#include "engine/outlook.h"

#include <map>
#include <tuple>
#include <vector>

namespace morvessa {

struct PlayedGames {
    std::vector<outlook::PlayedSpins> played;
    std::int64_t wonCoins = 0;
    std::int64_t unusable = 0; // games with a setting the machine never offers, or damaged
};

inline bool offeredSetting(int lines, int betPerLine, int machinePay)
{
    const bool lineChoice = lines == 1 || lines == 5 || lines == 10 || lines == 15 || lines == 25;
    const bool bet = betPerLine == 1 || betPerLine == 2 || betPerLine == 3 || betPerLine == 5 || betPerLine == 10
        || betPerLine == 20;
    return lineChoice && bet && machinePay >= 2 && machinePay <= 4;
}

namespace detail {

using SettingCounts = std::map<std::tuple<int, int, int>, std::int64_t>;

inline void tallyEntries(const std::vector<JournalEntry>& entries, SettingCounts& counts, PlayedGames& out)
{
    for (const JournalEntry& e : entries) {
        if (e.kind != JournalKind::Game)
            continue;
        if (!e.damage.empty() || !offeredSetting(e.lines, e.betPerLine, e.machinePay) || e.win < 0) {
            ++out.unusable;
            continue;
        }
        ++counts[{e.lines, e.betPerLine, e.machinePay}];
        out.wonCoins += e.win;
    }
}

inline void takeCounts(const SettingCounts& counts, PlayedGames& out)
{
    for (const auto& [key, n] : counts)
        out.played.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), n});
}

} // namespace detail

inline PlayedGames playedGamesOf(const std::vector<JournalEntry>& entries)
{
    detail::SettingCounts counts;
    PlayedGames out;
    detail::tallyEntries(entries, counts, out);
    detail::takeCounts(counts, out);
    return out;
}

// The same from the store's counts by setting: what playedGamesOf makes of
// every entry, without reading each one.
inline PlayedGames playedGamesOf(const GroupedGames& grouped)
{
    detail::SettingCounts counts;
    PlayedGames out;
    for (const GameGroup& g : grouped.groups) {
        if (g.negativeWin || !offeredSetting(g.lines, g.betPerLine, g.machinePay)) {
            out.unusable += g.games;
            continue;
        }
        counts[{g.lines, g.betPerLine, g.machinePay}] += g.games;
        out.wonCoins += g.wonCoins;
    }
    detail::tallyEntries(grouped.unclear, counts, out);
    detail::takeCounts(counts, out);
    return out;
}

} // namespace morvessa
