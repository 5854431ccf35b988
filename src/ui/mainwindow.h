#pragma once

#include "engine/indexed.h"
#include "engine/journal.h"
#include "engine/machinestate.h"
#include "gamble/gamble.h"
#include "platform/platform.h"
#include "players/recordkeeper.h"
#include "ui/artwork.h"
#include "ui/linesegment.h"
#include "ui/soundbank.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <string_view>
#include <vector>

namespace morvessa {

class JournalStore;

// The game's main window: the cabinet with its reels, meters and buttons.
// Controls keep their design names; handlers are named by control and event.
// Every decision is the rules'; the handlers follow their steps and set
// controls.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Platform& platform, MachineState& state, Artwork& artwork, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's load. False when the program must end at once (a screen
    // that is not 96 dpi); nothing has then been loaded or saved.
    bool Form_Load();
    bool IsScreenFontSmall();

    // Handlers.
    void play_Click(int index);
    void Tmrwincounter_Timer();
    void tmrlineflash_Timer();
    void Tmrscatters_Timer();
    void timerwild_Timer();
    void payline_Click(int index);
    void doublebutton_Click();
    void betred_Click();
    void betblack_Click();
    void suitbet_Click(int index);
    void cancelbet_Click();
    void autoplayon_Click();
    void autoplayoff_Click();
    void tmrautospin_Timer();
    void Mnupaylines_Click();
    void lin_MouseMove(int index);
    void Btnreturn2game_Click();
    void COINSIN_Click();
    void notes_Click();
    void mnuexit_Click();
    // The menus that open the secondary windows (players and options, pay
    // table, about); they live in menuhandlers.cpp.
    void mnuplayer_Click();
    void mnuptble_Click();
    void mnuabout_Click();
    // Refreshes the credit meters and the caption after the options window
    // changed the player (name shown in capitals there).
    void showPlayer(bool capitals);
    void Form_KeyPress(int keyAscii);

    // The journal of every game; the game plays on without one.
    void setJournal(JournalStore* journal) { m_journal = journal; }
    // The options window cleared the player's money and statistics.
    void journalReset(const Meters& before);
    // A record one event behind its journal (the game ended between the
    // two writes) is brought forward to the state it was bound to reach.
    void reconcileWithJournal();
    void reconcileAllWithJournal();
    // F2: the current player's last games, once no spin or gamble is under way.
    void openRecall();

    // The options window's saves go through the same keeper as the game's.
    void saveRecordFromOptions(std::string_view spinCountText);
    // A close asked for by the system (a signal, the session ending): run as
    // the close box, but never held up by a question.
    void endBySystem();
    // Runs a menu item now, or once the spin or guess in progress has its
    // result, so that the item never acts on half-booked money.
    void whenIdle(void (MainWindow::*item)());

    // The first bet button takes the keyboard focus, as at the load.
    void focusFirstBet() { play(1)->setFocus(); }
    bool isBusy() const { return m_busyDepth > 0; }
    bool hasShutDown() const { return m_shutDown; }
    bool endedBySystem() const { return m_endedBySystem; }
    MachineState& state() { return s; }
    SoundBank& sounds() { return m_sounds; }
    bool keyPreview() const { return m_keyPreview; }

    // Controls.
    QAction* mnuabout = nullptr;
    QAction* mnuptble = nullptr;
    QAction* Mnupaylines = nullptr;
    QAction* mnuplayer = nullptr;
    QAction* mnuexit = nullptr;

    Indexed<QPushButton*, 1, 6> play;
    Indexed<QPushButton*, 1, 5> payline;
    QPushButton* autoplayon = nullptr;
    QPushButton* autoplayoff = nullptr;
    QPushButton* COINSIN = nullptr;
    QPushButton* doublebutton = nullptr;
    QPushButton* notes = nullptr;
    QPushButton* Btnreturn2game = nullptr;

    QLabel* Lblcredit = nullptr;
    QLabel* PANELBANK = nullptr;
    QLabel* lblwin = nullptr;
    QLabel* LABWIN = nullptr;
    QLabel* lbllast2 = nullptr;
    QLabel* lbllast = nullptr;
    QLabel* pannomoney = nullptr;

