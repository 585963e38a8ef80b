/*
 * Composites a frame on the CPU with pixman, into memory the canvas allocates itself or into
 * pixels handed to it. A frame starts with begin(), which settles the target and opens the clip to
 * all of it; clip() may then narrow it, and fill() and draw() cut what they are given to that clip
 * before touching pixels. Textures come from picture(), text() and overlay(), each holding a
 * pixman image that points into pixels held beside it or by an overlay's owner. Colours are
 * premultiplied by alpha before they are blended. The one-pixel colour and alpha images and the
 * scratch picture are shared by the drawing calls, so each use must be over before the next
 * begins.
 */
#include "platform/render/PixmanCanvas.h"

#include <pixman.h>

#include "platform/render/Occlusion.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pelmo {

namespace {

// One pixel layout under both libraries' names. A format missing from the table below is one that
// wrap() refuses.
struct Format {
    Uint32 sdl;
    pixman_format_code_t pixman;
};

// The window surfaces SDL hands out on the desktops we know, as pixman names them. A surface's
// alpha is never shown, so the ARGB ones are drawn as they are and stay opaque.
constexpr Format FORMATS[] = {
    {SDL_PIXELFORMAT_RGB888, PIXMAN_x8r8g8b8},   {SDL_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8}, {SDL_PIXELFORMAT_BGR888, PIXMAN_x8b8g8r8},
    {SDL_PIXELFORMAT_ABGR8888, PIXMAN_a8b8g8r8}, {SDL_PIXELFORMAT_RGB565, PIXMAN_r5g6b5},
};

// Gives 0 for a format not in the table; drawsInto() and wrap() both take that as "cannot draw".
pixman_format_code_t pixmanFormat(Uint32 sdl) {
    for (const Format& f : FORMATS)
        if (f.sdl == sdl) return f.pixman;
    return static_cast<pixman_format_code_t>(0);
}

// Below this an opaque middle is blended with the rest: another operation costs more.
constexpr std::int64_t MIN_COPIED_PIXELS = 32 * 32;

// Rounded, as pixman divides.
std::uint8_t mul255(unsigned a, unsigned b) {
    // Division by 255 without dividing. For 200 at alpha 128: 25600 + 128 = 25728, plus its own
    // high byte 100 is 25828, and shifted down that gives 100, the rounded value of 100.39. With b
    // = 255 the result is a itself.
    const unsigned t = a * b + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Pixels kept with their pixman image; the image is made once and drawn every frame.
class PixmanTexture : public CanvasTexture {
public:
    // Decides how draw() uses the image: a Coverage is a mask through which a colour is laid, the
    // other two are sources with colours of their own. It also tells text() and overlay() whether
    // an old texture can be taken over.
    enum class Kind { Picture, Coverage, Overlay };
    ~PixmanTexture() override {
        // Only pixman's description of the pixels is freed here; the vector frees the pixels
        // afterwards.
        if (image) pixman_image_unref(image);
    }
    // Counts the words held here, so an overlay counts as 0 bytes.
    std::int64_t bytes() const override { return static_cast<std::int64_t>(bits.size()) * 4; }

    Kind kind = Kind::Picture;
    // Points straight into `bits` or the overlay's pixels, so `bits` must not be resized while
    // this image is in use.
    pixman_image_t* image = nullptr;
    std::vector<std::uint32_t> bits;  // empty for an overlay: its owner keeps the pixels
    int width = 0;
    int height = 0;
    // Lets a draw at full strength replace the target's pixels instead of blending with them.
    bool opaque = false;
    SDL_Rect interior{0, 0, 0, 0};  // a picture's pixels that are all opaque
    // 0xRRGGBB, not premultiplied: draw() applies tint and alpha each time, so the same mask
    // serves at any fade.
    unsigned colour = 0;            // a coverage mask's
    // An overlay's pixels as last given, to know when the image must point elsewhere.
    const unsigned char* pixels = nullptr;
    int stride = 0;
};

// The stride is in bytes though the vector holds words. The image borrows the vector's memory,
// which must outlive it.
pixman_image_t* imageOver(pixman_format_code_t format, int width, int height, std::vector<std::uint32_t>& bits, int stride) {
    return pixman_image_create_bits(format, width, height, bits.data(), stride);
}

}  // namespace

// No pixels exist yet: the first begin() allocates them at the size it is asked for.
std::unique_ptr<PixmanCanvas> PixmanCanvas::create() {
    std::unique_ptr<PixmanCanvas> c(new PixmanCanvas());
    c->owned_ = true;
    c->sdlFormat_ = SDL_PIXELFORMAT_RGB888;
    c->format_ = PIXMAN_x8r8g8b8;
    c->opaqueFormat_ = PIXMAN_x8r8g8b8;
    return c;
}

bool PixmanCanvas::drawsInto(Uint32 format) {
    return pixmanFormat(format) != 0;
}

Result<std::unique_ptr<PixmanCanvas>> PixmanCanvas::wrap(void* pixels, Uint32 format, int width, int height, int pitch) {
    using R = Result<std::unique_ptr<PixmanCanvas>>;
    // The format has to be settled before setTarget(), which builds the image from format_. The
    // pixels stay the caller's and must remain valid until retarget() or the canvas's end.
    const pixman_format_code_t code = pixmanFormat(format);
    if (!code) return R::failure(std::string("pixman cannot draw into pixels of SDL's format ") + SDL_GetPixelFormatName(format));
    std::unique_ptr<PixmanCanvas> c(new PixmanCanvas());
    c->sdlFormat_ = format;
    c->format_ = code;
    c->opaqueFormat_ = code;
    PELMO_RETURN_IF_FAILED(c->setTarget(pixels, width, height, pitch));
    return c;
}

// Unreferencing the images leaves the pixels alone: a wrapped target's belong to the caller, the
// others to members destroyed after this body.
PixmanCanvas::~PixmanCanvas() {
    for (pixman_image_t* i : {target_, solid_, alpha_, scratch_})
        if (i) pixman_image_unref(i);
}

Result<bool> PixmanCanvas::setTarget(void* pixels, int width, int height, int pitch) {
    using R = Result<bool>;
    // The old target is forgotten before the new one is checked, so after a failure the canvas has
    // no target and size 0x0, and never draws into pixels that may be gone.
    if (target_) pixman_image_unref(target_);
    target_ = nullptr;
    width_ = height_ = 0;
    // New pixels hold no earlier frame, so the next begin() answers false.
    kept_ = false;
    // pixman counts rows in whole 32-bit words, hence the pitch in multiples of 4 even for 16-bit
    // pixels.
    if (!pixels || width <= 0 || height <= 0 || pitch % 4 != 0)
        return R::failure("no pixels of " + std::to_string(width) + "x" + std::to_string(height) + " to draw into");
    target_ = pixman_image_create_bits(static_cast<pixman_format_code_t>(format_), width, height, static_cast<std::uint32_t*>(pixels),
                                       pitch);
    if (!target_) return R::failure("pixman cannot draw into " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
    width_ = width;
    height_ = height;
    return true;
}

// Needed whenever a wrapped target's pixels move or change size, since begin() cannot remake
// pixels it does not own. The format stays the one given to wrap().
Result<bool> PixmanCanvas::retarget(void* pixels, int width, int height, int pitch) {
    return setTarget(pixels, width, height, pitch);
}

// Returns whether the target still holds the frame before: false on the first frame and after each
// change of target, true otherwise.
Result<bool> PixmanCanvas::begin(int width, int height) {
    using R = Result<bool>;
    if (owned_ && (width != width_ || height != height_ || !target_)) {
        // The image goes first because assign() may move the memory it points to; nulling it keeps
        // setTarget() from releasing it a second time.
        if (target_) pixman_image_unref(target_);
        target_ = nullptr;
        // Opaque black, one word a pixel, which is why the pitch is width * 4.
        own_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
        PELMO_RETURN_IF_FAILED(setTarget(own_.data(), width, height, width * 4));
    }
    if (!target_ || width != width_ || height != height_)
        return R::failure("the drawing target is " + std::to_string(width_) + "x" + std::to_string(height_) + ", not " +
                          std::to_string(width) + "x" + std::to_string(height));
    // Read before it is set, so that this frame gets the answer about the one before it.
    const bool kept = kept_;
    kept_ = true;
    clip_ = {0, 0, width_, height_};
    return kept;
}

// Replaces the clip rather than narrowing the last one. On a 100x100 target, {-10, 5, 30, 20}
// becomes {0, 5, 20, 20}; a rectangle wholly outside gets a width or height of 0, and then nothing
// passes visible().
void PixmanCanvas::clip(const SDL_Rect& rect) {
    const int l = std::max(0, rect.x), t = std::max(0, rect.y);
    const int r = std::min(width_, rect.x + rect.w), b = std::min(height_, rect.y + rect.h);
    clip_ = {l, t, std::max(0, r - l), std::max(0, b - t)};
}

// Cuts dest to the clip. `out` is written only when something is left, so callers must not read it
// after false.
bool PixmanCanvas::visible(const SDL_Rect& dest, SDL_Rect& out) const {
    const long l = std::max<long>(dest.x, clip_.x), t = std::max<long>(dest.y, clip_.y);
    const long r = std::min<long>(static_cast<long>(dest.x) + dest.w, clip_.x + clip_.w);
    const long b = std::min<long>(static_cast<long>(dest.y) + dest.h, clip_.y + clip_.h);
    if (r <= l || b <= t) return false;
    out = {static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t)};
    return true;
}

// The one image is shared: a second call recolours what the first returned, so a colour must be
// composited before the next is asked for. The value must already be premultiplied.
pixman_image_t* PixmanCanvas::solid(std::uint32_t premultiplied) {
    // A 1×1 repeated picture counts as a solid colour to pixman's fast paths, and unlike a solid
    // fill it is made once: a new colour only rewrites its pixel.
    if (!solid_) {
        solid_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &solidBits_, 4);
        pixman_image_set_repeat(solid_, PIXMAN_REPEAT_NORMAL);
    }
    solidBits_ = premultiplied;
    return solid_;
}

