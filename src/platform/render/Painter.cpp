/*
 * Draws a list of pictures, text fields and solid rectangles, with pixel overlays on top, onto a
 * canvas, either whole or only where something changed. Both ways run beginFrame, which places the
 * items in pixels and finds the covers, then cut the area to redraw into pieces, draw each with
 * drawPiece, mark what is still shown as used and finish with endFrame. The vectors filled by
 * beginFrame are shared by these steps and hold for one frame. Textures live in cache_, while
 * fields_ remembers which text entry each field holds. Helper threads only rasterise pictures;
 * cache and canvas are used on the calling thread.
 */
#include "platform/render/Painter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/display/Bitmap.h"
#include "platform/display/TextField.h"
#include "platform/render/DrawNotice.h"
#include "platform/render/PixmanCanvas.h"
#include "platform/render/SdlCanvas.h"
#include "platform/render/SvgRasterizer.h"

namespace pelmo {

namespace {

Uint8 toByte(double v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Compares the control blocks rather than the objects, which also works once either owner is gone.
// Two empty pointers count as the same owner.
bool sameOwner(const std::weak_ptr<int>& a, const std::weak_ptr<int>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// FNV-1a over what decides a text's pixels.
class TextHash {
public:
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001B3ull;
    }
    // Hashes the raw bytes of the object, so it suits only types without padding or pointers,
    // where equal values have equal bytes.
    template <typename T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

// Whatever in the style changes the pixels has to be added here, or two different looks would
// share one key. A chance collision is caught in textTexture, which compares the text and style
// themselves.
std::uint64_t hashOf(const std::string& text, const TextStyle& s) {
    TextHash h;
    h.add(text.data(), text.size());
    h.add(s.size);
    h.add(s.color);
    h.add(s.bold);
    h.add(s.align);
    h.add(s.wrap);
    h.add(s.leading);
    h.add(s.shrink);
    h.add(s.outline);
    h.add(s.outlineColor);
    return h.value();
}

// Pixels that the two rectangles share, counted in 64 bits so that large sides do not overflow the
// product. Callers skip an item when this is 0.
std::int64_t overlap(const SDL_Rect& r, const SDL_Rect& clip) {
    const SDL_Rect o = Occlusion::intersect(r, clip);
    return std::int64_t{o.w} * o.h;
}

void tellPicture(NoticeSink& notices, const std::string& name, int width, int height, const std::string& why) {
    notices.notice(Notice::of(DrawNotice::pictureNotDrawn, name,
                              "cannot draw picture '" + name + "' at " + std::to_string(width) + "x" + std::to_string(height) + ": " + why));
}

}  // namespace

Result<std::unique_ptr<Painter>> Painter::create(std::unique_ptr<Canvas> canvas) {
    auto text = TextRenderer::create();
    PELMO_RETURN_IF_FAILED(text);
    return create(std::move(canvas), std::move(text.value()));
}

// The other create functions end here, so a painter has both a canvas and a text renderer, and no
// other method checks them for null.
Result<std::unique_ptr<Painter>> Painter::create(std::unique_ptr<Canvas> canvas, std::unique_ptr<TextRenderer> text) {
    using R = Result<std::unique_ptr<Painter>>;
    if (!canvas) return R::failure("no canvas given to the painter");
    if (!text) return R::failure("no text renderer given to the painter");
    return std::unique_ptr<Painter>(new Painter(std::move(canvas), std::move(text)));
}

Result<std::unique_ptr<Painter>> Painter::create(SDL_Renderer* renderer) {
    auto canvas = SdlCanvas::create(renderer);
    PELMO_RETURN_IF_FAILED(canvas);
    return create(std::move(canvas.value()));
}

Result<std::unique_ptr<Painter>> Painter::createSoftware() {
    return create(PixmanCanvas::create());
}

Painter::Painter(std::unique_ptr<Canvas> canvas, std::unique_ptr<TextRenderer> text) : canvas_(std::move(canvas)), text_(std::move(text)) {
    cache_.setIdleFrames(DEFAULT_IDLE_FRAMES);
    cache_.setBudget(DEFAULT_CACHE_BYTES);
}

Painter::~Painter() = default;

bool Painter::hasCachedText(const TextField& field) const {
    auto it = fields_.find(&field);
    return it != fields_.end() && it->second.holds && cache_.peek(it->second.key) != nullptr;
}

// Runs on several threads at once when called from rasteriseMissing, so it changes no member of
// the painter: notices, canvas and cache are left to keepPicture. A failure travels back in
// r.image.
Painter::Rasterised Painter::rasterise(const Picture& picture, int width, int height) {
    Rasterised r;
    r.image = SvgRasterizer::rasterizePremultiplied(picture.svg, width, height);
    if (!r.image) return r;
    const ArgbImage& image = r.image.value();
    r.opaque = Occlusion::allOpaque(image);
    // A wholly opaque image needs no scan: both its bounds and its interior are the full
    // rectangle.
    r.bounds = r.opaque ? SDL_Rect{0, 0, width, height} : Occlusion::visibleBounds(image);
    // Only a picture of some size is worth finding the opaque middle of: it is what covers things.
    r.interior = r.opaque                                              ? SDL_Rect{0, 0, width, height}
                 : std::int64_t{width} * height >= MIN_OCCLUDER_PIXELS ? Occlusion::opaqueInterior(image)
                                                                       : SDL_Rect{0, 0, 0, 0};
    return r;
}

// Never returns null, but the entry's texture is null when the picture could not be made. The key
// holds the size in pixels, so one picture shown at two sizes has two entries.
TextureCache::Entry* Painter::pictureEntry(const Picture& picture, int width, int height, FrameStats& stats) {
    if (TextureCache::Entry* e = cache_.use(TextureCache::pictureKey(picture.id, width, height))) return e;
    return keepPicture(picture, width, height, rasterise(picture, width, height), stats);
}

TextureCache::Entry* Painter::keepPicture(const Picture& picture, int width, int height, Rasterised&& r, FrameStats& stats) {
    const TextureCache::Key key = TextureCache::pictureKey(picture.id, width, height);
    // A failure is cached too, as an entry without a texture: later frames find it and neither
    // rasterise the picture again nor repeat the notice for as long as the entry stays.
    if (!r.image) {
        tellPicture(*notices_, picture.name, width, height, r.image.error());
        return &cache_.put(key, nullptr);
    }
    auto texture = canvas_->picture(std::move(r.image.value()), r.opaque, r.interior);
    if (!texture) {
        tellPicture(*notices_, picture.name, width, height, texture.error());
        return &cache_.put(key, nullptr);
    }
    TextureCache::Entry& e = cache_.put(key, std::move(texture.value()));
    e.bounds = r.bounds;
    e.opaque = r.opaque;
    e.interior = r.interior;
    ++stats.texturesCreated;
    return &e;
}

// Makes the pictures beginFrame found missing ahead of drawing, on several threads, when there are
// enough of them to pay for it. Otherwise it returns early and pictureEntry makes each one when
// drawPiece reaches it.
void Painter::rasteriseMissing(FrameStats& stats) {
    // What a cover known already hides is left to be made when it shows, as before.
    Occlusion::markHidden(drawn_, covers_, hidden_);
    std::int64_t pixels = 0;
    std::size_t wanted = 0;
    // Packs the wanted jobs to the front of the same vector; wanted never passes m, so no job is
    // overwritten before it is read. Jobs A, B (hidden), A again at the same size and C leave A
    // and C.
    for (std::size_t m = 0; m < missing_.size(); ++m) {
        const Missing& job = missing_[m];
        bool again = false;
        for (std::size_t k = 0; k < wanted && !again; ++k)
            again = missing_[k].picture->id == job.picture->id && missing_[k].width == job.width && missing_[k].height == job.height;
        if (hidden_[job.item] || again) continue;
        missing_[wanted++] = job;
        pixels += std::int64_t{job.width} * job.height;
    }
    missing_.resize(wanted);
    if (missing_.size() < 2 || pixels < MIN_POOLED_PIXELS) return;

    std::vector<Rasterised> made(missing_.size());
    std::atomic<std::size_t> next{0};
    // The shared counter hands each index to one thread, so no two threads write the same element
    // of made and no lock is needed.
    auto work = [&] {
        for (std::size_t j; (j = next.fetch_add(1)) < missing_.size();)
            made[j] = rasterise(*missing_[j].picture, missing_[j].width, missing_[j].height);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One less than the number of workers, as this thread works too: three jobs, with cores and
    // RASTER_THREADS above that, start two helpers. hardware_concurrency may report 0, and without
    // the max above the subtraction would wrap around.
    const std::size_t helpers = std::min<std::size_t>({static_cast<std::size_t>(RASTER_THREADS), cores, missing_.size()}) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had: this one makes the rest.
    }
    work();
    // The helpers use made, next and work on this stack frame, so they must all be joined before
    // the results are read or the function returns.
    for (std::thread& t : pool) t.join();

    for (std::size_t j = 0; j < missing_.size(); ++j)
        keepPicture(*missing_[j].picture, missing_[j].width, missing_[j].height, std::move(made[j]), stats);
}

// Gives up the field's share in its cache entry. Calling it twice is harmless, as holds is cleared
// first; f.key is left as it was, and textTexture still needs it afterwards.
void Painter::release(FieldText& f) {
    if (!f.holds) return;
    f.holds = false;
    // Only the entry it was counted in: an entry made again since under the same key counts anew.
    if (TextureCache::Entry* e = cache_.find(f.key); e && e->users > 0) --e->users;
}

// Finds or makes the texture of a field's text in three steps, cheapest first: the entry the field
// already holds, if version and size are unchanged; an entry with the same text and style, shared
// between fields through its users count; new pixels, drawn into the field's old texture if nobody
// else shows it. Returns null when the text could not be drawn. That result is cached as well, so
// the same version and size are not tried again while the entry lives.
CanvasTexture* Painter::textTexture(const TextField& field, int width, int height, FrameStats& stats) {
    auto [it, added] = fields_.try_emplace(&field);
    FieldText& f = it->second;
    f.lastUsed = cache_.frame();
    const std::weak_ptr<int> life = field.lifeToken();
    if (!added && !sameOwner(f.life, life)) {
        // Released before the reset, which forgets the key: the old entry would otherwise keep
        // counting a user that is gone.
        release(f);  // another field where a destroyed one was
        f = FieldText{};
        f.lastUsed = cache_.frame();
    }
    f.life = life;
    // The usual case from frame to frame, without hashing the text. If the entry has left the
    // cache meanwhile, the steps below make it again.
    if (f.holds && f.version == field.version() && f.width == width && f.height == height)
        if (TextureCache::Entry* e = cache_.use(f.key)) return e->texture.get();

    const std::string& text = field.text();
    const TextStyle& style = field.textStyle();
    const TextureCache::Key key = TextureCache::textKey(hashOf(text, style), width, height);
    f.version = field.version();
    f.width = width;
    f.height = height;
    // The key holds only a hash of the text and style, so both are compared before the entry is
    // trusted to show them.
    if (TextureCache::Entry* e = cache_.use(key); e && e->text == text && e->style == style) {
        // Shown already, by this field or another: nothing to draw.
        if (!(f.holds && f.key == key)) {
            // A field counts once per entry it holds. When only the version moved and the key is
            // the same, this block is skipped, or the field would be counted twice.
            release(f);
            ++e->users;
            f.key = key;
            f.holds = true;
        }
        return e->texture.get();
    }

    // New pixels. A texture no other field shows is redrawn with them rather than made anew,
    // under its new key.
    TextureCache::Entry* e = nullptr;
    // A field showing a text for the first time has it drawn whole, as SDL2_ttf draws it; one whose
    // text changes (a counter) has it set from glyphs, which then stay for its next values.
    const bool changing = f.holds;
    if (f.holds) {
        const TextureCache::Entry* old = cache_.peek(f.key);
        // At most this field uses the old entry, so it can be taken over. With an unchanged key
        // there is nothing to move the entry to.
        const bool alone = old && old->users <= 1 && !(f.key == key);
        release(f);
        if (alone) e = &cache_.rekey(f.key, key);
    }
    // The texture is taken out of its entry and offered to the canvas, which may hand back the
    // same one or another. had is only compared with the result further down, never dereferenced.
    std::unique_ptr<CanvasTexture> reuse = e ? std::move(e->texture) : nullptr;
    const CanvasTexture* had = reuse.get();
    // Font size and wrap width follow the field's scale on the target.
    const double scale = field.boxHeight > 0 ? height / field.boxHeight : 1;
    TextPixels pixels;
    pixels.width = width;
    pixels.height = height;
    Result<bool> drawn = true;
    // An outline has a colour of its own, so that text needs full RGBA pixels. Plain text has a
    // single colour, and one coverage byte per pixel is enough.
    if (style.outline > 0) {
        drawn = text_->renderInto(textImage_, text, style, scale, width, height, changing);
        pixels.rgba = &textImage_;
    } else {
        drawn = text_->renderCoverage(coverage_, text, style, scale, width, height, changing);
        pixels.coverage = coverage_.data();
        pixels.colour = style.color;
    }
    std::string failure;
    std::unique_ptr<CanvasTexture> texture;
    SDL_Rect bounds{0, 0, 0, 0};
    if (!drawn) {
        failure = drawn.error();
    } else if (auto made = canvas_->text(pixels, std::move(reuse))) {
        texture = std::move(made.value());
        // Coverage bytes lie next to each other in rows of width bytes; in the RGBA image alpha is
        // the fourth byte of each pixel, hence the offset of 3 and the step of 4.
        bounds = pixels.coverage ? Occlusion::visibleBounds(coverage_.data(), width, height, 1, static_cast<std::size_t>(width))
                                 : Occlusion::visibleBounds(textImage_.pixels.data() + 3, width, height, 4, textImage_.stride());
    } else {
        failure = made.error();
    }
    if (e) {
        e->texture = std::move(texture);
        cache_.recount(*e);
    } else {
        e = &cache_.put(key, std::move(texture));
    }
    e->bounds = bounds;
    e->text = text;
    e->style = style;
    // Set rather than raised: the entry is new or was taken over after release, so this field is
    // its one user.
    e->users = 1;
    f.key = key;
    f.holds = true;
    if (!failure.empty()) {
        notices_->notice(Notice::of(DrawNotice::textNotDrawn, field.name,
                                    "cannot draw text field '" + field.name + "' (\"" + text + "\"): " + failure));
        return nullptr;
    }
    // The same pointer coming back means the old texture was redrawn; any other one counts as
    // created.
    ++(had && e->texture.get() == had ? stats.textsRedrawn : stats.texturesCreated);
    return e->texture.get();
}

SDL_Rect Painter::overlayRect(const PixelOverlay& o, const Rect& area) const {
    return {static_cast<int>(std::lround((o.dest.x - area.x) * sx_)), static_cast<int>(std::lround((o.dest.y - area.y) * sy_)),
            static_cast<int>(std::lround(o.dest.width * sx_)), static_cast<int>(std::lround(o.dest.height * sy_))};
}

// Overlays are keyed by owner alone, so a new version replaces the old pixels instead of adding an
// entry.
CanvasTexture* Painter::overlayTexture(const PixelOverlay& overlay, FrameStats& stats) {
    const TextureCache::Key key = TextureCache::overlayKey(overlay.owner);
    TextureCache::Entry* e = cache_.use(key);
    if (e && e->texture && e->version == overlay.version) return e->texture.get();
    std::unique_ptr<CanvasTexture> reuse = e ? std::move(e->texture) : nullptr;
    auto made = canvas_->overlay(overlay, std::move(reuse));
    if (!made) {
        notices_->notice(Notice::of(DrawNotice::overlayNotDrawn, "", "cannot draw an overlay: " + made.error()));
        // The entry's texture was already moved out, so nothing usable is left in it. With the
        // entry gone, the overlay is tried again the next time it is drawn.
        if (e) cache_.erase(key);
        return nullptr;
    }
    if (e) {
        e->texture = std::move(made.value());
        cache_.recount(*e);
    } else {
        e = &cache_.put(key, std::move(made.value()));
    }
    e->version = overlay.version;
    ++stats.texturesCreated;
    return e->texture.get();
}

// Checks the sizes, starts the canvas, then places every item and finds the covers. The order
// matters: the scale comes before the placing, and the covers need placed_ filled for all items.
// On failure the caller must not go on to draw or end the frame.
Result<bool> Painter::beginFrame(const DrawList& list, const Rect& area, int targetWidth, int targetHeight, FrameStats& stats) {
    using R = Result<bool>;
    if (area.empty() || !std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.width) || !std::isfinite(area.height))
        return R::failure("the shown area of the stage is empty or not finite");
    if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > MAX_TARGET_SIDE || targetHeight > MAX_TARGET_SIDE)
        return R::failure("drawing target size " + std::to_string(targetWidth) + "x" + std::to_string(targetHeight) + " is outside 1.." +
                          std::to_string(MAX_TARGET_SIDE));
    auto kept = canvas_->begin(targetWidth, targetHeight);
    // Without the previous frame's pixels a partial redraw has nothing to build on, so after a
    // failure or a target that was not kept, the damage tracking starts over.
    if (!kept) {
        damage_.invalidate();
        return Failure{kept.error()};
    }
    if (!kept.value()) damage_.invalidate();
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;
    // Target pixels per stage unit: 1920 pixels over an area 960 wide give 2.
    sx_ = targetWidth_ / area.width;
    sy_ = targetHeight_ / area.height;
    cache_.nextFrame();

