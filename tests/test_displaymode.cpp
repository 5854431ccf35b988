// The 800 x 600 switch on a real X server: a private Xvfb (or the one named
// by MORVESSA_TEST_DISPLAY), switched and restored through RandR, and looked
// at through RandR from a connection of the test's own.

#include "platform/displaymode.h"
#include "platform/qtplatform.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace morvessa;

namespace {

// What RandR says about the screen: the size of the lit output's mode, the
// screen's size, and the sizes of the modes that output lists.
struct Seen {
    QSize mode;
    QSize screen;
    QList<QSize> listed;
};

} // namespace

class TestDisplayMode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void switchesAndRestores();
    void secondSwitchStillRestoresTheOriginal();
    void restoreWithoutSwitchChangesNothing();
    void usesAListedModeAndKeepsIt();
    void noServerNoSwitch();
    void refusedScreenSizeLeavesNothingSwitched();
    void offscreenGameLeavesTheDisplayAlone();
    void gameOnXSwitchesAndRestores();

private:
    Seen seen();
    RROutput litOutput(XRRScreenResources* res);

    QProcess m_xvfb;
    QString m_display;
    // Kept open for the whole test: it looks, and as a client it keeps the
    // server from resetting between the calls under test.
    Display* m_dpy = nullptr;
    QSize m_start;
};

void TestDisplayMode::initTestCase()
{
    m_display = qEnvironmentVariable("MORVESSA_TEST_DISPLAY");
    if (m_display.isEmpty()) {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-noreset")});
        if (!m_xvfb.waitForStarted(5000))
            QSKIP("Xvfb is not installed");
        QByteArray number;
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(5000))
            number += m_xvfb.readAllStandardOutput();
        QVERIFY2(number.contains('\n'), "Xvfb did not report its display");
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    m_dpy = XOpenDisplay(m_display.toLocal8Bit().constData());
    QVERIFY2(m_dpy, qPrintable(QStringLiteral("cannot open display ") + m_display));
    m_start = seen().mode;
    QVERIFY(!m_start.isEmpty());
    QVERIFY2(m_start != QSize(800, 600), "the test display must not start at 800 x 600");
}

void TestDisplayMode::cleanupTestCase()
{
    if (m_dpy)
        XCloseDisplay(m_dpy);
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }
}

void TestDisplayMode::init()
{
    // Every case starts from the display's own mode.
    QCOMPARE(seen().mode, m_start);
}

RROutput TestDisplayMode::litOutput(XRRScreenResources* res)
{
    for (int i = 0; i < res->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(m_dpy, res, res->outputs[i]);
        const bool lit = info && info->connection == RR_Connected && info->crtc;
        if (info)
            XRRFreeOutputInfo(info);
        if (lit)
            return res->outputs[i];
    }
    return 0;
}

Seen TestDisplayMode::seen()
{
    Seen s;
    XSync(m_dpy, False);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_dpy, DefaultRootWindow(m_dpy));
    if (!res)
        return s;
    if (const RROutput output = litOutput(res)) {
        XRROutputInfo* info = XRRGetOutputInfo(m_dpy, res, output);
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_dpy, res, info->crtc)) {
            s.mode = QSize(int(crtc->width), int(crtc->height));
            XRRFreeCrtcInfo(crtc);
        }
        for (int m = 0; m < info->nmode; ++m)
            for (int i = 0; i < res->nmode; ++i)
                if (res->modes[i].id == info->modes[m])
                    s.listed << QSize(int(res->modes[i].width), int(res->modes[i].height));
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(res);
    // The screen's size as a client connecting now is told it.
    if (Display* fresh = XOpenDisplay(m_display.toLocal8Bit().constData())) {
        s.screen = QSize(DisplayWidth(fresh, DefaultScreen(fresh)), DisplayHeight(fresh, DefaultScreen(fresh)));
        XCloseDisplay(fresh);
    }
    return s;
}

void TestDisplayMode::switchesAndRestores()
{
    const Seen before = seen();
    QVERIFY(!before.listed.contains(QSize(800, 600))); // the mode has to be added
    DisplayMode mode(m_display.toStdString());
    QVERIFY(mode.switchTo(800, 600));
    const Seen during = seen();
    QCOMPARE(during.mode, QSize(800, 600));
    QCOMPARE(during.screen, QSize(800, 600));
    QVERIFY(during.listed.contains(QSize(800, 600)));
    QCOMPARE(mode.currentSize(), QSize(800, 600));

    QVERIFY(mode.restore());
    const Seen after = seen();
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.screen, before.screen);
    QCOMPARE(after.listed, before.listed); // the added mode is taken away again
    QVERIFY(!mode.switched());
}

