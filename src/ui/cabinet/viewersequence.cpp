#include "ui/cabinet/viewersequence.h"

#include "ui/cabinet/autoplay.h"
#include "ui/cabinet/machine.h"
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
    m_presenter.run(WinPresenter::Animation::Lines, !viewer);
    if (viewer)
        m_autoplay.pause();
    else
        m_autoplay.resume();
    m_lines.hideSegments();
    m_reels.hideBoxes();
    m_lines.showAllMarkers();
    // The mode's look hides the reels, the buttons and the menus for the
    // viewer and shows its return bar, or the other way round; the markers
    // wake for it, and the keyboard's focus goes where the look says.
    if (viewer)
        m.mode().enterViewer();
    else
        m.mode().leaveViewer();
}

} // namespace morvessa
