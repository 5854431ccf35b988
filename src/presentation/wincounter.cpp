/*
 * Drives the rolling win meter: each tick adds the current step to the counter, chooses the next
 * step from the new count, and ends once the spin's win is reached.
 */
#include "presentation/wincounter.h"

#include "engine/step.h"

namespace morvessa {

std::int16_t winCounterStepFor(std::int32_t winCounter)
{
    if (winCounter <= 0)
        return 0;
    if (winCounter <= 450)
        return 1;
    if (winCounter <= 700)
        return 2;
    if (winCounter <= 1000)
        return 5;
    if (winCounter <= 1500)
        return 10;
    return 100;
}

WinCounterTick winCounterTick(MachineState& s, bool autoplay)
{
    if (autoplay)
        s.winCounter = s.spinWin;
    if (s.winRollMode == 0)
        s.winCounter = s.spinWin;
    step([&] { addTo(s.winCounter, s.winCounterStep); });
    s.winCounterStep = winCounterStepFor(s.winCounter);
    if (s.winCounter < s.spinWin)
        return {s.winCounter, false};
    // The counter may have passed the win, but the meters are given spinWin itself, and the
    // counter is cleared for the next win.
    s.winCounter = 0;
    return {s.spinWin, true};
}

} // namespace morvessa
