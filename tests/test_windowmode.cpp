// The cabinet's mode, without a window: which input each phase and each
// stage of the window's life takes, quirks included, and how the phases
// follow each other.

#include "engine/cabinetlook.h"
#include "engine/windowmode.h"

#include <functional>

#include <QTest>

using namespace morvessa;
using Phase = WindowMode::Phase;
using Life = WindowMode::Lifecycle;
using Input = WindowMode::Input;

Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(Life)
Q_DECLARE_METATYPE(Input)

namespace {

// The window's behaviour as its handlers had it, one row per phase and per
// stage of its life: what each input does there ('y' acts, '-' is refused
// or put off).
template <class Stage>
struct Row {
    const char* name;
    Stage stage;
    // Bet Double Guess Collect AutoOn Tick Menu Options Recall, then Lines
    // Coin Note AutoOff ViewerOpen ViewerReturn PayTable About Exit Outlook
    // SpinKey
    const char* takes;
};
// clang-format off
constexpr Row<Phase> kPhases[] = {
    {"idle", Phase::Idle, "yy--yyyyy" "yyyyy-yyyyy"},
    // Double UP pressed from code during a spin opens the gamble: only the
    // disabled button keeps the player from it.
    {"spinning", Phase::Spinning, "-y--y-yy-" "---yy-yyy--"},
    {"gamble open", Phase::GambleOpen, "--yyy-y--" "--yyy-yyy--"},
    {"gamble lost", Phase::GambleLost, "----y-y--" "--yyy-yyy--"},
    // The viewer only hides the bet and Double UP buttons; what it hides
    // besides, and the menus it hides, it refuses.
    {"payline viewer", Phase::PaylineViewer, "yy--yyyyy" "-----y--yy-"},
};
constexpr Row<Life> kLives[] = {
    {"running", Life::Running, "yyyyyyyyy" "yyyyyyyyyyy"},
    // The close collects an open gamble: TAKE WIN still acts.
    {"closing", Life::Closing, "--yyyyyyy" "---y-y--y--"},
    {"down", Life::Down, "--yy-y---" "-----------"},
};
// clang-format on
constexpr const char* kInputNames[] = {"bet",           "double", "guess",        "collect", "autoplay on",
                                       "autoplay tick", "menu",   "options",      "recall",  "lines",
                                       "coin",          "note",   "autoplay off", "viewer",  "viewer return",
                                       "pay table",     "about",  "exit",         "outlook", "space"};
// While autoplay runs in the idle phase: the windows behind the menus it
// locks, F2 and F3 are refused, and the space bar (autoplay took the keys);
// the buttons it disables say the rest.
// clang-format off
constexpr const char* kAutoplayTakes = "yy--yyy--" "yyyyy---y--";
// clang-format on
static_assert(std::size(kInputNames) == WindowMode::kInputs);

WindowMode modeIn(Phase phase)
{
    WindowMode m;
    switch (phase) {
    case Phase::Idle: break;
    case Phase::Spinning: m.startSpin(); break;
    case Phase::GambleOpen: m.openGamble(); break;
    case Phase::GambleLost:
        m.openGamble();
        m.loseGamble();
        break;
    case Phase::PaylineViewer: m.enterViewer(); break;
    }
    return m;
}

} // namespace

class TestWindowMode : public QObject {
    Q_OBJECT
private slots:
    void takes_data();
    void takes();
    void spinEndsWhereItStarted();
    void viewerOverAnOpenGamble();
    void closingOnlyMovesForward();
    void autoplayAndTheSpaceBar();
    void lookOfEveryState_data();
    void lookOfEveryState();
};

void TestWindowMode::takes_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<Life>("life");
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("takes");
    for (const auto& r : kPhases)
        for (std::size_t i = 0; i < WindowMode::kInputs; ++i)
            QTest::addRow("%s, %s", r.name, kInputNames[i])
                << r.stage << Life::Running << static_cast<Input>(i) << (r.takes[i] == 'y');
    // In a phase that takes everything the life allows (idle, or the gamble
    // open for its own inputs), the life alone decides.
    for (const auto& r : kLives)
        for (std::size_t i = 0; i < WindowMode::kInputs; ++i) {
            const auto input = static_cast<Input>(i);
            const bool gambleInput = input == Input::Guess || input == Input::Collect;
            const Phase phase = gambleInput    ? Phase::GambleOpen
                : input == Input::ViewerReturn ? Phase::PaylineViewer
                                               : Phase::Idle;
            QTest::addRow("%s, %s", r.name, kInputNames[i]) << phase << r.stage << input << (r.takes[i] == 'y');
        }
}

