// The pay-table and about windows on the main window: how each opens, that
// every way of closing gives the main window back, and the makers' link.

#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/game.h"
#include "support/topwindows.h"
#include "support/pixels.h"
#include "ui/windows/aboutwindow.h"
#include "ui/cabinet/mainwindow.h"
#include "ui/windows/optionswindow.h"
#include "ui/windows/paytablewindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <array>

using namespace morvessa;
using test::blockedBy;
using test::control;
using test::FakePlatform;
using test::openWindow;
using test::pixelDifference;
using test::takesInput;

namespace {

// Every test starts from this game: a soundOnOff value is written into player1's settings before
// load() reads them, and the sound and busy-cursor records are then emptied so that each test sees
// only what its own actions produce.
struct Game : test::Game {
    Game()
    {
        // Written before load(), because load() is where the game reads its settings; written
        // after it, the value would not reach this game.
        platform.settings().write("player1", keys::soundOnOff, "-1");
        load();
        // Without these two clears the sounds and cursor changes made while loading would stay in
        // the records, and the exact comparisons in aboutOpens, payTableOpens and link would fail.
        platform.sounds.clear();
        platform.busyCursor.clear();
    }
};

// Delivers the pending DeferredDelete events, so a window closed with deleteLater() is really
// destroyed and any QPointer to it becomes null before the test checks it.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The four ways the closing tests shut a secondary window, used as the data column of
// payTableCloses and aboutCloses.
enum class Closing { Button, CloseBox, Escape, Enter };

} // namespace

// Placed at global scope, outside the anonymous namespace, so that QTest::addColumn<Closing> and
// QFETCH can carry the enum as a metatype.
Q_DECLARE_METATYPE(Closing)

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void payTableOpens();
    // QtTest runs each private slot as one test, and a slot named X_data supplies the rows that
    // QFETCH reads in X.
    void payTableCloses_data();
    void payTableCloses();
    void payTableReadsAsText();
    void everyMenuHasItsKey();
    void aboutOpens();
    void aboutCloses_data();
    void aboutCloses();
    void link_data();
    void link();
    void mainWindowKeepsItsLook_data();
    void mainWindowKeepsItsLook();
    void disabledControlsLookDisabled();
};

// Each row's number indexes the items array in mainWindowKeepsItsLook: 0 opens the options menu, 1
// the pay table, 2 the about window.
void TestWindows::mainWindowKeepsItsLook_data()
{
    QTest::addColumn<int>("menu");
    QTest::newRow("options") << 0;
    QTest::newRow("pay table") << 1;
    QTest::newRow("about") << 2;
}

void TestWindows::mainWindowKeepsItsLook()
{
    // A secondary window blocks the main window's input by its modality: the
    // cabinet under it looks exactly as before, and takes no input.
    QFETCH(int, menu);
    Game g;
    // Must stay in the same order as the rows of mainWindowKeepsItsLook_data, which choose an item
    // by index.
    const char* items[] = {"mnuplayer", "mnuptble", "mnuabout"};
    // Ordinary play: a coin in, Double UP off (the options menu turns it off
    // itself, and that must show).
    g.window.COINSIN_Click();
    // Focus is cleared before the first picture is taken, so that focus leaving the play button
    // when the new window opens cannot by itself change any pixels.
    control<QPushButton>(g.window, "play", 1)->clearFocus();
    // Taken before the menu is triggered, so it shows the cabinet as the player saw it before the
    // window opened.
    const QImage before = g.window.grab().toImage();
    control<QAction>(g.window, items[menu])->trigger();
    // The main window must be blocked by whatever is now the active modal window, and that window
    // must be another one, checked on the next line.
    QVERIFY(blockedBy(g.window, QApplication::activeModalWidget()));
    QVERIFY(QApplication::activeModalWidget() != &g.window);
    // pixelDifference returns an empty string for identical pictures, and otherwise a text
    // describing the difference, which becomes the failure message.
    const QString changed = pixelDifference(before, g.window.grab().toImage());
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    // Closes every top-level window except the main one; settle() then deletes them, after which
    // the main window must take input again.
    test::closeAllBut(g.window);
    settle();
    QVERIFY(takesInput(g.window));
}

