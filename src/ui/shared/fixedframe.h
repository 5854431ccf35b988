#pragma once

#include <QSize>

class QWidget;

namespace morvessa {

// Gives a top-level window the one size its design has, with a frame that
// offers no maximize. On X11 the size is fixed. On Wayland the window must
// still be able to follow a maximized configure (a compositor that sends
// one and sees the old size ends the client), so there the size is only the
// smallest allowed, and a maximized window is at once asked back to normal.
void fixFrame(QWidget* window, QSize size);

} // namespace morvessa
