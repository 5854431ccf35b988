// The keys in every state of the cabinet, pressed as a player presses them
// on the shown window, with the focus where the player's mouse or keyboard
// left it: Space only ever spins, and only where the window previews keys;
// Return and Enter press the focused control only where the mode takes its
// input; Tab moves the focus and shows the ring; a letter changes nothing.
// A player of the mouse never sees the ring and loses nothing to a key.

#include "engine/cabinetlook.h"
#include "players/record.h"
#include "presentation/paylines.h"
#include "support/controls.h"
#include "support/fakeplatform.h"
#include "ui/shared/announcer.h"
#include "ui/shared/cabinetbutton.h"
#include "ui/cabinet/mainwindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <random>
#include <vector>

using namespace morvessa;
using test::control;
using Phase = WindowMode::Phase;

namespace {

const std::initializer_list<int> kLosing{3, 3, 3, 3, 3};
const std::initializer_list<int> kTwoScatters{1, 8, 2, 2, 2}; // twice the total bet
constexpr double kHearts = 0.1;                               // the next card: red

Artwork& sharedArt()
{
    static Artwork art;
    return art;
}

struct Game {
    test::FakePlatform platform;
    MachineState state;
    MainWindow window{platform, state, sharedArt()};

    explicit Game(int credit)
    {
        platform.settings().write("player1", keys::bank, std::to_string(credit));
        platform.settings().write(keys::noticeSection, keys::autoplayNotice, "-1");
        if (!window.Form_Load())
            qFatal("load failed");
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("window not active");
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    QString focusName() const { return focused() ? focused()->objectName() : QString(); }
    void key(Qt::Key k) { QTest::keyClick(focused() ? focused() : &window, k); }
    void click(const char* name) { QTest::mouseClick(control<QWidget>(window, name), Qt::LeftButton); }
    // Tab, as a player does, until `name` has the focus: at least once, so
    // that the focus is the keyboard's.
    void tabTo(const char* name)
    {
        int i = 0;
        do
            key(Qt::Key_Tab);
        while (++i < 40 && focusName() != QLatin1String(name));
        if (focusName() != QLatin1String(name))
            qFatal("Tab never reaches %s", name);
    }
    // The control's press: a click, or Tab to it and Return.
    void press(const char* name, bool byKeyboard)
    {
        if (byKeyboard) {
            tabTo(name);
            key(Qt::Key_Return);
        } else {
            click(name);
        }
    }
    void winningSpin(bool byKeyboard)
    {
        platform.stopsForSpin(kTwoScatters);
        platform.draws.push_back(0.0); // the payout control lets it stand
        press("play1", byKeyboard);
    }
    // The PayLines menu item, by the mouse on the menu bar or by Alt and
    // the arrows.
    void openViewer(bool byKeyboard)
    {
        QMenuBar* bar = window.menuBar();
        auto* item = control<QAction>(window, "Mnupaylines");
        if (!byKeyboard) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(item).center());
            return;
        }
        QTest::keyPress(focused(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(focused(), Qt::Key_Alt, Qt::AltModifier);
        QTRY_VERIFY(bar->activeAction());
        while (bar->activeAction() != item)
            QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Return);
    }
    bool anyRing() const
    {
        for (auto* b : window.findChildren<CabinetButton*>())
            if (b->ringShown())
                return true;
        return false;
    }
};

struct Snapshot {
    std::int32_t credit;
    std::int32_t invested;
    std::int32_t games;
    std::int32_t stake;
    std::int16_t lines;
    Phase phase;
    bool viewer;
    bool autoplay;
    QWidget* focus;

    static Snapshot of(const Game& g)
    {
        return {g.state.creditCoins,        g.state.amountInvested,     g.state.gamesPlayed,
                g.state.gambleStake,        g.state.linesPlayed,        g.window.mode().phase(),
                g.window.mode().inViewer(), g.window.mode().autoplay(), g.focused()};
    }
    bool sameGame(const Snapshot& o) const
    {
        return credit == o.credit && invested == o.invested && games == o.games && stake == o.stake && lines == o.lines
            && phase == o.phase && viewer == o.viewer && autoplay == o.autoplay;
    }
};

enum class State {
    Idle,
    SpinByMouse,
    SpinByKey,
    GambleOpen,
    GambleLost,
    Viewer,
    Autoplay,
    RefusedAutoplay,
    NoMoney,
    AfterNote,
    AfterAutoplayOff
};

// The keys of the table, in its column order.
constexpr Qt::Key kKeys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_A};
constexpr const char* kKeyNames[] = {"Space", "Return", "Enter", "Tab", "a letter"};

