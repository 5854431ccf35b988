#pragma once

#include "engine/machinestate.h"

#include <cstdint>

namespace morvessa {

class Autoplay;
class Machine;
class PaylineView;
class ReelView;
class WinPresenter;

// One press of a bet button, from the bet check to the paid result: the
// draws (again while the payout control rejects a win), the reel animation
// with its landing sounds, the win sound, the win paid and its presentation
// started. Synchronous: events run only at the points the game lets them.
class SpinSequence {
public:
    // The machine, and what a spin animates: the reels, the paylines and
    // their markers, the win presentation; autoplay, which it ends.
    SpinSequence(Machine& machine, ReelView& reels, PaylineView& lines, WinPresenter& presenter, Autoplay& autoplay);

    // Returns the bet button that autoplay presses next at once, or 0.
    int once(int index);

private:
    struct Hooks;

    void SpinReel1();
    void EvaluateSpin();
    void runReelAnimation();

    Machine& m;
    MachineState& s;
    ReelView& m_reels;
    PaylineView& m_lines;
    WinPresenter& m_presenter;
    Autoplay& m_autoplay;
    int m_spinChains = 0; // draws of the spin under way, rejected ones included
};

} // namespace morvessa
