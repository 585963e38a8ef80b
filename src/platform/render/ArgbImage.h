#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmo {

// A picture as cairo draws it and pixman composites it: native-endian 32-bit words, alpha in the
// top byte, colour premultiplied by alpha, rows top to bottom with no padding.
struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    ArgbImage() = default;
    ArgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}

    int stride() const { return width * 4; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint32_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

}  // namespace pelmo