void TestWindows::disabledControlsLookDisabled()
{
    // What a spin, autoplay or a lost guess disables must look disabled: a
    // dimmed picture, greyed menus. Each look is compared with the same
    // control's enabled look.
    Game g;
    for (int i = 0; i < 4; ++i)
        g.window.COINSIN_Click(); // 100 coins: four spins of 25 lines at 1 coin
    // With index 0 the control is looked up by name alone; any other index uses the indexed
    // lookup, as for "play" 1 and "play" 6.
    const auto widget = [&](const char* name, int index = 0) {
        const QString n = QString::fromLatin1(name);
        return index ? control<QWidget>(g.window, n, index) : control<QWidget>(g.window, n);
    };
    const auto look = [&](const char* name, int index = 0) { return widget(name, index)->grab().toImage(); };
    const auto enabled = [&](const char* name, int index = 0) { return widget(name, index)->isEnabled(); };
    QMenuBar* menus = g.window.menuBar();
    // The menu bar's picture while everything is enabled, compared at the end with its picture
    // under autoplay.
    const QImage menusLive = menus->grab().toImage();
    // One control of the bar: name and index find it, live holds its enabled picture and spinning
    // its picture taken during a spin.
    struct Control {
        const char* name;
        int index;
        QImage live;
        QImage spinning;
    };
    std::vector<Control> bar{
        {"play", 1, {}, {}}, {"play", 6, {}, {}}, {"payline", 3, {}, {}}, {"COINSIN", 0, {}, {}}, {"notes", 0, {}, {}}};
    // Each control must start enabled, and its enabled picture is kept to compare with the one
    // taken during the spin.
    for (Control& c : bar) {
        QVERIFY(enabled(c.name, c.index));
        c.live = look(c.name, c.index);
    }

    // A winning spin: Double UP comes alive; during the spin it and the bar
    // are off.
    QImage doubleDuringSpin;
    // The hook lets the test look at the controls while play_Click is still running; the isNull
    // test takes the pictures only once, at the first call that finds play 1 disabled.
    g.platform.onProcessEvents = [&](int) {
        if (!enabled("play", 1) && bar.front().spinning.isNull()) {
            for (Control& c : bar) {
                QVERIFY(!enabled(c.name, c.index));
                c.spinning = look(c.name, c.index);
            }
            QVERIFY(!enabled("doublebutton"));
            doubleDuringSpin = look("doublebutton");
        }
    };
    g.platform.stopsForSpin({1, 8, 2, 2, 2}); // two scatters: 50
    g.platform.draws.push_back(0.0);
    g.window.play_Click(1);
    // Cleared so that later event processing neither replaces the pictures taken nor runs the
    // QVERIFYs inside the hook again.
    g.platform.onProcessEvents = nullptr;
    QVERIFY(enabled("doublebutton"));
    const QImage doubleLive = look("doublebutton");
    for (const Control& c : bar) {
        // A null picture means the hook never saw play 1 disabled, so nothing was captured during
        // the spin.
        QVERIFY2(!c.spinning.isNull(), c.name);
        // The failure message joins name and index, for example "play1".
        QVERIFY2(c.spinning != c.live, qPrintable(QStringLiteral("%1%2").arg(c.name).arg(c.index)));
    }
    QVERIFY(doubleDuringSpin != doubleLive);

    // The gamble: the guess buttons alive, then dead after a lost guess.
    g.window.doublebutton_Click();
    const QImage redLive = look("betred");
    QImage redLost;
    // Takes one picture of the red button, the first time the hook finds it disabled after the
    // guess.
    g.platform.onProcessEvents = [&](int) {
        if (!enabled("betred") && redLost.isNull())
            redLost = look("betred");
    };
    g.platform.draws.push_back(0.875); // spades: red loses
    g.window.betred_Click();
    g.platform.onProcessEvents = nullptr;
    // A null picture means red was never seen disabled while the guess was being played.
    QVERIFY(!redLost.isNull());
    QVERIFY(redLost != redLive);

    // A losing spin leaves Double UP dimmed.
    g.platform.stopsForSpin({1, 1, 3, 1, 1});
    // With no draw queued, unlike the winning spin above.
    g.window.play_Click(1);
    QVERIFY(!enabled("doublebutton"));
    // Compared with doubleLive, the enabled picture taken after the winning spin.
    QVERIFY(look("doublebutton") != doubleLive);

    // Autoplay greys the four menus it disables.
    QImage menusUnderAutoplay;
    // mnuplayer stands for the menus that autoplay disables: the menu bar is pictured the first
    // time it is found disabled.
    g.platform.onProcessEvents = [&](int) {
        if (menusUnderAutoplay.isNull() && !control<QAction>(g.window, "mnuplayer")->isEnabled())
            menusUnderAutoplay = menus->grab().toImage();
    };
    g.platform.stopsForSpin({1, 1, 3, 1, 1});
    g.window.autoplayon_Click();
    g.platform.onProcessEvents = nullptr;
    QVERIFY(!menusUnderAutoplay.isNull());
    QVERIFY(menusUnderAutoplay != menusLive);
}

