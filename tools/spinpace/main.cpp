// morvessa-spinpace: how long the reel animation really takes on the real
// window, against its nominal time (the sum of the plan's waits), at each
// reel speed. Run it on an X server (scripts/spinpace.sh starts a private
// Xvfb); it plays silently from a throw-away settings directory.
//
// The clock runs from the animation's first reading of the platform clock
// to the end of its last wait: the animation alone, not the spin's payout.
// A spin is the Bet 1 button pressed as a player presses it, so the window
// decides, as in play, whether it takes the press.

#include "app/gamewindow.h"
#include "engine/machinestate.h"
#include "engine/reelanimation.h"
#include "players/record.h"
#include "platform/qtplatform.h"
#include "ui/shared/artwork.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// The real platform, with a stopwatch on the animation's clock and waits.
class TimedPlatform final : public morvessa::QtPlatform {
public:
    TimedPlatform()
        : QtPlatform(nullptr)
    {
        m_watch.start();
    }

    void startSpin()
    {
        m_first.reset();
        m_lastWaitEnd = 0;
    }
    double animationMs() const { return m_first ? static_cast<double>(m_lastWaitEnd - *m_first) / 1e6 : 0.0; }

    std::int64_t monotonicMs() override
    {
        if (!m_first)
            m_first = m_watch.nsecsElapsed();
        return QtPlatform::monotonicMs();
    }
    void sleepMs(int ms) override
    {
        QtPlatform::sleepMs(ms);
        m_lastWaitEnd = m_watch.nsecsElapsed();
    }

private:
    QElapsedTimer m_watch;
    std::optional<qint64> m_first;
    qint64 m_lastWaitEnd = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int spins = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    TimedPlatform platform;
    morvessa::MachineState state;
    const QScreen* screen = QGuiApplication::primaryScreen();
    morvessa::Artwork artwork(screen ? screen->devicePixelRatio() : 1.0);
    const std::unique_ptr<QWidget> window = morvessa::loadedGameWindow(platform, state, artwork);
    auto* const bet = window ? window->findChild<QAbstractButton*>(QStringLiteral("play1")) : nullptr;
    if (!bet)
        return 1;
    window->show();
    // Let the window reach the screen before timing anything.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    state.soundOn = 0;

    std::printf("speed  nominal ms  measured ms (mean of %d; min .. max)  measured/nominal\n", spins);
    for (const std::int16_t speed : morvessa::kReelSpeeds) {
        state.reelSpeed = speed;
        std::vector<double> measured;
        double nominal = 0.0;
        for (int n = 0; n < spins; ++n) {
            state.creditCoins = 1'000'000;
            platform.startSpin();
            bet->click();
            measured.push_back(platform.animationMs());
            const auto plan = morvessa::reelAnimationPlan(state.reelTargetTop, speed);
            nominal = std::accumulate(plan.begin(), plan.end(), 0.0,
                                      [](double sum, const morvessa::ReelPlacement& p) { return sum + p.waitMs; });
            // Let the win presentation and the window catch up between spins.
            for (int i = 0; i < 10; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(20);
            }
        }
        const double mean = std::accumulate(measured.begin(), measured.end(), 0.0) / measured.size();
        const auto [lo, hi] = std::minmax_element(measured.begin(), measured.end());
        std::printf("%5d  %10.0f  %11.1f  (%.1f .. %.1f)  %22.4f\n", speed, nominal, mean, *lo, *hi, mean / nominal);
    }
    window->close();
    return 0;
}
