/*
 * Compresses RGBA pixels into PNG bytes in memory, and separately puts finished bytes into a file.
 * Encoding checks the image, then gives libpng one state struct as both its error pointer and its
 * write target, so the callbacks append output to the caller's buffer and leave the failure
 * message beside it. An error inside libpng jumps back into writeRows, which frees libpng's
 * structs and returns false. A vector picture is rasterised at its rounded size and then takes the
 * same path.
 */
#include "platform/render/PngEncoder.h"

#include <cmath>

#include "platform/display/Bitmap.h"
#include "platform/render/SvgRasterizer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace pelmo {

namespace {

// libpng reports errors by longjmp; everything it touches lives here, in plain C data, so the
// jump skips no destructor.
struct WriteState {
    Bytes* out = nullptr;
    bool outOfMemory = false;
    char error[256] = {};
};

// libpng requires that its error handler never returns, hence the jump. The message is copied
// first, cut to 255 characters.
void onError(png_structp png, png_const_charp message) {
    auto* st = static_cast<WriteState*>(png_get_error_ptr(png));
    std::snprintf(st->error, sizeof st->error, "%s", message ? message : "unknown libpng error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* st = static_cast<WriteState*>(png_get_io_ptr(png));
    try {
        st->out->insert(st->out->end(), data, data + length);
    } catch (...) {
        // Only noted here, since a C++ exception must not unwind through libpng's C frames.
        st->outOfMemory = true;
    }
    // Outside the handler: the jump must not leave a live exception behind.
    if (st->outOfMemory) png_error(png, "out of memory while writing PNG");
}

void onFlush(png_structp) {}

bool writeRows(WriteState& st, const RgbaImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, onError, onWarning);
    if (!png) {
        std::snprintf(st.error, sizeof st.error, "libpng cannot start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 when first called and nonzero after a jump from onError, so this block cleans
    // up for every later libpng error too.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info && !st.error[0]) std::snprintf(st.error, sizeof st.error, "libpng cannot start");
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &st, onWrite, onFlush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.at(0, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Result<Bytes> PngEncoder::encode(const RgbaImage& image) {
    using R = Result<Bytes>;
    if (image.width <= 0 || image.height <= 0)
        return R::failure("cannot encode an empty image (" + std::to_string(image.width) + "x" + std::to_string(image.height) + ")");
    // writeRows reads height full rows without checking bounds, so a 2x3 image must hold exactly
    // 24 bytes.
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return R::failure("image of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " has " +
                          std::to_string(image.pixels.size()) + " bytes of pixels");
    Bytes out;
    // A starting capacity only, about a quarter of the raw size: 100x50 pixels reserve 6024 bytes
    // for 20000 raw ones.
    out.reserve(static_cast<std::size_t>(image.width) * image.height + 1024);
    WriteState st;
    st.out = &out;
    if (!writeRows(st, image)) return R::failure(std::string("cannot encode PNG: ") + st.error);
    return out;
}

Result<std::size_t> PngEncoder::writeFile(const std::string& path, const Bytes& bytes) {
    using R = Result<std::size_t>;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return R::failure("cannot open " + path + " for writing: " + std::strerror(errno));
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Saved now because fclose may overwrite errno.
    const int writeErr = written != bytes.size() ? errno : 0;
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    if (std::fclose(f) != 0 && writeErr == 0) return R::failure("cannot finish writing " + path + ": " + std::strerror(errno));
    // EIO stands in when a short write left errno at 0.
    if (writeErr != 0 || written != bytes.size())
        return R::failure("cannot write " + path + ": " + std::strerror(writeErr ? writeErr : EIO));
    return written;
}

Result<Bytes> PngEncoder::encodePicture(const Picture& picture) {
    const int w = static_cast<int>(std::lround(picture.width)), h = static_cast<int>(std::lround(picture.height));
    auto image = SvgRasterizer::rasterize(picture.svg, w, h);
    if (!image) return Result<Bytes>::failure(picture.name + ": " + image.error());
    return encode(image.value());
}

}  // namespace pelmo
