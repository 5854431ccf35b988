// The real game under a real X server, clicked as a player clicks it: COINS
// puts credit on the meter, Bet 1 spins the reels, exit saves the credit.
// Played with the keyboard alone: money in, spins, the gamble, every window
// opened and closed, another player chosen.
// With a private PulseAudio server and a null sink, what the game plays is
// recorded from the sink's monitor: the click at the press and the reels
// landing at their pace; and the server is stopped and replaced under the
// running game, which must neither hang nor stay silent.

#include "players/record.h"
#include "support/realgame.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <sys/prctl.h>

using morvessa::test::PrivateX;
using morvessa::test::runTool;
namespace keys = morvessa::keys;

namespace {

// Fraction of pixels that differ between two equal-sized crops.
double changed(const QImage& a, const QImage& b, QRect r)
{
    int diff = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            diff += a.pixel(x, y) != b.pixel(x, y);
    return double(diff) / (r.width() * r.height());
}

constexpr int kRate = 16000; // of the recordings, mono

// A PulseAudio server of the test's own, with a null sink, listening on a
// fixed socket so that a replacement takes over the same address.
class SoundServer {
public:
    explicit SoundServer(const QString& dir)
        : m_dir(dir)
    {
    }
    ~SoundServer() { kill(); }

    QString address() const { return QStringLiteral("unix:") + m_dir + QStringLiteral("/native"); }

    bool start()
    {
        m_proc = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir + QStringLiteral("/runtime"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_proc->setProcessEnvironment(env);
        m_proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The server must not outlive a test that dies.
        m_proc->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_proc->start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
                       QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                       QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"),
                       QStringLiteral("--load=module-null-sink sink_name=nullsink"),
                       QStringLiteral("--load=module-native-protocol-unix socket=") + m_dir + QStringLiteral("/native"),
                       QStringLiteral("--log-level=error")});
        if (!m_proc->waitForStarted(5000))
            return false;
        QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
        client.insert(QStringLiteral("PULSE_SERVER"), address());
        for (int i = 0; i < 100; ++i) {
            if (runTool(QStringLiteral("pactl"), {QStringLiteral("info")}, client, 3000)
                    .contains(QStringLiteral("nullsink")))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    void signal(int sig)
    {
        if (m_proc && m_proc->state() == QProcess::Running)
            ::kill(static_cast<pid_t>(m_proc->processId()), sig);
    }
    void kill()
    {
        if (!m_proc || m_proc->state() == QProcess::NotRunning)
            return;
        signal(SIGCONT);
        m_proc->kill();
        m_proc->waitForFinished(5000);
    }

private:
    QString m_dir;
    std::unique_ptr<QProcess> m_proc;
};

// Records the null sink's monitor to a file, as 16-bit mono. parec holds
// about a second by default: a short latency keeps the recording close to
// what is played, and SIGINT (not a kill) lets it write out its tail.
class Recorder {
public:
    Recorder(const QString& file, const QString& server)
        : m_file(file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server);
        m_proc.setProcessEnvironment(env);
        m_proc.setStandardOutputFile(file);
    }
    ~Recorder() { finish(); }

    bool start()
    {
        m_proc.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), QStringLiteral("nullsink.monitor"), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--latency-msec=20")});
        if (!m_proc.waitForStarted(3000))
            return false;
        for (int i = 0; i < 500 && position() == 0; ++i)
            QThread::msleep(10);
        return position() > 0;
    }
    // Samples recorded so far.
    qint64 position() const { return QFileInfo(m_file).size() / 2; }

    std::vector<std::int16_t> finish()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_proc.processId()), SIGINT);
            if (!m_proc.waitForFinished(5000)) {
                m_proc.kill();
                m_proc.waitForFinished();
            }
        }
        QFile f(m_file);
        std::vector<std::int16_t> s;
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray raw = f.readAll();
            s.resize(static_cast<std::size_t>(raw.size() / 2));
            if (!s.empty())
                std::memcpy(s.data(), raw.constData(), s.size() * 2);
        }
        return s;
    }

