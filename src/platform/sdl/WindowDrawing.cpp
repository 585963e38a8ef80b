/*
 * Opens a window for drawing on one of two paths, then draws and shows its frames. The opening
 * step settles on a GL renderer or the window's surface and hands a canvas to a painter; the
 * painter owns that canvas, and the class keeps only a bare pointer to it. Each frame on the
 * software path first checks that the surface is still the same, then the painter draws the
 * damage, and the result is sent as rectangles or copied to the renderer's output and presented.
 * The exposed flag carries the need for a whole redraw into the next frame. A painter must be
 * destroyed before the renderer its canvas draws with.
 */
#include "platform/sdl/WindowDrawing.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include <algorithm>
#include <cmath>

#include "platform/render/LoadedLibraries.h"
#include "platform/render/Painter.h"
#include "platform/render/PixmanCanvas.h"
#include "platform/render/SdlCanvas.h"

namespace pelmo {

namespace {

// The GL driver's own name (GL_RENDERER) for the renderer's current context; empty when not GL.
std::string glRendererName() {
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    // GL functions need a current context to answer, so without one the name stays empty.
    if (!get || !SDL_GL_GetCurrentContext()) return {};
    const unsigned char* name = get(0x1F01);  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Looks for the marker anywhere in the name, since drivers add details around it. An empty name
// matches nothing, so a renderer that is not GL never counts as a software rasteriser here.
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
    // SDL reads this version to know which layout of the struct the caller has, so it must be set
    // before the query.
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    // SDL has libX11 loaded already; this only finds it.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return false;
    using Query = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<Query>(dlsym(x11, "XQueryExtension"));
    // Without the query function nothing can be proved, so the answer leans towards trying GL.
    bool direct = true;
    if (query) {
        // Once the server can be asked, a single extension found is enough to turn this back to
        // true.
        direct = false;
        for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
            int opcode = 0, event = 0, error = 0;
            if (query(wm.info.x11.display, name, &opcode, &event, &error)) direct = true;
        }
    }
    // Gives back the reference that dlopen took; SDL's own keeps the library loaded.
    dlclose(x11);
    return !direct;
}

}  // namespace

// An explicit choice of gl skips both checks for software rasterisers and fails if no renderer can
// be made. The automatic choice can still fall back to software after a GL renderer was created,
// because the driver's name is known only then.
Result<std::unique_ptr<WindowDrawing>> WindowDrawing::open(SDL_Window* window, RendererChoice choice) {
    using R = Result<std::unique_ptr<WindowDrawing>>;
    // The constructor is private, out of reach of std::make_unique. An early return below destroys
    // this object, and its destructor closes a renderer already made.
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
            // Comparing six characters takes in SDL's "opengles2" as well as "opengl".
            const std::string gl = std::strncmp(info.name, "opengl", 6) == 0 ? glRendererName() : "";
            d->description_ = info.name + (gl.empty() ? "" : " (" + gl + ")");
            if (choice == RendererChoice::automatic && softwareRasteriser(gl)) {
                std::fprintf(stderr,
                             "pelmo: the only GL here is a software rasteriser (%s): drawing with SDL's software renderer, "
                             "which costs less there (--renderer gl to keep GL)\n",
                             gl.c_str());
                // Leaves renderer_ null, which the test below takes as the sign to open the
                // software path.
                d->closeRenderer();
            }
        } else if (choice == RendererChoice::gl) {
            return R::failure(std::string("no GL renderer for the window: ") + SDL_GetError());
        }
    }
    if (!d->renderer_) {  // chosen, or no GL at all
        PELMO_RETURN_IF_FAILED(d->openSoftware());
    } else {
        auto canvas = SdlCanvas::create(d->renderer_);
        PELMO_RETURN_IF_FAILED(canvas);
        // Taken before the canvas moves into the painter: the move passes on ownership and leaves
        // the object at the same address.
        d->sdl_ = canvas.value().get();
        auto painter = Painter::create(std::move(canvas.value()));
        PELMO_RETURN_IF_FAILED(painter);
        d->painter_ = std::move(painter.value());
    }
    pinLoadedLibraries();
    return d;
}

