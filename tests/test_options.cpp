// The options window driven on the main window as a player drives it, on the
// offscreen platform with a scripted platform: slots, names, reset,
// statistics, the option buttons, the screen-size buttons, and how opening
// and closing leave the main window.

#include "ui/windows/optionswindow.h"
#include "players/record.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "support/game.h"
#include "support/topwindows.h"
#include "ui/cabinet/mainwindow.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

using namespace morvessa;
using test::blockedBy;
using test::control;
using test::FakePlatform;
using test::takesInput;

namespace {

// The restartable game, started at once, with helpers that write the store and read back what the
// file holds.
struct Game : test::RestartableGame {
    Game() { start(); }
    // Writes a value into the store's settings under the given section.
    void store(const char* section, std::string_view key, const QString& value)
    {
        platform.settings().write(section, key, value.toStdString());
    }
    // Commits pending writes, then reads section/key straight from the ini file. A missing key
    // reads as an empty string, since an absent QVariant converts to empty text.
    QString stored(const char* section, std::string_view key)
    {
        platform.settings().commit();
        QSettings file(platform.storePath(), QSettings::IniFormat);
        const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
        return file.value(QStringLiteral("%1/%2").arg(QString::fromLatin1(section), name)).toString();
    }
    // The whole of one section as the file holds it.
    QStringList section(const char* name)
    {
        // Commits first, then lists key=value for each key of the group as QSettings reads the
        // file, so here an absent key and an empty key differ.
        platform.settings().commit();
        QSettings file(platform.storePath(), QSettings::IniFormat);
        file.beginGroup(QString::fromLatin1(name));
        QStringList out;
        for (const QString& key : file.childKeys())
            out << key + QLatin1Char('=') + file.value(key).toString();
        return out;
    }

