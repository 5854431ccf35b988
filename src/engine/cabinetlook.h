#pragma once

#include "engine/windowmode.h"

#include <array>
#include <cstddef>

namespace morvessa {

// What the cabinet shows in a mode: for each group of controls, whether it
// is shown and whether it is enabled. The window puts its controls in this
// look whenever the mode changes, and nowhere else.
struct ControlLook {
    bool shown = false;
    bool enabled = false;
    friend bool operator==(const ControlLook&, const ControlLook&) = default;
};

struct CabinetLook {
    enum Group {
        Bets, // the bet and the line buttons
        AutoplayOn,
        AutoplayOff, // in autoplay's place while it runs
        Coin,
        Note,
        DoubleUp,
        ViewerReturn, // the viewer's bar, where the buttons stood
        Menus,        // PayLines, the options, about and the paytable
    };
    static constexpr std::size_t kGroups = 8;
    std::array<ControlLook, kGroups> group{};

    const ControlLook& operator[](Group g) const { return group[g]; }
    friend bool operator==(const CabinetLook&, const CabinetLook&) = default;
};

// Each group's rule for shown and for enabled. The phases carry only the
// viewer, which covers everything; the rest a phase leaves behind it: a
// spin holds the bets, the coin and the note until it settles (or, under
// autoplay, until autoplay ends); the gamble holds the bets and the coin
// until it closes, the note as it was; the viewer's return frees them all,
// even over an open gamble. Double UP follows the win to gamble, also while
// a spin still runs.
struct CabinetRules {
    enum class Shown { Cabinet, CabinetNoAutoplay, CabinetAutoplay, Viewer };
    enum class Enabled { Always, BetsFree, NoteFree, WinToGamble, NoKeyInHand, NoAutoplay };
    struct Rule {
        Shown shown;
        Enabled enabled;
    };
    static constexpr std::array<Rule, CabinetLook::kGroups> kRules{{
        /* Bets         */ {Shown::Cabinet, Enabled::BetsFree},
        /* AutoplayOn   */ {Shown::CabinetNoAutoplay, Enabled::NoKeyInHand},
        /* AutoplayOff  */ {Shown::CabinetAutoplay, Enabled::Always},
        /* Coin         */ {Shown::Cabinet, Enabled::BetsFree},
        /* Note         */ {Shown::Cabinet, Enabled::NoteFree},
        /* DoubleUp     */ {Shown::Cabinet, Enabled::WinToGamble},
        /* ViewerReturn */ {Shown::Viewer, Enabled::Always},
        // The menus autoplay locks stay locked under the viewer, and show so.
        /* Menus        */ {Shown::Cabinet, Enabled::NoAutoplay},
    }};
};

inline CabinetLook cabinetLook(const WindowMode& mode)
{
    using Shown = CabinetRules::Shown;
    using Enabled = CabinetRules::Enabled;
    const bool viewer = mode.viewerShown();
    CabinetLook look;
    for (std::size_t g = 0; g < CabinetLook::kGroups; ++g) {
        const CabinetRules::Rule& r = CabinetRules::kRules[g];
        switch (r.shown) {
        case Shown::Cabinet: look.group[g].shown = !viewer; break;
        case Shown::CabinetNoAutoplay: look.group[g].shown = !viewer && !mode.autoplay(); break;
        case Shown::CabinetAutoplay: look.group[g].shown = !viewer && mode.autoplay(); break;
        case Shown::Viewer: look.group[g].shown = viewer; break;
        }
        switch (r.enabled) {
        case Enabled::Always: look.group[g].enabled = true; break;
        case Enabled::BetsFree: look.group[g].enabled = !mode.betsHeld(); break;
        case Enabled::NoteFree: look.group[g].enabled = !mode.noteHeld(); break;
        case Enabled::WinToGamble: look.group[g].enabled = mode.winToGamble(); break;
        case Enabled::NoKeyInHand: look.group[g].enabled = !mode.keyInHand(); break;
        case Enabled::NoAutoplay: look.group[g].enabled = !mode.autoplay(); break;
        }
    }
    return look;
}

} // namespace morvessa
