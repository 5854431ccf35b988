// The embedded sound effects, the WAVE parser that reads them, and the player
// that sends them to a real PulseAudio server.
//
// The player tests need a sound server. They use the one reachable from the
// environment (CI starts one with a null sink); failing that, initTestCase
// starts a private one in a temporary runtime directory. As root, pulseaudio
// in per-user mode (--system=no) only warns ("not intended to be run as root")
// and runs, as long as PULSE_RUNTIME_PATH/XDG_RUNTIME_DIR point to a directory
// it owns; clients find it through the same variables. Audio is checked at the
// server, not through the player's own word for it.

#include "platform/waveplayer.h"
#include "platform/waveimage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include <QThread>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace morvessa;

namespace {

QByteArray resource(int id)
{
    QFile file(QStringLiteral(":/sounds/RESOURCE_ID_%1").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::optional<WaveImage> parse(const QByteArray& bytes)
{
    return WaveImage::parse(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void put16(QByteArray& b, int x)
{
    b.append(static_cast<char>(x & 0xFF));
    b.append(static_cast<char>((x >> 8) & 0xFF));
}
void put32(QByteArray& b, std::uint32_t x)
{
    put16(b, static_cast<int>(x & 0xFFFF));
    put16(b, static_cast<int>(x >> 16));
}
void set32(QByteArray& b, qsizetype at, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((x >> (8 * i)) & 0xFF);
}

QByteArray chunk(const char* id, const QByteArray& body, bool pad = true)
{
    QByteArray c(id, 4);
    put32(c, static_cast<std::uint32_t>(body.size()));
    c += body;
    if (pad && body.size() % 2 != 0)
        c.append('\0');
    return c;
}

QByteArray fmtBody(int tag, int channels, int rate, int bits, int blockAlign = -1)
{
    QByteArray f;
    const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    put16(f, tag);
    put16(f, channels);
    put32(f, static_cast<std::uint32_t>(rate));
    put32(f, static_cast<std::uint32_t>(rate * align));
    put16(f, align);
    put16(f, bits);
    return f;
}

QByteArray riff(const QByteArray& chunks)
{
    QByteArray b("RIFF");
    put32(b, static_cast<std::uint32_t>(4 + chunks.size()));
    return b + "WAVE" + chunks;
}

// A sine tone as a complete WAVE image, for telling two sounds apart by ear
// (that is, by Goertzel filter) at the server.
QByteArray tone(double hz, double seconds, int rate, int channels, int bits)
{
    QByteArray data;
    const int frames = static_cast<int>(std::lround(seconds * rate));
    for (int i = 0; i < frames; ++i) {
        const double fade = std::min({1.0, i / (0.005 * rate), (frames - 1 - i) / (0.005 * rate)});
        const double x = 0.5 * fade * std::sin(2.0 * std::numbers::pi * hz * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8)
                data.append(static_cast<char>(128 + std::lround(x * 127)));
            else
                put16(data, static_cast<int>(std::lround(x * 32767)));
        }
    }
    return riff(chunk("fmt ", fmtBody(1, channels, rate, bits)) + chunk("data", data));
}

// Relative power of one frequency in 16-bit mono samples.
double goertzel(const std::vector<std::int16_t>& s, double hz, int rate)
{
    if (s.empty())
        return 0.0;
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (std::int16_t v : s) {
        const double s0 = v / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return power / (static_cast<double>(s.size()) * static_cast<double>(s.size()));
}

struct Run {
    int exitCode;
    QByteArray out;
};

Run run(const QString& program, const QStringList& args, int timeoutMs = 5000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

bool serverReachable() { return run(QStringLiteral("pactl"), {QStringLiteral("info")}).exitCode == 0; }

// Sink inputs (playback streams) that this process has open on the server.
// Other programs may be using the same server, so count only ours.
int ourStreams()
{
    const Run r = run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (r.exitCode != 0)
        return -1;
    const QByteArray pid = "application.process.id = \"" + QByteArray::number(QCoreApplication::applicationPid()) + '"';
    int count = 0;
    for (const QByteArray& block : r.out.split('#'))
        if (block.contains(pid))
            ++count;
    return count;
}

bool waitForStreams(int wanted, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (ourStreams() == wanted)
            return true;
        QTest::qWait(30);
    }
    return ourStreams() == wanted;
}

// Records what the default sink plays, as 16-bit mono at `rate`.
class Recorder {
public:
    static constexpr int kRate = 16000;

    bool start()
    {
        proc_.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), QStringLiteral("@DEFAULT_MONITOR@"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--latency-msec=10")});
        if (!proc_.waitForStarted(3000))
            return false;
        // Wait for the first bytes: the stream is connected from then on.
        QElapsedTimer clock;
        clock.start();
        while (proc_.bytesAvailable() == 0 && clock.elapsed() < 3000)
            QTest::qWait(10);
        proc_.readAllStandardOutput();
        return proc_.state() == QProcess::Running;
    }
    // Samples received since the last call.
    std::vector<std::int16_t> take()
    {
        const QByteArray raw = proc_.readAllStandardOutput();
        std::vector<std::int16_t> s(static_cast<std::size_t>(raw.size() / 2));
        if (!s.empty())
            std::memcpy(s.data(), raw.constData(), s.size() * 2);
        return s;
    }
    std::vector<std::int16_t> record(int ms)
    {
        take();
        QTest::qWait(ms);
        return take();
    }
    ~Recorder()
    {
        proc_.kill();
        proc_.waitForFinished(2000);
    }

private:
    QProcess proc_;
};

double rms(const std::vector<std::int16_t>& s)
{
    double sum = 0.0;
    for (std::int16_t v : s)
        sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size())) / 32768.0;
}

} // namespace

class TestSounds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void resourceIsTheRightWave_data();
    void resourceIsTheRightWave();
    void reelStopHasExtendedFormatChunk();
    void clickCarriesChunksAheadOfFormat();

    void parserAcceptsVariants_data();
    void parserAcceptsVariants();
    void parserRejectsMalformed_data();
    void parserRejectsMalformed();
    void parserRejectsEveryTruncation();
    void parserSurvivesCorruption();

    void playingOpensOneStreamThatIsHeard();
    void newSoundReplacesThePlayingOne_data();
    void newSoundReplacesThePlayingOne();
    void soundPlaysToItsEndAndLetsGo();
    void unparseableImagePlaysNothing();
    void noServerIsSilentAndSafe();
    void serverThatNeverAnswersHoldsNobody();

private:
    void requireServer();

    std::unique_ptr<QTemporaryDir> runtimeDir_;
    QProcess* privateServer_ = nullptr;
    bool haveServer_ = false;
};

void TestSounds::initTestCase()
{
    if (serverReachable()) {
        haveServer_ = true;
        return;
    }
    runtimeDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtimeDir_->isValid());
    // Set before any player exists: its thread reads them when it connects.
    qputenv("PULSE_RUNTIME_PATH", runtimeDir_->path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeDir_->path().toLocal8Bit());
    qunsetenv("PULSE_SERVER");
    privateServer_ = new QProcess(this);
    privateServer_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // If this test dies before cleanupTestCase (a sanitizer abort, a crash),
    // the server must go with it: an orphan would hold the test's output
    // pipe open and stall whoever is reading it.
    privateServer_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    privateServer_->start(QStringLiteral("pulseaudio"),
                          {QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
                           QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                           QStringLiteral("-n"), QStringLiteral("--load=module-null-sink sink_name=nullsink"),
                           QStringLiteral("--load=module-native-protocol-unix"), QStringLiteral("--log-level=error")});
    if (!privateServer_->waitForStarted(3000)) {
        qWarning("pulseaudio could not be started; the player tests will be skipped");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (!haveServer_ && clock.elapsed() < 5000) {
        QTest::qWait(50);
        haveServer_ = serverReachable();
    }
}

void TestSounds::cleanupTestCase()
{
    if (privateServer_) {
        privateServer_->terminate();
        if (!privateServer_->waitForFinished(3000)) {
            privateServer_->kill();
            privateServer_->waitForFinished(1000);
        }
    }
}

void TestSounds::requireServer()
{
    if (!haveServer_)
        QSKIP("no PulseAudio server could be reached or started");
}

// ---------------------------------------------------------------------------
// The embedded files

void TestSounds::resourceIsTheRightWave_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<double>("seconds");

