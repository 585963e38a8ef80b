// The desktop game in its window, measured as a player leaves it: at rest, then in scripted play,
// with five floors open. Whole-process figures (all threads: the GL driver's too). Run it under
// a virtual X server, from a Release build without sanitizers:
//
//   xvfb-run -s '-screen 0 1280x1024x24' build/bench/bench/desktop/bench_desktop [--rest S] [--idle S] [--play S]
//       [--renderer gl|software] [--whole] [--startup]
//
// --idle measures S seconds (default 30) more at rest once the idle popup has opened over the
// game, a minute after the last touch, as a game left alone mostly is; 0 leaves it out.
//
// --whole draws and presents every frame whole, as the game did before it drew by damage.
// --startup starts the game, waits for its first presented frame, prints the time since the
// process started and ends.
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "app/Main.h"
#include "common/Screen.h"
#include "model/SaveSchema.h"
#include "platform/sdl/DesktopPlatform.h"
#include "platform/store/SqliteStore.h"
#include "support/AllocationCount.h"
#include "support/GameHarness.h"

namespace {

using namespace pelmo;
using Steady = std::chrono::steady_clock;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// Milliseconds since this process started, from the kernel's start time (its clock ticks).
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = all.rfind(')');
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < all.size()) {
        std::size_t sp = all.find(' ', at);
        fields.push_back(all.substr(at, sp - at));
        if (sp == std::string::npos) break;
        at = sp + 1;
    }
    const double startTicks = std::stod(fields.at(19));  // field 22, counted from field 3
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return (boot.tv_sec + boot.tv_nsec / 1e9) * 1000 - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

struct Phase {
    const char* name;
    double seconds;
    bool play;
    bool idlePopup;  // measured from when the idle popup has opened
};

struct Sample {
    double workUs;
    std::int64_t damaged;
    int quads;
    long long allocs;
    bool presented;
};

