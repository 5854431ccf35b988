#include "ui/cabinet/mainwindow.h"

#include "engine/cabinetlook.h"
#include "engine/spin.h"
#include "engine/spoken.h"
#include "engine/step.h"
#include "players/record.h"
#include "players/slots.h"
#include "ui/windows/aboutwindow.h"
#include "ui/shared/announcer.h"
#include "ui/cabinet/autoplay.h"
#include "ui/shared/cabinetbutton.h"
#include "ui/cabinet/controlbar.h"
#include "ui/shared/fixedframe.h"
#include "ui/cabinet/gamblepanel.h"
#include "ui/cabinet/gamblesequence.h"
#include "ui/shared/imagecontrol.h"
#include "ui/cabinet/meterdisplay.h"
#include "ui/cabinet/moneyin.h"
#include "ui/windows/optionswindow.h"
#include "ui/windows/outlookwindow.h"
#include "ui/cabinet/paylineview.h"
#include "ui/windows/paytablewindow.h"
#include "ui/windows/recallwindow.h"
#include "ui/cabinet/reelview.h"
#include "ui/cabinet/spinsequence.h"
#include "ui/shared/texts.h"
#include "ui/cabinet/viewersequence.h"
#include "ui/cabinet/winpresenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <array>
#include <optional>

namespace morvessa {

using Input = WindowMode::Input;

MainWindow::MainWindow(Platform& platform, MachineState& state, Artwork& artwork, QWidget* parent)
    : QMainWindow(parent)
    , m_platform(platform)
    , s(state)
    , m_art(artwork)
    , m_sounds(platform)
    , m_listener(m_sounds, state)
    , m_machine(platform, state, *this)
    , m_mode(m_machine.mode())
    , m_books(m_machine.books())
{
    setObjectName(QStringLiteral("morvessa"));
    buildDesign();
    connectParts();
    applyMode();
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    m_machine.disconnect(this);
}

// ---------------------------------------------------------------------------
// Composition

void MainWindow::buildDesign()
{
    setWindowTitle(texts::kDesignCaption);
    setWindowIcon(m_art.icon());
    QFont defaultFont(QStringLiteral("Comic Sans MS"));
    defaultFont.setPointSizeF(8.25);
    defaultFont.setBold(true);
    setFont(defaultFont);
    buildMenus();

    auto* client = new QWidget(this);
    m_client = client;
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(811, 602);
    setCentralWidget(client);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::white);
    client->setPalette(pal);
    client->setAutoFillBackground(true);

    // The cabinet picture is wider than the client area: clipped, never scaled.
    auto* background = new ImageControl(client);
    background->setPixmap(m_art.background());
    background->setGeometry(0, 0, 820, 595);

    // Made in stacking order: the payline segments beneath the reel windows,
    // the markers beside them, the meters and buttons, the gamble panel on top.
    m_lines = std::make_unique<PaylineView>(client, m_art);
    m_reels = std::make_unique<ReelView>(client, m_art);
    m_reels->setStanding([this] {
        std::int64_t bet = 0;
        step([&] { bet = s.totalBet(); });
        return QString::fromStdString(spoken::standing(s.creditCoins, s.spinWin, bet));
    });
    m_lines->buildMarkers(client);
    m_meters = std::make_unique<MeterDisplay>(client);
    m_bar = std::make_unique<ControlBar>(client, m_art);
    m_panel = std::make_unique<GamblePanel>(client, m_art);
    m_announcer = new Announcer(this);
    m_presenter = std::make_unique<WinPresenter>(this, m_machine, m_art, *m_reels, *m_lines);
    m_autoplay = std::make_unique<Autoplay>(this, m_machine, [this](int button) { autoplayPress(button); });
    m_spin = std::make_unique<SpinSequence>(m_machine, *m_reels, *m_lines, *m_presenter, *m_autoplay);
    m_gamble = std::make_unique<GambleSequence>(m_machine, *m_panel, *m_reels, *m_presenter);
    m_viewer = std::make_unique<ViewerSequence>(m_machine, *m_reels, *m_lines, *m_presenter, *m_autoplay);
    m_money = std::make_unique<MoneyIn>(m_machine, *m_lines, *m_reels, *this);

    // The frame is fixed: the window is exactly the client area and its menu.
    fixFrame(this, QSize(811, 602 + menuBar()->sizeHint().height()));
}

