// The cabinet's mode, without a window: which input each phase and each
// stage of the window's life takes, quirks included, and how the phases
// follow each other.

#include "engine/cabinetlook.h"
#include "engine/windowmode.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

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
    // SpinKey, then MarkerHover
    const char* takes;
};
// clang-format off
constexpr Row<Phase> kPhases[] = {
    {"idle", Phase::Idle, "yy--yyyyy" "yyyyy-yyyyy" "y"},
    // Double UP pressed from code during a spin opens the gamble: only the
    // disabled button keeps the player from it.
    {"spinning", Phase::Spinning, "-y--y-yy-" "---yy-yyy--" "-"},
    // The coin and the lines where autoplay's end or the viewer's return
    // freed them over the gamble; the gamble's own hold refuses them before.
    {"gamble open", Phase::GambleOpen, "--yyy-y--" "yyyyy-yyy--" "y"},
    {"gamble lost", Phase::GambleLost, "----y-y--" "--yyy-yyy--" "-"},
    // The viewer only hides the bet and Double UP buttons; what it hides
    // besides, and the menus it hides, it refuses.
    {"payline viewer", Phase::PaylineViewer, "yy--yyyyy" "-----y--yy-" "y"},
};
constexpr Row<Life> kLives[] = {
    {"running", Life::Running, "yyyyyyyyy" "yyyyyyyyyyy" "y"},
    // The close collects an open gamble: TAKE WIN still acts.
    {"closing", Life::Closing, "--yyyyyyy" "---y-y--y--" "-"},
    {"down", Life::Down, "--yy-y---" "-----------" "-"},
};
// clang-format on
constexpr const char* kInputNames[] = {
    "bet",           "double",    "guess", "collect", "autoplay on", "autoplay tick", "menu",
    "options",       "recall",    "lines", "coin",    "note",        "autoplay off",  "viewer",
    "viewer return", "pay table", "about", "exit",    "outlook",     "space",         "marker"};
// While autoplay runs in the idle phase: the windows behind the menus it
// locks, F2 and F3 are refused, and the space bar (autoplay took the keys);
// the buttons it disables say the rest.
// clang-format off
constexpr const char* kAutoplayTakes = "yy--yyy--" "yyyyy---y--" "y";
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
    void keyInHand();
    void enabledIsTakenInEveryReachableState();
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
// and disabled, 'h' hidden; the button row (bets, lines, autoplay on and
// off, coin, note, Double UP, the viewer's return), the gamble (guesses,
// TAKE WIN, the panel), the reels and the markers (1 to 25, line 1's
// second), the menus (PayLines, options, about, pay table, exit).
QString lookOf(const WindowMode& m)
{
    const CabinetLook look = cabinetLook(m);
    QString out;
    for (std::size_t g = 0; g < CabinetLook::kGroups; ++g) {
        if (g == CabinetLook::Guesses || g == CabinetLook::Reels || g == CabinetLook::MenuViewer)
            out += ' ';
        const ControlLook& c = look.group[g];
        out += !c.shown ? 'h' : c.enabled ? 'E' : 'd';
    }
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
    // clang-format off
    //                                                                     buttons  gamble reels menus
    QTest::newRow("load: Double UP as the load leaves it") << Steps([](WindowMode&) {}) << "EEEhEEEh hhh EdE EEEEE";
    QTest::newRow("spinning") << Steps([](WindowMode& m) { m.startSpin(); }) << "ddEhdddh hhh Edd EEEEE";
    // Before the last events have run, a bet must not start a spin inside
    // the spin, though the phase is over; Double UP is on for a win.
    QTest::newRow("spin over, not settled") << Steps([](WindowMode& m) {
        m.startSpin();
        m.setWinToGamble(true);
        m.endSpin();
    }) << "ddEhddEh hhh Edd EEEEE";
    QTest::newRow("after a win") << Steps([](WindowMode& m) { spinWith(m, true); }) << "EEEhEEEh hhh Edd EEEEE";
    QTest::newRow("after a loss") << Steps([](WindowMode& m) { spinWith(m, false); }) << "EEEhEEdh hhh Edd EEEEE";
    // The options window would save around the stake: its menu is off.
    QTest::newRow("gamble open") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
    }) << "ddEhdEdh EEE Edd EdEEE";
    QTest::newRow("gamble lost") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
        m.loseGamble();
    }) << "ddEhdEdh ddE Edd EdEEE";
    QTest::newRow("gamble closed") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
        m.closeGamble();
    }) << "EEEhEEdh hhh Edd EEEEE";
    QTest::newRow("viewer") << Steps([](WindowMode& m) { m.enterViewer(); }) << "hhhhhhhE hhh hEE hhhhE";
    // Its return bar shows, but a spin is no time to leave.
    QTest::newRow("viewer, a bet pressed from code") << Steps([](WindowMode& m) {
        m.enterViewer();
        m.startSpin();
    }) << "hhhhhhhd hhh hdd hhhhE";
    QTest::newRow("viewer over an open gamble") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
        m.enterViewer();
    }) << "hhhhhhhE EEE hEE hhhhE";
    // Its return frees the lines, the coin and the note under the gamble
    // still open; a bet there would spin away the stake.
    QTest::newRow("viewer left over an open gamble") << Steps([](WindowMode& m) {
        spinWith(m, true);
        m.openGamble();
        m.enterViewer();
        m.leaveViewer();
    }) << "dEEhEEdh EEE EdE EdEEE";
    QTest::newRow("autoplay, after a win") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        spinWith(m, true);
    }) << "ddhEddEh hhh Edd ddddE";
    // The gamble gives back the bets and the coin; the note stays held.
    QTest::newRow("autoplay, after a gamble") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        spinWith(m, true);
        m.openGamble();
        m.closeGamble();
    }) << "EEhEEddh hhh Edd ddddE";
    QTest::newRow("autoplay ended") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        spinWith(m, true);
        m.setAutoplay(false);
    }) << "EEEhEEEh hhh Edd EEEEE";
    // Autoplay switched off over an open gamble: lines, coin and note take
    // their presses; the bets stay off while the stake is at risk.
    QTest::newRow("autoplay ended over an open gamble") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        spinWith(m, true);
        m.openGamble();
        m.setAutoplay(false);
    }) << "dEEhEEdh EEE Edd EdEEE";
    // Switched off inside a spin, autoplay leaves the spin's holds to it:
    // a coin then is visibly refused, and taken once the spin settles.
    QTest::newRow("autoplay ended inside a spin") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        m.startSpin();
        m.setAutoplay(false);
        m.endSpin();
    }) << "ddEhdddh hhh Edd EEEEE";
    QTest::newRow("autoplay ended inside a spin, settled") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        m.startSpin();
        m.setAutoplay(false);
        m.endSpin();
        m.settleSpin();
    }) << "EEEhEEdh hhh Edd EEEEE";
    QTest::newRow("autoplay in the viewer") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        m.enterViewer();
    }) << "hhhhhhhE hhh hEE hhhhE";
    // A close asked for during an autoplay spin ends autoplay at once.
    QTest::newRow("closing inside an autoplay spin") << Steps([](WindowMode& m) {
        m.setAutoplay(true);
        m.startSpin();
        m.requestClose();
    }) << "ddEhdddh hhh Edd dEddE";
    // clang-format on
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

