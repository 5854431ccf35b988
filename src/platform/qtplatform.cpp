#include "platform/qtplatform.h"

#include "platform/displaymode.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QThread>

namespace morvessa {

namespace {

// The display mode is the X server's, so it is switched only when the game
// runs on X; under Wayland or the offscreen platform it would be some other
// display's (or none), and the switch is simply unavailable. One record for
// the whole run, so the shutdown restores what the options window switched.
DisplayMode* x11DisplayMode()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    static DisplayMode mode;
    return &mode;
}

} // namespace

QtPlatform::QtPlatform(SoundSink soundSink)
    : m_random(&systemClockTicks, systemClockTicks()), m_soundSink(std::move(soundSink))
{
}

void QtPlatform::reseedRandom() { m_random.reseed(); }
double QtPlatform::random() { return m_random.uniform(); }

void QtPlatform::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void QtPlatform::processEvents() { QCoreApplication::processEvents(); }

int QtPlatform::screenLogicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

QSize QtPlatform::screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

bool QtPlatform::setScreen800x600()
{
    DisplayMode* mode = x11DisplayMode();
    return mode && mode->switchTo(800, 600);
}

void QtPlatform::restoreScreen()
{
    if (DisplayMode* mode = x11DisplayMode())
        mode->restore();
}

void QtPlatform::playSound(int, const QByteArray& image)
{
    if (m_soundSink)
        m_soundSink(image);
}

Store& QtPlatform::store() { return m_store; }

Platform::Answer QtPlatform::messageBox(QWidget* parent, Icon icon, Buttons buttons, const QString& title,
                                        const QString& text)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    // The game's messages separate their lines with a carriage return alone.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    box.setIcon(icon == Icon::Information ? QMessageBox::Information
                : icon == Icon::Stop      ? QMessageBox::Critical
                                          : QMessageBox::NoIcon);
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int result = box.exec();
    if (buttons == Buttons::YesNo)
        return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

bool QtPlatform::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void QtPlatform::setBusyCursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

} // namespace morvessa