void MainWindow::buildMenus()
{
    struct Item {
        const char* name;
        const char* text;
        void (MainWindow::*handler)();
    };
    // Every item has its key with Alt: the letters the others leave free.
    const std::array<Item, 5> items{{{"mnuabout", "&about", &MainWindow::mnuabout_Click},
                                     {"mnuptble", "&Paytable", &MainWindow::mnuptble_Click},
                                     {"Mnupaylines", "Pay&Lines", &MainWindow::Mnupaylines_Click},
                                     {"mnuplayer", "&Options", &MainWindow::mnuplayer_Click},
                                     {"mnuexit", "&exit", &MainWindow::mnuexit_Click}}};
    for (const Item& item : items) {
        QAction* action = menuBar()->addAction(QString::fromLatin1(item.text));
        action->setObjectName(QString::fromLatin1(item.name));
        // Exit is never put off: a close while a spin runs lands the reels
        // and ends autoplay, so the game ends with the spin under way.
        if (item.handler == &MainWindow::mnuexit_Click)
            connect(action, &QAction::triggered, this, &MainWindow::mnuexit_Click);
        else
            connect(action, &QAction::triggered, this, [this, handler = item.handler] { whenIdle(handler); });
    }
}

void MainWindow::connectParts()
{
    // What the machine says, to the parts that show it: the one place the
    // cabinet listens.
    const Machine* m = &m_machine;
    MeterDisplay* meters = m_meters.get();
    connect(m, &Machine::creditShown, this, [meters](std::int32_t c) { meters->showCredit(c); });
    connect(m, &Machine::bankShown, this, [meters](std::int32_t c) { meters->showBank(c); });
    connect(m, &Machine::totalBetShown, this, [meters](std::int32_t c) { meters->showTotalBet(c); });
    connect(m, &Machine::wonShown, this, [meters](std::int32_t c) { meters->showWon(c); });
    connect(m, &Machine::winTextShown, this, [meters](const QString& t) { meters->showWinText(t); });
    connect(m, &Machine::wonDollarsCleared, this, [meters] { meters->clearWonDollars(); });
    connect(m, &Machine::creditCleared, this, [meters] { meters->clearCredit(); });
    connect(m, &Machine::noMoneyShown, this, [meters](bool shown) { meters->showNoMoney(shown); });
    connect(m, &Machine::choiceShown, m_bar.get(), &ControlBar::markChoice);
    connect(m, &Machine::happened, this, [this](CabinetEvent e, int detail) {
        m_listener.heard(e, detail);
        if (const std::string words = spoken::news(e, s, detail); !words.empty())
            m_announcer->announce(words);
    });
    connect(m, &Machine::modeChanged, this, &MainWindow::applyMode);

    connect(m_bar.get(), &ControlBar::betPressed, this, &MainWindow::play_Click);
    connect(m_bar.get(), &ControlBar::linesPressed, this, &MainWindow::payline_Click);
    connect(m_bar.get(), &ControlBar::coinPressed, this, &MainWindow::COINSIN_Click);
    connect(m_bar.get(), &ControlBar::notePressed, this, &MainWindow::notes_Click);
    connect(m_bar.get(), &ControlBar::autoplayOnPressed, this, &MainWindow::autoplayon_Click);
    connect(m_bar.get(), &ControlBar::autoplayOffPressed, this, &MainWindow::autoplayoff_Click);
    connect(m_bar.get(), &ControlBar::doubleUpPressed, this, &MainWindow::doublebutton_Click);
    connect(m_bar.get(), &ControlBar::returnPressed, this, &MainWindow::Btnreturn2game_Click);
    connect(m_panel.get(), &GamblePanel::guessed, this,
            [this](Guess g) { g == Guess::Red ? betred_Click() : betblack_Click(); });
    connect(m_panel.get(), &GamblePanel::suitPressed, this, &MainWindow::suitbet_Click);
    connect(m_panel.get(), &GamblePanel::takeWinPressed, this, &MainWindow::cancelbet_Click);
    connect(m_lines.get(), &PaylineView::markerHovered, this, &MainWindow::lin_MouseMove);
    connect(m_autoplay.get(), &Autoplay::due, this, &MainWindow::tmrautospin_Timer);
}

QAction* MainWindow::menuItem(const char* name) const
{
    return menuBar()->findChild<QAction*>(QString::fromLatin1(name));
}

