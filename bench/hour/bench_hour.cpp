// An hour of play in accelerated time: the whole game on the headless backend's virtual clock,
// 24 frames a simulated second driven as fast as they go, every frame drawn by damage into an
// offscreen picture as the window would be, so that the picture cache works as in play. The
// script taps the bar, scrolls the floors, buys a device every half minute and visits the shop
// and the data screen every two minutes. Prints the whole process's resident memory (VmRSS and
// its peak VmHWM from /proc/self/status, the resident part split into anonymous memory and mapped
// files, the libraries' code mostly) at the start, every simulated ten minutes and at the end.
//
//   SDL_VIDEODRIVER=offscreen build/bench/bench/hour/bench_hour [--minutes M] [--renderer software]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "game/floors/FloorPop.h"
#include "game/GameScene.h"
#include "platform/display/DrawList.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/Painter.h"
#include "support/AllocationCount.h"
#include "support/GameHarness.h"

namespace {

using namespace pelmo;

// "VmRSS", "VmHWM", "RssAnon" or "RssFile" in MiB.
double statusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string want = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(want, 0) == 0) return std::atof(line.c_str() + want.size()) / 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 60;
    std::vector<std::string> drivers = OffscreenRenderer::defaultDrivers();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--minutes" && i + 1 < argc)
            minutes = std::atof(argv[++i]);
        else if (a == "--renderer" && i + 1 < argc)
            drivers = {argv[++i]};
        else {
            std::fprintf(stderr, "usage: bench_hour [--minutes M] [--renderer NAME]\n");
            return 2;
        }
    }
    const auto wallStart = std::chrono::steady_clock::now();

    // Five floors open, pieces to spend.
    test::GameHarness h(test::Progress::fiveFloorsOpen(1e9).options());
    Stage& stage = h.platform().stage();

    auto offscreen = OffscreenRenderer::open(640, 960, drivers);
    if (!offscreen) {
        std::fprintf(stderr, "bench: no offscreen renderer: %s\n", offscreen.error().c_str());
        return 1;
    }
    auto madePainter = Painter::create(offscreen.value()->renderer());
    if (!madePainter) {
        std::fprintf(stderr, "bench: no painter: %s\n", madePainter.error().c_str());
        return 1;
    }
    Painter& painter = *madePainter.value();
    const Rect area{0, 0, 640, 960};
    DrawList list;

    auto tapPath = [&](const char* path) {
        if (DisplayObject* o = h.find(path)) h.tap(*o);
    };
    const long total = static_cast<long>(minutes * 60 * 24);
    const long tenMinutes = 10 * 60 * 24;
    long purchases = 0, screenSwitches = 0;
    auto line = [&](long frame) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::printf(
            "%5.1f min  VmRSS %6.1f MiB  VmHWM %6.1f MiB (anonymous %6.1f, files %6.1f)  cache %5.1f MiB (%d pictures, %d texts)  "
            "purchases %ld  "
            "screens %ld  wall %6.1f s\n",
            frame / (60.0 * 24), statusMiB("VmRSS"), statusMiB("VmHWM"), statusMiB("RssAnon"), statusMiB("RssFile"),
            painter.cachedBytes() / (1024.0 * 1024), painter.cachedPictures(), painter.cachedTexts(), purchases, screenSwitches, wall);
        std::fflush(stdout);
    };
    std::fprintf(stderr, "bench: %ld frames drawn by damage with %s, picture cache budget %.0f MiB\n", total,
                 offscreen.value()->driver().c_str(), painter.cacheBudget() / (1024.0 * 1024));

    for (long frame = 0; frame <= total; ++frame) {
        // The script, on a two-minute round (2,880 frames): the shop from 0:60 to 1:20, the data
        // screen to 1:30, the game the rest of the time.
        const long round = frame % 2880;
        if (round == 1440) {
            tapPath("@scene/menu_bar/shop_btn");
            ++screenSwitches;
        } else if (round == 1920) {
            tapPath("@scene/menu_bar/data_btn");
            ++screenSwitches;
        } else if (round == 2160) {
            tapPath("@scene/menu_bar/game_btn");
            ++screenSwitches;
        }
        GameScene* game = h.main().gameScene;
        if (game && (round < 1440 || round > 2200)) {
            const long f = frame % 240;
            DisplayObject* bar = h.find("@scene/chara_field/tap_mc");
            const Point tap = bar ? bar->boundsIn(nullptr).centre() : Point{320, 330};
            if (f % 12 == 0) stage.pointerPress(tap);
            if (f % 12 == 2) stage.pointerRelease(tap);
            if (f >= 100 && f < 124) {
                if (f == 100) stage.pointerPress({300, 700});
                stage.pointerMove({300, 700 - (f - 100) * 10.0});
                if (f == 123) stage.pointerRelease({300, 470});
            }
            if (f >= 180 && f < 204) {
                if (f == 180) stage.pointerPress({300, 400});
                stage.pointerMove({300, 400 + (f - 180) * 15.0});
                if (f == 203) stage.pointerRelease({300, 760});
            }
            // Every half minute a device for one of the open floors, through its popup.
            if (frame % 720 == 300 && game->floor_pop) {
                game->openFloorPop(static_cast<std::int32_t>((frame / 720) % 5));
                h.main().state.money = 1e9;
                h.tap(*game->floor_pop->buy_btn);
                ++purchases;
            }
        }
        h.frames(1);
        stage.buildDrawList(list, area);
        auto drawn = painter.drawDamaged(list, area, 640, 960);
        if (!drawn) {
            std::fprintf(stderr, "bench: frame %ld not drawn: %s\n", frame, drawn.error().c_str());
            return 1;
        }
        if (frame % tenMinutes == 0 || frame == total) line(frame);
    }
    std::_Exit(0);  // the figures are out; the teardown is not measured
}