// Serves both the first opening and a surface that can no longer be followed, so it starts by
// taking down whatever was there.
Result<bool> WindowDrawing::openSoftware() {
    using R = Result<bool>;
    // The painter's fonts and caches belong with the canvas: made anew with it.
    painter_.reset();
    // The painter owned the canvas these pointed to, so both would dangle after the reset.
    pixman_ = nullptr;
    sdl_ = nullptr;
    closeRenderer();
    // The window's surface in plain memory, sent to the window system as it is: SDL would
    // otherwise back it with a GL texture, the very cost this path avoids.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return R::failure(std::string("the window has no surface to draw on: ") + SDL_GetError());
    // Size and pixel address are kept beside the pointer because a new surface may be allocated at
    // the old one's address; followSurface() compares them all.
    surfaceWidth_ = surface_->w;
    surfaceHeight_ = surface_->h;
    surfacePixels_ = surface_->pixels;
    software_ = true;
    std::unique_ptr<Canvas> canvas;
    // The canvas keeps the pixel address from frame to frame, which does not suit a surface whose
    // pixels may be touched only between lock and unlock.
    if (PixmanCanvas::drawsInto(surface_->format->format) && !SDL_MUSTLOCK(surface_)) {
        auto wrapped = PixmanCanvas::wrap(surface_->pixels, surface_->format->format, surface_->w, surface_->h, surface_->pitch);
        PELMO_RETURN_IF_FAILED(wrapped);
        pixman_ = wrapped.value().get();
        canvas = std::move(wrapped.value());
        description_ = "software (pixman)";
    } else {
        std::fprintf(stderr, "pelmo: the window's surface is %s, which pixman is not given: drawing with SDL's software renderer\n",
                     SDL_GetPixelFormatName(surface_->format->format));
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) return R::failure(std::string("no software renderer for the window: ") + SDL_GetError());
        auto made = SdlCanvas::create(renderer_);
        PELMO_RETURN_IF_FAILED(made);
        sdl_ = made.value().get();
        // This renderer's output is the surface itself, so drawing straight to it leaves no
        // picture to copy afterwards.
        sdl_->setDrawToOutput(true);
        canvas = std::move(made.value());
        description_ = "software";
    }
    auto painter = Painter::create(std::move(canvas));
    PELMO_RETURN_IF_FAILED(painter);
    painter_ = std::move(painter.value());
    // The new surface holds nothing of the earlier frames, so drawing only the damage would leave
    // the rest of it unpainted.
    exposed_ = true;
    return true;
}

Result<bool> WindowDrawing::followSurface() {
    using R = Result<bool>;
    // A resized window has a new surface.
    SDL_Surface* now = SDL_GetWindowSurface(window_);
    if (!now) return R::failure(std::string("the window has no surface to draw on: ") + SDL_GetError());
    // The ordinary case: nothing about the surface changed, and the canvas may go on drawing where
    // it did.
    if (now == surface_ && now->w == surfaceWidth_ && now->h == surfaceHeight_ && now->pixels == surfacePixels_) return true;
    if (pixman_ && now->format->format == pixman_->sdlFormat() && !SDL_MUSTLOCK(now)) {
        // Pixels of the same format: the canvas draws there now, and its textures stay good.
        PELMO_RETURN_IF_FAILED(pixman_->retarget(now->pixels, now->w, now->h, now->pitch));
        surface_ = now;
        surfaceWidth_ = now->w;
        surfaceHeight_ = now->h;
        surfacePixels_ = now->pixels;
        // The canvas's textures survive, but the picture does not: the new pixels need a whole
        // frame.
        exposed_ = true;
        return true;
    }
    // The software renderer on the old surface, or another format: made again.
    return openSoftware();
}

