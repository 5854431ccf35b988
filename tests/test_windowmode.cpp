// The cabinet's mode, without a window: which input each phase and each
// stage of the window's life takes, quirks included, and how the phases
// follow each other.

#include "engine/windowmode.h"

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
constexpr const char* kInputNames[] = {"bet",       "double",        "guess",        "collect",   "autoplay on",
                                       "autoplay tick", "menu",       "options",      "recall",    "lines",
                                       "coin",      "note",          "autoplay off", "viewer",    "viewer return",
                                       "pay table", "about",         "exit",         "outlook",   "space"};
// While autoplay runs in the idle phase: the windows behind the menus it
// locks, F2 and F3 are refused, and the space bar (autoplay took the keys);
// the buttons it disables say the rest.
constexpr const char* kAutoplayTakes = "yy--yyy--" "yyyyy---y--";
static_assert(std::size(kInputNames) == WindowMode::kInputs);

WindowMode modeIn(Phase phase)
{
    WindowMode m;
    switch (phase) {
    case Phase::Idle: break;
    case Phase::Spinning: m.startSpin(); break;
    case Phase::GambleOpen: m.openGamble(); break;
    case Phase::GambleLost: m.openGamble(); m.loseGamble(); break;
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
            const Phase phase = gambleInput                     ? Phase::GambleOpen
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
    QVERIFY(!m.accepts(Input::Bet));   // never a spin inside a spin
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
    QCOMPARE(m.phase(), Phase::GambleOpen);   // the guesses still act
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

QTEST_MAIN(TestWindowMode)
#include "test_windowmode.moc"