private:
    QString m_file;
    QProcess m_proc;
};

// Where sounds start, in samples: a 5 ms energy envelope, taken every
// millisecond, that jumps well above both silence and the 5 ms before it.
// A sound's own later strikes fall inside the 120 ms that follow an onset.
std::vector<qint64> onsets(const std::vector<std::int16_t>& s)
{
    constexpr int window = kRate / 200, hop = kRate / 1000, refractory = kRate * 120 / 1000;
    std::vector<double> energy;
    for (std::size_t at = 0; at + window <= s.size(); at += hop) {
        double sum = 0.0;
        for (int i = 0; i < window; ++i) {
            const double v = s[at + static_cast<std::size_t>(i)] / 32768.0;
            sum += v * v;
        }
        energy.push_back(sum / window);
    }
    std::vector<qint64> found;
    constexpr int back = window / hop;
    constexpr double floor = 0.02 * 0.02; // RMS 2 % of full scale
    for (std::size_t k = back; k < energy.size(); ++k) {
        const qint64 at = static_cast<qint64>(k) * hop;
        if (!found.empty() && at - found.back() < refractory)
            continue;
        if (energy[k] > floor && energy[k] > 10.0 * energy[k - back] + floor / 10.0)
            found.push_back(at);
    }
    return found;
}

double ms(qint64 samples) { return 1000.0 * double(samples) / kRate; }

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void coinsAndSpinChangeTheScreen();
    void spinIsHeardAtItsPace();
    void stalledOrRestartedServerNeverStopsTheGame();
    void playedByKeysAlone();
    void mouseSessionKeysChangeNothing();

private:
    // Keys typed as a player types them, to the window named `title` (there
    // is no window manager to give it the focus).
    void keys(const QProcessEnvironment& env, const QString& title, const QStringList& keys);
    // The first player's record as the game keeps it on disk.
    int recorded(const QString& config, const char* slot, std::string_view key);
    // Starts the game with the player's record already holding `bank`
    // coins, sound on and reel speed 1, its sound going to `server`; finds
    // its window.
    void startGame(const QString& server);
    // Presses Bet 1 and waits until every reel shows something else.
    void spinAndSeeTheReelsMove();
    // Presses Bet 1 while recording; returns the onsets found after the
    // press, the first of them the click, and where the press was.
    struct HeardSpin {
        std::vector<qint64> onsets;
        qint64 pressFrom = 0, pressTo = 0;
    };
    HeardSpin recordSpin(const QString& server);
    void exitGame();

    QImage grab();
    // Grabs until `painted` holds and two grabs in a row agree: the window
    // has drawn itself and finished drawing.
    QImage grabSettled(const std::function<bool(const QImage&)>& painted);
    void click(int x, int y);

    QTemporaryDir m_home;
    QTemporaryDir m_soundHome;
    QProcess m_xvfb;
    QProcess m_game;
    QProcessEnvironment gameEnvironment(const QString& config, const QString& display) const;
    QProcessEnvironment m_env;
    int m_clientTop = 0;
};

void TestEndToEnd::initTestCase()
{
    for (const char* tool : {"xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed for this test").arg(QString::fromLatin1(tool))));

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QString display = qEnvironmentVariable("MORVESSA_TEST_DISPLAY");
    if (display.isEmpty()) {
        // No server given by the test run: start a private one.
        const QString displayFile = m_home.filePath(QStringLiteral("display"));
        m_xvfb.setStandardOutputFile(displayFile);
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(displayFile).size() > 0, 5000);
        QFile f(displayFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        display = QStringLiteral(":") + QString::fromLatin1(f.readAll()).trimmed();
    }
    m_env.insert(QStringLiteral("DISPLAY"), display);
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    // The journal beside the record: one left in the shared home by another
    // test's games would bring a fresh record forward to its last meters.
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

