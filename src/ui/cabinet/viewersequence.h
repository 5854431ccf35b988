#pragma once

namespace morvessa {

class Autoplay;
struct Cabinet;

// The payline viewer: the reels, the buttons and the menus that act on the
// game give way to the line markers, each showing its payline as the
// pointer crosses it; autoplay and the line flashing wait until the return.
class ViewerSequence {
public:
    ViewerSequence(Cabinet& cabinet, Autoplay& autoplay)
        : c(cabinet)
        , m_autoplay(autoplay)
    {
    }

    void enter();
    void leave();

private:
    void switchTo(bool viewer);

    Cabinet& c;
    Autoplay& m_autoplay;
};

} // namespace morvessa
