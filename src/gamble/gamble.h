#pragma once

#include "engine/machinestate.h"
#include "engine/random.h"

#include <array>
#include <cstdint>
#include <string>

namespace morvessa {

// Cards are 1 hearts, 2 clubs, 3 diamonds, 4 spades; red are 1 and 3.
enum class Guess { Red, Black, Hearts, Clubs, Diamonds, Spades };

Guess suitGuess(int suitButton); // suitbet(1..4)
bool guessWins(Guess guess, int card);
int guessFactor(Guess guess); // 2 for a colour, 4 for a suit

template <class Rng>
int drawCard(Rng& rng)
{
    rng.reseed();
    return pick(rng.uniform(), 4);
}

// The count of cards drawn, advanced for a new card: 1..10, then 6..10 again.
std::int16_t nextCardCount(std::int16_t count);

// Where the five history buttons stand after card `count` (1..10) is
// recorded: the button that takes the new card, and the place 1..5 of each
// button that moves (0: stays where it is).
struct HistoryLayout {
    int newest = 0;
    std::array<int, 6> placeOf{}; // index: button 1..5
};
HistoryLayout historyLayout(std::int16_t count);

// Left edge, in twips inside the panel, of history place 1..5.
constexpr int historyPlaceLeft(int place) { return 360 + 600 * (place - 1); }
inline constexpr int kHistoryTop = 3960;

// The panel's texts for a stake (coins).
std::string atRiskText(std::int32_t stake);    // "At Risk  " + stake
std::string colourWinText(std::int32_t stake); // "Black/Red Win = " + 2 x stake
std::string suitWinText(std::int32_t stake);   // "Suit Win = " + 4 x stake
inline constexpr const char* kNoWinText = "No Win  ";

// Opening: the spin's win becomes the stake and leaves the credit.
void openGamble(MachineState& s);
// A right guess multiplies the stake; one that would pass 32 bits, or that
// the credit or the won total could not take when collected, leaves it.
void winGuess(MachineState& s, Guess guess);
// Collecting: the stake back into the credit, and totalWon corrected by what
// the gamble added.
void collectGamble(MachineState& s);
// The record as it stands once the stake is collected: what is kept on disk
// while the gamble is open, so that leaving at any moment keeps the stake.
PlayerRecord recordWithStakeCollected(const MachineState& s);

} // namespace morvessa
