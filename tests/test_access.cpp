// The game without a mouse and without sight, short of a bus: an
// announcement changes nothing a player sees or tabs to and reads as a
// notification named by its text; every control and meter has a name; Tab
// follows the cabinet's rows, Return presses the focused button, the ring
// shows only for the keyboard; wins and refusals are spoken; Escape closes
// the secondary windows, none of which offers a maximize. (On the real bus
// and a real X server: a11y/ and keys/; on Wayland: wayland/.)

#include "engine/money.h"
#include "players/record.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "ui/shared/announcer.h"
#include "ui/shared/cabinetbutton.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/windows/optionswindow.h"

#include <QAccessible>
#include <algorithm>
#include <functional>
#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace morvessa;
using morvessa::test::control;

namespace {

struct Loaded {
    test::FakePlatform platform;
    MachineState state;
    Artwork art;
    MainWindow window{platform, state, art};
    explicit Loaded(int credit = 0)
    {
        platform.settings().write("player1", keys::bank, std::to_string(credit));
        if (!window.Form_Load())
            qFatal("load failed");
    }
    // Shown and active, so that keys and focus behave as for a player.
    void showActive()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("window not active");
    }
    Announcer& announcer() const
    {
        auto* a = window.findChild<Announcer*>(QStringLiteral("announcer"));
        if (!a)
            qFatal("no announcer");
        return *a;
    }
    // What a screen reader was told last, unasked: the text announced last,
    // on a note in view to the bus and named by it.
    QString spoken() const
    {
        const QString last = announcer().lastText();
        for (auto* note : window.findChildren<QWidget*>(QStringLiteral("announcement")))
            if (note->isVisible() && QAccessible::queryAccessibleInterface(note)->text(QAccessible::Name) == last)
                return last;
        return QString();
    }
    // What was announced since `from` announcements were made.
    QStringList spokenSince(qsizetype from) const { return announcer().history().mid(from); }
    qsizetype announced() const { return announcer().history().size(); }
    // The key as the player types it: to whatever has the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        // A secondary window open takes the keys, focused or not.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && target->window() != modal)
            target = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(target, k, mods);
    }
    // Tab, as the player does, until the control `name` has the focus.
    void tabTo(const QString& name)
    {
        for (int i = 0; i < 40 && focusName() != name; ++i)
            key(Qt::Key_Tab);
        if (focusName() != name)
            qFatal("Tab never reaches %s", qPrintable(name));
    }
    static QString focusName()
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
};

QString nameOf(QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); }

QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

QStringList walk(Loaded& g, Qt::Key key, Qt::KeyboardModifiers mods, int steps)
{
    QStringList seen;
    for (int i = 0; i < steps; ++i) {
        g.key(key, mods);
        seen << focusName();
    }
    return seen;
}

QWidget* openSecondary(Loaded& g, const char* menu)
{
    control<QAction>(g.window, QString::fromLatin1(menu))->trigger();
    QWidget* w = QApplication::activeModalWidget();
    if (w) {
        w->activateWindow();
        // Keys sent to a window that is not active go nowhere.
        if (!QTest::qWaitForWindowActive(w))
            qFatal("secondary window not active");
    }
    return w;
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT
private slots:
    void announcementIsUnseenAndNamed();
    void mainWindowOffersNoMaximize();
    void controlsAreNamed_data();
    void controlsAreNamed();
    void everyButtonAndMeterHasAName();
    void metersAndMarkersFollowTheGame();
    void tabFollowsTheRows();
    void keysOnTheCabinet_data();
    void keysOnTheCabinet();
    void ringOnlyForTheKeyboard();
    void spinAndGambleByKeyboardAreSpoken();
    void secondaryWindowsCloseOnEscape_data();
    void secondaryWindowsCloseOnEscape();
    void optionsByKeyboard();
    void menuByArrowsAndReturn();
    void screenSwitchOfferedAndRefusalTold();
    void everyEventSpokenOnce();
    void autoplayStartAndStopSpoken();
    void choiceReadsAsChecked();
    void reelsReadOnDemand();
    void spokenNotesLeaveTheWindow();
    void optionsReadByTheirLabels();
};

