#pragma once

#include <SDL.h>

#include "platform/render/Canvas.h"
#include "platform/render/Texture.h"

namespace pelmo {

// A canvas on an SDL renderer: GL with a graphics driver, or SDL's own software renderer. The
// picture is a render-target texture (which the window then shows), or the renderer's own output
// when that is kept between frames (a software renderer on a surface). Textures hold straight
// alpha in the surfaces' byte order, so drawing them swaps no channels.
class SdlCanvas final : public Canvas {
public:
    // The renderer must outlive the canvas; fails when it cannot draw into textures.
    static Result<std::unique_ptr<SdlCanvas>> create(SDL_Renderer* renderer);

    // Draws straight onto the renderer's own output, which then is the kept picture.
    void setDrawToOutput(bool on);
    bool drawsToOutput() const { return toOutput_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // The render-target texture of the last frame (null when drawing to the output).
    SDL_Texture* target() const { return target_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }

    Result<bool> begin(int width, int height) override;
    void end() override;
    void clip(const SDL_Rect& rect) override;
    void fill(const SDL_Rect& dest, Rgb8 colour, std::uint8_t alpha) override;
    void draw(const CanvasTexture& texture, const SDL_Rect& dest, const SDL_Rect& part, std::uint8_t alpha, Rgb8 tint, bool smooth) override;
    Result<std::unique_ptr<CanvasTexture>> picture(ArgbImage&& image, bool opaque, const SDL_Rect& interior) override;
    Result<std::unique_ptr<CanvasTexture>> text(const TextPixels& pixels, std::unique_ptr<CanvasTexture> reuse) override;
    Result<std::unique_ptr<CanvasTexture>> overlay(const PixelOverlay& overlay, std::unique_ptr<CanvasTexture> reuse) override;
    Result<RgbaImage> readPixels() override;
    void finish() override;
    const char* name() const override { return name_; }

private:
    explicit SdlCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}

    SDL_Renderer* renderer_;
    const char* name_ = "sdl";
    Texture target_;
    int width_ = 0;
    int height_ = 0;
    bool toOutput_ = false;
    bool kept_ = false;
    RgbaImage upload_;  // a text's pixels on their way to its texture, reused
};

}  // namespace pelmo
