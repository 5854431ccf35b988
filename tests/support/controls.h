#pragma once

// Reaches a window's controls the way a player names them: by their design
// name, and index for the design's control arrays ("play", 3 is the third
// bet button). A control that is not there ends the test at once with its
// name, instead of a null pointer failing somewhere later. The kinds of
// control the windows use come with it.

#include "ui/shared/linesegment.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

namespace morvessa::test {

template <class T = QObject>
T* control(const QObject& root, const QString& name)
{
    T* found = root.findChild<T*>(name);
    if (!found)
        qFatal("no control %s (%s) in %s", qPrintable(name), T::staticMetaObject.className(),
               qPrintable(root.objectName()));
    return found;
}

template <class T = QObject>
T* control(const QObject& root, const QString& name, int index)
{
    return control<T>(root, name + QString::number(index));
}

// A secondary window open over `main` blocks its input by modality; `main`
// itself is never disabled for it, so that it keeps its look.
inline bool blockedBy(const QWidget& main, const QWidget* secondary)
{
    return secondary && main.isEnabled() && QApplication::activeModalWidget() == secondary;
}

// No secondary window is left to block `main`.
inline bool takesInput(const QWidget& main) { return main.isEnabled() && !QApplication::activeModalWidget(); }

} // namespace morvessa::test
