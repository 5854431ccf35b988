#pragma once

namespace morvessa {

// What happens at the cabinet that a player may hear. The sequences say what
// happened; only the table below knows which sound that is, so a sound can
// change without touching a sequence.
enum class CabinetEvent {
    Started,      // the main window has finished loading
    Click,        // a button or a menu was pressed
    SpinRefused,  // the credit does not cover the bet
    ReelLanded,   // a reel comes to rest
    GambleWon,    // the guess was right
    GambleLost,   // the guess was wrong
    WinCollected, // the gamble's win is taken
};

// The sound resource each event plays. A spin's win is not here: its sound
// comes from the win table, which also sets autoplay's pause.
constexpr int soundOf(CabinetEvent e)
{
    switch (e) {
    case CabinetEvent::Started: return 101;
    case CabinetEvent::Click: return 117;
    case CabinetEvent::SpinRefused: return 115;
    case CabinetEvent::ReelLanded: return 116;
    case CabinetEvent::GambleWon: return 103;
    case CabinetEvent::GambleLost: return 115;
    case CabinetEvent::WinCollected: return 103;
    }
    return 0;
}

} // namespace morvessa