// The surface belongs to the window, so it is forgotten here and not freed. With surface_ null,
// followSurface() cannot mistake the next surface for the old one.
void WindowDrawing::closeRenderer() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    surface_ = nullptr;
    surfacePixels_ = nullptr;
}

// The painter goes first because its canvas may hold textures of the renderer, which are destroyed
// along with it.
WindowDrawing::~WindowDrawing() {
    painter_.reset();
    closeRenderer();
}

std::span<const SDL_Rect> WindowDrawing::damagedRects() const {
    return painter_->damagedRects();
}

// Asks SDL anew instead of using the remembered size, which may date from before a resize. Without
// a surface the size stays 0 by 0.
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
    // Has to come before exposed_ is read: a surface replaced here sets the flag, and this same
    // frame must then be drawn whole.
    if (software_) PELMO_RETURN_IF_FAILED(followSurface());
    const bool whole = exposed_ || alwaysWhole_;
    if (whole) painter_->invalidate();
    // Cleared before drawing; the failures that leave the picture or the window's surface out of
    // date set it again below.
    exposed_ = false;
    auto stats = painter_->drawDamaged(list, area, width, height, overlays);
    if (!stats) {
        exposed_ = true;
        return stats;
    }
    // A whole frame is shown even if no pixel of the picture changed, because the window itself
    // may have lost its contents.
    if (stats.value().damagedPixels == 0 && !whole) return stats;
    ++presents_;
    if (software_) {
        // SDL queues drawing commands; they must reach the surface before its pixels are sent to
        // the window.
        if (renderer_) SDL_RenderFlush(renderer_);
        const auto rects = painter_->damagedRects();
        const int shown =
            whole ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        if (shown != 0) {
            // The painter already counts this damage as drawn, so the next frame has to be sent
            // whole or the change would stay unseen.
            exposed_ = true;
            return R::failure(std::string("cannot show the frame: ") + SDL_GetError());
        }
        return stats;
    }
    auto copied = copyToOutput(*sdl_);
    SDL_RenderPresent(renderer_);
    // The copy's error is reported only after the present, so a window cleared to black is still
    // shown.
    if (!copied) return R::failure(copied.error());
    return stats;
}

SDL_Rect WindowDrawing::letterbox(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return {0, 0, 0, 0};
    // The tighter of the two ratios wins. A picture of 800x600 on 1920x1080 has 2.4 and 1.8, so it
    // is scaled by 1.8 to 1440x1080 and placed at x 240, y 0.
    const double scale = std::min(static_cast<double>(outputWidth) / pictureWidth, static_cast<double>(outputHeight) / pictureHeight);
    // Rounding can bring a very thin picture to nothing: 1x1000 on 100x100 has scale 0.1 and width
    // 0, which copyToOutput() then skips.
    const int w = static_cast<int>(std::lround(pictureWidth * scale));
    const int h = static_cast<int>(std::lround(pictureHeight * scale));
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

Result<bool> WindowDrawing::copyToOutput(SdlCanvas& canvas) {
    if (canvas.drawsToOutput()) return true;  // the output is the picture
    SDL_Renderer* r = canvas.renderer();
    // The target may still be the canvas's texture; without this the clear below would wipe the
    // picture itself.
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    // The whole output is cleared each time, since SDL does not promise that the back buffer
    // survives a present. What the picture leaves uncovered stays black.
    SDL_RenderClear(r);
    if (!canvas.target()) return true;  // nothing drawn yet: a black window
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(r, &ow, &oh) != 0)
        return Result<bool>::failure(std::string("cannot read the window's size: ") + SDL_GetError());
    const SDL_Rect dest = letterbox(canvas.width(), canvas.height(), ow, oh);
    if (dest.w <= 0 || dest.h <= 0) return true;  // a minimised window
    if (SDL_RenderCopy(r, canvas.target(), nullptr, &dest) != 0)
        return Result<bool>::failure(std::string("cannot copy the frame to the window: ") + SDL_GetError());
    return true;
}

}  // namespace pelmo
