#pragma once

#include <QAbstractButton>

namespace morvessa {

// Presses a button from code: its click handler runs at once, even when the
// button is disabled (QAbstractButton::click() would do nothing then).
inline void press(QAbstractButton* button)
{
    if (button)
        emit button->clicked(false);
}

} // namespace morvessa
