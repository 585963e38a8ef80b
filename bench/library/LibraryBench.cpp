// Start-up cost of the library: loading every file of an asset folder (parse, check, resolve, read
// the SVGs) and building every clip once. Uses the game's assets once they exist, else the test set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/library/Library.h"

namespace {

const std::string& assetDir() {
    static const std::string dir =
        pelmo::Library::libraryFiles(PELMO_ASSET_DIR).empty() ? std::string(PELMO_TEST_ASSETS) : std::string(PELMO_ASSET_DIR);
    return dir;
}

std::unique_ptr<pelmo::Library> loadOrExit() {
    auto lib = pelmo::Library::load(assetDir());
    if (!lib) {
        std::fprintf(stderr, "%s\n", lib.error().c_str());
        std::exit(1);
    }
    return std::move(lib.value());
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(loadOrExit());
    state.SetLabel(assetDir());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_CreateEveryClip(benchmark::State& state) {
    auto lib = loadOrExit();
    const auto names = lib->clipNames();
    for (auto _ : state) {
        for (const auto& name : names) benchmark::DoNotOptimize(lib->createClip(name));
    }
    state.counters["clips"] = static_cast<double>(names.size());
}
BENCHMARK(BM_CreateEveryClip)->Unit(benchmark::kMicrosecond);

void BM_LoadAndCreateEveryClip(benchmark::State& state) {
    for (auto _ : state) {
        auto lib = loadOrExit();
        for (const auto& name : lib->clipNames()) benchmark::DoNotOptimize(lib->createClip(name));
    }
}
BENCHMARK(BM_LoadAndCreateEveryClip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
