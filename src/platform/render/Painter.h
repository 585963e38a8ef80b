#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/display/DrawList.h"
#include "platform/core/Bytes.h"
#include "platform/display/Damage.h"
#include "platform/render/FrameStats.h"
#include "platform/render/PixelOverlay.h"
#include "platform/render/RgbaImage.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/Texture.h"

namespace pelmo {

// Draws a frame's DrawList with an SDL renderer into a render-target texture, then copies that
// to the window letterboxed. The desktop hands it the window's accelerated renderer and the
// headless backend an OffscreenRenderer's; the drawing is the same code.
//
// Pictures are rasterised at the pixel size they cover on the target and cached by (picture,
// width, height); texts are cached per field until its version or pixel size changes, and a
// changed text of the same pixel size is redrawn into its own texture. A cached
// texture not shown for idleFrames frames is dropped, and pictures and texts together stay within
// a byte budget: over it, the textures shown longest ago go first, never one shown this frame
// (a frame that needs more than the budget keeps what it shows). A warm frame creates nothing and
// allocates nothing.
//
// The target keeps its picture between frames: drawDamaged() redraws only what changed since the
// frame before, clipped to those rectangles, and gives the same pixels as a whole draw().
class Painter {
public:
    // Ten seconds: an animation's loop shows its in-between sizes again before they are dropped.
    static constexpr int DEFAULT_IDLE_FRAMES = 240;
    static constexpr int MAX_TARGET_SIDE = 16384;
    // Pictures covering fewer pixels than this are not looked at as covers of what lies under them.
    static constexpr std::int64_t MIN_OCCLUDER_PIXELS = 64 * 64;
    // Four bytes a pixel. Several full screens of pictures at a large window's size: what one
    // screen and the ones next to it show stays, an hour of screens visited does not pile up.
    static constexpr std::int64_t DEFAULT_CACHE_BYTES = 48ll << 20;

    // With the game's Hangul font; fails when the font is missing or the renderer cannot draw
    // into textures. The renderer must outlive the painter.
    static Result<std::unique_ptr<Painter>> create(SDL_Renderer* renderer);
    static Result<std::unique_ptr<Painter>> create(SDL_Renderer* renderer, std::unique_ptr<TextRenderer> text);
    ~Painter();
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
    // Draws straight onto the renderer's own output, which then is the kept picture (a software
    // renderer on the window's surface); copyToOutput() has nothing to do then.
    void setDrawToOutput(bool on) {
        toOutput_ = on;
        damage_.invalidate();
    }
    bool drawsToOutput() const { return toOutput_; }

    // Copies the target onto the renderer's own output (the window), scaled uniformly to fit,
    // centred, black outside. present() then shows it.
    Result<bool> copyToOutput();
    Result<bool> present();
    // Where a target of the given size lands on an output of the given size.
    static SDL_Rect letterbox(int targetWidth, int targetHeight, int outputWidth, int outputHeight);

    // The last drawn frame, opaque.
    Result<RgbaImage> readPixels();
    // Waits until the renderer has really drawn the last frame, by reading one of its pixels back
    // (what a benchmark must do before it stops its clock; readPixels would time the whole copy).
    void finish();
    Result<Bytes> screenshotPng();

    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Texture* target() const { return target_.get(); }
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    int cachedPictures() const { return static_cast<int>(pictures_.size()); }
    int cachedTexts() const { return static_cast<int>(texts_.size()); }
    int cachedOverlays() const { return static_cast<int>(overlays_.size()); }
    void setIdleFrames(int frames) { idleFrames_ = frames < 1 ? 1 : frames; }
    // Bytes of the cached picture and text textures (four a pixel).
    std::int64_t cachedBytes() const { return cachedBytes_; }
    std::int64_t cacheBudget() const { return cacheBudget_; }
    void setCacheBudget(std::int64_t bytes) { cacheBudget_ = bytes < 0 ? 0 : bytes; }
    bool hasCachedPicture(int pictureId, int width, int height) const { return pictures_.contains(PictureKey{pictureId, width, height}); }
    bool hasCachedText(const TextField& field) const { return texts_.contains(&field); }

private:
    Painter(SDL_Renderer* renderer, std::unique_ptr<TextRenderer> text) : renderer_(renderer), text_(std::move(text)) {}

