#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sound/SoundRecipe.h"
#include "platform/sound/Synthesize.h"

namespace pelmo {
namespace {

constexpr int RATE = 44100;

SoundRecipe recipe(const char* json) {
    auto r = SoundRecipe::fromJson(nlohmann::json::parse(json));
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : SoundRecipe{};
}

std::vector<int> left(const std::vector<std::int16_t>& pcm) {
    return std::vector<int>(pcm.begin(), pcm.end());
}

int peak(const std::vector<int>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

int largestStep(const std::vector<int>& s) {
    int step = 0;
    for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
    return std::max(step, s.empty() ? 0 : std::abs(s.front()));  // the step in from silence
}

int crossings(const std::vector<int>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

std::size_t frame(double ms) {
    return static_cast<std::size_t>(ms * RATE / 1000);
}

TEST(Synthesize, LayoutIsMonoOfTheRecipesLength) {
    SoundRecipe r = recipe(R"({"release": 50, "notes": [{"note": "A4", "len": 200}]})");
    EXPECT_EQ(synthesize(r, RATE).size(), frame(250));
    EXPECT_EQ(synthesize(r, 48000).size(), 12000u);
    EXPECT_THROW(synthesize(r, 0), std::invalid_argument);
}

// The sine comes from a table, not from std::sin: a held tone must still be std::sin's, sample for
// sample, to within one step of the 16-bit output (a rounding that falls the other way), at every
// pitch and through a slide.
TEST(Synthesize, ASineIsStdSinToWithinOneStep) {
    struct Case {
        const char* json;
        double freq, slideTo;
    } cases[] = {
        {R"({"volume": 0.9, "sustain": 1, "notes": [{"freq": 440, "len": 500}]})", 440, 0},
        {R"({"volume": 1, "sustain": 1, "notes": [{"freq": 20, "len": 500}]})", 20, 0},
        {R"({"volume": 0.7, "sustain": 1, "notes": [{"freq": 15000, "len": 500}]})", 15000, 0},
        {R"({"volume": 0.8, "sustain": 1, "notes": [{"freq": 300, "len": 500, "slide": 1200}]})", 300, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const SoundRecipe r = recipe(c.json);
        const auto s = synthesize(r, RATE);
        const double volume = r.voices[0].volume;
        const double hold = 500.0 * RATE / 1000;
        const double step = c.slideTo > 0 ? std::pow(c.slideTo / c.freq, 1.0 / hold) : 1.0;
        // From the end of the attack and decay (at most 60 ms) to the release, the level is the
        // volume: what is left is the wave. Its phase is summed as the synthesiser sums it.
        double phase = 0, freq = c.freq;
        int differ = 0, worst = 0;
        for (std::size_t k = 0; k < frame(490); ++k) {
            if (k >= frame(70)) {
                const double exact = std::clamp(volume * std::sin(2 * std::numbers::pi * phase), -1.0, 1.0) * 32767;
                const int d = std::abs(s[k] - static_cast<int>(std::lround(exact)));
                worst = std::max(worst, d);
                differ += d != 0;
            }
            phase += freq / RATE;
            phase -= std::floor(phase);
            freq *= step;
        }
        EXPECT_LE(worst, 1);
        EXPECT_LT(differ, static_cast<int>(frame(420)) / 50) << "more than one sample in fifty off";
    }
}

TEST(Synthesize, SilenceIsAllZeros) {
    auto pcm = synthesize(recipe(R"({"silence": true, "length": 300, "loop": true})"), RATE);
    ASSERT_EQ(pcm.size(), frame(300));
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(Synthesize, SinePeaksAtItsVolumeAndNotesSoundWhenAndAtThePitchAsked) {
    auto s = left(synthesize(recipe(R"({"volume": 0.5, "sustain": 1, "release": 10,
        "notes": [{"note": "C5", "at": 100, "len": 1000}]})"),
                             RATE));
    EXPECT_EQ(peak(s, 0, frame(100)), 0);
    EXPECT_NEAR(peak(s), 0.5 * 32767, 0.005 * 32767);
    // 523.25 Hz crosses zero twice a cycle; the note is held from 100 to 1100 ms.
    EXPECT_NEAR(crossings(s, frame(200), frame(1100)), 2 * 523.25 * 0.9, 3);
    EXPECT_GT(peak(s, frame(1100), frame(1105)), 1000);
    EXPECT_EQ(peak(s, frame(1111), s.size()), 0);  // the 10 ms release is over
}

TEST(Synthesize, EveryWaveRampsInAndOutWithoutAClick) {
    // No envelope time at all and notes cut mid-cycle: the minimum ramps must still smooth every edge.
    // Each note's first and last tenths of a millisecond stay near silence, whatever the wave; a sine or
    // triangle, having no edges of its own, never moves far from one sample to the next.
    const double full = 0.3 * 0.5 * 32767;  // volume times sustain
    for (const char* wave : {"sine", "square", "triangle", "saw", "noise"}) {
        std::string json = std::string(R"({"wave": ")") + wave + R"(", "volume": 0.3, "attack": 0, "decay": 0,
            "sustain": 0.5, "release": 0, "notes": [{"freq": 220, "len": 33.3}, {"freq": 220, "at": 70, "len": 500}], "length": 200})";
        auto s = left(synthesize(recipe(json.c_str()), RATE));
        SCOPED_TRACE(wave);
        ASSERT_EQ(s.size(), frame(200));
        EXPECT_GT(peak(s), 0.9 * full);
        const std::size_t firstEnd = frame(33.3 + SoundRecipe::MIN_RAMP_MS);
        const std::size_t edges[][2] = {{0, 5}, {firstEnd - 5, firstEnd}, {frame(70), frame(70) + 5}, {s.size() - 5, s.size()}};
        for (const auto& e : edges) EXPECT_LT(peak(s, e[0], e[1]), 0.1 * full) << "frames " << e[0] << " to " << e[1];
        EXPECT_EQ(peak(s, firstEnd + 1, frame(70)), 0);
        std::string w = wave;
        if (w == "sine" || w == "triangle") {
            EXPECT_LT(largestStep(s), 0.1 * full);
        }
    }
}

TEST(Synthesize, NoiseIsDeterministic) {
    const char* json = R"({"wave": "noise", "voices": [{"notes": [{"freq": 8000, "len": 100}]}, {"notes": [{"freq": 3000, "len": 100}]}]})";
    auto a = synthesize(recipe(json), RATE);
    auto b = synthesize(recipe(json), RATE);
    EXPECT_EQ(a, b);
    auto s = left(a);
    EXPECT_GT(peak(s), 1000);
    EXPECT_GT(crossings(s, 0, s.size()), 200);  // noise, not a held value
}

TEST(Synthesize, ALoudMixClipsInsteadOfWrapping) {
    auto s = left(synthesize(recipe(R"({"wave": "square", "volume": 1, "sustain": 1,
        "voices": [{"notes": [{"freq": 100, "len": 300}]}, {"notes": [{"freq": 100, "len": 300}]}]})"),
                             RATE));
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 32767);
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), -32767);
    // Once the attack is over the doubled square sits at the rails, never wrapped to the other sign.
    for (std::size_t i = frame(20); i < frame(290); ++i) ASSERT_EQ(std::abs(s[i]), 32767) << "frame " << i;
}