    struct Row {
        int id;
        double seconds;
    };
    const Row wins[] = {{101, 0.49}, {102, 0.80},  {103, 0.76}, {104, 1.22},  {105, 4.91},
                        {106, 5.68}, {107, 6.24},  {108, 4.00}, {109, 9.14},  {110, 10.37},
                        {111, 5.72}, {112, 13.18}, {113, 6.39}, {114, 30.04}, {115, 0.51}};
    for (const Row& r : wins)
        QTest::addRow("%d", r.id) << r.id << 1 << 11025 << 8 << r.seconds;
    QTest::addRow("116") << 116 << 2 << 44100 << 16 << 0.28;
    QTest::addRow("117") << 117 << 1 << 22050 << 16 << 0.06;
}

void TestSounds::resourceIsTheRightWave()
{
    QFETCH(int, id);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(double, seconds);

    const QByteArray bytes = resource(id);
    QVERIFY2(!bytes.isEmpty(), "resource missing from the binary");
    const auto wave = parse(bytes);
    QVERIFY(wave);
    QCOMPARE(int(wave->channels), channels);
    QCOMPARE(wave->sampleRate, static_cast<std::uint32_t>(rate));
    QCOMPARE(int(wave->bitsPerSample), bits);
    QVERIFY2(std::abs(wave->durationSeconds() - seconds) <= 0.01,
             qPrintable(QStringLiteral("lasts %1 s").arg(wave->durationSeconds())));

    // Sizes exact: the RIFF size covers the file, and the chunks, each padded
    // to even length, tile it with nothing left over.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), static_cast<quint32>(bytes.size() - 8));
    const WaveChunk& last = wave->chunks.back();
    QCOMPARE(static_cast<qsizetype>(last.offset + last.size + (last.size & 1)), bytes.size());
    QCOMPARE(wave->dataSize % wave->bytesPerFrame(), std::size_t{0});

    // Levels, read from the samples: loud enough to hear, never at full
    // scale, centred on silence, and silent at both ends so nothing clicks.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + wave->dataOffset;
    const std::size_t n = wave->dataSize / (bits / 8);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = bits == 8 ? (p[i] - 128) / 128.0 : static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8)) / 32768.0;
    double peak = 0.0, sum = 0.0;
    for (double v : x) {
        peak = std::max(peak, std::abs(v));
        sum += v;
    }
    QVERIFY2(peak >= 0.5 && peak < 0.99, qPrintable(QStringLiteral("peak %1").arg(peak)));
    QVERIFY2(std::abs(sum / n) < 0.01, qPrintable(QStringLiteral("DC %1").arg(sum / n)));
    for (std::size_t i = 0; i < static_cast<std::size_t>(channels); ++i) {
        QVERIFY2(std::abs(x[i]) <= 0.02, "starts with a click");
        QVERIFY2(std::abs(x[n - 1 - i]) <= 0.02, "ends with a click");
    }
}

