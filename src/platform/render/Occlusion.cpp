/*
 * Works out which items of a frame lie behind the solid part of a later one, and measures the
 * solid and visible parts of pictures. The cover functions scan from the last cover to the first,
 * so covers must be listed bottom to top. split() cuts a rectangle into pieces that do not
 * overlap, each naming the cover it found, while markHidden() flags whole items. The pixel
 * functions look at alpha only and answer an empty rectangle when nothing qualifies. No state is
 * kept between calls.
 */
#include "platform/render/Occlusion.h"

#include <algorithm>
#include <cstring>

namespace pelmo {

namespace {

// Multiplies in 64 bits, so large sides do not overflow an int, and counts a negative side as
// empty.
std::int64_t area(const SDL_Rect& r) {
    return r.w > 0 && r.h > 0 ? std::int64_t{r.w} * r.h : 0;
}

}  // namespace

SDL_Rect Occlusion::intersect(const SDL_Rect& a, const SDL_Rect& b) {
    const long l = std::max<long>(a.x, b.x), t = std::max<long>(a.y, b.y);
    const long r = std::min<long>(static_cast<long>(a.x) + a.w, static_cast<long>(b.x) + b.w);
    const long bt = std::min<long>(static_cast<long>(a.y) + a.h, static_cast<long>(b.y) + b.h);
    // Rectangles that only touch do not intersect: x 0 to 10 and x 10 to 15 give l = r = 10. Every
    // empty result is the same zero rectangle.
    if (r <= l || bt <= t) return {0, 0, 0, 0};
    return {static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(bt - t)};
}

// A single cover has to contain the whole rectangle; two that cover it only together do not count.
// The 0 returned without a match may also be a real index, so `covered` must be read first.
std::size_t Occlusion::firstShown(std::span<const Cover> covers, const SDL_Rect& rect, bool& covered) {
    for (std::size_t k = covers.size(); k-- > 0;)
        if (contains(covers[k].interior, rect)) {
            covered = true;
            return covers[k].index;
        }
    covered = false;
    return 0;
}

// Pieces are appended to `out`, which is not cleared here. The budget is shared by the whole
// recursion.
void Occlusion::split(std::span<const Cover> covers, const SDL_Rect& rect, std::vector<Piece>& out) {
    if (area(rect) == 0) return;
    int budget = MAX_PIECES;
    splitInto(covers, rect, out, budget);
}

void Occlusion::splitInto(std::span<const Cover> covers, const SDL_Rect& rect, std::vector<Piece>& out, int& budget) {
    // The topmost cover over enough of the rectangle; those above it do not reach it, so the
    // pieces around it look only further down.
    for (std::size_t k = covers.size(); k-- > 0;) {
        const SDL_Rect inside = intersect(covers[k].interior, rect);
        if (area(inside) == 0) continue;
        if (area(inside) == area(rect)) {
            out.push_back({rect, covers[k].index, true});
            return;
        }
        // Each piece is another pass over the items: a small overlap, or no pieces left to
        // spend, is not worth one.
        if (area(inside) < MIN_PIECE_PIXELS || budget < 5) continue;
        --budget;
        out.push_back({inside, covers[k].index, true});
        const std::span<const Cover> below = covers.first(k);
        const int top = rect.y, bottom = rect.y + rect.h, left = rect.x, right = rect.x + rect.w;
        // The strips above and below take the full width, those at the sides only the height of
        // `inside`, so nothing overlaps. For a rectangle {0,0,100,100} and an inside of
        // {20,30,40,50} they are {0,0,100,30}, {0,80,100,20}, {0,30,20,50} and {60,30,40,50}: 8000
        // pixels, and 2000 inside.
        const int it = inside.y, ib = inside.y + inside.h, il = inside.x, ir = inside.x + inside.w;
        if (it > top) splitInto(below, {left, top, rect.w, it - top}, out, budget);
        if (ib < bottom) splitInto(below, {left, ib, rect.w, bottom - ib}, out, budget);
        if (il > left) splitInto(below, {left, it, il - left, ib - it}, out, budget);
        if (ir < right) splitInto(below, {ir, it, right - ir, ib - it}, out, budget);
        return;
    }
    // No cover was used, so the index 0 names none; the false flag tells it apart from a cover at
    // index 0.
    out.push_back({rect, 0, false});
}

void Occlusion::markHidden(std::span<const SDL_Rect> dests, std::span<const Cover> covers, std::vector<std::uint8_t>& hidden) {
    hidden.assign(dests.size(), 0);
    for (std::size_t i = 0; i < dests.size(); ++i) {
        if (dests[i].w <= 0) continue;
        // Only covers above item i can hide it, and the strict comparison keeps an item from
        // hiding itself. Stopping at the first index not above i relies on covers sorted by rising
        // index.
        for (std::size_t k = covers.size(); k-- > 0 && covers[k].index > i;)
            if (contains(covers[k].interior, dests[i])) {
                hidden[i] = 1;
                break;
            }
    }
}

// Grows a rectangle from the centre pixel, so the answer is solid but not necessarily the largest
// there is; a centre that is not opaque gives an empty one.
SDL_Rect Occlusion::opaqueInterior(const ArgbImage& image) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    auto solid = [&](int x, int y) { return (image.at(x, y) >> 24) == 0xFF; };
    auto column = [&](int x, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            if (!solid(x, y)) return false;
        return true;
    };
    auto row = [&](int y, int left, int right) {
        const std::uint32_t* p = image.row(y);
        for (int x = left; x < right; ++x)
            if ((p[x] >> 24) != 0xFF) return false;
        return true;
    };
    int l = w / 2, t = h / 2;
    if (!solid(l, t)) return {0, 0, 0, 0};
    // Everything within l..r and t..b is opaque at each step. The row tests use the columns just
    // gained, so new corners are checked too. In a 4 × 4 picture with only pixel (0,0)
    // transparent, the first round reaches {1,1,3,3}; the second gains column 0 but not row 0,
    // giving {0,1,4,3}.
    int r = l + 1, b = t + 1;  // exclusive
    // One pixel a side a round, so the rectangle keeps the picture's proportions as it meets
    // rounded corners.
    for (bool grew = true; grew;) {
        grew = false;
        if (l > 0 && column(l - 1, t, b)) --l, grew = true;
        if (r < w && column(r, t, b)) ++r, grew = true;
        if (t > 0 && row(t - 1, l, r)) --t, grew = true;
        if (b < h && row(b, l, r)) ++b, grew = true;
    }
    return {l, t, r - l, b - t};
}

