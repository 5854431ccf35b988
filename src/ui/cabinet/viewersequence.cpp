#include "ui/cabinet/viewersequence.h"

#include "ui/cabinet/autoplay.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/paylineview.h"
#include "ui/cabinet/reelview.h"
#include "ui/cabinet/winpresenter.h"

namespace morvessa {

void ViewerSequence::enter() { switchTo(true); }

void ViewerSequence::leave() { switchTo(false); }

// The viewer and the game give way to each other by the same steps, each
// undoing what the other did.
void ViewerSequence::switchTo(bool viewer)
{
    c.presenter.run(WinPresenter::Animation::Lines, !viewer);
    if (viewer)
        m_autoplay.pause();
    else
        m_autoplay.resume();
    c.lines.hideSegments();
    c.reels.setShown(!viewer);
    c.reels.hideBoxes();
    if (viewer) {
        c.lines.showForViewer();
        // The return bar in place of the buttons, the menus hidden.
        c.mode.enterViewer();
    } else {
        c.lines.showAfterViewer();
        // The buttons back and free, autoplay's as it runs, the menus shown.
        c.mode.leaveViewer();
    }
    // A player at the keyboard is on the return bar, or where the game
    // places the focus after it.
    c.placeFocus();
}

} // namespace morvessa
