#include "ui/shared/soundlistener.h"

#include "ui/shared/soundbank.h"

namespace morvessa {

void SoundListener::heard(CabinetEvent e) const { m_bank.play(soundOf(e), s.soundOn); }

void SoundListener::heardWin(int winSound) const
{
    if (winSound != 0)
        m_bank.playAlways(winSound);
}

} // namespace morvessa