// What each key does, per state and per the way the focus got where it is:
// '-' nothing at all (money, mode and focus as they were), 'S' one spin,
// 'F' the focus moves (ringed) and nothing else, 'G' a guess (won on red:
// the stake doubles), 'V' back from the viewer, 'A' autoplay off, 'N' a
// note taken.
struct KeyRow {
    const char* name;
    State state;
    const char* byMouse; // Space Return Enter Tab letter
    const char* byKeyboard;
};
constexpr KeyRow kTable[] = {
    // Return and Enter press nothing for a player of the mouse, whose last
    // click left the focus on the bet.
    {"idle", State::Idle, "S--F-", "SSSF-"},
    {"spinning by mouse", State::SpinByMouse, "---F-", "---F-"},
    {"spinning by key", State::SpinByKey, "---F-", "---F-"},
    // The keyboard player's focus is on the first guess: Return guesses.
    {"gamble open", State::GambleOpen, "---F-", "-GGF-"},
    {"gamble lost", State::GambleLost, "---F-", "---F-"},
    {"viewer", State::Viewer, "---F-", "-VVF-"},
    {"autoplay", State::Autoplay, "---F-", "-AAF-"},
    // The keyboard player is back on the bet: Return tries it, and is
    // refused again.
    {"refused autoplay", State::RefusedAutoplay, "---F-", "---F-"},
    {"no money", State::NoMoney, "---F-", "---F-"},
    // The last click was the note, or autoplay's off (which leaves the focus
    // on the bet): a key presses neither again for a player of the mouse.
    {"after the note", State::AfterNote, "S--F-", "SNNF-"},
    {"after autoplay off", State::AfterAutoplayOff, "S--F-", "SSSF-"},
};

} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Qt::Key)

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void keyInEveryState_data();
    void keyInEveryState();
    void keyboardPlayerKeepsTheFocus();
    void mouseSessionNeverShowsTheRing();
    void controlsOfEveryState_data();
    void controlsOfEveryState();
    void secondaryButtonsTakeReturn();
    void everyControlLooksAsItTakes();
    void autoplayOffOverAnOpenGamble_data();
    void autoplayOffOverAnOpenGamble();
    void coinBehindAutoplayOffInOneSpin();
    void viewerByKeyboard();
    void optionsButtonsLookDisabled();
};

void TestKeys::keyInEveryState_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<char>("effect");
    for (const KeyRow& r : kTable)
        for (bool byKeyboard : {false, true})
            for (std::size_t k = 0; k < std::size(kKeys); ++k)
                QTest::addRow("%s, focus by %s, %s", r.name, byKeyboard ? "keyboard" : "mouse", kKeyNames[k])
                    << r.state << byKeyboard << kKeys[k] << (byKeyboard ? r.byKeyboard : r.byMouse)[k];
}

