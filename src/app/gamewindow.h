#pragma once

#include <QWidget>

#include <memory>

namespace morvessa {

class Artwork;
class Platform;
struct MachineState;

// The game's main window, built and loaded as the game starts it, for a
// tool that measures the real window by pressing its controls as a player
// does (found by their design names). Null when the load refused to play.
std::unique_ptr<QWidget> loadedGameWindow(Platform& platform, MachineState& state, Artwork& art);

} // namespace morvessa
