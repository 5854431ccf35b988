#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

namespace morvessa {

// A secondary window's frame: a title and a close box, nothing to maximize.
inline constexpr Qt::WindowFlags kSecondaryFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// A label of a secondary window's text: plain (a name or figure is never
// read as markup) and wrapped to the window's width.
inline QLabel* wrappedLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// Makes `window` a secondary window of the game: kept above `main` by the
// window manager, and blocking every input to `main` while it is open. The
// main window is never disabled for it, so it keeps its own look, and a
// control that is disabled there still looks disabled.
inline void makeModalOver(QWidget* window, QWidget* main)
{
    // Outside a dialog a push button takes Space only: a player at the
    // keyboard presses the focused one with Return too.
    for (auto* button : window->findChildren<QPushButton*>())
        button->setAutoDefault(true);
    window->setWindowModality(Qt::ApplicationModal);
    window->winId(); // makes the native window, to give it its owner
    if (window->windowHandle() && main && main->windowHandle())
        window->windowHandle()->setTransientParent(main->windowHandle());
}

// Shows a secondary window in front, over the middle of `main`.
inline void showCentredOver(QWidget* window, const QWidget& main)
{
    window->show();
    window->activateWindow();
    QRect mine = window->frameGeometry();
    mine.moveCenter(main.frameGeometry().center());
    window->move(mine.topLeft());
}

// A secondary window's close, run once however it is closed: the window
// goes once the close has been handled.
inline void closeOnce(QWidget* window, bool& closed)
{
    if (closed)
        return;
    closed = true;
    window->deleteLater();
}

} // namespace morvessa