void TestKeys::keyInEveryState()
{
    QFETCH(State, state);
    QFETCH(bool, byKeyboard);
    QFETCH(Qt::Key, key);
    QFETCH(char, effect);
    const bool broke = state == State::RefusedAutoplay || state == State::NoMoney;
    Game g(broke ? 10 : 1000);

    std::optional<Snapshot> before, after;
    bool ringBefore = false, ringAfter = false;
    const auto pressKey = [&] {
        before = Snapshot::of(g);
        ringBefore = g.anyRing();
        g.key(key);
        after = Snapshot::of(g);
        ringAfter = g.anyRing();
    };
    // A key pressed where the spin or the lost gamble lets events run.
    const auto pressWhen = [&](Phase phase) {
        g.platform.onProcessEvents = [&, phase](int) {
            if (!before && g.window.mode().phase() == phase)
                pressKey();
        };
    };

    switch (state) {
    case State::Idle:
        g.platform.stopsForSpin(kLosing);
        g.press("play1", byKeyboard);
        break;
    case State::SpinByMouse:
        if (byKeyboard)
            g.tabTo("autoplayon");
        pressWhen(Phase::Spinning);
        g.platform.stopsForSpin(kLosing);
        g.click("play1");
        break;
    case State::SpinByKey:
        if (byKeyboard)
            g.tabTo("COINSIN");
        else
            g.click("COINSIN");
        pressWhen(Phase::Spinning);
        g.platform.stopsForSpin(kLosing);
        g.key(Qt::Key_Space);
        break;
    case State::GambleOpen:
        g.winningSpin(byKeyboard);
        g.press("doublebutton", byKeyboard);
        QVERIFY(g.window.mode().gambleOpen());
        break;
    case State::GambleLost:
        g.winningSpin(byKeyboard);
        g.press("doublebutton", byKeyboard);
        pressWhen(Phase::GambleLost);
        g.platform.draws.push_back(kHearts);
        g.press("betblack", byKeyboard);
        break;
    case State::Viewer:
        if (byKeyboard)
            g.tabTo("payline5");
        g.openViewer(byKeyboard);
        QVERIFY(g.window.mode().inViewer());
        break;
    case State::Autoplay:
        // The first spin wins: autoplay waits for its delay.
        g.platform.stopsForSpin(kTwoScatters);
        g.platform.draws.push_back(0.0);
        g.press("autoplayon", byKeyboard);
        QVERIFY(g.window.mode().autoplay());
        break;
    case State::RefusedAutoplay:
        g.press("autoplayon", byKeyboard);
        QVERIFY(!g.window.mode().autoplay());
        break;
    case State::NoMoney: g.press("play1", byKeyboard); break;
    case State::AfterNote: g.press("notes", byKeyboard); break;
    case State::AfterAutoplayOff:
        g.platform.stopsForSpin(kTwoScatters);
        g.platform.draws.push_back(0.0);
        g.press("autoplayon", byKeyboard);
        QVERIFY(g.window.mode().autoplay());
        g.press("autoplayoff", byKeyboard);
        QVERIFY(!g.window.mode().autoplay());
        break;
    }
    const int gamesBefore = state == State::SpinByMouse || state == State::SpinByKey ? 0 : g.state.gamesPlayed;
    if (!before) {
        QVERIFY(g.window.mode().phase() != Phase::Spinning);
        g.platform.stopsForSpin(kLosing);    // for a spin the key starts
        g.platform.draws.push_back(kHearts); // for a guess it makes
        pressKey();
    }
    QVERIFY(before && after);
    // A player of the mouse never sees the ring.
    if (!byKeyboard)
        QVERIFY(!ringBefore);

    switch (effect) {
    case '-':
        QVERIFY(after->sameGame(*before));
        QCOMPARE(after->focus, before->focus);
        QCOMPARE(ringAfter, ringBefore);
        break;
    case 'S':
        QCOMPARE(after->games, before->games + 1);
        QCOMPARE(after->phase, Phase::Idle);
        break;
    case 'F':
        QVERIFY(after->sameGame(*before));
        QVERIFY(after->focus && after->focus->isEnabled() && after->focus->isVisible());
        if (qobject_cast<CabinetButton*>(after->focus))
            QVERIFY(ringAfter);
        break;
    case 'G':
        QCOMPARE(after->stake, 2 * before->stake);
        QCOMPARE(after->credit, before->credit);
        QCOMPARE(after->phase, Phase::GambleOpen);
        break;
    case 'V':
        QVERIFY(!after->viewer);
        QCOMPARE(after->phase, Phase::Idle);
        QCOMPARE(after->credit, before->credit);
        break;
    case 'N':
        QCOMPARE(after->credit, before->credit + 50000);
        QCOMPARE(after->games, before->games);
        break;
    case 'A':
        QVERIFY(!after->autoplay);
        QCOMPARE(after->credit, before->credit);
        QCOMPARE(after->games, before->games);
        break;
    default: QFAIL("no such effect");
    }
    // The spins under way ended as they would have without the key: one game, no autoplay.
    if (state == State::SpinByMouse || state == State::SpinByKey) {
        QCOMPARE(g.state.gamesPlayed, gamesBefore + 1);
        QVERIFY(!g.window.mode().autoplay());
    }
    // Whatever the key, a keyboard player's focus is on a control that
    // takes it, or parked on the cabinet, never on a hidden one.
    QWidget* f = g.focused();
    QVERIFY(f && f->window() == &g.window && f->isVisible() && f->isEnabled());
}

