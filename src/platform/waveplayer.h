#pragma once

// Plays one RIFF WAVE image at a time from memory. The rest of the game hands
// over the bytes of a sound resource and forgets about it; everything to do
// with audio devices stays behind this class.

#include <QByteArray>
#include <QObject>

class QAudioSink;
class QBuffer;
class QTimer;

namespace morvessa {

class WavePlayer : public QObject {
    Q_OBJECT
public:
    explicit WavePlayer(QObject* parent = nullptr);
    ~WavePlayer() override;

    // Starts `image` playing and returns at once. Whatever was playing stops:
    // there is only ever one sound at a time, the latest. An image that is not
    // PCM WAVE, or a machine without sound, plays nothing and says nothing.
    void play(const QByteArray& image);
    void stop();

    // True from play() until the last sample has been handed to the device
    // and given time to be heard, or until stop().
    bool isPlaying() const;

private:
    void onStateChanged();
    void release();

    QAudioSink* sink_ = nullptr;
    QBuffer* buffer_ = nullptr;
    QTimer* drain_ = nullptr;
    QByteArray image_; // owns the bytes that pcm_ points into
    QByteArray pcm_;
};

} // namespace morvessa
