#include "platform/sdl/WindowDrawing.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/render/LoadedLibraries.h"
#include "platform/render/Painter.h"

namespace pelmo {

namespace {

// The GL driver's own name (GL_RENDERER) for the renderer's current context; empty when not GL.
std::string glRendererName() {
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get || !SDL_GL_GetCurrentContext()) return {};
    const unsigned char* name = get(0x1F01);  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool softwareRasteriser(const std::string& glName) {
    for (const char* s : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (glName.find(s) != std::string::npos) return true;
    return false;
}

// Whether the X server offers GL no way to a graphics card: none of the extensions through which
// Mesa (DRI3, DRI2) or NVIDIA's driver (NV-GLX) reach one. GL there is Mesa's software
// rasteriser, known without starting it (which costs a tenth of a second and some 60 MiB).
bool xServerWithoutDirectGl(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    // SDL has libX11 loaded already; this only finds it.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return false;
    using Query = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<Query>(dlsym(x11, "XQueryExtension"));
    bool direct = true;
    if (query) {
        direct = false;
        for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
            int opcode = 0, event = 0, error = 0;
            if (query(wm.info.x11.display, name, &opcode, &event, &error)) direct = true;
        }
    }
    dlclose(x11);
    return !direct;
}

}  // namespace

Result<std::unique_ptr<WindowDrawing>> WindowDrawing::open(SDL_Window* window, RendererChoice choice) {
    using R = Result<std::unique_ptr<WindowDrawing>>;
    std::unique_ptr<WindowDrawing> d(new WindowDrawing());
    d->window_ = window;
    if (choice == RendererChoice::automatic && xServerWithoutDirectGl(window)) {
        std::fprintf(stderr,
                     "pelmo: the X server offers GL only through a software rasteriser: drawing with SDL's software renderer, "
                     "which costs less there (--renderer gl to use GL)\n");
        choice = RendererChoice::software;
    }
    if (choice != RendererChoice::software) {
        d->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        SDL_RendererInfo info{};
        if (d->renderer_ && SDL_GetRendererInfo(d->renderer_, &info) == 0) {
            const std::string gl = std::strncmp(info.name, "opengl", 6) == 0 ? glRendererName() : "";
            d->description_ = info.name + (gl.empty() ? "" : " (" + gl + ")");
            if (choice == RendererChoice::automatic && softwareRasteriser(gl)) {
                std::fprintf(stderr,
                             "pelmo: the only GL here is a software rasteriser (%s): drawing with SDL's software renderer, "
                             "which costs less there (--renderer gl to keep GL)\n",
                             gl.c_str());
                d->closeRenderer();
            }
        } else if (choice == RendererChoice::gl) {
            return R::failure(std::string("no GL renderer for the window: ") + SDL_GetError());
        }
    }
    if (!d->renderer_) {  // chosen, or no GL at all
        PELMO_RETURN_IF_FAILED(d->openSoftware());
    } else {
        auto painter = Painter::create(d->renderer_);
        PELMO_RETURN_IF_FAILED(painter);
        d->painter_ = std::move(painter.value());
    }
    pinLoadedLibraries();
    return d;
}

Result<bool> WindowDrawing::openSoftware() {
    using R = Result<bool>;
    // The painter's fonts and caches belong with the renderer: made anew with it.
    painter_.reset();
    closeRenderer();
    // The window's surface in plain memory, sent to the window system as it is: SDL would
    // otherwise back it with a GL texture, the very cost this path avoids.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return R::failure(std::string("the window has no surface to draw on: ") + SDL_GetError());
    surfaceWidth_ = surface_->w;
    surfaceHeight_ = surface_->h;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) return R::failure(std::string("no software renderer for the window: ") + SDL_GetError());
    software_ = true;
    description_ = "software";
    auto painter = Painter::create(renderer_);
    PELMO_RETURN_IF_FAILED(painter);
    painter_ = std::move(painter.value());
    painter_->setDrawToOutput(true);
    exposed_ = true;
    return true;
}

void WindowDrawing::closeRenderer() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    surface_ = nullptr;
}

WindowDrawing::~WindowDrawing() {
    painter_.reset();
    closeRenderer();
}

std::span<const SDL_Rect> WindowDrawing::damagedRects() const {
    return painter_->damagedRects();
}

void WindowDrawing::outputSize(int& width, int& height) const {
    width = height = 0;
    if (software_) {
        // The surface's size, which SDL makes anew for a resized window.
        if (SDL_Surface* s = SDL_GetWindowSurface(window_)) {
            width = s->w;
            height = s->h;
        }
    } else {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    }
}

Result<FrameStats> WindowDrawing::frame(const DrawList& list, const Rect& area, int width, int height,
                                        std::span<const PixelOverlay> overlays) {
    using R = Result<FrameStats>;
    if (software_) {
        // A resized window has a new surface; the renderer on the old one is made again.
        SDL_Surface* now = SDL_GetWindowSurface(window_);
        if (!now) return R::failure(std::string("the window has no surface to draw on: ") + SDL_GetError());
        if (now != surface_ || now->w != surfaceWidth_ || now->h != surfaceHeight_) PELMO_RETURN_IF_FAILED(openSoftware());
    }
    const bool whole = exposed_ || alwaysWhole_;
    if (whole) painter_->invalidate();
    exposed_ = false;
    auto stats = painter_->drawDamaged(list, area, width, height, overlays);
    if (!stats) {
        exposed_ = true;
        return stats;
    }
    if (stats.value().damagedPixels == 0 && !whole) return stats;
    ++presents_;
    if (software_) {
        SDL_RenderFlush(renderer_);
        const auto rects = painter_->damagedRects();
        const int shown =
            whole ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        if (shown != 0) {
            exposed_ = true;
            return R::failure(std::string("cannot show the frame: ") + SDL_GetError());
        }
        return stats;
    }
    auto presented = painter_->present();
    if (!presented) return R::failure(presented.error());
    return stats;
}

}  // namespace pelmo
