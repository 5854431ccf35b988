#pragma once

#include "engine/indexed.h"
#include "engine/machinestate.h"
#include "platform/platform.h"
#include "players/statistics.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <string>

namespace morvessa {

class Bookkeeper;
class SoundListener;

// The options window `frmmorvessaoptions`: the six player slots, the current
// player's statistics, and the payout, reel speed, sound, win counter and
// screen size. It works on the machine's shared state; the main window takes
// no input from the menu that opens this window until it closes.
//
// It is a top-level window of its own, modal over the main window. It is
// created for each opening and deletes itself when it closes; if the main window goes
// first, it goes with it.
class Announcer;

class OptionsWindow : public QWidget {
    Q_OBJECT
public:
    // `main` is the window this one is modal over and goes with. Saves and
    // the journal go through the game's bookkeeper; the click through its
    // sounds. Both belong to `main`, and are used only while it is there.
    OptionsWindow(QWidget& main, Bookkeeper& books, SoundListener& sounds, Platform& platform, MachineState& state);

    // Shows the window and fills it from the current player's record.
    void Form_Load();

    // Handlers; option-button handlers take the button's index.
    void Amtpayout_Click(int index);
    void setspeed_Click(int index);
    void sounds_Click(int index);
    void wincounter_Click(int index);
    void machine_Click(int index);
    void cmdlargescreen_Click();
    void cmdorigonal_Click();
    void btnokplayer_Click();
    void Btndeletedetails_Click();
    // Only Enter (13) does anything: it takes the name in the box.
    void player1_KeyPress(int keyAscii);

    // The window has run its closing steps; it is hidden and about to go.
    bool isClosed() const { return m_closed; }

    // Controls, under their design names.
    QGroupBox* Framemain = nullptr;
    QLabel* lblplayername = nullptr;
    QLineEdit* player1 = nullptr;
    QLabel* lblcurrentplayer = nullptr;
    Indexed<QRadioButton*, 1, kSlotCount> machine;
    // The statistics.
    QLabel *lblgames = nullptr, *lblwager = nullptr, *lbltotalwon = nullptr, *lblwinlose = nullptr;
    QLabel *lblreturned = nullptr, *lblinvested = nullptr, *lblfreespins = nullptr;
    QPushButton* Btndeletedetails = nullptr;
    QPushButton* btnokplayer = nullptr;
    QGroupBox* Framecounter = nullptr;
    Indexed<QRadioButton*, 1, 2> wincounter;
    QGroupBox* soundonof = nullptr;
    Indexed<QRadioButton*, 1, 2> sounds;
    QGroupBox* Framespeed = nullptr;
    Indexed<QRadioButton*, 0, 4> setspeed;
    QLabel* fastslow = nullptr;
    QLabel* speedlab = nullptr;
    Indexed<QGroupBox*, 1, 1> payout;
    Indexed<QRadioButton*, 0, 2> Amtpayout;
    QGroupBox* Frame1 = nullptr;
    QPushButton* cmdorigonal = nullptr;
    QPushButton* cmdlargescreen = nullptr;
    QPlainTextEdit* Text1 = nullptr;

signals:
    // What the main window is asked to do, at once (a direct connection),
    // at the steps where it used to be called.
    void playerShown(bool capitals);
    void creditMetersCleared();
    void optionsDone();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildDesign();
    void connectHandlers();
    // The closing steps, run once however the window is closed.
    void Form_QueryUnload();
    void closeWindow();

    void listSlots();
    void showStatistics(StatisticsMoment moment);
    void showWinCounter(const QString& onCaption);
    void selectReelSpeed();
    void save();
    void clickSound();
    QString nameInCapitals() const;

    QPointer<QWidget> m_main;
    Bookkeeper& m_books;
    SoundListener& m_sounds;
    Platform& m_platform;
    MachineState& s;
    // The slot's "howmanyspins" text, read by the last slot change.
    std::string m_spinCount;
    bool m_closed = false;
    Announcer* m_announcer = nullptr; // the window's child
};

// The name as a player counts it: characters as they appear on screen
// (grapheme clusters), not bytes or UTF-16 units.
int userCharacterCount(const QString& text);

} // namespace morvessa
