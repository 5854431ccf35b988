/*
 * Builds the label texts of the statistics window. columnFor picks one of five fixed Column tables
 * by the moment and by whether any game was played. statisticsTexts then joins each label with its
 * figure, or with nothing when the column shows no figures. Winning/losing and the return
 * percentage can fail, through checkedSub or failStep, so each is computed inside step. The stored
 * spin count follows the free-spin label only in the columns that ask for it.
 */
#include "players/statistics.h"

#include "engine/checked.h"
#include "engine/step.h"

namespace morvessa {

namespace {

// One column of label texts. The spaces inside the texts are deliberate: they
// line the figures up in the proportional fonts of the labels.
struct Column {
    std::string_view currentPlayer, games, wager, totalWon, winLose, returned, invested, freeSpins;
    // When false, every statistic label stands without a number.
    bool figures;        // the statistics follow their texts
    bool returnedFigure; // the percentage follows its text
    bool spinCount;      // the stored "howmanyspins" text follows the free-spin text
};

// clang-format off
constexpr Column kOpeningPlayed{"Current Player    ",
                                "Games Played            ",
                                "Total Wagered           ",
                                "Total Won                   ",
                                "Winning/Losing           ",
                                "Returned To Player     % ",
                                "Total Invested             ",
                                "Freespins Won            ",
                                true, true, false};
// The unplayed columns carry shorter padding because no figure follows.
constexpr Column kOpeningUnplayed{"Current Player    ",
                                  "Games Played      ",
                                  "Total Wagered     ",
                                  "Total Won      ",
                                  "Winning/Losing     ",
                                  "Returned To Player     ",
                                  "Total Invested      ",
                                  "Freespins Won     ",
                                  false, false, false};
// Only the slot-change and reset columns append the stored spin count.
constexpr Column kSlotPlayed{"Current Player   ",
                             "Games Played            ",
                             "Total Wagered           ",
                             "Total Won                   ",
                             "Winning/Losing           ",
                             "Returned To Player     % ",
                             "Total Invested             ",
                             "Freespins Won     ",
                             true, true, true};
constexpr Column kSlotUnplayed{"Current Player    ",
                               "Games Played          ",
                               "Total Wagered         ",
                               "Total Won          ",
                               "Winning/Losing      ",
                               "Returned To Player ",
                               "Total Invested     ",
                               "Freespins Won     ",
                               false, false, false};
// After a reset every figure is 0; the percentage, 0 / 0, is left out.
constexpr Column kReset{"Current Player   ",
                        "Games Played            ",
                        "Total Wagered           ",
                        "Total Won                   ",
                        "Winning/Losing           ",
                        "Returned To Player     % ",
                        "Total Invested             ",
                        "Freespins Won     ",
                        true, false, true};
// clang-format on

const Column& columnFor(StatisticsMoment moment, bool played)
{
    switch (moment) {
    case StatisticsMoment::Opening: return played ? kOpeningPlayed : kOpeningUnplayed;
    case StatisticsMoment::SlotChange: return played ? kSlotPlayed : kSlotUnplayed;
    // Reset ignores whether the player has played and always falls through to kReset below.
    case StatisticsMoment::Reset: break;
    }
    // This is also reached by any enum value that the switch does not name.
    return kReset;
}

std::string join(std::string_view text, std::string_view tail = {})
{
    std::string s(text);
    s += tail;
    return s;
}

// Division rounding towards minus infinity, as "the whole part, rounded down".
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Division truncates toward zero, so an inexact quotient with mixed signs is lowered by one:
    // for -7 / 2, q starts at -3, the remainder is non-zero and the signs differ, so q becomes -4.
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

// For example, a credit of 150 against 200 invested gives -50; an overflow fails the checked
// subtraction instead of wrapping.
std::int32_t winningLosing(const PlayerRecord& r) { return checkedSub<std::int32_t>(r.creditCoins, r.amountInvested); }

std::int64_t returnedPercent(const PlayerRecord& r)
{
    // A zero wager fails the step instead of dividing by zero.
    if (r.totalWagered == 0)
        failStep("division by zero");
    // 100 x a 32-bit figure cannot leave 64 bits.
    return floorDiv(std::int64_t{r.totalWon} * 100, r.totalWagered);
}

StatisticsTexts statisticsTexts(StatisticsMoment moment, const PlayerRecord& r, std::string_view nameInCapitals,
                                std::string_view spinCountText)
{
    // Only a count of exactly 0 means "never played"; a hand-edited negative
    // count still shows its figures.
    const Column& c = columnFor(moment, r.gamesPlayed != 0);
    StatisticsTexts t;
    t.currentPlayer = join(c.currentPlayer, nameInCapitals);
    // An unplayed column shows the bare texts.
    if (!c.figures) {
        t.games = join(c.games);
        t.wager = join(c.wager);
        t.totalWon = join(c.totalWon);
        t.winLose = join(c.winLose);
        t.returned = join(c.returned);
        t.invested = join(c.invested);
    } else {
        t.games = join(c.games, std::to_string(r.gamesPlayed));
        t.wager = join(c.wager, std::to_string(r.totalWagered));
        t.totalWon = join(c.totalWon, std::to_string(r.totalWon));
        // Each figure that can fail is computed in its own step, so the texts outside it do not
        // depend on it.
        step([&] { t.winLose = join(c.winLose, std::to_string(winningLosing(r))); });
        if (c.returnedFigure)
            step([&] { t.returned = join(c.returned, std::to_string(returnedPercent(r))); });
        else
            t.returned = join(c.returned);
        t.invested = join(c.invested, std::to_string(r.amountInvested));
    }
    // The spin count text is shown exactly as stored, without any check.
    t.freeSpins = join(c.freeSpins, c.spinCount ? spinCountText : std::string_view{});
    return t;
}

} // namespace morvessa
