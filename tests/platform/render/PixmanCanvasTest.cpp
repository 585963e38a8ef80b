/*
 * Draws small stages through Painter and compares the pixels channel by channel. The first test
 * sets the software painter against painters on SDL's GL and software renderers, one kind of
 * drawing at a time. The second wraps SDL surfaces of several formats in a PixmanCanvas and
 * compares them with the painter's own canvas, read back through both pixman and SDL. The third
 * keeps one painter while its canvas is pointed at other buffers, and follows how many pixels and
 * textures each drawing costs. The helpers at the top build the pictures, draw a stage, read it
 * back and measure the largest difference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/Painter.h"
#include "platform/render/PixmanCanvas.h"

namespace pelmo {
namespace {

// The part of the stage that is drawn. At an output of 640x960 one stage unit is one pixel;
// 320x480 and 400x600, used further down, keep the same 2:3 shape at scales 0.5 and 0.625.
const Rect AREA{0, 0, 640, 960};

// The same width and height go into the SVG's root element and into the Picture, so the two sizes
// cannot disagree. The body is placed inside the root as it stands, so it must be well-formed SVG
// with single-quoted attributes or escaped quotes.
std::shared_ptr<const Picture> svgPicture(const std::string& name, double w, double h, const std::string& body) {
    char head[200];
    std::snprintf(head, sizeof head, "<svg xmlns='http://www.w3.org/2000/svg' width='%g' height='%g'>", w, h);
    return Picture::make(name, w, h, head + body + "</svg>");
}

// A ground with every level of every channel under the item drawn over it.
void ground(Stage& stage) {
    stage.add(std::make_unique<Bitmap>(svgPicture("ground", 640, 960,
                                                  "<defs><linearGradient id='g' x2='1' y2='1'><stop offset='0' stop-color='#ff2000'/>"
                                                  "<stop offset='0.5' stop-color='#10e040'/><stop offset='1' stop-color='#4010ff'/>"
                                                  "</linearGradient></defs><rect width='640' height='960' fill='url(#g)'/>")));
}

// Draws the stage at 640x960 and returns the pixels. One draw list serves both frames, so the
// second frame has the same content as the first.
RgbaImage drawOnce(Painter& painter, Stage& stage) {
    DrawList list;
    stage.buildDrawList(list, AREA);
    // Twice: the second frame knows the covers, as every frame after the first does.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(painter.draw(list, AREA, 640, 960));
    // Failures here use EXPECT because gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns an image.
    auto pixels = painter.readPixels();
    EXPECT_TRUE(pixels) << pixels.error();
    // After a failed read the caller still gets an image of full size, so the comparison that
    // follows has pixels to index; the test has been marked as failed already.
    return pixels ? std::move(pixels.value()) : RgbaImage(640, 960);
}

// The largest difference in any red, green or blue byte; every fourth byte, the alpha, is skipped.
// For (10, 20, 30, 255) against (12, 20, 27, 0) the answer is 3. The loop runs over the size of
// `a`, so `b` must be at least as large.
int worstChannel(const RgbaImage& a, const RgbaImage& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

// Each kind of drawing, alone over the ground, as pixman composites it and as SDL's renderers draw
// it: within a level a channel of GL's, which blends exactly in floating point; SDL's software
// blitters divide by 256 and truncate, and land a few levels lower.
TEST(PixmanCanvas, EachKindOfDrawingLandsWithinALevelOfGl) {
    // Without a GL renderer the whole test is skipped, the comparison with the software renderer
    // included. A missing software renderer, in contrast, is a failure.
    auto gl = OffscreenRenderer::open(64, 64, {"opengl", "opengles2"});
    if (!gl) GTEST_SKIP() << "no GL renderer here: " << gl.error();
    auto software = OffscreenRenderer::open(64, 64, {"software"});
    ASSERT_TRUE(software) << software.error();
    // The outline is centred on the picture's edge, so half of its 9 units, 4.5, lies inside.
    // Together with the round corners and the two opacities this gives partly covered pixels as
    // well as evenly translucent ones.
    const char* card = "<rect x='10' y='10' width='380' height='280' rx='60' fill='#f4d8a8' fill-opacity='0.8'/>"
                       "<circle cx='200' cy='150' r='90' fill='#6a3a1c'/><rect x='0' y='0' width='400' height='300' fill='none' "
                       "stroke='#201008' stroke-width='9' stroke-opacity='0.5'/>";
    // Each case has a function that adds its items to a stage it is given, so every case starts
    // from a new stage that holds just the ground.
    const struct Case {
        const char* what;
        std::function<void(Stage&)> add;
    } cases[] = {
        {"a translucent picture", [&](Stage& s) { s.add(std::make_unique<Bitmap>(svgPicture("card", 400, 300, card))).x = 100; }},
        {"faded",
         [&](Stage& s) {
             auto& b = s.add(std::make_unique<Bitmap>(svgPicture("card", 400, 300, card)));
             b.x = 100, b.alpha = 0.43;
         }},
        {"tinted",
         [&](Stage& s) {
             auto& b = s.add(std::make_unique<Bitmap>(svgPicture("card", 400, 300, card)));
             // The three factors differ, so a tint applied to the wrong channel changes the
             // result.
             b.x = 100, b.tint = {0.9, 0.35, 0.6};
         }},
        {"tinted and faded",
         [&](Stage& s) {
             auto& b = s.add(std::make_unique<Bitmap>(svgPicture("card", 400, 300, card)));
             b.x = 100, b.alpha = 0.7, b.tint = {0.2, 1, 0.5};
         }},
        {"an opaque picture, copied", [&](Stage& s) { s.add(std::make_unique<Bitmap>(svgPicture("plate", 300, 300, "<rect width='300' height='300' fill='#35a0c8'/>"))); }},
        {"an opaque picture faded and tinted",
         [&](Stage& s) {
             auto& b = s.add(std::make_unique<Bitmap>(svgPicture("plate", 300, 300, "<rect width='300' height='300' fill='#35a0c8'/>")));
             b.alpha = 0.55, b.tint = {1, 0.6, 0.3};
         }},
        {"solid rectangles",
         [&](Stage& s) {
             // The three rectangles do not overlap: they start at x 0, at x 250 and at y 300, and
             // each is 200 units wide and high. Each one is therefore blended with the ground
             // alone.
             s.add(std::make_unique<Shape>(200, 200, 0x1a0f08, 0.6));
             s.add(std::make_unique<Shape>(200, 200, 0xe0402f)).x = 250;
             auto& tinted = s.add(std::make_unique<Shape>(200, 200, 0xffffff, 0.35));
             tinted.y = 300, tinted.tint = {0.5, 0.8, 0.1};
         }},
        {"texts",
         [&](Stage& s) {
             // The texts stand in rows 100 units apart in boxes 60 or 70 high, so no row covers
             // another.
             auto& plain = s.add(std::make_unique<TextField>(500, 60, TextStyle{40, 0x3b2314, true}));
             plain.setText("52,287조각 Wave");
             auto& faded = s.add(std::make_unique<TextField>(500, 60, TextStyle{30, 0xfff3de}));
             faded.y = 100, faded.alpha = 0.45;
             faded.setText("1분 동안 화면을 만지지 않았어요.");
             auto& tinted = s.add(std::make_unique<TextField>(500, 60, TextStyle{30, 0xffffff}));
             tinted.y = 200, tinted.tint = {1, 0.3, 0.2};
             tinted.setText("+1,234조각");
             TextStyle ring{44, 0xffd36b, true};
             ring.outline = 3;
             auto& outlined = s.add(std::make_unique<TextField>(500, 70, ring));
             outlined.y = 300;
             outlined.setText("+99조각");
             auto& ringFaded = s.add(std::make_unique<TextField>(500, 70, ring));
             ringFaded.y = 400, ringFaded.alpha = 0.6;
             ringFaded.setText("피버 20회");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        ground(stage);
        c.add(stage);
        // New painters for each case, so no texture made for one case is there for the next. The
        // two SDL renderers are shared by all cases.
        auto pixman = Painter::createSoftware();
        auto onGl = Painter::create(gl.value()->renderer());
        auto onSoftware = Painter::create(software.value()->renderer());
        ASSERT_TRUE(pixman && onGl && onSoftware);
        // Kept in a variable because both comparisons below measure against these same pixels.
        const RgbaImage p = drawOnce(*pixman.value(), stage);
        EXPECT_LE(worstChannel(p, drawOnce(*onGl.value(), stage)), 1) << "against GL";
        EXPECT_LE(worstChannel(p, drawOnce(*onSoftware.value(), stage)), 4) << "against SDL's software renderer";
    }
}

// A window's surface in each format SDL hands out: the same picture as the canvas's own, and SDL
// reads back from the surface what pixman wrote (the channels in their places).
TEST(PixmanCanvas, DrawsIntoEveryWindowSurfaceFormat) {
    Stage stage;
    ground(stage);
    // Orange has three different channels, 255, 128 and 0, and the text below is pure blue, so a
    // surface with red and blue exchanged cannot match.
    stage.add(std::make_unique<Bitmap>(svgPicture("dot", 200, 200, "<circle cx='100' cy='100' r='90' fill='#ff8000' fill-opacity='0.7'/>"))).x = 50;
    auto& text = stage.add(std::make_unique<TextField>(400, 60, TextStyle{40, 0x0000ff, true}));
    text.y = 400;
    text.setText("123조각");
    auto own = Painter::createSoftware();
    ASSERT_TRUE(own);
    const RgbaImage want = drawOnce(*own.value(), stage);

    const struct {
        Uint32 format;
        // A five-bit channel moves in steps of about 8, so 16 allows about two steps. The 32-bit
        // formats keep eight bits a channel and must match exactly.
        int tolerance;  // a 16-bit surface keeps five or six bits a channel, cut again at every layer
    } formats[] = {{SDL_PIXELFORMAT_RGB888, 0},   {SDL_PIXELFORMAT_ARGB8888, 0}, {SDL_PIXELFORMAT_BGR888, 0},
                   {SDL_PIXELFORMAT_ABGR8888, 0}, {SDL_PIXELFORMAT_RGB565, 16}};
    for (const auto& f : formats) {
        SCOPED_TRACE(SDL_GetPixelFormatName(f.format));
        ASSERT_TRUE(PixmanCanvas::drawsInto(f.format));
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, SDL_BITSPERPIXEL(f.format), f.format);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        // The pitch comes from the surface, since SDL chooses the row length and may pad it. A
        // plain surface like this one is not RLE-encoded, so its pixels can be used without
        // locking.
        auto canvas = PixmanCanvas::wrap(surface->pixels, f.format, surface->w, surface->h, surface->pitch);
        ASSERT_TRUE(canvas) << canvas.error();
        auto painter = Painter::create(std::move(canvas.value()));
        ASSERT_TRUE(painter) << painter.error();
        const RgbaImage read = drawOnce(*painter.value(), stage);
        EXPECT_LE(worstChannel(read, want), f.tolerance) << "read back through pixman";
        // RGBA32 means the bytes R, G, B, A in memory order whatever the machine's byte order,
        // which is the layout the comparison expects.
        SDL_Surface* asRgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        ASSERT_NE(asRgba, nullptr) << SDL_GetError();
        RgbaImage bySdl(640, 960);
        // Copied row by row because the converted surface's pitch may be longer than the 640 * 4
        // bytes of a row.
        for (int y = 0; y < 960; ++y) std::memcpy(bySdl.at(0, y), static_cast<std::uint8_t*>(asRgba->pixels) + y * asRgba->pitch, 640 * 4);
        EXPECT_LE(worstChannel(bySdl, want), f.tolerance) << "read back by SDL";
        SDL_FreeSurface(asRgba);
        // The painter owns the canvas that draws into the surface's pixels, so it has to go before
        // the surface is freed.
        painter.value().reset();
        SDL_FreeSurface(surface);
    }
    EXPECT_FALSE(PixmanCanvas::drawsInto(SDL_PIXELFORMAT_INDEX8));
    // A real pixel with a matching size and pitch, so that the format is the only reason left to
    // refuse.
    std::uint32_t pixel = 0;
    auto refused = PixmanCanvas::wrap(&pixel, SDL_PIXELFORMAT_INDEX8, 1, 1, 4);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("SDL_PIXELFORMAT_INDEX8"), std::string::npos) << refused.error();
}

// A resized window gives new pixels of the same format: the canvas draws there, whole, with the
// textures it has.
TEST(PixmanCanvas, NewPixelsOfTheSameFormatAreDrawnWholeWithTheTexturesKept) {
    Stage stage;
    ground(stage);
    // Declared before the painter, so the buffers outlive the canvas that writes into them. They
    // start as zeros, which the checks for drawn pixels rely on.
    std::vector<std::uint32_t> first(320 * 480), second(400 * 600);
    auto canvas = PixmanCanvas::wrap(first.data(), SDL_PIXELFORMAT_RGB888, 320, 480, 320 * 4);
    ASSERT_TRUE(canvas);
    // Taken before the pointer moves into the painter. The canvas itself stays where it is, so the
    // reference holds as long as the painter lives.
    PixmanCanvas& c = *canvas.value();
    auto painter = Painter::create(std::move(canvas.value()));
    ASSERT_TRUE(painter);
    DrawList list;
    stage.buildDrawList(list, AREA);
    auto drawn = painter.value()->drawDamaged(list, AREA, 320, 480);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn.value().texturesCreated, 1);
    // The same list into the same pixels changes nothing, so no pixel is counted as damaged.
    EXPECT_EQ(painter.value()->drawDamaged(list, AREA, 320, 480).value().damagedPixels, 0);

    ASSERT_TRUE(c.retarget(second.data(), 400, 600, 400 * 4));
    EXPECT_FALSE(painter.value()->drawDamaged(list, AREA, 320, 480)) << "drawn at a size the pixels do not have";
    drawn = painter.value()->drawDamaged(list, AREA, 400, 600);
    ASSERT_TRUE(drawn) << drawn.error();
    EXPECT_EQ(drawn.value().damagedPixels, 400 * 600);
    EXPECT_EQ(drawn.value().texturesCreated, 1) << "the ground at its new size";
    // The pixel in row 200, column 200. The mask drops the top byte, which carries no colour in
    // RGB888.
    EXPECT_NE(second[200 * 400 + 200] & 0xFFFFFF, 0u) << "nothing drawn into the new pixels";

    // Back to the first size: its texture was kept.
    std::fill(first.begin(), first.end(), 0u);
    ASSERT_TRUE(c.retarget(first.data(), 320, 480, 320 * 4));
    drawn = painter.value()->drawDamaged(list, AREA, 320, 480);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn.value().damagedPixels, 320 * 480);
    EXPECT_EQ(drawn.value().texturesCreated, 0);
    // The buffer was filled with zeros before the retarget, so colour here comes from the new
    // drawing and not from the first one.
    EXPECT_NE(first[100 * 320 + 100] & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace pelmo
