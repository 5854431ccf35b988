#include "platform/waveplayer.h"

#include "ui/waveimage.h"

#include <algorithm>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>

namespace morvessa {

namespace {

QAudioFormat toQtFormat(const WaveImage& wave)
{
    QAudioFormat format;
    switch (wave.bitsPerSample) {
    case 8:
        format.setSampleFormat(QAudioFormat::UInt8);
        break;
    case 16:
        format.setSampleFormat(QAudioFormat::Int16);
        break;
    case 32:
        format.setSampleFormat(QAudioFormat::Int32);
        break;
    default:
        return {}; // 24-bit has no QAudioFormat equivalent
    }
    format.setSampleRate(static_cast<int>(wave.sampleRate));
    format.setChannelCount(wave.channels);
    return format;
}

} // namespace

WavePlayer::WavePlayer(QObject* parent)
    : QObject(parent)
    , buffer_(new QBuffer(this))
    , drain_(new QTimer(this))
{
    drain_->setSingleShot(true);
    connect(drain_, &QTimer::timeout, this, &WavePlayer::release);
}

WavePlayer::~WavePlayer()
{
    if (sink_)
        sink_->stop();
}

void WavePlayer::play(const QByteArray& image)
{
    stop();

    const auto wave = WaveImage::parse(image.constData(), static_cast<std::size_t>(image.size()));
    if (!wave || wave->dataSize == 0)
        return;
    const QAudioFormat format = toQtFormat(*wave);
    if (!format.isValid())
        return;

    // Keep one sink while the format stays the same (the reels and buttons
    // repeat theirs constantly); a different format needs a new one.
    if (sink_ && sink_->format() != format) {
        sink_->disconnect(this);
        sink_->deleteLater();
        sink_ = nullptr;
    }
    if (!sink_) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return; // no sound server or no output: the game plays on silently
        sink_ = new QAudioSink(device, format, this);
        connect(sink_, &QAudioSink::stateChanged, this, &WavePlayer::onStateChanged);
    }

    // Point into the caller's bytes instead of copying the samples; image_
    // keeps them alive (QByteArray is shared, not copied, on assignment).
    image_ = image;
    pcm_ = QByteArray::fromRawData(image_.constData() + wave->dataOffset, static_cast<qsizetype>(wave->dataSize));
    buffer_->setData(pcm_);
    if (!buffer_->open(QIODevice::ReadOnly))
        return;
    sink_->start(buffer_);
    if (sink_->state() == QAudio::StoppedState)
        release(); // the server refused the stream
}

void WavePlayer::stop()
{
    drain_->stop();
    if (sink_)
        sink_->stop();
    release();
}

bool WavePlayer::isPlaying() const { return buffer_->isOpen(); }

void WavePlayer::onStateChanged()
{
    if (!sink_)
        return;
    switch (sink_->state()) {
    case QAudio::IdleState:
        // Idle means the last bytes have gone to the server, not that they
        // have been heard: closing the stream now would cut off the tail.
        // Wait out what the server still holds, then let the stream go.
        if (buffer_->isOpen() && buffer_->atEnd() && !drain_->isActive()) {
            const qint64 held = sink_->format().durationForBytes(sink_->bufferSize()) / 1000;
            drain_->start(static_cast<int>(std::clamp<qint64>(held, 0, 2000)) + 60);
        }
        break;
    case QAudio::StoppedState:
        if (!drain_->isActive())
            release();
        break;
    default:
        break;
    }
}

void WavePlayer::release()
{
    drain_->stop();
    if (sink_ && sink_->state() != QAudio::StoppedState)
        sink_->stop();
    buffer_->close();
    buffer_->setData(QByteArray());
    pcm_.clear();
    image_.clear();
}

} // namespace morvessa
