#pragma once

namespace morvessa {

class Autoplay;
class Machine;
class PaylineView;
class ReelView;
class WinPresenter;

// The payline viewer: the reels, the buttons and the menus that act on the
// game give way to the line markers, each showing its payline as the
// pointer crosses it; autoplay and the line flashing wait until the return.
class ViewerSequence {
public:
    // The machine, and what the viewer animates: the reels' boxes, the
    // paylines and their markers, the line flashing; autoplay, which it holds.
    ViewerSequence(Machine& machine, ReelView& reels, PaylineView& lines, WinPresenter& presenter, Autoplay& autoplay)
        : m(machine)
        , m_reels(reels)
        , m_lines(lines)
        , m_presenter(presenter)
        , m_autoplay(autoplay)
    {
    }

    void enter();
    void leave();

private:
    void switchTo(bool viewer);

    Machine& m;
    ReelView& m_reels;
    PaylineView& m_lines;
    WinPresenter& m_presenter;
    Autoplay& m_autoplay;
};

} // namespace morvessa