// Shared in the same way as solid(), but in a separate image, so a colour and a fade can be used
// in one operation.
pixman_image_t* PixmanCanvas::alphaMask(std::uint8_t alpha) {
    if (!alpha_) {
        alpha_ = pixman_image_create_bits(PIXMAN_a8, 1, 1, &alphaBits_, 4);
        pixman_image_set_repeat(alpha_, PIXMAN_REPEAT_NORMAL);
    }
    // Clears the three padding bytes of the row, leaving only the pixel to be set.
    alphaBits_ = 0;
    std::memcpy(&alphaBits_, &alpha, 1);  // an a8 pixel is the first byte of its row
    return alpha_;
}

// Grows and never shrinks, each side by itself: 100x20 followed by 50x40 gives 100x40. Old pixels
// stay in it, so a user must overwrite the part it is going to read.
pixman_image_t* PixmanCanvas::scratch(int width, int height) {
    if (!scratch_ || width > scratchWidth_ || height > scratchHeight_) {
        // Released before assign() below can move the pixels under it.
        if (scratch_) pixman_image_unref(scratch_);
        scratchWidth_ = std::max(width, scratchWidth_);
        scratchHeight_ = std::max(height, scratchHeight_);
        scratchBits_.assign(static_cast<std::size_t>(scratchWidth_) * scratchHeight_, 0);
        scratch_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, scratchWidth_, scratchHeight_, scratchBits_.data(), scratchWidth_ * 4);
    }
    return scratch_;
}

