/*
 * Parses an SVG with librsvg and has cairo draw it, stretched to the requested size, directly into
 * the memory of the image that is returned. rasterizePremultiplied() does this work and yields
 * cairo's premultiplied words; rasterize() runs it and passes the result through unpremultiply()
 * for straight RGBA bytes. No state is kept between calls, and failures come back as messages.
 */
#include "platform/render/SvgRasterizer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstring>
#include <string>

namespace pelmo {

namespace {

// Owns what librsvg and cairo hand out, so every early return cleans up.
struct SvgHandles {
    RsvgHandle* handle = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    GError* error = nullptr;
    // The context goes before the surface it draws on. Handles still null are skipped, as an early
    // return may leave any of them unset.
    ~SvgHandles() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        if (handle) g_object_unref(handle);
        if (error) g_error_free(error);
    }
    // Copies the message before freeing the error, then clears the pointer so that the destructor
    // does not free it again.
    std::string takeError(const char* fallback) {
        std::string m = error && error->message ? error->message : fallback;
        if (error) g_error_free(error);
        error = nullptr;
        return m;
    }
};

}  // namespace

Result<ArgbImage> SvgRasterizer::rasterizePremultiplied(std::string_view svg, int width, int height) {
    using R = Result<ArgbImage>;
    // Checked before anything is allocated: at the limit of 8192 × 8192 the pixels alone take 256
    // MiB.
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE)
        return R::failure("SVG pixel size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." +
                          std::to_string(MAX_SIDE));
    if (svg.empty()) return R::failure("SVG document is empty");

    SvgHandles h;
    h.handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &h.error);
    if (!h.handle) return R::failure("SVG does not parse: " + h.takeError("unknown librsvg error"));

    // Cairo draws into the image itself: no second copy of the pixels is made. Its stride for
    // ARGB32 is four bytes a pixel with no padding, which is the image's.
    ArgbImage out(width, height);
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != out.stride())
        return R::failure("cairo pads rows of " + std::to_string(width) + " pixels");
    h.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.pixels.data()), CAIRO_FORMAT_ARGB32, width,
                                                    height, out.stride());
    // Cairo reports a failed creation through an object in an error state, not a null pointer, so
    // the status is what tells.
    if (cairo_surface_status(h.surface) != CAIRO_STATUS_SUCCESS)
        return R::failure(std::string("cannot make a cairo surface: ") + cairo_status_to_string(cairo_surface_status(h.surface)));
    h.cr = cairo_create(h.surface);

    // Stretch the document's own size onto the target; a document without one fills it as it likes.
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    gdouble iw = 0, ih = 0;
    // A 24×12 document on a 48×48 target is scaled by 2 across and 4 down. The viewport then has
    // to be 24×12, because it is measured in the units before scaling.
    if (rsvg_handle_get_intrinsic_size_in_pixels(h.handle, &iw, &ih) && iw > 0 && ih > 0) {
        cairo_scale(h.cr, width / iw, height / ih);
        viewport = {0, 0, iw, ih};
    }
    if (!rsvg_handle_render_document(h.handle, h.cr, &viewport, &h.error))
        return R::failure("SVG does not render: " + h.takeError("unknown librsvg error"));
    // A cairo context keeps its first error, so this one check also covers cairo_create().
    if (cairo_status(h.cr) != CAIRO_STATUS_SUCCESS)
        return R::failure(std::string("cairo failed drawing the SVG: ") + cairo_status_to_string(cairo_status(h.cr)));
    // Makes cairo finish any pending drawing into the image's memory before the pixels are handed
    // over.
    cairo_surface_flush(h.surface);
    return out;
}

// Both images exist at once during the conversion, so this needs twice the memory of the
// premultiplied call.
Result<RgbaImage> SvgRasterizer::rasterize(std::string_view svg, int width, int height) {
    auto drawn = rasterizePremultiplied(svg, width, height);
    PELMO_RETURN_IF_FAILED(drawn);
    return unpremultiply(drawn.value());
}

RgbaImage SvgRasterizer::unpremultiply(const ArgbImage& image) {
    RgbaImage out(image.width, image.height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint32_t* row = image.row(y);
        std::uint8_t* d = out.at(0, y);
        for (int x = 0; x < out.width; ++x, d += 4) {
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            // Avoids dividing by zero; a fully transparent pixel comes out as four zero bytes.
            if (a == 0) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Opaque components are already straight, so the divisions are spared.
            if (a == 255) {
                d[0] = static_cast<std::uint8_t>(r);
                d[1] = static_cast<std::uint8_t>(g);
                d[2] = static_cast<std::uint8_t>(b);
            } else {
                // Rounded division; premultiplied components never exceed alpha, so this stays <= 255.
                d[0] = static_cast<std::uint8_t>((r * 255 + a / 2) / a);
                // With alpha 200 a component of 100 becomes (25500 + 100) / 200 = 128.
                d[1] = static_cast<std::uint8_t>((g * 255 + a / 2) / a);
                d[2] = static_cast<std::uint8_t>((b * 255 + a / 2) / a);
            }
            d[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

}  // namespace pelmo
