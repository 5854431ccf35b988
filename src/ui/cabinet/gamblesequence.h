#pragma once

#include "engine/machinestate.h"
#include "gamble/gamble.h"

namespace morvessa {

class GamblePanel;
class Machine;
class ReelView;
class WinPresenter;

// The double-up gamble as the player goes through it: the win taken out of
// the credit as the stake, a hidden card per guess on its colour or suit,
// the stake collected or lost.
class GambleSequence {
public:
    // The machine, and what the gamble animates: its panel, the reels' boxes
    // it clears, the win presentation it stops.
    GambleSequence(Machine& machine, GamblePanel& panel, ReelView& reels, WinPresenter& presenter);

    void open();
    // One guess, from the card drawn to the stake won or lost; a lost one
    // shows its card for three seconds, then closes the panel.
    void guess(Guess guess);
    // TAKE WIN: the stake back into the credit.
    void collect();

private:
    Machine& m;
    MachineState& s;
    GamblePanel& m_panel;
    ReelView& m_reels;
    WinPresenter& m_presenter;
};

} // namespace morvessa
