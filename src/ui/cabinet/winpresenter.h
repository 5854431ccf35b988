#pragma once

#include "engine/machinestate.h"

#include <QObject>
#include <QTimer>

namespace morvessa {

class Artwork;
class Machine;
class PaylineView;
class ReelView;

// The win's presentation after a paid spin: the flashing paylines with
// their highlight boxes, the scatter and wild frames, and the rolling win
// meter, each on its own timer. The three animation timers are also the
// clock of autoplay's delay after a win.
class WinPresenter : public QObject {
    Q_OBJECT
public:
    // The machine whose win it shows (its state, whether autoplay runs, the
    // meters), and the parts it animates.
    WinPresenter(QObject* owner, Machine& machine, Artwork& art, ReelView& reels, PaylineView& lines);

    enum class Animation { Lines, Scatters, Wilds, Counter };

    // A paid win: counter, wilds and lines set going.
    void startWin();
    void run(Animation animation, bool on);
    // A spin's start: lines and scatters stop; each chain of draws stops the
    // wilds too.
    void stopForSpin();
    void stopForChain();
    // The gamble hides the win: lines, scatters and counter stop.
    void stopForGamble();
    void stopAll();
    bool lineFlashActive() const;

    // One tick of each timer.
    void lineFlashTick();
    void scatterTick();
    void wildTick();
    void counterTick();

private:
    Machine& m;
    MachineState& s;
    Artwork& m_art;
    ReelView& m_reels;
    PaylineView& m_lines;
    QTimer* tmrlineflash = nullptr;
    QTimer* Tmrscatters = nullptr;
    QTimer* timerwild = nullptr;
    QTimer* Tmrwincounter = nullptr;
};

} // namespace morvessa
