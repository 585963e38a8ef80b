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

double areaOf(const Rect& r) {
    return r.empty() ? 0 : r.width * r.height;
}

}  // namespace

bool DamageTracker::Seen::operator==(const Seen& o) const {
    return kind == o.kind && source == o.source && content == o.content && sameRect(dest, o.dest) && alpha == o.alpha &&
           tint.r == o.tint.r && tint.g == o.tint.g && tint.b == o.tint.b && color == o.color && smoothing == o.smoothing;
}

void DamageTracker::update(const DrawList& list, std::span<const DamageLayer> layers) {
    now_.clear();
    for (const DrawItem& i : list.items()) now_.push_back({i.kind, i.source, i.content, i.dest, i.alpha, i.tint, i.color, i.smoothing});
    nowLayers_.clear();
    for (const DamageLayer& l : layers)
        if (!l.dest.empty()) nowLayers_.push_back({DrawItem::Kind::Picture, l.owner, l.version, l.dest, 1, Tint{}, 0, true});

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
                add(was[i].dest);
                add(is[j].dest);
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
            for (; ahead > 0; --ahead) add(is[j++].dest);
        } else if (behind) {
            for (; behind > 0; --behind) add(was[i++].dest);
        } else {
            add(was[i++].dest);
            add(is[j++].dest);
        }
    }
    for (; i < was.size(); ++i) add(was[i].dest);
    for (; j < is.size(); ++j) add(is[j].dest);
}

void DamageTracker::add(const Rect& r) {
    Rect c = clipped(r, cull_);
    if (c.empty()) return;
    // Overlapping damage becomes one rectangle, so no pixel is drawn twice.
    for (;;) {
        auto hit = std::find_if(rects_.begin(), rects_.end(), [&](const Rect& e) { return touching(e, c); });
        if (hit == rects_.end()) break;
        c = c.united(*hit);
        rects_.erase(hit);
    }
    rects_.push_back(c);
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
        add(merged);
    }
}

double DamageTracker::area() const {
    double a = 0;
    for (const Rect& r : rects_) a += areaOf(r);
    return a;
}

}  // namespace pelmo
