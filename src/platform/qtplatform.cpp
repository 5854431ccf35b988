#include "platform/qtplatform.h"

#include "platform/displaymode.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <utility>
#include <vector>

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

namespace {

// Holds every timer tick of the main thread through a wait and delivers
// each once again when the wait is over, at the game's next event point, as
// a sleeping thread would have found it due then: the cabinet's timers, a
// click the reader's press action set going (a button's own timer), the
// journal's pauses. Everything else runs meanwhile: the accessibility bus,
// painting, the compositor.
class TimerHold : public QObject {
public:
    explicit TimerHold(const QObject* wake)
        : m_wake(wake)
    {
        qApp->installEventFilter(this);
    }
    ~TimerHold() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(TimerHold)

    // The wait is over: each tick held is due at the next event point.
    void release()
    {
        qApp->removeEventFilter(this);
        for (const auto& [receiver, id] : m_held)
            if (receiver)
                // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): Qt itself ends the program when memory runs out
                QCoreApplication::postEvent(receiver, new QTimerEvent(id));
        m_held.clear();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Timer || receiver == m_wake)
            return false;
        const int id = static_cast<QTimerEvent*>(event)->timerId();
        const bool seen = std::any_of(m_held.begin(), m_held.end(),
                                      [&](const auto& held) { return held.first == receiver && held.second == id; });
        if (!seen)
            m_held.emplace_back(receiver, id);
        return true;
    }

private:
    const QObject* m_wake;
    std::vector<std::pair<QPointer<QObject>, int>> m_held;
};

} // namespace

void QtPlatform::sleepMs(int ms)
{
    if (ms <= 0)
        return;
    // The game's waits keep what a player sees and when (no click, key or
    // timer tick of the game is handled inside them), but the thread keeps
    // answering a screen reader and the compositor: a reader that waits more
    // than a moment for an answer drops what it was about to say. Input
    // waits in the window system's queue for the next event point.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    TimerHold hold(&wake);
    wake.start(ms);
    while (wake.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    hold.release();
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