void TestSounds::reelStopHasExtendedFormatChunk()
{
    const QByteArray bytes = resource(116);
    const auto wave = parse(bytes);
    QVERIFY(wave);
    const WaveChunk* fmt = wave->chunk("fmt ");
    QVERIFY(fmt);
    QCOMPARE(fmt->size, std::size_t{18});
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + fmt->offset + 16), quint16(0)); // cbSize
}

void TestSounds::clickCarriesChunksAheadOfFormat()
{
    const auto wave = parse(resource(117));
    QVERIFY(wave);
    QStringList ids;
    for (const WaveChunk& c : wave->chunks)
        ids << QString::fromLatin1(c.id);
    const qsizetype fmt = ids.indexOf(QStringLiteral("fmt "));
    QVERIFY(fmt >= 0);
    const QStringList ahead = ids.mid(0, fmt);
    QCOMPARE(ahead.count(QStringLiteral("DISP")), 2);
    QCOMPARE(ahead.count(QStringLiteral("LIST")), 1);
    QVERIFY(ids.indexOf(QStringLiteral("data")) > fmt);
}

// ---------------------------------------------------------------------------
// The parser on hand-made images

void TestSounds::parserAcceptsVariants_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("dataSize");

    const QByteArray fmt = chunk("fmt ", fmtBody(1, 2, 8000, 16));
    const QByteArray data = chunk("data", QByteArray(40, '\x01'));
    QTest::newRow("plain") << riff(fmt + data) << 40;
    QTest::newRow("odd chunk padded ahead of fmt") << riff(chunk("junk", "abc") + fmt + data) << 40;
    QTest::newRow("data before fmt") << riff(data + fmt) << 40;
    QTest::newRow("trailing bytes past RIFF end ignored") << riff(fmt + data) + QByteArray(7, 'x') << 40;
    QTest::newRow("torn last frame dropped") << riff(fmt + chunk("data", QByteArray(42, '\x01'))) << 40;

    const QByteArray odd8 = chunk("fmt ", fmtBody(1, 1, 11025, 8));
    QTest::newRow("odd data, pad present") << riff(odd8 + chunk("data", QByteArray(5, '\x80'))) << 5;
    QTest::newRow("odd data, last pad missing") << riff(odd8 + chunk("data", QByteArray(5, '\x80'), false)) << 5;

    QByteArray ext = fmtBody(0xFFFE, 2, 8000, 16);
    put16(ext, 22);
    put16(ext, 16);
    put32(ext, 3);
    ext += QByteArray::fromHex("0100000000001000800000aa00389b71");
    QTest::newRow("extensible PCM") << riff(chunk("fmt ", ext) + data) << 40;
}

