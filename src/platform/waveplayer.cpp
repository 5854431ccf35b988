#include "platform/waveplayer.h"

#include "platform/waveimage.h"

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace morvessa {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A sound that waits longer than this for the server to be reachable is no
// longer worth hearing: it would sound out of step with the game.
constexpr auto kStaleAfter = 150ms;
// A server that takes longer than this to take a connection or open a stream
// is taken for stalled, and the connection is dropped.
constexpr auto kAnswerWithin = 1000ms;
// Between two connection attempts while there is no server.
constexpr auto kRetryEvery = 1000ms;
// Beyond a sound's own length, how long the server may take to report its
// end before it is taken for stalled.
constexpr auto kDrainGrace = 1500ms;
// How long a stream stays open, silent, after its sound has been heard. A
// new sound then always starts by replacing a stream of ours, never on an
// idle server, so that sounds in a row start with the same delay.
constexpr auto kLinger = 1000ms;
// How much the server keeps queued ahead of what is heard. Small, so that a
// sound starts promptly; the whole sound is handed over at once anyway.
constexpr pa_usec_t kTargetLatencyUs = 10'000;

std::optional<pa_sample_spec> sampleSpec(const WaveImage& wave)
{
    pa_sample_spec format{};
    switch (wave.bitsPerSample) {
    case 8: format.format = PA_SAMPLE_U8; break;
    case 16: format.format = PA_SAMPLE_S16LE; break;
    case 24: format.format = PA_SAMPLE_S24LE; break;
    case 32: format.format = PA_SAMPLE_S32LE; break;
    default: return std::nullopt;
    }
    format.rate = wave.sampleRate;
    if (wave.channels > PA_CHANNELS_MAX)
        return std::nullopt;
    format.channels = static_cast<std::uint8_t>(wave.channels);
    if (!pa_sample_spec_valid(&format))
        return std::nullopt;
    return format;
}

struct Sound {
    QByteArray image; // owns the bytes the samples are read from
    pa_sample_spec format{};
    std::size_t offset = 0;
    std::size_t size = 0;
    Clock::duration length{};
    std::uint64_t serial = 0;
    Clock::time_point requested;
};

} // namespace

// Everything below `m_mutex`'s fields belongs to the audio thread alone. The
// GUI thread only leaves the latest request in the mailbox and wakes the
// thread; it never calls into PulseAudio.
class WavePlayer::Engine {
public:
    Engine()
        : m_loop(pa_mainloop_new())
    {
        if (m_loop)
            m_thread = std::thread([this] { run(); });
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ~Engine()
    {
        if (!m_loop)
            return;
        m_quit.store(true);
        pa_mainloop_wakeup(m_loop);
        m_thread.join();
        pa_mainloop_free(m_loop);
    }

    void request(std::optional<Sound> sound)
    {
        const std::uint64_t serial = m_requested.fetch_add(1) + 1;
        if (sound) {
            sound->serial = serial;
            sound->requested = Clock::now();
        } else {
            finish(serial); // a stop is done as soon as it is asked for
        }
        if (!m_loop) {
            finish(serial);
            return;
        }
        {
            // Only the latest request counts: one that the audio thread has
            // not picked up yet is simply replaced.
            std::lock_guard lock(m_mutex);
            m_mailbox = std::move(sound);
            m_hasMail = true;
        }
        pa_mainloop_wakeup(m_loop);
    }

    bool playing() const { return m_finished.load() < m_requested.load(); }

private:
    struct Closing {
        pa_stream* stream;
        bool disconnectSent;
    };

    void finish(std::uint64_t serial)
    {
        std::uint64_t done = m_finished.load();
        while (done < serial && !m_finished.compare_exchange_weak(done, serial)) {}
    }

    void run()
    {
        while (!m_quit.load()) {
            // Short polls while something is under way, so that the checks
            // on an unresponsive server run on time; long ones when idle.
            const bool busy = m_waiting || m_stream || (m_context && !m_ready) || !m_closing.empty();
            const int timeoutUs = busy ? 10'000 : (m_context ? 500'000 : 100'000);
            if (pa_mainloop_prepare(m_loop, timeoutUs) < 0 || pa_mainloop_poll(m_loop) < 0
                || pa_mainloop_dispatch(m_loop) < 0)
                break;
            service(Clock::now());
        }
        dropContext(Clock::now());
        if (m_waiting)
            finish(m_waiting->serial);
    }

    void service(Clock::time_point now)
    {
        std::optional<Sound> mail;
        bool gotMail = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_hasMail) {
                mail = std::move(m_mailbox);
                m_mailbox.reset();
                m_hasMail = false;
                gotMail = true;
            }
        }
        if (gotMail) {
            // The latest request replaces whatever plays or waits.
            endStream();
            if (m_waiting)
                finish(m_waiting->serial);
            m_waiting = std::move(mail);
        }

        closeAbandoned();
        serviceContext(now);
        serviceStream(now);

