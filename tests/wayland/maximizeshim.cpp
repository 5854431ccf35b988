// Loaded into the real game with LD_PRELOAD for the Wayland check. Says on
// standard error which platform the game runs on; once the main window is
// shown, asks for it to be maximized exactly as a window's maximize button
// does (the window's state set to maximized, which Qt's Wayland shell sends
// as the xdg toplevel's set_maximized request, answered by the compositor
// with a maximized configure); and from then on reports each size and state
// the window takes ("window 811x653 normal").

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::fprintf(stderr, "shim: %s\n", qPrintable(line));
    std::fflush(stderr);
}

void report(QWindow* w)
{
    const Qt::WindowStates s = w->windowStates();
    say(QStringLiteral("window %1x%2 %3")
            .arg(w->width())
            .arg(w->height())
            .arg(s & Qt::WindowMaximized        ? QStringLiteral("maximized")
                     : s & Qt::WindowFullScreen ? QStringLiteral("fullscreen")
                                                : QStringLiteral("normal")));
}

void start()
{
    say(QStringLiteral("platform ") + QGuiApplication::platformName());
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer] {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (!w->isExposed() || !w->title().startsWith(QLatin1String("Current Player")))
                continue;
            timer->stop();
            report(w);
            QObject::connect(w, &QWindow::windowStateChanged, w, [w] { report(w); });
            QObject::connect(w, &QWindow::widthChanged, w, [w] { report(w); });
            QObject::connect(w, &QWindow::heightChanged, w, [w] { report(w); });
            // After a moment, so that the first frame is on screen.
            QTimer::singleShot(500, w, [w] {
                say(QStringLiteral("maximize requested"));
                w->setWindowStates(Qt::WindowMaximized);
            });
            return;
        }
    });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
