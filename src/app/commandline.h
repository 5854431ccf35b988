#pragma once

#include <optional>

namespace morvessa {

// The game's command line, read before any window or display is touched, so
// `--help` and `--version` work without a display and a mistyped option ends
// the program before a window opens. Qt's own options (-platform, -style, ...)
// pass through untouched for QApplication to take.
//
// Returns the exit code when the program should stop here (0 after --help or
// --version, 2 after a bad argument), nothing when the game should start.
// Also names the desktop entry the windows belong to, so the desktop shows
// them under the menu entry's name and icon.
std::optional<int> handleCommandLine(int argc, char** argv);

} // namespace morvessa
