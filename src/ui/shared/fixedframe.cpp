/*
 * Gives a window its one design size behind a frame with no maximize or full-screen button. The
 * flags are set first; then outside Wayland the size is simply fixed, while on Wayland it is only
 * the minimum, and a filter owned by the window turns any maximized or full-screen state back to
 * normal on the next pass of the event loop.
 */
#include "ui/shared/fixedframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

namespace morvessa {

namespace {

class BackToNormal : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
                // Once the maximized state is taken up: a request made while
                // it is being applied would be answered with the old state.
                QTimer::singleShot(0, window, [window] {
                    // Clears just those two bits, so a minimized or active state stays as it was.
                    window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
                });
        }
        return QObject::eventFilter(watched, event);
    }
};

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

} // namespace

void fixFrame(QWidget* window, QSize size)
{
    Qt::WindowFlags flags = window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
    window->setWindowFlags(flags);
    if (onWayland()) {
        window->setMinimumSize(size);
        window->resize(size);
        window->installEventFilter(new BackToNormal(window));
    } else {
        window->setFixedSize(size);
    }
}

} // namespace morvessa
