#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/Canvas.h"

typedef union pixman_image pixman_image_t;

namespace pelmo {

// The software canvas: the picture is composited with pixman, in premultiplied ARGB, either in
// memory of its own (headless drawing) or straight into pixels someone else keeps (a window's
// surface). Translucent pictures go on with OVER, faded ones through their alpha as a mask, and
// opaque ones are kept in the picture's own pixel format, so that drawing one at full strength is
// a plain copy. A text is its colour through a coverage mask. Nothing is allocated per frame once
// the textures a frame shows exist.
class PixmanCanvas final : public Canvas {
public:
    // A picture of its own, in XRGB.
    static std::unique_ptr<PixmanCanvas> create();
    // Draws into `pixels`, width × height in SDL's `format` with `pitch` bytes a row, which must
    // stay valid until retarget() or the canvas's end. Fails for a format it cannot draw.
    static Result<std::unique_ptr<PixmanCanvas>> wrap(void* pixels, Uint32 format, int width, int height, int pitch);
    // Whether wrap() takes pixels of this SDL format.
    static bool drawsInto(Uint32 format);
    ~PixmanCanvas() override;
    PixmanCanvas(const PixmanCanvas&) = delete;
    PixmanCanvas& operator=(const PixmanCanvas&) = delete;

    // Other pixels of the same format (a window's surface made anew); the next frame is whole.
    Result<bool> retarget(void* pixels, int width, int height, int pitch);
    Uint32 sdlFormat() const { return sdlFormat_; }

    Result<bool> begin(int width, int height) override;
    void end() override {}
    void clip(const SDL_Rect& rect) override;
    void fill(const SDL_Rect& dest, Rgb8 colour, std::uint8_t alpha) override;
    void draw(const CanvasTexture& texture, const SDL_Rect& dest, const SDL_Rect& part, std::uint8_t alpha, Rgb8 tint, bool smooth) override;
    Result<std::unique_ptr<CanvasTexture>> picture(ArgbImage&& image, bool opaque, const SDL_Rect& interior) override;
    Result<std::unique_ptr<CanvasTexture>> text(const TextPixels& pixels, std::unique_ptr<CanvasTexture> reuse) override;
    Result<std::unique_ptr<CanvasTexture>> overlay(const PixelOverlay& overlay, std::unique_ptr<CanvasTexture> reuse) override;
    Result<RgbaImage> readPixels() override;
    const char* name() const override { return "pixman"; }

private:
    PixmanCanvas() = default;
    Result<bool> setTarget(void* pixels, int width, int height, int pitch);
    // The part of dest inside the clip; false when none is.
    bool visible(const SDL_Rect& dest, SDL_Rect& out) const;
    pixman_image_t* solid(std::uint32_t premultiplied);
    pixman_image_t* alphaMask(std::uint8_t alpha);
    pixman_image_t* scratch(int width, int height);
    void drawImage(pixman_image_t* image, int imageWidth, int imageHeight, bool opaque, const SDL_Rect& dest, const SDL_Rect& shown,
                   std::uint8_t alpha, Rgb8 tint, bool smooth);

    Uint32 sdlFormat_ = SDL_PIXELFORMAT_RGB888;
    int format_ = 0;        // pixman's code of the target's format
    int opaqueFormat_ = 0;  // what opaque pictures are kept in: the target's, or XRGB beside a 16-bit target
    bool owned_ = false;
    std::vector<std::uint32_t> own_;
    pixman_image_t* target_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool kept_ = false;  // the target holds the last frame's picture
    SDL_Rect clip_{0, 0, 0, 0};
    pixman_image_t* solid_ = nullptr;  // 1×1, repeated: a colour as a source
    std::uint32_t solidBits_ = 0;
    pixman_image_t* alpha_ = nullptr;  // 1×1 a8, repeated: a fade as a mask
    std::uint32_t alphaBits_ = 0;
    pixman_image_t* scratch_ = nullptr;  // a tinted picture's pixels on their way
    std::vector<std::uint32_t> scratchBits_;
    int scratchWidth_ = 0;
    int scratchHeight_ = 0;
};

}  // namespace pelmo