void TestDisplayMode::secondSwitchStillRestoresTheOriginal()
{
    const Seen before = seen();
    DisplayMode mode(m_display.toStdString());
    QVERIFY(mode.switchTo(800, 600));
    QVERIFY(mode.switchTo(640, 480));
    QCOMPARE(seen().mode, QSize(640, 480));
    QVERIFY(mode.restore());
    const Seen after = seen();
    QCOMPARE(after.mode, m_start);
    QCOMPARE(after.screen, before.screen);
    QCOMPARE(after.listed, before.listed); // both added modes are gone
}

void TestDisplayMode::restoreWithoutSwitchChangesNothing()
{
    const Seen before = seen();
    DisplayMode mode(m_display.toStdString());
    QVERIFY(mode.restore());
    const Seen after = seen();
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.screen, before.screen);
    QCOMPARE(after.listed, before.listed);
}

void TestDisplayMode::usesAListedModeAndKeepsIt()
{
    // The output already offers 800 x 600 (added here, as a driver would list it).
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_dpy, DefaultRootWindow(m_dpy));
    const RROutput output = litOutput(res);
    XRRFreeScreenResources(res);
    XRRModeInfo info;
    std::memset(&info, 0, sizeof info);
    char name[] = "800x600_listed";
    info.width = 800;
    info.height = 600;
    info.hSyncStart = 840;
    info.hSyncEnd = 968;
    info.hTotal = 1056;
    info.vSyncStart = 601;
    info.vSyncEnd = 605;
    info.vTotal = 628;
    info.dotClock = 40000000;
    info.name = name;
    info.nameLength = sizeof name - 1;
    const RRMode listed = XRRCreateMode(m_dpy, DefaultRootWindow(m_dpy), &info);
    XRRAddOutputMode(m_dpy, output, listed);
    XSync(m_dpy, False);
    const Seen before = seen();
    QCOMPARE(before.listed.count(QSize(800, 600)), 1);

    DisplayMode mode(m_display.toStdString());
    QVERIFY(mode.switchTo(800, 600));
    QCOMPARE(seen().mode, QSize(800, 600));
    QCOMPARE(seen().listed.count(QSize(800, 600)), 1); // no second mode of that size
    QVERIFY(mode.restore());
    QCOMPARE(seen().mode, m_start);
    QCOMPARE(seen().listed, before.listed); // the output's own mode stays

    XRRDeleteOutputMode(m_dpy, output, listed);
    XRRDestroyMode(m_dpy, listed);
    XSync(m_dpy, False);
}

void TestDisplayMode::noServerNoSwitch()
{
    DisplayMode mode(":987654");
    QVERIFY(!mode.switchTo(800, 600));
    QVERIFY(mode.currentSize().isEmpty());
    QVERIFY(!mode.available());
    QVERIFY(DisplayMode(m_display.toStdString()).available());
    QVERIFY(mode.restore()); // nothing to give back
}