void PixmanCanvas::fill(const SDL_Rect& dest, Rgb8 colour, std::uint8_t alpha) {
    SDL_Rect shown;
    if (alpha == 0 || !visible(dest, shown)) return;
    if (alpha == 255) {
        // pixman's colours have 16 bits a channel; times 257 maps 0 to 0 and 255 to 65535 exactly.
        const pixman_color_t c{static_cast<std::uint16_t>(colour.r * 257), static_cast<std::uint16_t>(colour.g * 257),
                               static_cast<std::uint16_t>(colour.b * 257), 0xFFFF};
        const pixman_box32_t box{shown.x, shown.y, shown.x + shown.w, shown.y + shown.h};
        pixman_image_fill_boxes(PIXMAN_OP_SRC, target_, &c, 1, &box);
        return;
    }
    // Premultiplied for OVER: red 200 at alpha 128 is stored as 100.
    const std::uint32_t p = (std::uint32_t{alpha} << 24) | (std::uint32_t{mul255(colour.r, alpha)} << 16) |
                            (std::uint32_t{mul255(colour.g, alpha)} << 8) | mul255(colour.b, alpha);
    pixman_image_composite32(PIXMAN_OP_OVER, solid(p), nullptr, target_, 0, 0, 0, 0, shown.x, shown.y, shown.w, shown.h);
}

