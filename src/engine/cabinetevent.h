#pragma once

namespace morvessa {

// What happens at the cabinet that a player may hear or be told. The
// sequences say what happened; the listeners decide what that sounds like
// (the table below) and what a screen reader hears (`spoken::news`), so a
// sound or a sentence can change without touching a sequence. An event's
// detail, where it has one, is named beside it.
enum class CabinetEvent {
    Started,      // the main window has finished loading
    Click,        // a button or a menu was pressed
    SpinRefused,  // the credit does not cover the bet
    ReelLanded,   // a reel comes to rest
    ReelsStopped, // every reel at rest; detail: the win table's sound, 0 for none
    SpinResult,   // the spin's win is in the credit
    GambleOpened, // the last win is the stake
    GambleWon,    // the guess was right; detail: the card
    GambleLost,   // the guess was wrong; detail: the card
    WinCollected, // the gamble's win is taken
    CoinIn,
    NoteIn,
    LinesChosen,
    AutoplayOn,
    AutoplayOff,
};

// The sound resource each event plays; 0 plays nothing. A spin's win is not
// here: its sound comes from the win table, which also sets autoplay's pause,
// and travels as the detail of `ReelsStopped`.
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
    default: return 0;
    }
}

} // namespace morvessa