void TestAccess::announcementIsUnseenAndNamed()
{
    Loaded game;
    MainWindow& window = game.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage before = window.grab().toImage();
    QWidget* focused = QApplication::focusWidget();

    Announcer announcer(&window);
    announcer.announce(QStringLiteral("You won $ 1.25"));
    QCOMPARE(window.grab().toImage(), before);
    QCOMPARE(QApplication::focusWidget(), focused);

    // The game's own announcer has said nothing: the one note shown is this
    // announcer's.
    QWidget* note = nullptr;
    for (auto* n : window.findChildren<QWidget*>(QStringLiteral("announcement")))
        if (n->isVisible()) {
            QVERIFY(!note);
            note = n;
        }
    QVERIFY(note);
    QVERIFY(note->isVisible());
    QCOMPARE(note->focusPolicy(), Qt::NoFocus);
    QVERIFY(note->testAttribute(Qt::WA_TransparentForMouseEvents));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(note);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Notification);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("You won $ 1.25"));

    // Tab goes round the window's own controls, never to the announcement.
    window.activateWindow();
    control<QPushButton>(window, QStringLiteral("play"), 1)->setFocus();
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        QVERIFY(QApplication::focusWidget() != note);
    }
}

void TestAccess::mainWindowOffersNoMaximize()
{
    Loaded game;
    const MainWindow& window = game.window;
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Offscreen is not Wayland: the size is fixed.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.minimumSize().width(), 811);
}

void TestAccess::controlsAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("described");
    const auto row = [](const char* c, const char* n, bool d) {
        QTest::newRow(c) << QString::fromLatin1(c) << QString::fromLatin1(n) << d;
    };
    row("payline1", "Play 1 line", false);
    row("payline4", "Play 15 lines", false);
    row("payline5", "Play 25 lines", true); // the current choice
    row("play1", "Bet 1 coin per line and spin", true);
    row("play4", "Bet 5 coins per line and spin", false);
    row("play6", "Bet 20 coins per line and spin", false);
    row("autoplayon", "Autoplay on", true);
    row("autoplayoff", "Autoplay off", true);
    row("COINSIN", "Insert a coin", true);
    row("notes", "Insert a note", true);
    row("doublebutton", "Double up", true);
    row("Btnreturn2game", "Return to the game", true);
    row("betred", "Red", true);
    row("cancelbet", "Take win", true);
    row("betblack", "Black", true);
    row("suitbet1", "Hearts", true);
    row("suitbet2", "Clubs", true);
    row("suitbet3", "Diamonds", true);
    row("suitbet4", "Spades", true);
    row("lin7", "Line 7, played", false);
    row("lin26", "Line 1, played", false);
    row("pannomoney", "Not enough credit !", true);
    row("Lblcredit", "Credit $ 3.65", false);
    row("PANELBANK", "Credit 365 coins", false);
    row("LABWIN", "Win", false);
}

void TestAccess::controlsAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(bool, described);
    Loaded g(365);
    QObject* c = test::control<QWidget>(g.window, control);
    QCOMPARE(nameOf(c), name);
    QCOMPARE(!QAccessible::queryAccessibleInterface(c)->text(QAccessible::Description).isEmpty(), described);
}

void TestAccess::everyButtonAndMeterHasAName()
{
    Loaded g(365);
    for (auto* b : g.window.findChildren<QPushButton*>())
        QVERIFY2(!nameOf(b).trimmed().isEmpty(), qPrintable(b->objectName()));
    for (const char* m : {"Lblcredit", "PANELBANK", "lblwin", "LABWIN", "lbllast2", "lbllast"})
        QVERIFY2(!nameOf(control<QLabel>(g.window, QString::fromLatin1(m))).isEmpty(), m);
}

void TestAccess::metersAndMarkersFollowTheGame()
{
    Loaded g(1000);
    g.window.payline_Click(1);
    QCOMPARE(nameOf(control<QLabel>(g.window, "lin", 1)), QStringLiteral("Line 1, played"));
    QCOMPARE(nameOf(control<QLabel>(g.window, "lin", 7)), QStringLiteral("Line 7, not played"));
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    g.window.play_Click(1);
    QCOMPARE(g.state.gamesPlayed, 1);
    QCOMPARE(nameOf(control<QLabel>(g.window, "lbllast")), QStringLiteral("Last Bet 1 coin"));
    QCOMPARE(nameOf(control<QLabel>(g.window, "lbllast2")), QStringLiteral("Last Bet $ 0.01"));
    const QString credit = QString::fromStdString(moneyText(g.state.creditCoins));
    QCOMPARE(nameOf(control<QLabel>(g.window, "Lblcredit")), QStringLiteral("Credit ") + credit);
    QCOMPARE(nameOf(control<QLabel>(g.window, "LABWIN")), QStringLiteral("Win No Win"));
    g.window.clearCreditMeters();
    QCOMPARE(nameOf(control<QLabel>(g.window, "PANELBANK")), QStringLiteral("Credit"));
}