void TestSounds::parserAcceptsVariants()
{
    QFETCH(QByteArray, image);
    QFETCH(int, dataSize);
    const auto wave = parse(image);
    QVERIFY(wave);
    QCOMPARE(wave->dataSize, static_cast<std::size_t>(dataSize));
    QVERIFY(wave->dataOffset + wave->dataSize <= static_cast<std::size_t>(image.size()));
}

void TestSounds::parserRejectsMalformed_data()
{
    QTest::addColumn<QByteArray>("image");

    const QByteArray fmt = chunk("fmt ", fmtBody(1, 1, 8000, 16));
    const QByteArray data = chunk("data", QByteArray(16, '\0'));
    const QByteArray good = riff(fmt + data);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("RIFF alone") << QByteArray("RIFF");
    QTest::newRow("not RIFF") << QByteArray("RIFX") + good.mid(4);
    QTest::newRow("not WAVE") << good.left(8) + "AVI " + good.mid(12);
    QTest::newRow("text") << QByteArray("this is not a sound, just some words typed in");

    QByteArray big = good;
    set32(big, 4, static_cast<std::uint32_t>(good.size()));
    QTest::newRow("RIFF size past the end") << big;
    set32(big, 4, 0xFFFFFFFFu);
    QTest::newRow("RIFF size 4 GiB") << big;

    QByteArray huge = good;
    set32(huge, 12 + 4 + fmt.size(), 0xFFFFFFF0u);
    QTest::newRow("data size 4 GiB") << huge;
    QByteArray over = good;
    set32(over, 12 + 4 + fmt.size(), 18);
    QTest::newRow("data size 2 bytes past the end") << over;
    QByteArray fmtHuge = good;
    set32(fmtHuge, 16, 0xFFFFFFFFu);
    QTest::newRow("fmt size 4 GiB") << fmtHuge;

    QTest::newRow("no data") << riff(fmt);
    QTest::newRow("no fmt") << riff(data);
    QTest::newRow("two fmt") << riff(fmt + fmt + data);
    QTest::newRow("two data") << riff(fmt + data + data);
    QTest::newRow("fmt too short") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 16).left(14)) + data);
    QTest::newRow("IEEE float") << riff(chunk("fmt ", fmtBody(3, 1, 8000, 32)) + data);
    QTest::newRow("ADPCM") << riff(chunk("fmt ", fmtBody(2, 1, 8000, 4, 256)) + data);
    QTest::newRow("zero channels") << riff(chunk("fmt ", fmtBody(1, 0, 8000, 16, 2)) + data);
    QTest::newRow("zero rate") << riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + data);
    QTest::newRow("12-bit") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 12, 2)) + data);
    QTest::newRow("block align wrong") << riff(chunk("fmt ", fmtBody(1, 2, 8000, 16, 2)) + data);

    QByteArray extFloat = fmtBody(0xFFFE, 1, 8000, 32);
    put16(extFloat, 22);
    put16(extFloat, 32);
    put32(extFloat, 4);
    extFloat += QByteArray::fromHex("0300000000001000800000aa00389b71");
    QTest::newRow("extensible float") << riff(chunk("fmt ", extFloat) + data);
    QTest::newRow("extensible, no extension") << riff(chunk("fmt ", fmtBody(0xFFFE, 1, 8000, 16)) + data);
}

void TestSounds::parserRejectsMalformed()
{
    QFETCH(QByteArray, image);
    QVERIFY(!parse(image));
}

