/*
 * Draws a DrawList into a target texture or straight to the renderer's output, whole with draw()
 * or only where it changed with drawDamaged(). Both go through beginFrame(), findOccluders(),
 * drawRegion() for each clip, keepCached() and endFrame(), which evicts. Pictures, texts and
 * overlays are cached as textures, and the frame number in lastUsed decides what may go. Drawing,
 * occlusion and cache lookups of list items share pixelRect(), so they agree to the pixel.
 * copyToOutput() or present() then brings a target texture to the window.
 */
#include "platform/render/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/display/Bitmap.h"
#include "platform/display/TextField.h"
#include "platform/render/PngEncoder.h"
#include "platform/render/SvgRasterizer.h"

namespace pelmo {

namespace {

// Rounds to the nearest step: 0.5 gives 128, 0.999 gives 255 and so counts as full strength, and
// 0.001 gives 0 and so is not drawn.
Uint8 toByte(double v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Compares control blocks, which works even after the owner has died. A new field at a destroyed
// field's address is therefore not taken for the old one.
bool sameOwner(const std::weak_ptr<int>& a, const std::weak_ptr<int>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

Result<std::unique_ptr<Painter>> Painter::create(SDL_Renderer* renderer) {
    auto text = TextRenderer::create();
    PELMO_RETURN_IF_FAILED(text);
    return create(renderer, std::move(text.value()));
}

Result<std::unique_ptr<Painter>> Painter::create(SDL_Renderer* renderer, std::unique_ptr<TextRenderer> text) {
    using R = Result<std::unique_ptr<Painter>>;
    // Checked before construction, so the other methods can rely on both objects and on support
    // for target textures.
    if (!renderer) return R::failure("no renderer given to the painter");
    if (!text) return R::failure("no text renderer given to the painter");
    if (!SDL_RenderTargetSupported(renderer)) return R::failure("the renderer cannot draw into textures");
    return std::unique_ptr<Painter>(new Painter(renderer, std::move(text)));
}

Painter::~Painter() = default;

Result<bool> Painter::ensureTarget(int width, int height) {
    if (target_ && width == targetWidth_ && height == targetHeight_) return true;
    // The old target goes first, so that two full-size textures need not exist side by side.
    target_.reset();
    target_ = Texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!target_) {
        targetWidth_ = targetHeight_ = 0;
        return Result<bool>::failure("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                                     " drawing target: " + SDL_GetError());
    }
    // The finished frame is copied to the window as it is, with no blending against the black
    // behind it.
    SDL_SetTextureBlendMode(target_.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target_.get(), SDL_ScaleModeLinear);
    targetWidth_ = width;
    targetHeight_ = height;
    return true;
}

Painter::PictureEntry* Painter::pictureEntry(const Picture& picture, int width, int height, FrameStats& stats) {
    // The entry is made before the picture is rasterised, and a failure leaves it without a
    // texture. Later frames then find it and draw nothing, so the message is not printed again
    // until the entry has been evicted. The result is never null, but its texture may be.
    auto [it, added] = pictures_.try_emplace(PictureKey{picture.id, width, height});
    PictureEntry& e = it->second;
    e.lastUsed = frame_;
    if (!added) return &e;
    auto image = SvgRasterizer::rasterize(picture.svg, width, height);
    if (!image) {
        std::fprintf(stderr, "pelmo: cannot draw picture '%s' at %dx%d: %s\n", picture.name.c_str(), width, height, image.error().c_str());
        return &e;
    }
    const bool opaque = Texture::toBgra(image.value());
    // Only a picture of some size is worth finding the opaque middle of: it is what covers things.
    const SDL_Rect interior = opaque                                                ? SDL_Rect{0, 0, width, height}
                              : std::int64_t{width} * height >= MIN_OCCLUDER_PIXELS ? Texture::opaqueInterior(image.value())
                                                                                    : SDL_Rect{0, 0, 0, 0};
    auto texture = Texture::uploadBgra(renderer_, image.value());
    if (!texture) {
        std::fprintf(stderr, "pelmo: cannot draw picture '%s' at %dx%d: %s\n", picture.name.c_str(), width, height,
                     texture.error().c_str());
        return &e;
    }
    // Set only once the upload has worked, so `opaque`, `interior` and `bytes` never describe a
    // texture that is not there.
    e.texture = std::move(texture.value());
    e.opaque = opaque;
    e.interior = interior;
    // Four bytes a pixel: 200x100 counts as 80,000. An entry that failed keeps 0, and
    // evictOverBudget() passes it over.
    e.bytes = std::int64_t{width} * height * 4;
    cachedBytes_ += e.bytes;
    ++stats.texturesCreated;
    return &e;
}

SDL_Texture* Painter::textTexture(const TextField& field, int width, int height, FrameStats& stats) {
    // Keyed by the field's address, so a hit also needs the same life token, version and pixel
    // size. Moving the field without changing its size on the target costs no new rendering.
    auto [it, added] = texts_.try_emplace(&field);
    TextEntry& e = it->second;
    e.lastUsed = frame_;
    const std::weak_ptr<int> life = field.lifeToken();
    if (!added && sameOwner(e.life, life) && e.version == field.version() && e.width == width && e.height == height) return e.texture.get();
    // A text of the same pixel size, as a counter's next value, is redrawn into its texture.
    const bool reuse = e.texture && e.width == width && e.height == height;
    // Recorded before rendering, so a text that fails is a hit next time and returns null, without
    // another try until its version or size changes.
    e.life = life;
    e.version = field.version();
    e.width = width;
    e.height = height;
    // Font size and wrap width follow the field's scale on the target.
    const double scale = field.boxHeight > 0 ? height / field.boxHeight : 1;
    auto drawn = text_->renderInto(textImage_, field.text(), field.textStyle(), scale, width, height);
    std::string failure;
    if (!drawn) {
        failure = drawn.error();
    } else {
        Texture::toBgra(textImage_);
        if (reuse) {
            if (SDL_UpdateTexture(e.texture.get(), nullptr, textImage_.pixels.data(), textImage_.stride()) != 0)
                failure = std::string("cannot upload a texture: ") + SDL_GetError();
        } else {
            auto texture = Texture::uploadBgra(renderer_, textImage_);
            if (texture) {
                e.texture = std::move(texture.value());
                // Adds only the difference to the texture being replaced: going from 100x20 to
                // 120x20 adds 9,600 - 8,000 = 1,600 bytes.
                cachedBytes_ += std::int64_t{width} * height * 4 - e.bytes;
                e.bytes = std::int64_t{width} * height * 4;
            } else {
                failure = texture.error();
            }
        }
    }
    if (!failure.empty()) {
        // The old texture would show outdated text, so it is dropped. Its bytes are taken off the
        // total, which must stay the sum over the entries of both caches for eviction to work.
        e.texture.reset();
        cachedBytes_ -= e.bytes;
        e.bytes = 0;
        std::fprintf(stderr, "pelmo: cannot draw text field '%s' (\"%s\"): %s\n", field.name.c_str(), field.text().c_str(),
                     failure.c_str());
        return nullptr;
    }
    ++stats.texturesCreated;
    return e.texture.get();
}

SDL_Texture* Painter::overlayTexture(const PixelOverlay& overlay, FrameStats& stats) {
    // One entry per owner. A new version at the same size is uploaded into the existing texture,
    // and a new size makes a new one. Overlay textures are not counted in cachedBytes_, so the
    // budget does not touch them.
    auto [it, added] = overlays_.try_emplace(overlay.owner);
    OverlayEntry& e = it->second;
    e.lastUsed = frame_;
    if (!added && e.version == overlay.version && e.width == overlay.width && e.height == overlay.height) return e.texture.get();
    // Noted before the upload, so a failed overlay is not tried again until its version or size
    // changes.
    e.version = overlay.version;
    if (!e.texture || e.width != overlay.width || e.height != overlay.height) {
        e.texture =
            Texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, overlay.width, overlay.height));
        e.width = overlay.width;
        e.height = overlay.height;
        if (!e.texture) {
            std::fprintf(stderr, "pelmo: cannot make a %dx%d overlay texture: %s\n", overlay.width, overlay.height, SDL_GetError());
            return nullptr;
        }
        // The pixels are opaque: copied as they are.
        SDL_SetTextureBlendMode(e.texture.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(e.texture.get(), SDL_ScaleModeLinear);
    }
    if (SDL_UpdateTexture(e.texture.get(), nullptr, overlay.pixels, overlay.stride) != 0) {
        std::fprintf(stderr, "pelmo: cannot upload an overlay: %s\n", SDL_GetError());
        e.texture.reset();
        return nullptr;
    }
    ++stats.texturesCreated;
    return e.texture.get();
}

// Must run after the frame's uses are marked. lastUsed never exceeds frame_, so the unsigned
// difference cannot wrap. With 60 idle frames, an entry last used in frame 40 goes at the end of
// frame 100. Each drop takes its bytes off the total before the entry is erased.
void Painter::evictIdle() {
    const auto idle = static_cast<std::uint64_t>(idleFrames_);
    std::erase_if(pictures_, [&](const auto& kv) {
        const bool drop = frame_ - kv.second.lastUsed >= idle;
        if (drop) cachedBytes_ -= kv.second.bytes;
        return drop;
    });
    // A destroyed field's texture can go at once.
    std::erase_if(texts_, [&](const auto& kv) {
        const bool drop = frame_ - kv.second.lastUsed >= idle || kv.second.life.expired();
        if (drop) cachedBytes_ -= kv.second.bytes;
        return drop;
    });
    evictOverBudget();
    // An overlay not drawn this frame has gone or is hidden; its owner's address may be reused.
    std::erase_if(overlays_, [&](const auto& kv) { return kv.second.lastUsed != frame_; });
}

void Painter::evictOverBudget() {
    // Rarely over budget and the caches hold a few hundred entries: a scan for the oldest each
    // time needs no ordering kept per use, which a warm frame would pay for.
    while (cachedBytes_ > cacheBudget_) {
        // Starting from frame_ with a strict comparison leaves out entries used in this frame, so
        // the loop ends even when the visible textures alone exceed the budget. Entries with no
        // bytes are left out because erasing them would bring the total no lower.
        std::uint64_t oldest = frame_;
        auto picture = pictures_.end();
        auto text = texts_.end();
        for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
            if (it->second.bytes > 0 && it->second.lastUsed < oldest) {
                oldest = it->second.lastUsed;
                picture = it;
            }
        // Goes on from the picture scan's `oldest`, so a text is chosen only if it is older than
        // the oldest picture: with a picture last used in frame 7 and a text in frame 5, the text
        // goes. On a tie the picture goes.
        for (auto it = texts_.begin(); it != texts_.end(); ++it)
            if (it->second.bytes > 0 && it->second.lastUsed < oldest) {
                oldest = it->second.lastUsed;
                text = it;
            }
        if (text != texts_.end()) {
            cachedBytes_ -= text->second.bytes;
            texts_.erase(text);
        } else if (picture != pictures_.end()) {
            cachedBytes_ -= picture->second.bytes;
            pictures_.erase(picture);
        } else {
            return;  // all of it is shown this frame
        }
    }
}

Result<bool> Painter::beginFrame(const Rect& area, int targetWidth, int targetHeight) {
    using R = Result<bool>;
    // Later steps divide by the area's width and height, so an empty or non-finite area has to
    // stop here.
    if (area.empty() || !std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.width) || !std::isfinite(area.height))
        return R::failure("the shown area of the stage is empty or not finite");
    if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > MAX_TARGET_SIDE || targetHeight > MAX_TARGET_SIDE)
        return R::failure("drawing target size " + std::to_string(targetWidth) + "x" + std::to_string(targetHeight) + " is outside 1.." +
                          std::to_string(MAX_TARGET_SIDE));
    if (toOutput_) {
        // The renderer's own output is the picture: a new size means it was made anew.
        if (targetWidth != targetWidth_ || targetHeight != targetHeight_) damage_.invalidate();
        targetWidth_ = targetWidth;
        targetHeight_ = targetHeight;
        ++frame_;
        if (SDL_SetRenderTarget(renderer_, nullptr) != 0) return R::failure(std::string("cannot draw into the window: ") + SDL_GetError());
        return true;
    }
    // Read before ensureTarget(), which updates the stored size. A new texture's contents are
    // undefined, so the whole area then has to count as damaged.
    const bool had = target_ && targetWidth == targetWidth_ && targetHeight == targetHeight_;
    PELMO_RETURN_IF_FAILED(ensureTarget(targetWidth, targetHeight));
    if (!had) damage_.invalidate();
    // Counted after the size checks and the target are settled, so a frame refused there does not
    // age the cached textures.
    ++frame_;
    if (SDL_SetRenderTarget(renderer_, target_.get()) != 0) {
        // Copied first, because destroying the target may change SDL's error text.
        const std::string why = SDL_GetError();
        target_.reset();  // made again next frame
        damage_.invalidate();
        return R::failure("cannot draw into the drawing target: " + why);
    }
    return true;
}

SDL_Rect Painter::pixelRect(const Rect& dest, const Rect& area, double sx, double sy) {
    // Snapped to whole pixels, size first, so a picture keeps one size (and one texture) as it moves.
    const long w = std::lround(dest.width * sx);
    const long h = std::lround(dest.height * sy);
    const long x = std::lround((dest.x - area.x) * sx);
    const long y = std::lround((dest.y - area.y) * sy);
    // The zero rectangle means "draw nothing", and callers test for it with dest.w <= 0. The upper
    // bound keeps an extreme zoom from asking for a huge texture.
    if (w <= 0 || h <= 0 || w > MAX_TARGET_SIDE * 4 || h > MAX_TARGET_SIDE * 4) return {0, 0, 0, 0};
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

namespace {

// Edges may touch, so a rectangle contains itself; a clip exactly as large as an opaque picture
// counts as covered.
bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

void Painter::findOccluders(const DrawList& list, const Rect& area) {
    const double sx = targetWidth_ / area.width;
    const double sy = targetHeight_ / area.height;
    const auto& items = list.items();
    // Filled in drawing order, so the indices rise; markHidden() and firstShown() depend on that
    // when they search from the end. Text is left out, and so is anything below full strength,
    // because what lies beneath could show through.
    occluders_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (item.kind == DrawItem::Kind::Text || toByte(item.alpha) != 255) continue;
        const SDL_Rect dest = pixelRect(item.dest, area, sx, sy);
        if (dest.w <= 0 || std::int64_t{dest.w} * dest.h < MIN_OCCLUDER_PIXELS) continue;
        SDL_Rect interior = dest;
        if (item.kind == DrawItem::Kind::Picture) {
            if (!item.picture) continue;
            // Looks only in the cache and never rasterises. A picture not yet cached at this size
            // hides nothing for now, which costs some extra drawing but leaves the image the same.
            auto found = pictures_.find(PictureKey{item.picture->id, dest.w, dest.h});
            if (found == pictures_.end()) continue;
            const PictureEntry* e = &found->second;
            if (!e->texture || e->interior.w <= 0) continue;
            // The interior is stored relative to the picture: one at (10, 10) in a picture drawn
            // at (100, 50) covers the target from (110, 60).
            interior = {dest.x + e->interior.x, dest.y + e->interior.y, e->interior.w, e->interior.h};
        }
        occluders_.push_back({i, interior});
    }
}

void Painter::markHidden(const DrawList& list, const Rect& area) {
    const double sx = targetWidth_ / area.width;
    const double sy = targetHeight_ / area.height;
    const auto& items = list.items();
    // One flag per list item, at the same index, as damage_.update() receives it next to the list.
    hidden_.assign(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SDL_Rect dest = pixelRect(items[i].dest, area, sx, sy);
        // Only items drawn later can cover this one, so the search from the top stops at the first
        // occluder with an index of i or lower. A single occluder must cover the whole item; two
        // that cover it together do not count.
        for (std::size_t k = occluders_.size(); k-- > 0 && occluders_[k].index > i;)
            if (contains(occluders_[k].interior, dest)) {
                hidden_[i] = 1;
                break;
            }
    }
}

// Finds the topmost item that alone fills the clip; what was drawn before it cannot be seen there.
// Its own index is returned because it still has to be drawn. Index 0 is also the answer when
// nothing covers the clip, so `covered` tells the two cases apart.
std::size_t Painter::firstShown(const SDL_Rect& clip, bool& covered) const {
    for (std::size_t k = occluders_.size(); k-- > 0;)
        if (contains(occluders_[k].interior, clip)) {
            covered = true;
            return occluders_[k].index;
        }
    covered = false;
    return 0;
}

void Painter::drawRegion(const DrawList& list, std::span<const PixelOverlay> overlays, const Rect& area, const SDL_Rect& clip,
                         FrameStats& stats) {
    bool covered = false;
    const std::size_t first = firstShown(clip, covered);
    // The target still holds the previous frame, so anything left uncovered has to be painted
    // black first or old pixels would show through gaps and translucent items.
    if (!covered) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer_, &clip);
    }

