#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmo {

// A picture in memory: rows top to bottom, 4 bytes a pixel in the order R, G, B, A, straight
// (not premultiplied) alpha, no padding between rows.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4) {}

    int stride() const { return width * 4; }
    const std::uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

}  // namespace pelmo
