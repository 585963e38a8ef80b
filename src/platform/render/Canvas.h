#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/core/Result.h"
#include "platform/render/ArgbImage.h"
#include "platform/render/PixelOverlay.h"
#include "platform/render/RgbaImage.h"

namespace pelmo {

// A picture a canvas made, kept by the painter's cache. Each canvas knows its own kind.
class CanvasTexture {
public:
    virtual ~CanvasTexture() = default;
    // What it holds in memory, counted against the cache's budget.
    virtual std::int64_t bytes() const = 0;
};

struct Rgb8 {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    bool white() const { return r == 255 && g == 255 && b == 255; }
};

// A text's pixels: one colour through a coverage mask (one byte a pixel), or, with an outline
// ring in a second colour, a straight-alpha RGBA image.
struct TextPixels {
    const std::uint8_t* coverage = nullptr;  // width × height, or null
    unsigned colour = 0;                     // 0xRRGGBB of the covered pixels
    const RgbaImage* rgba = nullptr;         // when coverage is null
    int width = 0;
    int height = 0;
};

// What the painter draws with: a picture kept between frames, the textures drawn onto it and the
// operations between them. The software path composites with pixman; machines with a graphics
// driver draw through an SDL renderer. Every operation is clipped to the rectangle of clip().
class Canvas {
public:
    virtual ~Canvas() = default;

    // Readies a picture of width × height for a frame. Answers false when what the last frame
    // left there is gone (the first frame, a new size, a lost target): the frame is drawn whole.
    virtual Result<bool> begin(int width, int height) = 0;
    virtual void end() = 0;
    virtual void clip(const SDL_Rect& rect) = 0;

    // A rectangle of one colour; alpha 255 replaces what is there.
    virtual void fill(const SDL_Rect& dest, Rgb8 colour, std::uint8_t alpha) = 0;
    // A texture stretched onto dest, faded by alpha and its colours multiplied by tint; only its
    // `part` of dest (where the texture is not wholly transparent) is drawn.
    virtual void draw(const CanvasTexture& texture, const SDL_Rect& dest, const SDL_Rect& part, std::uint8_t alpha, Rgb8 tint,
                      bool smooth) = 0;

    // A rasterised picture; `opaque` when every pixel's alpha is 255, so that it can be copied.
    // `interior`: a rectangle of its pixels that are all opaque, which may be copied too.
    virtual Result<std::unique_ptr<CanvasTexture>> picture(ArgbImage&& image, bool opaque, const SDL_Rect& interior) = 0;
    // A text's pixels, redrawn into `reuse` when that is a text texture of the same size.
    virtual Result<std::unique_ptr<CanvasTexture>> text(const TextPixels& pixels, std::unique_ptr<CanvasTexture> reuse) = 0;
    // An overlay's pixels as its owner holds them now, into `reuse` when that is the overlay's
    // texture of the same size. A canvas may use the owner's pixels without copying them: they
    // are drawn only in the frame that gave them.
    virtual Result<std::unique_ptr<CanvasTexture>> overlay(const PixelOverlay& overlay, std::unique_ptr<CanvasTexture> reuse) = 0;

    // The picture as it stands, opaque, R G B A.
    virtual Result<RgbaImage> readPixels() = 0;
    // Waits until everything asked is really drawn (for a benchmark's clock).
    virtual void finish() {}
    // What draws: "pixman", or SDL's name of its renderer.
    virtual const char* name() const = 0;
};

}  // namespace pelmo