void TestWindowMode::keyInHand()
{
    WindowMode m;
    QString shown;
    m.onChange([&] { shown = lookOf(m); });
    {
        WindowMode::Busy key(m, true);
        QVERIFY(m.busy());
        QCOMPARE(shown, QStringLiteral("EEdhEEEh hhh EdE EEEEE")); // autoplay's on button held
    }
    QVERIFY(!m.busy());
    QCOMPARE(shown, QStringLiteral("EEEhEEEh hhh EdE EEEEE"));
}

namespace {

// What a player or the game can do to the mode, each where the mode takes
// it: the transitions the handlers make. A state is told apart by all that
// the mode answers.
struct Move {
    const char* name;
    std::function<bool(const WindowMode&)> can;
    std::function<void(WindowMode&)> make;
};

bool spinning(const WindowMode& m) { return m.phase() == Phase::Spinning || m.spinUnsettled(); }

const std::vector<Move>& moves()
{
    using I = Input;
    static const std::vector<Move> all{
        {"bet", [](const WindowMode& m) { return m.takes(I::Bet); }, [](WindowMode& m) { m.startSpin(); }},
        {"autoplay's press",
         [](const WindowMode& m) { return m.autoplay() && m.accepts(I::Bet) && !m.spinUnsettled(); },
         [](WindowMode& m) { m.startSpin(); }},
        {"spin won", [](const WindowMode& m) { return m.phase() == Phase::Spinning; },
         [](WindowMode& m) {
             m.setWinToGamble(true);
             m.endSpin();
         }},
        {"spin lost", [](const WindowMode& m) { return m.phase() == Phase::Spinning; },
         [](WindowMode& m) {
             m.setWinToGamble(false);
             m.endSpin();
         }},
        {"spin settles", [](const WindowMode& m) { return m.spinUnsettled() && m.phase() != Phase::Spinning; },
         [](WindowMode& m) { m.settleSpin(); }},
        {"double up", [](const WindowMode& m) { return m.takes(I::DoubleUp); }, [](WindowMode& m) { m.openGamble(); }},
        {"guess lost", [](const WindowMode& m) { return m.takes(I::Guess); }, [](WindowMode& m) { m.loseGamble(); }},
        {"lost card gone", [](const WindowMode& m) { return m.phase() == Phase::GambleLost; },
         [](WindowMode& m) { m.closeGamble(); }},
        {"take win", [](const WindowMode& m) { return m.takes(I::Collect); }, [](WindowMode& m) { m.closeGamble(); }},
        {"autoplay on", [](const WindowMode& m) { return m.takes(I::AutoplayOn); },
         [](WindowMode& m) { m.setAutoplay(true); }},
        {"autoplay off", [](const WindowMode& m) { return m.takes(I::AutoplayOff); },
         [](WindowMode& m) {
             m.setAutoplay(false);
             m.keysBack();
         }},
        {"no credit for autoplay", [](const WindowMode& m) { return m.autoplay() && m.phase() == Phase::Idle; },
         [](WindowMode& m) { m.setAutoplay(false); }},
        // Menu items wait for a spin's handler to end.
        {"viewer", [](const WindowMode& m) { return m.takes(I::ViewerOpen) && !spinning(m); },
         [](WindowMode& m) { m.enterViewer(); }},
        {"viewer's return", [](const WindowMode& m) { return m.takes(I::ViewerReturn); },
         [](WindowMode& m) { m.leaveViewer(); }},
        {"coin", [](const WindowMode& m) { return m.takes(I::Coin); },
         [](WindowMode& m) {
             m.setWinToGamble(false);
             m.keysBack();
         }},
        {"note", [](const WindowMode& m) { return m.takes(I::Note); }, [](WindowMode& m) { m.keysBack(); }},
        {"options", [](const WindowMode& m) { return m.takes(I::Options) && !spinning(m); },
         [](WindowMode& m) { m.setWinToGamble(false); }},
        {"close while busy", [](const WindowMode& m) { return m.takes(I::Exit); },
         [](WindowMode& m) { m.requestClose(); }},
    };
    return all;
}

QString signature(const WindowMode& m)
{
    QString out = lookOf(m) + QLatin1Char('|');
    for (std::size_t i = 0; i < WindowMode::kInputs; ++i) {
        out += m.accepts(static_cast<Input>(i)) ? QLatin1Char('a') : QLatin1Char('-');
        out += m.takes(static_cast<Input>(i)) ? QLatin1Char('t') : QLatin1Char('-');
    }
    out += QStringLiteral("|%1%2%3%4%5%6")
               .arg(static_cast<int>(m.phase()))
               .arg(static_cast<int>(m.lifecycle()))
               .arg(m.autoplay())
               .arg(m.spinUnsettled())
               .arg(m.winToGamble())
               .arg(m.keyPreview());
    return out;
}

} // namespace

