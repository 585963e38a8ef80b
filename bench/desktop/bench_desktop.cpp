// The desktop game in its window, measured as a player leaves it: at rest, then in scripted play,
// with five floors open, each figure beside the floor the same output costs a bare SDL program
// (bare_presenter) in the same run. Whole-process figures (all threads: the GL driver's too). Run
// it under a virtual X server, from a Release build without sanitizers:
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bench/bench/desktop/bench_desktop [--rest S] [--idle S] [--play S]
//       [--renderer gl|software] [--whole] [--floor-with-sound] [--server HOST:PORT]
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bench/bench/desktop/bench_desktop --startup [--rounds N]
//
// --idle measures S seconds (default 30) more at rest once the idle popup has opened over the
// game, a minute after the last touch, as a game left alone mostly is; 0 leaves it out. Once the
// game's phases are over, the bare presenter presents the very rectangles the game presented in
// each phase, 24 times a second for as long, and each phase's CPU is printed as a ratio to it.
//
// --whole draws and presents every frame whole, as the game did before it drew by damage.
//
// --floor-with-sound also measures, after each floor, the bare presenter playing a looping track
// as well (the game plays its music all the while), and prints the game's CPU as a ratio to that
// too; the floor the ratios above are given against stays the silent one.
//
// --record DIR writes the player these figures are of into DIR and ends (to time other builds on
// the same record).
//
// --startup starts, in each of N rounds (default 5), a bare window that opens and presents once,
// then the game on a cache folder of its own with no sounds in it, then the game again on the
// same folder, now holding the sounds the first start made; each is timed from the moment it was
// started to its first frame presented, and the medians are printed with their ratio to the bare
// window's. The save record is written before each start, outside the time.
//
// The game's content server is a closed port on this machine unless --server names one, so that
// no page server someone left running changes the figures; the game's cache folder is a temporary
// one (XDG_CACHE_HOME), never the user's.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProcessFigures.h"
#include "app/GameClasses.h"
#include "app/Main.h"
#include "screen/Screen.h"
#include "model/SaveSchema.h"
#include "model/Settings.h"
#include "platform/display/Damage.h"
#include "platform/render/Painter.h"
#include "platform/sdl/DesktopPlatform.h"
#include "platform/sound/MixerSoundSystem.h"
#include "platform/store/SaveDir.h"
#include "platform/store/SqliteStore.h"
#include "support/AllocationCount.h"
#include "support/ClosedPort.h"
#include "support/GameHarness.h"
#include "support/ProcStatus.h"

