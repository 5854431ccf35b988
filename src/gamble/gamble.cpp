/*
 * Runs the red/black and suit gamble on a spin's win: openGamble moves the win out of the credit
 * into gambleStake, each right guess multiplies that stake, and collectGamble pays it back and
 * adjusts totalWon by the gain. recordWithStakeCollected gives the record as if collected, without
 * touching the live state.
 */
#include "gamble/gamble.h"

#include "engine/step.h"

namespace morvessa {

Guess suitGuess(int suitButton)
{
    switch (suitButton) {
    case 1: return Guess::Hearts;
    case 2: return Guess::Clubs;
    case 3: return Guess::Diamonds;
    case 4: return Guess::Spades;
    default: failStep("no such suit button");
    }
}

bool guessWins(Guess guess, int card)
{
    switch (guess) {
    case Guess::Red: return card == 1 || card == 3;
    case Guess::Black: return card == 2 || card == 4;
    case Guess::Hearts: return card == 1;
    case Guess::Clubs: return card == 2;
    case Guess::Diamonds: return card == 3;
    case Guess::Spades: return card == 4;
    }
    return false;
}

int guessFactor(Guess guess) { return guess == Guess::Red || guess == Guess::Black ? 2 : 4; }

std::int16_t nextCardCount(std::int16_t count)
{
    std::int16_t next = checkedAdd<std::int16_t>(count, 1);
    // After card 10 the count wraps to 6, e.g. 10 → 11 → 6, so counts 6..10 cycle for good.
    if (next > 10)
        next = 6;
    return next;
}

HistoryLayout historyLayout(std::int16_t count)
{
    HistoryLayout layout;
    if (count >= 1 && count <= 5) {
        layout.newest = count;
        layout.placeOf[static_cast<std::size_t>(count)] = count;
    } else if (count >= 6 && count <= 10) {
        // Example, count 7: j = 2; buttons 3, 4, 5, 1 move to places 1..4, and button 2 takes the
        // new card at place 5.
        const int j = count - 5;
        for (int k = 1; k <= 4; ++k)
            layout.placeOf[static_cast<std::size_t>((j - 1 + k) % 5 + 1)] = k;
        layout.newest = j;
        layout.placeOf[static_cast<std::size_t>(j)] = 5;
    }
    return layout;
}

std::string atRiskText(std::int32_t stake) { return "At Risk  " + std::to_string(stake); }
std::string colourWinText(std::int32_t stake)
{
    return "Black/Red Win = " + std::to_string(checkedMul<std::int32_t>(stake, 2));
}
std::string suitWinText(std::int32_t stake)
{
    return "Suit Win = " + std::to_string(checkedMul<std::int32_t>(stake, 4));
}

void openGamble(MachineState& s)
{
    s.gambleStake = s.spinWin;
    step([&] { subtractFrom(s.creditCoins, s.gambleStake); });
}

void winGuess(MachineState& s, Guess guess)
{
    step([&] {
        const auto stake = checkedMul<std::int32_t>(s.gambleStake, guessFactor(guess));
        // The stake is only ever money the player can collect.
        checkedAdd<std::int32_t>(s.creditCoins, stake);
        checkedSub<std::int32_t>(checkedAdd<std::int32_t>(s.totalWon, stake), s.spinWin);
        s.gambleStake = stake;
    });
}

void collectGamble(MachineState& s)
{
    step([&] { addTo(s.creditCoins, s.gambleStake); });
    step(
        [&] { s.totalWon = checkedSub<std::int32_t>(checkedAdd<std::int32_t>(s.totalWon, s.gambleStake), s.spinWin); });
}

PlayerRecord recordWithStakeCollected(const MachineState& s)
{
    // Works on a copy, so the live state keeps its stake open; the cast keeps only the
    // PlayerRecord part.
    MachineState collected = s;
    collectGamble(collected);
    return static_cast<const PlayerRecord&>(collected);
}

} // namespace morvessa
