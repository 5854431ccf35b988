/*
 * Builds the short English sentences a screen reader speaks, from the machine state, journal
 * entries, reel stops and card numbers. news picks one builder per cabinet event; the builders
 * share small helpers for number words, plural units and lists joined with commas and "and". Money
 * always goes through moneyText. Nothing here keeps state, so the functions can be called in any
 * order.
 */
#include "engine/spoken.h"

#include "engine/suits.h"

#include "engine/money.h"
#include "engine/reels.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace morvessa::spoken {

namespace {

constexpr std::array kNumbers{"no", "one", "two", "three", "four", "five"};

// Counts 0 to 5 come out as words, with 0 as "no"; any other count, including a negative one,
// comes out as digits, so 7 gives "7".
std::string number(int n) { return n >= 0 && n <= 5 ? kNumbers[n] : std::to_string(n); }

// "3", "3 and 7", "3, 7 and 9"
std::string series(const std::vector<int>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item after the first: " and " before the last, ", "
        // before the rest. For {3, 7, 9} that is "3", ", 7", " and 9". One item has no separator,
        // and an empty list gives "".
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += std::to_string(items[i]);
    }
    return text;
}

std::string coinsALine(int bet) { return std::to_string(bet) + (bet == 1 ? " coin a line" : " coins a line"); }

std::string linesText(int lines) { return std::to_string(lines) + (lines == 1 ? " line" : " lines"); }

// Card numbers run 1 to 4; anything else is spoken as "no card".
bool validCard(int c) { return c >= 1 && c <= 4; }

} // namespace

std::string news(CabinetEvent e, const MachineState& s, int detail)
{
    switch (e) {
    case CabinetEvent::SpinRefused: return kNotEnoughCredit;
    // The current spin is read through spinResult, the same builder recalled games use.
    case CabinetEvent::SpinResult: return spinResult(gameEntry(s, 0, {}, {}));
    case CabinetEvent::GambleOpened: return gambleOpened(s.gambleStake);
    case CabinetEvent::GambleWon: return guessWon(detail, s.gambleStake);
    case CabinetEvent::GambleLost: return guessLost(detail);
    case CabinetEvent::WinCollected: return winTaken(s.gambleStake);
    case CabinetEvent::CoinIn:
    // A coin and a note both just announce the new credit.
    case CabinetEvent::NoteIn: return credit(s.creditCoins);
    case CabinetEvent::LinesChosen: return choice(s.linesPlayed, s.betPerLine);
    case CabinetEvent::AutoplayOn: return "Autoplay on";
    case CabinetEvent::AutoplayOff: return "Autoplay off";
    // Any other event returns an empty string.
    default: return {};
    }
}

std::string standing(std::int64_t credit, std::int64_t lastWin, std::int64_t totalBet)
{
    return "Credit " + moneyText(credit) + ", last win " + moneyText(lastWin) + ", bet " + moneyText(totalBet)
        + " a spin";
}

std::string payline(int line)
{
    std::string text = "Line " + std::to_string(line) + ":";
    for (int reel = 1; reel <= kReelCount; ++reel) {
        const Row row = paylineRow(line, reel);
        text += reel == 1 ? " " : ", ";
        text += row == Row::Top ? "top" : row == Row::Middle ? "middle" : "bottom";
    }
    return text;
}

std::string credit(std::int64_t coins) { return "Credit " + moneyText(coins); }

std::string choice(int lines, int betPerLine)
{
    // Lines times bet is taken in 64 bits before moneyText. For example, 25 lines at 1 coin gives
    // moneyText(25).
    return linesText(lines) + ", " + coinsALine(betPerLine) + ": "
        + moneyText(static_cast<std::int64_t>(lines) * betPerLine) + " a spin";
}

std::string symbol(Symbol s)
{
    switch (s) {
    case Symbol::DiscusThrower: return "Discus Thrower";
    case Symbol::OwlCoin: return "Owl Coin";
    default: return std::string(symbolName(s));
    }
}

