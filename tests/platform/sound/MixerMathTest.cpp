/*
 * Checks the arithmetic that turns loop counts, volumes and offsets into the numbers the mixer
 * works with, and the gain applied to samples. The functions are called directly, so no audio
 * device is opened. The tables include NaN, negative and huge input, which must come out as usable
 * values too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/sound/MixerMath.h"

namespace pelmo {
namespace {

TEST(MixerMath, LoopsCountPlaysInAllButTheMixerCountsRepeats) {
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const std::pair<std::int32_t, int> cases[] = {
        {std::numeric_limits<std::int32_t>::min(), 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 1}, {30000, 29999}, {most, most - 1},
    };
    for (auto [loops, repeats] : cases) EXPECT_EQ(mixer::loopsArgument(loops), repeats) << loops;
}

TEST(MixerMath, VolumeSplitsIntoChannelVolumeAndGain) {
    struct Case {
        double volume;
        int channel;
        float gain;
    };
    // The channel volume is rounded to the nearest step: 0.3 * 128 = 38.4 gives 38 and 0.7 * 128 =
    // 89.6 gives 90. Above 1 the channel stays at 128 and the gain carries the volume, up to
    // MAX_GAIN.
    const Case cases[] = {
        {std::nan(""), 0, 1.0f}, {-1.0, 0, 1.0f},  {0.0, 0, 1.0f},   {0.3, 38, 1.0f},  {0.5, 64, 1.0f},
        {0.7, 90, 1.0f},         {1.0, 128, 1.0f}, {1.5, 128, 1.5f}, {2.5, 128, 2.5f}, {1e12, 128, mixer::MAX_GAIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mixer::channelVolume(c.volume), c.channel) << c.volume;
        EXPECT_EQ(mixer::gainFor(c.volume), c.gain) << c.volume;
    }
}

TEST(MixerMath, OffsetsAreWholeFramesFromTheStart) {
    // 20 ms is 20 * 44100 / 1000 = 882 frames, while 0.01 ms is 0.441 of a frame and drops to 0.
    const std::pair<double, std::size_t> cases[] = {
        {std::nan(""), 0}, {-20.0, 0}, {0.0, 0}, {0.01, 0}, {20.0, 882}, {1000.0, 44100}, {1e300, 4294967295u},
    };
    for (auto [ms, frames] : cases) EXPECT_EQ(mixer::offsetFrames(ms, 44100), frames) << ms;
}

TEST(MixerMath, GainAmplifiesAndClampsToSixteenBits) {
    // Doubling 16384 gives 32768, one too many, so it clamps to 32767; -16384 doubles to -32768,
    // which just fits.
    std::vector<std::int16_t> s = {0, 1000, -1000, 3, -3, 16383, 16384, -16384, -16385, 32767, -32768};
    mixer::applyGain(s.data(), s.size(), 2.0f);
    EXPECT_EQ(s, (std::vector<std::int16_t>{0, 2000, -2000, 6, -6, 32766, 32767, -32768, -32768, 32767, -32768}));

    std::vector<std::int16_t> t = {3, -3, 20000, -20000};
    mixer::applyGain(t.data(), t.size(), 1.5f);
    EXPECT_EQ(t, (std::vector<std::int16_t>{4, -4, 30000, -30000}));  // toward zero; no sign flips

    std::vector<std::int16_t> u = {1, -1, 200};
    mixer::applyGain(u.data(), u.size(), mixer::MAX_GAIN);
    EXPECT_EQ(u, (std::vector<std::int16_t>{256, -256, 32767}));
}

}  // namespace
}  // namespace pelmo