        if (m_waiting) {
            const bool stale = now - m_waiting->requested > kStaleAfter;
            if (m_context && m_ready) {
                startStream(std::move(*m_waiting), now);
                m_waiting.reset();
            } else if (!m_context || stale) {
                finish(m_waiting->serial); // no server to hear it in time
                m_waiting.reset();
            }
        }
    }

    void serviceContext(Clock::time_point now)
    {
        if (m_context) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                m_ready = true;
            else if (!PA_CONTEXT_IS_GOOD(state) || now - m_connectStarted > kAnswerWithin)
                dropContext(now); // gone, or not answering
        }
        if (!m_context && now >= m_nextAttempt)
            connect(now);
    }

    void connect(Clock::time_point now)
    {
        m_nextAttempt = now + kRetryEvery;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Morvessa");
        if (!m_context)
            return;
        m_ready = false;
        m_connectStarted = now;
        // Never start a server of our own: a missing one means no sound.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            dropContext(now);
    }

    void dropContext(Clock::time_point now)
    {
        endStream();
        for (const Closing& c : m_closing)
            pa_stream_unref(c.stream);
        m_closing.clear();
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        m_ready = false;
        m_nextAttempt = std::max(m_nextAttempt, now + kRetryEvery);
    }

    void startStream(Sound sound, Clock::time_point now)
    {
        pa_channel_map map;
        pa_channel_map_init_extend(&map, sound.format.channels, PA_CHANNEL_MAP_WAVEEX);
        m_stream = pa_stream_new(m_context, "Sound effect", &sound.format, &map);
        if (!m_stream) {
            finish(sound.serial);
            return;
        }
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatencyUs, &sound.format));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        m_current = std::move(sound);
        m_streamOpened = now;
        m_written = false;
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            endStream();
    }

    void serviceStream(Clock::time_point now)
    {
        if (!m_stream)
            return;
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (!PA_STREAM_IS_GOOD(state)) {
            endStream();
            return;
        }
        if (state == PA_STREAM_CREATING) {
            if (now - m_streamOpened > kAnswerWithin)
                dropContext(now);
            return;
        }
        if (!m_written) {
            // The whole sound goes to the server at once (libpulse copies
            // it), so nothing here has to keep pace with playback; draining
            // starts playback even when the sound is shorter than the
            // server's start threshold, and tells when it has been heard.
            m_written = true;
            m_drainStarted = now;
            if (pa_stream_write(m_stream, m_current->image.constData() + m_current->offset, m_current->size, nullptr, 0,
                                PA_SEEK_RELATIVE)
                < 0) {
                endStream();
                return;
            }
            m_drain = pa_stream_drain(m_stream, nullptr, nullptr);
            if (!m_drain)
                endStream();
            return;
        }
        if (m_drain && pa_operation_get_state(m_drain) != PA_OPERATION_RUNNING) {
            // Heard to the end; the stream goes a little later.
            pa_operation_unref(m_drain);
            m_drain = nullptr;
            finish(m_current->serial);
            m_lingerUntil = now + kLinger;
            return;
        }
        if (!m_drain) {
            if (now >= m_lingerUntil)
                endStream();
            return;
        }
        if (now - m_drainStarted > m_current->length + kDrainGrace)
            dropContext(now);
    }

    void endStream()
    {
        if (m_drain) {
            pa_operation_cancel(m_drain);
            pa_operation_unref(m_drain);
            m_drain = nullptr;
        }
        if (m_stream) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY) {
                pa_stream_disconnect(m_stream);
                pa_stream_unref(m_stream);
            } else if (state == PA_STREAM_CREATING) {
                // Cannot be taken back before the server has made it; close
                // it as soon as it exists.
                m_closing.push_back({m_stream, false});
            } else {
                pa_stream_unref(m_stream);
            }
            m_stream = nullptr;
        }
        if (m_current) {
            finish(m_current->serial);
            m_current.reset();
        }
    }

    void closeAbandoned()
    {
        for (auto it = m_closing.begin(); it != m_closing.end();) {
            const pa_stream_state_t state = pa_stream_get_state(it->stream);
            if (state == PA_STREAM_READY && !it->disconnectSent) {
                pa_stream_disconnect(it->stream);
                it->disconnectSent = true;
            }
            if (!PA_STREAM_IS_GOOD(state) || it->disconnectSent) {
                pa_stream_unref(it->stream);
                it = m_closing.erase(it);
            } else {
                ++it;
            }
        }
    }

    pa_mainloop* const m_loop;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<std::uint64_t> m_requested{0};
    std::atomic<std::uint64_t> m_finished{0};

    std::mutex m_mutex;
    std::optional<Sound> m_mailbox;
    bool m_hasMail = false;

    // The audio thread's own.
    pa_context* m_context = nullptr;
    bool m_ready = false;
    Clock::time_point m_connectStarted;
    Clock::time_point m_nextAttempt;
    std::optional<Sound> m_waiting;
    pa_stream* m_stream = nullptr;
    std::optional<Sound> m_current;
    Clock::time_point m_streamOpened;
    Clock::time_point m_drainStarted;
    Clock::time_point m_lingerUntil;
    bool m_written = false;
    pa_operation* m_drain = nullptr;
    std::vector<Closing> m_closing;
};

WavePlayer::WavePlayer()
    : m_engine(std::make_unique<Engine>())
{
}

WavePlayer::~WavePlayer() = default;

void WavePlayer::play(const QByteArray& image)
{
    const auto wave = WaveImage::parse(image.constData(), static_cast<std::size_t>(image.size()));
    const auto format = wave ? sampleSpec(*wave) : std::nullopt;
    if (!format || wave->dataSize == 0) {
        stop();
        return;
    }
    Sound sound;
    sound.image = image; // shared, not copied
    sound.format = *format;
    sound.offset = wave->dataOffset;
    sound.size = wave->dataSize;
    sound.length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wave->durationSeconds()));
    m_engine->request(std::move(sound));
}

void WavePlayer::stop() { m_engine->request(std::nullopt); }

bool WavePlayer::isPlaying() const { return m_engine->playing(); }

} // namespace morvessa
