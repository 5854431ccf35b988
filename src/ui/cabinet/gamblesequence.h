#pragma once

#include "gamble/gamble.h"

namespace morvessa {

struct Cabinet;

// The double-up gamble as the player goes through it: the win taken out of
// the credit as the stake, a hidden card per guess on its colour or suit,
// the stake collected or lost.
class GambleSequence {
public:
    explicit GambleSequence(Cabinet& cabinet)
        : c(cabinet)
    {
    }

    void open();
    // One guess, from the card drawn to the stake won or lost; a lost one
    // shows its card for three seconds, then closes the panel.
    void guess(Guess guess);
    // TAKE WIN: the stake back into the credit.
    void collect();

private:
    Cabinet& c;
};

} // namespace morvessa