    // Triggers the menu action and returns the open options window, or null when the menu opened
    // none.
    OptionsWindow* openOptions()
    {
        control<QAction>(*window, "mnuplayer")->trigger();
        return options();
    }
    // Finds a top-level options window that is not yet closed, skipping a closed one that awaits
    // deletion.
    static OptionsWindow* options()
    {
        return test::topLevel<OptionsWindow>([](const OptionsWindow* o) { return !o->isClosed(); });
    }
    // Lets a closed window's deferred deletion happen.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Types the whole name at once and presses Return, the key that takes it.
void typeName(OptionsWindow* o, const QString& name)
{
    o->player1->setText(name);
    QTest::keyClick(o->player1, Qt::Key_Return);
}

// The eight statistic labels, in the order the tests compare them.
QStringList statistics(OptionsWindow* o)
{
    return {o->lblcurrentplayer->text(), o->lblgames->text(),    o->lblwager->text(),    o->lbltotalwon->text(),
            o->lblwinlose->text(),       o->lblreturned->text(), o->lblinvested->text(), o->lblfreespins->text()};
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void firstRun();
    void openingWithStatistics();
    void mainWindowBlockedWhileOpen();
    void notOpenedUnderTheGamble();
    void namesRoundTrip_data();
    void namesRoundTrip();
    void nameErrors_data();
    void nameErrors();
    void onlyEnterTakesTheName();
    void vacantSlot();
    void playedSlot();
    void resetKeepsName();
    void resetRefused();
    void closeBoxSavesAsOk_data();
    void closeBoxSavesAsOk();
    void winRollTwoBecomesZero();
    void speedButtons_data();
    void speedButtons();
    void optionButtonsSetState();
    void slotThreeSavedThenStartsAtOne();
    void largeScreen_data();
    void largeScreen();
    void largeScreenTwice();
    void originalScreen();
    void mainWindowGoesFirst();
};

// A first run: sound off, payout 4, win roll 0, speed 1 and no credit, with all six slots vacant
// and slot 1 chosen.
void TestOptions::firstRun()
{
    Game g;
    auto* o = g.openOptions();
    QVERIFY(o);
    QCOMPARE(g.state.soundOn, 0);
    QCOMPARE(g.state.machinePay, 4);
    QCOMPARE(g.state.winRollMode, 0);
    QCOMPARE(g.state.reelSpeed, 1);
    QCOMPARE(g.state.creditCoins, 0);
    QCOMPARE(g.window->windowTitle(), QStringLiteral("Current Player       "));
    // Sound off checks sounds(2), payout 4 checks Amtpayout(0), win roll 0 checks wincounter(2),
    // and speed 1 checks setspeed(0).
    QVERIFY(o->sounds(2)->isChecked());
    QVERIFY(o->Amtpayout(0)->isChecked());
    QVERIFY(o->wincounter(2)->isChecked());
    // Only the chosen win-counter button has a caption.
    QCOMPARE(o->wincounter(2)->text(), QStringLiteral(" OFF"));
    QCOMPARE(o->wincounter(1)->text(), QString());
    QVERIFY(o->setspeed(0)->isChecked());
    QCOMPARE(o->speedlab->text(), QStringLiteral("Current Speed =   1"));
    for (int n = 1; n <= 6; ++n)
        QCOMPARE(o->machine(n)->text(), QStringLiteral("Vacant"));
    QVERIFY(o->machine(1)->isChecked());
    QCOMPARE(
        statistics(o),
        (QStringList{"Current Player    ", "Games Played      ", "Total Wagered     ", "Total Won      ",
                     "Winning/Losing     ", "Returned To Player     ", "Total Invested      ", "Freespins Won     "}));
    // Sound is off: neither the menu nor the window clicks.
    QVERIFY(g.platform.sounds.empty());
}

// Ann's record: 950 won of 1000 wagered gives % 95 returned, and a bank of 700 less 1000 invested
// gives -300. The name shows upper-cased.
void TestOptions::openingWithStatistics()
{
    Game g;
    g.store("player1", keys::games, "12");
    g.store("player1", keys::wager, "1000");
    g.store("player1", keys::total, "950");
    g.store("player1", keys::amountInvested, "1000");
    g.store("player1", keys::bank, "700");
    g.store("player1", keys::currentPlayer, "Ann");
    g.store("player1", keys::soundOnOff, "-1");
    g.restart();
    g.platform.sounds.clear();
    auto* o = g.openOptions();
    QCOMPARE(
        statistics(o),
        (QStringList{"Current Player    ANN", "Games Played            12", "Total Wagered           1000",
                     "Total Won                   950", "Winning/Losing           -300", "Returned To Player     % 95",
                     "Total Invested             1000", "Freespins Won            "}));
    // The slot button shows the stored name, upper-cased.
    QCOMPARE(o->machine(1)->text(), QStringLiteral("ANN"));
    QCOMPARE(g.window->windowTitle(), QStringLiteral("Current Player       ANN"));
    // The menu's click and the window's own.
    QCOMPARE(g.platform.sounds, (std::vector<int>{117, 117}));
    // Opening saves the record first, with the empty free-spin count.
    QCOMPARE(g.stored("player1", keys::howManySpins), QString());
    // stored() also gives an empty string for a missing key, so the key's presence is checked in
    // the raw section.
    QVERIFY(g.section("player1").contains(QStringLiteral("howmanyspins=")));
}

// Opening blocks the main window and disables its double button. OK hands input back, hides
// flasher 7 and keeps the double button off, and once deferred deletion runs no options window
// remains.
void TestOptions::mainWindowBlockedWhileOpen()
{
    Game g;
    control<QPushButton>(*g.window, "doublebutton")->setEnabled(true);
    auto* o = g.openOptions();
    QVERIFY(blockedBy(*g.window, o));
    QVERIFY(!control<QPushButton>(*g.window, "doublebutton")->isEnabled());
    QVERIFY(o->isEnabled());
    QVERIFY(o->btnokplayer->isEnabled());
    QVERIFY(o->isVisible());
    QVERIFY(o->isWindow());
    control<QLabel>(*g.window, "flasher", 7)->show();
    QTest::mouseClick(o->btnokplayer, Qt::LeftButton);
    QVERIFY(takesInput(*g.window));
    QVERIFY(control<QLabel>(*g.window, "flasher", 7)->isHidden());
    QVERIFY(!control<QPushButton>(*g.window, "doublebutton")->isEnabled());
    QVERIFY(!Game::options());
    Game::settle();
    QVERIFY(!test::topLevel<OptionsWindow>([](const OptionsWindow*) { return true; }));
}

// Coins go in, a 50 scatter win is kept by the 0.0 draw, then the gamble is opened. After that the
// menu opens no window and plays nothing.
void TestOptions::notOpenedUnderTheGamble()
{
    Game g;
    g.store("player1", keys::soundOnOff, "-1");
    g.restart();
    g.window->COINSIN_Click();
    g.platform.stopsForSpin({1, 8, 2, 2, 2}); // two scatters: 50 to gamble
    g.platform.draws.push_back(0.0);
    g.window->play_Click(1);
    g.window->doublebutton_Click();
    QCOMPARE(g.window->mode().phase(), WindowMode::Phase::GambleOpen);
    g.platform.sounds.clear();
    QVERIFY(!g.openOptions());
    // The main window still takes input, with no window over it.
    QVERIFY(takesInput(*g.window));
    QVERIFY(g.platform.sounds.empty());
}

// Names with characters that the ini format or rich text treat specially, non-Latin scripts, and
// lengths up to twelve, where a letter with a combining accent counts once.
void TestOptions::namesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("comma") << QStringLiteral("Ann, Bo");
    QTest::newRow("quotes") << QStringLiteral("\"Zeus\" 'Z'");
    QTest::newRow("semicolon") << QStringLiteral("a;b");
    QTest::newRow("equals") << QStringLiteral("x=y");
    QTest::newRow("spaces around") << QStringLiteral("  Hera  ");
    QTest::newRow("Greek") << QStringLiteral("Ελένη");
    QTest::newRow("Japanese") << QStringLiteral("名前");
    QTest::newRow("one character") << QStringLiteral("Q");
    QTest::newRow("twelve characters") << QStringLiteral("Aphrodite123");
    QTest::newRow("twelve Greek letters") << QStringLiteral("ΠΕΡΣΕΦΟΝΗαβγ");
    // Twelve letters with combining accents: 24 code points, 12 characters.
    QTest::newRow("twelve combining") << QString(QStringLiteral("e\u0301")).repeated(12);
    QTest::newRow("ampersand and markup") << QStringLiteral("<b>A&B</b>");
    QTest::newRow("backslash and hash") << QStringLiteral("a\\b #c");
}

void TestOptions::namesRoundTrip()
{
    QFETCH(QString, name);
    Game g;
    auto* o = g.openOptions();
    // Slot 2 is chosen before the name is taken, so the name goes to player2.
    o->machine(2)->click();
    typeName(o, name);
    QVERIFY(g.platform.messages.empty());
    QCOMPARE(QString::fromStdString(g.state.currentPlayer), name);
    // Taking the name clears the entry and shows the name upper-cased in the label, the caption
    // and the slot button.
    QCOMPARE(o->player1->text(), QString());
    QCOMPARE(o->lblcurrentplayer->text(), QStringLiteral("Current Player  ") + name.toUpper());
    QCOMPARE(g.window->windowTitle(), QStringLiteral("Current Player       ") + name.toUpper());
    // The caption shows the name, not a keyboard accelerator.
    QCOMPARE(o->machine(2)->text().replace(QStringLiteral("&&"), QStringLiteral("&")), name.toUpper());
    // The file keeps the name as typed, not upper-cased.
    QCOMPARE(g.stored("player2", keys::currentPlayer), name);

    // Read back from the file by a fresh store, as the next run reads it.
    g.platform.reopenStore();
    QCOMPARE(QString::fromStdString(g.platform.store().read("player2", keys::currentPlayer)), name);
    // Going to slot 1 and back loads slot 2's name from the reopened store.
    o->machine(1)->click();
    o->machine(2)->click();
    QCOMPARE(QString::fromStdString(g.state.currentPlayer), name);
}

// An empty name and thirteen-character names, counted the way the round trip counts them, each
// give one message.
void TestOptions::nameErrors_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QStringLiteral("Nothing Entered");
    QTest::newRow("thirteen characters") << QStringLiteral("Aphrodite1234") << QStringLiteral("Name Too Long");
    QTest::newRow("thirteen Greek letters") << QStringLiteral("ΠΕΡΣΕΦΟΝΗαβγδ") << QStringLiteral("Name Too Long");
    QTest::newRow("thirteen combining") << QString(QStringLiteral("e\u0301")).repeated(13)
                                        << QStringLiteral("Name Too Long");
}