void MainWindow::applyMode()
{
    if (m_mode.down())
        return; // nothing touches a widget once the window has shut down
    const CabinetLook look = cabinetLook(m_mode);
    using G = CabinetLook::Group;
    m_bar->show(look);
    m_panel->show(look);
    m_reels->setShown(look[G::Reels].shown);
    m_lines->show(look);
    for (const MenuLook& i : kMenuLooks) {
        QAction* item = menuItem(i.name);
        item->setEnabled(look[i.group].enabled);
        item->setVisible(look[i.group].shown);
    }
    placeFocus(look);
}

QWidget* MainWindow::homeWidget(CabinetLook::Home home) const
{
    using Home = CabinetLook::Home;
    switch (home) {
    case Home::None: return nullptr;
    case Home::FirstGuess: return m_panel->firstGuess();
    case Home::ViewerReturn: return findChild<QWidget*>(QStringLiteral("Btnreturn2game"));
    case Home::AutoplayOff: return findChild<QWidget*>(QStringLiteral("autoplayoff"));
    case Home::CurrentBet: return m_bar->bet(std::max(1, buttonOfBet(s.betPerLine)));
    }
    return nullptr;
}

void MainWindow::parkFocus()
{
    QWidget* focused = focusWidget();
    if (focused && focused != m_client && focused->window() == this)
        m_focusParked = focused;
    m_client->setFocus(Qt::OtherFocusReason);
}

void MainWindow::placeFocus(const CabinetLook& look)
{
    // The focus on a control the look takes away waits on the cabinet,
    // where no key presses anything, and comes back to that control once
    // it is there again (a spin's end, a key's handling done).
    const auto usable = [this](QWidget* w) { return w && w->isEnabled() && w->isVisibleTo(this); };
    if (QWidget* focused = focusWidget(); focused && focused->window() == this && focused != m_client
        && !usable(focused) && !qobject_cast<QMenuBar*>(focused))
        parkFocus();
    // A new place in the game (the gamble, the viewer, autoplay and their
    // ends) gives a player at the keyboard the control to use next there;
    // the end of autoplay gives every player the current bet.
    const Place place{m_mode.inViewer(), m_mode.gambleShown(), m_mode.autoplay()};
    if (place != m_place) {
        const bool autoplayEnded = m_place.autoplay && !place.autoplay;
        m_place = place;
        m_focusParked = nullptr;
        m_homeWanted = m_mode.keyboardFocus() || autoplayEnded;
    }
    if (m_homeWanted) {
        if (QWidget* home = homeWidget(look.home); usable(home)) {
            home->setFocus(Qt::OtherFocusReason);
            m_homeWanted = false;
            m_focusParked = nullptr;
        } else if (focusWidget() != m_client && !usable(focusWidget())) {
            parkFocus();
        }
        return;
    }
    if (m_focusParked && focusWidget() == m_client && usable(m_focusParked)) {
        m_focusParked->setFocus(Qt::OtherFocusReason);
        m_focusParked = nullptr;
    }
}

void MainWindow::focusFirstBet() { m_bar->bet(1)->setFocus(Qt::OtherFocusReason); }

// ---------------------------------------------------------------------------
// Load and shutdown

bool MainWindow::IsScreenFontSmall() { return m_platform.screenLogicalDpi() == 96; }

bool MainWindow::Form_Load()
{
    if (!IsScreenFontSmall()) {
        m_platform.messageBox(this, Platform::Icon::Information, Platform::Buttons::Ok, texts::kLargeFontsTitle,
                              texts::kLargeFontsText);
        return false;
    }
    move(0, 0);
    m_sounds.load();
    Store& store = m_platform.store();
    // What the game cannot read is rewritten at the first save: keep the
    // file as it was first, so nothing the player had is gone for good.
    const std::string damage = store.unparseable() ? std::string() : unreadableNumbers(store);
    if (store.unparseable() || !damage.empty()) {
        if (const auto copy = store.keepCopyAside(damage))
            m_platform.messageBox(
                this, Platform::Icon::Information, Platform::Buttons::Ok, texts::kGameTitle,
                texts::unreadableRecordText(QString::fromStdString(store.location()), QString::fromStdString(*copy)));
    }
    // An ending asked for during a box above: nothing was loaded, so
    // nothing may be saved.
    if (m_mode.endedBySystem())
        return false;
    m_books.openJournal();
    if (m_mode.endedBySystem())
        return false;
    loadStartRecord(store, s);
    m_books.recordLoaded();
    setWindowTitle(texts::playerCaption(QString::fromStdString(s.currentPlayer)));
    m_machine.showCredit();
    m_platform.setBusyCursor(false);
    s.linesPlayed = 25;
    s.betPerLine = 1;
    m_lines->setMarkers(s.linesPlayed);
    m_machine.tell(CabinetEvent::Started);
    move(0, 0);
    focusFirstBet();
    return true;
}

