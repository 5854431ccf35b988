#pragma once

#include "engine/store.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QUrl>

#include <cstdint>

class QWidget;

namespace morvessa {

// The few things the game asks of the operating system. The game holds one
// Platform for its whole run; the real one is backed by Qt and X11, the test
// one scripts and records every call.
class Platform {
public:
    enum class Icon { None, Information, Stop };
    enum class Buttons { Ok, YesNo, RetryClose }; // Yes/No defaults to No, Retry/Close to Retry
    enum class Answer { Ok, Yes, No, Retry, Close };

    virtual ~Platform() = default;

    // Uniform draw in [0, 1), and a reseed from the clock before a draw.
    virtual void reseedRandom() = 0;
    virtual double random() = 0;

    // A blocking wait: no input and no timer of the game is handled
    // meanwhile (they wait for the next event point), while the program
    // goes on answering the system (a screen reader, the compositor).
    virtual void sleepMs(int ms) = 0;
    // Milliseconds from an arbitrary start, never going back: for waits
    // measured against a deadline rather than one after another.
    virtual std::int64_t monotonicMs() = 0;
    // Let pending window events run once. Handlers may nest here.
    virtual void processEvents() = 0;

    virtual int screenLogicalDpi() = 0;
    virtual QSize screenSize() = 0;
    // Whether a switch to 800 x 600 can be tried at all: the game runs on an
    // X server with RandR (not natively on Wayland, nor offscreen).
    virtual bool canSwitchScreen() = 0;
    // Switches the primary screen to 800 x 600; false when that is unavailable
    // or refused, the screen then being as it was.
    virtual bool setScreen800x600() = 0;
    // Gives back the mode in force before a switch; nothing when there was none.
    virtual void restoreScreen() = 0;

    // Plays a whole in-memory WAVE image asynchronously, cutting off the sound
    // that plays; silent when it cannot play. `resourceId` names it for logs.
    virtual void playSound(int resourceId, const QByteArray& image) = 0;

    virtual Store& store() = 0;

    virtual Answer messageBox(QWidget* parent, Icon icon, Buttons buttons, const QString& title,
                              const QString& text) = 0;
    // A message that does not stop the game: shown, and the caller goes on.
    virtual void showNotice(QWidget* parent, const QString& title, const QString& text) = 0;
    // The system is ending the game and nobody may be there to answer: every
    // open message box closes with its cautious answer (Ok, No, Close) and
    // later ones get that answer at once, unseen.
    virtual void dismissMessages() = 0;
    // Opens a document or web address with the desktop's default handler.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void setBusyCursor(bool busy) = 0;
};

// Adapts the platform to the rules' random-source shape.
struct PlatformRandom {
    Platform& platform;
    void reseed() { platform.reseedRandom(); }
    double uniform() { return platform.random(); }
};

} // namespace morvessa