void TestAccess::tabFollowsTheRows()
{
    Loaded g;
    g.showActive();
    control<QPushButton>(g.window, "doublebutton")->setEnabled(true);
    g.tabTo(QStringLiteral("payline1"));
    const QStringList rows = {"payline1", "payline2",   "payline3", "payline4", "payline5",
                              "play1",    "play2",      "play3",    "play4",    "play5",
                              "play6",    "autoplayon", "COINSIN",  "notes",    "doublebutton"};
    QCOMPARE(walk(g, Qt::Key_Tab, Qt::NoModifier, 15), rows.mid(1) + QStringList{"payline1"});
    QStringList back = rows;
    std::reverse(back.begin(), back.end());
    QCOMPARE(walk(g, Qt::Key_Backtab, Qt::ShiftModifier, 14), back.mid(0, 14));
}

void TestAccess::keysOnTheCabinet_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("credit");
    QTest::addColumn<int>("games");
    // Credit 1000, 25 lines, bet 1: a spin takes 25 before its win.
    QTest::newRow("Return on Play 5") << "payline2" << int(Qt::Key_Return) << 5 << 1000 << 0;
    QTest::newRow("Enter on COINS") << "COINSIN" << int(Qt::Key_Enter) << 25 << 1025 << 0;
    QTest::newRow("Return on the note") << "notes" << int(Qt::Key_Return) << 25 << 51000 << 0;
    QTest::newRow("Return on Bet 2") << "play2" << int(Qt::Key_Return) << 25 << -1 << 1;
    QTest::newRow("Space on the note spins") << "notes" << int(Qt::Key_Space) << 25 << -1 << 1;
    QTest::newRow("Space on Play 1 spins") << "payline1" << int(Qt::Key_Space) << 25 << -1 << 1;
    QTest::newRow("a letter does nothing") << "play3" << int(Qt::Key_A) << 25 << 1000 << 0;
}

void TestAccess::keysOnTheCabinet()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, lines);
    QFETCH(int, credit);
    QFETCH(int, games);
    Loaded g(1000);
    g.showActive();
    g.tabTo(focus);
    g.key(static_cast<Qt::Key>(key));
    QCOMPARE(g.state.linesPlayed, lines);
    QCOMPARE(g.state.gamesPlayed, games);
    QCOMPARE(g.state.amountInvested, credit > 1000 ? credit - 1000 : 0);
    if (credit >= 0)
        QCOMPARE(g.state.creditCoins, credit);
    else
        QCOMPARE(g.state.creditCoins, 1000 - g.state.totalBet() + g.state.spinWin);
    QVERIFY(control<QPushButton>(g.window, "autoplayon")->isEnabled());
    // The keys leave the keyboard where it was.
    QCOMPARE(focusName(), focus);
}