// Through every feature by keyboard alone: the focus always where the next
// press belongs, ringed.
void TestKeys::keyboardPlayerKeepsTheFocus()
{
    Game g(1000);
    const auto ringedOn = [&g](const char* name) {
        return g.focusName() == QLatin1String(name) && qobject_cast<CabinetButton*>(g.focused())
            && qobject_cast<CabinetButton*>(g.focused())->ringShown();
    };
    g.tabTo("play2");
    g.platform.stopsForSpin(kLosing);
    g.key(Qt::Key_Return);
    QCOMPARE(g.state.gamesPlayed, 1);
    QVERIFY(ringedOn("play2"));

    // A win, gambled: the first guess; won, then taken: back on the bet.
    g.tabTo("play1");
    g.winningSpin(true);
    g.tabTo("doublebutton");
    g.key(Qt::Key_Return);
    QVERIFY(ringedOn("betred"));
    g.platform.draws.push_back(kHearts);
    g.key(Qt::Key_Return);
    QVERIFY(ringedOn("betred"));
    g.tabTo("cancelbet");
    g.key(Qt::Key_Return);
    QVERIFY(!g.window.mode().gambleShown());
    QVERIFY(ringedOn("play1"));

    // Lost: back on the bet once the lost card has been shown.
    g.winningSpin(true);
    g.tabTo("doublebutton");
    g.key(Qt::Key_Return);
    g.tabTo("betblack");
    g.platform.draws.push_back(kHearts);
    g.key(Qt::Key_Return);
    QVERIFY(!g.window.mode().gambleShown());
    QVERIFY(ringedOn("play1"));

    // Autoplay: its off button, then the bet again.
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0);
    g.tabTo("autoplayon");
    g.key(Qt::Key_Return);
    QVERIFY(g.window.mode().autoplay());
    QVERIFY(ringedOn("autoplayoff"));
    g.key(Qt::Key_Return);
    QVERIFY(!g.window.mode().autoplay());
    QVERIFY(ringedOn("play1"));

    // The viewer: its return bar, then the bet.
    g.openViewer(true);
    QVERIFY(g.window.mode().inViewer());
    QCOMPARE(g.focusName(), QStringLiteral("Btnreturn2game"));
    g.key(Qt::Key_Return);
    QVERIFY(!g.window.mode().inViewer());
    QVERIFY(ringedOn("play1"));

    // A mouse press hides the ring again, wherever it is.
    g.click("payline5");
    QVERIFY(!g.anyRing());
    QCOMPARE(g.state.linesPlayed, 25);
}

// Every feature by the mouse, keys pressed in between: the ring never shows,
// and Space and Return press nothing the player did not mean.
void TestKeys::mouseSessionNeverShowsTheRing()
{
    Game g(1000);
    const auto keys = [&g] {
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return})
            if (g.window.mode().phase() != Phase::Idle || g.window.mode().autoplay())
                g.key(k);
        QVERIFY(!g.anyRing());
    };
    g.platform.onProcessEvents = [&](int) { keys(); };
    g.winningSpin(false);
    QCOMPARE(g.state.gamesPlayed, 1);
    const std::int32_t credit = g.state.creditCoins;
    g.click("doublebutton");
    keys();
    QCOMPARE(g.state.gambleStake, 50);
    QCOMPARE(g.state.creditCoins, credit - 50);
    QVERIFY(g.window.mode().gambleOpen());
    g.click("cancelbet");
    QCOMPARE(g.state.creditCoins, credit);
    keys();
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0);
    g.click("autoplayon");
    keys();
    QVERIFY(g.window.mode().autoplay());
    QCOMPARE(g.state.gamesPlayed, 2);
    g.click("autoplayoff");
    QVERIFY(!g.window.mode().autoplay());
    QVERIFY(!g.anyRing());
}

namespace {

// How the cabinet's controls stand: 'E' shown and enabled, 'd' shown and
// disabled, 'h' hidden; one letter per group, in this order.
constexpr const char* kGroups[] = {"play",         "payline",        "autoplayon", "autoplayoff", "COINSIN",  "notes",
                                   "doublebutton", "Btnreturn2game", "betred",     "menus",       "mnuplayer"};

char standing(const QWidget* w) { return !w->isVisibleTo(w->window()) ? 'h' : w->isEnabled() ? 'E' : 'd'; }

QString controlsOf(const Game& g)
{
    QString out;
    for (const char* group : kGroups) {
        const QString name = QString::fromLatin1(group);
        QString seen;
        if (name == QLatin1String("menus")) {
            for (const char* item : {"Mnupaylines", "mnuabout", "mnuptble"}) {
                const auto* a = control<QAction>(g.window, QString::fromLatin1(item));
                seen += !a->isVisible() ? 'h' : a->isEnabled() ? 'E' : 'd';
            }
        } else if (name == QLatin1String("mnuplayer")) {
            const auto* a = control<QAction>(g.window, name);
            seen += !a->isVisible() ? 'h' : a->isEnabled() ? 'E' : 'd';
        } else if (name == QLatin1String("play") || name == QLatin1String("payline")) {
            for (int i = 1; i <= (name == QLatin1String("play") ? 6 : 5); ++i)
                seen += standing(control<QWidget>(g.window, name, i));
        } else {
            seen += standing(control<QWidget>(g.window, name));
        }
        // A group stands as one: its members all alike.
        out += seen.count(seen.front()) == seen.size() ? seen.front() : '?';
    }
    return out;
}

} // namespace

