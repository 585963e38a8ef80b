#pragma once

#include "platform/core/Result.h"
#include "platform/core/Bytes.h"
#include "platform/render/RgbaImage.h"

namespace pelmo {

// Reads PNG bytes back into RGBA pixels (any PNG colour type is converted), for checking
// screenshots and for pictures handed in as PNG.
class PngDecoder {
public:
    static Result<RgbaImage> decode(const Bytes& png);
};

}  // namespace pelmo
