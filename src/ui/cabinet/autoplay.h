#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace morvessa {

class Machine;

// Autoplay: switched on and off by its two buttons, it presses the current
// bet button after each spin; after a win it waits for its delay, counted in
// ticks of the win presentation, on its own timer.
class Autoplay : public QObject {
    Q_OBJECT
public:
    // `pressBet` presses a bet button as the player would.
    Autoplay(QObject* owner, Machine& machine, std::function<void(int)> pressBet);

    void switchOn();
    void switchOff();
    // The timer's tick, once the mode takes it.
    void tick();
    // Autoplay off, its menus and the game's buttons available again.
    void end();
    // The payline viewer holds the timer while it is up.
    void pause();
    void resume();
    void stopTimer();

signals:
    // The timer asks for a tick.
    void due();

private:
    Machine& m;
    std::function<void(int)> m_pressBet;
    QTimer* tmrautospin = nullptr;
    std::int16_t m_notice = 0; // -1 once the notice has been shown
};

} // namespace morvessa
