/*
 * Turns the difference between two frames' draw items into a short list of rectangles to redraw.
 * An update copies the new frame into now_, pairs it with last_ by source, and sends the areas of
 * unequal pairs through covers and clipping into rects_. The order matters: pairs_ is scratch
 * shared by the item and layer comparisons, and steady_ must be ready before areas are cut by it.
 * The frames are swapped at the end, so each update becomes the next one's past.
 */
#include "platform/display/Damage.h"

#include <algorithm>
#include <limits>

namespace pelmo {

namespace {

// How far ahead an item is looked for when the two frames' orders part: beyond it, the items in
// between count as removed and added, which only costs some redrawing.
constexpr std::size_t LOOK_AHEAD = 32;

bool sameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

Rect clipped(const Rect& r, const Rect& to) {
    const double l = std::max(r.x, to.x), t = std::max(r.y, to.y);
    const double rr = std::min(r.right(), to.right()), b = std::min(r.bottom(), to.bottom());
    // Rectangles that only share an edge give an empty result here, though touching() accepts
    // them.
    if (rr <= l || b <= t) return {};
    return {l, t, rr - l, b - t};
}

bool touching(const Rect& a, const Rect& b) {
    return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

double areaOf(const Rect& r) {
    return r.empty() ? 0 : r.width * r.height;
}

}  // namespace

// The comparison is exact, so even a move by a fraction of a unit is a change. The area and the
// hidden flag take no part.
bool DamageTracker::Seen::operator==(const Seen& o) const {
    return kind == o.kind && source == o.source && content == o.content && sameRect(dest, o.dest) && alpha == o.alpha &&
           tint.r == o.tint.r && tint.g == o.tint.g && tint.b == o.tint.b && color == o.color && smoothing == o.smoothing;
}

void DamageTracker::update(const DrawList& list, std::span<const DamageLayer> layers, std::span<const std::uint8_t> hidden,
                           std::span<const Rect> drawn, std::span<const DamageCover> covers) {
    now_.clear();
    const auto& items = list.items();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const DrawItem& i = items[k];
        // Either span may be absent or short: the item then counts as drawing in its whole
        // destination and as not hidden.
        now_.push_back({i.kind, i.source, i.content, i.dest, k < drawn.size() ? drawn[k] : i.dest, i.alpha, i.tint, i.color, i.smoothing,
                        k < hidden.size() && hidden[k] != 0});
    }
    nowLayers_.clear();
    // The constant fields make owner, version and destination the only things that can tell two
    // layers apart.
    for (const DamageLayer& l : layers)
        if (!l.dest.empty()) nowLayers_.push_back({DrawItem::Kind::Picture, l.owner, l.version, l.dest, l.dest, 1, Tint{}, 0, true, false});