void TestKeys::controlsOfEveryState_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("won");
    QTest::addColumn<QString>("controls");
    //                                                 bets lines on off coin note double return red menus options
    QTest::newRow("idle") << State::Idle << false << "EEEhEEdhhEE";
    QTest::newRow("idle after a win") << State::Idle << true << "EEEhEEEhhEE";
    QTest::newRow("spinning") << State::SpinByMouse << false << "ddEhdddhhEE";
    // The note is left as it was; the menus stay, but for the options
    // window, which would save around the stake at risk.
    QTest::newRow("gamble open") << State::GambleOpen << true << "ddEhdEdhEEd";
    QTest::newRow("gamble lost") << State::GambleLost << true << "ddEhdEdhdEd";
    QTest::newRow("viewer") << State::Viewer << false << "hhhhhhhEhhh";
    QTest::newRow("autoplay, after a win") << State::Autoplay << true << "ddhEddEhhdd";
    // No spin has stood yet: Double UP as the load leaves it.
    QTest::newRow("refused autoplay") << State::RefusedAutoplay << false << "EEEhEEEhhEE";
    QTest::newRow("no money") << State::NoMoney << false << "EEEhEEEhhEE";
}

// Each state's controls, reached by the mouse.
void TestKeys::controlsOfEveryState()
{
    QFETCH(State, state);
    QFETCH(bool, won);
    QFETCH(QString, controls);
    Game g(state == State::RefusedAutoplay || state == State::NoMoney ? 10 : 1000);
    QString seen;
    const auto sampleWhen = [&](Phase phase) {
        g.platform.onProcessEvents = [&, phase](int) {
            if (seen.isEmpty() && g.window.mode().phase() == phase)
                seen = controlsOf(g);
        };
    };
    if (won && state != State::Autoplay)
        g.winningSpin(false);
    else if (state != State::Autoplay && state != State::RefusedAutoplay && state != State::NoMoney) {
        g.platform.stopsForSpin(kLosing);
        if (state == State::SpinByMouse)
            sampleWhen(Phase::Spinning);
        g.click("play1");
    }
    switch (state) {
    case State::GambleOpen: g.click("doublebutton"); break;
    case State::GambleLost:
        g.click("doublebutton");
        sampleWhen(Phase::GambleLost);
        g.platform.draws.push_back(kHearts);
        g.click("betblack");
        break;
    case State::Viewer: g.openViewer(false); break;
    case State::Autoplay:
        g.platform.stopsForSpin(kTwoScatters);
        g.platform.draws.push_back(0.0);
        g.click("autoplayon");
        break;
    case State::RefusedAutoplay: g.click("autoplayon"); break;
    case State::NoMoney: g.click("play1"); break;
    default: break;
    }
    if (seen.isEmpty())
        seen = controlsOf(g);
    QCOMPARE(seen, controls);
}

namespace {

QWidget* openFromMenu(Game& g, const char* item)
{
    control<QAction>(g.window, QString::fromLatin1(item))->trigger();
    QWidget* w = QApplication::activeModalWidget();
    if (w) {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
    }
    return w;
}

void returnOn(QWidget* window, const char* button)
{
    auto* b = control<QPushButton>(*window, QString::fromLatin1(button));
    b->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b, Qt::Key_Return);
}

} // namespace

void TestKeys::secondaryButtonsTakeReturn()
{
    Game g(500);
    QWidget* options = openFromMenu(g, "mnuplayer");
    QVERIFY(options);
    // Delete asks first (answered No here); O.K. closes the window.
    const std::size_t asked = g.platform.messages.size();
    returnOn(options, "Btndeletedetails");
    QCOMPARE(g.platform.messages.size(), asked + 1);
    returnOn(options, "btnokplayer");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(test::takesInput(g.window));

    QWidget* about = openFromMenu(g, "mnuabout");
    QVERIFY(about);
    returnOn(about, "cmdWebSite");
    QCOMPARE(g.platform.openedUrls.size(), std::size_t(1));
    returnOn(about, "cmdOK");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(test::takesInput(g.window));
}