void TestAccess::ringOnlyForTheKeyboard()
{
    Loaded g;
    g.showActive();
    auto* button = control<CabinetButton>(g.window, "payline", 3);
    const QImage plain = button->grab().toImage();
    // By the mouse or from code: the face exactly as drawn.
    button->setFocus(Qt::MouseFocusReason);
    QVERIFY(button->hasFocus());
    QCOMPARE(button->grab().toImage(), plain);
    g.tabTo(QStringLiteral("payline2"));
    g.key(Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    const QImage ringed = button->grab().toImage();
    QVERIFY(ringed != plain);
    const int dpr = qRound(ringed.devicePixelRatio());
    QCOMPARE(ringed.pixelColor(2 * dpr, button->height() / 2 * dpr), CabinetButton::kRingGold);
    QCOMPARE(ringed.pixelColor(button->width() / 2 * dpr, 1 * dpr), CabinetButton::kRingGold);
    // Inside the ring the face is untouched.
    const QRect inside(4 * dpr, 4 * dpr, (button->width() - 8) * dpr, (button->height() - 8) * dpr);
    QCOMPARE(ringed.copy(inside), plain.copy(inside));
    g.key(Qt::Key_Tab);
    QCOMPARE(button->grab().toImage(), plain);
}

void TestAccess::spinAndGambleByKeyboardAreSpoken()
{
    Loaded g(1000);
    g.showActive();
    // A refused bet: too little credit for 25 lines at 20.
    g.tabTo(QStringLiteral("play6"));
    g.state.creditCoins = 100;
    g.key(Qt::Key_Return);
    QCOMPARE(g.spoken(), QStringLiteral("Not enough credit !"));
    g.state.creditCoins = 1000;

    g.platform.stopsForSpin({1, 8, 2, 2, 2}); // two scatters: twice the total bet
    g.platform.draws.push_back(0.0);          // the payout control lets it stand
    g.tabTo(QStringLiteral("play1"));
    g.key(Qt::Key_Return);
    QCOMPARE(g.state.spinWin, 50);
    QCOMPARE(g.spoken(), QStringLiteral("You won $ 0.5: two scatters"));
    // The keyboard is where it was before the spin disabled the button.
    QCOMPARE(focusName(), QStringLiteral("play1"));
    QVERIFY(control<CabinetButton>(g.window, "play", 1)->ringShown());

    // Double UP by Return: the first guess takes the focus, ringed.
    g.tabTo(QStringLiteral("doublebutton"));
    g.key(Qt::Key_Return);
    auto* red = control<CabinetButton>(g.window, "betred");
    QVERIFY(red->isVisible());
    QCOMPARE(QApplication::focusWidget(), red);
    QVERIFY(red->ringShown());
    QCOMPARE(walk(g, Qt::Key_Tab, Qt::NoModifier, 2), (QStringList{"cancelbet", "betblack"}));
    g.key(Qt::Key_Backtab, Qt::ShiftModifier);
    g.key(Qt::Key_Backtab, Qt::ShiftModifier);
    g.platform.draws.push_back(0.1); // the first card: the ace of hearts
    g.key(Qt::Key_Return);
    QCOMPARE(g.spoken(), QStringLiteral("Ace of hearts, red: gamble won, $ 1 at risk"));
    QCOMPARE(nameOf(control<QPushButton>(g.window, "historypic", 1)), QStringLiteral("Past card: Hearts"));
    g.key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("cancelbet"));
    g.key(Qt::Key_Return);
    QCOMPARE(g.spoken(), QStringLiteral("Win taken, $ 1"));
    QCOMPARE(g.state.creditCoins, 1000 - 25 + 100);

    // Another win, gambled and lost on black.
    g.platform.stopsForSpin({1, 8, 2, 2, 2});
    g.platform.draws.push_back(0.0);
    g.tabTo(QStringLiteral("play1"));
    g.key(Qt::Key_Return);
    g.tabTo(QStringLiteral("doublebutton"));
    g.key(Qt::Key_Return);
    g.key(Qt::Key_Tab);
    g.key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("betblack"));
    g.platform.draws.push_back(0.1);
    g.key(Qt::Key_Return);
    QCOMPARE(g.spoken(), QStringLiteral("Ace of hearts, red: gamble lost, no win"));
}

void TestAccess::secondaryWindowsCloseOnEscape_data()
{
    QTest::addColumn<QString>("menu");
    QTest::newRow("options") << "mnuplayer";
    QTest::newRow("pay table") << "mnuptble";
    QTest::newRow("about") << "mnuabout";
}

void TestAccess::secondaryWindowsCloseOnEscape()
{
    QFETCH(QString, menu);
    Loaded g(500);
    g.showActive();
    QWidget* w = openSecondary(g, menu.toLatin1().constData());
    QVERIFY(w);
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    g.state.creditCoins = 777; // what the options window's close saves
    g.key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(test::takesInput(g.window));
    if (menu == QLatin1String("mnuplayer"))
        QCOMPARE(g.platform.settings().read("player1", keys::bank), std::string("777"));
}

void TestAccess::menuByArrowsAndReturn()
{
    Loaded g;
    g.showActive();
    g.tabTo(QStringLiteral("play1"));
    // Alt alone puts the keyboard in the menu bar, on its first item.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    auto* bar = g.window.menuBar();
    QTRY_VERIFY(bar->activeAction());
    QCOMPARE(bar->activeAction()->objectName(), QStringLiteral("mnuabout"));
    g.key(Qt::Key_Right);
    QCOMPARE(bar->activeAction()->objectName(), QStringLiteral("mnuptble"));
    g.key(Qt::Key_Return);
    QWidget* pays = QApplication::activeModalWidget();
    QVERIFY(pays);
    QCOMPARE(pays->objectName(), QStringLiteral("morvessapays"));
    pays->close();
}