    rects_.clear();
    const Rect cull = list.cull();
    // A full update still records both lists below, so the next frame has something to compare
    // with.
    full_ = invalid_ || !sameRect(cull, cull_);
    if (full_) {
        rects_.push_back(cull);
    } else {
        match(last_, now_);
        // The covers that stay: matched, unchanged, and so still hiding what they hid.
        wasOf_.assign(now_.size(), -1);
        for (const Pair& p : pairs_)
            if (p.was >= 0 && p.is >= 0) wasOf_[static_cast<std::size_t>(p.is)] = p.was;
        steady_.clear();
        for (const DamageCover& c : covers) {
            if (c.index >= now_.size() || c.interior.empty()) continue;
            const long w = wasOf_[c.index];
            // Steady covers keep the drawing order of `covers`, and hold the index from each frame
            // because items may come or go beneath them.
            if (w >= 0 && last_[static_cast<std::size_t>(w)] == now_[c.index]) steady_.push_back({static_cast<std::size_t>(w), c.index, c.interior});
        }
        for (const Pair& p : pairs_) {
            if (p.was >= 0 && p.is >= 0 && last_[static_cast<std::size_t>(p.was)] == now_[static_cast<std::size_t>(p.is)]) continue;
            // An item moved from x 0 to x 50 damages both places: the old one to uncover what lay
            // beneath, the new one to show it.
            if (p.was >= 0) addUncovered(last_[static_cast<std::size_t>(p.was)], static_cast<std::size_t>(p.was), false);
            if (p.is >= 0) addUncovered(now_[static_cast<std::size_t>(p.is)], static_cast<std::size_t>(p.is), true);
        }
        // Layers lie over the whole list, so no cover can hide them. This call overwrites pairs_
        // and has to follow the loop above.
        compare(lastLayers_, nowLayers_);
    }
    invalid_ = false;
    cull_ = cull;
    std::swap(last_, now_);
    std::swap(lastLayers_, nowLayers_);
}

void DamageTracker::compare(const std::vector<Seen>& was, const std::vector<Seen>& is) {
    match(was, is);
    for (const Pair& p : pairs_) {
        if (p.was >= 0 && p.is >= 0 && was[static_cast<std::size_t>(p.was)] == is[static_cast<std::size_t>(p.is)]) continue;
        if (p.was >= 0) add(was[static_cast<std::size_t>(p.was)]);
        if (p.is >= 0) add(is[static_cast<std::size_t>(p.is)]);
    }
}

void DamageTracker::addUncovered(const Seen& s, std::size_t index, bool now) {
    if (s.hidden || s.area.empty()) return;
    // Cut by each cover above it that stays; a few pieces at most, beyond which the rest is
    // damaged whole (only some redrawing).
    constexpr std::size_t MAX_PIECES = 8;
    pieces_.clear();
    pieces_.push_back(s.area);
    // From the topmost cover down; those at or below the item's own index hide nothing of it.
    for (std::size_t k = steady_.size(); k-- > 0;) {
        const Steady& c = steady_[k];
        if ((now ? c.is : c.was) <= index) continue;
        cut_.clear();
        for (const Rect& p : pieces_) {
            const Rect in = clipped(p, c.interior);
            if (in.empty()) {
                cut_.push_back(p);
                continue;
            }
            const double top = in.y, bottom = in.bottom();
            // Up to four strips remain around the hole. A 100x100 piece at 0,0 with a 60x60
            // interior at 20,20 leaves 100x20 above and below, and 20x60 on each side, none
            // overlapping.
            if (in.y > p.y) cut_.push_back({p.x, p.y, p.width, in.y - p.y});
            if (bottom < p.bottom()) cut_.push_back({p.x, bottom, p.width, p.bottom() - bottom});
            if (in.x > p.x) cut_.push_back({p.x, top, in.x - p.x, bottom - top});
            if (in.right() < p.right()) cut_.push_back({in.right(), top, p.right() - in.right(), bottom - top});
        }
        // pieces_ still holds the state before this cover, so stopping here can only damage too
        // much.
        if (cut_.size() > MAX_PIECES) break;
        std::swap(pieces_, cut_);
        if (pieces_.empty()) return;
    }
    for (const Rect& p : pieces_) add(p);
}

void DamageTracker::match(const std::vector<Seen>& was, const std::vector<Seen>& is) {
    pairs_.clear();
    std::size_t i = 0, j = 0;
    auto both = [&] { pairs_.push_back({static_cast<long>(i++), static_cast<long>(j++)}); };
    auto gone = [&] { pairs_.push_back({static_cast<long>(i++), -1}); };
    auto come = [&] { pairs_.push_back({-1, static_cast<long>(j++)}); };
    while (i < was.size() && j < is.size()) {
        if (was[i].source == is[j].source) {
            both();
            continue;
        }
        // The orders part: the nearer of the two items found again decides what was inserted or removed.
        std::size_t ahead = 0, behind = 0;
        for (std::size_t k = j + 1; k < is.size() && k <= j + LOOK_AHEAD; ++k)
            if (is[k].source == was[i].source) {
                ahead = k - j;
                break;
            }
        for (std::size_t k = i + 1; k < was.size() && k <= i + LOOK_AHEAD; ++k)
            if (was[k].source == is[j].source) {
                behind = k - i;
                break;
            }
        // From A B C to B C A: A is 2 ahead, B is 1 behind, so A is removed, B and C pair up, and
        // A is added at the end. A tie counts as an insertion.
        if (ahead && (!behind || ahead <= behind)) {
            for (; ahead > 0; --ahead) come();
        } else if (behind) {
            for (; behind > 0; --behind) gone();
        } else {
            gone();
            come();
        }
    }
    while (i < was.size()) gone();
    while (j < is.size()) come();
}

void DamageTracker::add(const Rect& r) {
    // cull_ is still the last frame's area here, but it equals the new one: a different area takes
    // the full path.
    Rect c = clipped(r, cull_);
    if (c.empty()) return;
    place(c, 0);
    // Too many: the pair whose union wastes least becomes one.
    while (rects_.size() > static_cast<std::size_t>(MAX_RECTS)) {
        std::size_t bestA = 0, bestB = 1;
        double bestWaste = std::numeric_limits<double>::max();
        for (std::size_t a = 0; a < rects_.size(); ++a)
            for (std::size_t b = a + 1; b < rects_.size(); ++b) {
                const double waste = areaOf(rects_[a].united(rects_[b])) - areaOf(rects_[a]) - areaOf(rects_[b]);
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        Rect merged = rects_[bestA].united(rects_[bestB]);
        // bestB is the larger index; erasing it first keeps bestA valid.
        rects_.erase(rects_.begin() + static_cast<long>(bestB));
        rects_.erase(rects_.begin() + static_cast<long>(bestA));
        // The union may reach over a third rectangle, which has to be taken in too.
        absorb(merged);
    }
}

void DamageTracker::place(Rect c, int depth) {
    // Each rectangle is a pass over the frame's items: a union that wastes fewer pixels than that
    // is cheaper than two rectangles. A deep chain of splits gives up and takes the union.
    constexpr double PASS_COST = 1024;
    constexpr int MAX_SPLITS = 6;
    for (std::size_t k = 0; k < rects_.size();) {
        const Rect& e = rects_[k];
        if (!touching(e, c)) {
            ++k;
            continue;
        }
        if (inside(c, e)) return;
        const Rect u = c.united(e);
        const double shared = areaOf(clipped(c, e));
        // Two 100x100 squares offset by 50 both ways have a union of 22500, against 20000 - 2500 +
        // 1024 = 18524, so they are split rather than merged.
        if (depth >= MAX_SPLITS || areaOf(u) <= areaOf(c) + areaOf(e) - shared + PASS_COST) {
            c = u;
            rects_.erase(rects_.begin() + static_cast<long>(k));
            // The grown rectangle may now touch ones already passed over.
            k = 0;
            continue;
        }
        // Only an edge is shared, so both can stand side by side.
        if (shared <= 0) {
            ++k;
            continue;
        }
        // Overlapping but far from a rectangle together: what lies outside `e` goes on as up to
        // four pieces, so no pixel is drawn twice.
        const Rect e2 = e;
        const double top = std::max(c.y, e2.y), bottom = std::min(c.bottom(), e2.bottom());
        if (e2.y > c.y) place({c.x, c.y, c.width, e2.y - c.y}, depth + 1);
        if (e2.bottom() < c.bottom()) place({c.x, e2.bottom(), c.width, c.bottom() - e2.bottom()}, depth + 1);
        // The side pieces span only the rows shared with `e2`; the strips above and below already
        // took the corners.
        if (e2.x > c.x) place({c.x, top, e2.x - c.x, bottom - top}, depth + 1);
        if (e2.right() < c.right()) place({e2.right(), top, c.right() - e2.right(), bottom - top}, depth + 1);
        return;
    }
    rects_.push_back(c);
}

void DamageTracker::absorb(Rect c) {
    // Captures `c` by reference, so each new search tests the rectangle as grown so far.
    auto overlaps = [&](const Rect& e) { return areaOf(clipped(c, e)) > 0; };
    for (auto hit = std::find_if(rects_.begin(), rects_.end(), overlaps); hit != rects_.end();
         hit = std::find_if(rects_.begin(), rects_.end(), overlaps)) {
        c = c.united(*hit);
        rects_.erase(hit);
    }
    rects_.push_back(c);
}

double DamageTracker::area() const {
    double a = 0;
    // A plain sum counts nothing twice, since the rectangles are kept from overlapping.
    for (const Rect& r : rects_) a += areaOf(r);
    return a;
}

}  // namespace pelmo
