#pragma once

#include "engine/cabinetevent.h"
#include "engine/journal.h"
#include "engine/machinestate.h"
#include "engine/symbols.h"

#include <array>
#include <cstdint>
#include <string>

namespace morvessa::spoken {

// What a player who cannot see the cabinet hears, in plain words and the
// game's money text ("$ 1.6"). Each sentence is short: it is spoken at the
// moment its event happens, once.

// The banner over the reels when the credit does not cover the bet, and
// what a screen reader hears then.
inline constexpr const char* kNotEnoughCredit = "Not enough credit !";

// What a screen reader hears as an event happens, from the machine as it
// stands then; empty where the event says nothing (a click, a landing reel).
std::string news(CabinetEvent e, const MachineState& s, int detail);

// What the reel area reads while the reels turn: the last result is gone.
inline constexpr const char* kReelsSpinning = "Spinning";

// Where the player stands, before the reels when F4 reads them:
// "Credit $ 9.75, last win $ 0.5, bet $ 0.25 a spin"
std::string standing(std::int64_t credit, std::int64_t lastWin, std::int64_t totalBet);

// A payline as the viewer shows it, its rows from reel 1 to reel 5:
// "Line 4: top, middle, bottom, middle, top"
std::string payline(int line);

// "Credit $ 3.65"
std::string credit(std::int64_t coins);

// "25 lines, 1 coin a line: $ 0.25 a spin"
std::string choice(int lines, int betPerLine);

// A symbol as spoken, alone ("Discus Thrower") or counted ("three Kings").
std::string symbol(Symbol s);
std::string counted(Symbol s, int count);

// "No win", or "You won $ 1.6: three Kings on line 7, two scatters". The
// game as the journal keeps it, so that a spin just played and one recalled
// read alike.
std::string spinResult(const JournalEntry& game);

// The fifteen symbols in view, row by row, for stops 1..22 (0: the strips at
// their top, cells 1 to 3, as before the first spin).
std::string reels(const std::array<int, 5>& stops);

// "Ace of hearts, red", for a card 1..4 (1 hearts, 2 clubs, 3 diamonds,
// 4 spades).
std::string card(int card);

// The gamble: its stake on opening, each card drawn with its outcome, the
// stake taken.
std::string gambleOpened(std::int32_t stake);
std::string guessWon(int card, std::int32_t stakeAfter);
std::string guessLost(int card);
std::string winTaken(std::int32_t coins);

// One recalled game, whole: lines and bet, the result with its winning
// lines, and the gamble's guesses after it.
std::string recalledGame(const JournalEntry& game, const std::vector<JournalEntry>& guesses);

} // namespace morvessa::spoken
