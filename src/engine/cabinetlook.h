#pragma once

#include "engine/windowmode.h"

#include <array>
#include <cstddef>
#include <optional>

namespace morvessa {

// What the cabinet shows in a mode: for each group of controls, whether it
// is shown and whether it is enabled, and where the keyboard's focus
// belongs. The window puts its controls in this look whenever the mode
// changes, and nowhere else.
struct ControlLook {
    bool shown = false;
    bool enabled = false;
    friend bool operator==(const ControlLook&, const ControlLook&) = default;
};

struct CabinetLook {
    enum Group {
        Bets,  // the six bet buttons
        Lines, // the five line buttons
        AutoplayOn,
        AutoplayOff, // in autoplay's place while it runs
        Coin,
        Note,
        DoubleUp,
        ViewerReturn, // the viewer's bar, where the buttons stood
        Guesses,      // the gamble's colours and suits
        Collect,      // TAKE WIN
        GamblePanel,  // the panel itself, over the reels
        Reels,        // the reel strips and their windows
        Markers,      // the line markers 1 to 25
        Line1Marker,  // line 1's second marker
        MenuViewer,   // PayLines
        MenuOptions,
        MenuAbout,
        MenuPayTable,
        MenuExit,
    };
    static constexpr std::size_t kGroups = 19;
    std::array<ControlLook, kGroups> group{};

    // Where a player at the keyboard belongs: the control to use next.
    // None while a spin or a lost card holds everything (the focus waits on
    // the cabinet itself, where no key presses anything).
    enum class Home { None, FirstGuess, ViewerReturn, AutoplayOff, CurrentBet };
    Home home = Home::None;

    const ControlLook& operator[](Group g) const { return group[g]; }
    friend bool operator==(const CabinetLook&, const CabinetLook&) = default;
};

// Each group's rule for shown, and the input whose taking enables it. The
// phases carry only the viewer, which covers everything, and the gamble's
// panel; the rest the mode's holds say (see `WindowMode::takes`). Groups
// with no input only show or hide.
enum class LookShown { Cabinet, CabinetNoAutoplay, CabinetAutoplay, Viewer, Gamble, Always };
struct LookRule {
    LookShown shown = LookShown::Cabinet;
    std::optional<WindowMode::Input> input;
    bool menu = false; // a menu item: taken now, or once the busy handler ends
};

struct CabinetRules {
    using Shown = LookShown;
    using Input = WindowMode::Input;
    using Rule = LookRule;
    static constexpr std::array<Rule, CabinetLook::kGroups> kRules{{
        /* Bets         */ {Shown::Cabinet, Input::Bet},
        /* Lines        */ {Shown::Cabinet, Input::Lines},
        /* AutoplayOn   */ {Shown::CabinetNoAutoplay, Input::AutoplayOn},
        /* AutoplayOff  */ {Shown::CabinetAutoplay, Input::AutoplayOff},
        /* Coin         */ {Shown::Cabinet, Input::Coin},
        /* Note         */ {Shown::Cabinet, Input::Note},
        /* DoubleUp     */ {Shown::Cabinet, Input::DoubleUp},
        /* ViewerReturn */ {Shown::Viewer, Input::ViewerReturn},
        /* Guesses      */ {Shown::Gamble, Input::Guess},
        /* Collect      */ {Shown::Gamble, Input::Collect},
        /* GamblePanel  */ {Shown::Gamble, std::nullopt},
        /* Reels        */ {Shown::Cabinet, std::nullopt},
        // The markers' own showing belongs to the line flashing.
        /* Markers      */ {Shown::Always, Input::MarkerHover},
        /* Line1Marker  */ {Shown::Always, Input::MarkerHover},
        // The viewer hides the menus that would leave it, and autoplay
        // locks the windows behind them (its tables say which).
        /* MenuViewer   */ {Shown::Cabinet, Input::ViewerOpen, true},
        /* MenuOptions  */ {Shown::Cabinet, Input::Options, true},
        /* MenuAbout    */ {Shown::Cabinet, Input::About, true},
        /* MenuPayTable */ {Shown::Cabinet, Input::PayTable, true},
        /* MenuExit     */ {Shown::Always, Input::Exit},
    }};
};

inline CabinetLook::Home homeOf(const WindowMode& mode)
{
    using Home = CabinetLook::Home;
    if (mode.inViewer())
        return Home::ViewerReturn;
    if (mode.gambleOpen())
        return Home::FirstGuess;
    if (mode.phase() != WindowMode::Phase::Idle)
        return Home::None;
    return mode.autoplay() ? Home::AutoplayOff : Home::CurrentBet;
}

inline CabinetLook cabinetLook(const WindowMode& mode)
{
    using Shown = CabinetRules::Shown;
    using G = CabinetLook::Group;
    const bool viewer = mode.viewerShown();
    CabinetLook look;
    for (std::size_t g = 0; g < CabinetLook::kGroups; ++g) {
        const CabinetRules::Rule& r = CabinetRules::kRules[g];
        bool shown = true;
        switch (r.shown) {
        case Shown::Cabinet: shown = !viewer; break;
        case Shown::CabinetNoAutoplay: shown = !viewer && !mode.autoplay(); break;
        case Shown::CabinetAutoplay: shown = !viewer && mode.autoplay(); break;
        case Shown::Viewer: shown = viewer; break;
        case Shown::Gamble: shown = mode.gambleShown(); break;
        case Shown::Always: shown = true; break;
        }
        bool enabled = true;
        if (g == G::Markers)
            enabled = mode.takesMarker(1);
        else if (g == G::Line1Marker)
            enabled = mode.takesMarker(WindowMode::kLine1Marker);
        else if (r.input)
            enabled = mode.takes(*r.input) && (!r.menu || mode.takes(WindowMode::Input::MenuItem));
        look.group[g] = {shown, enabled};
    }
    look.home = homeOf(mode);
    return look;
}

} // namespace morvessa
