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

bool DamageTracker::Seen::operator==(const Seen& o) const {
    return kind == o.kind && source == o.source && content == o.content && sameRect(dest, o.dest) && alpha == o.alpha &&
           tint.r == o.tint.r && tint.g == o.tint.g && tint.b == o.tint.b && color == o.color && smoothing == o.smoothing;
}

void DamageTracker::update(const DrawList& list, std::span<const DamageLayer> layers, std::span<const std::uint8_t> hidden,
                           std::span<const Rect> drawn) {
    now_.clear();
    const auto& items = list.items();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const DrawItem& i = items[k];
        now_.push_back({i.kind, i.source, i.content, i.dest, k < drawn.size() ? drawn[k] : i.dest, i.alpha, i.tint, i.color, i.smoothing,
                        k < hidden.size() && hidden[k] != 0});
    }
    nowLayers_.clear();
    for (const DamageLayer& l : layers)
        if (!l.dest.empty()) nowLayers_.push_back({DrawItem::Kind::Picture, l.owner, l.version, l.dest, l.dest, 1, Tint{}, 0, true, false});

    rects_.clear();
    const Rect cull = list.cull();
    full_ = invalid_ || !sameRect(cull, cull_);
    if (full_) {
        rects_.push_back(cull);
    } else {
        compare(last_, now_);
        compare(lastLayers_, nowLayers_);
    }
    invalid_ = false;
    cull_ = cull;
    std::swap(last_, now_);
    std::swap(lastLayers_, nowLayers_);
}

void DamageTracker::compare(const std::vector<Seen>& was, const std::vector<Seen>& is) {
    std::size_t i = 0, j = 0;
    while (i < was.size() && j < is.size()) {
        if (was[i].source == is[j].source) {
            if (!(was[i] == is[j])) {
                add(was[i]);
                add(is[j]);
            }
            ++i;
            ++j;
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
        if (ahead && (!behind || ahead <= behind)) {
            for (; ahead > 0; --ahead) add(is[j++]);
        } else if (behind) {
            for (; behind > 0; --behind) add(was[i++]);
        } else {
            add(was[i++]);
            add(is[j++]);
        }
    }
    for (; i < was.size(); ++i) add(was[i]);
    for (; j < is.size(); ++j) add(is[j]);
}

void DamageTracker::add(const Rect& r) {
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
        rects_.erase(rects_.begin() + static_cast<long>(bestB));
        rects_.erase(rects_.begin() + static_cast<long>(bestA));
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
        if (depth >= MAX_SPLITS || areaOf(u) <= areaOf(c) + areaOf(e) - shared + PASS_COST) {
            c = u;
            rects_.erase(rects_.begin() + static_cast<long>(k));
            k = 0;
            continue;
        }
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
        if (e2.x > c.x) place({c.x, top, e2.x - c.x, bottom - top}, depth + 1);
        if (e2.right() < c.right()) place({e2.right(), top, c.right() - e2.right(), bottom - top}, depth + 1);
        return;
    }
    rects_.push_back(c);
}

void DamageTracker::absorb(Rect c) {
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
    for (const Rect& r : rects_) a += areaOf(r);
    return a;
}

}  // namespace pelmo