// Draws the `shown` part of an image stretched over the whole of `dest`. `shown` must lie within
// both dest and the clip, as nothing is cut here.
void PixmanCanvas::drawImage(pixman_image_t* image, int imageWidth, int imageHeight, bool opaque, const SDL_Rect& dest,
                             const SDL_Rect& shown, std::uint8_t alpha, Rgb8 tint, bool smooth) {
    const bool scaled = imageWidth != dest.w || imageHeight != dest.h;
    pixman_transform_t scale;
    if (scaled) {
        // The transform leads from target pixels back to image pixels, so it is image size over
        // drawn size: 50 pixels shown over 100 give 0.5.
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(imageWidth) / dest.w),
                                    pixman_double_to_fixed(double(imageHeight) / dest.h));
        pixman_image_set_transform(image, &scale);
        pixman_image_set_filter(image, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    // Offsets in target pixels, even when scaling: pixman puts them through the transform itself.
    // Taking them from dest keeps the picture in place however small the redrawn part is.
    const int sx = shown.x - dest.x, sy = shown.y - dest.y;
    if (tint.white()) {
        // SRC skips reading the target, and gives the same result as OVER only when neither the
        // image nor a fade lets anything through.
        const pixman_op_t op = opaque && alpha == 255 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
        pixman_image_composite32(op, image, alpha == 255 ? nullptr : alphaMask(alpha), target_, sx, sy, 0, 0, shown.x, shown.y, shown.w,
                                 shown.h);
    } else {
        // Colours multiplied first, through the tint as a mask of one value a channel (alpha left
        // as it is), then laid over: pixman has no single operation for it.
        pixman_image_t* s = scratch(shown.w, shown.h);
        const std::uint32_t t = 0xFF000000u | (std::uint32_t{tint.r} << 16) | (std::uint32_t{tint.g} << 8) | tint.b;
        pixman_image_t* m = solid(t);
        pixman_image_set_component_alpha(m, true);
        // SRC overwrites whatever an earlier tint left in the scratch picture. Scaling and offset
        // are spent here, so the second step reads from 0, 0 at plain size.
        pixman_image_composite32(PIXMAN_OP_SRC, image, m, s, sx, sy, 0, 0, 0, 0, shown.w, shown.h);
        // The solid image is shared with fill() and the text colour, so it is handed back in its
        // usual state.
        pixman_image_set_component_alpha(m, false);
        pixman_image_composite32(opaque && alpha == 255 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, s, alpha == 255 ? nullptr : alphaMask(alpha),
                                 target_, 0, 0, 0, 0, shown.x, shown.y, shown.w, shown.h);
    }
    // The image belongs to a cached texture that may next be drawn at its own size, where no
    // transform is set.
    if (scaled) pixman_image_set_transform(image, nullptr);
}

