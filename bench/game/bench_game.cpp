// The game screen's frame with all thirteen floors open and animating and the tap field's bar
// playing: the update alone (Main's frame, the screen's frame, the clips' advance), the periodic
// save it includes every 25th frame, and the drawing with the GL renderer, at the top of the list
// and scrolled to its middle. Run from a Release build without sanitizers.
//
// To find where a warm frame allocates: run under gdb with PELMO_BENCH_ALLOC_BREAK=1 and
// `break pelmoCountedAllocation`; every allocation inside a measured frame calls it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "app/Main.h"
#include "game/floors/Floor.h"
#include "game/CharaField.h"
#include "game/GameScene.h"
#include "screen/YScroll.h"
#include "platform/display/Clip.h"
#include "platform/display/Stage.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/render/Painter.h"
#include "support/AllocationCount.h"
#include "support/GameHarness.h"

// Every allocation in this program is counted, so a benchmark can show that a warm frame makes
// none: operator new (the game's own code, by the tests' counter) and, apart, malloc and its kin,
// which the C libraries under it (SQLite, SDL, Mesa) call directly. While `armed`, each operator
// new also passes through a function a debugger can stop in (with PELMO_BENCH_ALLOC_BREAK set).
static std::atomic<long long> mallocs{0};
static std::atomic<bool> armed{false};
static const bool breakOnAllocation = std::getenv("PELMO_BENCH_ALLOC_BREAK") != nullptr;

extern "C" __attribute__((noinline)) void pelmoCountedAllocation(std::size_t n) {
    asm volatile("" : : "r"(n) : "memory");  // keeps the call and its argument for the breakpoint
}

// glibc lets the program replace malloc; these pass on to its own allocator after counting.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    return memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    void* p = memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}
}

static void stopHere(std::size_t n) {
    if (armed.load(std::memory_order_relaxed)) pelmoCountedAllocation(n);
}
[[maybe_unused]] static const bool hooked = [] {
    if (breakOnAllocation) pelmo::test::setAllocationHook(stopHere);
    return true;
}();

// Allocations made between construction and read(), per kind.
struct AllocCount {
    long long news = pelmo::test::allocationCount();
    long long cs = mallocs.load(std::memory_order_relaxed);
    std::pair<long long, long long> read() const {
        // A counted operator new is one malloc too: the C count is what is left.
        const long long n = pelmo::test::allocationCount() - news;
        return {n, mallocs.load(std::memory_order_relaxed) - cs - n};
    }
};

