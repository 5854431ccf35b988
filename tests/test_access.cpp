// The game without a mouse and without sight, short of a bus: an
// announcement changes nothing a player sees or tabs to and reads as a
// notification named by its text; every control and meter has a name; Tab
// follows the cabinet's rows, Return presses the focused button, the ring
// shows only for the keyboard; wins and refusals are spoken; Escape closes
// the secondary windows, none of which offers a maximize. (On the real bus
// and a real X server: a11y/ and keys/; on Wayland: wayland/.)

#include "engine/money.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "ui/announcer.h"
#include "ui/cabinetbutton.h"
#include "ui/mainwindow.h"
#include "ui/optionswindow.h"

#include <QAccessible>
#include <algorithm>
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
        platform.settings().write("player1", "bank", std::to_string(credit));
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
    // What a screen reader was told last, unasked.
    QString spoken() const
    {
        const auto notes = window.findChildren<QWidget*>(QStringLiteral("announcement"));
        if (notes.size() != 1 || !notes.front()->isVisible())
            return QString();
        return QAccessible::queryAccessibleInterface(notes.front())->text(QAccessible::Name);
    }
    // The key as the player types it: to whatever has the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        // A secondary window open takes the keys, focused or not.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && target->window() != modal)
            target = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(target, k, mods);
    }
    // Focus on the control `name` as Tab would bring it.
    void tabTo(const QString& name) { control<QWidget>(window, name)->setFocus(Qt::TabFocusReason); }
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

    // The game's own announcer came first; this one's note is the last.
    auto* note = window.findChildren<QWidget*>(QStringLiteral("announcement")).last();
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
    row("payline5", "Play 25 lines", false);
    row("play1", "Bet 1 coin per line and spin", false);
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
    const QStringList rows = {"payline1", "payline2", "payline3", "payline4", "payline5", "play1",
                              "play2",    "play3",    "play4",    "play5",    "play6",    "autoplayon",
                              "COINSIN",  "notes",    "doublebutton"};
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

    g.platform.stopsForSpin({1, 8, 2, 2, 2});   // two scatters: twice the total bet
    g.platform.draws.push_back(0.0);            // the payout control lets it stand
    g.tabTo(QStringLiteral("play1"));
    g.key(Qt::Key_Return);
    QCOMPARE(g.state.spinWin, 50);
    QCOMPARE(g.spoken(), QStringLiteral("You won $ 0.5"));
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
    g.platform.draws.push_back(0.1);   // the first card: the ace of hearts
    g.key(Qt::Key_Return);
    QCOMPARE(g.spoken(), QStringLiteral("Gamble won, $ 1 at risk"));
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
    QCOMPARE(g.spoken(), QStringLiteral("Gamble lost, no win"));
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
    g.state.creditCoins = 777;   // what the options window's close saves
    g.key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(test::takesInput(g.window));
    if (menu == QLatin1String("mnuplayer"))
        QCOMPARE(g.platform.settings().read("player1", "bank"), std::string("777"));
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

QTEST_MAIN(TestAccess)
#include "test_access.moc"