std::string counted(Symbol s, int count)
{
    // Scatters pay anywhere, so they are said as a kind, not as a picture.
    const std::string name = s == Symbol::Scatter ? std::string("scatter") : symbol(s);
    if (count == 1)
        return "one " + name;
    // Horseman has its own plural; every other name adds "s". So (King, 3) reads "three Kings",
    // and a count of 0 reads "no Kings".
    return number(count) + " " + (s == Symbol::Horseman ? std::string("Horsemen") : name + "s");
}

std::string spinResult(const JournalEntry& game)
{
    if (game.win <= 0)
        return "No win";
    // Lines that paid alike are told together, in line order.
    std::vector<std::pair<std::pair<Symbol, int>, std::vector<int>>> groups;
    for (const WinningLine& w : game.winningLines) {
        const auto key = std::make_pair(w.symbol, w.count);
        auto it = groups.begin();
        while (it != groups.end() && it->first != key)
            ++it;
        if (it == groups.end())
            groups.push_back({key, {w.line}});
        else
            it->second.push_back(w.line);
    }
    std::string where;
    for (const auto& [key, lines] : groups) {
        if (!where.empty())
            where += ", ";
        where += counted(key.first, key.second) + (lines.size() == 1 ? " on line " : " on lines ") + series(lines);
    }
    // The scatter part comes after the line groups and only when scatters paid. It is spoken with
    // the scatter count.
    if (game.scatterPay > 0) {
        if (!where.empty())
            where += ", ";
        where += counted(Symbol::Scatter, game.scatterCount);
    }
    std::string text = "You won " + moneyText(game.win);
    // A win with neither paying lines nor a scatter pay gets no colon and no list.
    if (!where.empty())
        text += ": " + where;
    return text;
}

std::string reels(const std::array<int, 5>& stops)
{
    constexpr std::array kRowNames{"Top row: ", "Middle row: ", "Bottom row: "};
    std::string text;
    for (int row = 0; row < kRows; ++row) {
        if (row > 0)
            text += ". ";
        text += kRowNames[row];
        for (int reel = 1; reel <= kReelCount; ++reel) {
            const int stop = stops[static_cast<std::size_t>(reel - 1)];
            if (reel > 1)
                text += ", ";
            // Row r of a reel resting at stop s shows strip cell s + 1 + r, so stop 0 gives cells
            // 1 to 3. A stop outside 0..22 is spoken as "unknown".
            text += stop >= 0 && stop <= kStopCount ? symbol(stripCell(reel, stop + 1 + row)) : "unknown";
        }
    }
    return text;
}

std::string card(int c)
{
    if (!validCard(c))
        return "no card";
    // Cards 1 and 3 are red; cards 2 and 4 are black.
    return std::string("Ace of ") + std::string(suitName(c, "")) + (c == 1 || c == 3 ? ", red" : ", black");
}

std::string gambleOpened(std::int32_t stake)
{
    return "Double up: " + moneyText(stake) + " at risk. Red or black doubles it, a suit makes it four times";
}

std::string guessWon(int c, std::int32_t stakeAfter)
{
    return card(c) + ": gamble won, " + moneyText(stakeAfter) + " at risk";
}

std::string guessLost(int c) { return card(c) + ": gamble lost, no win"; }

std::string winTaken(std::int32_t coins) { return "Win taken, " + moneyText(coins); }

std::string recalledGame(const JournalEntry& game, const std::vector<JournalEntry>& guesses)
{
    std::string text = linesText(game.lines) + ", " + coinsALine(game.betPerLine) + ", bet "
        + moneyText(static_cast<std::int64_t>(game.lines) * game.betPerLine) + ". " + spinResult(game) + ".";
    for (const JournalEntry& g : guesses) {
        const std::string guessed(guessName(g.guess, "a guess"));
        text += " Gambled " + moneyText(g.stake) + " on " + guessed + ", " + card(g.card)
            + (g.stakeAfter > 0 ? ": won " + moneyText(g.stakeAfter) + "." : ": lost.");
    }
    return text;
}

} // namespace morvessa::spoken
