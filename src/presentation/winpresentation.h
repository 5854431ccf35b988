#pragma once

#include "engine/machinestate.h"

#include <array>
#include <cstdint>
#include <optional>

namespace morvessa {

// The three boxes of a reel's cells, in the order its box numbers run.
constexpr bool boxOnReel(int box, int reel) { return box >= (reel - 1) * 3 + 1 && box <= reel * 3; }

// What one tick of the line flashing does to the window: the line it shows
// or hides (0 on the tick that ends a cycle), and for each highlight box 1..15
// whether it becomes visible, hidden, or stays as it is.
struct LineFlashStep {
    int line = 0;
    bool show = false;
    std::array<std::optional<bool>, 16> box{}; // index 1..15
};
LineFlashStep lineFlashTick(MachineState& s, bool autoplay = false);

// One tick of the scatter animation: the frame (1..11) that every scatter box
// shows, and which boxes those are (made visible).
struct ScatterStep {
    int frame = 0;
    std::array<int, kReelCount> boxes{}; // box of reel r at [r-1], 0 if none
};
ScatterStep scatterTick(MachineState& s, bool autoplay = false);

// One tick of the wild animation. `stop` when there is no win to present;
// otherwise the frame (1..12) loaded into all three boxes of each wild reel.
struct WildStep {
    bool stop = false;
    int frame = 0;
    std::array<bool, kReelCount> reel{}; // reels 2, 3, 4 that hold a Wild
};
WildStep wildTick(MachineState& s, bool lineFlashRunning, bool autoplay = false);

// The boxes of reel r, in the order the wild frames are loaded into them.
std::array<int, 3> wildBoxesOfReel(int reel);

} // namespace morvessa