void TestAccess::optionsByKeyboard()
{
    Loaded g;
    g.showActive();
    auto* o = qobject_cast<OptionsWindow*>(openSecondary(g, "mnuplayer"));
    QVERIFY(o);
    QVERIFY(o->Text1->isReadOnly());
    QStringList seen;
    for (int i = 0; i < 40; ++i) {
        g.key(Qt::Key_Tab);
        seen << focusName();
    }
    QVERIFY(!seen.contains(QStringLiteral("Text1")));
    // Tab stops once in each group of options, at its selection; the arrows
    // go through the group.
    for (const char* c : {"player1", "machine1", "btnokplayer", "Btndeletedetails", "wincounter1", "sounds1",
                          "setspeed0", "Amtpayout0", "cmdorigonal"})
        QVERIFY2(seen.contains(QString::fromLatin1(c)), qPrintable(seen.join(QLatin1Char(' '))));
    // A player switched by keys alone, down to the last slot and back.
    control<QRadioButton>(*o, "machine", 1)->setFocus(Qt::TabFocusReason);
    for (int slot = 2; slot <= 6; ++slot) {
        g.key(Qt::Key_Down);
        QCOMPARE(g.state.playerSlot, std::to_string(slot));
    }
    g.key(Qt::Key_Up);
    QCOMPARE(g.state.playerSlot, std::string("5"));
    g.key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(test::takesInput(g.window));
}

void TestAccess::screenSwitchOfferedAndRefusalTold()
{
    Loaded g;
    g.showActive();
    auto* o = qobject_cast<OptionsWindow*>(openSecondary(g, "mnuplayer"));
    QVERIFY(!o->cmdlargescreen->isEnabled());
    o->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    g.platform.screenSwitchAvailable = true;
    g.platform.screenSwitchRefused = true;
    o = qobject_cast<OptionsWindow*>(openSecondary(g, "mnuplayer"));
    QVERIFY(o->cmdlargescreen->isEnabled());
    o->cmdlargescreen->click();
    QCOMPARE(g.platform.setScreenCalls, 1);
    QCOMPARE(g.platform.messages.size(), std::size_t(1));
    QCOMPARE(g.platform.messages.front().title, QStringLiteral("Slots_Morvessa"));
    QCOMPARE(g.platform.screen, QSize(1024, 768));
}

