/*
 * Checks that a window is redrawn and presented only when its picture changed, and that the
 * picture keeps its proportions in a window of another shape. The fixture's frame() takes a small
 * stage through a draw list into the drawing and returns what that frame cost. The parameterised
 * test runs once for each renderer, and its steps depend on each other, since the present count
 * and the damage carry over. The plain tests check the letterbox arithmetic and read copied pixels
 * back.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/Painter.h"
#include "platform/render/SdlCanvas.h"
#include "platform/sdl/WindowDrawing.h"

namespace pelmo {
namespace {

// A window on SDL's offscreen video driver, drawn by each renderer the machine has.
class WindowDrawingTest : public testing::TestWithParam<RendererChoice> {
protected:
    // Failing to open is a skip for GL but a failure for software. TearDown runs after either, so
    // it must cope with a half-finished setup.
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        auto opened = WindowDrawing::open(window, GetParam());
        if (!opened && GetParam() == RendererChoice::gl) GTEST_SKIP() << "no GL here: " << opened.error();
        ASSERT_TRUE(opened) << opened.error();
        drawing = std::move(opened.value());
        auto& bg = stage.add(std::make_unique<Bitmap>(Picture::solid("bg", 640, 960, 0xffffff)));
        (void)bg;
        dot = &stage.add(std::make_unique<Bitmap>(Picture::solid("dot", 40, 40, 0xff0000)));
    }
    // The drawing goes before the window it draws on, and the window before the video subsystem.
    // After a skip or a failure, drawing is empty and window may be null.
    void TearDown() override {
        drawing.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Asks for the output size on each call, so a resize between two frames is seen. The check is
    // an EXPECT because an ASSERT cannot be used in a function that returns a value.
    FrameStats frame() {
        int w = 0, h = 0;
        drawing->outputSize(w, h);
        const Rect area = StageFit::compute(w, h).shownArea(w, h);
        stage.buildDrawList(list, area);
        auto stats = drawing->frame(list, area, w, h, {});
        EXPECT_TRUE(stats) << stats.error();
        return stats ? stats.value() : FrameStats{};
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<WindowDrawing> drawing;
    Stage stage;
    DrawList list;
    // Owned by stage.
    Bitmap* dot = nullptr;
};

TEST_P(WindowDrawingTest, PresentsOnlyFramesThatChangedAndWholeAfterAnExpose) {
    EXPECT_EQ(frame().damagedPixels, 320 * 480);
    EXPECT_EQ(drawing->presents(), 1);
    for (int i = 0; i < 3; ++i) {
        const FrameStats still = frame();
        EXPECT_EQ(still.damagedPixels, 0);
        EXPECT_EQ(still.quads, 0);
    }
    EXPECT_EQ(drawing->presents(), 1) << "a frame with no damage presented";

    dot->x = 100;
    const FrameStats moved = frame();
    EXPECT_GT(moved.damagedPixels, 0);
    // The dot's old and new places need repainting, not the window: the bound is 38400 of 153600
    // pixels.
    EXPECT_LT(moved.damagedPixels, 320 * 480 / 4);
    EXPECT_EQ(drawing->presents(), 2);

    drawing->exposed();
    EXPECT_EQ(frame().damagedPixels, 320 * 480);
    EXPECT_EQ(drawing->presents(), 3);
    // One whole frame uses up the expose, so this one has no damage and presents nothing.
    frame();
    EXPECT_EQ(drawing->presents(), 3);

    // A resized window is drawn whole at its new size.
    SDL_SetWindowSize(window, 200, 300);
    EXPECT_EQ(frame().damagedPixels, 200 * 300);
    EXPECT_EQ(drawing->presents(), 4);
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowDrawingTest, testing::Values(RendererChoice::software, RendererChoice::gl),
                         [](const auto& info) { return info.param == RendererChoice::gl ? "gl" : "software"; });

TEST(WindowDrawing, LetterboxFitsUniformlyAndCentres) {
    struct Case {
        int tw, th, ow, oh;
        SDL_Rect want;
    };
    // The smaller of the two scales wins. For 1000 × 1000 these are 1.5625 and 1.0417, so the
    // width is 666.7, rounded to 667, and the left band is 333 / 2, cut to 166. An output without
    // width gives an empty rectangle.
    const Case cases[] = {
        {640, 960, 640, 960, {0, 0, 640, 960}}, {640, 960, 1280, 960, {320, 0, 640, 960}},   {640, 960, 640, 1920, {0, 480, 640, 960}},
        {640, 960, 320, 480, {0, 0, 320, 480}}, {640, 960, 1000, 1000, {166, 0, 667, 1000}}, {640, 960, 0, 100, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SDL_Rect r = WindowDrawing::letterbox(c.tw, c.th, c.ow, c.oh);
        EXPECT_TRUE(r.x == c.want.x && r.y == c.want.y && r.w == c.want.w && r.h == c.want.h)
            << c.ow << "x" << c.oh << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

// The GL path's picture is a texture, copied onto the window letterboxed and black outside.
TEST(WindowDrawing, CopiesTheGlPictureToTheWindowLetterboxed) {
    for (const char* driver : {"software", "opengl"}) {
        SCOPED_TRACE(driver);
        auto opened = OffscreenRenderer::open(200, 100, {driver});
        if (!opened && std::string(driver) == "opengl") continue;  // no GL here
        ASSERT_TRUE(opened) << opened.error();
        auto canvas = SdlCanvas::create(opened.value()->renderer());
        ASSERT_TRUE(canvas) << canvas.error();
        // Taken before the canvas is handed to the painter, because canvas.value() no longer holds
        // it afterwards.
        SdlCanvas& sdl = *canvas.value();
        auto painter = Painter::create(std::move(canvas.value()));
        ASSERT_TRUE(painter) << painter.error();
        Stage stage;
        stage.add(std::make_unique<Shape>(640, 960, 0xff0000));
        DrawList list;
        const Rect area{0, 0, 640, 960};
        stage.buildDrawList(list, area);
        ASSERT_TRUE(painter.value()->draw(list, area, 50, 100));
        auto copied = WindowDrawing::copyToOutput(sdl);
        ASSERT_TRUE(copied) << copied.error();
        // The window is 200 × 100: the 50 × 100 frame lands at x 75..125.
        std::vector<std::uint8_t> window(200 * 100 * 4);
        ASSERT_EQ(SDL_RenderReadPixels(sdl.renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, window.data(), 200 * 4), 0) << SDL_GetError();
        // RGBA32 puts red in the first byte of a pixel on any byte order, so no channel offset is
        // added.
        auto red = [&](int x, int y) { return int(window[(y * 200 + x) * 4]); };
        EXPECT_EQ(red(10, 50), 0) << "left band";
        // One pixel inside the edge at 75, with a little room for rounding in the copy.
        EXPECT_GE(red(76, 50), 253) << "the frame's left edge";
        EXPECT_GE(red(123, 50), 253) << "the frame's right edge";
        EXPECT_EQ(red(190, 50), 0) << "right band";
    }
}

}  // namespace
}  // namespace pelmo