void TestSounds::parserRejectsEveryTruncation()
{
    // Cut anywhere, a file must be refused, not read past its end.
    for (int id : {116, 117}) {
        const QByteArray bytes = resource(id);
        QVERIFY(!bytes.isEmpty());
        for (qsizetype len = 0; len < bytes.size(); ++len) {
            const QByteArray cut(bytes.constData(), len); // a copy, so ASan sees its real end
            if (parse(cut))
                QFAIL(qPrintable(QStringLiteral("%1 accepted at %2 of %3 bytes").arg(id).arg(len).arg(bytes.size())));
        }
    }
    QVERIFY(!WaveImage::parse(nullptr, 100));
}

void TestSounds::parserSurvivesCorruption()
{
    // Random damage to a real file: whatever the parser makes of it, what it
    // reports must lie inside the bytes it was given.
    const QByteArray original = resource(117);
    QVERIFY(!original.isEmpty());
    std::uint32_t state = 0x2545F491u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = original;
        const int hits = 1 + static_cast<int>(next() % 4);
        for (int h = 0; h < hits; ++h) {
            // Most damage goes to the first 150 bytes, where the headers are.
            const auto at = static_cast<qsizetype>(next() % (h == 0 ? 150u : static_cast<std::uint32_t>(bytes.size())));
            bytes[at] = static_cast<char>(next() & 0xFF);
        }
        if (next() % 5 == 0)
            bytes.truncate(static_cast<qsizetype>(next() % static_cast<std::uint32_t>(bytes.size())));
        const QByteArray exact(bytes.constData(), bytes.size());
        const auto wave = parse(exact);
        if (!wave)
            continue;
        ++accepted;
        QVERIFY(wave->dataOffset + wave->dataSize <= static_cast<std::size_t>(exact.size()));
        QVERIFY(wave->channels >= 1 && wave->bytesPerFrame() > 0);
        QCOMPARE(wave->dataSize % wave->bytesPerFrame(), std::size_t{0});
        for (const WaveChunk& c : wave->chunks)
            QVERIFY(c.offset + c.size <= static_cast<std::size_t>(exact.size()));
    }
    // Damage to sample bytes is harmless, so some must still get through;
    // none would mean the invariants above were never exercised.
    QVERIFY(accepted > 0);
}

// ---------------------------------------------------------------------------
// The player, heard through the server

void TestSounds::playingOpensOneStreamThatIsHeard()
{
    requireServer();
    Recorder rec;
    QVERIFY(rec.start());
    WavePlayer player;
    player.play(resource(114));
    QVERIFY(player.isPlaying());
    QVERIFY2(waitForStreams(1), "no stream reached the server");
    const auto heard = rec.record(600);
    QVERIFY2(rms(heard) > 0.01, qPrintable(QStringLiteral("monitor RMS %1").arg(rms(heard))));

    player.stop();
    QVERIFY(!player.isPlaying());
    QVERIFY2(waitForStreams(0), "stream left open after stop()");
}

void TestSounds::newSoundReplacesThePlayingOne_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("same format") << tone(440, 5, 44100, 1, 16) << tone(1000, 5, 44100, 1, 16);
    QTest::newRow("different format") << tone(440, 5, 11025, 1, 8) << tone(1000, 5, 22050, 2, 16);
}

void TestSounds::newSoundReplacesThePlayingOne()
{
    requireServer();
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    constexpr int r = Recorder::kRate;
    Recorder rec;
    QVERIFY(rec.start());
    WavePlayer player;

    player.play(first);
    QVERIFY(waitForStreams(1));
    QTest::qWait(300);
    const auto a = rec.record(400);
    QVERIFY2(goertzel(a, 440, r) > 20 * goertzel(a, 1000, r), "first tone not heard");

    player.play(second);
    QVERIFY(player.isPlaying());
    QTest::qWait(400);
    QCOMPARE(ourStreams(), 1);
    const auto b = rec.record(400);
    const double at440 = goertzel(b, 440, r);
    const double at1000 = goertzel(b, 1000, r);
    QVERIFY2(at1000 > 0.001, "second tone not heard");
    QVERIFY2(at440 < at1000 / 100,
             qPrintable(QStringLiteral("first tone still playing: %1 vs %2").arg(at440).arg(at1000)));
    player.stop();
    QVERIFY(waitForStreams(0));
}

