#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display/DisplayObject.h"

namespace pelmo {

enum class TextAlign { Left, Center, Right };

// Everything that decides how a text looks; part of the drawing cache's key.
struct TextStyle {
    double size = 22;
    unsigned color = 0x3b2314;
    bool bold = false;
    TextAlign align = TextAlign::Left;
    bool wrap = false;    // wrap at the box width; otherwise one line per '\n'
    double leading = 0;   // extra space between lines
    bool shrink = false;  // a text wider or taller than its box is drawn smaller to fit, centred on the box's height
    double outline = 0;   // a ring of this width around every glyph, in outlineColor
    unsigned outlineColor = 0x3b2314;

    bool operator==(const TextStyle&) const = default;
};

// A text in a box; the box is its bounds. Text is UTF-8.
class TextField : public DisplayObject {
public:
    TextField();
    TextField(double width, double height, TextStyle style = {});

    const std::string& text() const { return text_; }
    // Keeps its storage: rewriting a text of the same length or shorter allocates nothing.
    void setText(std::string_view text);
    // New on every change of text or style (unique across fields), so drawing knows when its
    // cached texture is stale.
    std::uint64_t version() const { return version_; }
    void setStyle(const TextStyle& s);
    const TextStyle& textStyle() const { return style; }

    double boxWidth = 100;
    double boxHeight = 30;

    Rect localBounds() const override { return {0, 0, boxWidth, boxHeight}; }
    bool hitContent(Point p) const override { return localBounds().contains(p); }
    void collectDraw(DrawList& list, const DrawState& state) const override;

private:
    TextStyle style;
    std::string text_;
    std::uint64_t version_;
};

}  // namespace pelmo