void TestDisplayMode::refusedScreenSizeLeavesNothingSwitched()
{
    // XWayland under a headless weston refuses the screen's new size
    // (BadMatch): the switch must report the failure, the output keep its own
    // mode, and nothing be left recorded to restore. (XWayland applies a
    // CRTC's mode only for the client that set it, so the undoing of that
    // step cannot be seen from here.)
    QTemporaryDir runtime;
    QProcess weston;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    weston.setProcessEnvironment(env);
    weston.setProcessChannelMode(QProcess::MergedChannels);
    weston.start(QStringLiteral("weston"),
                 {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=morvessa-xwayland"),
                  QStringLiteral("--xwayland"), QStringLiteral("--width=1024"), QStringLiteral("--height=768"),
                  QStringLiteral("--idle-time=0")});
    if (!weston.waitForStarted(5000))
        QSKIP("weston is not installed");
    QString log, display;
    const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
    for (int i = 0; i < 100 && display.isEmpty() && weston.state() == QProcess::Running; ++i) {
        weston.waitForReadyRead(100);
        log += QString::fromLocal8Bit(weston.readAll());
        display = listening.match(log).captured(1);
    }
    if (display.isEmpty()) {
        weston.kill();
        weston.waitForFinished();
        QSKIP(qPrintable(QStringLiteral("weston with XWayland did not start here:\n") + log.right(1500)));
    }
    // XWayland itself starts at the first client. Whether it comes up is the
    // machine's business (it may be missing, find no /tmp/.X11-unix on a
    // fresh machine, or die): xrandr, a client of nobody's code here, waits
    // for it and tells. Only XWayland's own outputs count: once weston gives
    // up on it, the display's number is free, and the next X server started
    // on the machine (another test's Xvfb) may answer there instead. Once
    // xrandr sees XWayland's screen, the game's own connection must see it.
    QString seenByXrandr, xrandrSaid;
    for (int i = 0; i < 20 && weston.state() == QProcess::Running; ++i) {
        QProcess xrandr;
        xrandr.setProcessChannelMode(QProcess::MergedChannels);
        xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--display"), display, QStringLiteral("--current")});
        if (!xrandr.waitForStarted(5000))
            QSKIP("xrandr is not installed");
        if (!xrandr.waitForFinished(5000))
            xrandr.kill();
        xrandr.waitForFinished();
        const QString out = QString::fromLocal8Bit(xrandr.readAll());
        if (xrandr.exitStatus() == QProcess::NormalExit && xrandr.exitCode() == 0
            && out.contains(QStringLiteral("XWAYLAND")) && out.contains(QStringLiteral(" connected"))) {
            seenByXrandr = out;
            break;
        }
        xrandrSaid = out.trimmed();
        QThread::msleep(500);
    }
    log += QString::fromLocal8Bit(weston.readAll());
    if (seenByXrandr.isEmpty()) {
        weston.kill();
        weston.waitForFinished();
        QSKIP(qPrintable(QStringLiteral("XWayland did not come up on %1 here (xrandr: %2):\n").arg(display, xrandrSaid)
                         + log.right(1500)));
    }
    DisplayMode mode(display.toStdString());
    QVERIFY2(mode.available(),
             qPrintable(QStringLiteral("xrandr sees the screen, the switch does not:\n") + seenByXrandr));
    const QSize before = mode.currentSize();
    QCOMPARE(before, QSize(1024, 768));
    QVERIFY(!mode.switchTo(800, 600));
    QCOMPARE(mode.currentSize(), before);
    QVERIFY(!mode.switched());
    weston.terminate();
    if (!weston.waitForFinished(5000)) {
        weston.kill();
        weston.waitForFinished();
    }
}

void TestDisplayMode::offscreenGameLeavesTheDisplayAlone()
{
    // The game on the offscreen platform with a live X display in DISPLAY:
    // that display is not the game's, and must not be switched.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", m_display.toLocal8Bit());
    {
        QtPlatform platform({});
        QVERIFY(!platform.setScreen800x600());
        QCOMPARE(seen().mode, m_start);
        platform.restoreScreen();
        QCOMPARE(seen().mode, m_start);
    }
    qputenv("DISPLAY", oldDisplay);
}

void TestDisplayMode::gameOnXSwitchesAndRestores()
{
    // The game's own platform on X (this test run again as a child on the
    // xcb platform): it switches, and gives the mode back as at shutdown.
    QTemporaryDir config;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("MORVESSA_DISPLAYMODE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(5000));
    const auto line = [&child] {
        while (!child.canReadLine() && child.waitForReadyRead(10000)) {}
        return QString::fromLatin1(child.readLine().trimmed());
    };
    QCOMPARE(line(), QStringLiteral("switched 1"));
    QCOMPARE(seen().mode, QSize(800, 600));
    QCOMPARE(seen().screen, QSize(800, 600));
    child.write("\n");
    QCOMPARE(line(), QStringLiteral("restored"));
    QCOMPARE(seen().mode, m_start);
    QCOMPARE(seen().screen, m_start);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitCode(), 0);
}

namespace {

// The child of gameOnXSwitchesAndRestores: switch, report, wait for a line
// on stdin, restore, report.
int switchingChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtPlatform platform({});
    std::printf("switched %d\n", platform.setScreen800x600() ? 1 : 0);
    std::fflush(stdout);
    char buffer[8];
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return 1;
    platform.restoreScreen();
    std::printf("restored\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("MORVESSA_DISPLAYMODE_CHILD"))
        return switchingChild(argc, argv);
    QApplication app(argc, argv);
    TestDisplayMode test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_displaymode.moc"