namespace {

// The player's click on a control of the main window, by its design name.
void click(Loaded& g, const char* name, int index = 0)
{
    auto* b = index ? control<QPushButton>(g.window, QString::fromLatin1(name), index)
                    : control<QPushButton>(g.window, QString::fromLatin1(name));
    QVERIFY2(b->isVisible() && b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

bool onANote(QWidget* w) { return w && w->objectName() == QLatin1String("announcement"); }

} // namespace

void TestAccess::everyEventSpokenOnce()
{
    Loaded g(1000);
    g.showActive();
    g.tabTo(QStringLiteral("play1"));
    struct Step {
        const char* what;
        std::function<void()> act;
        QString said;
    };
    const std::vector<Step> steps = {
        {"coin", [&] { click(g, "COINSIN"); }, "Credit $ 10.25"},
        {"line choice", [&] { click(g, "payline", 1); }, "1 line, 1 coin a line: $ 0.01 a spin"},
        {"losing spin",
         [&] {
             g.platform.stopsForSpin({3, 3, 3, 3, 3});
             click(g, "play", 1);
         },
         "No win"},
        {"winning spin",
         [&] {
             g.platform.stopsForSpin({1, 8, 2, 2, 2}); // two scatters: twice the bet
             g.platform.draws.push_back(0.0);          // the payout control lets it stand
             click(g, "play", 1);
         },
         "You won $ 0.02: two scatters"},
        {"double up", [&] { click(g, "doublebutton"); },
         "Double up: $ 0.02 at risk. Red or black doubles it, a suit makes it four times"},
        {"red, won",
         [&] {
             g.platform.draws.push_back(0.1); // hearts
             click(g, "betred");
         },
         "Ace of hearts, red: gamble won, $ 0.04 at risk"},
        {"black, won",
         [&] {
             g.platform.draws.push_back(0.9); // spades
             click(g, "betblack");
         },
         "Ace of spades, black: gamble won, $ 0.08 at risk"},
        {"hearts, lost",
         [&] {
             g.platform.draws.push_back(0.6); // diamonds
             click(g, "suitbet", 1);
         },
         "Ace of diamonds, red: gamble lost, no win"},
        {"a note", [&] { click(g, "notes"); }, "Credit $ 510.23"},
    };
    for (const Step& step : steps) {
        const qsizetype before = g.announced();
        step.act();
        QCOMPARE(g.spokenSince(before), QStringList{step.said});
        QCOMPARE(g.spoken(), step.said);
        QVERIFY2(!onANote(QApplication::focusWidget()), step.what);
    }
    QCOMPARE(g.state.creditCoins, 1000 + 25 - 1 - 1 + 2 - 2 + 50000);
}

void TestAccess::autoplayStartAndStopSpoken()
{
    Loaded g(0); // no credit: the first press is refused and autoplay ends
    g.showActive();
    // The autoplay notice is answered by the test's platform.
    const qsizetype before = g.announced();
    click(g, "autoplayon");
    QCOMPARE(g.spokenSince(before),
             (QStringList{QStringLiteral("Autoplay on"), QStringLiteral("Not enough credit !"),
                          QStringLiteral("Autoplay off")}));
    // A refusal without autoplay running says nothing of autoplay.
    const qsizetype again = g.announced();
    click(g, "play", 2);
    QCOMPARE(g.spokenSince(again), QStringList{QStringLiteral("Not enough credit !")});
}

void TestAccess::choiceReadsAsChecked()
{
    Loaded g(1000);
    g.showActive();
    const auto checkedOnes = [&] {
        QStringList on;
        for (const char* row : {"payline", "play"})
            for (int i = 1; i <= (row[1] == 'a' ? 5 : 6); ++i) {
                auto* b = control<QPushButton>(g.window, QString::fromLatin1(row), i);
                const QAccessible::State st = QAccessible::queryAccessibleInterface(b)->state();
                if (!st.checkable)
                    return QStringList{QStringLiteral("not checkable: ") + b->objectName()};
                if (st.checked)
                    on << b->objectName();
                // Said as the keyboard lands on it, as the state is not.
                const QString described = QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description);
                if (st.checked != (described == CabinetButton::kChosen))
                    return QStringList{QStringLiteral("described: ") + b->objectName() + QLatin1Char(' ') + described};
            }
        return on;
    };
    QCOMPARE(checkedOnes(), (QStringList{"payline5", "play1"}));
    auto* play3 = control<QPushButton>(g.window, "play", 3);
    auto* payline2 = control<QPushButton>(g.window, "payline", 2);
    const QImage face3 = play3->grab().toImage();
    const QImage face2 = payline2->grab().toImage();
    click(g, "payline", 2);
    g.platform.stopsForSpin({3, 3, 3, 3, 3});
    click(g, "play", 3);
    QCOMPARE(g.state.gamesPlayed, 1);
    QCOMPARE(checkedOnes(), (QStringList{"payline2", "play3"}));
    // Chosen or not, the faces are the same pixels.
    g.window.setFocus();
    QCOMPARE(play3->grab().toImage(), face3);
    QCOMPARE(payline2->grab().toImage(), face2);
    // Still the button a reader presses.
    QCOMPARE(QAccessible::queryAccessibleInterface(play3)->role(), QAccessible::Button);
    QVERIFY(QAccessible::queryAccessibleInterface(play3)->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

void TestAccess::reelsReadOnDemand()
{
    Loaded g(1000);
    g.showActive();
    auto* area = control<QLabel>(g.window, "reelarea");
    QCOMPARE(area->focusPolicy(), Qt::NoFocus);
    QCOMPARE(nameOf(area),
             QStringLiteral("Reels. Top row: Ten, King, Vase, Scatter, King. "
                            "Middle row: Scatter, Ten, Scatter, Temple, Ten. "
                            "Bottom row: Jack, Wild, Ten, Horseman, Vase"));
    // It draws nothing: the cabinet is the same without it.
    const QImage with = g.window.grab().toImage();
    area->hide();
    const QImage without = g.window.grab().toImage();
    area->show();
    QCOMPARE(with, without);

    g.platform.stopsForSpin({1, 1, 10, 22, 1});
    g.platform.draws.push_back(0.0);
    g.tabTo(QStringLiteral("play1"));
    g.key(Qt::Key_Space);
    QCOMPARE(g.state.gamesPlayed, 1);
    const QString reels = QStringLiteral("Reels. Top row: Scatter, Ten, Owl Coin, Queen, Ten. "
                                         "Middle row: Jack, Wild, Wild, Vase, Vase. "
                                         "Bottom row: King, Horseman, Discus Thrower, Owl Coin, King");
    QCOMPARE(nameOf(area), reels);
    // F4 speaks them, once, after where the player stands, and moves no
    // money and no focus.
    const auto credit = g.state.creditCoins;
    const qsizetype before = g.announced();
    QWidget* focused = QApplication::focusWidget();
    g.key(Qt::Key_F4);
    QCOMPARE(g.spokenSince(before),
             QStringList{QStringLiteral("Credit $ %1, last win $ %2, bet $ 0.25 a spin. ")
                             .arg(QString::fromStdString(moneyText(credit)).mid(2),
                                  QString::fromStdString(moneyText(g.state.spinWin)).mid(2))
                         + reels});
    QCOMPARE(g.state.creditCoins, credit);
    QCOMPARE(g.state.gamesPlayed, 1);
    QCOMPARE(QApplication::focusWidget(), focused);
    // During the next spin the last result is gone: F4 says the reels turn.
    QStringList duringSpin;
    g.platform.onProcessEvents = [&](int) {
        if (duringSpin.isEmpty() && g.window.mode().phase() == WindowMode::Phase::Spinning) {
            const qsizetype at = g.announced();
            g.key(Qt::Key_F4);
            duringSpin = g.spokenSince(at);
        }
    };
    g.platform.stopsForSpin({1, 1, 10, 22, 1});
    g.platform.draws.push_back(0.0);
    g.key(Qt::Key_Space);
    g.platform.onProcessEvents = nullptr;
    QCOMPARE(duringSpin.size(), qsizetype(1));
    QVERIFY2(duringSpin.front().endsWith(QStringLiteral(". Reels. Spinning")), qPrintable(duringSpin.front()));
    // Tab never stops on the reel area or on a note.
    for (int i = 0; i < 40; ++i) {
        g.key(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != area);
        QVERIFY(!onANote(QApplication::focusWidget()));
    }
}

void TestAccess::spokenNotesLeaveTheWindow()
{
    Loaded g(1000);
    g.showActive();
    click(g, "COINSIN");
    QCOMPARE(g.spoken(), QStringLiteral("Credit $ 10.25"));
    // Once heard, the note goes: a reader walking the window later finds
    // no old announcement in it.
    QTRY_COMPARE_WITH_TIMEOUT(g.spoken(), QString(), Announcer::kShownMs + 2000);
    for (auto* note : g.window.findChildren<QWidget*>(QStringLiteral("announcement")))
        QVERIFY(!note->isVisible());
}

void TestAccess::optionsReadByTheirLabels()
{
    Loaded g;
    g.showActive();
    auto* o = qobject_cast<OptionsWindow*>(openSecondary(g, "mnuplayer"));
    QVERIFY(o);
    // The name box reads by its prompt; what is drawn stays the design's.
    QVERIFY2(nameOf(o->player1).startsWith(QStringLiteral("Input Player Name")), qPrintable(nameOf(o->player1)));
    QCOMPARE(o->Framemain->title(), QStringLiteral("Morvessa"));
    // The slots' group is named for them, not by the game's name again.
    QAccessibleInterface* slot = QAccessible::queryAccessibleInterface(o->machine(1));
    QCOMPARE(slot->parent()->text(QAccessible::Name), QStringLiteral("Players"));
    QCOMPARE(slot->text(QAccessible::Description), QStringLiteral("Player slot 1"));
    // The win counter's buttons show a caption only when chosen; both are named.
    QCOMPARE(nameOf(o->wincounter(1)), QStringLiteral("Win counter on"));
    QCOMPARE(nameOf(o->wincounter(2)), QStringLiteral("Win counter off"));

    // A name typed and entered is confirmed, once.
    auto* told = o->findChild<Announcer*>(QStringLiteral("announcer"));
    QVERIFY(told);
    o->player1->setFocus();
    QTest::keyClicks(o->player1, QStringLiteral("zoe"));
    QTest::keyClick(o->player1, Qt::Key_Return);
    QCOMPARE(g.state.currentPlayer, std::string("zoe"));
    QCOMPARE(told->history(), QStringList{QStringLiteral("Name saved: ZOE")});
    o->close();
}

QTEST_MAIN(TestAccess)
#include "test_access.moc"
