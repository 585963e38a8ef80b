/*
 * Decodes small pictures built in memory and checks size and colour, then feeds in broken or
 * oversized bytes and checks the reason given. The helpers read one pixel from the cairo surface
 * and compare colours channel by channel.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "PictureBytes.h"
#include "platform/web/PageImage.h"

namespace pelmo {
namespace {

// The colour at (x, y) as 0xRRGGBB (the pictures here are opaque).
unsigned pixel(const PageImage& image, int x, int y) {
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(image.surface());
    const unsigned char* data = cairo_image_surface_get_data(image.surface());
    // The stride is in bytes, so the row is found before the cast to 32-bit pixels.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(image.surface()));
    return row[x] & 0xffffff;
}

// Channels are compared one at a time, since a small change in red is a large one in the whole
// number.
bool near(unsigned a, unsigned b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
    return true;
}

TEST(PageImage, DecodesPngJpegAndSvgAtTheirOwnSize) {
    struct Case {
        const char* what;
        std::string bytes;
        int width, height;
        unsigned colour;
        int tolerance;
    };
    // JPEG is lossy and gets a tolerance of 12; PNG must match exactly.
    const Case cases[] = {
        {"png", test::pictureBytes("png", 7, 5, 0xd02010), 7, 5, 0xd02010, 0},
        {"jpeg", test::pictureBytes("jpeg", 16, 8, 0x20a040), 16, 8, 0x20a040, 12},
        {"svg", test::svgBytes(30, 20, "#1030c0"), 30, 20, 0x1030c0, 1},
        {"svg with a view box only", test::svgBytes(12, 9, "#1030c0", false), 12, 9, 0x1030c0, 1},
        {"svg after an XML declaration", "<?xml version=\"1.0\"?>\n" + test::svgBytes(4, 4, "#ffffff"), 4, 4, 0xffffff, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = PageImage::decode(c.bytes);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image.value().width(), c.width);
        EXPECT_EQ(image.value().height(), c.height);
        // The middle lies clear of the edges: a 30 by 20 picture is read at (15, 10).
        const unsigned got = pixel(image.value(), c.width / 2, c.height / 2);
        EXPECT_TRUE(near(got, c.colour, c.tolerance)) << std::hex << got;
    }
}

TEST(PageImage, BadOrHugePicturesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    std::string png = test::pictureBytes("png", 8, 8, 0);
    // Half a PNG still starts with a valid signature, so it fails later than plain text does. The
    // last case is one pixel over the limit.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"not a picture", "hello, world", "does not decode"},
        {"a cut PNG", png.substr(0, png.size() / 2), "does not decode"},
        {"a broken SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect", "SVG"},
        {"a huge SVG", test::svgBytes(100000, 10, "red"), "outside"},
        {"a huge PNG", test::pictureBytes("png", PageImage::MAX_SIDE + 1, 1, 0), "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = PageImage::decode(c.bytes);
        ASSERT_FALSE(image);
        EXPECT_NE(image.error().find(c.message), std::string::npos) << image.error();
    }
}

}  // namespace
}  // namespace pelmo