    const auto& items = list.items();
    placed_.clear();
    drawn_.clear();
    drawnOnStage_.clear();
    missing_.clear();
    const SDL_Rect target{0, 0, targetWidth_, targetHeight_};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const SDL_Rect dest = pixelRect(item.dest, area, sx_, sy_);
        Placed p{dest, dest, toByte(item.alpha), Rgb8{toByte(item.tint.r), toByte(item.tint.g), toByte(item.tint.b)}};
        // Where a texture is known, the item shows only where its pixels are not wholly transparent.
        const TextureCache::Entry* e = nullptr;
        // pixelRect returns either a full rectangle or all zeros, so testing the width covers the
        // height too. An item with alpha 0 draws nothing and asks for no texture.
        if (dest.w > 0 && p.alpha > 0) {
            if (item.kind == DrawItem::Kind::Picture && item.picture) {
                e = cache_.peek(TextureCache::pictureKey(item.picture->id, dest.w, dest.h));
                // Pictures wholly off the target are not queued; they are made only if they come
                // into view.
                if (!e && overlap(dest, target) > 0) missing_.push_back({i, item.picture, dest.w, dest.h});
            } else if (item.kind == DrawItem::Kind::Text && item.text) {
                // Called for its effect: the text is brought up to date now, so that its bounds
                // are known while placing. drawPiece then finds it in the cache.
                textTexture(*item.text, dest.w, dest.h, stats);
                if (auto it = fields_.find(item.text); it != fields_.end() && it->second.holds) e = cache_.peek(it->second.key);
            }
        }
        // Bounds are relative to the texture's corner: an item at (100, 50) with bounds (4, 2, 20,
        // 10) draws in (104, 52, 20, 10). An entry without a texture draws nothing. With no entry
        // yet, drawn stays the whole of dest.
        if (e) p.drawn = e->texture ? SDL_Rect{dest.x + e->bounds.x, dest.y + e->bounds.y, e->bounds.w, e->bounds.h} : SDL_Rect{0, 0, 0, 0};
        placed_.push_back(p);
        drawn_.push_back(p.drawn);
        // Back in stage units, which is what the damage tracking compares between frames.
        drawnOnStage_.push_back(p.drawn.w > 0 ? Rect{area.x + p.drawn.x / sx_, area.y + p.drawn.y / sy_, p.drawn.w / sx_, p.drawn.h / sy_}
                                              : Rect{});
    }
    findCovers(list);
    // Made before the frame is drawn, where it finds them; the frame places and hides its items as
    // it would have without them, so it draws the same.
    if (!missing_.empty()) rasteriseMissing(stats);
    return true;
}

