#pragma once

#include <array>
#include <cstddef>
#include <functional>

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
        Spinning,      // from the bet check to the paid result, before the spin's last event pause
        GambleOpen,    // a stake at risk
        GambleLost,    // the lost card on show, before the panel closes
        PaylineViewer, // the markers show their paylines; reels and buttons hidden
    };
    enum class Lifecycle {
        Running,
        Closing, // a close came while a handler was busy; it runs when that ends
        Down,    // shut down: the record saved, the program ending
    };
    enum class Input {
        Bet,      // a bet button's press: starts a spin
        DoubleUp, // opens the gamble on the last win
        Guess,    // a colour or suit
        Collect,  // TAKE WIN
        AutoplayOn,
        AutoplayTick, // the autoplay timer pressing the bet button
        MenuItem,     // any menu item, run now or once the busy handler ends
        Options,      // the players and options window
        Recall,       // F2, the last games: run now or put off
        Lines,        // a line button
        Coin,
        Note,
        AutoplayOff,
        ViewerOpen,   // the PayLines menu item
        ViewerReturn, // the viewer's return bar
        PayTable,     // the Paytable menu item
        About,        // the about menu item
        Exit,         // the exit menu item
        Outlook,      // F3, the session outlook of the bet
        SpinKey,      // the space bar: the bet button of the current bet
        MarkerHover,  // the pointer over a line marker: draws its line
    };
    static constexpr std::size_t kPhases = 5;
    static constexpr std::size_t kLifecycles = 3;
    static constexpr std::size_t kInputs = 21;
    // The marker at the right-hand end of line 1: awake outside the viewer
    // from the start, and from the viewer's return, until the next spin.
    static constexpr int kLine1Marker = 26;

    // Which input each phase takes. Quirks kept as they are: the viewer
    // takes a bet and Double UP pressed from code (its buttons are only
    // hidden); a spin takes Double UP pressed from code (the button is only
    // disabled); the options window opens during a spin (its menu item is
    // carried out once the spin has ended); the note is left alone by the
    // gamble, and the viewer opens over it. The menu items taken during a
    // spin are put off until it ends. Letters are no input at all: they do
    // nothing anywhere. Return is the input of the control it presses.
    // The open gamble takes the coin and the lines where nothing holds
    // them (autoplay switched off over it, or the viewer left over it): the
    // stake is apart from the credit, and the lines change no stake.
    static constexpr bool y = true, n = false;
    static constexpr std::array<std::array<bool, kInputs>, kPhases> kPhaseAccepts{{
        //            Bet Dbl Gue Col AOn Tck Mnu Opt Rec Lin Coi Not AOf VOp VRe Pay Abo Exi Out Key Mrk
        /* Idle     */ {y, y, n, n, y, y, y, y, y, y, y, y, y, y, n, y, y, y, y, y, y},
        /* Spinning */ {n, y, n, n, y, n, y, y, n, n, n, n, y, y, n, y, y, y, n, n, n},
        /* Open     */ {n, n, y, y, y, n, y, n, n, y, y, y, y, y, n, y, y, y, n, n, y},
        /* Lost     */ {n, n, n, n, y, n, y, n, n, n, n, y, y, y, n, y, y, y, n, n, n},
        /* Viewer   */ {y, y, n, n, y, y, y, y, y, n, n, n, n, n, y, n, n, y, y, n, y},
    }};
    // Which input each stage of the window's life takes. A close collects an
    // open gamble, so a closing window still takes the collect (and a guess
    // queued before it); nothing new starts once it is closing.
    static constexpr std::array<std::array<bool, kInputs>, kLifecycles> kLifecycleAccepts{{
        //            Bet Dbl Gue Col AOn Tck Mnu Opt Rec Lin Coi Not AOf VOp VRe Pay Abo Exi Out Key Mrk
        /* Running */ {y, y, y, y, y, y, y, y, y, y, y, y, y, y, y, y, y, y, y, y, y},
        /* Closing */ {n, n, y, y, y, y, y, y, y, n, n, n, y, n, y, n, n, y, n, n, n},
        /* Down    */ {n, n, y, y, n, y, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n},
    }};
    // What autoplay running refuses: the windows behind the menu items it
    // locks, the last games and the outlook. The buttons it disables say the
    // rest (the gamble frees the bets and the coin); the viewer, entered
    // from code, holds autoplay while it is up.
    static constexpr std::array<bool, kInputs> kAutoplayAccepts{
        // Bet Dbl Gue Col AOn Tck Mnu Opt Rec Lin Coi Not AOf VOp VRe Pay Abo Exi Out Key Mrk
        y, y, y, y, y, y, y, n, n, y, y, y, y, y, y, n, n, y, n, y, y};

    static constexpr bool accepts(Phase phase, Lifecycle life, Input input, bool autoplay = false)
    {
        const auto in = static_cast<std::size_t>(input);
        return kPhaseAccepts[static_cast<std::size_t>(phase)][in]
            && kLifecycleAccepts[static_cast<std::size_t>(life)][in] && (!autoplay || kAutoplayAccepts[in]);
    }
    // The viewer's return also where the viewer stands over an open gamble;
    // the space bar only while the keyboard preview is on.
    bool accepts(Input input) const
    {
        if (input == Input::ViewerReturn)
            return inViewer() && kLifecycleAccepts[static_cast<std::size_t>(m_life)][static_cast<std::size_t>(input)];
        if (input == Input::SpinKey && !m_keyPreview)
            return false;
        return accepts(m_phase, m_life, input, m_autoplay);
    }
    // What a player's press does: what the tables accept, less what an event
    // still holds (a spin until it settles, the gamble, autoplay), a Double
    // UP with no win to gamble, autoplay's on button while a key is handled
    // and the viewer's menu under autoplay. The cabinet draws a control
    // enabled exactly when this takes its input, so a control that looks
    // enabled always takes its press. Presses from code (autoplay pressing
    // the bet it holds) ask `accepts`.
    bool takes(Input input) const
    {
        if (!accepts(input))
            return false;
        switch (input) {
        case Input::Bet:
        case Input::Lines:
        case Input::Coin:
        case Input::SpinKey: return !m_betsHeld;
        case Input::Note: return !m_noteHeld;
        case Input::DoubleUp: return m_winToGamble;
        case Input::AutoplayOn: return !m_keyInHand;
        case Input::ViewerOpen: return !m_autoplay;
        default: return true;
        }
    }
    // A marker draws its line in the viewer; outside it only line 1's
    // right-hand marker, while it is awake.
    bool takesMarker(int marker) const
    {
        return takes(Input::MarkerHover) && (inViewer() || (marker == kLine1Marker && m_line1MarkerAwake));
    }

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
    // The phases carry the keyboard preview: off for a spin, the gamble and
    // the viewer, on again as the gamble and the viewer end (a spin's end
    // gives the keys back itself, once its last events have run).
    void startSpin();
    void endSpin();
    // Once the spin's last events have run, the bets, lines, coin and note
    // are free again and the window takes the keys; under autoplay they stay
    // held until autoplay ends. Not at the spin's end itself: a bet pressed
    // in those last events would start a spin inside the spin. Called after
    // every spin, under autoplay too.
    void settleSpin();
    void openGamble()
    {
        m_phase = Phase::GambleOpen;
        m_keyPreview = false;
        m_betsHeld = true;
        m_winToGamble = false;
        changed();
    }
    void loseGamble()
    {
        m_phase = Phase::GambleLost;
        m_winToGamble = false;
        changed();
    }
    void closeGamble();
    // The viewer's menu is not disabled under an open gamble: the viewer
    // then opens over the panel, and the gamble goes on beneath it.
    void enterViewer();
    void leaveViewer();

    // A close while a handler is busy: autoplay ends at once, so the spin
    // under way is the last one, and the close runs when the handler ends.
    void requestClose()
    {
        if (m_life == Lifecycle::Running)
            m_life = Lifecycle::Closing;
        if (m_autoplay)
            setAutoplay(false);
        else
            changed();
    }
    void shutDown()
    {
        m_life = Lifecycle::Down;
        changed();
    }

    // A handler that lets events run (a spin, a guess, a key) is under way:
    // menu items, a close and F2 wait until it ends. A key's handler also
    // holds autoplay's on button, and a key that comes inside it is dropped.
    class Busy {
    public:
        explicit Busy(WindowMode& mode, bool byKey = false)
            : m_mode(mode)
            , m_byKey(byKey)
        {
            ++m_mode.m_busy;
            if (m_byKey) {
                m_mode.m_keyInHand = true;
                m_mode.changed();
            }
        }
        ~Busy()
        {
            --m_mode.m_busy;
            if (m_byKey) {
                m_mode.m_keyInHand = false;
                m_mode.changed();
            }
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        Busy(Busy&&) = delete;
        Busy& operator=(Busy&&) = delete;

    private:
        WindowMode& m_mode;
        bool m_byKey;
    };
    bool busy() const { return m_busy > 0; }
    // A spin has started and its last events have not yet run: nothing may
    // start another, not even autoplay's own press.
    bool spinUnsettled() const { return m_spinUnsettled; }
    bool closeRequested() const { return m_life != Lifecycle::Running; }
    // The system (a signal, the session's end) asked for the ending: nobody
    // may be there to answer a question.
    void endBySystem() { m_bySystem = true; }
    bool endedBySystem() const { return m_bySystem; }

    // Characters typed at the window reach the key handler ("key preview").
    bool keyPreview() const { return m_keyPreview; }
    // The window takes the keys again: money in, the end of a spin, autoplay
    // switched off.
    void keysBack() { m_keyPreview = true; }

    // A win stands that Double UP may gamble. The load leaves it as if one
    // did; a spin's start, the gamble, a coin and the options window take it.
    bool winToGamble() const { return m_winToGamble; }
    void setWinToGamble(bool on)
    {
        m_winToGamble = on;
        changed();
    }
    // The bets, lines and coin held by a spin or the gamble, and the note by
    // a spin: each is given back by its own event (the settled spin, the
    // gamble's close, autoplay's end, the viewer's return), so a gamble
    // under autoplay frees the bets and the coin but not the note. Nothing
    // frees them before a spin under way has settled (a gamble opened and
    // closed in its last events would otherwise free a bet inside it).
    bool betsHeld() const { return m_betsHeld; }
    bool noteHeld() const { return m_noteHeld; }
    // A key being handled: autoplay's on button is off meanwhile.
    bool keyInHand() const { return m_keyInHand; }
    // The viewer covers the cabinet, also through a spin pressed from code
    // while it is up.
    bool viewerShown() const
    {
        return inViewer() || (m_phase == Phase::Spinning && m_beforeSpin == Phase::PaylineViewer);
    }

    // Told after every change of what the cabinet shows: the window puts its
    // controls in that look.
    void onChange(std::function<void()> show) { m_changed = std::move(show); }

    // Autoplay running: its timer presses the bets, and what it locks out
    // is refused. Switched on, it takes the keys from the window; ended
    // for want of credit, it leaves them off.
    bool autoplay() const { return m_autoplay; }
    // Switched off, it frees what it held, but not what a spin still under
    // way holds: a coin or a line choice inside a spin would change the
    // game being booked; the spin frees them as it settles.
    void setAutoplay(bool on)
    {
        m_autoplay = on;
        if (on)
            m_keyPreview = false;
        else if (!m_spinUnsettled)
            m_betsHeld = m_noteHeld = false;
        changed();
    }

    // The player moved the focus by keyboard (Tab, Shift+Tab, an arrow)
    // since the last press of the mouse: the ring shows where it is, and
    // the focus follows the game to the next control to use.
    bool keyboardFocus() const { return m_keyboardFocus; }
    void setKeyboardFocus(bool on) { m_keyboardFocus = on; }

private:
    void changed() const
    {
        if (m_changed)
            m_changed();
    }

    Phase m_phase = Phase::Idle;
    Phase m_beforeSpin = Phase::Idle;
    Lifecycle m_life = Lifecycle::Running;
    bool m_viewerOverGamble = false;
    bool m_bySystem = false;
    bool m_keyPreview = true;
    bool m_autoplay = false;
    bool m_keyboardFocus = false;
    bool m_winToGamble = true;
    bool m_betsHeld = false;
    bool m_noteHeld = false;
    bool m_keyInHand = false;
    bool m_spinUnsettled = false; // from a spin's start until its last events have run
    bool m_line1MarkerAwake = true;
    int m_busy = 0; // handlers under way, one inside another
    std::function<void()> m_changed;
};

} // namespace morvessa
