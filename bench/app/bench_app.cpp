// Main's work per frame with every floor open and producing, and start-up to the first drawn frame.
#include <benchmark/benchmark.h>

#include "app/Main.h"
#include "platform/display/Stage.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

test::GameHarness::Options everyFloorOpen() {
    test::GameHarness::Options o;
    IntArray devices(13, 40), open(13, 1);
    o.record = {{"initFlg", std::int32_t(1)}, {"gameStartFlg", std::int32_t(1)}, {"tutoFlg", std::int32_t(7)},
                {"money", 1e9},               {"lastTime", o.clockMs},          {"lastFeverTime", o.clockMs},
                {"souchiNumArray", devices},  {"floorOpenFlgArray", open},
                {"floorItemBuyFlgArray", IntTable(13, IntArray{1, 1, 0})}, {"floorItemCheckFlgArray", IntTable(13, IntArray{2, 2, 1})},
                {"mainItemBuyFlgArray", IntArray{1, 1, 0, 0}}, {"mainItemCheckFlgArray", IntArray{2, 2, 1, 0}}};
    return o;
}

// One stage tick of the running game: Main's frame loop (income, periodic save, idle counter) and
// the screen's frame, with all 13 floors computed into the rate.
void BM_MainFrame(benchmark::State& state) {
    test::GameHarness h(everyFloorOpen());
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
    test::GameHarness h(everyFloorOpen());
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
        test::GameHarness h(everyFloorOpen());
        h.frames(10);
        auto png = h.platform().screenshotPng();
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_StartToFirstDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace pelmo

BENCHMARK_MAIN();