namespace pelmo {
namespace {

constexpr int WARM_FRAMES = 400;  // past every animation's loop (floor animation 130, bar 36) and many saves
constexpr int SAVE_PERIOD = MainState::MONEY_SAVE_CNT_MAX + 1;

// The running game screen, warmed up; `error` says why it is not what the benchmark needs.
struct Game {
    explicit Game(std::int32_t devices) : h(test::Progress::everyFloorOpen(devices).options()) {
        h.frames(12);
        scene = dynamic_cast<GameScene*>(h.screen());
        if (!scene) {
            error = "the game screen is not showing after 12 frames";
            return;
        }
        for (int i = 0; i < WARM_FRAMES; ++i) frame();
        if (!scene->gameFlg || h.main().state.culcFlg != MainState::CulcStat::Done)
            error = "the game is not running (gameFlg/culcFlg)";
        else if (!scene->chara_field->tap_in || !scene->chara_field->tap_in->isPlaying())
            error = "the tap field's bar is not playing";
        else if (h.main().houchiPopFlg)
            error = "the idle popup opened";
        for (Floor* f : scene->floorArray)
            if (!f->openedFlg || f->floorAnimeStopFlg) error = "a floor is closed or its animation stopped";
    }
    // One frame as the platform makes it, without its timers and network: the clock moves on,
    // the stage ticks (clips advance, then Main's and the screen's frame).
    void frame() {
        h.main().houchiFrame = 0;  // keep the idle popup from opening mid-run
        // The headless sound keeps every play and every channel it answered; drained now and then
        // so its list (scanned on each play) does not grow with the length of the run.
        if (++frames_ % SOUND_LOG_FRAMES == 0) h.platform().soundLog().takePlays();
        h.platform().virtualClock().advance(HeadlessPlatform::FRAME_MS);
        h.platform().stage().tick();
    }
    // Moves the list so its anchor (the tap field) stands at the fraction `t` of its range.
    void scrollTo(double t) {
        YScroll& s = *scene->list.yScroll;
        s.objList[0]->y = s.MAX_Y + (s.MIN_Y - s.MAX_Y) * t;
        s.relocate();
        frame();  // the screen hides what left the view
    }
    static constexpr long SOUND_LOG_FRAMES = 720;  // half a minute of play
    test::GameHarness h;
    GameScene* scene = nullptr;
    std::string error;
    long frames_ = 0;
};

// The record's write-ahead journal, which grows with every save until a checkpoint folds it in.
double journalKiB(const std::string& dir) {
    double bytes = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().string().ends_with("-wal")) bytes += static_cast<double>(e.file_size(ec));
    return bytes / 1024;
}

int visibleFloors(const GameScene& scene) {
    int n = 0;
    for (const Floor* f : scene.floorArray) n += f->visible ? 1 : 0;
    return n;
}

// What the stage's clip walk visits each tick.
struct TreeCount {
    int objects = 0;
    int containers = 0;
    int clips = 0;
};
void countTree(const Container& c, TreeCount& n) {
    for (const auto& child : c.children()) {
        ++n.objects;
        if (dynamic_cast<const Clip*>(child.get())) ++n.clips;
        if (auto* sub = dynamic_cast<const Container*>(child.get())) {
            ++n.containers;
            countTree(*sub, n);
        }
    }
}

// The clip walk at the start of Stage::tick over the game's tree: as it was first written (two
// dynamic_casts per object) and as Stage::collectClips does it now (virtual kind tests, leaves
// skipped). The difference is what the kind tests saved.
template <bool KIND_TESTS>
void walk(Container& c, std::vector<std::pair<Clip*, std::weak_ptr<int>>>& out) {
    for (const auto& child : c.children()) {
        if constexpr (KIND_TESTS) {
            Container* sub = child->asContainer();
            if (!sub) continue;
            if (Clip* clip = sub->asClip()) out.emplace_back(clip, clip->lifeToken());
            walk<KIND_TESTS>(*sub, out);
        } else {
            if (auto* clip = dynamic_cast<Clip*>(child.get())) out.emplace_back(clip, clip->lifeToken());
            if (auto* sub = dynamic_cast<Container*>(child.get())) walk<KIND_TESTS>(*sub, out);
        }
    }
}

void BM_ClipWalk(benchmark::State& state) {
    Game g(40);
    if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
    std::vector<std::pair<Clip*, std::weak_ptr<int>>> out;
    for (auto _ : state) {
        out.clear();
        if (state.range(0))
            walk<true>(g.h.platform().stage(), out);
        else
            walk<false>(g.h.platform().stage(), out);
        benchmark::DoNotOptimize(out.data());
    }
    TreeCount n;
    countTree(g.h.platform().stage(), n);
    state.counters["objects"] = n.objects;
    state.counters["containers"] = n.containers;
    state.counters["clips"] = n.clips;
    state.SetLabel(state.range(0) ? "as Stage::collectClips" : "two dynamic_casts per object");
}
BENCHMARK(BM_ClipWalk)->ArgName("kindTests")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every frame, the save ones included: the steady-state average.
void BM_UpdateFrame(benchmark::State& state) {
    Game g(static_cast<std::int32_t>(state.range(0)));
    if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
    if (state.range(1)) g.scrollTo(0.5);
    long long news = 0, cs = 0, saves = 0;
    armed = true;
    for (auto _ : state) {
        const AllocCount counting;
        g.frame();
        const auto [n, c] = counting.read();
        news += n;
        cs += c;
        saves += g.h.main().state.moneySaveCnt == 0 ? 1 : 0;
    }
    armed = false;
    const double frames = static_cast<double>(state.iterations());
    state.counters["new/frame"] = static_cast<double>(news) / frames;
    state.counters["malloc/frame"] = static_cast<double>(cs) / frames;
    state.counters["saves"] = static_cast<double>(saves);
    state.counters["journal KiB"] = journalKiB(g.h.saveDir());
    state.counters["floors shown"] = visibleFloors(*g.scene);
    state.SetLabel(state.range(1) ? "middle of the list" : "top of the list");
}
BENCHMARK(BM_UpdateFrame)->ArgNames({"devices", "scrolled"})->Args({40, 0})->Args({120, 0})->Args({40, 1})->Unit(benchmark::kMicrosecond);

// The frames of one save period timed apart: `save` only the frame that writes the record, else
// only the 24 that do not.
void BM_UpdateFramePart(benchmark::State& state) {
    const bool save = state.range(0) == 1;
    Game g(40);
    if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
    long long news = 0, cs = 0, timedFrames = 0;
    armed = true;
    for (auto _ : state) {
        double seconds = 0;
        for (int i = 0; i < SAVE_PERIOD; ++i) {
            const bool saves = g.h.main().state.moneySaveCnt == MainState::MONEY_SAVE_CNT_MAX;
            const AllocCount counting;
            const auto start = std::chrono::steady_clock::now();
            g.frame();
            const auto end = std::chrono::steady_clock::now();
            if (saves != save) continue;
            seconds += std::chrono::duration<double>(end - start).count();
            const auto [n, c] = counting.read();
            news += n;
            cs += c;
            ++timedFrames;
        }
        state.SetIterationTime(save ? seconds : seconds / (SAVE_PERIOD - 1));
    }
    armed = false;
    state.counters["new/frame"] = static_cast<double>(news) / static_cast<double>(timedFrames);
    state.counters["malloc/frame"] = static_cast<double>(cs) / static_cast<double>(timedFrames);
    state.counters["journal KiB"] = journalKiB(g.h.saveDir());
    state.SetLabel(save ? "the saving frame" : "a frame without the save");
}
BENCHMARK(BM_UpdateFramePart)->ArgName("save")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A frame of fever time in its play state, every floor open: the 140 grains, a finger sweeping
// along the two lowest rows (so rows are cleared, dropped and made anew every few frames) and
// the caught grains falling away. The fever's own frame count is held back, untimed, so the play
// state lasts the whole run.
void BM_FeverFrame(benchmark::State& state) {
    Game g(40);
    if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
    GameScene& s = *g.scene;
    CharaField& field = *s.chara_field;
    g.h.main().state.lastFeverTime = g.h.main().state.nowTime - MainState::FEVER_KANKAKU_TIME;
    g.frame();
    if (s.fever.feverStat != FeverStat::Due) return state.SkipWithError("the fever did not fall due");
    s.startFeverTime();
    for (int i = 0; i < 60 && field.feverDispStat() != CharaField::FeverDispStat::Play; ++i) g.frame();
    if (field.feverDispStat() != CharaField::FeverDispStat::Play) return state.SkipWithError("the grains did not come down");
    // Rows 0 and 1 on the stage, the list standing at its top during the fever.
    const double rows[] = {field.localToGlobal({0, CharaField::FEVER_TSUBU_STDY}).y,
                           field.localToGlobal({0, CharaField::FEVER_TSUBU_STDY - CharaField::FEVER_TSUBU_HEIGHT}).y};
    g.h.press(4, rows[0]);
    long long news = 0, cs = 0, frames = 0;
    const int caughtBefore = s.fever.feverTsubuCnt;
    double x = 4, step = 48;
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.fever.feverTimeCnt = 100;
        if (s.fever.feverStat != FeverStat::Playing || field.feverDispStat() != CharaField::FeverDispStat::Play) {
            state.SkipWithError("the fever left its play state");
            break;
        }
        // Along a row, then straight across to the other at the edge, so every grain is passed.
        if (x + step > 636 || x + step < 4) {
            step = -step;
            row = 1 - row;
        } else {
            x += step;
        }
        state.ResumeTiming();
        armed = true;
        const AllocCount counting;
        g.h.move(x, rows[row]);
        g.frame();
        const auto [n, c] = counting.read();
        armed = false;
        news += n;
        cs += c;
        ++frames;
    }
    g.h.release(x, rows[row]);
    const double nf = static_cast<double>(frames ? frames : 1);
    state.counters["caught/frame"] = static_cast<double>(s.fever.feverTsubuCnt - caughtBefore) / nf;
    state.counters["new/frame"] = static_cast<double>(news) / nf;
    state.counters["malloc/frame"] = static_cast<double>(cs) / nf;
    state.SetLabel("play state, sweeping (the headless sound records each catch's sound)");
}
BENCHMARK(BM_FeverFrame)->Unit(benchmark::kMicrosecond);

