#include "platform/display/TextField.h"

#include "platform/display/DrawList.h"

namespace pelmo {

void TextField::setText(std::string_view text) {
    // Screens write the same text most frames; only a real change invalidates the cached texture.
    if (text == text_) return;
    text_.assign(text);
    ++version_;
}

void TextField::setStyle(const TextStyle& s) {
    if (s == style) return;
    style = s;
    ++version_;
}

void TextField::collectDraw(DrawList& list, const DrawState& state) const {
    if (text_.empty()) return;
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.text = this;
    item.dest = state.transform.apply(localBounds());
    item.alpha = state.alpha;
    item.tint = state.tint;
    list.push(item);
}

}  // namespace pelmo