namespace {

using namespace pelmo;
using Steady = std::chrono::steady_clock;
using bench::cpuSeconds;
using bench::msSinceStart;
using bench::residentMiB;

// A player with five floors open, back just now, written into `folder`.
bool writeRecord(const std::string& folder) {
    const test::Progress p = test::Progress::fiveFloorsOpen(50000);
    auto record = p.options().record;
    const double now = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (auto& [key, value] : record)
        if (key == "lastTime" || key == "lastFeverTime") value = save::numberAs(save::find(key)->key, now);
    auto store = SqliteStore::open(folder, "pelmo");
    for (auto& [key, value] : record) store->set(key, value);
    return store->flush();
}

Settings settingsFor(const std::string& server) {
    Settings s = Settings::defaults();
    s.domain = server;
    s.privacyUrl = "http://" + server + "/app_p/privacy.html";
    return s;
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

// The rectangles each frame of a phase presented, for the bare presenter to present again.
struct Presented {
    std::vector<int> counts;  // rectangles of each frame, 0 for a frame that presented nothing
    std::vector<SDL_Rect> rects;

    bool write(const std::string& path) const {
        std::ofstream out(path);
        std::size_t at = 0;
        for (int n : counts) {
            for (int i = 0; i < n; ++i, ++at) out << (i ? " " : "") << rects[at].x << ' ' << rects[at].y << ' ' << rects[at].w << ' ' << rects[at].h;
            out << '\n';
        }
        return static_cast<bool>(out);
    }
};

struct Measured {
    const char* name;
    double seconds;
    double cpuPercent;
    Presented presented;
};

double report(const char* name, double wall, double cpu, const std::vector<Sample>& s, DesktopPlatform& d) {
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
        "allocs %6.1f/frame  presented %d  rss %5.1f MiB (anonymous %.1f, files %.1f, shared %.1f; pictures and texts cached %.1f, "
        "sounds %.1f)\n",
        name, wall, 100 * cpu / wall, s.size() / wall, pct(0.5), pct(0.99), damaged / n, quads / n, allocs / n, presented, residentMiB(),
        test::procStatusMiB("RssAnon"), test::procStatusMiB("RssFile"), test::procStatusMiB("RssShmem"), d.drawing().painter().cachedBytes() / (1024.0 * 1024),
        d.mixer().bank().residentBytes() / (1024.0 * 1024));
    std::fflush(stdout);
    return 100 * cpu / wall;
}

// The game opened on `saveDir` with its content server at `server`; null with a message when it
// cannot start.
std::unique_ptr<DesktopPlatform> openGame(const std::string& saveDir, RendererChoice renderer) {
    DesktopOptions options;
    DeviceInfo::fromProfile("desktop", 640, 960, options.device);
    options.assetDir = PELMO_ASSET_DIR;
    options.saveDir = saveDir;
    options.cacheDir = defaultCacheDir();
    options.windowHeight = 960;
    options.renderer = renderer;
    auto made = DesktopPlatform::create(options, gameClasses());
    if (!made) {
        std::fprintf(stderr, "bench: the game cannot start: %s\n", made.error().c_str());
        return nullptr;
    }
    return std::move(made.value());
}

// One start of the game, as --startup's rounds run it: prints its times at the first frame
// presented, then waits until the sounds are made and cached, for the next start to read.
int startupChild(const std::string& saveDir, const std::string& server, RendererChoice renderer) {
    const double atMain = msSinceStart();
    auto d = openGame(saveDir, renderer);
    if (!d) return 1;
    const double platformMade = msSinceStart();
    d->stage().add(std::make_unique<Main>(*d, settingsFor(server)));
    const double gameMade = msSinceStart();
    d->afterFrame = [&] {
        if (d->drawing().presents() == 0) return;
        const double first = msSinceStart();
        std::printf("first frame %.1f ms  main %.1f ms  platform %.1f ms  game %.1f ms  rss %.1f MiB\n", first, atMain, platformMade, gameMade,
                    residentMiB());
        std::fflush(stdout);
        d->mixer().waitUntilPrepared();
        std::printf("sounds ready %.1f ms  synthesised %d  read %d\n", msSinceStart(), d->mixer().bank().counts().synthesised,
                    d->mixer().bank().counts().read);
        std::fflush(stdout);
        std::_Exit(0);
    };
    return d->run();
}

double median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int startupRounds(int rounds, const std::string& self, const std::string& server, const char* renderer) {
    test::TempFolder work;
    const std::string errors = work.path() + "/stderr.log";
    std::vector<double> bare, bareRss, cold, warm, coldRss, warmRss, toMain, toPlatform, toGame, coldSounds, warmSounds;
    auto fail = [&](const char* what, const bench::ChildProcess& c) {
        std::fprintf(stderr, "bench: %s ended with %d; its output:\n%s\nits errors are in %s\n", what, c.status, c.out.c_str(), errors.c_str());
        std::ifstream in(errors);
        std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
        return 1;
    };
    for (int r = 0; r < rounds; ++r) {
        const auto b = bench::ChildProcess::run({BARE_PRESENTER, "--once", "--height", "960"}, {}, errors);
        if (b.status != 0) return fail("the bare window", b);
        bare.push_back(bench::numberAfter(b.out, "presented "));
        bareRss.push_back(bench::numberAfter(b.out, "rss "));

        const std::string cache = work.path() + "/cache" + std::to_string(r);
        for (int second = 0; second < 2; ++second) {
            const std::string save = work.path() + "/save" + std::to_string(r) + "-" + std::to_string(second);
            if (!writeRecord(save)) {
                std::fprintf(stderr, "bench: the record could not be written\n");
                return 1;
            }
            const auto g = bench::ChildProcess::run({self, "--startup-child", save, "--server", server, "--renderer", renderer},
                                                    {{"XDG_CACHE_HOME", cache}}, errors);
            if (g.status != 0) return fail("the game", g);
            const double first = bench::numberAfter(g.out, "first frame ");
            (second ? warm : cold).push_back(first);
            (second ? warmRss : coldRss).push_back(bench::numberAfter(g.out, "rss "));
            (second ? warmSounds : coldSounds).push_back(bench::numberAfter(g.out, "sounds ready "));
            if (!second) {
                toMain.push_back(bench::numberAfter(g.out, "main "));
                toPlatform.push_back(bench::numberAfter(g.out, "platform "));
                toGame.push_back(bench::numberAfter(g.out, "game "));
            } else if (bench::numberAfter(g.out, "synthesised ") != 0) {
                std::fprintf(stderr, "bench: the second start synthesised sounds; the first did not cache them:\n%s", g.out.c_str());
                return 1;
            }
        }
    }
    const double floor = median(bare);
    std::printf("start-up to the first frame presented, median of %d rounds, from the moment each process was started:\n", rounds);
    std::printf("  bare window (SDL alone)          %6.1f ms           rss %5.1f MiB\n", floor, median(bareRss));
    std::printf("  game, no sounds in its cache     %6.1f ms  %5.2fx   rss %5.1f MiB   every sound made and cached at %4.0f ms"
                "   (at main %.1f ms, platform made %.1f ms, game made %.1f ms)\n",
                median(cold), median(cold) / floor, median(coldRss), median(coldSounds), median(toMain), median(toPlatform), median(toGame));
    std::printf("  game, its sounds cached          %6.1f ms  %5.2fx   rss %5.1f MiB   every sound read at %4.0f ms\n", median(warm),
                median(warm) / floor, median(warmRss), median(warmSounds));
    std::fflush(stdout);
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_desktop [--rest S] [--idle S] [--play S] [--renderer gl|software] [--whole] [--floor-with-sound]\n"
                 "                     [--server HOST:PORT]\n"
                 "       bench_desktop --startup [--rounds N] [--renderer gl|software] [--server HOST:PORT]\n"
                 "       bench_desktop --record DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double rest = 30, idle = 30, play = 60;
    bool startup = false, whole = false, floorWithSound = false;
    int rounds = 5;
    std::string server, childSave;
    RendererChoice renderer = RendererChoice::automatic;
    const char* rendererName = "automatic";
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
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--startup-child" && i + 1 < argc)
            childSave = argv[++i];
        else if (a == "--record" && i + 1 < argc)
            return writeRecord(argv[i + 1]) ? 0 : 1;
        else if (a == "--server" && i + 1 < argc)
            server = argv[++i];
        else if (a == "--whole")
            whole = true;
        else if (a == "--floor-with-sound")
            floorWithSound = true;
        else if (a == "--renderer" && i + 1 < argc) {
            const std::string r = argv[++i];
            if (r == "gl" || r == "software" || r == "automatic") rendererName = argv[i];
            renderer = r == "gl" ? RendererChoice::gl : r == "software" ? RendererChoice::software : RendererChoice::automatic;
        } else {
            return usage();
        }
    }
    if (!childSave.empty()) return startupChild(childSave, server, renderer);

