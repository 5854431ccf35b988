#pragma once

#include "engine/machinestate.h"
#include "engine/store.h"

#include <optional>
#include <string>
#include <string_view>

namespace morvessa {

// The longest name the options window accepts, in characters as the player
// sees them (not bytes).
inline constexpr int kMaxNameCharacters = 12;
// The caption of a slot button whose slot has no name.
inline constexpr std::string_view kVacant = "Vacant";

// The slot number 1..6 that playerSlot names; none for any other text.
std::optional<int> slotNumber(std::string_view playerSlot);

// A change to slot n (1..6): playerSlot becomes n, the in-memory record is
// reset (soundOn survives, reelSpeed becomes 0) and the slot's record read.
// Every numeric read that fails forces reelSpeed to 1, so a vacant slot or a
// damaged record never leaves the reels at speed 0. Returns the slot's
// "howmanyspins" text, which only the free-spin label shows.
std::string changeSlot(Store& store, MachineState& s, int n);

// The in-memory part of the "Delete Current Player" reset: money and
// statistics go, the name, the sound, the win counter and the speed stay.
void resetStatistics(PlayerRecord& r);

} // namespace morvessa
