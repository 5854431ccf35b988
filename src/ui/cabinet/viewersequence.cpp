#include "ui/cabinet/viewersequence.h"

#include "ui/cabinet/autoplay.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/paylineview.h"
#include "ui/cabinet/reelview.h"
#include "ui/cabinet/winpresenter.h"

namespace morvessa {

void ViewerSequence::enter()
{
    c.presenter.run(WinPresenter::Animation::Lines, false);
    m_autoplay.pause();
    c.lines.hideSegments();
    c.reels.setShown(false);
    c.lines.showForViewer();
    c.reels.hideBoxes();
    // The return bar in place of the buttons, the menus hidden.
    c.mode.enterViewer();
    // A player at the keyboard is on the return bar.
    c.placeFocus();
}

void ViewerSequence::leave()
{
    c.presenter.run(WinPresenter::Animation::Lines, true);
    m_autoplay.resume();
    c.lines.hideSegments();
    c.reels.setShown(true);
    c.reels.hideBoxes();
    c.lines.showAfterViewer();
    // The buttons back and free, autoplay's as it runs, the menus shown.
    c.mode.leaveViewer();
    c.placeFocus();
}

} // namespace morvessa
