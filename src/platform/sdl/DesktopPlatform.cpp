#include "platform/sdl/DesktopPlatform.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/ProgramPages.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/render/Painter.h"
#include "platform/sound/MixerSoundSystem.h"
#include "platform/web/SystemBrowser.h"

namespace pelmo {

namespace {

// Runs `work` with this thread reading and writing numbers in the C locale, whatever the process's
// locale is or becomes meanwhile: the thread runs beside SDL, which sets the user's locale for
// moments of its own (opening the X input method), and a number of the asset files must never take
// a comma for its decimal point.
template <typename Work>
auto inTheCLocale(Work work) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t before = c ? uselocale(c) : static_cast<locale_t>(0);
    auto result = work();
    if (c) {
        uselocale(before);
        freelocale(c);
    }
    return result;
}

}  // namespace

Result<std::unique_ptr<DesktopPlatform>> DesktopPlatform::create(const DesktopOptions& options, const ClassRegistry& classes) {
    using R = Result<std::unique_ptr<DesktopPlatform>>;
#ifdef __GLIBC__
    // Pictures' pixels are large blocks, freed and made again as things come into view. glibc
    // would raise its mmap threshold to the largest block freed and serve the next ones from the
    // heap, between the many small allocations of rasterising, where the holes they leave are
    // never handed back: the process grew by a few MiB an hour of play. With the threshold fixed,
    // every block of 128 KiB or more has its own mapping and goes back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    std::unique_ptr<DesktopPlatform> p(new DesktopPlatform());
    p->device_ = options.device;
    p->saveDir_ = options.saveDir;
    p->stateDir_ = options.stateDir;

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
        return R::failure(std::string("the window system did not start: ") + SDL_GetError());

    // The asset library is read and checked on a thread of its own while the window and its
    // drawing are made: neither needs the other. Not while SDL starts, though: SDL may fork then
    // (D-Bus starting a session bus), and a child forked while another thread holds a lock of the
    // allocator hangs before it can exec. A bad asset folder ends the start once the window is made.
    auto assets = std::async(std::launch::async, [&] { return inTheCLocale([&] { return p->loadAssets(options.assetDir, classes); }); });
    auto window = p->openWindow(options);
    PELMO_RETURN_IF_FAILED(assets.get());
    PELMO_RETURN_IF_FAILED(window);

    // The sounds are only named here: they are made, SDL_mixer loaded and the audio device opened
    // once the first frame is up (draw()), or by a play that comes before it.
    p->sound_ = std::make_unique<MixerSoundSystem>(SoundCache(options.cacheDir.empty() ? "" : options.cacheDir + "/sounds"));
    p->sound_->setNotices(p->notices());
    p->sound_->addSounds(p->library_->takeSounds());
    p->http_ = std::make_unique<CurlHttpClient>(p->tasks_);
    p->browser_ = std::make_unique<SystemBrowser>();
    return p;
}

DesktopPlatform::~DesktopPlatform() {
    stage_.removeAllChildren();
    drawing_.reset();
    sound_.reset();
    http_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

SoundSystem& DesktopPlatform::sound() {
    return *sound_;
}

HttpClient& DesktopPlatform::http() {
    return *http_;
}

Browser& DesktopPlatform::browser() {
    return *browser_;
}

void DesktopPlatform::setKeepAwake(bool on) {
    device_.keepAwake = on;
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

Point DesktopPlatform::toStage(int windowX, int windowY) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const StageFit fit = StageFit::compute(w, h, stage_.stageWidth, stage_.stageHeight);
    // A held button keeps the pointer's events coming from beyond the window's edges: the stage
    // takes those as the pointer having left it.
    stage_.setShownArea(fit.shownArea(w, h));
    return fit.windowToStage({double(windowX), double(windowY)});
}

void DesktopPlatform::handle(const SDL_Event& e, bool& quit) {
    if (handleWindowEvent(e)) return;
    switch (e.type) {
        case SDL_QUIT:
            lifecycle_.emit(LifecycleEvent::Exiting);
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // A desktop game left minimised plays on, as one in another window's shade does;
                // only the picture stops, since nobody can see it.
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED: hidden_ = false; break;
                default: break;
            }
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) stage_.pointerLeave();
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: drawing_->exposed(); break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) stage_.pointerPress(toStage(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) stage_.pointerRelease(toStage(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION: stage_.pointerMove(toStage(e.motion.x, e.motion.y)); break;
        case SDL_KEYDOWN:
            // Esc is the game's back key; with nothing for it to close, it leaves full screen.
            if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat && !stage_.back() && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN))
                toggleFullscreen();
            break;
        default: break;
    }
}

