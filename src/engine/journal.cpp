/*
 * Converts between a player record's five meters and the Meters value, writes and reads the owed
 * gap's one-line text form, and builds journal entries from the machine as it stands once an event
 * has settled. Every entry builder starts from entryOf, which fills the kind, slot, player and
 * both sets of meters. Each builder then adds only its own kind's fields. A game entry also
 * derives its winning lines and scatter pay from the scored state, through the same helpers that
 * are exposed for other callers.
 */
#include "engine/journal.h"

#include "engine/paytable.h"
#include "engine/store.h"
#include "engine/spin.h"

#include <array>
#include <charconv>
#include <system_error>
#include <vector>

namespace morvessa {

Meters metersOf(const PlayerRecord& r)
{
    // Positional, so the order must match Meters' fields: credit, invested, wagered, won, games.
    return {r.creditCoins, r.amountInvested, r.totalWagered, r.totalWon, r.gamesPlayed};
}

void setMeters(PlayerRecord& r, const Meters& m)
{
    r.creditCoins = m.credit;
    r.amountInvested = m.invested;
    r.totalWagered = m.wagered;
    r.totalWon = m.won;
    r.gamesPlayed = m.games;
}

std::string metersText(const Meters& m)
{
    return "credit " + std::to_string(m.credit) + ", invested " + std::to_string(m.invested) + ", wagered "
        + std::to_string(m.wagered) + ", won " + std::to_string(m.won) + ", games " + std::to_string(m.games);
}

std::string owedGapText(const OwedGap& gap)
{
    std::string text = std::to_string(gap.firstTimeMs);
    text.append(1, ' ').append(std::to_string(gap.events));
    for (const std::int32_t meter :
         {gap.before.credit, gap.before.invested, gap.before.wagered, gap.before.won, gap.before.games})
        text.append(1, ' ').append(std::to_string(meter));
    return text;
}

// Splits on single spaces and requires exactly seven fields, so a doubled space gives an empty
// field that fails to parse. "5000 2 10 20 0 0 0" parses; an event count of 0 or a negative meter
// returns nullopt.
std::optional<OwedGap> parseOwedGap(std::string_view text)
{
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        fields.push_back(text.substr(0, space));
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    if (fields.size() != 7)
        return std::nullopt;
    OwedGap gap;
    const auto time = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), gap.firstTimeMs);
    // The end-pointer check rejects a field with trailing characters, such as "12x", which
    // from_chars alone would read as 12.
    if (time.ec != std::errc() || time.ptr != fields[0].data() + fields[0].size())
        return std::nullopt;
    const auto events = parseInt32(fields[1]);
    if (!events || *events < 1)
        return std::nullopt;
    gap.events = *events;
    const std::array meters{&gap.before.credit, &gap.before.invested, &gap.before.wagered, &gap.before.won,
                            &gap.before.games};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto m = parseInt32(fields[i + 2]);
        if (!m || *m < 0)
            return std::nullopt;
        *meters[i] = *m;
    }
    return gap;
}

// Returns "unknown" for a stored value outside the enumerators, as can come from a file.
const char* journalKindName(JournalKind kind)
{
    switch (kind) {
    case JournalKind::Game: return "game";
    case JournalKind::Guess: return "guess";
    case JournalKind::Coin: return "coin";
    case JournalKind::Note: return "note";
    case JournalKind::Reset: return "reset";
    case JournalKind::Gap: return "gap";
    case JournalKind::Start: return "start";
    }
    return "unknown";
}

namespace {

JournalEntry entryOf(const MachineState& s, JournalKind kind, const Meters& before, const Meters& after)
{
    JournalEntry e;
    e.kind = kind;
    const std::string& slot = s.playerSlot;
    // Only a single character '1' to '9' becomes a slot number; an empty, longer or other slot
    // string gives 0.
    e.slot = slot.size() == 1 && slot[0] >= '1' && slot[0] <= '9' ? slot[0] - '0' : 0;
    e.player = s.currentPlayer;
    e.before = before;
    e.after = after;
    return e;
}

} // namespace

std::vector<WinningLine> winningLinesOf(const MachineState& scored)
{
    std::vector<WinningLine> lines;
    // Stops at whichever is lower, kLineCount or the lines played, so unplayed lines are never
    // scored.
    for (int line = 1; line <= kLineCount && line <= scored.linesPlayed; ++line) {
        if (scored.lineWon[line] == 0)
            continue;
        const LineWin win = lineWinOn(scored, line);
        // A line marked won with no matching run is skipped rather than recorded with a zero pay.
        if (win.count == 0)
            continue;
        const LinePay pay = linePay(win.symbol);
        // Any count other than 3 or 4 takes the five figure; with bet 2 per line and a figure of
        // 50, the line pays 100 coins.
        const std::int16_t figure = win.count == 3 ? pay.three : win.count == 4 ? pay.four : pay.five;
        lines.push_back({line, win.symbol, win.count, static_cast<std::int32_t>(scored.betPerLine) * figure});
    }
    return lines;
}

std::int32_t scatterPayOf(const MachineState& scored)
{
    // Scatter pay scales with the lines played as well as the bet: bet 2 on 10 lines pays 20 times
    // the multiplier.
    return static_cast<std::int32_t>(scored.betPerLine) * scatterMultiplier(scored.scatterCount) * scored.linesPlayed;
}

JournalEntry gameEntry(const MachineState& s, int rejected, const Meters& before, const Meters& after)
{
    JournalEntry e = entryOf(s, JournalKind::Game, before, after);
    e.lines = s.linesPlayed;
    e.betPerLine = s.betPerLine;
    for (int reel = 1; reel <= kReelCount; ++reel)
        e.stops[static_cast<std::size_t>(reel - 1)] = s.reelStop[reel];
    e.machinePay = s.machinePay;
    e.rejected = rejected;
    e.scatterCount = s.scatterCount;
    // A scatter that was not paid is recorded with its count but a pay of 0.
    e.scatterPay = s.scatterPaid ? scatterPayOf(s) : 0;
    e.win = s.spinWin;
    e.winningLines = winningLinesOf(s);
    return e;
}

JournalEntry guessEntry(const MachineState& s, int guess, int card, bool won, std::int32_t stakeBefore,
                        const Meters& before, const Meters& after)
{
    JournalEntry e = entryOf(s, JournalKind::Guess, before, after);
    e.guess = guess;
    e.card = card;
    e.stake = stakeBefore;
    // A lost guess leaves the stake in the machine but nothing to collect.
    e.stakeAfter = won ? s.gambleStake : 0;
    e.win = s.spinWin;
    return e;
}

JournalEntry moneyEntry(const MachineState& s, JournalKind coinOrNote, std::int32_t amount, const Meters& before,
                        const Meters& after)
{
    JournalEntry e = entryOf(s, coinOrNote, before, after);
    e.amount = amount;
    return e;
}

JournalEntry resetEntry(const MachineState& s, const Meters& before, const Meters& after)
{
    return entryOf(s, JournalKind::Reset, before, after);
}

} // namespace morvessa
