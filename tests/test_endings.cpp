// The real game ended every way a player's session can end: killed, signalled,
// its X server gone. Whatever the ending, a restart finds every coin, spin
// and gamble that was complete, the meters balance, and the journal proves
// the record. A second copy on the same record refuses to start; a killed
// copy's lock does not block.

#include "support/realgame.h"
#include "support/symbolmatch.h"

#include "engine/reels.h"
#include "platform/journalstore.h"
#include "ui/shared/artwork.h"
#include "ui/windows/recallwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

using namespace morvessa::test;

namespace {

constexpr int kStartCredit = 10000;

} // namespace

class TestEndings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyEndingKeepsWhatWasComplete_data();
    void everyEndingKeepsWhatWasComplete();
    void secondCopyRefusesAndStaleLockIsTakenOver();
    void lastGamesShowTheReelsOnScreen();
    void exitUnderAutoplayCostsNoFurtherSpin();
    void coinsAfterAutoplayOffOverAnOpenGamble();

private:
    QProcessEnvironment envFor(const QString& config, const QString& display) const;
    static Record read(const QString& config);
    static void prepare(const QString& config, int reelSpeed);
    // The autoplay notice as already read, so that autoplay starts at once.
    static void noticeRead(const QString& config);
    bool startAutoplaying(const QTemporaryDir& home, PrivateX& privateX, std::optional<RealGame>& game);
    // Double UP clicked: true when the gamble panel then covers most of its place.
    bool openGamble(RealGame& game, const QTemporaryDir& home);
    QImage grab(const QProcessEnvironment& env, const QString& file);

    QString m_display;
};