void PixmanCanvas::draw(const CanvasTexture& texture, const SDL_Rect& dest, const SDL_Rect& part, std::uint8_t alpha, Rgb8 tint,
                        bool smooth) {
    SDL_Rect shown;
    // `part` limits drawing to where the texture shows anything, but positions are still counted
    // from dest.
    if (alpha == 0 || !visible(Occlusion::intersect(part, dest), shown)) return;
    // Unchecked: the texture must have been made by this class of canvas.
    const auto& t = static_cast<const PixmanTexture&>(texture);
    if (!t.image) return;
    if (t.kind == PixmanTexture::Kind::Coverage) {
        // The text's colour, tinted and faded, through its coverage.
        const unsigned c = t.colour;
        // The tint works on the plain colour, and alpha is multiplied in afterwards, as
        // premultiplied pixels need.
        const unsigned r = ((c >> 16) & 0xFF) * tint.r / 255, g = ((c >> 8) & 0xFF) * tint.g / 255, b = (c & 0xFF) * tint.b / 255;
        const std::uint32_t p = (std::uint32_t{alpha} << 24) | (std::uint32_t{mul255(r, alpha)} << 16) |
                                (std::uint32_t{mul255(g, alpha)} << 8) | mul255(b, alpha);
        // The mask is read pixel for pixel with no scaling, so dest should have the size the text
        // was set at.
        pixman_image_composite32(PIXMAN_OP_OVER, solid(p), t.image, target_, 0, 0, shown.x - dest.x, shown.y - dest.y, shown.x, shown.y,
                                 shown.w, shown.h);
        return;
    }
    const SDL_Rect& in = t.interior;
    // An opaque picture is left to drawImage(), which copies it whole. A fade, a tint or another
    // size also goes there, since the interior is known only in the picture's own pixels.
    if (!t.opaque && alpha == 255 && tint.white() && in.w > 0 && t.width == dest.w && t.height == dest.h) {
        // Where the picture is wholly opaque, laying it over is copying it: that part is copied,
        // only the rest around it is blended. The same pixels, for a fraction of the work.
        const SDL_Rect inner = Occlusion::intersect({dest.x + in.x, dest.y + in.y, in.w, in.h}, shown);
        if (std::int64_t{inner.w} * inner.h >= MIN_COPIED_PIXELS) {
            pixman_image_composite32(PIXMAN_OP_SRC, t.image, nullptr, target_, inner.x - dest.x, inner.y - dest.y, 0, 0, inner.x, inner.y,
                                     inner.w, inner.h);
            const int sr = shown.x + shown.w, sb = shown.y + shown.h, ir = inner.x + inner.w, ib = inner.y + inner.h;
            // Top and bottom strips take the full width, left and right only the height between
            // them, so no pixel is blended twice. With 100x100 shown and an inner part of 80x80 at
            // 10, 10, they hold 1000 + 1000 + 800 + 800 pixels, and with the 6400 copied that
            // makes 10000.
            const SDL_Rect around[] = {{shown.x, shown.y, shown.w, inner.y - shown.y},
                                       {shown.x, ib, shown.w, sb - ib},
                                       {shown.x, inner.y, inner.x - shown.x, inner.h},
                                       {ir, inner.y, sr - ir, inner.h}};
            for (const SDL_Rect& r : around)
                if (r.w > 0 && r.h > 0)
                    pixman_image_composite32(PIXMAN_OP_OVER, t.image, nullptr, target_, r.x - dest.x, r.y - dest.y, 0, 0, r.x, r.y, r.w, r.h);
            return;
        }
    }
    drawImage(t.image, t.width, t.height, t.opaque, dest, shown, alpha, tint, smooth);
}

