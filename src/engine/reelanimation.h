#pragma once

#include "engine/indexed.h"
#include "engine/reels.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvessa {

// The constants of one reel speed. Steps and offsets are in twips.
struct ReelSpeedRow {
    std::int16_t speed;
    std::int32_t step;
    int passes;
    std::array<int, 4> delay; // ms, before adding the speed itself
};

// The row of a speed; a speed the options never offer (only a damaged store
// gives one) animates as speed 1, so that no step is ever 0.
const ReelSpeedRow& reelSpeedRow(std::int16_t reelSpeed);

// One frame of the reel animation: the strips that move and where their tops
// go (twips inside the viewport), whether the landing sound starts the frame,
// and how long to wait after it.
struct ReelPlacement {
    std::array<std::optional<std::int32_t>, kReelCount> top; // index reel - 1
    bool landingSound = false;
    int waitMs = 0;
};

// The whole animation for strips that must come to rest at `targetTop`: the
// reels spin together, then stop one after the other, each rising onto its
// rest position while those to its right keep spinning.
std::vector<ReelPlacement> reelAnimationPlan(const Indexed<std::int32_t, 1, kReelCount>& targetTop,
                                             std::int16_t reelSpeed);

} // namespace morvessa
