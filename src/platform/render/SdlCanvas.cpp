/*
 * Draws frames through an SDL renderer, either into a texture of its own or straight onto the
 * renderer's output. A frame runs begin(), then clip(), fill() and draw(), then end(); begin()
 * answers whether the last picture is still there to be drawn over. picture(), text() and
 * overlay() upload pixels beforehand into textures that draw() later puts on the current target.
 * The size and the kept flag outlive the frame: begin() compares against them, and readPixels()
 * needs them.
 */
#include "platform/render/SdlCanvas.h"

#include <cstring>
#include <string>

namespace pelmo {

namespace {

// draw(), text() and overlay() cast back to this type unchecked, so a texture handed to them must
// come from this canvas.
class SdlTexture : public CanvasTexture {
public:
    // Widened before multiplying, so a big size does not overflow int: 1920 × 1080 gives 8294400.
    std::int64_t bytes() const override { return std::int64_t{width} * height * 4; }

    Texture texture;
    int width = 0;
    int height = 0;
    // Lets draw() copy instead of blend at full alpha; a text leaves it false.
    bool opaque = false;
    // Set by text() alone, so that overlay() does not take over a texture set up for blending.
    bool text = false;
};

// The texture's pixels are undefined until the caller uploads some. Its size is recorded here
// because draw() and the reuse checks compare against it.
Result<std::unique_ptr<SdlTexture>> makeTexture(SDL_Renderer* renderer, int width, int height) {
    using R = Result<std::unique_ptr<SdlTexture>>;
    auto t = std::make_unique<SdlTexture>();
    // ARGB8888 is native-endian words with alpha on top: the surfaces' and GL's order here.
    t->texture = Texture(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height));
    if (!t->texture)
        return R::failure("cannot create a " + std::to_string(width) + "x" + std::to_string(height) + " texture: " + SDL_GetError());
    t->width = width;
    t->height = height;
    return t;
}

// Premultiplied to straight alpha in place, rounded, as the words of ARGB8888.
void unpremultiply(ArgbImage& image) {
    // For example 0x80402010 has alpha 128: red 64 becomes (64 * 255 + 64) / 128 = 128, green 64
    // and blue 32, giving 0x80804020.
    for (std::uint32_t& p : image.pixels) {
        const unsigned a = p >> 24;
        if (a == 255) continue;
        // Without colour to recover, and a division by zero otherwise.
        if (a == 0) {
            p = 0;
            continue;
        }
        const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Each quotient fits its eight bits only while the component is no larger than alpha, as
        // premultiplied pixels promise; a larger one would spill into the channel above.
        p = (a << 24) | (((r * 255 + a / 2) / a) << 16) | (((g * 255 + a / 2) / a) << 8) | ((b * 255 + a / 2) / a);
    }
}

}  // namespace

Result<std::unique_ptr<SdlCanvas>> SdlCanvas::create(SDL_Renderer* renderer) {
    using R = Result<std::unique_ptr<SdlCanvas>>;
    if (!renderer) return R::failure("no renderer given to the painter");
    if (!SDL_RenderTargetSupported(renderer)) return R::failure("the renderer cannot draw into textures");
    std::unique_ptr<SdlCanvas> c(new SdlCanvas(renderer));
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name) c->name_ = info.name;
    return c;
}

// The picture in one place is not in the other, so the next begin() answers false and the frame
// has to be drawn whole.
void SdlCanvas::setDrawToOutput(bool on) {
    toOutput_ = on;
    kept_ = false;
}

