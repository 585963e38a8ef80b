/*
 * Renders small inline SVG documents and probes single pixels of the resulting RGBA image. The
 * checks cover straight alpha, stretching to the requested size, row order, and the error text for
 * bad documents or sizes. Probes sit away from shape edges, so antialiasing there cannot disturb
 * the expected values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/render/SvgRasterizer.h"

namespace pelmo {
namespace {

std::string square(const std::string& fill, double opacity) {
    // The rect covers the whole 10 by 10 canvas, so any interior pixel shows the fill alone.
    return "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='" + fill +
           "' fill-opacity='" + std::to_string(opacity) + "'/></svg>";
}

struct Colour {
    const char* fill;
    double opacity;
    int r, g, b, a;
    int tolerance;  // low alpha keeps fewer bits of colour after premultiplication
};

// Colour survives only as well as its premultiplied byte. At opacity 0.25 alpha is 64, so red 128
// is stored as about 32 and comes back as 32 * 255 / 64, roughly 127.5. At opacity 0 nothing is
// left to divide, so white is expected as all zeros.
TEST(SvgRasterizer, UnpremultipliesToStraightAlpha) {
    const Colour cases[] = {
        {"#ff0000", 0.5, 255, 0, 0, 128, 1},
        {"#008000", 1.0, 0, 128, 0, 255, 0},
        {"#804020", 0.25, 128, 64, 32, 64, 3},
        {"#ffffff", 0.0, 0, 0, 0, 0, 0},
    };
    for (const Colour& c : cases) {
        SCOPED_TRACE(std::string(c.fill) + " at " + std::to_string(c.opacity));
        auto image = SvgRasterizer::rasterize(square(c.fill, c.opacity), 10, 10);
        ASSERT_TRUE(image) << image.error();
        ASSERT_EQ(image.value().width, 10);
        ASSERT_EQ(image.value().height, 10);
        const std::uint8_t* p = image.value().at(5, 5);
        EXPECT_NEAR(p[0], c.r, c.tolerance);
        EXPECT_NEAR(p[1], c.g, c.tolerance);
        EXPECT_NEAR(p[2], c.b, c.tolerance);
        // Alpha gets a fixed tolerance of 1, because 0.5 * 255 = 127.5 may round either way; the
        // row's tolerance is for colour only.
        EXPECT_NEAR(p[3], c.a, 1);
    }
}

TEST(SvgRasterizer, StretchesTheDocumentToTheRequestedSize) {
    // Left half red, right half blue, drawn into a square: both halves must fill it, unevenly scaled.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50'>"
        "<rect width='50' height='50' fill='#ff0000'/><rect x='50' width='50' height='50' fill='#0000ff'/></svg>";
    auto image = SvgRasterizer::rasterize(svg, 40, 40);
    ASSERT_TRUE(image) << image.error();
    const RgbaImage& img = image.value();
    // Scaling is 0.4 across and 0.8 down, which puts the colour boundary at x = 20. Had the aspect
    // ratio been kept, the picture would be only 20 rows high and, if centred, leave rows 1 and 38
    // transparent.
    for (int y : {1, 20, 38}) {
        EXPECT_EQ(img.at(2, y)[0], 255) << "y " << y;
        EXPECT_EQ(img.at(2, y)[3], 255) << "y " << y;
        EXPECT_EQ(img.at(37, y)[2], 255) << "y " << y;
        EXPECT_EQ(img.at(37, y)[0], 0) << "y " << y;
    }
    // Rows are top to bottom: a shape at the top of the document is at the top of the pixels.
    const std::string top =
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='3' fill='#00ff00'/></svg>";
    auto t = SvgRasterizer::rasterize(top, 10, 10);
    ASSERT_TRUE(t) << t.error();
    // The green band fills rows 0 to 2. In a vertically flipped image it would fill rows 7 to 9,
    // and both checks would fail.
    EXPECT_EQ(t.value().at(5, 1)[3], 255);
    EXPECT_EQ(t.value().at(5, 8)[3], 0);
}

TEST(SvgRasterizer, BadInputAnswersAnError) {
    struct Case {
        const char* what;
        std::string svg;
        int width, height;
        const char* expect;
    };
    // The size rows reuse a valid document, so only the dimensions can cause their error.
    const Case cases[] = {
        {"not XML", "this is not a picture", 10, 10, "SVG does not parse"},
        {"cut short", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width=", 10, 10, "SVG does not parse"},
        {"empty", "", 10, 10, "empty"},
        {"zero size", square("#ff0000", 1), 0, 10, "outside 1..8192"},
        {"negative size", square("#ff0000", 1), 10, -3, "outside 1..8192"},
        {"huge", square("#ff0000", 1), 100000, 10, "outside 1..8192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = SvgRasterizer::rasterize(c.svg, c.width, c.height);
        // Fatal, so the error text is read only from a failed result; it also ends the loop, and
        // the trace names the case that stopped it.
        ASSERT_FALSE(image);
        EXPECT_NE(image.error().find(c.expect), std::string::npos) << image.error();
    }
}

}  // namespace
}  // namespace pelmo