void TestEndToEnd::cleanupTestCase()
{
    if (m_game.state() != QProcess::NotRunning) {
        m_game.kill();
        m_game.waitForFinished();
    }
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        m_xvfb.waitForFinished();
    }
}

void TestEndToEnd::cleanup()
{
    // A failed case may leave its game behind; the next one starts its own.
    if (m_game.state() != QProcess::NotRunning) {
        m_game.kill();
        m_game.waitForFinished();
    }
}

QImage TestEndToEnd::grab()
{
    const QString file = m_home.filePath(QStringLiteral("shot.png"));
    QFile::remove(file);
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}, m_env);
    QImage img(file);
    return img.convertToFormat(QImage::Format_RGB32);
}

QImage TestEndToEnd::grabSettled(const std::function<bool(const QImage&)>& painted)
{
    QImage last = grab();
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(150);
        QImage next = grab();
        if (next == last && painted(next))
            return next;
        last = next;
    }
    return last;
}

void TestEndToEnd::click(int x, int y)
{
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(x), QString::number(y + m_clientTop), QStringLiteral("click"),
             QStringLiteral("1")},
            m_env);
}

void TestEndToEnd::coinsAndSpinChangeTheScreen()
{
    m_game.setProcessEnvironment(m_env);
    m_game.setProcessChannelMode(QProcess::ForwardedChannels);
    m_game.start(QStringLiteral(MORVESSA_GAME), {});
    QVERIFY(m_game.waitForStarted());

    const QString id = runTool(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("Current Player")},
                               m_env, 15000);
    QVERIFY2(!id.isEmpty(), "the game's window did not appear");
    const QString geometry =
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id.split('\n').first()}, m_env);
    int height = 0;
    for (const QString& line : geometry.split('\n'))
        if (line.startsWith(QStringLiteral("HEIGHT=")))
            height = line.mid(7).toInt();
    QVERIFY(height > 602);
    m_clientTop = height - 602; // the menu bar sits above the client area

    const QRect creditMeter(120, 28 + m_clientTop, 80, 22);
    QRect reels[5];
    const int lefts[5] = {67, 203, 339, 475, 611};
    for (int r = 0; r < 5; ++r)
        reels[r] = QRect(lefts[r], 68 + m_clientTop, 125, 375);
    // Drawn: every reel shows its symbols on their gold ground, not the
    // empty well behind the strip.
    const auto reelsDrawn = [&](const QImage& shot) {
        for (const QRect& r : reels) {
            int gold = 0, all = 0;
            for (int y = r.top(); y <= r.bottom(); y += 3)
                for (int x = r.left(); x <= r.right(); x += 3) {
                    const QColor c = shot.pixelColor(x, y);
                    gold += c.red() > 200 && c.green() > 140 && c.blue() < 140;
                    ++all;
                }
            if (gold * 4 < all)
                return false;
        }
        return true;
    };

    const QImage start = grabSettled(reelsDrawn);
    QVERIFY(!start.isNull());
    QVERIFY2(reelsDrawn(start), "the reels were never drawn");

    click(582 + 45, 463 + 20); // COINS
    const auto creditShown = [&](const QImage& shot) { return changed(start, shot, creditMeter) > 0.01; };
    const QImage afterCoins = grabSettled(creditShown);
    QVERIFY2(changed(start, afterCoins, creditMeter) > 0.01, "the credit meter did not change");
    for (const QRect& r : reels)
        QCOMPARE(changed(start, afterCoins, r), 0.0);

    click(42 + 45, 503 + 20); // Bet 1: 25 lines x 1 coin
    // The reels run out and land; a win then flashes, so the screen need not
    // settle. Every reel must show something else than before the spin.
    std::array<double, 5> moved{};
    for (int attempt = 0; attempt < 40; ++attempt) {
        QThread::msleep(250);
        const QImage now = grab();
        for (int r = 0; r < 5; ++r)
            moved[r] = changed(afterCoins, now, reels[r]);
        if (*std::min_element(moved.begin(), moved.end()) > 0.2)
            break;
    }
    for (int r = 0; r < 5; ++r)
        QVERIFY2(moved[r] > 0.2, qPrintable(QStringLiteral("reel %1 did not move").arg(r + 1)));

    // exit, from the menu: the game saves its record and ends. Let the spin
    // finish first: a close that arrives mid-spin waits for it anyway.
    QThread::msleep(3000);
    // The key goes through the XTEST extension, press and release alike: a
    // release sent only to the window would be lost with it and leave the
    // keys held down on the server for whatever runs next.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+e")}, m_env);
    QVERIFY(m_game.waitForFinished(10000));
    // A clean exit: in the sanitizer build, a report would make it fail.
    QCOMPARE(m_game.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_game.exitCode(), 0);
    QSettings store(m_home.filePath(QStringLiteral("config/Morvessa/old.ini")), QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("player1/games")).toString(), QStringLiteral("1"));
    QCOMPARE(store.value(QStringLiteral("player1/amountinvested")).toString(), QStringLiteral("25"));
}