SDL_Rect Painter::pixelRect(const Rect& dest, const Rect& area, double sx, double sy) {
    // Snapped to whole pixels, size first, so a picture keeps one size (and one texture) as it moves.
    const long w = std::lround(dest.width * sx);
    const long h = std::lround(dest.height * sy);
    const long x = std::lround((dest.x - area.x) * sx);
    const long y = std::lround((dest.y - area.y) * sy);
    // Zeros mean that the item is not drawn: it is too small for a pixel, or beyond four times the
    // largest target side.
    if (w <= 0 || h <= 0 || w > MAX_TARGET_SIDE * 4 || h > MAX_TARGET_SIDE * 4) return {0, 0, 0, 0};
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

// Collects the items that hide what lies under them, in drawing order. Solids count with their
// whole rectangle, pictures with the opaque interior found when they were rasterised. A picture
// not yet in the cache covers nothing in this frame, even if rasteriseMissing makes it right
// afterwards.
void Painter::findCovers(const DrawList& list) {
    const auto& items = list.items();
    covers_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const Placed& p = placed_[i];
        // The test is on the rounded byte, the same one the canvas is given, so an alpha of 0.999
        // becomes 255 and counts as full strength.
        if (item.kind == DrawItem::Kind::Text || p.alpha != 255) continue;
        if (p.dest.w <= 0 || std::int64_t{p.dest.w} * p.dest.h < MIN_OCCLUDER_PIXELS) continue;
        SDL_Rect interior = p.dest;
        if (item.kind == DrawItem::Kind::Picture) {
            if (!item.picture) continue;
            const TextureCache::Entry* e = cache_.peek(TextureCache::pictureKey(item.picture->id, p.dest.w, p.dest.h));
            if (!e || !e->texture || e->interior.w <= 0) continue;
            // The interior is relative to the texture, so it moves along with the item.
            interior = {p.dest.x + e->interior.x, p.dest.y + e->interior.y, e->interior.w, e->interior.h};
        }
        covers_.push_back({i, interior});
    }
}