void TestOptions::nameErrors()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Game g;
    g.store("player1", keys::currentPlayer, "Ann");
    g.restart();
    auto* o = g.openOptions();
    // The section is read before typing, to show that a refused name writes nothing.
    const QStringList before = g.section("player1");
    typeName(o, typed);
    QCOMPARE(int(g.platform.messages.size()), 1);
    const auto& m = g.platform.messages.front();
    QCOMPARE(m.text, message);
    QCOMPARE(m.title, QStringLiteral("Slots_Morvessa"));
    QCOMPARE(m.icon, Platform::Icon::Information);
    QCOMPARE(m.buttons, Platform::Buttons::Ok);
    // When refused, the entry is cleared and Ann stays current.
    QCOMPARE(o->player1->text(), QString());
    QCOMPARE(o->lblcurrentplayer->text(), QStringLiteral("Current Player  ANN"));
    QCOMPARE(g.state.currentPlayer, std::string("Ann"));
    QCOMPARE(g.section("player1"), before);
}

void TestOptions::onlyEnterTakesTheName()
{
    Game g;
    auto* o = g.openOptions();
    QTest::keyClicks(o->player1, QStringLiteral("Leda"));
    // Leaving the field with Tab does not take the name.
    QTest::keyClick(o->player1, Qt::Key_Tab);
    QCOMPARE(g.state.currentPlayer, std::string());
    QTest::keyClick(o->player1, Qt::Key_Enter); // the keypad's Enter
    QCOMPARE(g.state.currentPlayer, std::string("Leda"));
    QCOMPARE(o->player1->text(), QString());
}

