/*
 * Times three separate pieces of sound work: rendering a whole tune, turning JSON into a recipe,
 * and applying gain to a buffer of samples. The tune is assembled as JSON and passes through the
 * same fromJson that the parsing benchmark times, then goes to synthesize. Inputs are prepared
 * before the timed loops, and the benchmarks share no state, so they can run in any order.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sound/MixerMath.h"
#include "platform/sound/SoundRecipe.h"
#include "platform/sound/Synthesize.h"

namespace pelmo {
namespace {

// A 16-second looping tune of three voices, about the size of a background track.
SoundRecipe tune() {
    nlohmann::json melody = nlohmann::json::array(), bass = nlohmann::json::array(), hats = nlohmann::json::array();
    const char* names[] = {"C5", "E5", "G5", "A5", "G5", "E5", "D5", "C5"};
    for (int i = 0; i < 64; ++i) {
        // Times are in milliseconds and must fit the length of 16000: the last note starts at 63 ×
        // 250 = 15750 and ends at 15970.
        melody.push_back({{"note", names[i % 8]}, {"len", 220}, {"at", i * 250}});
        hats.push_back({{"freq", 9000}, {"len", 20}, {"at", i * 250 + 125}});
    }
    for (int i = 0; i < 16; ++i) bass.push_back({{"note", i % 2 ? "G2" : "C3"}, {"len", 900}, {"at", i * 1000}});
    nlohmann::json j = {{"loop", true},
                        {"length", 16000},
                        {"voices",
                         {{{"wave", "square"}, {"volume", 0.3}, {"notes", melody}},
                          {{"wave", "triangle"}, {"volume", 0.5}, {"notes", bass}},
                          {{"wave", "noise"}, {"volume", 0.1}, {"release", 10}, {"notes", hats}}}}};
    return SoundRecipe::fromJson(j).value();
}

void BM_SynthesizeTune(benchmark::State& state) {
    const SoundRecipe r = tune();
    for (auto _ : state) benchmark::DoNotOptimize(synthesize(r, 44100));
    state.SetLabel("16 s, 3 voices");
}
BENCHMARK(BM_SynthesizeTune)->Unit(benchmark::kMillisecond);

void BM_ParseRecipe(benchmark::State& state) {
    const nlohmann::json j = nlohmann::json::parse(
        R"({"wave": "square", "notes": [{"note": "C5", "len": 60}, {"note": "E5", "len": 60}, {"note": "G5", "len": 60}, {"note": "C6", "len": 200}]})");
    for (auto _ : state) benchmark::DoNotOptimize(SoundRecipe::fromJson(j));
}
BENCHMARK(BM_ParseRecipe);

// The gain effect's work on one mixer buffer (1024 stereo frames), on the audio thread.
void BM_ApplyGain(benchmark::State& state) {
    std::vector<std::int16_t> buf(2048);
    // Gives samples from -2000 to 1999. The subtraction is unsigned and wraps for small values,
    // and the cast brings the sign back: i = 0 becomes -2000, i = 100 becomes 1700.
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<std::int16_t>(i * 37 % 4000 - 2000);
    for (auto _ : state) {
        mixer::applyGain(buf.data(), buf.size(), 1.0001f);
        // There is no result to keep, so this makes the compiler treat the buffer's writes as
        // needed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ApplyGain);

}  // namespace
}  // namespace pelmo