void TestEndToEnd::keys(const QProcessEnvironment& env, const QString& title, const QStringList& keys)
{
    const QString id = runTool(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), title},
                               env, 15000)
                           .split('\n')
                           .first();
    QVERIFY2(!id.isEmpty(), qPrintable(title + QStringLiteral(" did not appear")));
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, env);
    for (const QString& k : keys) {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), k}, env);
        QThread::msleep(120);
    }
}

int TestEndToEnd::recorded(const QString& config, const char* slot, std::string_view key)
{
    QSettings store(config + QStringLiteral("/Morvessa/old.ini"), QSettings::IniFormat);
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    return store.value(QString::fromLatin1(slot) + QLatin1Char('/') + name).toString().toInt();
}

// The game's environment on a server of its own, its record and journal in
// `config`.
QProcessEnvironment TestEndToEnd::gameEnvironment(const QString& config, const QString& display) const
{
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), config + QStringLiteral("/data"));
    return env;
}

void TestEndToEnd::playedByKeysAlone()
{
    const QString config = m_home.filePath(QStringLiteral("keys"));
    {
        QSettings store(config + QStringLiteral("/Morvessa/old.ini"), QSettings::IniFormat);
        store.setValue(QStringLiteral("player1/soundonoff"), QStringLiteral("0"));
        store.setValue(QStringLiteral("player1/reelspeed"), QStringLiteral("1"));
        store.setValue(QStringLiteral("player2/bank"), QStringLiteral("1000"));
    }
    // A server of its own: the keys and the focus must not reach, or be
    // taken by, the games of the tests that run beside this one.
    PrivateX privateX;
    const QString display = privateX.start(config);
    QVERIFY(!display.isEmpty());
    const QProcessEnvironment env = gameEnvironment(config, display);
    m_game.setProcessEnvironment(env);
    m_game.setProcessChannelMode(QProcess::ForwardedChannels);
    m_game.start(QStringLiteral(MORVESSA_GAME), {});
    QVERIFY(m_game.waitForStarted());
    const QString game = QStringLiteral("Current Player");
    const auto games = [&] { return recorded(config, "player1", keys::games); };
    // A game is booked as its reels start: keys typed before they land would
    // meet the buttons the spin disables.
    const auto landed = [] { QThread::msleep(2500); };

    // The first bet button has the focus at the start. Along the rows to
    // COINS and the note: Return inserts each.
    const QStringList toCoins(7, QStringLiteral("Tab"));
    keys(env, game, toCoins + QStringList{"Return", "Tab", "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(recorded(config, "player1", keys::amountInvested), 25 + 50000, 10000);
    // Space spins at the current bet, whatever button has the focus.
    keys(env, game, {"space"});
    QTRY_COMPARE_WITH_TIMEOUT(games(), 1, 15000);
    landed();
    // Back along the row to Bet 2; Return spins at 2 coins a line until a
    // win, which Double UP gambles on red.
    keys(env, game, QStringList(7, QStringLiteral("shift+Tab")));
    int won = 0;
    for (int spin = 2; spin <= 40 && won == 0; ++spin) {
        const int totalBefore = recorded(config, "player1", keys::total);
        keys(env, game, {"Return"});
        QTRY_COMPARE_WITH_TIMEOUT(games(), spin, 15000);
        landed();
        won = recorded(config, "player1", keys::total) - totalBefore;
    }
    QVERIFY2(won > 0, "no win in 40 spins");
    const int bank = recorded(config, "player1", keys::bank);
    // Bet 2 to Double UP: six bets and autoplay, COINS, the note.
    keys(env, game, QStringList(8, QStringLiteral("Tab")) + QStringList{"Return", "Return"});
    // The record holds the stake as taken: it tells a won guess from a lost
    // one. A won guess leaves the panel open, the focus on red: Tab to TAKE
    // WIN and Return. A lost one closes it after three seconds, the focus
    // back on the bet.
    QTRY_VERIFY_WITH_TIMEOUT(recorded(config, "player1", keys::bank) != bank, 10000);
    if (recorded(config, "player1", keys::bank) > bank)
        keys(env, game, {"Tab", "Return"});
    QThread::msleep(3500);
    // Lost, the stake is gone; won once on red and taken, it came back double.
    const int after = recorded(config, "player1", keys::bank);
    QVERIFY2(after == bank - won || after == bank + won,
             qPrintable(QStringLiteral("credit %1 before a gamble of %2, %3 after").arg(bank).arg(won).arg(after)));
    const int played = games();

    // Every window opened from the menu by its key and closed by Escape.
    for (const auto& [menu, title] : {std::pair{"alt+a", "About"}, std::pair{"alt+p", "PAYTABLE"}}) {
        keys(env, game, {QString::fromLatin1(menu)});
        keys(env, QString::fromLatin1(title), {"Escape"});
    }
    keys(env, game, {"F2"});
    keys(env, QStringLiteral("Last Games"), {"Escape"});
    // Options: from the name box to the player slots, down to the second
    // player, and Escape closes as the close box does.
    keys(env, game, {"alt+o"});
    keys(env, QStringLiteral("Morvessa Options"), {"Tab", "Down", "Escape"});
    // The second player spins with Space: the game is booked to that slot.
    QThread::msleep(500);
    keys(env, game, {"space"});
    QTRY_COMPARE_WITH_TIMEOUT(recorded(config, "player2", keys::games), 1, 15000);
    landed();
    keys(env, game, {"alt+e"});
    QVERIFY(m_game.waitForFinished(15000));
    QCOMPARE(m_game.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_game.exitCode(), 0);
    QCOMPARE(games(), played);
    QCOMPARE(recorded(config, "player2", keys::games), 1);
}

// A player of the mouse who knocks the keyboard: Space and Return mid-spin
// and with the gamble open press nothing the player did not click (no
// second spin, no autoplay, no guess).
void TestEndToEnd::mouseSessionKeysChangeNothing()
{
    const QString config = m_home.filePath(QStringLiteral("mouse"));
    {
        QSettings store(config + QStringLiteral("/Morvessa/old.ini"), QSettings::IniFormat);
        store.setValue(QStringLiteral("player1/soundonoff"), QStringLiteral("0"));
        store.setValue(QStringLiteral("player1/reelspeed"), QStringLiteral("1"));
        store.setValue(QStringLiteral("player1/bank"), QStringLiteral("2000"));
    }
    PrivateX privateX;
    const QString display = privateX.start(config);
    QVERIFY(!display.isEmpty());
    const QProcessEnvironment env = gameEnvironment(config, display);
    morvessa::test::RealGame real(env);
    real.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY(real.waitForWindow());
    const QString game = QStringLiteral("Current Player");
    const auto games = [&] { return recorded(config, "player1", keys::games); };
    const auto bank = [&] { return recorded(config, "player1", keys::bank); };
    QThread::msleep(1000);

    // Bet 1 by the mouse, Space and Return while the reels turn: one game
    // each, and nothing spins once they have landed.
    int won = 0;
    for (int spin = 1; spin <= 40 && won == 0; ++spin) {
        const int totalBefore = recorded(config, "player1", keys::total);
        real.click(42 + 45, 503 + 20);
        QTRY_COMPARE_WITH_TIMEOUT(games(), spin, 15000);
        keys(env, game, {"space", "Return"});
        QThread::msleep(3000);
        QCOMPARE(games(), spin);
        won = recorded(config, "player1", keys::total) - totalBefore;
    }
    QVERIFY2(won > 0, "no win in 40 spins");
    const int played = games();

    // Double UP by the mouse; Space and Return make no guess: the record,
    // which holds the stake as taken, stays as it was, won or lost.
    const int before = bank();
    real.click(672 + 46, 463 + 40);
    QThread::msleep(500);
    keys(env, game, {"space", "Return", "KP_Enter", "a"});
    QThread::msleep(3500);
    QCOMPARE(bank(), before);
    QCOMPARE(games(), played);
    // Leaving collects the stake.
    keys(env, game, {"alt+e"});
    QVERIFY(real.waitForExit());
    QCOMPARE(bank(), before);
    QCOMPARE(games(), played);
}

void TestEndToEnd::startGame(const QString& server)
{
    const QString config = m_soundHome.filePath(QStringLiteral("config"));
    QDir(config).removeRecursively();
    {
        QSettings store(config + QStringLiteral("/Morvessa/old.ini"), QSettings::IniFormat);
        store.setValue(QStringLiteral("player1/soundonoff"), QStringLiteral("-1"));
        store.setValue(QStringLiteral("player1/reelspeed"), QStringLiteral("1"));
        store.setValue(QStringLiteral("player1/bank"), QStringLiteral("10000"));
    }
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), config + QStringLiteral("/data"));
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    m_game.setProcessEnvironment(env);
    m_game.setProcessChannelMode(QProcess::ForwardedChannels);
    m_game.start(QStringLiteral(MORVESSA_GAME), {});
    QVERIFY(m_game.waitForStarted());
    const QString id = runTool(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("Current Player")},
                               m_env, 15000);
    QVERIFY2(!id.isEmpty(), "the game's window did not appear");
    const QString geometry =
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id.split('\n').first()}, m_env);
    for (const QString& line : geometry.split('\n'))
        if (line.startsWith(QStringLiteral("HEIGHT=")))
            m_clientTop = line.mid(7).toInt() - 602;
    // Let the start-up settle and its jingle end.
    grabSettled([](const QImage&) { return true; });
    QThread::msleep(1500);
}