    const double sx = targetWidth_ / area.width;
    const double sy = targetHeight_ / area.height;
    auto visiblePart = [&](const SDL_Rect& r) -> std::int64_t {
        const long cw = std::min<long>(r.x + r.w, clip.x + clip.w) - std::max<long>(r.x, clip.x);
        const long ch = std::min<long>(r.y + r.h, clip.y + clip.h) - std::max<long>(r.y, clip.y);
        // Both sides are tested because two negative ones would multiply to a positive area. A
        // rectangle from x = 90 to 110 in a clip ending at 100 counts 10 pixels across.
        return cw > 0 && ch > 0 ? static_cast<std::int64_t>(cw) * ch : 0;
    };
    const auto& items = list.items();
    for (std::size_t i = first; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const SDL_Rect dest = pixelRect(item.dest, area, sx, sy);
        if (dest.w <= 0) continue;
        const std::int64_t shown = visiblePart(dest);
        // Skipped before any texture is asked for, so an item outside the clip is neither
        // rasterised nor rendered.
        if (shown == 0) continue;
        const Uint8 alpha = toByte(item.alpha);
        if (alpha == 0) continue;
        const Uint8 tr = toByte(item.tint.r), tg = toByte(item.tint.g), tb = toByte(item.tint.b);

        if (item.kind == DrawItem::Kind::Solid) {
            const unsigned c = item.color;
            SDL_SetRenderDrawBlendMode(renderer_, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            // Each colour channel is scaled by the tint: 200 with a tint of 128 gives 25,600 / 255
            // = 100, and a tint of 255 changes nothing.
            SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(((c >> 16) & 0xFF) * tr / 255),
                                   static_cast<Uint8>(((c >> 8) & 0xFF) * tg / 255), static_cast<Uint8>((c & 0xFF) * tb / 255), alpha);
            SDL_RenderFillRect(renderer_, &dest);
        } else {
            SDL_Texture* t = nullptr;
            bool opaque = false;
            if (item.kind == DrawItem::Kind::Picture && item.picture) {
                const PictureEntry* e = pictureEntry(*item.picture, dest.w, dest.h, stats);
                t = e->texture.get();
                opaque = e->opaque;
            } else if (item.kind == DrawItem::Kind::Text && item.text) {
                t = textTexture(*item.text, dest.w, dest.h, stats);
            }
            if (!t) continue;
            // An opaque picture at full strength is copied: the same pixels as blending it, for
            // far less work on a software renderer.
            SDL_SetTextureBlendMode(t, opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            // These settings stay on a cached texture, and several items may share one, so all of
            // them are set before each copy.
            SDL_SetTextureAlphaMod(t, alpha);
            SDL_SetTextureColorMod(t, tr, tg, tb);
            SDL_SetTextureScaleMode(t, item.smoothing ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            SDL_RenderCopy(renderer_, t, nullptr, &dest);
        }
        ++stats.quads;
        stats.filledPixels += shown;
    }
    // Overlays come after every list item and so lie on top, in the order given. Their textures
    // keep the overlay's own pixel size and are stretched to `dest`, so a change of scale needs no
    // new upload.
    for (const PixelOverlay& o : overlays) {
        if (!o.pixels || o.width <= 0 || o.height <= 0 || o.dest.empty()) continue;
        const SDL_Rect dest{static_cast<int>(std::lround((o.dest.x - area.x) * sx)),
                            static_cast<int>(std::lround((o.dest.y - area.y) * sy)), static_cast<int>(std::lround(o.dest.width * sx)),
                            static_cast<int>(std::lround(o.dest.height * sy))};
        if (dest.w <= 0 || dest.h <= 0) continue;
        const std::int64_t shown = visiblePart(dest);
        if (shown == 0) continue;
        SDL_Texture* t = overlayTexture(o, stats);
        if (!t) continue;
        SDL_RenderCopy(renderer_, t, nullptr, &dest);
        ++stats.quads;
        stats.filledPixels += shown;
    }
}

void Painter::endFrame() {
    // The last damage rectangle would otherwise still limit what copyToOutput() and the next frame
    // draw.
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (!toOutput_) SDL_SetRenderTarget(renderer_, nullptr);
    // Comes last, since textures not marked by drawRegion() or keepCached() may be destroyed here.
    evictIdle();
}

Result<FrameStats> Painter::draw(const DrawList& list, const Rect& area, int targetWidth, int targetHeight,
                                 std::span<const PixelOverlay> overlays) {
    PELMO_RETURN_IF_FAILED(beginFrame(area, targetWidth, targetHeight));
    // A whole frame leaves the picture as the next damaged frame expects it only if that one
    // compares with this frame's list: it starts from the whole area instead.
    damage_.invalidate();
    FrameStats stats;
    findOccluders(list, area);
    // The clip is the whole target, so no clip rectangle has to be set on the renderer.
    const SDL_Rect all{0, 0, targetWidth_, targetHeight_};
    drawRegion(list, overlays, area, all, stats);
    keepCached(list, overlays, area);  // what an opaque picture hid is still on the screen
    stats.damagedPixels = static_cast<std::int64_t>(targetWidth_) * targetHeight_;
    damaged_.clear();
    damaged_.push_back(all);
    endFrame();
    return stats;
}

Result<FrameStats> Painter::drawDamaged(const DrawList& list, const Rect& area, int targetWidth, int targetHeight,
                                        std::span<const PixelOverlay> overlays) {
    PELMO_RETURN_IF_FAILED(beginFrame(area, targetWidth, targetHeight));
    // Uses the same tests for pixels and size as drawRegion(), so an overlay with nothing to show
    // is no layer, and one that loses its pixels is compared as gone.
    layers_.clear();
    for (const PixelOverlay& o : overlays)
        if (o.pixels && o.width > 0 && o.height > 0) layers_.push_back({o.owner, o.version, o.dest});
    FrameStats stats;
    // The order is fixed: markHidden() reads the occluders and damage_.update() reads the flags. A
    // frame that failed in beginFrame() does not get this far, so its list is not recorded as
    // shown.
    findOccluders(list, area);
    markHidden(list, area);
    // A change wholly under an opaque picture that stays shows nowhere: it damages nothing.
    damage_.update(list, layers_, hidden_);

    damaged_.clear();
    const double sx = targetWidth_ / area.width;
    const double sy = targetHeight_ / area.height;
    for (const Rect& r : damage_.rects()) {
        // Out to whole pixels and one more each side: an item's snapped rectangle may reach half a
        // pixel beyond its exact one.
        const int l = std::max(0, static_cast<int>(std::floor((r.x - area.x) * sx)) - 1);
        const int t = std::max(0, static_cast<int>(std::floor((r.y - area.y) * sy)) - 1);
        const int rr = std::min(targetWidth_, static_cast<int>(std::ceil((r.right() - area.x) * sx)) + 1);
        const int b = std::min(targetHeight_, static_cast<int>(std::ceil((r.bottom() - area.y) * sy)) + 1);
        // Clamping to the target leaves nothing of a change that lies wholly outside it.
        if (rr <= l || b <= t) continue;
        // At scale 1 with area.x at 0, a change from 10.2 to 20.7 gives l = 9 and rr = 22, a clip
        // 13 pixels wide.
        const SDL_Rect clip{l, t, rr - l, b - t};
        damaged_.push_back(clip);
        // drawRegion() draws items at their full size, so this clip is what keeps them from
        // painting over pixels outside the damage.
        SDL_RenderSetClipRect(renderer_, &clip);
        drawRegion(list, overlays, area, clip, stats);
        stats.damagedPixels += static_cast<std::int64_t>(clip.w) * clip.h;
    }
    // What was not redrawn is still shown: its textures stay in the caches.
    keepCached(list, overlays, area);
    endFrame();
    return stats;
}

// Marks existing entries as used in this frame and creates none. It has to run before endFrame(),
// which drops overlays not marked in the current frame. Items outside the target are marked too,
// so their textures are ready when they come back into view.
void Painter::keepCached(const DrawList& list, std::span<const PixelOverlay> overlays, const Rect& area) {
    const double sx = targetWidth_ / area.width;
    const double sy = targetHeight_ / area.height;
    for (const DrawItem& item : list.items()) {
        if (item.kind == DrawItem::Kind::Picture && item.picture) {
            const SDL_Rect dest = pixelRect(item.dest, area, sx, sy);
            if (dest.w <= 0) continue;
            // The key needs the same snapped size as in drawRegion(); a texture left from another
            // zoom is not marked and ages out.
            auto it = pictures_.find(PictureKey{item.picture->id, dest.w, dest.h});
            if (it != pictures_.end()) it->second.lastUsed = frame_;
        } else if (item.kind == DrawItem::Kind::Text && item.text) {
            auto it = texts_.find(item.text);
            if (it != texts_.end()) it->second.lastUsed = frame_;
        }
    }
    for (const PixelOverlay& o : overlays) {
        auto it = overlays_.find(o.owner);
        if (it != overlays_.end()) it->second.lastUsed = frame_;
    }
}

SDL_Rect Painter::letterbox(int targetWidth, int targetHeight, int outputWidth, int outputHeight) {
    if (targetWidth <= 0 || targetHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return {0, 0, 0, 0};
    // The smaller ratio fits both sides: 800x600 in 1920x1080 has ratios 2.4 and 1.8, so it
    // becomes 1440x1080 at x = 240, y = 0.
    const double scale = std::min(static_cast<double>(outputWidth) / targetWidth, static_cast<double>(outputHeight) / targetHeight);
    const int w = static_cast<int>(std::lround(targetWidth * scale));
    const int h = static_cast<int>(std::lround(targetHeight * scale));
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

Result<bool> Painter::copyToOutput() {
    if (toOutput_) return true;  // the output is the picture
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The copy below leaves the bars beside the picture untouched, so the whole window is made
    // black first.
    SDL_RenderClear(renderer_);
    if (!target_) return true;  // nothing drawn yet: a black window
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0)
        return Result<bool>::failure(std::string("cannot read the window's size: ") + SDL_GetError());
    const SDL_Rect dest = letterbox(targetWidth_, targetHeight_, ow, oh);
    if (dest.w <= 0 || dest.h <= 0) return true;  // a minimised window
    if (SDL_RenderCopy(renderer_, target_.get(), nullptr, &dest) != 0)
        return Result<bool>::failure(std::string("cannot copy the frame to the window: ") + SDL_GetError());
    return true;
}

Result<bool> Painter::present() {
    auto copied = copyToOutput();
    // Presented even when the copy failed; the caller still gets that error.
    SDL_RenderPresent(renderer_);
    return copied;
}

// Reading back a single pixel makes the renderer carry out the drawing queued so far, and the
// value is thrown away. Without a target texture the null pointer selects the renderer's own
// output.
void Painter::finish() {
    if (!target_ && !toOutput_) return;
    SDL_SetRenderTarget(renderer_, target_.get());
    Uint8 px[4];
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, px, 4);
    SDL_SetRenderTarget(renderer_, nullptr);
}

Result<RgbaImage> Painter::readPixels() {
    using R = Result<RgbaImage>;
    // When drawing to the output there is no texture to test, so a width above 0 shows that
    // beginFrame() has accepted a size.
    if (!target_ && !(toOutput_ && targetWidth_ > 0)) return R::failure("nothing has been drawn yet");
    RgbaImage out(targetWidth_, targetHeight_);
    SDL_SetRenderTarget(renderer_, target_.get());
    // RGBA32 means the bytes R, G, B, A in that order on either endianness, which puts alpha at
    // every fourth byte from index 3.
    const int read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), out.stride());
    SDL_SetRenderTarget(renderer_, nullptr);
    if (read != 0) return R::failure(std::string("cannot read the drawn frame back: ") + SDL_GetError());
    // The window has no alpha; what was drawn is opaque whatever the renderer keeps there.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return out;
}

Result<Bytes> Painter::screenshotPng() {
    auto pixels = readPixels();
    PELMO_RETURN_IF_FAILED(pixels);
    return PngEncoder::encode(pixels.value());
}

}  // namespace pelmo
