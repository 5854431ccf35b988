/*
 * Builds the main window, runs its Form_Load, and returns null when the load fails.
 */
#include "app/gamewindow.h"

#include "ui/cabinet/mainwindow.h"

namespace morvessa {

std::unique_ptr<QWidget> loadedGameWindow(Platform& platform, MachineState& state, Artwork& art)
{
    auto window = std::make_unique<MainWindow>(platform, state, art);
    if (!window->Form_Load())
        return nullptr;
    return window;
}

} // namespace morvessa