// "Large Size 800X600" where the screen cannot be switched: drawn in the
// style's disabled text, not in the design's blue.
void TestKeys::optionsButtonsLookDisabled()
{
    Game g(500);
    g.platform.screenSwitchAvailable = false;
    QWidget* options = openFromMenu(g, "mnuplayer");
    QVERIFY(options);
    auto* large = control<QPushButton>(*options, "cmdlargescreen");
    QVERIFY(!large->isEnabled());
    const QImage disabled = large->grab().toImage();
    large->setEnabled(true);
    const QImage enabled = large->grab().toImage();
    QVERIFY(disabled != enabled);
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    for (auto* b : options->findChildren<QPushButton*>()) {
        const QPalette p = b->palette();
        QCOMPARE(p.color(QPalette::Disabled, QPalette::ButtonText), grey);
        QCOMPARE(p.color(QPalette::Inactive, QPalette::ButtonText), p.color(QPalette::Active, QPalette::ButtonText));
    }
    options->close();
}

namespace {

// Every control of the cabinet that a player can press, with the group of
// the look that it belongs to.
struct Pressable {
    QWidget* widget;
    CabinetLook::Group group;
};

std::vector<Pressable> pressables(const Game& g)
{
    using G = CabinetLook::Group;
    std::vector<Pressable> out;
    const auto add = [&](const char* name, G group) { out.push_back({control<QWidget>(g.window, name), group}); };
    for (int i = 1; i <= 6; ++i)
        out.push_back({control<QWidget>(g.window, "play", i), G::Bets});
    for (int i = 1; i <= 5; ++i)
        out.push_back({control<QWidget>(g.window, "payline", i), G::Lines});
    add("autoplayon", G::AutoplayOn);
    add("autoplayoff", G::AutoplayOff);
    add("COINSIN", G::Coin);
    add("notes", G::Note);
    add("doublebutton", G::DoubleUp);
    add("Btnreturn2game", G::ViewerReturn);
    add("betred", G::Guesses);
    add("betblack", G::Guesses);
    for (int i = 1; i <= 4; ++i)
        out.push_back({control<QWidget>(g.window, "suitbet", i), G::Guesses});
    add("cancelbet", G::Collect);
    for (int i = 1; i <= 25; ++i)
        out.push_back({control<QWidget>(g.window, "lin", i), G::Markers});
    add("lin26", G::Line1Marker);
    return out;
}

// Where a control disagrees with the look of the mode the window is in:
// empty when every control is drawn enabled exactly when its press is
// taken, and shown as the look says.
QString disagreements(const Game& g)
{
    using G = CabinetLook::Group;
    const CabinetLook look = cabinetLook(g.window.mode());
    QString out;
    for (const Pressable& p : pressables(g)) {
        const ControlLook& want = look[p.group];
        if (p.widget->isEnabled() != want.enabled)
            out += p.widget->objectName() + (want.enabled ? QStringLiteral(" off; ") : QStringLiteral(" on; "));
        const bool markers = p.group == G::Markers || p.group == G::Line1Marker;
        if (!markers && p.widget->isVisibleTo(&g.window) != want.shown)
            out += p.widget->objectName() + (want.shown ? QStringLiteral(" hidden; ") : QStringLiteral(" shown; "));
    }
    for (const MainWindow::MenuLook& i : MainWindow::kMenuLooks) {
        const auto* a = control<QAction>(g.window, i.name);
        // Qt takes a hidden item as disabled too.
        const bool enabled = look[i.group].enabled && look[i.group].shown;
        if (a->isEnabled() != enabled || a->isVisible() != look[i.group].shown)
            out += QStringLiteral("%1 menu %2%3 (look %4%5); ")
                       .arg(QString::fromLatin1(i.name))
                       .arg(a->isEnabled())
                       .arg(a->isVisible())
                       .arg(look[i.group].enabled)
                       .arg(look[i.group].shown);
    }
    return out;
}

} // namespace

