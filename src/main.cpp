#include "app/commandline.h"
#include "engine/machinestate.h"
#include "platform/journalstore.h"
#include "platform/privatefiles.h"
#include "platform/qtplatform.h"
#include "platform/recordlock.h"
#include "platform/systemend.h"
#include "platform/waveplayer.h"
#include "ui/shared/artwork.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/shared/texts.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

#include <optional>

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
    // Until the window is there, an ending only closes the box on screen.
    QObject::connect(&systemEnd, &morvessa::SystemEnd::endRequested, &app, [&platform] { platform.dismissMessages(); });
    const auto refuse = [&platform](const QString& text) {
        platform.messageBox(nullptr, morvessa::Platform::Icon::Information, morvessa::Platform::Buttons::Ok,
                            morvessa::texts::kGameTitle, text);
        return 1;
    };

    morvessa::Store& store = platform.store();
    const QString storeFolder = QFileInfo(QString::fromStdString(store.location())).absolutePath();
    const morvessa::RecordLock lock(storeFolder);
    if (lock.state() == morvessa::RecordLock::State::HeldElsewhere)
        return refuse(morvessa::texts::kAlreadyRunning);
    // And one per journal: a copy with another record but the same data
    // folder would write its events into this one's journal. Its folder is
    // made first, so that there is always one to lock; one folder holding
    // both is locked once.
    const QString journalFolder = QFileInfo(morvessa::JournalStore::defaultPath()).absolutePath();
    morvessa::preparePrivateFolder(journalFolder);
    std::optional<morvessa::RecordLock> journalLock;
    if (morvessa::identityOf(journalFolder) != morvessa::identityOf(storeFolder))
        journalLock.emplace(journalFolder);
    if (journalLock && journalLock->state() == morvessa::RecordLock::State::HeldElsewhere)
        return refuse(morvessa::texts::kAlreadyRunning);
    // Without a folder or with a file system that has no locks nobody is
    // stopped: the saves fail too in the first case, and are told.
    if (const auto why = store.unusable())
        return refuse(morvessa::texts::unusableRecordText(QString::fromStdString(store.location()),
                                                          QString::fromStdString(*why)));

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
        return window.endedBySystem() ? 0 : 1;
    window.show();
    window.focusFirstBet();
    return QApplication::exec();
}
