#pragma once

#include <vector>

#include "platform/display/Stage.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/AllocationCount.h"
#include "support/GameHarness.h"

namespace pelmo::test {

// One stage tick that played no sound, and what it allocated.
struct QuietFrame {
    int frame;
    long long allocations;
};

// Ticks the stage `frames` times, the clock moved on between ticks outside the count as the
// platform's frame does, and gives the allocations of each tick that played no sound: the
// headless sound system keeps a log entry per play, which allocates, so those ticks say nothing.
inline std::vector<QuietFrame> quietFrames(GameHarness& h, int frames) {
    const std::vector<SoundPlay>& plays = h.platform().soundLog().plays();
    Stage& stage = h.platform().stage();
    std::vector<QuietFrame> quiet;
    quiet.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        h.advanceClock(HeadlessPlatform::FRAME_MS);
        const std::size_t soundsBefore = plays.size();
        const long long before = allocationCount();
        stage.tick();
        const long long made = allocationCount() - before;
        if (plays.size() == soundsBefore) quiet.push_back({i, made});
    }
    return quiet;
}

}  // namespace pelmo::test