void MainWindow::mnuexit_Click()
{
    if (!m_mode.takes(Input::Exit))
        return;
    // The same sequence as the close box; closeEvent runs it once.
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_mode.busy()) {
        // A spin or a guess in progress settles its money before the record
        // is saved: the close is carried out once its handler has ended.
        // Autoplay ends here, so the spin under way is the last one.
        m_autoplay->stopTimer();
        m_mode.requestClose();
        event->ignore();
        return;
    }
    if (m_mode.gambleOpen()) {
        // The stake left the credit when the gamble opened; leaving the game
        // collects it, as the TAKE WIN button would.
        cancelbet_Click();
    }
    runShutdown();
    event->accept();
}

void MainWindow::endBySystem()
{
    m_mode.endBySystem();
    // A box open now (a question at closing, meters full, a notice) would
    // hold the ending until somebody clicks.
    m_platform.dismissMessages();
    // During the load the load itself stops; the window was never shown.
    if (m_books.loaded())
        close();
}

void MainWindow::whenIdle(void (MainWindow::*item)())
{
    if (!m_mode.takes(Input::MenuItem))
        return;
    if (m_mode.busy()) {
        m_input.defer([this, item] { (this->*item)(); });
        return;
    }
    (this->*item)();
}

void MainWindow::afterHandler()
{
    if (m_mode.busy())
        return;
    while (!m_mode.closeRequested())
        if (const auto item = m_input.next())
            item();
        else
            break;
    m_input.clear();
    if (m_mode.lifecycle() == WindowMode::Lifecycle::Closing) {
        close();
        return;
    }
    if (m_input.recallWanted() && !m_mode.gambleShown())
        openRecall();
}

