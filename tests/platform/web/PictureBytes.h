#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>
#include <string>

namespace pelmo::test {

// A one-colour picture of w × h encoded as "png" or "jpeg", for pages to show.
inline std::string pictureBytes(const char* format, int w, int h, unsigned rgb) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    gdk_pixbuf_fill(pixbuf, (rgb << 8) | 0xff);
    gchar* data = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, format, &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        std::string m = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error(std::string("cannot encode a ") + format + " picture: " + m);
    }
    std::string bytes(data, size);
    g_free(data);
    return bytes;
}

// A one-colour SVG of w × h; without a size of its own when `sized` is false (a view box only).
inline std::string svgBytes(int w, int h, const char* fill, bool sized = true) {
    const std::string size = sized ? " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" : "";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"" + size + " viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
           "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/></svg>";
}

}  // namespace pelmo::test
