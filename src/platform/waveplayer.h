#pragma once

// Plays one RIFF WAVE image at a time from memory. The rest of the game hands
// over the bytes of a sound resource and forgets about it; everything to do
// with the sound server stays behind this class, on a thread of its own.
//
// Why a thread of its own, and why PulseAudio's own client library rather
// than Qt Multimedia: the game's GUI thread sleeps through the reel
// animation, so output fed from its event loop falls silent exactly when the
// reels land; and Qt 6.4's PulseAudio backend waits inside
// pa_threaded_mainloop_wait on its calls, so a stalled server freezes
// whichever thread made the call, for as long as the stall lasts. A thread
// stuck there could not even be joined when the game closes. Here the audio
// thread runs its own non-blocking PulseAudio main loop: it never waits on
// the server for more than one poll interval, gives up on a server that does
// not answer, and connects afresh when a server is back.

#include <QByteArray>

#include <memory>

namespace morvessa {

class WavePlayer {
public:
    WavePlayer();
    ~WavePlayer();
    WavePlayer(const WavePlayer&) = delete;
    WavePlayer& operator=(const WavePlayer&) = delete;

    // Starts `image` playing and returns at once, whatever the sound server
    // is doing. Whatever was playing stops: there is only ever one sound at a
    // time, the latest. An image that is not PCM WAVE stops the sound and
    // plays nothing; a machine without sound, or a server that does not
    // answer, loses the sound and says nothing.
    void play(const QByteArray& image);
    void stop();

    // True from play() until the sound has been heard to its end, or was
    // lost, or until stop().
    bool isPlaying() const;

    class Engine;

private:
    std::unique_ptr<Engine> m_engine;
};

} // namespace morvessa
