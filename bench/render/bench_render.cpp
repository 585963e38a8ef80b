// Drawing costs for a busy screen: 300 textured objects with alpha and tint, as a floor list with
// its devices and effects. Run from a Release build without sanitizers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/Painter.h"
#include "support/AllocationCount.h"

namespace pelmo {
namespace {

// Laid out as 15 rows of OBJECTS / 15 columns, so keep it a multiple of 15: 310 would still give
// 20 columns. At 330 the last column's alpha, 0.5 + 0.025 × 21, would pass 1.
constexpr int OBJECTS = 300;

// Rows of 20 × 15 small pictures in containers, every one faded and tinted; 20 distinct pictures.
void buildScene(Stage& stage) {
    std::vector<std::shared_ptr<const Picture>> pictures;
    for (int i = 0; i < 20; ++i) {
        char svg[400];
        // The fill moves each colour channel by its own step without carrying into the next: i = 0
        // gives a0673f and i = 19 gives d9c6c4. A larger step or more pictures could overflow a
        // channel.
        std::snprintf(svg, sizeof svg,
                      "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'>"
                      "<rect x='2' y='2' width='56' height='56' rx='12' fill='#%06x' stroke='#3b2314' stroke-width='3'/>"
                      "<circle cx='22' cy='20' r='8' fill='#fff3de' fill-opacity='0.6'/></svg>",
                      0xa0673f + i * 0x030507);
        pictures.push_back(Picture::make("pic" + std::to_string(i), 60, 60, svg));
    }
    auto background = std::make_unique<Shape>(640, 960, 0xf5e6c8);
    stage.addChild(std::move(background));
    for (int row = 0; row < 15; ++row) {
        auto line = std::make_unique<Container>();
        line->y = row * 64;
        line->alpha = 0.9;
        for (int col = 0; col < OBJECTS / 15; ++col) {
            // Each row starts one picture further on: row 0 begins with picture 0, row 1 with
            // picture 1. With 20 columns a row shows each of the 20 pictures once.
            auto b = std::make_unique<Bitmap>(pictures[(row + col) % pictures.size()]);
            // The step is smaller than the 60-pixel picture, so neighbours overlap by 28 pixels
            // and have to be blended. The last column starts at 608 and runs past the 640 edge.
            b->x = col * 32;
            b->alpha = 0.5 + 0.025 * col;
            b->tint = Tint{1, 0.8 + 0.01 * row, 0.6 + 0.02 * col};
            line->addChild(std::move(b));
        }
        stage.addChild(std::move(line));
    }
}

const Rect AREA{0, 0, 640, 960};

void BM_BuildDrawList(benchmark::State& state) {
    Stage stage;
    buildScene(stage);
    DrawList list;
    stage.buildDrawList(list, AREA);  // warms the list's storage
    long long allocs = 0;
    for (auto _ : state) {
        // Sampled right around the call, so that allocations made by the benchmark loop itself
        // stay out of the figure.
        const long long before = test::allocationCount();
        stage.buildDrawList(list, AREA);
        allocs += test::allocationCount() - before;
        benchmark::DoNotOptimize(list.items().data());
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocs) / state.iterations());
    state.counters["items"] = static_cast<double>(list.size());
}
BENCHMARK(BM_BuildDrawList);

// `drivers` empty: composited with pixman, as the desktop draws without a graphics card.
void BM_Draw(benchmark::State& state, std::vector<std::string> drivers, int width, int height) {
    std::unique_ptr<OffscreenRenderer> offscreen;
    if (!drivers.empty()) {
        auto opened = OffscreenRenderer::open(width, height, drivers);
        if (!opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        offscreen = std::move(opened.value());
    }
    auto painter = offscreen ? Painter::create(offscreen->renderer()) : Painter::createSoftware();
    if (!painter) {
        state.SkipWithError(painter.error().c_str());
        return;
    }
    Painter& p = *painter.value();
    Stage stage;
    buildScene(stage);
    DrawList list;
    FrameStats stats;
    // Cold frame: rasterises every picture once. A second one lets the GL driver compile its
    // shaders (Mesa's JIT allocates), so the counted frames are the steady state.
    stage.buildDrawList(list, AREA);
    stats = p.draw(list, AREA, width, height).value();
    p.finish();
    state.counters["cold textures"] = stats.texturesCreated;
    stage.buildDrawList(list, AREA);
    p.draw(list, AREA, width, height);
    p.finish();
    long long allocs = 0;
    for (auto _ : state) {
        const long long before = test::allocationCount();
        stage.buildDrawList(list, AREA);
        stats = p.draw(list, AREA, width, height).value();
        p.finish();
        allocs += test::allocationCount() - before;
    }
    state.counters["quads"] = stats.quads;
    state.counters["filled Mpx"] = static_cast<double>(stats.filledPixels) / 1e6;
    state.counters["warm textures"] = stats.texturesCreated;
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocs) / state.iterations());
    state.SetLabel(offscreen ? offscreen->driver() : "pixman");
}
BENCHMARK_CAPTURE(BM_Draw, gl_640x960, std::vector<std::string>{"opengl", "opengles2"}, 640, 960)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw, software_640x960, std::vector<std::string>{"software"}, 640, 960)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw, pixman_640x960, std::vector<std::string>{}, 640, 960)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo

BENCHMARK_MAIN();