void TestWindows::payTableOpens()
{
    Game g;
    // Shown first, so that the check below proves that opening the pay table hides it.
    control<QLabel>(g.window, "pannomoney")->show();
    control<QAction>(g.window, "mnuptble")->trigger();
    auto* pays = openWindow<PayTableWindow>();
    QVERIFY(pays);
    // Exactly one sound, since the Game constructor emptied the record.
    QCOMPARE(g.platform.sounds, std::vector<int>{117});
    QVERIFY(control<QLabel>(g.window, "pannomoney")->isHidden());
    // The main window is blocked by the pay table, while the pay table itself still takes input.
    QVERIFY(blockedBy(g.window, pays));
    QVERIFY(pays->isEnabled());
    QCOMPARE(pays->windowTitle(), QStringLiteral("MORVESSA  PAYTABLE"));
    // The window is 378 pixels tall while its picture is 380, so the picture's last two rows fall
    // below the window.
    QCOMPARE(pays->size(), QSize(500, 378));
    // The picture is drawn at its own size, not scaled to the window.
    QCOMPARE(pays->picture->pixmap().deviceIndependentSize().toSize(), QSize(500, 380));
    QCOMPARE(pays->picture->geometry(), QRect(0, 0, 500, 380));
    QCOMPARE(pays->btnunloadpays->geometry(), QRect(439, 6, 55, 39));
    QCOMPARE(pays->btnunloadpays->text(), QStringLiteral("OK"));
}

void TestWindows::payTableCloses_data()
{
    QTest::addColumn<Closing>("how");
    QTest::newRow("OK") << Closing::Button;
    QTest::newRow("close box") << Closing::CloseBox;
    QTest::newRow("Escape") << Closing::Escape;
    QTest::newRow("Enter") << Closing::Enter;
}

void TestWindows::payTableCloses()
{
    QFETCH(Closing, how);
    Game g;
    control<QAction>(g.window, "mnuptble")->trigger();
    // A QPointer becomes null when the window is destroyed, which lets the final check tell a
    // deleted window from a merely hidden one.
    QPointer<PayTableWindow> pays = openWindow<PayTableWindow>();
    switch (how) {
    case Closing::Button: QTest::mouseClick(pays->btnunloadpays, Qt::LeftButton); break;
    // close() stands for the title bar's close box.
    case Closing::CloseBox: pays->close(); break;
    // Keys go where the focus is, and reach the window from there.
    case Closing::Escape: QTest::keyClick(pays->picture, Qt::Key_Escape); break;
    case Closing::Enter: QTest::keyClick(pays->btnunloadpays, Qt::Key_Return); break;
    }
    // The main window must take input as soon as the pay table closes, before its deferred
    // deletion has run.
    QVERIFY(takesInput(g.window));
    // Only after the pending deletions run must the window be gone.
    settle();
    QVERIFY(!pays);
}

void TestWindows::payTableReadsAsText()
{
    Game g;
    control<QAction>(g.window, "mnuptble")->trigger();
    auto* pays = openWindow<PayTableWindow>();
    QVERIFY(pays);
    QCOMPARE(pays->picture->accessibleName(), QStringLiteral("Pay table"));
    // The picture's accessible description holds one line per pay-table row, separated by
    // newlines.
    const QStringList lines = pays->picture->accessibleDescription().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12); // heading, nine symbols, scatter, wild
    QCOMPARE(lines.at(1), QStringLiteral("Temple: 3 pay 100, 4 pay 500, 5 pay 2500."));
    QCOMPARE(lines.at(3), QStringLiteral("Discus Thrower: 3 pay 70, 4 pay 300, 5 pay 1000."));
    QCOMPARE(lines.at(8), QStringLiteral("Jack: 3 pay 5, 4 pay 10, 5 pay 50."));
    QCOMPARE(lines.at(10),
             QStringLiteral(
                 "Scatter, anywhere: 2 pay 2 times, 3 pay 5 times, 4 pay 10 times, 5 pay 20 times the total bet."));
    // Only the start of the wild line is fixed; what follows may change without failing the test.
    QVERIFY(lines.at(11).startsWith(QStringLiteral("Wild: substitutes for all symbols except scatters")));
    // Tab reaches the text before the button.
    QCOMPARE(pays->picture->focusPolicy(), Qt::StrongFocus);
    // Focus reaches the picture by Tab or click, and the OK button comes next in the focus chain.
    QCOMPARE(pays->picture->nextInFocusChain(), pays->btnunloadpays);
}

