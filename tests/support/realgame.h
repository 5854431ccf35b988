#pragma once

// The real game binary on a real X server, driven as a player drives it:
// xdotool clicks and keys, the record read from the file it keeps.

#include "players/record.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QThread>

#include <functional>
#include <optional>
#include <string_view>

namespace morvessa::test {

inline QString runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                       int timeoutMs = 10000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A private X server, for a test that ends it.
class PrivateX {
public:
    // Starts the server; the display name, or empty when it did not start.
    QString start(const QString& folder)
    {
        const QString displayFile = folder + QStringLiteral("/display");
        QFile::remove(displayFile);
        m_server.setStandardOutputFile(displayFile);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!m_server.waitForStarted())
            return {};
        for (int i = 0; i < 100 && QFileInfo(displayFile).size() == 0; ++i)
            QThread::msleep(50);
        QFile f(displayFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString number = QString::fromLatin1(f.readAll()).trimmed();
        return number.isEmpty() ? QString() : QStringLiteral(":") + number;
    }
    void kill()
    {
        m_server.kill();
        m_server.waitForFinished();
    }
    ~PrivateX()
    {
        if (m_server.state() != QProcess::NotRunning)
            kill();
    }

private:
    QProcess m_server;
};

// One run of the game with its own environment.
class RealGame {
public:
    explicit RealGame(QProcessEnvironment env)
        : m_env(std::move(env))
    {
    }
    ~RealGame()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess& process() { return m_process; }
    const QProcessEnvironment& env() const { return m_env; }

    void start(const QString& program)
    {
        m_process.setProcessEnvironment(m_env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, {});
    }

    // Waits for the main window; false when it never came. Learns where the
    // client area starts below the menu bar.
    bool waitForWindow()
    {
        const QString id = runTool(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("Current Player")},
                                   m_env, 20000);
        if (id.isEmpty())
            return false;
        const QString geometry =
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id.split('\n').first()}, m_env);
        for (const QString& line : geometry.split('\n'))
            if (line.startsWith(QStringLiteral("HEIGHT=")))
                m_clientTop = line.mid(7).toInt() - 602;
        return m_clientTop > 0;
    }

    int clientTop() const { return m_clientTop; }

    // A click at a point of the client area.
    void click(int x, int y)
    {
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(x), QString::number(y + m_clientTop),
                 QStringLiteral("click"), QStringLiteral("1")},
                m_env);
    }

    // Keys go through XTEST, press and release alike: a release sent only to
    // a window would be lost with it and leave keys held for the next game.
    void key(const QString& keys) { runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}, m_env); }

    // Leaves by the menu's exit key. Without a window manager the window has
    // the keyboard only once it was clicked: the click goes to the meters,
    // where it does nothing.
    void exitByMenu()
    {
        click(700, 40);
        QThread::msleep(200);
        key(QStringLiteral("alt+e"));
    }

    bool waitForExit(int ms = 15000) { return m_process.waitForFinished(ms); }

private:
    QProcessEnvironment m_env;
    QProcess m_process;
    int m_clientTop = 0;
};

// Polls until `done` holds or `ms` pass; returns whether it held.
inline bool waitUntil(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return done();
}

// The first player's meters as the record on disk holds them.
struct Record {
    qint64 bank = 0, invested = 0, wager = 0, total = 0, games = 0;
    bool operator==(const Record&) const = default;
    bool balanced() const { return bank == invested - wager + total; }
};

inline QString describe(const Record& r)
{
    return QStringLiteral("bank %1 invested %2 wager %3 total %4 games %5")
        .arg(r.bank)
        .arg(r.invested)
        .arg(r.wager)
        .arg(r.total)
        .arg(r.games);
}

// Reads the record in the config folder `config` (the game's $XDG_CONFIG_HOME).
inline Record readRecord(const QString& config)
{
    QSettings file(config + QStringLiteral("/Morvessa/old.ini"), QSettings::IniFormat);
    const auto value = [&](std::string_view key) {
        const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
        return file.value(QStringLiteral("player1/") + name).toString().toLongLong();
    };
    return {value(keys::bank), value(keys::amountInvested), value(keys::wager), value(keys::total), value(keys::games)};
}

// The game's main buttons, centre points in client coordinates.
namespace at {
inline constexpr QPoint coins{582 + 45, 463 + 20};
inline constexpr QPoint bet1{42 + 45, 503 + 20};
inline constexpr QPoint doubleUp{672 + 46, 463 + 40};
inline constexpr QRect gamblePanel{238, 66, 257, 357};
} // namespace at

} // namespace morvessa::test
