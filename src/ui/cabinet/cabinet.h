#pragma once

#include "engine/machinestate.h"
#include "engine/windowmode.h"
#include "platform/platform.h"
#include "ui/shared/soundlistener.h"

class QWidget;

namespace morvessa {

class Announcer;
class Artwork;
class Bookkeeper;
class ControlBar;
class GamblePanel;
class MeterDisplay;
class PaylineView;
class ReelView;
class WinPresenter;

// What a sequence (the spin, the gamble, autoplay, money in) works with: the
// machine, the mode, and the cabinet's parts, each of which owns its
// controls. The main window builds the parts and hands this to each
// sequence.
struct Cabinet {
    QWidget& window;
    Platform& platform;
    MachineState& s;
    Artwork& art;
    SoundListener& sounds;
    WindowMode& mode;
    ControlBar& bar;
    MeterDisplay& meters;
    ReelView& reels;
    PaylineView& lines;
    GamblePanel& panel;
    WinPresenter& presenter;
    Bookkeeper& books;
    // What a screen reader is told unasked: wins, lost gambles, refusals.
    Announcer& announcer;

    void click() const { sounds.heard(CabinetEvent::Click); }
    void showCredit() const;
    // The total bet on the last-bet meters; a total that does not fit is
    // not shown.
    void showTotalBet() const;
    // True when the money cannot be booked whole: the player is told.
    bool refuseUnlessBooked(bool booked) const;
};

} // namespace morvessa