void TestWindows::everyMenuHasItsKey()
{
    Game g;
    QSet<QChar> keys;
    // The five menu actions whose captions must each carry a keyboard key.
    for (const char* name : {"mnuabout", "mnuptble", "Mnupaylines", "mnuplayer", "mnuexit"}) {
        const QString text = control<QAction>(g.window, name)->text();
        // The first '&' marks the key; it must exist and must not be the caption's last character.
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
        // Lower-cased, so that two keys that differ only in case count as one.
        keys.insert(text.at(at + 1).toLower());
        // The caption reads as before, only the key marked.
        QCOMPARE(QString(text).remove(QLatin1Char('&')).size(), text.size() - 1);
    }
    // Five different keys from five captions means no two menus share a key.
    QCOMPARE(keys.size(), 5);
}

void TestWindows::aboutOpens()
{
    Game g;
    control<QAction>(g.window, "mnuabout")->trigger();
    auto* about = openWindow<AboutWindow>();
    QVERIFY(about);
    // The same single sound as the pay table makes when it opens.
    QCOMPARE(g.platform.sounds, std::vector<int>{117});
    QVERIFY(blockedBy(g.window, about));
    QVERIFY(about->isEnabled());
    QCOMPARE(about->windowTitle(), QStringLiteral("About Morvessa"));
    QVERIFY(about->lblTitle->isVisible());
    // Only the version number's presence is checked, not the rest of the title.
    QVERIFY(about->lblTitle->text().contains(QStringLiteral("5.0")));
    QCOMPARE(about->Label2->text(), QStringLiteral("See More Slots At :-"));
    // The link button's caption is the makers' name constant itself.
    QCOMPARE(about->cmdWebSite->text(), about::kMakersName);
    // Every control of the upper part is in view.
    for (QWidget* w : {static_cast<QWidget*>(about->picIcon), static_cast<QWidget*>(about->lblTitle),
                       static_cast<QWidget*>(about->cmdOK), static_cast<QWidget*>(about->Label2),
                       static_cast<QWidget*>(about->cmdWebSite)})
        QVERIFY2(about->rect().contains(w->geometry()), qPrintable(w->objectName()));
}

void TestWindows::aboutCloses_data()
{
    QTest::addColumn<Closing>("how");
    QTest::newRow("OK") << Closing::Button;
    QTest::newRow("close box") << Closing::CloseBox;
    QTest::newRow("Escape") << Closing::Escape;
    QTest::newRow("Enter") << Closing::Enter;
}

void TestWindows::aboutCloses()
{
    QFETCH(Closing, how);
    Game g;
    control<QAction>(g.window, "mnuabout")->trigger();
    QPointer<AboutWindow> about = openWindow<AboutWindow>();
    QVERIFY(about);
    switch (how) {
    case Closing::Button: QTest::mouseClick(about->cmdOK, Qt::LeftButton); break;
    case Closing::CloseBox: about->close(); break;
    // Unlike the pay table test, the keys here go to the about window itself, not to one of its
    // children.
    case Closing::Escape: QTest::keyClick(about, Qt::Key_Escape); break;
    case Closing::Enter: QTest::keyClick(about, Qt::Key_Return); break;
    }
    QVERIFY(takesInput(g.window));
    // Right after closing the window may already be deleted or only hidden; either is accepted
    // until settle() runs.
    QVERIFY(!about || !about->isVisible());
    settle();
    QVERIFY(!about);
    // None of the four ways of closing may open the makers' link.
    QVERIFY(g.platform.openedUrls.empty());
}

void TestWindows::link_data()
{
    // Whether the fake platform reports that the link was opened.
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened") << true;
    QTest::newRow("cannot be opened") << false;
}

void TestWindows::link()
{
    QFETCH(bool, opens);
    Game g;
    // Set before the click, so the fake returns this result when the window asks it to open the
    // address.
    g.platform.openUrlResult = opens;
    control<QAction>(g.window, "mnuabout")->trigger();
    auto* about = openWindow<AboutWindow>();
    QTest::mouseClick(about->cmdWebSite, Qt::LeftButton);
    // Exactly one address is opened, and it is the makers' web address constant, in both rows.
    QCOMPARE(g.platform.openedUrls, std::vector<QUrl>{QUrl(about::kMakersWebAddress)});
    // The busy cursor is turned on and then off around the open, whether or not opening succeeds.
    QCOMPARE(g.platform.busyCursor, (std::vector<bool>{true, false}));
    // No message is shown in either row, even when the address cannot be opened.
    QVERIFY(g.platform.messages.empty());
    QVERIFY(about->isVisible()); // the link leaves the window open
}

// Creates the application object and runs every private slot; the moc include provides the
// Q_OBJECT code for the class declared in this file.
QTEST_MAIN(TestWindows)
#include "test_windows.moc"
