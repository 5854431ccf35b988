/*
 * Moves the cabinet into and out of the payline viewer. Enter passes false to the presenter's line
 * animation, pauses autoplay and swaps the reels, boxes, bar and menus for the line markers; leave
 * undoes each step, passing true.
 */
#include "ui/viewersequence.h"

#include "ui/autoplay.h"
#include "ui/cabinet.h"
#include "ui/controlbar.h"
#include "ui/paylineview.h"
#include "ui/reelview.h"
#include "ui/winpresenter.h"

namespace morvessa {

void ViewerSequence::enter()
{
    c.presenter.run(WinPresenter::Animation::Lines, false);
    m_autoplay.pause();
    c.lines.hideSegments();
    c.reels.setShown(false);
    c.lines.showForViewer();
    c.reels.hideBoxes();
    c.bar.hideForViewer();
    m_showMenus(false);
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
    // The bar returns according to the mode's autoplay flag.
    c.bar.showAfterViewer(c.mode.autoplay());
    m_showMenus(true);
    c.lines.showAfterViewer();
    c.mode.leaveViewer();
    c.placeFocus();
}

} // namespace morvessa
