// Main's work per frame with every floor open and producing, and start-up to the first drawn frame.
#include <benchmark/benchmark.h>

#include "app/Main.h"
#include "platform/display/DrawList.h"
#include "platform/display/Stage.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/Painter.h"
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
    state.counters["mps"] = h.main().state.mps;
}
BENCHMARK(BM_MainFrame);

// Recomputing every floor's rate and the total, as a purchase does.
void BM_RecomputeRates(benchmark::State& state) {
    test::GameHarness h(test::Progress::everyFloorOpen(40).options());
    for (auto _ : state) {
        for (std::int32_t f = 0; f < 13; ++f) h.main().state.culcFloorMps(f);
        h.main().state.culcMps();
        benchmark::DoNotOptimize(h.main().state.mps);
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

// A frame of the game left alone, five floors open, drawn by damage as the desktop draws on a
// machine without a graphics card: the game's tick, the display list and the redraw of what moved
// (the bar breathing, the devices, the conveyor, the sea, the "+1"s, the amount). The first
// argument 1: left alone past the minute that opens the idle popup over all of it, as an idle game
// mostly is. The second: 0 composites with pixman (the desktop's software path), 1 draws with
// SDL's software renderer (the path before it), side by side in one run.
void BM_RestFrameDrawnByDamage(benchmark::State& state) {
    const bool idlePopup = state.range(0) == 1;
    const bool sdl = state.range(1) == 1;
    test::GameHarness h(test::Progress::fiveFloorsOpen(50000).options());
    std::unique_ptr<OffscreenRenderer> offscreen;
    if (sdl) {
        auto opened = OffscreenRenderer::open(640, 960, {"software"});
        if (!opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        offscreen = std::move(opened.value());
    }
    auto painter = sdl ? Painter::create(offscreen->renderer()) : Painter::createSoftware();
    if (!painter) {
        state.SkipWithError(painter.error().c_str());
        return;
    }
    Stage& stage = h.platform().stage();
    const Rect area{0, 0, 640, 960};
    DrawList list;
    auto frame = [&] {
        if (!idlePopup) h.main().houchiFrame = 0;  // keep the idle popup from opening mid-run
        h.frames(1);
        stage.buildDrawList(list, area);
        return painter.value()->drawDamaged(list, area, 640, 960);
    };
    // Past the welcome's float (or the idle popup's opening), every picture of the loop cached.
    for (int i = 0; i < (idlePopup ? Main::HOUCHI_FRAME_MAX + 240 : 120); ++i) frame();
    if (idlePopup && !h.main().houchiPopFlg) {
        state.SkipWithError("the idle popup did not open");
        return;
    }
    double damaged = 0, filled = 0, quads = 0, created = 0, redrawn = 0;
    for (auto _ : state) {
        auto drawn = frame();
        if (!drawn) {
            state.SkipWithError(drawn.error().c_str());
            return;
        }
        damaged += static_cast<double>(drawn.value().damagedPixels);
        filled += static_cast<double>(drawn.value().filledPixels);
        quads += drawn.value().quads;
        created += drawn.value().texturesCreated;
        redrawn += drawn.value().textsRedrawn;
    }
    painter.value()->finish();
    const double n = static_cast<double>(state.iterations());
    state.counters["damaged_px"] = damaged / n;
    state.counters["filled_px"] = filled / n;
    state.counters["quads"] = quads / n;
    state.counters["textures_made"] = created / n;
    state.counters["texts_redrawn"] = redrawn / n;
    state.counters["filled/damaged"] = damaged > 0 ? filled / damaged : 0;
    state.SetLabel(sdl ? "SDL software" : "pixman");
}
BENCHMARK(BM_RestFrameDrawnByDamage)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmo

BENCHMARK_MAIN();