    // Nothing answers the game unless it is told where a server is.
    std::optional<test::ClosedPort> closed;
    if (server.empty()) {
        try {
            server = closed.emplace().server();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench: no port could be reserved for the content server: %s\n", e.what());
            return 1;
        }
    }
    if (startup) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return 1;
        self[n] = '\0';
        return startupRounds(rounds, self, server, rendererName);
    }

    test::TempFolder save, cache, work;
    // The game ends with _Exit (only the figures matter, not its save or its teardown), which
    // would leave the folders behind.
    auto end = [&](int code) {
        for (const std::string* f : {&save.path(), &cache.path(), &work.path()}) {
            std::error_code ec;
            std::filesystem::remove_all(*f, ec);
        }
        std::_Exit(code);
    };
    if (!writeRecord(save.path())) {
        std::fprintf(stderr, "bench: the record could not be written\n");
        return 1;
    }
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    auto made = openGame(save.path(), renderer);
    if (!made) return 1;
    DesktopPlatform& d = *made;
    Main& game = d.stage().add(std::make_unique<Main>(d, settingsFor(server)));
    d.drawing().setAlwaysWhole(whole);
    std::fprintf(stderr, "bench: drawing with %s%s; the content server at %s\n", d.drawing().description().c_str(),
                 whole ? ", every frame whole" : "", server.c_str());

    const Phase phases[] = {
        {"warm", 5, false, false}, {"rest", rest, false, false}, {"idle", idle, false, true}, {"play", play, true, false}};
    std::size_t phase = 0;
    std::vector<Sample> samples;
    std::vector<Measured> measured;
    Presented presented;
    // Room for a phase's frames (more than 24 a second, in case) and as many rectangles as damage
    // tracking may give each: nothing is allocated while the phase is measured.
    auto reserveFor = [&](double seconds) {
        const auto frames = static_cast<std::size_t>((seconds + 5) * 30);
        samples.reserve(frames);
        presented.counts.reserve(frames);
        presented.rects.reserve(frames * DamageTracker::MAX_RECTS);
    };
    reserveFor(phases[0].seconds);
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
        const bool shown = d.drawing().presents() != presentsBefore;
        samples.push_back({us, shown ? s.damagedPixels : 0, shown ? s.quads : 0, test::allocationCount() - allocStart, shown});
        // Kept after the frame's allocations are counted; the storage was reserved before.
        const auto rects = shown ? d.drawing().damagedRects() : std::span<const SDL_Rect>{};
        presented.counts.push_back(static_cast<int>(rects.size()));
        presented.rects.insert(presented.rects.end(), rects.begin(), rects.end());
        if (phases[phase].idlePopup && !game.houchiPopFlg && phases[phase].seconds > 0) {
            // Not yet open: the wait is not measured.
            samples.clear();
            presented.counts.clear();
            presented.rects.clear();
            phaseStart = Steady::now();
            cpuStart = cpuSeconds();
            return;
        }
        const double wall = std::chrono::duration<double>(Steady::now() - phaseStart).count();
        if (wall < phases[phase].seconds) return;
        if (phase > 0 && phases[phase].seconds > 0) {
            const double cpu = report(phases[phase].name, wall, cpuSeconds() - cpuStart, samples, d);
            measured.push_back({phases[phase].name, wall, cpu, std::move(presented)});
        }
        samples.clear();
        presented = {};
        if (++phase == std::size(phases)) {
            // The floor of each phase, the game standing still meanwhile (its CPU is not counted).
            for (const Measured& m : measured) {
                const std::string frames = work.path() + "/" + m.name + ".frames";
                if (!m.presented.write(frames)) {
                    std::fprintf(stderr, "bench: cannot write %s\n", frames.c_str());
                    end(1);
                }
                const auto b = bench::ChildProcess::run(
                    {BARE_PRESENTER, "--frames", frames, "--seconds", std::to_string(m.seconds), "--height", "960"}, {},
                    work.path() + "/bare.log");
                const double floor = bench::numberAfter(b.out, "cpu ");
                if (b.status != 0 || std::isnan(floor)) {
                    std::fprintf(stderr, "bench: the bare presenter failed (%d): %s\n", b.status, b.out.c_str());
                    end(1);
                }
                std::printf("floor %-5s the bare presenter, the same rectangles: %s", m.name, b.out.substr(b.out.find("cpu ")).c_str());
                std::printf("ratio %-5s the game's CPU is %.2fx the floor's\n", m.name, m.cpuPercent / floor);
                std::fflush(stdout);
                if (!floorWithSound) continue;
                const auto bs = bench::ChildProcess::run(
                    {BARE_PRESENTER, "--frames", frames, "--seconds", std::to_string(m.seconds), "--height", "960", "--sound"}, {},
                    work.path() + "/bare.log");
                const double withSound = bench::numberAfter(bs.out, "cpu ");
                if (bs.status != 0 || std::isnan(withSound)) {
                    std::fprintf(stderr, "bench: the bare presenter with sound failed (%d): %s\n", bs.status, bs.out.c_str());
                    end(1);
                }
                std::printf("floor %-5s the bare presenter, the same rectangles and a looping track: %s", m.name,
                            bs.out.substr(bs.out.find("cpu ")).c_str());
                std::printf("ratio %-5s the game's CPU is %.2fx that of the floor with sound\n", m.name, m.cpuPercent / withSound);
                std::fflush(stdout);
            }
            end(0);
        }
        // Play begins by closing the idle popup, as a player coming back does.
        if (Screen* screen = game.currentScreen(); screen && phases[phase].play && game.houchiPopFlg)
            if (DisplayObject* close = screen->find<DisplayObject>("houchi_pop/close_btn")) {
                const Point c = close->boundsIn(nullptr).centre();
                d.stage().pointerPress(c);
                d.stage().pointerRelease(c);
            }
        reserveFor(phases[phase].seconds);
        phaseStart = Steady::now();
        cpuStart = cpuSeconds();
    };
    return d.run();
}
