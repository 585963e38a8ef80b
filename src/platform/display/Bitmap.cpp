/*
 * Makes pictures with their ids, and turns bitmaps and shapes into draw items. The DrawState
 * passed to collectDraw() already holds the object's own transform, alpha and tint, so only the
 * local bounds still need mapping. Each item names its object as `source`, by which frames are
 * matched when looking for changes.
 */
#include "platform/display/Bitmap.h"

#include <atomic>
#include <cstdio>

#include "platform/display/DrawList.h"

namespace pelmo {

static int nextPictureId() {
    // Atomic, so two threads never get the same id; counting from 1 leaves 0 to a Picture not
    // built by make().
    static std::atomic<int> next{1};
    return next++;
}

std::shared_ptr<const Picture> Picture::make(std::string name, double width, double height, std::string svg) {
    auto p = std::make_shared<Picture>();
    p->id = nextPictureId();
    p->name = std::move(name);
    p->width = width;
    p->height = height;
    p->svg = std::move(svg);
    return p;
}

std::shared_ptr<const Picture> Picture::solid(std::string name, double width, double height, unsigned rgb, double opacity) {
    char svg[320];
    // The mask keeps six hex digits for the colour: 0xFF gives "#0000ff".
    std::snprintf(svg, sizeof svg,
                  "<svg xmlns='http://www.w3.org/2000/svg' width='%g' height='%g' viewBox='0 0 %g %g'>"
                  "<rect width='%g' height='%g' fill='#%06x' fill-opacity='%g'/></svg>",
                  width, height, width, height, width, height, rgb & 0xFFFFFF, opacity);
    return make(std::move(name), width, height, svg);
}

Rect Bitmap::localBounds() const {
    if (!picture) return {};
    return {0, 0, picture->width, picture->height};
}

void Bitmap::collectDraw(DrawList& list, const DrawState& state) const {
    if (!picture) return;
    DrawItem item;
    item.kind = DrawItem::Kind::Picture;
    // A raw pointer: the picture must outlive the use of the item.
    item.picture = picture.get();
    item.dest = state.transform.apply(localBounds());
    item.alpha = state.alpha;
    item.tint = state.tint;
    item.smoothing = smoothing;
    item.source = this;
    // The id makes a swapped picture on the same bitmap show up as a change.
    item.content = static_cast<std::uint64_t>(picture->id);
    list.push(item);
}

void Shape::collectDraw(DrawList& list, const DrawState& state) const {
    DrawItem item;
    item.kind = DrawItem::Kind::Solid;
    item.dest = state.transform.apply(localBounds());
    item.alpha = state.alpha * fillAlpha;
    item.tint = state.tint;
    item.color = color;
    item.source = this;
    list.push(item);
}

}  // namespace pelmo
