#include "app/commandline.h"
#include "engine/machinestate.h"
#include "platform/journalstore.h"
#include "platform/qtplatform.h"
#include "platform/systemend.h"
#include "platform/waveplayer.h"
#include "ui/artwork.h"
#include "ui/mainwindow.h"
#include "ui/texts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QScreen>

int main(int argc, char* argv[])
{
    if (const auto code = morvessa::handleCommandLine(argc, argv))
        return *code;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvessa"));
    // First, so that from here on a logout, `kill` or a closed terminal ends
    // the game as its close box does: record saved, screen given back.
    morvessa::SystemEnd systemEnd;

    morvessa::WavePlayer player;
    morvessa::QtPlatform platform([&player](const QByteArray& image) { player.play(image); });

    // One game per record: a second copy would overwrite the first one's
    // money when it saves. The lock of a copy that was killed names a process
    // that is gone, and is taken over.
    const QFileInfo storeFile(QString::fromStdString(platform.store().location()));
    QLockFile lock(storeFile.absoluteFilePath() + QStringLiteral(".running"));
    lock.setStaleLockTime(0);
    if (storeFile.absoluteDir().mkpath(QStringLiteral(".")) && !lock.tryLock(0)
        && lock.error() == QLockFile::LockFailedError) {
        QString shown = morvessa::texts::kAlreadyRunning;
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox::information(nullptr, morvessa::texts::kGameTitle, shown);
        return 1;
    }
    // A lock that cannot even be made (an unwritable folder) stops nobody:
    // the saves fail too, and the player is told of those.

    morvessa::MachineState state;
    const QScreen* screen = QGuiApplication::primaryScreen();
    morvessa::Artwork artwork(screen ? screen->devicePixelRatio() : 1.0);

    // Every game, coin and guess, journaled beside the record for the Last
    // Games window and morvessa-history's audit.
    morvessa::JournalStore journal;

    morvessa::MainWindow window(platform, state, artwork);
    window.setJournal(&journal);
    QObject::connect(&systemEnd, &morvessa::SystemEnd::endRequested, &window, &morvessa::MainWindow::endBySystem);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.endBySystem(); });
    if (!window.Form_Load())
        return 1;
    window.show();
    window.play(1)->setFocus();
    return QApplication::exec();
}