// Slot 1 holds credit and games; choosing vacant slot 4 starts it empty, with speed 1 and payout
// 4.
void TestOptions::vacantSlot()
{
    Game g;
    g.store("player1", keys::bank, "500");
    g.store("player1", keys::games, "3");
    g.store("player1", keys::wager, "75");
    g.store("player1", keys::soundOnOff, "-1");
    g.restart();
    auto* o = g.openOptions();
    o->machine(4)->click();
    QCOMPARE(g.state.playerSlot, std::string("4"));
    QCOMPARE(o->machine(4)->text(), QStringLiteral("Vacant"));
    // The meters fall to zero for the new slot.
    QCOMPARE(control<QLabel>(*g.window, "PANELBANK")->text(), QStringLiteral("0"));
    QCOMPARE(control<QLabel>(*g.window, "Lblcredit")->text(), QStringLiteral("$ 0"));
    QCOMPARE(g.state.reelSpeed, 1);
    QCOMPARE(g.state.machinePay, 4);
    QCOMPARE(g.state.soundOn, -1); // the sound setting is not the slot's to reset
    QCOMPARE(
        statistics(o),
        (QStringList{"Current Player    ", "Games Played          ", "Total Wagered         ", "Total Won          ",
                     "Winning/Losing      ", "Returned To Player ", "Total Invested     ", "Freespins Won     "}));
}

// Slot 5's record: 999 of 1000 shows % 99 with the fraction dropped, and 1250 less 2000 invested
// gives -750. Speed 8 checks the fourth speed button, index 3.
void TestOptions::playedSlot()
{
    Game g;
    g.store("player5", keys::games, "40");
    g.store("player5", keys::wager, "1000");
    g.store("player5", keys::total, "999");
    g.store("player5", keys::amountInvested, "2000");
    g.store("player5", keys::bank, "1250");
    g.store("player5", keys::winRoll, "1");
    g.store("player5", keys::reelSpeed, "8");
    g.store("player5", keys::currentPlayer, "Iris");
    auto* o = g.openOptions();
    o->machine(5)->click();
    QCOMPARE(statistics(o),
             (QStringList{"Current Player   IRIS", "Games Played            40", "Total Wagered           1000",
                          "Total Won                   999", "Winning/Losing           -750",
                          "Returned To Player     % 99", "Total Invested             2000", "Freespins Won     "}));
    QCOMPARE(control<QLabel>(*g.window, "PANELBANK")->text(), QStringLiteral("1250"));
    QCOMPARE(control<QLabel>(*g.window, "Lblcredit")->text(), QStringLiteral("$ 12.5"));
    QCOMPARE(g.window->windowTitle(), QStringLiteral("Current Player       IRIS"));
    QVERIFY(o->wincounter(1)->isChecked());
    QCOMPARE(o->wincounter(1)->text(), QStringLiteral(" ON"));
    QCOMPARE(o->wincounter(2)->text(), QString());
    QVERIFY(o->setspeed(3)->isChecked());
    QCOMPARE(g.state.reelSpeed, 8);
    QCOMPARE(g.state.winRollMode, 1);
}

