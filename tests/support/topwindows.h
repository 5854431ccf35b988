#pragma once

// Finds the game's other windows the way a player sees them: among the
// application's top-level windows.

#include <QApplication>
#include <QWidget>

namespace morvessa::test {

// The first top-level window of kind W that `keep` accepts, or null.
template <class W, class Keep>
W* topLevel(Keep keep)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && keep(found))
            return found;
    return nullptr;
}

// The shown top-level window of kind W, or null.
template <class W>
W* openWindow()
{
    return topLevel<W>([](const W* w) { return w->isVisible(); });
}

// Closes every shown top-level window but `main`.
inline void closeAllBut(const QWidget& main)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &main && w->isVisible())
            w->close();
}

} // namespace morvessa::test
