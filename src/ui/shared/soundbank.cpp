/*
 * Loads each numbered sound resource into its buffer once, then plays the buffers through the
 * platform, with play obeying the sound switch.
 */
#include "ui/shared/soundbank.h"

#include "engine/step.h"

#include <QFile>

namespace morvessa {

SoundBank::SoundBank(Platform& platform)
    : m_platform(platform)
{
}

void SoundBank::load()
{
    for (int n = kFirst; n <= kClick; ++n) {
        QFile file(QStringLiteral(":/sounds/RESOURCE_ID_%1").arg(n));
        if (file.open(QIODevice::ReadOnly))
            m_sounds[n] = file.readAll();
    }
}

void SoundBank::play(int n, std::int16_t soundOn)
{
    // Only -1 means sound on; any other value stays silent.
    if (soundOn == -1)
        playAlways(n);
}

void SoundBank::playAlways(int n)
{
    step([&] { m_platform.playSound(n, m_sounds(n)); });
}

} // namespace morvessa
