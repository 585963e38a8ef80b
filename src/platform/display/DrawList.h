#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Geometry.h"

namespace pelmo {

class TextField;
struct Picture;

// Inherited drawing state during the tree walk.
struct DrawState {
    Transform transform;  // local to stage
    double alpha = 1;
    Tint tint;
};

// One quad to draw, in stage coordinates.
struct DrawItem {
    enum class Kind { Picture, Text, Solid } kind = Kind::Solid;
    const Picture* picture = nullptr;
    const TextField* text = nullptr;
    Rect dest;  // where on the stage
    double alpha = 1;
    Tint tint;
    unsigned color = 0;  // Solid only
    bool smoothing = true;
    // The object that drew it and what it showed: frame-to-frame damage matches items by source
    // and compares content by these numbers, never through pointers that may have died since.
    const void* source = nullptr;
    std::uint64_t content = 0;  // the picture's id, or the text's version
};

// The quads of a frame in drawing order. Keeps its storage between frames, so a warm frame
// allocates nothing; items wholly outside the cull area are left out.
class DrawList {
public:
    void reset(const Rect& cull) {
        items_.clear();
        cull_ = cull;
    }
    void push(const DrawItem& item) {
        if (item.alpha <= 0 || item.dest.empty()) return;
        if (item.dest.right() < cull_.x || item.dest.x > cull_.right() || item.dest.bottom() < cull_.y || item.dest.y > cull_.bottom())
            return;
        items_.push_back(item);
    }
    const std::vector<DrawItem>& items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    const Rect& cull() const { return cull_; }

private:
    std::vector<DrawItem> items_;
    Rect cull_{-1e9, -1e9, 2e9, 2e9};
};

}  // namespace pelmo