void report(const char* name, double wall, double cpu, const std::vector<Sample>& s) {
    std::vector<double> work;
    double damaged = 0, quads = 0, allocs = 0;
    int presented = 0;
    for (const Sample& x : s) {
        work.push_back(x.workUs);
        damaged += x.damaged;
        quads += x.quads;
        allocs += x.allocs;
        presented += x.presented;
    }
    std::sort(work.begin(), work.end());
    auto pct = [&](double p) { return work.empty() ? 0 : work[std::min(work.size() - 1, std::size_t(p * work.size()))]; };
    const double n = std::max<std::size_t>(1, s.size());
    std::printf(
        "%-5s %5.1f s  cpu %5.1f %% of a core  %5.1f fps  work p50 %6.0f us p99 %6.0f us  damaged %8.0f px/frame  quads %5.1f/frame  "
        "allocs %6.1f/frame  presented %d  rss %5.1f MiB\n",
        name, wall, 100 * cpu / wall, s.size() / wall, pct(0.5), pct(0.99), damaged / n, quads / n, allocs / n, presented, residentMiB());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    double rest = 30, idle = 30, play = 60;
    bool startup = false, whole = false;
    RendererChoice renderer = RendererChoice::automatic;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rest" && i + 1 < argc)
            rest = std::atof(argv[++i]);
        else if (a == "--idle" && i + 1 < argc)
            idle = std::atof(argv[++i]);
        else if (a == "--play" && i + 1 < argc)
            play = std::atof(argv[++i]);
        else if (a == "--startup")
            startup = true;
        else if (a == "--whole")
            whole = true;
        else if (a == "--renderer" && i + 1 < argc) {
            const std::string r = argv[++i];
            renderer = r == "gl" ? RendererChoice::gl : r == "software" ? RendererChoice::software : RendererChoice::automatic;
        } else {
            std::fprintf(stderr, "usage: bench_desktop [--rest S] [--idle S] [--play S] [--renderer gl|software] [--whole] [--startup]\n");
            return 2;
        }
    }

    // A player with five floors open, back just now.
    test::TempFolder save;
    {
        const test::Progress p = test::Progress::fiveFloorsOpen(50000);
        auto record = p.options().record;
        const double now = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
        for (auto& [key, value] : record)
            if (key == "lastTime" || key == "lastFeverTime") value = save::numberAs(save::find(key)->key, now);
        auto store = SqliteStore::open(save.path(), "pelmo");
        for (auto& [key, value] : record) store->set(key, value);
        if (!store->flush()) {
            std::fprintf(stderr, "bench: the record could not be written\n");
            return 1;
        }
    }

    DesktopOptions options;
    DeviceInfo::fromProfile("desktop", 640, 960, options.device);
    options.assetDir = PELMO_ASSET_DIR;
    options.saveDir = save.path();
    options.windowHeight = 960;
    options.renderer = renderer;
    auto made = DesktopPlatform::create(options, gameClasses());
    if (!made) {
        std::fprintf(stderr, "bench: the game cannot start: %s\n", made.error().c_str());
        return 1;
    }
    DesktopPlatform& d = *made.value();
    Main& game = d.stage().add(std::make_unique<Main>(d));
    d.drawing().setAlwaysWhole(whole);
    std::fprintf(stderr, "bench: drawing with %s%s\n", d.drawing().description().c_str(), whole ? ", every frame whole" : "");

    if (startup) {
        d.afterFrame = [&] {
            if (d.drawing().presents() > 0) {
                std::printf("first frame presented %.0f ms after the process started (%.0f MiB resident)\n", msSinceProcessStart(),
                            residentMiB());
                std::fflush(stdout);
                std::_Exit(0);
            }
        };
        return d.run();
    }

    const Phase phases[] = {
        {"warm", 5, false, false}, {"rest", rest, false, false}, {"idle", idle, false, true}, {"play", play, true, false}};
    std::size_t phase = 0;
    std::vector<Sample> samples;
    samples.reserve(100000);
    Steady::time_point phaseStart = Steady::now(), frameStart;
    double cpuStart = cpuSeconds();
    long long allocStart = 0;
    int presentsBefore = 0;
    long frame = 0;
    d.beforeFrame = [&] {
        frameStart = Steady::now();
        allocStart = test::allocationCount();
        presentsBefore = d.drawing().presents();
        ++frame;
        if (!phases[phase].play) return;
        // Scripted play: a tap on the bar every half second, a scroll of the list up and back
        // every ten seconds.
        Stage& st = d.stage();
        Screen* screen = game.currentScreen();
        DisplayObject* bar = screen ? screen->find<DisplayObject>("chara_field/tap_mc") : nullptr;
        const Point tap = bar ? bar->boundsIn(nullptr).centre() : Point{320, 330};
        const long f = frame % 240;
        if (f % 12 == 0) st.pointerPress(tap);
        if (f % 12 == 2) st.pointerRelease(tap);
        if (f >= 100 && f < 124) {
            if (f == 100) st.pointerPress({300, 700});
            st.pointerMove({300, 700 - (f - 100) * 10.0});
            if (f == 123) st.pointerRelease({300, 470});
        }
        if (f >= 180 && f < 204) {
            if (f == 180) st.pointerPress({300, 400});
            st.pointerMove({300, 400 + (f - 180) * 15.0});
            if (f == 203) st.pointerRelease({300, 760});
        }
    };
    d.afterFrame = [&] {
        const double us = std::chrono::duration<double, std::micro>(Steady::now() - frameStart).count();
        const FrameStats& s = d.lastFrameStats();
        const bool presented = d.drawing().presents() != presentsBefore;
        samples.push_back({us, presented ? s.damagedPixels : 0, presented ? s.quads : 0, test::allocationCount() - allocStart, presented});
        if (phases[phase].idlePopup && game.houchiPopFlg != 1 && phases[phase].seconds > 0) {
            // Not yet open: the wait is not measured.
            samples.clear();
            phaseStart = Steady::now();
            cpuStart = cpuSeconds();
            return;
        }
        const double wall = std::chrono::duration<double>(Steady::now() - phaseStart).count();
        if (wall < phases[phase].seconds) return;
        if (phase > 0 && phases[phase].seconds > 0) report(phases[phase].name, wall, cpuSeconds() - cpuStart, samples);
        samples.clear();
        if (++phase == std::size(phases)) {
            std::_Exit(0);  // skips the save and the teardown: only the figures matter
        }
        // Play begins by closing the idle popup, as a player coming back does.
        if (Screen* screen = game.currentScreen(); screen && phases[phase].play && game.houchiPopFlg == 1)
            if (DisplayObject* close = screen->find<DisplayObject>("houchi_pop/close_btn")) {
                const Point c = close->boundsIn(nullptr).centre();
                d.stage().pointerPress(c);
                d.stage().pointerRelease(c);
            }
        phaseStart = Steady::now();
        cpuStart = cpuSeconds();
    };
    return d.run();
}