    Indexed<QWidget*, 1, 5> Picture;   // Picture1..Picture5, the reel viewports
    Indexed<QLabel*, 1, 5> reel;       // reel1..reel5, the strips inside them
    Indexed<QLabel*, 1, 15> flasher;
    Indexed<QLabel*, 1, 26> lin;
    Indexed<LineSegment*, 1, 6> Lineflash;
    QLabel* pandouble = nullptr;
    // The gamble panel's controls.
    QLabel* risklab = nullptr;
    QLabel* lblsuit = nullptr;
    QLabel* lblblackred = nullptr;
    QLabel* piccardholder = nullptr;
    Indexed<QPushButton*, 1, 4> suitbet;
    QPushButton* betred = nullptr;
    QPushButton* cancelbet = nullptr;
    QPushButton* betblack = nullptr;
    Indexed<QPushButton*, 1, 5> historypic;
    QLabel* Lblpasthistory = nullptr;
    QLabel* gamblewin = nullptr;
    QLabel* gamblelose = nullptr;

    // Where the gamble stands: a stake is at risk only while it is open.
    enum class Gamble { Closed, Open, Lost };
    Gamble gamble() const { return m_gamble; }

    QTimer* tmrautospin = nullptr;
    QTimer* tmrlineflash = nullptr;
    QTimer* Tmrscatters = nullptr;
    QTimer* timerwild = nullptr;
    QTimer* Tmrwincounter = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SpinHooks;

    // Counts the handlers in progress, so that a close arriving where one of
    // them lets events run waits until it has finished its work.
    struct Busy {
        MainWindow& w;
        explicit Busy(MainWindow& window) : w(window) { ++w.m_busyDepth; }
        ~Busy() { --w.m_busyDepth; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };
    // Carries out what was put off while a handler was busy: menu items,
    // then a close.
    void afterHandler();

    // The record as it must stand on disk now: a spin's win counts from the
    // moment the payout control accepts it, an open gamble's stake as
    // collected.
    PlayerRecord recordToKeep() const;
    // Saves the current player's record after an event that changed it.
    void keepRecord();
    void reportSave(const RecordKeeper::Outcome& outcome);
    // Journals the event (committed first), then saves the record with it.
    void keepEvent(JournalEntry entry);
    void journal(JournalEntry entry);
    Meters metersOnDisk() const { return metersOf(recordToKeep()); }
    // True when the money can be booked whole; otherwise the player is told.
    bool refuseUnlessBooked(bool booked);

    void buildGamblePanel();
    void guess(Guess guess);
    void slideBanner(QLabel* banner);
    void restoreGameButtons();
    // One spin of a bet button, from the press to the paid result. Returns
    // the bet button that autoplay presses next at once, or 0.
    int spinOnce(int index);
    void drawPayline(int line);
    // Autoplay off, its menus and the game's buttons available again.
    void endAutoplay();

    void buildDesign();
    QPushButton* makeButton(Artwork::Face face, QRect geometry);
    QLabel* makeMeter(QPoint at, const QFont& font, const QColor& color);
    void setMeter(QLabel* meter, const QString& text);
    void showCredit();
    void showTotalBet();
    // Markers of played lines lit, the others grey; at load they are also
    // made insensitive to the mouse.
    void setLineMarkers(bool disable);
    void setKeyPreview(bool on);

    void SpinReel1();
    void EvaluateSpin();
    void runReelAnimation();
    void placeStrip(int reel, std::int32_t topTwips);
    void runShutdown();

    Platform& m_platform;
    MachineState& s;
    Artwork& m_art;
    SoundBank m_sounds;
    bool m_keyPreview = true;
    int m_busyDepth = 0;
    bool m_spinning = false;          // from the bet check to the paid result
    std::int16_t m_autoplayNotice = 0;  // -1 once the notice has been shown
    Gamble m_gamble = Gamble::Closed;
    bool m_closeRequested = false;
    bool m_endedBySystem = false;
    bool m_shutDown = false;
    bool m_recordLoaded = false;      // nothing is saved before the record was read
    bool m_winUnpaid = false;         // accepted by the payout control, not yet in the credit
    RecordKeeper m_keeper;
    JournalStore* m_journal = nullptr;
    int m_spinChains = 0;             // draws of the spin under way, rejected ones included
    bool m_recallWanted = false;      // F2 came during a spin or a gamble
    std::vector<void (MainWindow::*)()> m_deferred;
};

} // namespace morvessa