TEST(Synthesize, SlideGlidesToItsTarget) {
    auto s = left(synthesize(recipe(R"({"sustain": 1, "notes": [{"freq": 200, "len": 1000, "slide": 800}]})"), RATE));
    int first = crossings(s, frame(0), frame(100));
    int last = crossings(s, frame(900), frame(1000));
    EXPECT_NEAR(first, 2 * 20 * 1.07, 4);  // ~214 Hz on average over the first tenth
    EXPECT_NEAR(last, 2 * 80 / 1.07, 4);   // ~748 Hz over the last
}

TEST(Synthesize, ALoopWrapsItsTailToTheStart) {
    const char* looped = R"({"loop": true, "length": 500, "release": 80, "sustain": 1,
        "notes": [{"note": "C5", "at": 100, "len": 400}]})";
    auto s = left(synthesize(recipe(looped), RATE));
    ASSERT_EQ(s.size(), frame(500));
    EXPECT_GT(peak(s, 0, frame(40)), 10000);          // the release of the last note sounds over the start
    EXPECT_EQ(peak(s, frame(85), frame(100)), 0);     // and has faded before the first note
    EXPECT_LT(std::abs(s.back() - s.front()), 1000);  // the seam joins without a jump
}

}  // namespace
}  // namespace pelmo
