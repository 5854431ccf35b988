/*
 * Advances the win animations one timer tick at a time, keeping all their counters in MachineState
 * between ticks. Line flashing walks the won lines in order and moves on from a line once its
 * flash count reaches 5. Scatter and wild ticks step frame counters that rise and fall, and report
 * which boxes show the frame.
 */
#include "presentation/winpresentation.h"

#include "engine/step.h"
#include "presentation/paylines.h"

namespace morvessa {

LineFlashStep lineFlashTick(MachineState& s, bool autoplay)
{
    if (autoplay)
        step([&] { addTo(s.autoplayTicks, 1); });
    step([&] { addTo(s.flashPhase, 1); });
    s.wildOnReel.fill(false);
    // The phase runs 1, 2, 1, 2: after 2 it wraps to 1. Odd ticks show the line and even ticks
    // hide it.
    if (s.flashPhase > 2)
        s.flashPhase = 1;
    for (int r = 1; r <= kReelCount; ++r)
        s.wildOnReel[r] = s.wildCell[r] >= 1 && s.wildCell[r] <= 15;

    int line = 0;
    for (int n = 1; n <= kLineCount; ++n)
        if (s.lineWon[n] == n && s.lineFlashCount[n] < 5) {
            line = n;
            break;
        }

    LineFlashStep out;
    if (line == 0) {
        // The cycle is over: every played line starts the next one at 1.
        const int played = s.linesPlayed < kLineCount ? s.linesPlayed : kLineCount;
        for (int i = 1; i <= played; ++i)
            s.lineFlashCount[i] = 1;
        s.flashPhase = 0;
        return out;
    }

    out.line = line;
    out.show = s.flashPhase == 1;
    const int matched = s.lineMatchCount[line];
    if ((s.flashPhase == 1 || s.flashPhase == 2) && matched >= 3 && matched <= 5) {
        const auto& boxes = paylineDrawing(line).boxes;
        for (int r = 1; r <= matched; ++r)
            out.box[static_cast<std::size_t>(boxes[static_cast<std::size_t>(r - 1)])] = out.show || s.wildOnReel[r];
    }
    step([&] { addTo(s.lineFlashCount[line], 1); });
    return out;
}

ScatterStep scatterTick(MachineState& s, bool autoplay)
{
    step([&] { addTo(s.scatterTick, 1); });
    if (autoplay)
        step([&] { addTo(s.autoplayTicks, 1); });
    // Frames climb 1 to 11 over ticks 1 to 11. From tick 12 the rewind grows by 2 per tick, so
    // frames fall 10, 9 … 4. At tick 19 the rewind reaches 16 and the frame restarts at 1.
    if (s.scatterTick >= 12)
        step([&] { addTo(s.scatterRewind, 2); });
    if (s.scatterRewind >= 16) {
        s.scatterRewind = 0;
        s.scatterTick = 1;
    }
    ScatterStep out;
    out.frame = s.scatterTick - s.scatterRewind;
    for (int r = 1; r <= kReelCount; ++r)
        if (boxOnReel(s.scatterCell[r], r))
            out.boxes[static_cast<std::size_t>(r - 1)] = s.scatterCell[r];
    return out;
}

WildStep wildTick(MachineState& s, bool lineFlashRunning, bool autoplay)
{
    WildStep out;
    if (s.spinWin <= 0) {
        out.stop = true;
        return out;
    }
    if (!lineFlashRunning && autoplay)
        step([&] { addTo(s.autoplayTicks, 1); });
    // The frame bounces: it rises to 12, is then above 11 and falls one per tick to 1, and from 1
    // it rises again. This gives 11, 12, 11 … 2, 1, 2.
    if (s.wildFrame > 11)
        s.wildFalling = 1;
    if (s.wildFrame == 1)
        s.wildFalling = 0;
    if (s.wildFalling == 1) {
        step([&] { subtractFrom(s.wildFrame, 1); });
        if (s.wildFrame < 1)
            s.wildFrame = 1;
    } else {
        step([&] { addTo(s.wildFrame, 1); });
    }
    out.frame = s.wildFrame;
    for (int r = 2; r <= 4; ++r)
        out.reel[static_cast<std::size_t>(r - 1)] = boxOnReel(s.wildCell[r], r);
    return out;
}

std::array<int, 3> wildBoxesOfReel(int reel)
{
    switch (reel) {
    case 2: return {5, 6, 4};
    case 3: return {8, 7, 9};
    case 4: return {11, 12, 10};
    default: return {0, 0, 0};
    }
}

} // namespace morvessa
