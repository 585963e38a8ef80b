/*
 * Turns PNG bytes in memory into 8-bit RGBA pixels in two libpng steps: the header is read and its
 * size checked first, and only then is the pixel buffer allocated and filled.
 */
#include "platform/render/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <string>

namespace pelmo {

Result<RgbaImage> PngDecoder::decode(const Bytes& png) {
    using R = Result<RgbaImage>;
    if (png.empty()) return R::failure("PNG data is empty");
    // The simplified API reports errors in the struct, with no longjmp through our frames.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return R::failure(std::string("not a readable PNG: ") + image.message);
    image.format = PNG_FORMAT_RGBA;
    // Checked before the buffer exists, so a header alone cannot ask for more than 16384 x 16384 x
    // 4 bytes, which is 1 GiB.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return R::failure("PNG size " + std::to_string(image.width) + "x" + std::to_string(image.height) + " is outside 1..16384");
    }
    RgbaImage out(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), out.stride(), nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return R::failure("cannot decode PNG: " + message);
    }
    return out;
}

}  // namespace pelmo
