#pragma once

#include <cstdint>

namespace morvessa {

class Autoplay;
struct Cabinet;

// One press of a bet button, from the bet check to the paid result: the
// draws (again while the payout control rejects a win), the reel animation
// with its landing sounds, the win sound, the win paid and its presentation
// started. Synchronous: events run only at the points the game lets them.
class SpinSequence {
public:
    SpinSequence(Cabinet& cabinet, Autoplay& autoplay);

    // Returns the bet button that autoplay presses next at once, or 0.
    int once(int index);

private:
    struct Hooks;

    void SpinReel1();
    void EvaluateSpin();
    void runReelAnimation();

    Cabinet& c;
    Autoplay& m_autoplay;
    int m_spinChains = 0; // draws of the spin under way, rejected ones included
};

} // namespace morvessa