// Takes over the image's pixels. `opaque` and `interior` are believed as given: a translucent
// pixel under either would be copied without blending.
Result<std::unique_ptr<CanvasTexture>> PixmanCanvas::picture(ArgbImage&& image, bool opaque, const SDL_Rect& interior) {
    using R = Result<std::unique_ptr<CanvasTexture>>;
    if (image.width <= 0 || image.height <= 0) return R::failure("cannot make a texture of an empty image");
    auto t = std::make_unique<PixmanTexture>();
    t->width = image.width;
    t->height = image.height;
    t->opaque = opaque;
    t->interior = interior;
    // Only opaque pictures can take the target's format, as it may have no room for alpha; the
    // others keep theirs in a8r8g8b8.
    const auto keep = static_cast<pixman_format_code_t>(opaque ? opaqueFormat_ : PIXMAN_a8r8g8b8);
    if (keep == PIXMAN_a8r8g8b8 || keep == PIXMAN_x8r8g8b8) {
        // Cairo's words are these formats already: the pixels are kept as they came.
        t->bits = std::move(image.pixels);
        // Made after the move, so that it points at the memory the texture now owns.
        t->image = imageOver(keep, t->width, t->height, t->bits, t->width * 4);
    } else {
        // Converted once into the target's own format, so that drawing it is a copy.
        const int bpp = PIXMAN_FORMAT_BPP(keep);
        // Rows are rounded up to whole words: 5 pixels of 16 bits are 10 bytes, stored in 12, or 3
        // words.
        const int stride = ((t->width * bpp / 8) + 3) / 4 * 4;
        t->bits.assign(static_cast<std::size_t>(stride / 4) * t->height, 0);
        t->image = imageOver(keep, t->width, t->height, t->bits, stride);
        pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width, image.height, image.pixels.data(), image.stride());
        if (t->image && from)
            pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, t->image, 0, 0, 0, 0, 0, 0, t->width, t->height);
        if (from) pixman_image_unref(from);
    }
    if (!t->image) return R::failure("pixman cannot hold a " + std::to_string(t->width) + "x" + std::to_string(t->height) + " picture");
    return std::unique_ptr<CanvasTexture>(std::move(t));
}

// Takes either a coverage mask with one colour or, when coverage is null, RGBA pixels. `reuse` is
// used up whether or not the call succeeds.
Result<std::unique_ptr<CanvasTexture>> PixmanCanvas::text(const TextPixels& pixels, std::unique_ptr<CanvasTexture> reuse) {
    using R = Result<std::unique_ptr<CanvasTexture>>;
    const int w = pixels.width, h = pixels.height;
    if (w <= 0 || h <= 0) return R::failure("cannot make a texture of an empty text");
    const bool coverage = pixels.coverage != nullptr;
    std::unique_ptr<PixmanTexture> t(static_cast<PixmanTexture*>(reuse.release()));
    const PixmanTexture::Kind kind = coverage ? PixmanTexture::Kind::Coverage : PixmanTexture::Kind::Picture;
    // With the same kind and size, the old memory and its image are kept and the pixels below are
    // written over them. Otherwise the old texture is freed here.
    if (!t || t->kind != kind || t->width != w || t->height != h) {
        t = std::make_unique<PixmanTexture>();
        t->kind = kind;
        t->width = w;
        t->height = h;
        const int stride = coverage ? (w + 3) / 4 * 4 : w * 4;
        t->bits.assign(static_cast<std::size_t>(stride / 4) * h, 0);
        t->image = imageOver(coverage ? PIXMAN_a8 : PIXMAN_a8r8g8b8, w, h, t->bits, stride);
        if (!t->image) return R::failure("pixman cannot hold a " + std::to_string(w) + "x" + std::to_string(h) + " text");
    }
    if (coverage) {
        t->colour = pixels.colour;
        const int stride = (w + 3) / 4 * 4;
        auto* dst = reinterpret_cast<std::uint8_t*>(t->bits.data());
        // Copied row by row because the source rows are packed and pixman's are padded: a width of
        // 5 takes 5 bytes there and 8 here.
        for (int y = 0; y < h; ++y) std::memcpy(dst + static_cast<std::size_t>(y) * stride, pixels.coverage + static_cast<std::size_t>(y) * w, w);
    } else {
        // Straight RGBA to premultiplied ARGB words.
        const RgbaImage& in = *pixels.rgba;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = in.at(0, y);
            std::uint32_t* d = t->bits.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x, s += 4) {
                const unsigned a = s[3];
                // At alpha 0 the whole word becomes 0, so colour hidden in transparent pixels
                // cannot show up in blending.
                d[x] = (a << 24) | (std::uint32_t{mul255(s[0], a)} << 16) | (std::uint32_t{mul255(s[1], a)} << 8) | mul255(s[2], a);
            }
        }
    }
    return std::unique_ptr<CanvasTexture>(std::move(t));
}

