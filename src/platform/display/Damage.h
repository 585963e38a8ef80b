#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/display/DrawList.h"

namespace pelmo {

// A picture drawn over the display list from outside the tree (a web view's page): what it shows
// is named by its owner and a version that changes with its pixels.
struct DamageLayer {
    const void* owner = nullptr;
    std::uint64_t version = 0;
    Rect dest;
};

// An item that hides what lies under it: inside its interior only it and what is drawn after it show.
struct DamageCover {
    std::size_t index = 0;  // in the frame's list
    Rect interior;          // in stage units
};

// What changed on the stage between two frames, as a few rectangles of stage space. Each frame's
// items are matched to the last frame's by the object that drew them, in drawing order; an item
// that moved, faded, was tinted, swapped its picture or text, appeared, vanished or changed its
// place among the others damages where it was and where it is now. Outside the damage, the same
// items cover every point in the same order with the same looks, so the pixels there stand.
// Keeps its storage between frames: a warm frame allocates nothing.
class DamageTracker {
public:
    // Nearby damage is merged until no more than this many rectangles are left.
    static constexpr int MAX_RECTS = 16;

    // Compares the frame in `list` (built with its cull area) and the layers drawn over it with
    // the last frame given; rects() then holds what changed, clipped to the cull area. `hidden`,
    // when given, has one entry an item: non-zero where the item lies wholly under an opaque one
    // drawn after it, so that what it does there shows nowhere. A change to an item hidden in
    // both frames damages nothing; the cover's own changes damage where it was and is. `drawn`,
    // when given, has one rectangle an item: the part of its rectangle it really draws in (a
    // text's ink, a picture's pixels that are not wholly transparent), which is all it damages.
    // `covers`, when given, in drawing order: a change under a cover that is the same in both
    // frames, and above the changed item in both, damages nothing inside the cover's interior.
    void update(const DrawList& list, std::span<const DamageLayer> layers = {}, std::span<const std::uint8_t> hidden = {},
                std::span<const Rect> drawn = {}, std::span<const DamageCover> covers = {});
    // The next update damages the whole area (a new or lost drawing target, an exposed window).
    void invalidate() { invalid_ = true; }

    // Whether the last update found the whole area damaged (the first frame, a new cull area,
    // an invalidation).
    bool full() const { return full_; }
    bool any() const { return !rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    // The area of the damage, in square stage units.
    double area() const;

private:
    struct Seen {
        DrawItem::Kind kind;
        const void* source;
        std::uint64_t content;
        Rect dest;
        Rect area;  // where it draws: what a change of it damages
        double alpha;
        Tint tint;
        unsigned color;
        bool smoothing;
        bool hidden;  // not compared: a cover that comes or goes damages its own place
        bool operator==(const Seen& o) const;
    };
    // The two frames' items matched: an index into each, or -1 for one that only one frame has.
    struct Pair {
        long was;
        long is;
    };
    void match(const std::vector<Seen>& was, const std::vector<Seen>& is);
    void compare(const std::vector<Seen>& was, const std::vector<Seen>& is);
    void add(const Rect& r);
    void add(const Seen& s) {
        if (!s.hidden) add(s.area);
    }
    // What an item damages where it was (or is): its area outside the interiors of the covers
    // that stay and lie above it. `now` picks the frame whose order counts.
    void addUncovered(const Seen& s, std::size_t index, bool now);
    // A cover the same in both frames, with its place in each.
    struct Steady {
        std::size_t was;
        std::size_t is;
        Rect interior;
    };
    // Adds `c` to the rectangles so none overlaps: as a union with a neighbour where that is
    // cheaper than drawing both, else as the pieces of it outside the neighbour.
    void place(Rect c, int depth);
    // Adds `c` as one rectangle with every one it overlaps.
    void absorb(Rect c);

    std::vector<Seen> last_, now_, lastLayers_, nowLayers_;
    std::vector<Pair> pairs_;
    std::vector<long> wasOf_;  // per item of this frame: its index in the last one, or -1
    std::vector<Steady> steady_;
    std::vector<Rect> pieces_, cut_;
    std::vector<Rect> rects_;
    Rect cull_;
    bool invalid_ = true;
    bool full_ = false;
};

}  // namespace pelmo