// Answering Yes resets slot 1: credit, games and investment go to 0 and payout back to 4, while
// the name, speed 4 and win roll 1 remain. The window then closes.
void TestOptions::resetKeepsName()
{
    Game g;
    g.store("player1", keys::games, "40");
    g.store("player1", keys::bank, "1250");
    g.store("player1", keys::amountInvested, "2000");
    g.store("player1", keys::machinePay, "2");
    g.store("player1", keys::reelSpeed, "4");
    g.store("player1", keys::winRoll, "1");
    g.store("player1", keys::currentPlayer, "Iris");
    g.restart();
    auto* o = g.openOptions();
    // Tracks the options window so its texts can be read after it closes, and so it shows whether
    // the window still exists.
    QPointer<OptionsWindow> alive(o);
    g.platform.answers.push_back(Platform::Answer::Yes);
    o->Btndeletedetails->click();

    QCOMPARE(int(g.platform.messages.size()), 1);
    const auto& m = g.platform.messages.front();
    QCOMPARE(m.text, QStringLiteral("Are you sure you want to Delete Current Player's Details ?"));
    QCOMPARE(m.title, QStringLiteral("Slots_Morvessa"));
    QCOMPARE(m.icon, Platform::Icon::Stop);
    QCOMPARE(m.buttons, Platform::Buttons::YesNo);

    QVERIFY(!Game::options());
    QVERIFY(takesInput(*g.window));
    // The reset leaves the main window's credit meters blank.
    QCOMPARE(control<QLabel>(*g.window, "PANELBANK")->text(), QString());
    QCOMPARE(control<QLabel>(*g.window, "Lblcredit")->text(), QString());
    // The window shows the reset texts until it goes.
    QVERIFY(alive);
    QCOMPARE(alive->lblreturned->text(), QStringLiteral("Returned To Player     % "));
    QCOMPARE(alive->lblfreespins->text(), QStringLiteral("Freespins Won     0"));
    QCOMPARE(alive->lblcurrentplayer->text(), QStringLiteral("Current Player   IRIS"));

    QCOMPARE(g.stored("player1", keys::currentPlayer), QStringLiteral("Iris"));
    QCOMPARE(g.stored("player1", keys::bank), QStringLiteral("0"));
    QCOMPARE(g.stored("player1", keys::games), QStringLiteral("0"));
    QCOMPARE(g.stored("player1", keys::amountInvested), QStringLiteral("0"));
    QCOMPARE(g.stored("player1", keys::machinePay), QStringLiteral("4"));
    QCOMPARE(g.stored("player1", keys::reelSpeed), QStringLiteral("4"));
    QCOMPARE(g.stored("player1", keys::winRoll), QStringLiteral("1"));
    // The reset's "0" is replaced by the closing save at once.
    QCOMPARE(g.stored("player1", keys::howManySpins), QString());

    // Not vacant afterwards.
    auto* again = g.openOptions();
    QCOMPARE(again->machine(1)->text(), QStringLiteral("IRIS"));
}

// With the default No answer the window still closes, and credit 1250 stays in the state, the file
// and the meter.
void TestOptions::resetRefused()
{
    Game g;
    g.store("player1", keys::bank, "1250");
    g.restart();
    auto* o = g.openOptions();
    o->Btndeletedetails->click(); // the scripted answer is the default, No
    QVERIFY(!Game::options());
    QVERIFY(takesInput(*g.window));
    QCOMPARE(g.state.creditCoins, 1250);
    QCOMPARE(g.stored("player1", keys::bank), QStringLiteral("1250"));
    QCOMPARE(control<QLabel>(*g.window, "PANELBANK")->text(), QStringLiteral("1250"));
}

