#pragma once

#include "engine/indexed.h"
#include "platform/platform.h"

#include <QByteArray>

namespace morvessa {

// The seventeen game sounds, copied once from the embedded resources into
// byte buffers and played from memory through the platform. 101..116 are the
// main window's sounds, 117 the click that every window shares.
class SoundBank {
public:
    static constexpr int kFirst = 101;
    static constexpr int kClick = 117;

    explicit SoundBank(Platform& platform);

    // Reads every resource; one that is missing stays an empty buffer, which
    // plays nothing.
    void load();

    // Plays sound n when `soundOn` is -1.
    void play(int n, std::int16_t soundOn);
    // Plays sound n unconditionally (the win-sound rule guards itself).
    void playAlways(int n);

    const QByteArray& buffer(int n) const { return m_sounds(n); }

private:
    Platform& m_platform;
    Indexed<QByteArray, kFirst, kClick> m_sounds;
};

} // namespace morvessa
