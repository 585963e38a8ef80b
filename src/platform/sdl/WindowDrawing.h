#pragma once

#include <SDL.h>

#include <memory>
#include <span>
#include <string>

#include "platform/core/Result.h"
#include "platform/display/DrawList.h"
#include "platform/render/FrameStats.h"
#include "platform/render/PixelOverlay.h"

namespace pelmo {

class Painter;
class PixmanCanvas;
class SdlCanvas;

// Which of SDL's renderers draws the window.
enum class RendererChoice {
    automatic,  // the GL one, unless the only GL is a software rasteriser
    gl,
    software,
};

// The window's picture: the stage drawn by damage into a picture kept between frames, shown
// only when it changed.
//
// On GL the picture is a texture; a changed frame is copied to the window whole, letterboxed, and
// presented. On the software path the picture is the window's own surface, composited with
// pixman (or, for a surface format pixman is not given, drawn by SDL's software renderer), and
// only the damaged rectangles are sent to the window system. Where GL is Mesa's software
// rasteriser (llvmpipe, softpipe), every frame of the GL path costs a full-window rasterisation
// on the CPU, so the automatic choice takes the software path there.
class WindowDrawing {
public:
    // Says on stderr, once, when the automatic choice leaves GL.
    static Result<std::unique_ptr<WindowDrawing>> open(SDL_Window* window, RendererChoice choice);
    ~WindowDrawing();
    WindowDrawing(const WindowDrawing&) = delete;
    WindowDrawing& operator=(const WindowDrawing&) = delete;

    // The window's size in pixels (what the stage is drawn at).
    void outputSize(int& width, int& height) const;
    // Draws what changed since the last frame into the picture and shows it; a frame that changes
    // nothing draws and presents nothing (stats.damagedPixels 0).
    Result<FrameStats> frame(const DrawList& list, const Rect& area, int width, int height, std::span<const PixelOverlay> overlays);
    // The window was uncovered or resized: the next frame is drawn and presented whole.
    void exposed() { exposed_ = true; }
    // Every frame drawn and presented whole, as without damage tracking (for comparing costs).
    void setAlwaysWhole(bool on) { alwaysWhole_ = on; }

    bool software() const { return software_; }
    // "pixman", or SDL's name of the renderer and, on GL, the GL driver's name.
    const std::string& description() const { return description_; }
    int presents() const { return presents_; }
    // The window's pixels that the last frame drawn changed (the rectangles the software path
    // sends to the window system), so that a benchmark's bare presenter can send the same.
    std::span<const SDL_Rect> damagedRects() const;
    // The painter, also for a benchmark's figures of its caches.
    Painter& painter() const { return *painter_; }

    // Where a picture of the given size lands on an output of the given size: scaled uniformly
    // to fit, centred.
    static SDL_Rect letterbox(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight);
    // Copies the GL canvas's picture onto the renderer's output, letterboxed, black outside.
    static Result<bool> copyToOutput(SdlCanvas& canvas);

private:
    WindowDrawing() = default;
    Result<bool> openSoftware();
    // The window's surface as the canvas's target, made anew with the surface.
    Result<bool> followSurface();
    void closeRenderer();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // GL, or SDL's software one where pixman does not draw the surface
    std::unique_ptr<Painter> painter_;
    PixmanCanvas* pixman_ = nullptr;  // the painter's canvas on the software path
    SdlCanvas* sdl_ = nullptr;        // the painter's canvas otherwise
    bool software_ = false;
    SDL_Surface* surface_ = nullptr;  // the window's surface on the software path
    void* surfacePixels_ = nullptr;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    bool exposed_ = true;
    bool alwaysWhole_ = false;
    int presents_ = 0;
    std::string description_;
};

}  // namespace pelmo
