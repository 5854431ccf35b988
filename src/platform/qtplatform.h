/*
 * Declares the platform the game runs on under Qt: a clock-seeded random generator, a monotonic
 * clock started at construction, a caller-supplied sink that receives each sound's bytes, and the
 * settings store. Message boxes and notices are tracked while they are open, so that
 * dismissMessages can close them all.
 */
#pragma once

#include "engine/random.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <vector>

class QMessageBox;

namespace morvessa {

// The platform on Qt, X11 and the user's settings directory.
class QtPlatform : public Platform {
public:
    using SoundSink = std::function<void(const QByteArray&)>;
    explicit QtPlatform(SoundSink soundSink);

    void reseedRandom() override;
    double random() override;
    void sleepMs(int ms) override;
    std::int64_t monotonicMs() override;
    void processEvents() override;
    int screenLogicalDpi() override;
    QSize screenSize() override;
    bool setScreen800x600() override;
    void restoreScreen() override;
    bool canSwitchScreen() override;
    void playSound(int resourceId, const QByteArray& image) override;
    Store& store() override;
    Answer messageBox(QWidget* parent, Icon icon, Buttons buttons, const QString& title, const QString& text) override;
    void showNotice(QWidget* parent, const QString& title, const QString& text) override;
    void dismissMessages() override;
    bool openUrl(const QUrl& url) override;
    void setBusyCursor(bool busy) override;

private:
    ClockedRandom m_random;
    QElapsedTimer m_clock;
    SoundSink m_soundSink;
    SettingsStore m_store;
    // Guarded pointers: an entry goes null when its box is deleted, and null entries are pruned
    // each time a notice is added.
    std::vector<QPointer<QMessageBox>> m_openBoxes;
    bool m_dismissing = false;
};

} // namespace morvessa
