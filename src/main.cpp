#include "app/commandline.h"
#include "engine/machinestate.h"
#include "platform/qtplatform.h"
#include "platform/waveplayer.h"
#include "ui/artwork.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    if (const auto code = morvessa::handleCommandLine(argc, argv))
        return *code;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvessa"));

    morvessa::WavePlayer player;
    morvessa::QtPlatform platform([&player](const QByteArray& image) { player.play(image); });
    morvessa::MachineState state;
    const QScreen* screen = QGuiApplication::primaryScreen();
    morvessa::Artwork artwork(screen ? screen->devicePixelRatio() : 1.0);

    morvessa::MainWindow window(platform, state, artwork);
    if (!window.Form_Load())
        return 1;
    window.show();
    window.play(1)->setFocus();
    return QApplication::exec();
}
