#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/core/Result.h"

typedef struct _cairo_surface cairo_surface_t;

namespace pelmo {

// A picture of a page (an <img> or a background), decoded into a cairo image surface at its own
// pixel size. Owns its reference to the surface.
class PageImage {
public:
    // Larger pictures are refused rather than allocated: a small file can claim a huge size.
    static constexpr int MAX_SIDE = 4096;

    PageImage() = default;
    explicit PageImage(cairo_surface_t* s) : surface_(s) {}
    ~PageImage();
    PageImage(PageImage&& o) noexcept : surface_(std::exchange(o.surface_, nullptr)) {}
    PageImage& operator=(PageImage&& o) noexcept;
    PageImage(const PageImage&) = delete;
    PageImage& operator=(const PageImage&) = delete;

    // PNG, JPEG or GIF (with gdk-pixbuf) or SVG (with librsvg), told apart by their contents. A
    // picture whose pixels would take more than `maxBytes` is refused before they are allocated.
    static Result<PageImage> decode(std::string_view bytes, std::size_t maxBytes = SIZE_MAX);
    // What a picture of that size takes decoded.
    static std::size_t bytesFor(int width, int height) { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }

    cairo_surface_t* surface() const { return surface_; }
    int width() const;
    int height() const;
    std::size_t bytes() const { return bytesFor(width(), height()); }
    explicit operator bool() const { return surface_ != nullptr; }

private:
    cairo_surface_t* surface_ = nullptr;
};

}  // namespace pelmo
