/*
 * Rectangle arithmetic on edges: corners are combined or transformed, then turned back into
 * position and size.
 */
#include "platform/core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace pelmo {

Rect Rect::united(const Rect& o) const {
    // An empty rectangle adds nothing; otherwise a default one would stretch the union to the
    // origin.
    if (empty()) return o;
    if (o.empty()) return *this;
    double l = std::min(x, o.x), t = std::min(y, o.y);
    double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
    return {l, t, r - l, b - t};
}

Rect Rect::intersected(const Rect& o) const {
    double l = std::max(x, o.x), t = std::max(y, o.y);
    double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    // Touching edges count as no overlap: x ranges 0 to 10 and 10 to 15 give l = r = 10.
    if (r <= l || b <= t) return {l, t, 0, 0};
    return {l, t, r - l, b - t};
}

// The rectangle with corners a and b; a negative scale swaps them.
static Rect spanning(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect Transform::apply(const Rect& r) const {
    // With sx = -2 and tx = 0, x from 1 to 3 maps to -2 and -6, giving x = -6, width 4.
    return spanning(apply(Point{r.x, r.y}), apply(Point{r.right(), r.bottom()}));
}

Rect Transform::invert(const Rect& r) const {
    return spanning(invert(Point{r.x, r.y}), invert(Point{r.right(), r.bottom()}));
}

}  // namespace pelmo
