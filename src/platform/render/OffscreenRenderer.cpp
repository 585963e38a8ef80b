/*
 * Opens a hidden window on SDL's offscreen video driver and gives it the first renderer, of the
 * names passed in, that can draw into textures. open starts the video subsystem, then walks the
 * names, noting why each one failed, and keeps the first window and renderer that work. The object
 * owns one reference to the video subsystem as well as the window and renderer, so its destructor
 * undoes whatever part of open succeeded.
 */
#include "platform/render/OffscreenRenderer.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/render/LoadedLibraries.h"

namespace pelmo {

namespace {

// Index of the render driver with exactly this name, as SDL_CreateRenderer takes an index; -1 when
// SDL was built without it.
int driverIndex(const std::string& name) {
    const int n = SDL_GetNumRenderDrivers();
    for (int i = 0; i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
    }
    return -1;
}

bool isGl(const std::string& name) {
    return name.rfind("opengl", 0) == 0;
}

}  // namespace

std::vector<std::string> OffscreenRenderer::defaultDrivers() {
    std::vector<std::string> order;
    // A driver asked for by the hint goes first and is then left out of the fixed names: with
    // opengles2 asked for, the order is opengles2, opengl, software.
    if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER); asked && *asked) order.emplace_back(asked);
    for (const char* name : {"opengl", "opengles2", "software"})
        if (order.empty() || order.front() != name) order.emplace_back(name);
    return order;
}

Result<std::unique_ptr<OffscreenRenderer>> OffscreenRenderer::open(int width, int height, const std::vector<std::string>& drivers) {
    using R = Result<std::unique_ptr<OffscreenRenderer>>;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return R::failure("offscreen size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1..16384");
    if (drivers.empty()) return R::failure("no renderer named to try for offscreen drawing");

    std::unique_ptr<OffscreenRenderer> self(new OffscreenRenderer);
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* current = SDL_GetCurrentVideoDriver();
        if (!current || std::strcmp(current, "offscreen") != 0)
            return R::failure(std::string("SDL video already runs on the '") + (current ? current : "?") +
                              "' driver; drawing off screen needs the offscreen one (set SDL_VIDEODRIVER=offscreen)");
    } else {
        // Headless drawing never opens a real window, whatever the environment says.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    // SDL counts the starts of a subsystem, so this takes a reference even when offscreen video
    // already ran. The hint is read during the start and can be reset right after.
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0)
        return R::failure(std::string("SDL's offscreen video driver does not start (is SDL built with it?): ") + SDL_GetError());
    self->videoStarted_ = true;

    std::string tried;
    for (const std::string& name : drivers) {
        const int index = driverIndex(name);
        if (index < 0) {
            tried += "; " + name + ": not built into this SDL";
            continue;
        }
        const Uint32 flags = SDL_WINDOW_HIDDEN | (isGl(name) ? SDL_WINDOW_OPENGL : 0);
        SDL_Window* w = SDL_CreateWindow("pelmo offscreen", 0, 0, width, height, flags);
        if (!w) {
            tried += "; " + name + ": no window: " + SDL_GetError();
            continue;
        }
        // A software renderer draws into the window's surface: in plain memory, not backed by a
        // GL texture, which would load a GL driver (tens of MiB resident) that draws nothing.
        const char* accel = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        // Copied, because setting the hint below may free the string SDL returned.
        const std::string accelBefore = accel ? accel : "";
        if (!isGl(name)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Renderer* r = SDL_CreateRenderer(w, index, SDL_RENDERER_TARGETTEXTURE);
        if (!isGl(name)) {
            if (accel)
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, accelBefore.c_str());
            else
                SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        }
        SDL_RendererInfo info;
        if (!r || SDL_GetRendererInfo(r, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE)) {
            tried += "; " + name + ": " + (r ? "cannot draw into textures" : SDL_GetError());
            if (r) SDL_DestroyRenderer(r);
            SDL_DestroyWindow(w);
            continue;
        }
        self->window_ = w;
        self->renderer_ = r;
        self->driver_ = info.name;
        pinLoadedLibraries();
        break;
    }
    // Each name that failed added a part beginning with "; ", and drivers is not empty, so tried
    // has those two characters for substr to drop.
    if (!self->renderer_) return R::failure("no renderer starts for offscreen drawing (" + tried.substr(2) + ")");

    static std::atomic<bool> told{false};
    // exchange lets one caller through even when several threads open renderers at once.
    if (!told.exchange(true)) {
        std::fprintf(stderr, "pelmo: drawing off screen with SDL's %s renderer%s%s\n", self->driver_.c_str(),
                     tried.empty() ? "" : " (skipped: ", tried.empty() ? "" : (tried.substr(2) + ")").c_str());
    }
    return self;
}

// The renderer goes before its window, and both before the video subsystem. An object given up
// halfway through open still has null pointers or videoStarted_ false, and those steps are
// skipped.
OffscreenRenderer::~OffscreenRenderer() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace pelmo
