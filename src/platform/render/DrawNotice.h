#pragma once

#include <string_view>

namespace pelmo {

// What the painter tells, through the notice sink it is handed, when something cannot be drawn.
// The frame goes on without it; each one is told when it is first tried, not on every frame.
enum class DrawNotice {
    pictureNotDrawn,  // a picture could not be rasterised or made into a texture
    textNotDrawn,     // a text field could not be set
    overlayNotDrawn,  // a web page's picture could not be made into a texture
};

constexpr std::string_view noticeArea(DrawNotice) {
    return "draw";
}

}  // namespace pelmo
