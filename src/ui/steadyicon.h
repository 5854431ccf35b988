#pragma once

#include <QIcon>
#include <QPixmap>

namespace morvessa {

// A button's picture that looks the same whether the button is enabled or
// not. Qt greys a disabled icon; the game's picture buttons keep their look,
// above all while a secondary window disables the whole main window.
inline QIcon steadyIcon(const QPixmap& pic)
{
    QIcon icon(pic);
    icon.addPixmap(pic, QIcon::Disabled, QIcon::Off);
    icon.addPixmap(pic, QIcon::Disabled, QIcon::On);
    return icon;
}

} // namespace morvessa
