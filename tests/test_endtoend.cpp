// The real game under a real X server, clicked as a player clicks it: COINS
// puts credit on the meter, Bet 1 spins the reels, exit saves the credit.

#include "support/realgame.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <array>
#include <functional>

using morvessa::test::runTool;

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

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void coinsAndSpinChangeTheScreen();

private:
    QImage grab();
    // Grabs until `painted` holds and two grabs in a row agree: the window
    // has drawn itself and finished drawing.
    QImage grabSettled(const std::function<bool(const QImage&)>& painted);
    void click(int x, int y);

    QTemporaryDir m_home;
    QProcess m_xvfb;
    QProcess m_game;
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
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(displayFile).size() > 0, 5000);
        QFile f(displayFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        display = QStringLiteral(":") + QString::fromLatin1(f.readAll()).trimmed();
    }
    m_env.insert(QStringLiteral("DISPLAY"), display);
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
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
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y + m_clientTop),
                                    QStringLiteral("click"), QStringLiteral("1")},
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
    const QString geometry = runTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id.split('\n').first()},
                                 m_env);
    int height = 0;
    for (const QString& line : geometry.split('\n'))
        if (line.startsWith(QStringLiteral("HEIGHT=")))
            height = line.mid(7).toInt();
    QVERIFY(height > 602);
    m_clientTop = height - 602;   // the menu bar sits above the client area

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

    click(582 + 45, 463 + 20);   // COINS
    const auto creditShown = [&](const QImage& shot) { return changed(start, shot, creditMeter) > 0.01; };
    const QImage afterCoins = grabSettled(creditShown);
    QVERIFY2(changed(start, afterCoins, creditMeter) > 0.01, "the credit meter did not change");
    for (const QRect& r : reels)
        QCOMPARE(changed(start, afterCoins, r), 0.0);

    click(42 + 45, 503 + 20);    // Bet 1: 25 lines x 1 coin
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

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