// Draws all that shows in one piece, bottom to top: the black ground unless a cover lies over the
// whole piece, the items from piece.first on, then the overlays. Needs the vectors that beginFrame
// filled for this same list.
void Painter::drawPiece(const DrawList& list, std::span<const PixelOverlay> overlays, const Rect& area, const Occlusion::Piece& piece,
                        FrameStats& stats) {
    const SDL_Rect& clip = piece.rect;
    // Set before anything is drawn, because the calls below pass whole item rectangles and rely on
    // the clip to stay inside the piece.
    canvas_->clip(clip);
    if (!piece.covered) canvas_->fill(clip, Rgb8{0, 0, 0}, 255);

    const auto& items = list.items();
    for (std::size_t i = piece.first; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const Placed& p = placed_[i];
        if (p.drawn.w <= 0 || p.alpha == 0) continue;
        const std::int64_t shown = overlap(p.drawn, clip);
        if (shown == 0) continue;
        if (item.kind == DrawItem::Kind::Solid) {
            const unsigned c = item.color;
            // Each channel is scaled by its tint byte and rounded down: 200 with a tint of 128
            // gives 25600 / 255, so 100. Bits above the lowest 24 are ignored; opacity comes from
            // p.alpha alone.
            const Rgb8 colour{static_cast<std::uint8_t>(((c >> 16) & 0xFF) * p.tint.r / 255),
                              static_cast<std::uint8_t>(((c >> 8) & 0xFF) * p.tint.g / 255),
                              static_cast<std::uint8_t>((c & 0xFF) * p.tint.b / 255)};
            canvas_->fill(p.dest, colour, p.alpha);
        } else {
            CanvasTexture* t = nullptr;
            if (item.kind == DrawItem::Kind::Picture && item.picture) {
                // The entry is there even for a picture that failed; its texture is then null and
                // the item is skipped below.
                t = pictureEntry(*item.picture, p.dest.w, p.dest.h, stats)->texture.get();
            } else if (item.kind == DrawItem::Kind::Text && item.text) {
                t = textTexture(*item.text, p.dest.w, p.dest.h, stats);
            }
            if (!t) continue;
            canvas_->draw(*t, p.dest, p.drawn, p.alpha, p.tint, item.smoothing);
        }
        ++stats.quads;
        stats.filledPixels += shown;
    }
    // Overlays lie above every item and take no part in the covers, so each one that touches the
    // piece is drawn in it.
    for (const PixelOverlay& o : overlays) {
        if (!o.pixels || o.width <= 0 || o.height <= 0 || o.dest.empty()) continue;
        const SDL_Rect dest = overlayRect(o, area);
        if (dest.w <= 0 || dest.h <= 0) continue;
        const std::int64_t shown = overlap(dest, clip);
        if (shown == 0) continue;
        CanvasTexture* t = overlayTexture(o, stats);
        if (!t) continue;
        canvas_->draw(*t, dest, dest, 255, Rgb8{}, true);
        ++stats.quads;
        stats.filledPixels += shown;
    }
}

