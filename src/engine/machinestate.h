#pragma once

#include "engine/indexed.h"
#include "engine/reels.h"
#include "engine/symbols.h"

#include <array>
#include <cstdint>
#include <string>

namespace morvessa {

// The player slots, "1" to "6": one record section and one journal slot each.
inline constexpr int kSlotCount = 6;

// The part of the machine that a player's record keeps: process-wide, shared
// by every window, loaded at start and saved at the end. Money is in coins
// (one coin is one cent).
struct PlayerRecord {
    std::int16_t soundOn = 0;     // -1 sounds play, 0 silent
    std::int16_t machinePay = 4;  // 4 Realistic, 3 Loose, 2 Looser
    std::int16_t winRollMode = 0; // 1 win counter on, 0 off
    std::int16_t reelSpeed = 0;   // 1, 2, 4, 8 or 10 once loaded
    std::int32_t amountInvested = 0;
    std::int32_t totalWagered = 0;
    std::int32_t totalWon = 0;
    std::int32_t creditCoins = 0;
    std::int32_t gamesPlayed = 0;
    std::string currentPlayer; // UTF-8, as typed

    bool operator==(const PlayerRecord&) const = default;
};

// What the reel procedures book for one spin: stops, strip offsets, the
// per-symbol line codes and the scatter and wild marks.
struct ReelBook {
    Indexed<std::int16_t, 1, kReelCount> reelStop;
    Indexed<std::int32_t, 1, kReelCount> reelTargetTop; // twips
    Indexed<std::int16_t, 0, kReelCount> scatterCell;   // cell number, 0 if none
    Indexed<std::int16_t, 0, kReelCount> wildCell;
    std::int16_t scatterCount = 0;
    // Per paying symbol (enum order), per line 0..25 (0 carries nothing): the
    // sum of the weights of the reels that show the symbol, or a Wild, on it.
    std::array<Indexed<std::int16_t, 0, kLineCount>, kPayingSymbolCount> lineCode;

    auto& lineCodeTemple() { return lineCode[index(Symbol::Temple)]; }
    auto& lineCodeHorseman() { return lineCode[index(Symbol::Horseman)]; }
    auto& lineCodeDiscusThrower() { return lineCode[index(Symbol::DiscusThrower)]; }
    auto& lineCodeOwlCoin() { return lineCode[index(Symbol::OwlCoin)]; }
    auto& lineCodeVase() { return lineCode[index(Symbol::Vase)]; }
    auto& lineCodeKing() { return lineCode[index(Symbol::King)]; }
    auto& lineCodeQueen() { return lineCode[index(Symbol::Queen)]; }
    auto& lineCodeJack() { return lineCode[index(Symbol::Jack)]; }
    auto& lineCodeTen() { return lineCode[index(Symbol::Ten)]; }
};

// The whole state of the machine that the rules compute on. The windows keep
// their controls; everything the game decides lives here.
struct MachineState : PlayerRecord, ReelBook {
    std::string playerSlot = "1";

    std::int16_t betPerLine = 1;
    std::int16_t linesPlayed = 25;
    std::int32_t spinWin = 0;
    bool scatterPaid = false; // the accepted spin paid for scatters
    Indexed<std::int16_t, 0, kLineCount> lineWon;
    Indexed<std::int16_t, 0, kLineCount> lineMatchCount;

    std::int32_t gambleStake = 0;
    std::int32_t winCounter = 0;
    std::int16_t winCounterStep = 0;
    std::int16_t autoplayDelay = 0;
    std::int16_t autoplayTicks = 0;

    // Win presentation: line flashing, scatter and wild frames. Kept for the
    // life of the window; nothing resets them between spins.
    std::int16_t flashPhase = 0; // 0, 1 show, 2 hide
    Indexed<std::int16_t, 0, kLineCount> lineFlashCount;
    Indexed<bool, 1, kReelCount> wildOnReel;
    std::int16_t scatterTick = 0;
    std::int16_t scatterRewind = 0;
    std::int16_t wildFrame = 0;
    std::int16_t wildFalling = 0;

    // The gamble's card count runs 1..10, then cycles 6..10.
    std::int16_t gambleCardCount = 0;

    // 16-bit, as the bet check computes it.
    std::int16_t totalBet() const;
};

} // namespace morvessa