// The OK button and the window's close box save the same record.
void TestOptions::closeBoxSavesAsOk_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("OK button") << false;
    QTest::newRow("close box") << true;
}

void TestOptions::closeBoxSavesAsOk()
{
    QFETCH(bool, closeBox);
    Game g;
    g.store("player2", keys::bank, "300");
    g.store("player2", keys::currentPlayer, "Leto");
    auto* o = g.openOptions();
    o->machine(2)->click();
    o->Amtpayout(2)->click();
    o->setspeed(4)->click();
    o->sounds(1)->click();
    o->wincounter(1)->click();
    o->player1->setText(QStringLiteral("unfinished"));
    g.platform.sounds.clear();
    if (closeBox)
        o->close();
    else
        o->btnokplayer->click();
    QVERIFY(!Game::options());
    QVERIFY(takesInput(*g.window));
    // Payout button 2 saves 2, speed button 4 saves 10, sound button 1 saves -1 and counter button
    // 1 saves 1. The half-typed name is not taken, so Leto stays.
    QCOMPARE(g.section("player2"),
             (QStringList{"amountinvested=0", "bank=300", "currentplayer=Leto", "games=0", "howmanyspins=",
                          "machinepay=2", "reelspeed=10", "soundonoff=-1", "total=0", "wager=0", "winroll=1"}));
    // The OK button clicks, then the closing steps click again.
    QCOMPARE(g.platform.sounds, (closeBox ? std::vector<int>{117} : std::vector<int>{117, 117}));
    // Closing either way clears the entry that was not taken.
    QCOMPARE(o->player1->text(), QString());
}

// A stored win roll of 2 loads as 2, turns to 0 on opening with the OFF button checked, and is
// saved as 0.
void TestOptions::winRollTwoBecomesZero()
{
    Game g;
    g.store("player1", keys::winRoll, "2");
    g.restart();
    QCOMPARE(g.state.winRollMode, 2);
    auto* o = g.openOptions();
    QCOMPARE(g.state.winRollMode, 0);
    QVERIFY(o->wincounter(2)->isChecked());
    o->btnokplayer->click();
    QCOMPARE(g.stored("player1", keys::winRoll), QStringLiteral("0"));
}

// Button indexes 0 to 4 give speeds 1, 2, 4, 8 and 10, and the label shows the index plus one.
void TestOptions::speedButtons_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("reelSpeed");
    QTest::newRow("1") << 0 << 1;
    QTest::newRow("2") << 1 << 2;
    QTest::newRow("3") << 2 << 4;
    QTest::newRow("4") << 3 << 8;
    QTest::newRow("5") << 4 << 10;
}

void TestOptions::speedButtons()
{
    QFETCH(int, index);
    QFETCH(int, reelSpeed);
    Game g;
    // The stored speed always differs from the one clicked: 1 under button 1 (speed 2) and 2
    // otherwise, so each click is a change.
    g.store("player1", keys::reelSpeed, index == 1 ? "1" : "2");
    g.restart();
    auto* o = g.openOptions();
    QTest::mouseClick(o->setspeed(index), Qt::LeftButton);
    QCOMPARE(int(g.state.reelSpeed), reelSpeed);
    QCOMPARE(o->speedlab->text(), QStringLiteral("Current Speed =   ") + QString::number(index + 1));
}

// From the first-run payout of 4, button 1 gives 3 and button 2 gives 2, and sound button 1 turns
// sound on.
void TestOptions::optionButtonsSetState()
{
    Game g;
    auto* o = g.openOptions();
    QTest::mouseClick(o->Amtpayout(1), Qt::LeftButton);
    QCOMPARE(g.state.machinePay, 3);
    QTest::mouseClick(o->Amtpayout(2), Qt::LeftButton);
    QCOMPARE(g.state.machinePay, 2);
    QTest::mouseClick(o->sounds(1), Qt::LeftButton);
    QCOMPARE(g.state.soundOn, -1);
    QVERIFY(g.platform.sounds.empty()); // the toggle itself plays nothing
    // Without a caption only the button's round indicator takes the click.
    QTest::mouseClick(o->wincounter(1), Qt::LeftButton, {}, QPoint(6, o->wincounter(1)->height() / 2));
    // The clicked counter button takes the ON caption, and the other loses its caption and its
    // check.
    QCOMPARE(g.state.winRollMode, 1);
    QCOMPARE(o->wincounter(1)->text(), QStringLiteral(" ON"));
    QCOMPARE(o->wincounter(2)->text(), QString());
    QVERIFY(!o->wincounter(2)->isChecked());
}

