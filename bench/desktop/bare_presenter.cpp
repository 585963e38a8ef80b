// The floor the desktop game's costs are measured against: a bare SDL program that does the least
// the same output needs, with nothing of the game in it. It opens a window of the game's size the
// way the game's software path does (the window's own surface in plain memory) and either
//
//   bare_presenter --once [--height H]
//       presents it once and ends: the time to a first frame that any SDL program pays;
//   bare_presenter --frames FILE --seconds S [--height H]
//       presents the rectangles of FILE, one line a frame, 24 frames a second for S seconds after
//       one second of warm-up, filling each with a new colour first so that every pixel sent has
//       changed: the cost of the same damage with no drawing behind it.
//
// With --sound it also plays a looping track as the game plays its music: 44100 Hz, 16-bit mono,
// in buffers of 1024 frames, on the machine's audio device or, without one, on SDL's dummy
// driver; the samples are copied into each buffer, the least a looping track needs.
//
// A line of FILE is its frame's rectangles as "x y w h" groups; an empty line presents nothing.
// The frames repeat from the first when S outlasts them. Prints one line of figures on stdout.
// Times are counted from BENCH_SPAWNED_AT_NS (CLOCK_MONOTONIC nanoseconds, set by whoever started
// this process) when it is given, else from the process's start as the kernel knows it (to 10 ms).
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessFigures.h"

namespace {

using bench::cpuSeconds;
using bench::msSinceStart;
using bench::residentMiB;

struct Frame {
    std::vector<SDL_Rect> rects;
};

bool readFrames(const char* path, std::vector<Frame>& frames) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Frame f;
        SDL_Rect r;
        while (words >> r.x >> r.y >> r.w >> r.h) f.rects.push_back(r);
        frames.push_back(std::move(f));
    }
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: bare_presenter --once [--height H] | --frames FILE --seconds S [--height H] [--sound]\n");
    return 2;
}

// Two seconds of a tone, played round and round.
struct Loop {
    std::vector<std::int16_t> samples;
    std::size_t at = 0;

    static void SDLCALL fill(void* udata, Uint8* stream, int len) {
        auto& loop = *static_cast<Loop*>(udata);
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        for (std::size_t n = static_cast<std::size_t>(len) / 2; n > 0;) {
            const std::size_t take = std::min(n, loop.samples.size() - loop.at);
            std::memcpy(out, loop.samples.data() + loop.at, take * 2);
            out += take;
            n -= take;
            loop.at = (loop.at + take) % loop.samples.size();
        }
    }
};

// The device playing `loop`, or 0 with a message.
SDL_AudioDeviceID playLoop(Loop& loop) {
    loop.samples.resize(2 * 44100);
    for (std::size_t i = 0; i < loop.samples.size(); ++i)
        loop.samples[i] = static_cast<std::int16_t>(3000 * std::sin(i * 2 * M_PI * 440 / 44100));
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &Loop::fill;
    want.userdata = &loop;
    // As the game does: the machine's device, else the dummy driver.
    SDL_AudioDeviceID device = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0) : 0;
    if (!device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    if (!device) {
        std::fprintf(stderr, "bare_presenter: no audio, not even the dummy driver: %s\n", SDL_GetError());
        return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return device;
}

}  // namespace

int main(int argc, char** argv) {
    bool once = false, sound = false;
    const char* framesPath = nullptr;
    double seconds = 0;
    int height = 960;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--once")
            once = true;
        else if (a == "--frames" && i + 1 < argc)
            framesPath = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--sound")
            sound = true;
        else if (a == "--height" && i + 1 < argc)
            height = std::atoi(argv[++i]);
        else
            return usage();
    }
    if (once == (framesPath != nullptr) || height <= 0) return usage();
    std::vector<Frame> frames;
    if (framesPath && (!readFrames(framesPath, frames) || frames.empty())) {
        std::fprintf(stderr, "bare_presenter: no frames in %s\n", framesPath);
        return 1;
    }

    // As the game opens its window on the software path.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "bare_presenter: %s\n", SDL_GetError());
        return 1;
    }
    const int width = height * 2 / 3;
    SDL_Window* window = SDL_CreateWindow("bare presenter", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "bare_presenter: no window to draw on: %s\n", SDL_GetError());
        return 1;
    }

    if (once) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x3a, 0x22, 0x18));
        if (SDL_UpdateWindowSurface(window) != 0) {
            std::fprintf(stderr, "bare_presenter: cannot show the frame: %s\n", SDL_GetError());
            return 1;
        }
        std::printf("bare window presented %.1f ms after start  rss %.1f MiB\n", msSinceStart(), residentMiB());
        std::fflush(stdout);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
    }

    Loop loop;
    if (sound && !playLoop(loop)) return 1;

    constexpr double FRAME_MS = 1000.0 / 24;
    constexpr double WARM_MS = 1000;
    const Uint64 ticksPerSecond = SDL_GetPerformanceFrequency();
    auto nowMs = [&] { return SDL_GetPerformanceCounter() * 1000.0 / ticksPerSecond; };
    const double start = nowMs();
    double next = start, measuredFrom = 0, cpuFrom = 0;
    long shown = 0, presented = 0, frameCount = 0;
    long long pixels = 0, rectCount = 0;
    bool measuring = false;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return 0;
        }
        const double now = nowMs();
        if (!measuring && now - start >= WARM_MS) {
            measuring = true;
            measuredFrom = now;
            cpuFrom = cpuSeconds();
        }
        if (measuring && now - measuredFrom >= seconds * 1000) break;
        if (now >= next) {
            const Frame& f = frames[shown++ % frames.size()];
            if (!f.rects.empty()) {
                const Uint32 colour = SDL_MapRGB(surface->format, shown * 37 & 0xff, shown * 11 & 0xff, 0x40);
                for (const SDL_Rect& r : f.rects) SDL_FillRect(surface, &r, colour);
                if (SDL_UpdateWindowSurfaceRects(window, f.rects.data(), static_cast<int>(f.rects.size())) != 0) {
                    std::fprintf(stderr, "bare_presenter: cannot show the frame: %s\n", SDL_GetError());
                    return 1;
                }
            }
            if (measuring) {
                ++frameCount;
                if (!f.rects.empty()) ++presented;
                rectCount += static_cast<long long>(f.rects.size());
                for (const SDL_Rect& r : f.rects) pixels += static_cast<long long>(r.w) * r.h;
            }
            next += FRAME_MS;
            if (now - next > 250) next = now;  // after a stall, no burst of catch-up frames
            continue;
        }
        // Rounded up, as the game's loop does, so that a wait cut short does not spin.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(std::clamp(next - now, 0.0, 100.0))));
    }
    const double wall = (nowMs() - measuredFrom) / 1000;
    const double n = std::max(1L, frameCount);
    std::printf("bare presenter%s  %5.1f s  cpu %5.2f %% of a core  %5.1f fps  damaged %8.0f px/frame  rects %5.1f/frame  presented %ld  "
                "rss %5.1f MiB\n",
                sound ? " with sound" : "", wall, 100 * (cpuSeconds() - cpuFrom) / wall, frameCount / wall, pixels / n, rectCount / n,
                presented, residentMiB());
    std::fflush(stdout);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