void Painter::endFrame() {
    canvas_->end();
    cache_.evict();
    // A field destroyed, or not drawn for as long as the cache keeps things, lets its text go:
    // looked for once a second, which is soon enough to let another field redraw it.
    const std::uint64_t now = cache_.frame();
    if (now % 24 != 0) return;
    const auto idle = static_cast<std::uint64_t>(cache_.idleFrames());
    for (auto it = fields_.begin(); it != fields_.end();) {
        // The map's key may point to a field already destroyed, so only the life token is asked
        // and the pointer is never followed. lastUsed comes from the same frame counter and cannot
        // be ahead of now, so the unsigned difference does not wrap around.
        if (it->second.life.expired() || now - it->second.lastUsed >= idle) {
            // Released before it is erased, so that the entry's users count drops and another
            // field can take the texture over.
            release(it->second);
            it = fields_.erase(it);
        } else {
            ++it;
        }
    }
}

// Redraws the whole target, whatever was there before.
Result<FrameStats> Painter::draw(const DrawList& list, const Rect& area, int targetWidth, int targetHeight,
                                 std::span<const PixelOverlay> overlays) {
    FrameStats stats;
    PELMO_RETURN_IF_FAILED(beginFrame(list, area, targetWidth, targetHeight, stats));
    // A whole frame leaves the picture as the next damaged frame expects it only if that one
    // compares with this frame's list: it starts from the whole area instead.
    damage_.invalidate();
    const SDL_Rect all{0, 0, targetWidth_, targetHeight_};
    pieces_.clear();
    Occlusion::split(covers_, all, pieces_);
    for (const Occlusion::Piece& piece : pieces_) drawPiece(list, overlays, area, piece, stats);
    keepCached(list, overlays);  // what an opaque picture hid is still on the screen
    stats.damagedPixels = static_cast<std::int64_t>(targetWidth_) * targetHeight_;
    damaged_.clear();
    damaged_.push_back(all);
    endFrame();
    return stats;
}

