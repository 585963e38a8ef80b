/*
 * Turns the bytes of a picture into a cairo ARGB32 surface held by a move-only owner, or into a
 * failure with a readable reason. decode looks at the start of the data and sends it down one of
 * two paths, librsvg for SVG and gdk-pixbuf for the rest, with no second try in the other. Both
 * paths apply the same size and byte checks before the pixels are allocated, and both release
 * their library objects on success and failure alike.
 */
#include "platform/web/PageImage.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace pelmo {

namespace {

// Copies the text before freeing the error that owns it, then nulls the caller's pointer through
// the reference so that it cannot be freed twice. The fallback serves when a library failed
// without setting an error.
std::string takeMessage(GError*& error, const char* fallback) {
    std::string m = error && error->message ? error->message : fallback;
    if (error) g_error_free(error);
    error = nullptr;
    return m;
}

bool looksLikeSvg(std::string_view bytes) {
    std::string_view head = bytes.substr(0, 2048);
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' || head.front() == '\n'))
        head.remove_prefix(1);
    // The search through the first 2048 bytes finds a root element that follows a comment or
    // doctype. Any XML prolog counts as SVG, so other XML fails in librsvg's parser instead of in
    // gdk-pixbuf.
    return head.substr(0, 5) == "<?xml" || head.substr(0, 4) == "<svg" || head.find("<svg") != std::string_view::npos;
}

// Returns an empty string when the size is acceptable. The side checks come before bytesFor, so
// its product is at most 4096 * 4096 * 4 = 67108864 and no negative side is cast to an unsigned
// type.
std::string sizeProblem(int w, int h, std::size_t maxBytes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string side = std::to_string(PageImage::MAX_SIDE);
    if (w > PageImage::MAX_SIDE || h > PageImage::MAX_SIDE)
        return "picture size " + size + " is outside 1.." + side + ": larger than " + side + " pixels a side";
    if (w <= 0 || h <= 0) return "picture size " + size + " is outside 1.." + side;
    if (PageImage::bytesFor(w, h) > maxBytes)
        return "picture of " + size + " would take " + std::to_string(PageImage::bytesFor(w, h)) + " bytes, more than the " +
               std::to_string(maxBytes) + " left to its page";
    return {};
}

Result<PageImage> fromSvg(std::string_view bytes, std::size_t maxBytes) {
    using R = Result<PageImage>;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (!handle) return R::failure("SVG does not parse: " + takeMessage(error, "unknown librsvg error"));
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
        // No width and height of its own: the view box gives the size, as browsers do.
        gboolean hasViewBox = false;
        RsvgRectangle box{};
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &box);
        // 300 by 150 is the size CSS falls back on for replaced content with no dimensions.
        w = hasViewBox ? box.width : 300;
        h = hasViewBox ? box.height : 150;
    }
    // Rounds up so a fractional size keeps its last partial pixel: 20.5 x 10 becomes 21 x 10.
    const int pw = static_cast<int>(std::ceil(w)), ph = static_cast<int>(std::ceil(h));
    if (auto problem = sizeProblem(pw, ph, maxBytes); !problem.empty()) {
        g_object_unref(handle);
        return R::failure(problem);
    }
    PageImage image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
    cairo_t* cr = cairo_create(image.surface());
    RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    // The status has to be read while the context still exists; it also reports a surface that
    // could not be created.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn) return R::failure("SVG does not render: " + takeMessage(error, "unknown librsvg error"));
    if (status != CAIRO_STATUS_SUCCESS) return R::failure(std::string("cairo failed drawing the SVG: ") + cairo_status_to_string(status));
    cairo_surface_flush(image.surface());
    return image;
}

// Carries the budget into the signal handler and the refusal back out. It lives on fromPixbuf's
// stack, which works because the loader is released before that function returns.
struct SizeCheck {
    std::size_t maxBytes;
    std::string problem;
};

// Refuses a picture too large before gdk-pixbuf allocates it: a size of 0 x 0 makes the loader
// stop, where any other size would still decode the whole picture first and scale it after.
void checkSize(GdkPixbufLoader* loader, int w, int h, gpointer data) {
    auto* check = static_cast<SizeCheck*>(data);
    check->problem = sizeProblem(w, h, check->maxBytes);
    if (!check->problem.empty()) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

Result<PageImage> fromPixbuf(std::string_view bytes, std::size_t maxBytes) {
    using R = Result<PageImage>;
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    SizeCheck check{maxBytes, {}};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(checkSize), &check);
    const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
    // A loader must be closed before its last reference goes. Null is passed here so that the
    // error from the write is the one reported.
    if (!written) gdk_pixbuf_loader_close(loader, nullptr);
    const bool closed = written && gdk_pixbuf_loader_close(loader, &error);
    // The pixbuf is borrowed from the loader, so the loader must stay alive until the pixels are
    // copied.
    GdkPixbuf* pixbuf = closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf || !check.problem.empty()) {
        g_object_unref(loader);
        // A size refusal takes precedence over whatever error the stopped loader raised, since it
        // names the real cause.
        if (!check.problem.empty()) {
            if (error) g_error_free(error);
            return R::failure(check.problem);
        }
        return R::failure("picture does not decode: " + takeMessage(error, "not a PNG, JPEG, GIF or SVG"));
    }
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    PageImage image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(image.surface()) != CAIRO_STATUS_SUCCESS || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) {
        g_object_unref(loader);
        return R::failure("picture has a pixel format that cannot be drawn");
    }
    // Straight RGB(A) bytes to cairo's premultiplied native-endian words.
    unsigned char* dst = cairo_image_surface_get_data(image.surface());
    const int dstride = cairo_image_surface_get_stride(image.surface());
    for (int y = 0; y < h; ++y) {
        // Rows can be padded, so each one is found by its stride, not by width times channels.
        const guchar* s = src + static_cast<std::size_t>(y) * rowstride;
        auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * dstride);
        for (int x = 0; x < w; ++x, s += channels) {
            const unsigned a = alpha ? s[3] : 255;
            // Adding 127 rounds to nearest: 201 at alpha 128 gives (25728 + 127) / 255 = 101,
            // where plain division gives 100. At alpha 255 the colour is unchanged.
            const unsigned r = (s[0] * a + 127) / 255, g = (s[1] * a + 127) / 255, b = (s[2] * a + 127) / 255;
            d[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Tells cairo that the pixels were written behind its back.
    cairo_surface_mark_dirty(image.surface());
    g_object_unref(loader);
    return image;
}

}  // namespace

PageImage::~PageImage() {
    if (surface_) cairo_surface_destroy(surface_);
}

PageImage& PageImage::operator=(PageImage&& o) noexcept {
    if (this != &o) {
        // Drops the surface held so far before taking the other's; without the self check, this
        // would destroy the very surface being kept.
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(o.surface_, nullptr);
    }
    return *this;
}

// Zero without a surface, so an empty or moved-from picture also counts as zero bytes.
int PageImage::width() const {
    return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}

int PageImage::height() const {
    return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}

Result<PageImage> PageImage::decode(std::string_view bytes, std::size_t maxBytes) {
    if (bytes.empty()) return Result<PageImage>::failure("picture is empty");
    return looksLikeSvg(bytes) ? fromSvg(bytes, maxBytes) : fromPixbuf(bytes, maxBytes);
}

}  // namespace pelmo
