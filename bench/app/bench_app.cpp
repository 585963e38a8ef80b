// Main's work per frame with every floor open and producing, and start-up to the first drawn frame.
#include <benchmark/benchmark.h>

#include "app/Main.h"
#include "platform/display/Stage.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

// One stage tick of the running game: Main's frame loop (income, periodic save, idle counter) and
// the screen's frame, with all 13 floors computed into the rate.
void BM_MainFrame(benchmark::State& state) {
    test::GameHarness h(test::Progress::everyFloorOpen(40).options());
    h.frames(12);
    Stage& stage = h.platform().stage();
    for (auto _ : state) {
        h.main().houchiFrame = 0;  // keep the idle popup from opening mid-run
        stage.tick();
    }
    state.counters["mps"] = h.main().mps;
}
BENCHMARK(BM_MainFrame);

// Recomputing every floor's rate and the total, as a purchase does.
void BM_RecomputeRates(benchmark::State& state) {
    test::GameHarness h(test::Progress::everyFloorOpen(40).options());
    for (auto _ : state) {
        for (std::int32_t f = 0; f < 13; ++f) h.main().culcFloorMps(f);
        h.main().culcMps();
        benchmark::DoNotOptimize(h.main().mps);
    }
}
BENCHMARK(BM_RecomputeRates);

// From nothing to the first drawn frame: library, record, Main, the gate, one screenshot.
void BM_StartToFirstDrawnFrame(benchmark::State& state) {
    for (auto _ : state) {
        test::GameHarness h(test::Progress::everyFloorOpen(40).options());
        h.frames(10);
        auto png = h.platform().screenshotPng();
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_StartToFirstDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace pelmo

BENCHMARK_MAIN();
