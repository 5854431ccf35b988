#pragma once

#include "engine/cabinetlook.h"
#include "engine/machinestate.h"
#include "engine/windowmode.h"
#include "gamble/gamble.h"
#include "platform/platform.h"
#include "ui/shared/artwork.h"
#include "ui/shared/bookkeeper.h"
#include "ui/cabinet/deferredinput.h"
#include "ui/cabinet/machine.h"
#include "ui/shared/soundbank.h"
#include "ui/shared/soundlistener.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QKeyEvent;

namespace morvessa {

class Announcer;
class Autoplay;
class ControlBar;
class GamblePanel;
class GambleSequence;
class JournalStore;
class MeterDisplay;
class MoneyIn;
class PaylineView;
class ReelView;
class SpinSequence;
class ViewerSequence;
class WinPresenter;

// The game's main window: the cabinet composed of its parts (control bar,
// meters, reels, paylines, gamble panel, win presenter), each owning its
// controls, and the sequences that drive them. The window keeps the menus,
// the load and the close, the keys, and the design's handler names as the
// entry points, each asking the mode first whether it takes the input.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Platform& platform, MachineState& state, Artwork& artwork, QWidget* parent = nullptr);
    ~MainWindow() override;
    Q_DISABLE_COPY_MOVE(MainWindow)

    // The window's load. False when the program must end at once (a screen
    // that is not 96 dpi); nothing has then been loaded or saved.
    bool Form_Load();
    bool IsScreenFontSmall();

    // Handlers.
    void play_Click(int index);
    // Autoplay's press of the bet button it holds disabled.
    void autoplayPress(int index);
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
    // table, about).
    void mnuplayer_Click();
    void mnuptble_Click();
    void mnuabout_Click();
    void Form_KeyPress(int keyAscii);

    // What the options window changes on the cabinet: the credit meters and
    // the caption after a change of player (name shown in capitals there),
    // the meters emptied by a reset, the boxes and Double UP as it closes.
    void showPlayer(bool capitals);
    void clearCreditMeters();
    void afterOptions();

    // The journal of every game; the game plays on without one.
    void setJournal(JournalStore* journal) { m_books.setJournal(journal); }
    // F2: the current player's last games, once no spin or gamble is under way.
    void openRecall();
    // A close asked for by the system (a signal, the session ending): run as
    // the close box, but never held up by a question.
    void endBySystem();
    // Runs a menu item now, or once the spin or guess in progress has its
    // result, so that the item never acts on half-booked money.
    void whenIdle(void (MainWindow::*item)());
    // The first bet button takes the keyboard focus, as at the load.
    void focusFirstBet();

    // Each menu item by its design name, and the group of the look it follows.
    struct MenuLook {
        const char* name;
        CabinetLook::Group group;
    };
    static constexpr std::array<MenuLook, 5> kMenuLooks{{{"Mnupaylines", CabinetLook::MenuViewer},
                                                         {"mnuplayer", CabinetLook::MenuOptions},
                                                         {"mnuabout", CabinetLook::MenuAbout},
                                                         {"mnuptble", CabinetLook::MenuPayTable},
                                                         {"mnuexit", CabinetLook::MenuExit}}};

    bool hasShutDown() const { return m_mode.down(); }
    bool endedBySystem() const { return m_mode.endedBySystem(); }
    const WindowMode& mode() const { return m_mode; }
    bool keyPreview() const { return m_mode.keyPreview(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QAction* menuItem(const char* name) const;
    void buildDesign();
    void buildMenus();
    void connectParts();
    // Puts the controls and the menus in the look of the mode: the one place
    // they change, called on every change of the mode.
    void applyMode();
    // The keyboard's focus by the look: on the control to use next where
    // the game moves to a new place, waiting on the cabinet while the look
    // takes its control away, and back on it once it is there again.
    void placeFocus(const CabinetLook& look);
    void parkFocus();
    QWidget* homeWidget(CabinetLook::Home home) const;
    void spin(int index);
    void guess(Guess guess);
    // Keys at the cabinet: Space, Return and Enter by the mode's rules.
    bool cabinetKey(const QKeyEvent& key);
    bool viewerKey(const QKeyEvent& key);
    // The ring shows while the player moves the focus by keyboard.
    void setKeyboardFocus(bool on);
    // Carries out what was put off while a handler was busy: menu items,
    // then a close, then F2.
    void afterHandler();
    void runShutdown();

    Platform& m_platform;
    MachineState& s;
    Artwork& m_art;
    SoundBank m_sounds;
    SoundListener m_listener;
    Machine m_machine;
    WindowMode& m_mode;  // the machine's
    Bookkeeper& m_books; // the machine's
    DeferredInput m_input;
    std::unique_ptr<PaylineView> m_lines;
    std::unique_ptr<ReelView> m_reels;
    std::unique_ptr<MeterDisplay> m_meters;
    std::unique_ptr<ControlBar> m_bar;
    std::unique_ptr<GamblePanel> m_panel;
    std::unique_ptr<WinPresenter> m_presenter;
    std::unique_ptr<Autoplay> m_autoplay;
    std::unique_ptr<SpinSequence> m_spin;
    std::unique_ptr<GambleSequence> m_gamble;
    std::unique_ptr<ViewerSequence> m_viewer;
    std::unique_ptr<MoneyIn> m_money;
    Announcer* m_announcer = nullptr; // the window's child
    QWidget* m_client = nullptr;      // the cabinet itself, where the focus waits
    // Where the game stands, as far as the focus cares.
    struct Place {
        bool viewer = false;
        bool gamble = false;
        bool autoplay = false;
        friend bool operator==(const Place&, const Place&) = default;
    };
    Place m_place;
    bool m_homeWanted = false;
    int m_viewerLine = 0;            // the line the viewer's arrows last drew, 0 for none
    QPointer<QWidget> m_focusParked; // the control whose focus waits on the cabinet
};

} // namespace morvessa