// The version is not looked at: each draw reads the owner's memory, so new content at the same
// address shows by itself. That memory must stay valid for as long as the texture is drawn.
Result<std::unique_ptr<CanvasTexture>> PixmanCanvas::overlay(const PixelOverlay& o, std::unique_ptr<CanvasTexture> reuse) {
    using R = Result<std::unique_ptr<CanvasTexture>>;
    if (!o.pixels || o.width <= 0 || o.height <= 0 || o.stride < o.width * 4 || o.stride % 4 != 0)
        return R::failure("an overlay of " + std::to_string(o.width) + "x" + std::to_string(o.height) + " pixels has none to draw");
    std::unique_ptr<PixmanTexture> t(static_cast<PixmanTexture*>(reuse.release()));
    // Its owner's pixels are drawn where they are: only a new place for them needs a new image.
    if (t && t->kind == PixmanTexture::Kind::Overlay && t->pixels == o.pixels && t->width == o.width && t->height == o.height &&
        t->stride == o.stride)
        return std::unique_ptr<CanvasTexture>(std::move(t));
    t = std::make_unique<PixmanTexture>();
    t->kind = PixmanTexture::Kind::Overlay;
    t->width = o.width;
    t->height = o.height;
    t->opaque = true;
    t->pixels = o.pixels;
    t->stride = o.stride;
    // The x8 format ignores the alpha byte, in keeping with `opaque` above. The const is cast away
    // for pixman's signature; an overlay is only ever read as a source.
    t->image = pixman_image_create_bits(PIXMAN_x8r8g8b8, o.width, o.height,
                                        reinterpret_cast<std::uint32_t*>(const_cast<unsigned char*>(o.pixels)), o.stride);
    if (!t->image) return R::failure("pixman cannot draw an overlay of " + std::to_string(o.width) + "x" + std::to_string(o.height));
    return std::unique_ptr<CanvasTexture>(std::move(t));
}

// Works once a begin() has succeeded on the current target; before that its pixels are no frame of
// this canvas.
Result<RgbaImage> PixmanCanvas::readPixels() {
    using R = Result<RgbaImage>;
    if (!target_ || !kept_) return R::failure("nothing has been drawn yet");
    RgbaImage out(width_, height_);
    // Through pixman into R G B A bytes, whatever the target's format: a8b8g8r8 is that order in
    // memory on a little-endian machine, r8g8b8a8 on a big-endian one.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const pixman_format_code_t rgba = PIXMAN_x8b8g8r8;
#else
    const pixman_format_code_t rgba = PIXMAN_r8g8b8x8;
#endif
    // A view of the result's own bytes, so the composite below writes straight into `out` and
    // converts the format on the way.
    pixman_image_t* to = pixman_image_create_bits(rgba, width_, height_, reinterpret_cast<std::uint32_t*>(out.pixels.data()), out.stride());
    if (!to) return R::failure("pixman cannot read the picture back");
    pixman_image_composite32(PIXMAN_OP_SRC, target_, nullptr, to, 0, 0, 0, 0, 0, 0, width_, height_);
    pixman_image_unref(to);
    // The picture has no alpha; what was drawn is opaque whatever the format keeps there.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return out;
}

}  // namespace pelmo
