#pragma once

#include "engine/random.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"
#include "support/draws.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace morvessa::test {

// A platform that scripts what the game asks and records what it does: random
// draws from a queue (then from a seeded source), waits that take no time,
// message boxes answered from a script, a chosen DPI and screen size, and a
// settings store in a temporary directory.
class FakePlatform final : public Platform {
public:
    struct Message {
        Icon icon;
        Buttons buttons;
        QString title;
        QString text;
    };

    FakePlatform()
        : m_store(std::make_unique<SettingsStore>(storePath()))
    {
    }

    QString storePath() const { return m_dir.filePath(QStringLiteral("old.ini")); }
    SettingsStore& settings() { return *m_store; }
    // Drops the open store so that a new one reads the file afresh.
    void reopenStore()
    {
        m_store.reset();
        m_store = std::make_unique<SettingsStore>(storePath());
    }

    // Script
    std::deque<double> draws;
    std::deque<Answer> answers;
    int dpi = 96;
    QSize screen{1024, 768};
    bool runEvents = true;
    bool dismissed = false; // the system is ending the game: boxes take their cautious answer
    // Runs at each point where the game lets events run, before the events.
    std::function<void(int)> onProcessEvents;
    // Runs as a message box comes up, before it is answered.
    std::function<void(const Message&)> onMessage;
    // A scripted clock: waits move it on by what they wait, and each reading
    // moves it on by `msPerClockRead` first, standing for the work (painting)
    // done since the last reading.
    std::int64_t clockMs = 0;
    int msPerClockRead = 0;

    // Records
    std::vector<int> sounds;
    std::vector<int> waits;
    std::vector<Message> messages;
    std::vector<Message> notices; // shown without stopping the game
    int reseeds = 0;
    int randomDraws = 0;
    int processEventsCalls = 0;
    int restoreScreenCalls = 0;
    // Display mode: whether a switch to 800 x 600 succeeds; a successful one
    // makes `screen` 800 x 600 and a restore gives the old size back.
    bool screenSwitchAvailable = false;
    bool screenSwitchRefused = false; // available, but the server says no
    int setScreenCalls = 0;
    // Links: what was opened, what opening answers, and the busy pointer
    // (true set, false back to default) in order.
    std::vector<QUrl> openedUrls;
    bool openUrlResult = true;
    std::vector<bool> busyCursor;

    void stopsForSpin(std::initializer_list<int> stops)
    {
        for (int stop : stops)
            draws.push_back(drawForStop(stop));
    }

    void reseedRandom() override { ++reseeds; }
    double random() override
    {
        ++randomDraws;
        if (draws.empty())
            return m_fallback.uniform();
        const double u = draws.front();
        draws.pop_front();
        return u;
    }
    void sleepMs(int ms) override
    {
        waits.push_back(ms);
        clockMs += ms;
    }
    std::int64_t monotonicMs() override
    {
        clockMs += msPerClockRead;
        return clockMs;
    }
    void processEvents() override
    {
        ++processEventsCalls;
        if (onProcessEvents)
            onProcessEvents(processEventsCalls);
        if (runEvents)
            QCoreApplication::processEvents();
    }
    int screenLogicalDpi() override { return dpi; }
    QSize screenSize() override { return screen; }
    bool canSwitchScreen() override { return screenSwitchAvailable; }
    bool setScreen800x600() override
    {
        ++setScreenCalls;
        if (!screenSwitchAvailable || screenSwitchRefused)
            return false;
        if (!m_screenBeforeSwitch)
            m_screenBeforeSwitch = screen;
        screen = QSize(800, 600);
        return true;
    }
    void restoreScreen() override
    {
        ++restoreScreenCalls;
        if (m_screenBeforeSwitch)
            screen = *m_screenBeforeSwitch;
        m_screenBeforeSwitch.reset();
    }
    void playSound(int resourceId, const QByteArray&) override { sounds.push_back(resourceId); }
    Store& store() override { return *m_store; }
    Answer messageBox(QWidget*, Icon icon, Buttons buttons, const QString& title, const QString& text) override
    {
        messages.push_back({icon, buttons, title, text});
        if (onMessage)
            onMessage(messages.back());
        if (answers.empty() || dismissed)
            return buttons == Buttons::YesNo ? Answer::No : buttons == Buttons::RetryClose ? Answer::Close : Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void dismissMessages() override { dismissed = true; }
    void showNotice(QWidget*, const QString& title, const QString& text) override
    {
        notices.push_back({Icon::Information, Buttons::Ok, title, text});
    }
    bool openUrl(const QUrl& url) override
    {
        openedUrls.push_back(url);
        return openUrlResult;
    }
    void setBusyCursor(bool busy) override { busyCursor.push_back(busy); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    RandomSource m_fallback{12345};
    std::optional<QSize> m_screenBeforeSwitch;
};

} // namespace morvessa::test
