#pragma once

#include <cstdint>

#include "platform/core/Geometry.h"

namespace pelmo {

// A picture made outside the display tree (a web view's page), drawn over the stage's frame at an
// area of the stage. Its owner keeps the pixels: pixman draws them where they are, an SDL renderer
// keeps a texture per owner and uploads them again only when the version changes.
struct PixelOverlay {
    const void* owner = nullptr;
    std::uint64_t version = 0;
    // Cairo's ARGB32 layout (native-endian words, alpha on top), opaque.
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    Rect dest;  // where on the stage
};

}  // namespace pelmo