void TestWindowMode::takes()
{
    QFETCH(Phase, phase);
    QFETCH(Life, life);
    QFETCH(Input, input);
    QFETCH(bool, takes);
    WindowMode m = modeIn(phase);
    if (life != Life::Running)
        m.requestClose();
    if (life == Life::Down)
        m.shutDown();
    QCOMPARE(m.phase(), phase);
    QCOMPARE(m.lifecycle(), life);
    QCOMPARE(m.accepts(input), takes);
}

void TestWindowMode::spinEndsWhereItStarted()
{
    WindowMode m;
    m.startSpin();
    QVERIFY(!m.accepts(Input::Bet)); // never a spin inside a spin
    m.endSpin();
    QCOMPARE(m.phase(), Phase::Idle);

    // A bet pressed from code in the viewer spins there; the viewer stays.
    m.enterViewer();
    m.startSpin();
    QCOMPARE(m.phase(), Phase::Spinning);
    m.endSpin();
    QCOMPARE(m.phase(), Phase::PaylineViewer);
    m.leaveViewer();
    QCOMPARE(m.phase(), Phase::Idle);
}

void TestWindowMode::viewerOverAnOpenGamble()
{
    WindowMode m;
    m.openGamble();
    m.enterViewer();
    QVERIFY(m.inViewer());
    QCOMPARE(m.phase(), Phase::GambleOpen); // the guesses still act
    QVERIFY(m.accepts(Input::Guess));
    QVERIFY(!m.accepts(Input::Bet));
    m.closeGamble();
    QCOMPARE(m.phase(), Phase::PaylineViewer);
    m.leaveViewer();
    QCOMPARE(m.phase(), Phase::Idle);
    QVERIFY(!m.inViewer());

    // Left again before the gamble ends: the gamble goes on.
    m.openGamble();
    m.enterViewer();
    m.leaveViewer();
    QCOMPARE(m.phase(), Phase::GambleOpen);
    m.closeGamble();
    QCOMPARE(m.phase(), Phase::Idle);
}

void TestWindowMode::closingOnlyMovesForward()
{
    WindowMode m;
    QVERIFY(m.running());
    m.shutDown();
    m.requestClose();
    QCOMPARE(m.lifecycle(), Life::Down);
    QVERIFY(m.closeRequested());
    QVERIFY(!m.endedBySystem());
    m.endBySystem();
    QVERIFY(m.endedBySystem());
}

void TestWindowMode::autoplayAndTheSpaceBar()
{
    WindowMode m;
    m.setAutoplay(true);
    for (std::size_t i = 0; i < WindowMode::kInputs; ++i)
        QVERIFY2(m.accepts(static_cast<Input>(i)) == (kAutoplayTakes[i] == 'y'), kInputNames[i]);
    m.setAutoplay(false);
    // Switched on, autoplay took the keys; ended for want of credit, it
    // leaves them off until money comes in or a spin ends.
    QVERIFY(!m.keyPreview());
    QVERIFY(!m.accepts(Input::SpinKey));
    QVERIFY(m.accepts(Input::Bet));
    m.keysBack();
    QVERIFY(m.accepts(Input::SpinKey));
    // A spin takes them until it gives them back itself.
    m.startSpin();
    m.endSpin();
    QVERIFY(!m.keyPreview());
    m.keysBack();
    // The gamble and the viewer take them while they are up.
    m.openGamble();
    QVERIFY(!m.keyPreview());
    m.closeGamble();
    QVERIFY(m.keyPreview());
    m.enterViewer();
    QVERIFY(!m.keyPreview());
    m.leaveViewer();
    QVERIFY(m.keyPreview());
    // The viewer over an open gamble returns by its bar.
    m.openGamble();
    QVERIFY(!m.accepts(Input::ViewerReturn));
    m.enterViewer();
    QVERIFY(m.accepts(Input::ViewerReturn));
}