void TestEndings::initTestCase()
{
    for (const char* tool : {"xdotool", "import", "Xvfb"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed for this test").arg(QString::fromLatin1(tool))));
    m_display = qEnvironmentVariable("MORVESSA_TEST_DISPLAY");
}

QProcessEnvironment TestEndings::envFor(const QString& config, const QString& display) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), config + QStringLiteral("/../data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

Record TestEndings::read(const QString& config) { return readRecord(config); }

void TestEndings::prepare(const QString& config, int reelSpeed)
{
    QDir().mkpath(config + QStringLiteral("/Morvessa"));
    QSettings file(config + QStringLiteral("/Morvessa/old.ini"), QSettings::IniFormat);
    file.setValue(QStringLiteral("player1/bank"), QString::number(kStartCredit));
    file.setValue(QStringLiteral("player1/amountinvested"), QString::number(kStartCredit));
    file.setValue(QStringLiteral("player1/reelspeed"), QString::number(reelSpeed));
    file.setValue(QStringLiteral("player1/soundonoff"), QStringLiteral("0"));
}

void TestEndings::noticeRead(const QString& config)
{
    QSettings file(config + QStringLiteral("/Morvessa/old.ini"), QSettings::IniFormat);
    file.setValue(QStringLiteral("notice/autoplay"), QStringLiteral("-1"));
}

QImage TestEndings::grab(const QProcessEnvironment& env, const QString& file)
{
    QFile::remove(file);
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}, env);
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

void TestEndings::everyEndingKeepsWhatWasComplete_data()
{
    QTest::addColumn<QString>("moment"); // idle, spinning, presenting, gambling
    QTest::addColumn<QString>("ending"); // kill, term, hup, int, x
    QTest::newRow("killed idle") << "idle"
                                 << "kill";
    QTest::newRow("killed while the reels turn") << "spinning"
                                                 << "kill";
    QTest::newRow("killed during the win presentation") << "presenting"
                                                        << "kill";
    QTest::newRow("killed with the gamble open") << "gambling"
                                                 << "kill";
    QTest::newRow("SIGTERM idle") << "idle"
                                  << "term";
    QTest::newRow("SIGTERM while the reels turn") << "spinning"
                                                  << "term";
    QTest::newRow("SIGTERM with the gamble open") << "gambling"
                                                  << "term";
    QTest::newRow("SIGHUP") << "presenting"
                            << "hup";
    QTest::newRow("SIGINT") << "idle"
                            << "int";
    QTest::newRow("X server killed") << "presenting"
                                     << "x";
}

void TestEndings::everyEndingKeepsWhatWasComplete()
{
    QFETCH(QString, moment);
    QFETCH(QString, ending);
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    // Speed 10 is the slowest spin (about 3 s), which leaves time to end the
    // game while the reels turn; speed 1 the quickest (about 1.6 s).
    prepare(config, moment == QLatin1String("spinning") ? 10 : 1);

    PrivateX privateX;
    QString display = m_display;
    if (ending == QLatin1String("x") || display.isEmpty())
        display = privateX.start(home.path());
    QVERIFY(!display.isEmpty());

    RealGame game(envFor(config, display));
    game.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(game.waitForWindow(), "the game's window did not appear");

    game.click(at::coins.x(), at::coins.y());
    QVERIFY2(waitUntil([&] { return read(config).invested == kStartCredit + 25; }, 5000), "the coin was not saved");

    // Spins until the last one won, when the moment asks for a win.
    const bool wantWin = moment == QLatin1String("presenting") || moment == QLatin1String("gambling");
    qint64 spins = 0;
    for (int tries = 0; tries < 30; ++tries) {
        const Record before = read(config);
        game.click(at::bet1.x(), at::bet1.y());
        ++spins;
        QVERIFY2(waitUntil([&] { return read(config).games == spins; }, 5000),
                 qPrintable(QStringLiteral("spin %1 was not saved: ").arg(spins) + describe(read(config))));
        if (moment == QLatin1String("spinning"))
            break;             // the spin is on disk, the reels still turn
        QThread::msleep(2200); // the reels land
        if (!wantWin || read(config).total > before.total)
            break;
    }
    const Record complete = read(config);
    QVERIFY2(!wantWin || complete.total > 0, "no winning spin in 30");

    if (moment == QLatin1String("gambling")) {
        QVERIFY2(openGamble(game, home), "the gamble panel did not open");
        QCOMPARE(read(config), complete); // the stake counts as collected
    }

    const qint64 pid = game.process().processId();
    if (ending == QLatin1String("kill"))
        ::kill(pid, SIGKILL);
    else if (ending == QLatin1String("term"))
        ::kill(pid, SIGTERM);
    else if (ending == QLatin1String("hup"))
        ::kill(pid, SIGHUP);
    else if (ending == QLatin1String("int"))
        ::kill(pid, SIGINT);
    else
        privateX.kill();
    QVERIFY2(game.waitForExit(), "the game did not end");
    if (ending == QLatin1String("term") || ending == QLatin1String("hup") || ending == QLatin1String("int")) {
        // Ended as the close box ends it: cleanly, once a running spin had
        // its result.
        QCOMPARE(game.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(game.process().exitCode(), 0);
    }

    const Record kept = read(config);
    QVERIFY2(kept == complete, qPrintable(describe(kept) + QStringLiteral(" != ") + describe(complete)));
    QVERIFY2(kept.balanced(), qPrintable(describe(kept)));
    QCOMPARE(kept.invested, qint64(kStartCredit + 25));
    QCOMPARE(kept.games, spins);

    // A restart loads exactly that, and its own close saves it back unchanged.
    PrivateX newX;
    if (ending == QLatin1String("x"))
        display = newX.start(home.path());
    RealGame again(envFor(config, display));
    again.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(again.waitForWindow(), "the restarted game's window did not appear");
    again.exitByMenu();
    QVERIFY(again.waitForExit());
    QCOMPARE(again.process().exitCode(), 0);
    QCOMPARE(read(config), kept);

    // The journal agrees with the record, event for event.
    QProcess audit;
    audit.setProcessEnvironment(again.env());
    audit.start(QStringLiteral(MORVESSA_HISTORY), {QStringLiteral("--audit")});
    QVERIFY(audit.waitForFinished(30000));
    QVERIFY2(audit.exitCode() == 0, audit.readAllStandardOutput().constData());
}

void TestEndings::secondCopyRefusesAndStaleLockIsTakenOver()
{
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    prepare(config, 1);
    PrivateX privateX;
    const QString display = m_display.isEmpty() ? privateX.start(home.path()) : m_display;
    QVERIFY(!display.isEmpty());

    RealGame first(envFor(config, display));
    first.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY(first.waitForWindow());
    first.click(at::coins.x(), at::coins.y());
    QVERIFY(waitUntil([&] { return read(config).invested == kStartCredit + 25; }, 5000));
    QFile file(config + QStringLiteral("/Morvessa/old.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    RealGame second(envFor(config, display));
    second.start(QStringLiteral(MORVESSA_GAME));
    const QString box = runTool(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), QStringLiteral("SLOT MORVESSA")},
                                second.env(), 20000);
    QVERIFY2(!box.isEmpty(), "the second copy did not say the game is running");
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box.split('\n').first()}, second.env());
    second.key(QStringLiteral("Return"));
    QVERIFY(second.waitForExit());
    QCOMPARE(second.process().exitCode(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    file.close();

    ::kill(first.process().processId(), SIGKILL);
    QVERIFY(first.waitForExit());
    RealGame third(envFor(config, display));
    third.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY2(third.waitForWindow(), "a killed copy's lock blocked the next start");
    third.exitByMenu();
    QVERIFY(third.waitForExit());
    QCOMPARE(third.process().exitCode(), 0);
}

void TestEndings::lastGamesShowTheReelsOnScreen()
{
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    prepare(config, 1);
    PrivateX privateX;
    const QString display = m_display.isEmpty() ? privateX.start(home.path()) : m_display;
    QVERIFY(!display.isEmpty());

    RealGame game(envFor(config, display));
    game.start(QStringLiteral(MORVESSA_GAME));
    QVERIFY(game.waitForWindow());
    game.click(at::bet1.x(), at::bet1.y());
    QVERIFY(waitUntil([&] { return read(config).games == 1; }, 5000));
    QThread::msleep(2200); // the reels land
    game.click(700, 40);   // the keyboard, without a window manager
    QThread::msleep(200);
    game.key(QStringLiteral("F2"));
    const QString id = runTool(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("Last Games")},
                               game.env(), 20000);
    QVERIFY2(!id.isEmpty(), "F2 opened no Last Games window");
    QPoint origin;
    for (const QString& line :
         runTool(QStringLiteral("xdotool"),
                 {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id.split('\n').first()}, game.env())
             .split('\n')) {
        if (line.startsWith(QStringLiteral("X=")))
            origin.setX(line.mid(2).toInt());
        if (line.startsWith(QStringLiteral("Y=")))
            origin.setY(line.mid(2).toInt());
    }
    QThread::msleep(500); // painted
    const QImage screen = grab(game.env(), home.filePath(QStringLiteral("recall.png")));

    // The game the window names, from the journal the game wrote.
    morvessa::JournalStore journal(home.filePath(QStringLiteral("data/Morvessa/journal.sqlite")));
    const auto games = journal.lastGames(1, 10);
    QCOMPARE(int(games.size()), 1);
    const auto& stops = games.front().game.stops;

    // Where the reels stand in the window: the same window laid out here.
    morvessa::Artwork art;
    QWidget main;
    morvessa::RecallWindow layout(main, games, art);
    layout.show();
    const QPoint reelsAt = origin + layout.reels->mapTo(&layout, QPoint(0, 0));
    for (int reel = 1; reel <= morvessa::kReelCount; ++reel)
        for (int row = 0; row < morvessa::kRows; ++row) {
            const QImage cell = screen.copy(morvessa::RecallReels::cellRect(reel, row).translated(reelsAt));
            const morvessa::Symbol expected =
                morvessa::stripCell(reel, stops[static_cast<std::size_t>(reel - 1)] + 1 + row);
            QCOMPARE(morvessa::symbolName(nearestSymbol(art, cell)), morvessa::symbolName(expected));
        }
    ::kill(game.process().processId(), SIGTERM);
    QVERIFY(game.waitForExit());
}

namespace {

// Autoplay's buttons share one place in the row.
constexpr QPoint kAutoplay{492 + 45, 463 + 20};

} // namespace

bool TestEndings::openGamble(RealGame& game, const QTemporaryDir& home)
{
    const QImage before = grab(game.env(), home.filePath(QStringLiteral("a.png")));
    game.click(at::doubleUp.x(), at::doubleUp.y());
    QThread::msleep(700);
    const QImage after = grab(game.env(), home.filePath(QStringLiteral("b.png")));
    const QRect panel = at::gamblePanel.translated(0, game.clientTop());
    int changed = 0;
    for (int y = panel.top(); y <= panel.bottom(); y += 4)
        for (int x = panel.left(); x <= panel.right(); x += 4)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return changed * 16 > panel.width() * panel.height() / 2;
}

// The game on the quickest reels (about 1.6 s a spin) with its record in
// `home`, and autoplay switched on by its button.
bool TestEndings::startAutoplaying(const QTemporaryDir& home, PrivateX& privateX, std::optional<RealGame>& game)
{
    const QString config = home.filePath(QStringLiteral("config"));
    prepare(config, 1);
    noticeRead(config);
    QString display = m_display;
    if (display.isEmpty())
        display = privateX.start(home.path());
    if (display.isEmpty())
        return false;
    game.emplace(envFor(config, display));
    game->start(QStringLiteral(MORVESSA_GAME));
    if (!game->waitForWindow())
        return false;
    game->click(kAutoplay.x(), kAutoplay.y());
    return true;
}

// Exit chosen from the menu while autoplay runs: autoplay ends at once, the
// spin under way lands and is booked, and the game is gone within that
// spin's remaining time; no further spin is wagered.
void TestEndings::exitUnderAutoplayCostsNoFurtherSpin()
{
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    PrivateX privateX;
    std::optional<RealGame> started;
    QVERIFY(startAutoplaying(home, privateX, started));
    RealGame& game = *started;
    QVERIFY2(waitUntil([&] { return read(config).games >= 2; }, 15000), "autoplay did not spin");
    const qint64 gamesBefore = read(config).games;
    QElapsedTimer sinceExit;
    sinceExit.start();
    game.exitByMenu();
    QVERIFY2(game.waitForExit(10000), "the game did not end");
    const qint64 took = sinceExit.elapsed();
    const Record kept = read(config);
    qInfo("gone %lld ms after Exit, %lld game(s) then, %lld kept", took, gamesBefore, kept.games);
#ifdef MORVESSA_SANITIZED
    constexpr qint64 kGoneWithinMs = 12000;
#else
    constexpr qint64 kGoneWithinMs = 4000;
#endif
    QVERIFY2(took < kGoneWithinMs, qPrintable(QStringLiteral("the game ended %1 ms after Exit").arg(took)));
    QVERIFY2(kept.games <= gamesBefore + 1, qPrintable(describe(kept)));
    QVERIFY2(kept.balanced(), qPrintable(describe(kept)));
    QCOMPARE(game.process().exitCode(), 0);
}

// Autoplay on, a win gambled with Double UP, Autoplay Off over the open
// gamble: COINS is drawn enabled there, and its click is taken.
void TestEndings::coinsAfterAutoplayOffOverAnOpenGamble()
{
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    PrivateX privateX;
    std::optional<RealGame> started;
    // Autoplay until a spin wins; it then waits at least four seconds for
    // the win's presentation, long enough to gamble the win.
    QVERIFY(startAutoplaying(home, privateX, started));
    RealGame& game = *started;
    QVERIFY2(waitUntil([&] { return read(config).total > 0; }, 60000), "no winning spin in a minute of autoplay");
    QThread::msleep(2000); // the reels land
    QVERIFY2(openGamble(game, home), "the gamble panel did not open");

    game.click(kAutoplay.x(), kAutoplay.y()); // Autoplay Off, over the open gamble
    QThread::msleep(300);
    const Record open = read(config);
    game.click(at::coins.x(), at::coins.y());
    QVERIFY2(waitUntil([&] { return read(config).invested == open.invested + 25; }, 5000),
             qPrintable(QStringLiteral("COINS was not taken: ") + describe(read(config))));
    QCOMPARE(read(config).games, open.games); // no spin under the gamble
    game.exitByMenu();                        // collects the stake
    QVERIFY(game.waitForExit());
    QVERIFY2(read(config).balanced(), qPrintable(describe(read(config))));
}

QTEST_MAIN(TestEndings)
#include "test_endings.moc"