SDL_Rect Occlusion::visibleBounds(const ArgbImage& image) {
    int l = image.width, t = image.height, r = -1, b = -1;
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* row = image.row(y);
        int first = 0;
        while (first < image.width && (row[first] >> 24) == 0) ++first;
        if (first == image.width) continue;
        // Needs no bound, because the scan above found a visible pixel in this row.
        int last = image.width - 1;
        while ((row[last] >> 24) == 0) --last;
        l = std::min(l, first);
        r = std::max(r, last);
        t = std::min(t, y);
        b = y;
    }
    if (r < 0) return {0, 0, 0, 0};
    return {l, t, r - l + 1, b - t + 1};
}

// `alpha` points at the first alpha value, `step` is the bytes from one pixel's alpha to the next
// and `stride` those from row to row.
SDL_Rect Occlusion::visibleBounds(const std::uint8_t* alpha, int width, int height, std::size_t step, std::size_t stride) {
    int l = width, t = height, r = -1, b = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = alpha + static_cast<std::size_t>(y) * stride;
        // A text's box is mostly empty: eight bytes at a time through a row of coverage.
        if (step == 1) {
            int x = 0;
            for (std::uint64_t v = 0; x + 8 <= width; x += 8) {
                std::memcpy(&v, row + x, 8);
                if (v) break;
            }
            // True only if no block of eight held anything; the bytes left over are then tested
            // singly. At width 20, x ends at 16 and four remain. After a break x + 8 still fits,
            // so the row goes on to the exact scan.
            if (x + 8 > width && std::all_of(row + x, row + width, [](std::uint8_t a) { return a == 0; })) continue;
        }
        int first = 0;
        while (first < width && row[first * step] == 0) ++first;
        if (first == width) continue;
        int last = width - 1;
        while (row[last * step] == 0) --last;
        l = std::min(l, first);
        r = std::max(r, last);
        t = std::min(t, y);
        b = y;
    }
    // r is still -1 if no row had a visible pixel. Both r and b are inclusive, hence the + 1
    // below.
    if (r < 0) return {0, 0, 0, 0};
    return {l, t, r - l + 1, b - t + 1};
}

// ANDs all the pixels together, so a single alpha below 255 leaves a cleared bit in the top byte.
// A picture without pixels counts as opaque.
bool Occlusion::allOpaque(const ArgbImage& image) {
    std::uint32_t all = 0xFF000000u;
    for (std::uint32_t p : image.pixels) all &= p;
    return (all & 0xFF000000u) == 0xFF000000u;
}

}  // namespace pelmo
