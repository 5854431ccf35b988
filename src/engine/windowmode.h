#pragma once

#include <array>
#include <cstddef>

namespace morvessa {

// What the cabinet is doing, and so which input it takes. One value, written
// by the handlers at the moments a phase starts and ends, read by every
// handler before it acts; the table below is the whole rule.
//
// What is not a mode stays with the part that owns it: autoplay's count, the
// depth of handlers in progress, input put off until they end, a win not yet
// in the credit.
class WindowMode {
public:
    enum class Phase {
        Idle,
        Spinning,        // from the bet check to the paid result, before the spin's last event pause
        GambleOpen,      // a stake at risk
        GambleLost,      // the lost card on show, before the panel closes
        PaylineViewer,   // the markers show their paylines; reels and buttons hidden
    };
    enum class Lifecycle {
        Running,
        Closing,   // a close came while a handler was busy; it runs when that ends
        Down,      // shut down: the record saved, the program ending
    };
    enum class Input {
        Bet,            // a bet button's press: starts a spin
        DoubleUp,       // opens the gamble on the last win
        Guess,          // a colour or suit
        Collect,        // TAKE WIN
        AutoplayOn,
        AutoplayTick,   // the autoplay timer pressing the bet button
        MenuItem,       // any menu item, run now or once the busy handler ends
        Options,        // the players and options window
        Recall,         // F2, the last games: run now or put off
    };
    static constexpr std::size_t kPhases = 5;
    static constexpr std::size_t kLifecycles = 3;
    static constexpr std::size_t kInputs = 9;

    // Which input each phase takes. Quirks kept as they are: the viewer
    // takes a bet and Double UP pressed from code (its buttons are only
    // hidden); a spin takes Double UP pressed from code (the button is only
    // disabled); the options window opens during a spin (its menu item is
    // carried out once the spin has ended).
    static constexpr bool kPhaseAccepts[kPhases][kInputs] = {
        //            Bet    Double Guess  Collect AutoOn Tick   Menu   Options Recall
        /* Idle     */ {true, true, false, false, true, true, true, true, true},
        /* Spinning */ {false, true, false, false, true, false, true, true, false},
        /* Open     */ {false, false, true, true, true, false, true, false, false},
        /* Lost     */ {false, false, false, false, true, false, true, false, false},
        /* Viewer   */ {true, true, false, false, true, true, true, true, true},
    };
    // Which input each stage of the window's life takes. A close collects an
    // open gamble, so a closing window still takes the collect (and a guess
    // queued before it); nothing new starts once it is closing.
    static constexpr bool kLifecycleAccepts[kLifecycles][kInputs] = {
        //             Bet    Double Guess Collect AutoOn Tick  Menu   Options Recall
        /* Running */ {true, true, true, true, true, true, true, true, true},
        /* Closing */ {false, false, true, true, true, true, true, true, true},
        /* Down    */ {false, false, true, true, false, true, false, false, false},
    };

    static constexpr bool accepts(Phase phase, Lifecycle life, Input input)
    {
        const auto in = static_cast<std::size_t>(input);
        return kPhaseAccepts[static_cast<std::size_t>(phase)][in]
            && kLifecycleAccepts[static_cast<std::size_t>(life)][in];
    }
    bool accepts(Input input) const { return accepts(m_phase, m_life, input); }

    Phase phase() const { return m_phase; }
    Lifecycle lifecycle() const { return m_life; }
    bool running() const { return m_life == Lifecycle::Running; }
    bool down() const { return m_life == Lifecycle::Down; }
    // A stake is on the panel: at risk, or just lost and still shown.
    bool gambleShown() const { return m_phase == Phase::GambleOpen || m_phase == Phase::GambleLost; }
    bool gambleOpen() const { return m_phase == Phase::GambleOpen; }
    // The viewer is up, also where it was opened over an open gamble.
    bool inViewer() const { return m_phase == Phase::PaylineViewer || m_viewerOverGamble; }

    // A spin ends in the phase it started from (a bet pressed from code in
    // the viewer spins there and leaves the viewer up).
    void startSpin();
    void endSpin();
    void openGamble() { m_phase = Phase::GambleOpen; }
    void loseGamble() { m_phase = Phase::GambleLost; }
    void closeGamble();
    // The viewer's menu is not disabled under an open gamble: the viewer
    // then opens over the panel, and the gamble goes on beneath it.
    void enterViewer();
    void leaveViewer();

    void requestClose()
    {
        if (m_life == Lifecycle::Running)
            m_life = Lifecycle::Closing;
    }
    void shutDown() { m_life = Lifecycle::Down; }
    bool closeRequested() const { return m_life != Lifecycle::Running; }
    // The system (a signal, the session's end) asked for the ending: nobody
    // may be there to answer a question.
    void endBySystem() { m_bySystem = true; }
    bool endedBySystem() const { return m_bySystem; }

    // Characters typed at the window reach the key handler ("key preview").
    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on) { m_keyPreview = on; }

private:
    Phase m_phase = Phase::Idle;
    Phase m_beforeSpin = Phase::Idle;
    Lifecycle m_life = Lifecycle::Running;
    bool m_viewerOverGamble = false;
    bool m_bySystem = false;
    bool m_keyPreview = true;
};

} // namespace morvessa