void DesktopPlatform::draw() {
    if (hidden_) return;
    int w = 0, h = 0;
    drawing_->outputSize(w, h);
    if (w <= 0 || h <= 0) return;
    // The target is the window's own pixel size: art is rasterised at the size it is seen.
    Rect area = StageFit::compute(w, h, stage_.stageWidth, stage_.stageHeight).shownArea(w, h);
    stage_.buildDrawList(drawList_, area);
    collectWebPictures(h / area.height, overlays_);
    auto stats = drawing_->frame(drawList_, area, w, h, overlays_);
    if (!stats) {
        std::fprintf(stderr, "drawing failed: %s\n", stats.error().c_str());
        return;
    }
    frameStats_ = stats.value();
    settleStartup();
    if (afterFrame) afterFrame();
}

void DesktopPlatform::settleStartup() {
    switch (startup_) {
        case Startup::firstFrame:
            // The sounds wait for the first frame, so that it comes as soon as it can.
            if (drawing_->presents() == 0) return;
            sound_->prepareInBackground();
            startup_ = Startup::sounds;
            return;
        case Startup::sounds:
            if (!sound_->prepared()) return;
#ifdef __GLIBC__
            // What start-up freed in the heaps of this thread and of the ones that are done
            // (reading the assets, making the sounds) goes back to the system: about 1 MiB.
            malloc_trim(0);
#endif
            startup_ = Startup::settled;
            nextPageRelease_ = 0;
            [[fallthrough]];
        case Startup::settled: {
            // The code and read-only data that start-up ran and the game at rest does not (the
            // asset reader, librsvg and cairo for the first screen, the first requests' HTTP and
            // TLS stacks, the sound's and the window's set-up) leave the resident set, and so, a
            // minute at a time, does what a moment of play ran since; what is still used comes
            // back from the page cache as it is touched. Again ten seconds after start-up, once
            // the first requests are done. The font files' pages go the same way.
            const double now = clock_.processMs();
            if (now < nextPageRelease_) return;
            ProgramPages::releaseUnwritten();
            drawing_->painter().textRenderer().releaseFontPages();
            nextPageRelease_ = now + (nextPageRelease_ == 0 ? 10000 : 60000);
            return;
        }
    }
}

int DesktopPlatform::run() {
    const double start = clock_.processMs();
    double nextFrame = start;
    bool quit = false;
    while (!quit && !lifecycle_.exitCode()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, quit);
        timers_.poll();
        tasks_.drain();
        if (quit || lifecycle_.exitCode()) break;
        const double rate = stage_.frameRate();
        const double now = clock_.processMs();
        if (rate > 0 && now >= nextFrame) {
            if (beforeFrame) beforeFrame();
            stage_.tick();
            draw();
            nextFrame += 1000.0 / rate;
            if (now - nextFrame > 250) nextFrame = now;  // after a stall, no burst of catch-up frames
            continue;
        }
        // Sleep until the next frame, the next timer or an event, whichever is first.
        double wake = rate > 0 ? nextFrame : now + 100;
        double due = timers_.nextDue();
        if (due >= 0) wake = std::min(wake, due);
        // Rounded up: a wait cut short of the frame would spin, pumping the X connection, for
        // the fraction of a millisecond left.
        int ms = static_cast<int>(std::ceil(std::clamp(wake - now, 0.0, 100.0)));
        if (SDL_WaitEventTimeout(&e, ms)) handle(e, quit);
        if (rate <= 0) nextFrame = clock_.processMs();
    }
    keepWindowPlace();
    return lifecycle_.exitCode().value_or(0);
}

}  // namespace pelmo