void MainWindow::runShutdown()
{
    if (m_mode.down())
        return;
    m_mode.shutDown();
    m_machine.click();
    // Nothing is saved of a record that was never read.
    m_books.saveAtClose();
    m_platform.restoreScreen();
    m_presenter->stopAll();
    m_autoplay->stopTimer();
    m_platform.processEvents();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------
// Keyboard

namespace {

// Which input a press of each focusable control of the cabinet is, by the
// start of its name (a control array's names carry its index after it).
std::optional<Input> inputOf(const QObject* control)
{
    struct Named {
        const char* prefix;
        Input input;
    };
    static constexpr std::array<Named, 12> kInputs{{{"play", Input::Bet},
                                                    {"payline", Input::Lines},
                                                    {"autoplayon", Input::AutoplayOn},
                                                    {"autoplayoff", Input::AutoplayOff},
                                                    {"COINSIN", Input::Coin},
                                                    {"notes", Input::Note},
                                                    {"doublebutton", Input::DoubleUp},
                                                    {"betred", Input::Guess},
                                                    {"betblack", Input::Guess},
                                                    {"suitbet", Input::Guess},
                                                    {"cancelbet", Input::Collect},
                                                    {"Btnreturn2game", Input::ViewerReturn}}};
    const QString name = control->objectName();
    for (const Named& n : kInputs)
        if (name.startsWith(QLatin1String(n.prefix)))
            return n.input;
    return std::nullopt;
}

bool movesFocus(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right
        || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

void MainWindow::setKeyboardFocus(bool on)
{
    if (m_mode.keyboardFocus() == on)
        return;
    m_mode.setKeyboardFocus(on);
    setProperty(CabinetButton::kKeyboardFocus, on);
    if (QWidget* focused = focusWidget())
        focused->update();
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Qt hands the focus of a control that a state disables or hides to the
    // next one in the Tab chain, where Space or Return would press it: the
    // mode says where it goes instead.
    if (QWidget* focused = focusWidget(); focused && (!focused->isEnabled() || !focused->isVisibleTo(this))) {
        parkFocus();
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    if (type == QEvent::MouseButtonPress) {
        setKeyboardFocus(false);
        return QMainWindow::eventFilter(watched, event);
    }
    // Alt (or F10) takes the menus by keyboard: a player who opens one that
    // way is at the keyboard, and the focus follows the game for them.
    if (const auto* k = static_cast<QKeyEvent*>(event);
        type == QEvent::KeyPress && (k->key() == Qt::Key_Alt || k->key() == Qt::Key_F10))
        setKeyboardFocus(true);
    // A secondary window takes every key while it is open. The menu bar,
    // once Alt or F10 put the keyboard in it, keeps its own keys: arrows,
    // letters and Return choose among its items.
    if (QApplication::activeModalWidget() || qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget))
        return QMainWindow::eventFilter(watched, event);
    if (cabinetKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::cabinetKey(const QKeyEvent& key)
{
    const bool press = key.type() == QEvent::KeyPress;
    const QString text = key.text();
    // Space never reaches a control, whatever has the focus: a focused
    // button would take it as a press. It spins, where the mode lets it.
    if (key.key() == Qt::Key_Space || text == QLatin1String(" ")) {
        if (press && m_mode.accepts(Input::SpinKey))
            Form_KeyPress(' ');
        return true;
    }
    if (!press)
        return false;
    if (m_mode.inViewer() && viewerKey(key))
        return true;
    if (movesFocus(key.key())) {
        setKeyboardFocus(true);
        return false;
    }
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        // Return presses the focused control as a click would, where the
        // mode takes that control's input, and only for a player at the
        // keyboard: a mouse player's last click left the focus on a button
        // they never chose with a key.
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        if (m_mode.keyboardFocus() && button && !key.isAutoRepeat() && button->isEnabled() && button->isVisible())
            if (const auto input = inputOf(button); input && m_mode.takes(*input))
                button->click();
        return true;
    }
    if (key.key() == Qt::Key_F2) {
        // The last games show results, never a spin or a gamble half done.
        if (m_mode.busy() || !m_mode.accepts(Input::Recall)) {
            m_input.wantRecall(true);
            // A player who cannot see the panel would hear nothing at all.
            if (m_mode.gambleShown() && !key.isAutoRepeat())
                m_announcer->announce(texts::kRecallAfterGamble);
        } else {
            openRecall();
        }
        return true;
    }
    if (key.key() == Qt::Key_F3) {
        // The session outlook of this bet, between spins only; it changes nothing.
        if (m_mode.gambleShown() && !m_mode.busy() && !key.isAutoRepeat())
            m_announcer->announce(texts::kOutlookAfterGamble);
        if (!m_mode.busy() && m_mode.accepts(Input::Outlook))
            OutlookWindow::open(*this,
                                {s.linesPlayed, s.betPerLine, s.machinePay, s.creditCoins, s.reelSpeed,
                                 OutlookWindow::pathOf(m_books.journal()), slotNumber(s.playerSlot).value_or(0)},
                                m_art);
        return true;
    }
    if (text.size() != 1 || text.at(0).unicode() < 32)
        return false; // Escape and the like are not characters
    // Any other character changes nothing, whether the window previews it
    // or not.
    if (m_mode.keyPreview())
        Form_KeyPress(text.at(0).unicode());
    return true;
}

bool MainWindow::viewerKey(const QKeyEvent& key)
{
    // The viewer by keyboard: the arrows step over the lines, each drawn as
    // the pointer over its marker draws it, and spoken with the rows it
    // crosses; Escape leaves as the return bar does.
    const int k = key.key();
    if (k == Qt::Key_Escape) {
        if (m_mode.takes(Input::ViewerReturn))
            Btnreturn2game_Click();
        return true;
    }
    const bool back = k == Qt::Key_Left || k == Qt::Key_Up;
    if (!back && k != Qt::Key_Right && k != Qt::Key_Down)
        return false;
    setKeyboardFocus(true);
    if (!m_mode.takesMarker(1))
        return true;
    m_viewerLine = back ? (m_viewerLine <= 1 ? kLineCount : m_viewerLine - 1)
                        : (m_viewerLine >= kLineCount ? 1 : m_viewerLine + 1);
    lin_MouseMove(m_viewerLine);
    m_announcer->announce(spoken::payline(m_viewerLine));
    return true;
}

void MainWindow::Form_KeyPress(int keyAscii)
{
    // A key that comes while one is handled is dropped; autoplay's button
    // is off meanwhile, and the focus on it comes back once the key is done.
    if (m_mode.keyInHand())
        return;
    WindowMode::Busy key(m_mode, true);
    if (keyAscii == ' ')
        step([&] { m_bar->pressBet(buttonOfBet(s.betPerLine)); });
}

} // namespace morvessa
