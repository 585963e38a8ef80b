#include "platform/display/TextField.h"

#include <atomic>

#include "platform/display/DrawList.h"

namespace pelmo {

namespace {

// Versions are unique across all fields, so a field made where a destroyed one lived never
// passes for it.
std::uint64_t nextVersion() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

}  // namespace

TextField::TextField() : version_(nextVersion()) {}

TextField::TextField(double width, double height, TextStyle style)
    : boxWidth(width), boxHeight(height), style(style), version_(nextVersion()) {}

void TextField::setText(std::string_view text) {
    // Screens write the same text most frames; only a real change invalidates the cached texture.
    if (text == text_) return;
    text_.assign(text);
    version_ = nextVersion();
}

void TextField::setStyle(const TextStyle& s) {
    if (s == style) return;
    style = s;
    version_ = nextVersion();
}

void TextField::collectDraw(DrawList& list, const DrawState& state) const {
    if (text_.empty()) return;
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.text = this;
    item.dest = state.transform.apply(localBounds());
    item.alpha = state.alpha;
    item.tint = state.tint;
    item.source = this;
    item.content = version_;
    list.push(item);
}

}  // namespace pelmo