// A long seeded walk by the mouse through every state the cabinet reaches
// (spins won and lost, the gamble, autoplay, the viewer, money in), pressing
// controls also inside the spins' and the lost card's event points: at
// every point each control is drawn enabled exactly when the mode takes its
// press, and shown as the look says; a coin, a note or a line choice that is
// drawn enabled is taken.
void TestKeys::everyControlLooksAsItTakes()
{
    Game g(5000);
    std::mt19937 rng(20261213);
    QStringList faults;
    int checks = 0, inside = 0, coinsTaken = 0, linesTaken = 0;
    const auto check = [&](const char* where) {
        ++checks;
        if (const QString d = disagreements(g); !d.isEmpty())
            faults << QStringLiteral("%1 (%2): %3").arg(QString::fromLatin1(where)).arg(checks).arg(d);
    };
    // Presses one of the controls that are shown and enabled, as a player
    // would, and checks that a coin or a line choice was taken.
    std::function<void(bool)> pressOne = [&](bool nested) {
        std::vector<QWidget*> usable;
        for (const Pressable& p : pressables(g))
            if (p.widget->isVisibleTo(&g.window) && p.widget->isEnabled() && qobject_cast<QPushButton*>(p.widget))
                usable.push_back(p.widget);
        auto* viewer = control<QAction>(g.window, "Mnupaylines");
        const bool viewerToo = !nested && viewer->isVisible() && viewer->isEnabled();
        const std::size_t n = usable.size() + (viewerToo ? 1 : 0);
        if (n == 0)
            return;
        const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        if (pick == usable.size()) {
            viewer->trigger();
            return;
        }
        QWidget* w = usable[pick];
        const QString name = w->objectName();
        // Keep the walk going: a poor cabinet gets money, not only refusals.
        if (g.state.creditCoins < 2000 && !nested)
            g.state.creditCoins += 5000;
        const std::int32_t credit = g.state.creditCoins;
        QTest::mouseClick(w, Qt::LeftButton);
        if (name == QLatin1String("COINSIN")) {
            ++coinsTaken;
            if (g.state.creditCoins != credit + 25)
                faults << QStringLiteral("a coin drawn enabled was not taken (%1)").arg(checks);
        } else if (name.startsWith(QLatin1String("payline"))) {
            ++linesTaken;
            constexpr int kLines[] = {1, 5, 10, 15, 25};
            if (g.state.linesPlayed != kLines[name.mid(7).toInt() - 1])
                faults << QStringLiteral("a line choice drawn enabled was not taken (%1)").arg(checks);
        }
    };
    g.platform.onProcessEvents = [&](int) {
        check("event point");
        if (inside < 2 && std::uniform_int_distribution<int>(0, 5)(rng) == 0) {
            ++inside;
            pressOne(true);
            --inside;
            check("after a press inside");
        }
    };
    for (int step = 0; step < 400 && faults.size() < 5; ++step) {
        g.platform.answers.push_back(Platform::Answer::Ok); // the note's limit, if it comes
        pressOne(false);
        check("between presses");
    }
    g.platform.onProcessEvents = nullptr;
    qInfo("%d checks, %d coins and %d line choices pressed, %d games", checks, coinsTaken, linesTaken,
          int(g.state.gamesPlayed));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(g.state.gamesPlayed > 20);
    QVERIFY(coinsTaken > 5 && linesTaken > 5);
}

void TestKeys::autoplayOffOverAnOpenGamble_data()
{
    QTest::addColumn<bool>("throughViewer");
    QTest::newRow("autoplay off over the gamble") << false;
    QTest::newRow("the viewer left over the gamble") << true;
}

// What frees the coin, the note and the lines over an open gamble lets
// their presses in; the bets stay off while the stake is at risk.
void TestKeys::autoplayOffOverAnOpenGamble()
{
    QFETCH(bool, throughViewer);
    Game g(1000);
    g.platform.stopsForSpin(kTwoScatters);
    g.platform.draws.push_back(0.0);
    if (throughViewer) {
        g.click("play1");
    } else {
        g.click("autoplayon");
        QVERIFY(g.window.mode().autoplay());
    }
    g.click("doublebutton");
    QVERIFY(g.window.mode().gambleOpen());
    if (throughViewer) {
        g.openViewer(false);
        QVERIFY(g.window.mode().inViewer());
        g.click("Btnreturn2game");
    } else {
        g.click("autoplayoff");
    }
    QVERIFY(g.window.mode().gambleOpen());
    const std::int32_t credit = g.state.creditCoins, stake = g.state.gambleStake;
    const std::int32_t games = g.state.gamesPlayed;
    QVERIFY(control<QPushButton>(g.window, "COINSIN")->isEnabled());
    g.click("COINSIN");
    QCOMPARE(g.state.creditCoins, credit + 25);
    g.click("payline2");
    QCOMPARE(g.state.linesPlayed, std::int16_t(5));
    g.click("notes");
    QCOMPARE(g.state.creditCoins, credit + 25 + 50000);
    // A bet would spin the stake away: drawn off, and a click does nothing.
    QVERIFY(!control<QPushButton>(g.window, "play", 1)->isEnabled());
    g.click("play1");
    QCOMPARE(g.state.gamesPlayed, games);
    QCOMPARE(g.state.gambleStake, stake);
    QVERIFY(disagreements(g).isEmpty());
    g.click("cancelbet");
    QCOMPARE(g.state.creditCoins, credit + 25 + 50000 + stake);
}

