#pragma once

#include "engine/machinestate.h"

#include <cstdint>

namespace morvessa {

// Coins the win meter adds on the tick after it shows `winCounter`.
std::int16_t winCounterStepFor(std::int32_t winCounter);

// One tick of the rolling win meter. `shown` is what the win meters read after
// it; `complete` is set on the tick that reaches the win, which also refreshes
// the credit meters and stops the counter.
struct WinCounterTick {
    std::int32_t shown = 0;
    bool complete = false;
};
WinCounterTick winCounterTick(MachineState& s, bool autoplay = false);

} // namespace morvessa