// Drawing the frame the update left: the draw list and the Painter on the GL renderer, read back
// once so the frame counts only when drawn. The update runs between frames, untimed, so the
// animations change what is drawn as in play.
void BM_DrawFrame(benchmark::State& state) {
    Game g(40);
    if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
    if (state.range(0)) g.scrollTo(0.5);
    auto offscreen = OffscreenRenderer::open(640, 960, {"opengl", "opengles2"});
    if (!offscreen) return state.SkipWithError(offscreen.error().c_str());
    auto painter = Painter::create(offscreen.value()->renderer());
    if (!painter) return state.SkipWithError(painter.error().c_str());
    Painter& p = *painter.value();
    Stage& stage = g.h.platform().stage();
    const test::GameHarness::Options o;
    const Rect area = StageFit::compute(o.width, o.height, stage.stageWidth, stage.stageHeight).shownArea(o.width, o.height);
    const int w = static_cast<int>(std::lround(area.width)), hgt = static_cast<int>(std::lround(area.height));
    DrawList list;
    FrameStats stats;
    auto drawOne = [&] {
        stage.buildDrawList(list, area);
        auto drawn = p.draw(list, area, w, hgt);
        if (drawn) stats = drawn.value();
        p.finish();
        return drawn.ok();
    };
    // A full animation loop untimed, so every picture of it is in the cache.
    int cold = 0;
    for (int i = 0; i < Floor::FLOOR_ANIME_FRAME_MAX + 10; ++i) {
        g.frame();
        if (!drawOne()) return state.SkipWithError("the Painter could not draw the frame");
        cold += stats.texturesCreated;
    }
    state.counters["cold textures"] = cold;
    long long news = 0, cs = 0, textures = 0, quads = 0, pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.frame();
        state.ResumeTiming();
        armed = true;
        const AllocCount counting;
        drawOne();
        const auto [nw, c] = counting.read();
        news += nw;
        cs += c;
        armed = false;
        textures += stats.texturesCreated;
        quads += stats.quads;
        pixels += stats.filledPixels;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(list.size());
    state.counters["quads"] = static_cast<double>(quads) / n;
    state.counters["filled Mpx"] = static_cast<double>(pixels) / n / 1e6;
    state.counters["textures/frame"] = static_cast<double>(textures) / n;
    state.counters["new/frame"] = static_cast<double>(news) / n;
    state.counters["malloc/frame"] = static_cast<double>(cs) / n;
    state.counters["floors shown"] = visibleFloors(*g.scene);
    state.SetLabel(offscreen.value()->driver() + (state.range(0) ? ", middle of the list" : ", top of the list"));
}
BENCHMARK(BM_DrawFrame)->ArgName("scrolled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The draw list alone, the Painter's input, top and middle of the list.
void BM_BuildDrawList(benchmark::State& state) {
    Game g(40);
    if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
    if (state.range(0)) g.scrollTo(0.5);
    Stage& stage = g.h.platform().stage();
    const Rect area{0, 0, 640, 960};
    DrawList list;
    stage.buildDrawList(list, area);
    long long news = 0;
    armed = true;
    for (auto _ : state) {
        const AllocCount counting;
        stage.buildDrawList(list, area);
        news += counting.read().first;
        benchmark::DoNotOptimize(list.items().data());
    }
    armed = false;
    state.counters["items"] = static_cast<double>(list.size());
    state.counters["new/frame"] = static_cast<double>(news) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildDrawList)->ArgName("scrolled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmo

BENCHMARK_MAIN();
