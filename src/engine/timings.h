#pragma once

// Every pace the cabinet keeps outside the reels' own animation plan, in
// milliseconds. Tuning the feel of the game happens here.
namespace morvessa::timings {

// The presentation's timers, per tick.
inline constexpr int kLineFlashMs = 200;
inline constexpr int kScatterFrameMs = 100;
inline constexpr int kWildFrameMs = 100;
inline constexpr int kWinCounterMs = 50;

// Autoplay's tick; the pause after a win is counted in these.
inline constexpr int kAutoplayTickMs = 100;

// How long the lost card stays on show before the gamble closes.
inline constexpr int kLostGuessShownMs = 3000;

// How long the outlook's work may take before the busy cursor shows: a
// wait shorter than a frame is not worth saying.
inline constexpr int kBusyAfterMs = 16;

// How long a spoken note stays in the window's tree after it is spoken.
inline constexpr int kAnnouncementShownMs = 6000;

} // namespace morvessa::timings