// Autoplay switched off inside a spin: the coin stays visibly off until the
// spin has settled, and is taken there; none is ever dropped.
void TestKeys::coinBehindAutoplayOffInOneSpin()
{
    Game g(1000);
    bool pressed = false;
    bool coinOffInside = false;
    g.platform.onProcessEvents = [&](int) {
        if (!pressed && g.window.mode().phase() == Phase::Spinning && g.window.mode().autoplay()) {
            pressed = true;
            g.click("autoplayoff");
            coinOffInside = !control<QPushButton>(g.window, "COINSIN")->isEnabled();
            g.click("COINSIN"); // refused where it is drawn off: nothing half booked
        }
    };
    g.platform.stopsForSpin(kLosing);
    const std::int32_t credit = g.state.creditCoins;
    g.click("autoplayon");
    g.platform.onProcessEvents = nullptr;
    QVERIFY(pressed);
    QVERIFY(coinOffInside);
    QVERIFY(!g.window.mode().autoplay());
    QCOMPARE(g.state.gamesPlayed, 1); // the spin under way, and no other
    QCOMPARE(g.state.creditCoins, credit - 25);
    QVERIFY(control<QPushButton>(g.window, "COINSIN")->isEnabled());
    g.click("COINSIN");
    QCOMPARE(g.state.creditCoins, credit);
}

// The viewer opened from the menus by Alt and the arrows: the focus on the
// return bar, never on a menu item; the arrows draw and speak one line after
// another as the pointer over its marker would; Escape goes back.
void TestKeys::viewerByKeyboard()
{
    Game g(1000);
    g.openViewer(true);
    QVERIFY(g.window.mode().inViewer());
    QCOMPARE(g.focusName(), QStringLiteral("Btnreturn2game"));
    auto* announcer = g.window.findChild<Announcer*>(QStringLiteral("announcer"));
    QVERIFY(announcer);
    const auto segmentsShown = [&] {
        int shown = 0;
        for (int k = 1; k <= 6; ++k)
            shown += control<LineSegment>(g.window, "Lineflash", k)->isVisible();
        return shown;
    };
    QCOMPARE(segmentsShown(), 0);
    struct Step {
        Qt::Key key;
        int line;
        const char* spoken;
    };
    for (const Step& step :
         {Step{Qt::Key_Down, 1, "Line 1: middle, middle, middle, middle, middle"},
          Step{Qt::Key_Right, 2, "Line 2: top, top, top, top, top"},
          Step{Qt::Key_Down, 3, "Line 3: bottom, bottom, bottom, bottom, bottom"},
          Step{Qt::Key_Down, 4, "Line 4: top, middle, bottom, middle, top"},
          Step{Qt::Key_Up, 3, "Line 3: bottom, bottom, bottom, bottom, bottom"},
          Step{Qt::Key_Left, 2, "Line 2: top, top, top, top, top"},
          Step{Qt::Key_Left, 1, "Line 1: middle, middle, middle, middle, middle"}, Step{Qt::Key_Left, 25, nullptr}}) {
        g.key(step.key);
        if (step.spoken)
            QCOMPARE(announcer->lastText(), QString::fromLatin1(step.spoken));
        else
            QVERIFY(announcer->lastText().startsWith(QStringLiteral("Line %1: ").arg(step.line)));
        QCOMPARE(segmentsShown(), int(paylineDrawing(step.line).segmentCount));
        QCOMPARE(g.focusName(), QStringLiteral("Btnreturn2game"));
    }
    g.key(Qt::Key_Escape);
    QVERIFY(!g.window.mode().inViewer());
    QCOMPARE(g.state.creditCoins, 1000);
}

QTEST_MAIN(TestKeys)
#include "test_keys.moc"