// Redraws only where the list or the overlays differ from the last damaged frame; after an
// invalidate that is the whole area. The rest of the target keeps the pixels it had.
Result<FrameStats> Painter::drawDamaged(const DrawList& list, const Rect& area, int targetWidth, int targetHeight,
                                        std::span<const PixelOverlay> overlays) {
    FrameStats stats;
    PELMO_RETURN_IF_FAILED(beginFrame(list, area, targetWidth, targetHeight, stats));
    layers_.clear();
    for (const PixelOverlay& o : overlays)
        if (o.pixels && o.width > 0 && o.height > 0) layers_.push_back({o.owner, o.version, o.dest});
    Occlusion::markHidden(drawn_, covers_, hidden_);
    // What changes under an opaque picture that stays shows nowhere: it damages nothing there
    // (a pixel short of the interior's edges, where snapping to pixels could tell); and an item
    // damages only where it draws.
    damageCovers_.clear();
    for (const Occlusion::Cover& c : covers_)
        if (c.interior.w > 2 && c.interior.h > 2)
            damageCovers_.push_back({c.index, Rect{area.x + (c.interior.x + 1) / sx_, area.y + (c.interior.y + 1) / sy_,
                                                   (c.interior.w - 2) / sx_, (c.interior.h - 2) / sy_}});
    damage_.update(list, layers_, hidden_, drawnOnStage_, damageCovers_);

    damaged_.clear();
    for (const Rect& r : damage_.rects()) {
        // Out to whole pixels and one more each side: an item's snapped rectangle may reach half a
        // pixel beyond its exact one.
        const int l = std::max(0, static_cast<int>(std::floor((r.x - area.x) * sx_)) - 1);
        const int t = std::max(0, static_cast<int>(std::floor((r.y - area.y) * sy_)) - 1);
        const int rr = std::min(targetWidth_, static_cast<int>(std::ceil((r.right() - area.x) * sx_)) + 1);
        const int b = std::min(targetHeight_, static_cast<int>(std::ceil((r.bottom() - area.y) * sy_)) + 1);
        if (rr <= l || b <= t) continue;
        const SDL_Rect clip{l, t, rr - l, b - t};
        damaged_.push_back(clip);
        pieces_.clear();
        Occlusion::split(covers_, clip, pieces_);
        // Each piece starts from the black fill or an opaque cover, so a pixel lying in two
        // damaged rectangles is simply drawn twice with the same result.
        for (const Occlusion::Piece& piece : pieces_) drawPiece(list, overlays, area, piece, stats);
        stats.damagedPixels += static_cast<std::int64_t>(clip.w) * clip.h;
    }
    // What was not redrawn is still shown: its textures stay in the cache.
    keepCached(list, overlays);
    endFrame();
    return stats;
}

// Marks the textures of everything in the list as used, drawn this time or not, and so has to run
// before endFrame evicts. It makes nothing: whatever is not in the cache stays out.
void Painter::keepCached(const DrawList& list, std::span<const PixelOverlay> overlays) {
    const auto& items = list.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const SDL_Rect& dest = placed_[i].dest;
        if (item.kind == DrawItem::Kind::Picture && item.picture) {
            if (dest.w > 0) cache_.use(TextureCache::pictureKey(item.picture->id, dest.w, dest.h));
        } else if (item.kind == DrawItem::Kind::Text && item.text) {
            auto it = fields_.find(item.text);
            if (it != fields_.end() && it->second.holds) {
                // Stamped along with the entry, or the sweep in endFrame would drop a field that
                // is still on the screen but has not been redrawn for a while.
                it->second.lastUsed = cache_.frame();
                cache_.use(it->second.key);
            }
        }
    }
    for (const PixelOverlay& o : overlays) cache_.use(TextureCache::overlayKey(o.owner));
}

}  // namespace pelmo
