#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Notice.h"
#include "platform/core/Result.h"
#include "platform/display/Damage.h"
#include "platform/display/DrawList.h"
#include "platform/render/Canvas.h"
#include "platform/render/FrameStats.h"
#include "platform/render/Occlusion.h"
#include "platform/render/PixelOverlay.h"
#include "platform/render/RgbaImage.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TextureCache.h"

namespace pelmo {

// Draws a frame's DrawList onto a canvas: pixman's in memory or on a window's surface, or an SDL
// renderer's. The desktop and the headless backend hand it theirs; the drawing is the same code.
//
// Pictures are rasterised at the pixel size they cover on the target and kept by (picture,
// width, height); a text is kept by what it shows (its string, style and pixel size), so fields
// showing the same text share one texture, and a field whose text changes has the new one set
// from glyphs drawn before into the texture it had. Everything kept lives in one TextureCache
// under its one rule (an idle limit and a byte budget). A warm frame creates nothing and
// allocates nothing.
//
// The target keeps its picture between frames: drawDamaged() redraws only what changed since the
// frame before, clipped to those rectangles, and gives the same pixels as a whole draw(). Within
// a rectangle, what lies under an opaque picture is not drawn (Occlusion).
class Painter {
public:
    // Ten seconds: an animation's loop shows its in-between sizes again before they are dropped.
    static constexpr int DEFAULT_IDLE_FRAMES = 240;
    static constexpr int MAX_TARGET_SIDE = 16384;
    // Pictures covering fewer pixels than this are not looked at as covers of what lies under them.
    static constexpr std::int64_t MIN_OCCLUDER_PIXELS = 64 * 64;
    // Several full screens of pictures at a large window's size: what one screen and the ones next
    // to it show stays, an hour of screens visited does not pile up.
    static constexpr std::int64_t DEFAULT_CACHE_BYTES = 48ll << 20;
    // A frame that needs pictures not rasterised yet (the first one, a new screen) has them made
    // side by side on up to this many threads, its own among them, when they come to this many
    // pixels together; fewer are made one by one as they are drawn.
    static constexpr int RASTER_THREADS = 4;
    static constexpr std::int64_t MIN_POOLED_PIXELS = 128 * 128;

    // With the game's Hangul font, on the given canvas.
    static Result<std::unique_ptr<Painter>> create(std::unique_ptr<Canvas> canvas);
    static Result<std::unique_ptr<Painter>> create(std::unique_ptr<Canvas> canvas, std::unique_ptr<TextRenderer> text);
    // On an SDL renderer, drawing into a texture of it; fails when the font is missing or the
    // renderer cannot draw into textures. The renderer must outlive the painter.
    static Result<std::unique_ptr<Painter>> create(SDL_Renderer* renderer);
    // Composited with pixman into a picture in memory.
    static Result<std::unique_ptr<Painter>> createSoftware();
    ~Painter();
    // Where it tells what cannot be drawn (DrawNotice); standard error until another is set.
    void setNotices(NoticeSink& sink) { notices_ = &sink; }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Draws the part `area` of stage space into a target of targetWidth × targetHeight pixels
    // (remade when the size changes), black where nothing is drawn. Build `list` with the same
    // area as its cull rectangle. A picture or text that cannot be drawn is left out and reported
    // on stderr once; only a target that cannot be made fails the frame. The overlays go over the
    // list, in their order.
    Result<FrameStats> draw(const DrawList& list, const Rect& area, int targetWidth, int targetHeight,
                            std::span<const PixelOverlay> overlays = {});
    // The same picture, drawn only where the frame differs from the last one drawn; a frame that
    // changes nothing draws nothing (stats.damagedPixels 0). damagedRects() then says where.
    Result<FrameStats> drawDamaged(const DrawList& list, const Rect& area, int targetWidth, int targetHeight,
                                   std::span<const PixelOverlay> overlays = {});
    // The target's pixels redrawn by the last frame, at most DamageTracker::MAX_RECTS rectangles.
    std::span<const SDL_Rect> damagedRects() const { return damaged_; }
    // The next drawDamaged() redraws everything (the target's picture was lost or disturbed).
    void invalidate() { damage_.invalidate(); }

    // The last drawn frame, opaque.
    Result<RgbaImage> readPixels() { return canvas_->readPixels(); }
    // Waits until the canvas has really drawn the last frame (what a benchmark must do before it
    // stops its clock).
    void finish() { canvas_->finish(); }

