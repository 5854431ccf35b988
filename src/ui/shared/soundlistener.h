#pragma once

#include "engine/cabinetevent.h"
#include "engine/machinestate.h"

namespace morvessa {

class SoundBank;

// The one place that turns what happened at the cabinet into a sound. The
// sound switch is read at the moment of each event, so a change in the
// options is heard with the next one.
class SoundListener {
public:
    SoundListener(SoundBank& bank, const MachineState& state)
        : m_bank(bank)
        , s(state)
    {
    }

    // Plays the event's sound when sound is on; the reels' stop plays the
    // win table's sound in its detail.
    void heard(CabinetEvent e, int detail = 0) const;
    // Plays the sound the win table chose for a spin's win; 0 plays nothing.
    // The win table has already weighed the switch.
    void heardWin(int winSound) const;

private:
    SoundBank& m_bank;
    const MachineState& s;
};

} // namespace morvessa
