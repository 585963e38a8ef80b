#pragma once

#include <string_view>

#include "platform/core/Result.h"
#include "platform/render/RgbaImage.h"

namespace pelmo {

// Turns an SVG document into pixels with librsvg and cairo. The document is stretched to fill the
// requested size exactly (a picture scaled unevenly in the tree is drawn unevenly), and the
// result has straight alpha, ready to upload as a texture.
class SvgRasterizer {
public:
    // Largest side accepted; bigger pictures are a bug upstream, not something to allocate.
    static constexpr int MAX_SIDE = 8192;

    static Result<RgbaImage> rasterize(std::string_view svg, int width, int height);
};

}  // namespace pelmo
