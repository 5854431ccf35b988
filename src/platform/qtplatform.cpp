#include "platform/qtplatform.h"

#include "platform/displaymode.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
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
    : m_random(&systemClockTicks, systemClockTicks())
    , m_soundSink(std::move(soundSink))
{
    m_clock.start();
}

void QtPlatform::reseedRandom() { m_random.reseed(); }
double QtPlatform::random() { return m_random.uniform(); }

void QtPlatform::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

std::int64_t QtPlatform::monotonicMs() { return m_clock.elapsed(); }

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

bool QtPlatform::canSwitchScreen()
{
    const DisplayMode* mode = x11DisplayMode();
    return mode && mode->available();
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

namespace {

void prepare(QMessageBox& box, Platform::Icon icon, const QString& title, const QString& text)
{
    box.setWindowTitle(title);
    // The game's messages separate their lines with a carriage return alone.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    box.setIcon(icon == Platform::Icon::Information ? QMessageBox::Information
                    : icon == Platform::Icon::Stop  ? QMessageBox::Critical
                                                    : QMessageBox::NoIcon);
}

} // namespace

Platform::Answer QtPlatform::messageBox(QWidget* parent, Icon icon, Buttons buttons, const QString& title,
                                        const QString& text)
{
    const Answer cautious = buttons == Buttons::YesNo ? Answer::No
        : buttons == Buttons::RetryClose              ? Answer::Close
                                                      : Answer::Ok;
    if (m_dismissing)
        return cautious;
    QMessageBox box(parent);
    prepare(box, icon, title, text);
    QPushButton* yes = nullptr;
    QPushButton* retry = nullptr;
    switch (buttons) {
    case Buttons::YesNo:
        yes = box.addButton(QMessageBox::Yes);
        box.setDefaultButton(box.addButton(QMessageBox::No));
        break;
    case Buttons::RetryClose:
        retry = box.addButton(QMessageBox::Retry);
        box.addButton(QStringLiteral("Close Anyway"), QMessageBox::DestructiveRole);
        box.setDefaultButton(retry);
        break;
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    }
    m_openBoxes.emplace_back(&box);
    box.exec();
    std::erase_if(m_openBoxes, [&box](const QPointer<QMessageBox>& open) { return open == &box; });
    if (m_dismissing)
        return cautious;
    if (buttons == Buttons::YesNo)
        return box.clickedButton() == yes ? Answer::Yes : Answer::No;
    if (buttons == Buttons::RetryClose)
        return box.clickedButton() == retry ? Answer::Retry : Answer::Close;
    return Answer::Ok;
}

void QtPlatform::showNotice(QWidget* parent, const QString& title, const QString& text)
{
    if (m_dismissing)
        return;
    // A window of its own: a child would be disabled with a main window that
    // a secondary window has disabled, and could not be dismissed.
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, box, [box] { delete box; });
    if (parent)
        box->move(parent->window()->geometry().center()
                  - QPoint(box->sizeHint().width() / 2, box->sizeHint().height() / 2));
    prepare(*box, Icon::Information, title, text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    std::erase_if(m_openBoxes, [](const QPointer<QMessageBox>& open) { return open.isNull(); });
    m_openBoxes.emplace_back(box);
    box->show();
}

void QtPlatform::dismissMessages()
{
    m_dismissing = true;
    // Each box's own event loop ends with it; the code that asked carries
    // on with the cautious answer.
    for (const QPointer<QMessageBox>& box : std::vector(m_openBoxes))
        if (box)
            box->done(QMessageBox::Cancel);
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
