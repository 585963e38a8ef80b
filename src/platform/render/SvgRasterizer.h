#pragma once

#include <string_view>

#include "platform/core/Result.h"
#include "platform/render/ArgbImage.h"
#include "platform/render/RgbaImage.h"

namespace pelmo {

// Turns an SVG document into pixels with librsvg and cairo. The document is stretched to fill the
// requested size exactly (a picture scaled unevenly in the tree is drawn unevenly).
class SvgRasterizer {
public:
    // Largest side accepted; bigger pictures are a bug upstream, not something to allocate.
    static constexpr int MAX_SIDE = 8192;

    // Cairo's own pixels, premultiplied, drawn straight into the image's storage.
    static Result<ArgbImage> rasterizePremultiplied(std::string_view svg, int width, int height);
    // The same with straight alpha, in the order R, G, B, A.
    static Result<RgbaImage> rasterize(std::string_view svg, int width, int height);
    // Straight alpha from premultiplied, rounded.
    static RgbaImage unpremultiply(const ArgbImage& image);
};

}  // namespace pelmo
