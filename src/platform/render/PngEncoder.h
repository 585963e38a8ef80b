#pragma once

#include <string>

#include "platform/core/Result.h"
#include "platform/core/Bytes.h"
#include "platform/render/RgbaImage.h"

namespace pelmo {

struct Picture;

// Writes RGBA pictures as PNG with libpng. Compression level 1: screenshots and the share picture
// are made while the game runs, and speed matters more there than a few kilobytes.
class PngEncoder {
public:
    static Result<Bytes> encode(const RgbaImage& image);
    // A library picture rasterised at its natural size, as PNG bytes (the share picture).
    static Result<Bytes> encodePicture(const Picture& picture);
    // Writes the bytes to `path` (replacing it); answers the number of bytes written.
    static Result<std::size_t> writeFile(const std::string& path, const Bytes& bytes);
};

}  // namespace pelmo
