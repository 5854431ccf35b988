#pragma once

#include <functional>

namespace morvessa {

class Autoplay;
struct Cabinet;

// The payline viewer: the reels, the buttons and the menus that act on the
// game give way to the line markers, each showing its payline as the
// pointer crosses it; autoplay and the line flashing wait until the return.
class ViewerSequence {
public:
    // `showMenus` shows or hides the menu items the viewer takes away.
    ViewerSequence(Cabinet& cabinet, Autoplay& autoplay, std::function<void(bool)> showMenus)
        : c(cabinet), m_autoplay(autoplay), m_showMenus(std::move(showMenus))
    {
    }

    void enter();
    void leave();

private:
    Cabinet& c;
    Autoplay& m_autoplay;
    std::function<void(bool)> m_showMenus;
};

} // namespace morvessa
