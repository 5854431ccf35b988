// A window with an Announcer, for the check on the real accessibility bus:
// once shown it announces each of its arguments in turn, then ends.

#include "ui/shared/announcer.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList texts = app.arguments().mid(1);
    QWidget window;
    window.setWindowTitle(QStringLiteral("announce probe"));
    window.resize(200, 100);
    morvessa::Announcer announcer(&window);
    window.show();
    int next = 0;
    QTimer every;
    QObject::connect(&every, &QTimer::timeout, &app, [&] {
        if (next < texts.size())
            announcer.announce(texts.at(next++));
        else
            app.quit();
    });
    // Time for the listener to see the window before the first text.
    every.start(700);
    return app.exec();
}