    Canvas& canvas() const { return *canvas_; }
    TextRenderer& textRenderer() const { return *text_; }
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    int cachedPictures() const { return cache_.count(TextureCache::Kind::Picture); }
    int cachedTexts() const { return cache_.count(TextureCache::Kind::Text); }
    int cachedOverlays() const { return cache_.count(TextureCache::Kind::Overlay); }
    void setIdleFrames(int frames) { cache_.setIdleFrames(frames); }
    // Bytes of everything cached.
    std::int64_t cachedBytes() const { return cache_.bytes(); }
    std::int64_t cacheBudget() const { return cache_.budget(); }
    void setCacheBudget(std::int64_t bytes) { cache_.setBudget(bytes); }
    bool hasCachedPicture(int pictureId, int width, int height) const {
        return cache_.peek(TextureCache::pictureKey(pictureId, width, height)) != nullptr;
    }
    bool hasCachedText(const TextField& field) const;

private:
    Painter(std::unique_ptr<Canvas> canvas, std::unique_ptr<TextRenderer> text);

    // A field's text as last drawn, and which cached text it shows.
    struct FieldText {
        std::weak_ptr<int> life;  // tells a field from a later one at the same address
        std::uint64_t version = 0;
        int width = 0;
        int height = 0;
        TextureCache::Key key;
        bool holds = false;  // counted among the key's users
        std::uint64_t lastUsed = 0;
    };
    // An item of the frame as it lands on the target.
    struct Placed {
        SDL_Rect dest;
        SDL_Rect drawn;  // the part of dest its texture shows anything in; dest while that is not known
        std::uint8_t alpha;
        Rgb8 tint;
    };

    // Readies the target and places the frame's items. The frame's texts are set here, before
    // anything is drawn, so that the damage knows where their ink is.
    Result<bool> beginFrame(const DrawList& list, const Rect& area, int targetWidth, int targetHeight, FrameStats& stats);
    // Draws one piece of a damaged rectangle: its items from the first that shows there, on
    // black unless a cover hides the ground.
    void drawPiece(const DrawList& list, std::span<const PixelOverlay> overlays, const Rect& area, const Occlusion::Piece& piece,
                   FrameStats& stats);
    void endFrame();
    // What stays shown keeps its textures, though nothing redrew it.
    void keepCached(const DrawList& list, std::span<const PixelOverlay> overlays);
    static SDL_Rect pixelRect(const Rect& dest, const Rect& area, double sx, double sy);
    SDL_Rect overlayRect(const PixelOverlay& o, const Rect& area) const;
    // A picture's pixels at a pixel size and what the painter needs to know of them; made on any
    // thread.
    struct Rasterised {
        Result<ArgbImage> image = Failure{"not rasterised"};
        bool opaque = false;
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_Rect interior{0, 0, 0, 0};
    };
    // A picture the frame needs at a size the cache does not have.
    struct Missing {
        std::size_t item;  // the first item of the frame showing it
        const Picture* picture;
        int width;
        int height;
    };
    static Rasterised rasterise(const Picture& picture, int width, int height);
    // The cached texture of a picture at a pixel size, rasterised on first use.
    TextureCache::Entry* pictureEntry(const Picture& picture, int width, int height, FrameStats& stats);
    // Caches the picture's texture made from `r` (or the failure, reported once).
    TextureCache::Entry* keepPicture(const Picture& picture, int width, int height, Rasterised&& r, FrameStats& stats);
    // Rasterises the frame's missing pictures that no cover known hides, side by side, into the
    // cache; does nothing for fewer than two or MIN_POOLED_PIXELS together.
    void rasteriseMissing(FrameStats& stats);
    CanvasTexture* textTexture(const TextField& field, int width, int height, FrameStats& stats);
    CanvasTexture* overlayTexture(const PixelOverlay& overlay, FrameStats& stats);
    void release(FieldText& f);
    // The items drawn at full strength with a wholly opaque part (pictures of some size, solid
    // rectangles). A picture counts once it has been drawn: looking for covers rasterises nothing.
    void findCovers(const DrawList& list);

    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<TextRenderer> text_;
    TextureCache cache_;
    NoticeSink* notices_ = &PrintedNotices::standardError();
    std::unordered_map<const TextField*, FieldText> fields_;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    double sx_ = 1;
    double sy_ = 1;
    std::vector<std::uint8_t> coverage_;  // a text's pixels on their way, reused
    RgbaImage textImage_;                 // an outlined text's pixels on their way, reused
    DamageTracker damage_;
    std::vector<Placed> placed_;  // one an item of the frame
    std::vector<SDL_Rect> drawn_;      // one an item: Placed::drawn
    std::vector<Rect> drawnOnStage_;   // the same in stage units, for the damage
    std::vector<Occlusion::Cover> covers_;  // in drawing order
    std::vector<DamageCover> damageCovers_;  // the same in stage units
    std::vector<std::uint8_t> hidden_;      // one an item: 1 when a cover above it hides it
    std::vector<Occlusion::Piece> pieces_;
    std::vector<Missing> missing_;
    std::vector<DamageLayer> layers_;
    std::vector<SDL_Rect> damaged_;
};

}  // namespace pelmo