    struct PictureKey {
        int id;
        int width;
        int height;
        bool operator==(const PictureKey&) const = default;
    };
    struct PictureKeyHash {
        std::size_t operator()(const PictureKey& k) const {
            return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.id)) << 32) ^
                                              (static_cast<std::uint64_t>(k.width) << 16) ^ static_cast<std::uint64_t>(k.height));
        }
    };
    struct PictureEntry {
        Texture texture;                // empty when the picture failed; not retried while it stays in use
        bool opaque = false;            // every pixel wholly opaque: drawn as a copy
        SDL_Rect interior{0, 0, 0, 0};  // of the texture's pixels, wholly opaque: what it hides
        std::uint64_t lastUsed = 0;
        std::int64_t bytes = 0;  // of the texture, counted in cachedBytes_
    };
    struct TextEntry {
        std::weak_ptr<int> life;  // tells a field from a later one at the same address
        std::uint64_t version = 0;
        int width = 0;
        int height = 0;
        Texture texture;
        std::uint64_t lastUsed = 0;
        std::int64_t bytes = 0;  // of the texture, counted in cachedBytes_
    };

    struct OverlayEntry {
        std::uint64_t version = 0;
        int width = 0;
        int height = 0;
        Texture texture;
        std::uint64_t lastUsed = 0;
    };

    Result<bool> ensureTarget(int width, int height);
    Result<bool> beginFrame(const Rect& area, int targetWidth, int targetHeight);
    // Draws in `clip` (target pixels) what lies in it, on black.
    void drawRegion(const DrawList& list, std::span<const PixelOverlay> overlays, const Rect& area, const SDL_Rect& clip,
                    FrameStats& stats);
    void endFrame();
    void keepCached(const DrawList& list, std::span<const PixelOverlay> overlays, const Rect& area);
    static SDL_Rect pixelRect(const Rect& dest, const Rect& area, double sx, double sy);
    SDL_Texture* overlayTexture(const PixelOverlay& overlay, FrameStats& stats);
    // The cached texture of a picture at a pixel size, rasterised on first use.
    PictureEntry* pictureEntry(const Picture& picture, int width, int height, FrameStats& stats);
    // The items drawn at full strength with a wholly opaque part (pictures of some size, solid
    // rectangles). A picture counts once it has been drawn: looking for covers rasterises nothing.
    void findOccluders(const DrawList& list, const Rect& area);
    // Which items lie wholly under one of those covers: what the frame cannot show.
    void markHidden(const DrawList& list, const Rect& area);
    // The first item that shows in `clip`: the topmost one whose opaque part covers it all hides
    // every item under it and the black ground.
    std::size_t firstShown(const SDL_Rect& clip, bool& covered) const;
    SDL_Texture* textTexture(const TextField& field, int width, int height, FrameStats& stats);
    void evictIdle();
    void evictOverBudget();

    SDL_Renderer* renderer_;
    std::unique_ptr<TextRenderer> text_;
    Texture target_;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    std::uint64_t frame_ = 0;
    int idleFrames_ = DEFAULT_IDLE_FRAMES;
    std::int64_t cacheBudget_ = DEFAULT_CACHE_BYTES;
    std::int64_t cachedBytes_ = 0;
    std::unordered_map<PictureKey, PictureEntry, PictureKeyHash> pictures_;
    std::unordered_map<const TextField*, TextEntry> texts_;
    std::unordered_map<const void*, OverlayEntry> overlays_;
    RgbaImage textImage_;  // reused for every text drawn
    bool toOutput_ = false;
    struct Occluder {
        std::size_t index;  // in the frame's list
        SDL_Rect interior;  // target pixels
    };
    DamageTracker damage_;
    std::vector<Occluder> occluders_;   // in drawing order
    std::vector<std::uint8_t> hidden_;  // one a list item: 1 when an occluder above it covers it
    std::vector<DamageLayer> layers_;
    std::vector<SDL_Rect> damaged_;
};

}  // namespace pelmo
