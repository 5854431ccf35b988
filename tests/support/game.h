#pragma once

// The game as the widget tests hold it: the main window on a fake platform,
// loaded from whatever the test put in the store before calling load().

#include "support/controls.h"
#include "support/fakeplatform.h"
#include "engine/machinestate.h"
#include "players/record.h"
#include "ui/shared/artwork.h"
#include "ui/cabinet/mainwindow.h"

#include <QString>
#include <QTest>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <string>

namespace morvessa::test {

struct Game {
    FakePlatform platform;
    MachineState state;
    Artwork art;
    MainWindow window{platform, state, art};

    // Player 1's credit, for the load to find.
    void storeCredit(std::int64_t credit) { platform.settings().write("player1", keys::bank, std::to_string(credit)); }
    // Loads the window from the store as it stands; shows it unless told not to.
    void load(bool show = true)
    {
        if (!window.Form_Load())
            qFatal("load failed");
        if (show)
            window.show();
    }
    // The player's click on the control `name` of the shown window.
    void click(const QString& name)
    {
        window.show();
        QTest::mouseClick(control<QWidget>(window, name), Qt::LeftButton);
    }
};

// The same with a window made afresh on start(), so that a test can close
// the game and start it again over the store it left.
struct RestartableGame {
    FakePlatform platform;
    MachineState state;
    Artwork art;
    std::unique_ptr<MainWindow> window;

    // A new window loaded from the store as it stands; shown unless told not to.
    void start(bool show = true)
    {
        window = std::make_unique<MainWindow>(platform, state, art);
        if (!window->Form_Load())
            qFatal("load failed");
        if (show)
            window->show();
    }
    // The game closed and started again on what the file holds.
    void restart(bool show = true)
    {
        window.reset();
        state = MachineState{};
        platform.reopenStore();
        start(show);
    }
    // Player 1's record as the store holds it at start.
    void storeRecord(const PlayerRecord& r)
    {
        saveRecord(platform.settings(), "player1", r, SaveVariant::WithoutSpinCount);
        platform.settings().commit();
    }
    // The player's click on the control `name` of the shown window.
    void click(const QString& name)
    {
        window->show();
        QTest::mouseClick(control<QWidget>(*window, name), Qt::LeftButton);
    }
};

} // namespace morvessa::test