// Choosing slot 3 and pressing OK makes it current. The close saves credit 333 there and leaves
// slot 1's 100, and a restart opens slot 1 again.
void TestOptions::slotThreeSavedThenStartsAtOne()
{
    Game g;
    g.store("player1", keys::bank, "100");
    g.store("player3", keys::bank, "300");
    g.restart();
    auto* o = g.openOptions();
    o->machine(3)->click();
    o->btnokplayer->click();
    g.state.creditCoins = 333;
    g.window->close();
    QCOMPARE(g.stored("player3", keys::bank), QStringLiteral("333"));
    QCOMPARE(g.stored("player1", keys::bank), QStringLiteral("100"));
    g.restart();
    QCOMPARE(g.state.playerSlot, std::string("1"));
    QCOMPARE(g.state.creditCoins, 100);
}

// Of these sizes only 1024 x 768 is switched, to 800 x 600; each other size gets the
// already-800-x-600 message and no switch.
void TestOptions::largeScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("switches");
    QTest::newRow("1024 x 768") << QSize(1024, 768) << true;
    QTest::newRow("800 x 768") << QSize(800, 768) << false;
    QTest::newRow("1024 x 600") << QSize(1024, 600) << false;
    QTest::newRow("800 x 600") << QSize(800, 600) << false;
}

void TestOptions::largeScreen()
{
    QFETCH(QSize, screen);
    QFETCH(bool, switches);
    Game g;
    g.platform.screen = screen;
    g.platform.screenSwitchAvailable = true;
    auto* o = g.openOptions();
    o->cmdlargescreen->click();
    QCOMPARE(g.platform.setScreenCalls, switches ? 1 : 0);
    QCOMPARE(g.platform.screen, switches ? QSize(800, 600) : screen);
    QCOMPARE(int(g.platform.messages.size()), switches ? 0 : 1);
    if (!switches) {
        QCOMPARE(g.platform.messages.front().text, QStringLiteral("Already 800 X 600 resolution !!\r"));
        QCOMPARE(g.platform.messages.front().title, QStringLiteral("Slots_Morvessa"));
        QCOMPARE(g.platform.messages.front().icon, Platform::Icon::Information);
    }
    // Either way the options window closes and the main window takes input again.
    QVERIFY(!Game::options());
    QVERIFY(takesInput(*g.window));
}

// The second press finds 800 x 600 already set, so there is one switch and one message.
void TestOptions::largeScreenTwice()
{
    Game g;
    g.platform.screenSwitchAvailable = true;
    g.openOptions()->cmdlargescreen->click();
    g.openOptions()->cmdlargescreen->click();
    QCOMPARE(g.platform.setScreenCalls, 1);
    QCOMPARE(int(g.platform.messages.size()), 1);
    // Shutdown gives the user's mode back.
    g.window->close();
    QCOMPARE(g.platform.screen, QSize(1024, 768));
}

// The original-screen button restores the mode once, back to 1024 x 768, and closes the window.
void TestOptions::originalScreen()
{
    Game g;
    g.platform.screenSwitchAvailable = true;
    g.openOptions()->cmdlargescreen->click();
    QCOMPARE(g.platform.screen, QSize(800, 600));
    g.openOptions()->cmdorigonal->click();
    QCOMPARE(g.platform.restoreScreenCalls, 1);
    QCOMPARE(g.platform.screen, QSize(1024, 768));
    QVERIFY(!Game::options());
    QVERIFY(takesInput(*g.window));
}

// Destroying the main window destroys the open options window with it.
void TestOptions::mainWindowGoesFirst()
{
    Game g;
    QPointer<OptionsWindow> o = g.openOptions();
    QVERIFY(o);
    g.window.reset();
    QVERIFY(!o);
}

QTEST_MAIN(TestOptions)
#include "test_options.moc"