void TestSounds::soundPlaysToItsEndAndLetsGo()
{
    requireServer();
    Recorder rec;
    QVERIFY(rec.start());
    WavePlayer player;
    rec.take();
    player.play(tone(700, 0.3, 22050, 1, 16));
    QElapsedTimer clock;
    clock.start();
    while (player.isPlaying() && clock.elapsed() < 5000)
        QTest::qWait(20);
    QVERIFY2(!player.isPlaying(), "never finished");
    QTest::qWait(200);
    const auto heard = rec.take();

    // Count 10 ms windows where the tone sounds: the whole 0.3 s must get
    // out, tail included, before the stream is let go.
    constexpr int window = Recorder::kRate / 100;
    int loud = 0;
    for (std::size_t i = 0; i + window <= heard.size(); i += window) {
        const std::vector<std::int16_t> w(heard.begin() + static_cast<std::ptrdiff_t>(i),
                                          heard.begin() + static_cast<std::ptrdiff_t>(i + window));
        if (rms(w) > 0.05)
            ++loud;
    }
    QVERIFY2(loud >= 27 && loud <= 33, qPrintable(QStringLiteral("heard %1 ms of 300").arg(loud * 10)));
    QVERIFY2(waitForStreams(0), "stream kept open after the sound ended");
}

void TestSounds::unparseableImagePlaysNothing()
{
    requireServer();
    WavePlayer player;
    player.play(QByteArray("RIFF\x04\x00\x00\x00WAVE", 12));
    QVERIFY(!player.isPlaying());
    player.play(QByteArray());
    QVERIFY(!player.isPlaying());
    QTest::qWait(200);
    QCOMPARE(ourStreams(), 0);
}

void TestSounds::noServerIsSilentAndSafe()
{
    // The server's address comes from the environment, read by the
    // player's own thread; the case of no server at all is run in a child
    // of this test, whose environment is its own.
    QTemporaryDir empty;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVESSA_SOUNDS_NO_SERVER_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1/none").arg(empty.path()));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), empty.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), empty.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("silent"));
}

void TestSounds::serverThatNeverAnswersHoldsNobody()
{
    // A socket that takes connections and never says a word: what a stopped
    // (SIGSTOP) server looks like to its clients. The player must neither
    // hold up the caller nor the end of the program.
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + QStringLiteral("/mute")).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    QVERIFY(::listen(fd, 64) == 0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVESSA_SOUNDS_MUTE_SERVER_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + QString::fromLocal8Bit(path));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    const bool finished = child.waitForFinished(30000);
    ::close(fd);
    QVERIFY2(finished, "the player hung on a server that never answers");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The child reports the longest play() call, the time the player took to
    // go, and whether it still claimed to play after its sounds were lost.
    const QList<QByteArray> report = child.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(report.size(), 3);
    QVERIFY2(report[0].toInt() < 100, qPrintable(QStringLiteral("play() took %1 ms").arg(report[0].toInt())));
    QVERIFY2(report[1].toInt() < 2000,
             qPrintable(QStringLiteral("the player took %1 ms to go").arg(report[1].toInt())));
    QCOMPARE(report[2], QByteArray("silent"));
}

// The child's part: plays into a server that never answers for a while,
// then leaves.
static int muteServerChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray sound = resource(116);
    qint64 longest = 0;
    QElapsedTimer clock;
    auto player = std::make_unique<WavePlayer>();
    for (int i = 0; i < 40; ++i) {
        clock.start();
        player->play(sound);
        longest = std::max(longest, clock.elapsed());
        QThread::msleep(i % 10 == 0 ? 300 : 50);
    }
    QThread::msleep(2500); // past every give-up time: the sounds are lost
    const bool playing = player->isPlaying();
    clock.start();
    player.reset();
    std::printf("%lld %lld %s\n", static_cast<long long>(longest), static_cast<long long>(clock.elapsed()),
                playing ? "claims-to-play" : "silent");
    return 0;
}

// The child's part: play, play again, stop, and leave without crashing.
static int noServerChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WavePlayer player;
    player.play(resource(114));
    QTest::qWait(200);
    player.play(resource(117));
    QTest::qWait(200);
    std::printf("%s\n", player.isPlaying() ? "claims to play" : "silent");
    player.stop();
    return 0;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("MORVESSA_SOUNDS_NO_SERVER_CHILD"))
        return noServerChild(argc, argv);
    if (qEnvironmentVariableIsSet("MORVESSA_SOUNDS_MUTE_SERVER_CHILD"))
        return muteServerChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSounds tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_sounds.moc"