void TestEndToEnd::spinAndSeeTheReelsMove()
{
    const QImage before = grab();
    click(42 + 45, 503 + 20); // Bet 1
    const int lefts[5] = {67, 203, 339, 475, 611};
    std::array<double, 5> moved{};
    for (int attempt = 0; attempt < 40; ++attempt) {
        QThread::msleep(100);
        const QImage now = grab();
        for (int r = 0; r < 5; ++r)
            moved[r] = changed(before, now, QRect(lefts[r], 68 + m_clientTop, 125, 375));
        if (*std::min_element(moved.begin(), moved.end()) > 0.2)
            break;
    }
    for (int r = 0; r < 5; ++r)
        QVERIFY2(moved[r] > 0.2, qPrintable(QStringLiteral("reel %1 did not move").arg(r + 1)));
    QThread::msleep(3000); // the rest of the spin
}

TestEndToEnd::HeardSpin TestEndToEnd::recordSpin(const QString& server)
{
    HeardSpin heard;
    Recorder rec(m_soundHome.filePath(QStringLiteral("spin.raw")), server);
    if (!rec.start()) {
        qWarning("parec did not start");
        return heard;
    }
    QThread::msleep(300);
    heard.pressFrom = rec.position();
    click(42 + 45, 503 + 20); // Bet 1
    heard.pressTo = rec.position();
    QThread::msleep(4000); // speed 1 lands all five reels well within this
    const auto samples = rec.finish();
    for (qint64 at : onsets(samples))
        if (at >= heard.pressFrom - kRate / 50)
            heard.onsets.push_back(at);
    return heard;
}

