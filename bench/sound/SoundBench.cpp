// The sound system's costs, each beside the least that the same output needs, measured in the
// same run: synthesising the game's own sounds against filling as many samples, reading one back
// from the cache against reading the same bytes from a plain file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sound/MixerMath.h"
#include "platform/sound/SoundCache.h"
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

// A recipe of the game's library.
SoundRecipe gameSound(const std::string& name) {
    std::ifstream in(std::string(PELMO_ASSET_DIR) + "/library/sounds.json");
    const auto all = nlohmann::json::parse(in);
    return SoundRecipe::fromJson(all.at("sounds").at(name)).value();
}

// Milliseconds of the fastest of a few runs of `work`.
template <typename Work>
double fastestMs(Work work) {
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto t = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    }
    return best;
}

// The figure's own fastest run beside the floor's, and their ratio.
void floorCounters(benchmark::State& state, double ms, double floorMs) {
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["x_floor"] = ms / floorMs;
}

// The game's sounds from their recipes: the two longest tracks (which a first start makes while
// the game already runs) and a short effect. The floor writes as many samples, all the same.
void BM_SynthesizeGameSound(benchmark::State& state, const char* name) {
    const SoundRecipe r = gameSound(name);
    const std::size_t samples = synthesize(r, 44100).size();
    const double floor = fastestMs([&] { benchmark::DoNotOptimize(std::vector<std::int16_t>(samples, 1).data()); });
    const double ms = fastestMs([&] { benchmark::DoNotOptimize(synthesize(r, 44100)); });
    for (auto _ : state) benchmark::DoNotOptimize(synthesize(r, 44100));
    floorCounters(state, ms, floor);
    state.SetLabel(std::to_string(samples / 44100.0).substr(0, 4) + " s");
}
BENCHMARK_CAPTURE(BM_SynthesizeGameSound, Main1Sound, "Main1Sound")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthesizeGameSound, Main3Sound, "Main3Sound")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthesizeGameSound, StartSound, "StartSound")->Unit(benchmark::kMillisecond);

// A second start reads the longest track back from the cache, checking its key, size and
// checksum; the floor reads the same bytes from a plain file.
void BM_ReadGameSoundFromCache(benchmark::State& state) {
    const std::string folder = (std::filesystem::temp_directory_path() / ("pelmo-bench-sound-" + std::to_string(::getpid()))).string();
    const SoundCache cache(folder);
    const SoundRecipe r = gameSound("Main1Sound");
    const std::string key = r.canonicalText();
    const auto samples = synthesize(r, 44100);
    if (!cache.store(key, samples)) {
        state.SkipWithError("the cache could not be written");
        return;
    }
    const std::string path = cache.pathFor(key);
    const double floor = fastestMs([&] {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes(std::filesystem::file_size(path));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    });
    const double ms = fastestMs([&] { benchmark::DoNotOptimize(cache.load(key)); });
    for (auto _ : state) benchmark::DoNotOptimize(cache.load(key));
    floorCounters(state, ms, floor);
    state.SetLabel("Main1Sound, " + std::to_string(samples.size() * 2 / 1024) + " KiB");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadGameSoundFromCache)->Unit(benchmark::kMillisecond);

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