// Every state the mode can reach from the load by the moves the handlers
// make: a control drawn enabled is one whose press is taken, one drawn
// disabled refuses it, and no state lets a press start what would break
// the game.
void TestWindowMode::enabledIsTakenInEveryReachableState()
{
    using G = CabinetLook::Group;
    std::vector<std::pair<WindowMode, QString>> todo{{WindowMode{}, QStringLiteral("load")}};
    std::set<QString> seen{signature(todo.front().first)};
    int states = 0;
    while (!todo.empty()) {
        auto [m, path] = todo.back();
        todo.pop_back();
        ++states;
        const CabinetLook look = cabinetLook(m);
        const QByteArray where = path.toUtf8();
        for (std::size_t g = 0; g < CabinetLook::kGroups; ++g) {
            const auto& rule = CabinetRules::kRules[g];
            if (!rule.input)
                continue;
            bool taken = m.takes(*rule.input) && (!rule.menu || m.takes(Input::MenuItem));
            if (g == G::Markers)
                taken = m.takesMarker(1);
            if (g == G::Line1Marker)
                taken = m.takesMarker(WindowMode::kLine1Marker);
            QVERIFY2(look.group[g].enabled == taken, where.constData());
            // What a player's press takes, the tables accept.
            QVERIFY2(!look.group[g].enabled || m.accepts(*rule.input), where.constData());
        }
        // Never a spin inside a spin or under the gamble, never money or a
        // new game once the window is closing.
        const bool inSpin = spinning(m);
        QVERIFY2(!((inSpin || m.gambleShown()) && look[G::Bets].enabled), where.constData());
        QVERIFY2(!(inSpin && (look[G::Coin].enabled || look[G::Note].enabled || look[G::Lines].enabled)),
                 where.constData());
        QVERIFY2(!(m.closeRequested() && (look[G::Bets].enabled || look[G::Coin].enabled || look[G::Note].enabled)),
                 where.constData());
        QVERIFY2(!(inSpin && m.takes(Input::SpinKey)), where.constData());
        // The keyboard's home, where there is one, is shown and enabled.
        const std::optional<G> home = look.home == CabinetLook::Home::FirstGuess ? std::optional(G::Guesses)
            : look.home == CabinetLook::Home::ViewerReturn                       ? std::optional(G::ViewerReturn)
            : look.home == CabinetLook::Home::AutoplayOff                        ? std::optional(G::AutoplayOff)
            : look.home == CabinetLook::Home::CurrentBet                         ? std::optional(G::Bets)
                                                                                 : std::nullopt;
        if (home && !m.spinUnsettled())
            QVERIFY2(look[*home].shown && (look[*home].enabled || *home == G::Bets), where.constData());

        for (const Move& move : moves()) {
            if (!move.can(m))
                continue;
            WindowMode next = m;
            move.make(next);
            if (seen.insert(signature(next)).second)
                todo.emplace_back(next, path + QStringLiteral(", ") + QString::fromLatin1(move.name));
        }
    }
    qInfo("%d states reached", states);
    QVERIFY(states > 20);
}

QTEST_MAIN(TestWindowMode)
#include "test_windowmode.moc"