void TestEndToEnd::exitGame()
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+e")}, m_env);
    QVERIFY2(m_game.waitForFinished(10000), "the game did not close");
    QCOMPARE(m_game.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_game.exitCode(), 0);
}

void TestEndToEnd::spinIsHeardAtItsPace()
{
    SoundServer server(m_soundHome.path());
    QVERIFY2(server.start(), "no PulseAudio server could be started");
    startGame(server.address());
    if (QTest::currentTestFailed())
        return;

    // The pace is the game's, but the machine's other work can hold the
    // game or the sound server up for a moment; a spin that keeps its pace
    // at least once in five shows the pace is right (without the deadline
    // pacing every gap comes out about 16 % long, without a sound thread
    // there is nothing). On an idle machine the first spin keeps it.
    const auto judge = [](const HeardSpin& spin) -> QString {
        if (spin.onsets.size() < 6)
            return QStringLiteral("fewer than six sounds");
        // The click, at the press: after the click was sent, and soon after
        // it arrived (xdotool, the X server and the sound server each take a
        // little).
        const qint64 clickAt = spin.onsets[0];
        if (clickAt < spin.pressFrom - kRate / 50 || clickAt > spin.pressTo + kRate * 150 / 1000)
            return QStringLiteral("no click at the press (pressed between 0 and %1 ms)")
                .arg(ms(spin.pressTo - spin.pressFrom));
        // The five reels land 20 steps of 14 ms apart, each gap within 3 %.
        for (std::size_t i = 2; i <= 5; ++i)
            if (std::abs(ms(spin.onsets[i] - spin.onsets[i - 1]) - 280.0) > 280.0 * 0.03)
                return QStringLiteral("reels %1 and %2 landed %3 ms apart")
                    .arg(i - 1)
                    .arg(i)
                    .arg(ms(spin.onsets[i] - spin.onsets[i - 1]));
        return {};
    };
    QStringList attempts;
    bool kept = false;
    for (int attempt = 0; attempt < 5 && !kept; ++attempt) {
        const HeardSpin spin = recordSpin(server.address());
        QString found;
        for (qint64 at : spin.onsets)
            found += QStringLiteral(" %1").arg(ms(at - spin.pressFrom), 0, 'f', 1);
        qInfo("onsets after the press (ms):%s", qPrintable(found));
        const QString fault = judge(spin);
        kept = fault.isEmpty();
        attempts << fault + QStringLiteral(", onsets after the press (ms):") + found;
    }
    QVERIFY2(kept, qPrintable(QStringLiteral("no spin was heard at its pace:\n") + attempts.join(QLatin1Char('\n'))));
    exitGame();
    server.kill();
}

void TestEndToEnd::stalledOrRestartedServerNeverStopsTheGame()
{
    SoundServer server(m_soundHome.path());
    QVERIFY2(server.start(), "no PulseAudio server could be started");
    startGame(server.address());
    if (QTest::currentTestFailed())
        return;

    // A server that never answers: the game plays on, silently.
    server.signal(SIGSTOP);
    spinAndSeeTheReelsMove();
    spinAndSeeTheReelsMove();

    // That server dies and another takes its place: sound comes back.
    server.kill();
    QVERIFY2(server.start(), "the replacement server did not start");
    QThread::msleep(3000);
    const HeardSpin spin = recordSpin(server.address());
    QVERIFY2(spin.onsets.size() >= 6,
             qPrintable(QStringLiteral("%1 sounds heard after the restart").arg(spin.onsets.size())));

    // And the game closes normally under a stalled server.
    server.signal(SIGSTOP);
    QThread::msleep(500);
    exitGame();
    server.kill();
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
