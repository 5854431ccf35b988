#pragma once

#include "engine/reels.h"

#include <array>
#include <cstdint>

namespace morvessa {

// How a payline is drawn across the cabinet: its colour, the segments of its
// polyline (twips in the window's client area, as listed: neighbouring end
// points need not meet) and the highlight boxes of its cells on reels 1..5.
struct PaylineDrawing {
    std::uint8_t r, g, b;
    int segmentCount;
    std::array<std::array<std::int16_t, 4>, 6> segments; // x1, y1, x2, y2
    std::array<std::uint8_t, kReelCount> boxes;
};

const PaylineDrawing& paylineDrawing(int line); // 1..25

// The reel viewports, in twips.
inline constexpr std::array<int, kReelCount> kViewportLeft{1000, 3040, 5080, 7130, 9160};
inline constexpr int kViewportTop = 1025;

} // namespace morvessa
