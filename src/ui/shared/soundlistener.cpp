/*
 * Routes cabinet events to sounds: the reels' stop plays the win sound in its detail, others their
 * mapped sound if nonzero.
 */
#include "ui/shared/soundlistener.h"

#include "ui/shared/soundbank.h"

namespace morvessa {

void SoundListener::heard(CabinetEvent e, int detail) const
{
    if (e == CabinetEvent::ReelsStopped)
        heardWin(detail);
    else if (const int sound = soundOf(e))
        m_bank.play(sound, s.soundOn);
}

void SoundListener::heardWin(int winSound) const
{
    if (winSound != 0)
        m_bank.playAlways(winSound);
}

} // namespace morvessa