Result<bool> SdlCanvas::begin(int width, int height) {
    using R = Result<bool>;
    if (toOutput_) {
        // The renderer's own output is the picture: a new size means it was made anew.
        const bool kept = kept_ && width == width_ && height == height_;
        width_ = width;
        height_ = height;
        kept_ = true;
        if (SDL_SetRenderTarget(renderer_, nullptr) != 0) return R::failure(std::string("cannot draw into the window: ") + SDL_GetError());
        return kept;
    }
    // True only when the texture from an earlier begin() survives at the same size. The first
    // frame answers false, a second one of equal size true.
    bool kept = kept_ && target_ && width == width_ && height == height_;
    if (!target_ || width != width_ || height != height_) {
        // The old texture goes before the new one is made, so the two never take up memory
        // together.
        target_.reset();
        target_ = Texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
        if (!target_) {
            // With no target and no size left, the next begin() tries again from nothing.
            width_ = height_ = 0;
            kept_ = false;
            return R::failure("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                              " drawing target: " + SDL_GetError());
        }
        // This matters when the target itself is copied somewhere: its pixels then replace what is
        // there, whatever their alpha.
        SDL_SetTextureBlendMode(target_.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(target_.get(), SDL_ScaleModeLinear);
        width_ = width;
        height_ = height;
        kept = false;
    }
    if (SDL_SetRenderTarget(renderer_, target_.get()) != 0) {
        // Copied first, as destroying the texture may change SDL's error text.
        const std::string why = SDL_GetError();
        target_.reset();  // made again next frame
        kept_ = false;
        return R::failure("cannot draw into the drawing target: " + why);
    }
    kept_ = true;
    return kept;
}

void SdlCanvas::end() {
    // A clip belongs to the current target, so it is lifted before the target is left.
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (!toOutput_) SDL_SetRenderTarget(renderer_, nullptr);
}

void SdlCanvas::clip(const SDL_Rect& rect) {
    SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlCanvas::fill(const SDL_Rect& dest, Rgb8 colour, std::uint8_t alpha) {
    // At alpha 255 blending would give the plain colour anyway, so it is written directly.
    SDL_SetRenderDrawBlendMode(renderer_, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, alpha);
    SDL_RenderFillRect(renderer_, &dest);
}

void SdlCanvas::draw(const CanvasTexture& texture, const SDL_Rect& dest, const SDL_Rect& part, std::uint8_t alpha, Rgb8 tint,
                     bool smooth) {
    const auto& t = static_cast<const SdlTexture&>(texture);
    SDL_Texture* s = t.texture.get();
    if (!s || part.w <= 0 || part.h <= 0) return;
    // An opaque picture at full strength is copied: the same pixels as blending it, for far less
    // work on a software renderer.
    SDL_SetTextureBlendMode(s, t.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // Alpha, tint and scale mode stay on the texture after a draw, so each draw sets them again;
    // otherwise one faded draw would fade the next.
    SDL_SetTextureAlphaMod(s, alpha);
    SDL_SetTextureColorMod(s, tint.r, tint.g, tint.b);
    SDL_SetTextureScaleMode(s, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // A 100×40 texture at dest (20, 10) with part (50, 10, 30, 40) is read from (30, 0, 30, 40) of
    // the texture.
    if (t.width == dest.w && t.height == dest.h && !(part.x == dest.x && part.y == dest.y && part.w == dest.w && part.h == dest.h)) {
        // Drawn at its own size: the part is the same part of the texture.
        const SDL_Rect from{part.x - dest.x, part.y - dest.y, part.w, part.h};
        SDL_RenderCopy(renderer_, s, &from, &part);
    } else {
        // Scaled or fully visible: the whole texture goes to the whole dest. A scaled part need
        // not fall on whole texels, so `part` is not used here and the clip rectangle does the
        // cutting.
        SDL_RenderCopy(renderer_, s, nullptr, &dest);
    }
}

// The image is converted in place, so the caller's pixels hold straight alpha afterwards. The
// interior rectangle is not used.
Result<std::unique_ptr<CanvasTexture>> SdlCanvas::picture(ArgbImage&& image, bool opaque, const SDL_Rect&) {
    using R = Result<std::unique_ptr<CanvasTexture>>;
    if (image.width <= 0 || image.height <= 0) return R::failure("cannot make a texture of an empty image");
    auto made = makeTexture(renderer_, image.width, image.height);
    PELMO_RETURN_IF_FAILED(made);
    std::unique_ptr<SdlTexture> t = std::move(made.value());
    unpremultiply(image);
    if (SDL_UpdateTexture(t->texture.get(), nullptr, image.pixels.data(), image.stride()) != 0)
        return R::failure(std::string("cannot upload a texture: ") + SDL_GetError());
    SDL_SetTextureBlendMode(t->texture.get(), SDL_BLENDMODE_BLEND);
    // Taken on the caller's word: a translucent picture marked opaque would overwrite what lies
    // under it.
    t->opaque = opaque;
    return std::unique_ptr<CanvasTexture>(std::move(t));
}

// Takes over `reuse` and refills it when it was a text of the same size; otherwise it is destroyed
// and a new texture made. After a failure the old texture is gone too.
Result<std::unique_ptr<CanvasTexture>> SdlCanvas::text(const TextPixels& pixels, std::unique_ptr<CanvasTexture> reuse) {
    using R = Result<std::unique_ptr<CanvasTexture>>;
    const int w = pixels.width, h = pixels.height;
    if (w <= 0 || h <= 0) return R::failure("cannot make a texture of an empty text");
    std::unique_ptr<SdlTexture> t(static_cast<SdlTexture*>(reuse.release()));
    if (!t || !t->text || t->width != w || t->height != h) {
        auto made = makeTexture(renderer_, w, h);
        PELMO_RETURN_IF_FAILED(made);
        t = std::move(made.value());
        t->text = true;
        SDL_SetTextureBlendMode(t->texture.get(), SDL_BLENDMODE_BLEND);
    }
    // Straight alpha in the texture's words: the colour everywhere, or the image's own.
    upload_.width = w;
    upload_.height = h;
    // Shrinking keeps the vector's capacity, so later texts no larger than the biggest so far need
    // no allocation.
    upload_.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = upload_.at(0, y);
        for (int x = 0; x < w; ++x, d += 4) {
            std::uint32_t v;
            if (pixels.coverage) {
                // Coverage 0x80 with colour 0x112233 gives 0x80112233; the colour's own top byte
                // is masked off.
                v = (std::uint32_t{pixels.coverage[static_cast<std::size_t>(y) * w + x]} << 24) | (pixels.colour & 0xFFFFFF);
            } else {
                const std::uint8_t* s = pixels.rgba->at(x, y);
                v = (std::uint32_t{s[3]} << 24) | (std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2];
            }
            // The buffer is typed as bytes, so the word is copied in whole, in the native order
            // ARGB8888 means.
            std::memcpy(d, &v, 4);
        }
    }
    if (SDL_UpdateTexture(t->texture.get(), nullptr, upload_.pixels.data(), upload_.stride()) != 0)
        return R::failure(std::string("cannot upload a texture: ") + SDL_GetError());
    return std::unique_ptr<CanvasTexture>(std::move(t));
}

// Uploads the caller's pixels without converting them, so they must already be ARGB8888 words; the
// stride goes along, so rows may be padded.
Result<std::unique_ptr<CanvasTexture>> SdlCanvas::overlay(const PixelOverlay& o, std::unique_ptr<CanvasTexture> reuse) {
    using R = Result<std::unique_ptr<CanvasTexture>>;
    if (!o.pixels || o.width <= 0 || o.height <= 0)
        return R::failure("an overlay of " + std::to_string(o.width) + "x" + std::to_string(o.height) + " pixels has none to draw");
    std::unique_ptr<SdlTexture> t(static_cast<SdlTexture*>(reuse.release()));
    if (!t || t->text || t->width != o.width || t->height != o.height) {
        auto made = makeTexture(renderer_, o.width, o.height);
        PELMO_RETURN_IF_FAILED(made);
        t = std::move(made.value());
        // The pixels are opaque: copied as they are.
        t->opaque = true;
        SDL_SetTextureBlendMode(t->texture.get(), SDL_BLENDMODE_NONE);
    }
    if (SDL_UpdateTexture(t->texture.get(), nullptr, o.pixels, o.stride) != 0)
        return R::failure(std::string("cannot upload an overlay: ") + SDL_GetError());
    return std::unique_ptr<CanvasTexture>(std::move(t));
}

// Reading a pixel back makes SDL send its queued drawing and wait for the result; the pixel itself
// is dropped.
void SdlCanvas::finish() {
    if (!target_ && !toOutput_) return;
    SDL_SetRenderTarget(renderer_, target_.get());
    Uint8 px[4];
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, px, 4);
    SDL_SetRenderTarget(renderer_, nullptr);
}

Result<RgbaImage> SdlCanvas::readPixels() {
    using R = Result<RgbaImage>;
    if (!kept_ || (!target_ && !toOutput_)) return R::failure("nothing has been drawn yet");
    // RGBA32 is R, G, B, A in memory on either byte order, which is the image's layout.
    RgbaImage out(width_, height_);
    // end() has left the target, so it is selected again for the read; null means the renderer's
    // output.
    SDL_SetRenderTarget(renderer_, target_.get());
    const int read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), out.stride());
    SDL_SetRenderTarget(renderer_, nullptr);
    if (read != 0) return R::failure(std::string("cannot read the drawn frame back: ") + SDL_GetError());
    // The window has no alpha; what was drawn is opaque whatever the renderer keeps there.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return out;
}

}  // namespace pelmo
