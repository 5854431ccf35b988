#include "engine/reelanimation.h"

namespace morvessa {

namespace {

constexpr std::array<ReelSpeedRow, 5> kSpeedRows{{
    {1, 1200, 5, {13, 13, 13, 13}},
    {2, 1000, 4, {15, 16, 17, 18}},
    {4, 800, 3, {13, 15, 17, 18}},
    {8, 600, 2, {13, 15, 17, 18}},
    {10, 400, 1, {13, 15, 17, 18}},
}};

constexpr std::int32_t kRunIn = 4050; // how far above its target a spinning strip starts
constexpr std::int32_t kRise = 600;   // a stopping reel rises this far onto its rest
constexpr std::int32_t kGlideStep = 60;
constexpr std::int32_t kLastGlideStep = 50;

} // namespace

const ReelSpeedRow& reelSpeedRow(std::int16_t reelSpeed)
{
    for (const auto& row : kSpeedRows)
        if (row.speed == reelSpeed)
            return row;
    return kSpeedRows[0];
}

std::vector<ReelPlacement> reelAnimationPlan(const Indexed<std::int32_t, 1, kReelCount>& T, std::int16_t reelSpeed)
{
    const ReelSpeedRow& row = reelSpeedRow(reelSpeed);
    const auto wait = [&](int delayIndex) { return row.delay[static_cast<std::size_t>(delayIndex)] + row.speed; };
    std::vector<ReelPlacement> plan;
    plan.reserve(160);

    // All five reels spin, six runs of the first reel's run-in.
    for (int pass = 0; pass < 6; ++pass)
        for (std::int32_t y = T[1] - kRunIn; y <= T[1]; y += row.step) {
            ReelPlacement p;
            p.top[0] = y + kRise;
            for (int r = 2; r <= kReelCount; ++r)
                p.top[r - 1] = y;
            p.waitMs = wait(0);
            plan.push_back(p);
        }

    // Reels 1 to 4 stop in turn while the next one runs in.
    for (int r = 1; r <= 4; ++r) {
        std::int32_t glide = 0;
        bool first = true;
        for (int pass = 0; pass < row.passes; ++pass)
            for (std::int32_t y = T[r + 1] - kRunIn; y <= T[r + 1]; y += row.step) {
                ReelPlacement p;
                p.landingSound = first;
                first = false;
                if (glide < kRise) {
                    glide += kGlideStep;
                    p.top[r - 1] = T[r] + kRise - glide;
                }
                p.top[r] = y + kRise;
                for (int after = r + 2; after <= kReelCount; ++after)
                    p.top[after - 1] = y;
                p.waitMs = wait(r == 1 ? 1 : r == 2 ? 2 : 3);
                plan.push_back(p);
            }
    }

    // The last reel glides onto its rest.
    for (std::int32_t glide = 0; glide <= kRise; glide += kLastGlideStep) {
        ReelPlacement p;
        p.landingSound = glide == 0;
        p.top[4] = T[5] + kRise - glide;
        p.waitMs = wait(3);
        plan.push_back(p);
    }
    return plan;
}

} // namespace morvessa