using Steps = std::function<void(WindowMode&)>;
Q_DECLARE_METATYPE(Steps)

namespace {

// The look as the cabinet's test sees it: 'E' shown and enabled, 'd' shown
// and disabled, 'h' hidden; in the order bets (and lines), autoplay on,
// autoplay off, coin, note, Double UP, the viewer's return, the menus.
QString lookOf(const WindowMode& m)
{
    const CabinetLook look = cabinetLook(m);
    QString out;
    for (const ControlLook& c : look.group)
        out += !c.shown ? 'h' : c.enabled ? 'E' : 'd';
    return out;
}

void spinWith(WindowMode& m, bool win)
{
    m.startSpin();
    m.setWinToGamble(win);
    m.endSpin();
    m.settleSpin();
}

} // namespace

void TestWindowMode::lookOfEveryState_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("look");
    //                                                                   bets on off coin note dbl ret menus
    QTest::newRow("load: Double UP as the load leaves it") << Steps([](WindowMode&) {}) << "EEhEEEhE";
    QTest::newRow("spinning") << Steps([](WindowMode& m) { m.startSpin(); }) << "dEhdddhE";
    // Before the last events have run, a bet must not start a spin inside
    // the spin, though the phase is over; Double UP is on for a win.
    QTest::newRow("spin over, not settled") << Steps([](WindowMode& m) {
        m.startSpin();
        m.setWinToGamble(true);
        m.endSpin();
    }) << "dEhddEhE";
    QTest::newRow("after a win") << Steps([](WindowMode& m) { spinWith(m, true); }) << "EEhEEEhE";
    QTest::newRow("after a loss") << Steps([](WindowMode& m) { spinWith(m, false); }) << "EEhEEdhE";
    QTest::newRow("gamble open") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
    }) << "dEhdEdhE";
    QTest::newRow("gamble lost") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
        m.loseGamble();
    }) << "dEhdEdhE";
    QTest::newRow("gamble closed") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
        m.closeGamble();
    }) << "EEhEEdhE";
    QTest::newRow("viewer") << Steps([](WindowMode& m) { m.enterViewer(); }) << "hhhhhhEh";
    QTest::newRow("viewer, a bet pressed from code") << Steps([](WindowMode& m) {
        m.enterViewer();
        m.startSpin();
    }) << "hhhhhhEh";
    QTest::newRow("viewer over an open gamble") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
        m.enterViewer();
    }) << "hhhhhhEh";
    // Its return frees the bets and the coin under the gamble still open.
    QTest::newRow("viewer left over an open gamble") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
        m.enterViewer();
        m.leaveViewer();
    }) << "EEhEEdhE";
    QTest::newRow("autoplay, after a win") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        spinWith(m, true);
    }) << "dhEddEhd";
    // The gamble gives back the bets and the coin; the note stays held.
    QTest::newRow("autoplay, after a gamble") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        spinWith(m, true);
        m.openGamble();
        m.closeGamble();
    }) << "EhEEddhd";
    QTest::newRow("autoplay ended") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        spinWith(m, true);
        m.setAutoplay(false);
    }) << "EEhEEEhE";
    QTest::newRow("autoplay in the viewer") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        m.enterViewer();
    }) << "hhhhhhEh";
    QTest::newRow("a key in hand") << Steps([](WindowMode& m) { m.setKeyInHand(true); }) << "EdhEEEhE";
}

void TestWindowMode::lookOfEveryState()
{
    QFETCH(Steps, steps);
    QFETCH(QString, look);
    WindowMode m;
    // The window shows what it was last told: each change must tell it.
    QString shown = lookOf(m);
    m.onChange([&] { shown = lookOf(m); });
    steps(m);
    QCOMPARE(lookOf(m), look);
    QCOMPARE(shown, look);
}

QTEST_MAIN(TestWindowMode)
#include "test_windowmode.moc"
