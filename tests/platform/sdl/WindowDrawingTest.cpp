/*
 * Draws a stage of two bitmaps into a hidden window and checks how many pixels each frame repaints
 * and how often the window is presented. Every step goes through frame(), which turns the window's
 * output size into a visible stage area, builds the draw list for it and hands both to the
 * drawing. Stage, list and drawing live through the whole test, because damage depends on what
 * earlier frames showed. The suite runs once per renderer.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/sdl/WindowDrawing.h"

namespace pelmo {
namespace {

// A window on SDL's offscreen video driver, drawn by each renderer the machine has.
class WindowDrawingTest : public testing::TestWithParam<RendererChoice> {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        auto opened = WindowDrawing::open(window, GetParam());
        // GL may be absent on a machine, so failing to open it skips the test; the software
        // renderer has no such excuse and fails below.
        if (!opened && GetParam() == RendererChoice::gl) GTEST_SKIP() << "no GL here: " << opened.error();
        ASSERT_TRUE(opened) << opened.error();
        drawing = std::move(opened.value());
        auto& bg = stage.add(std::make_unique<Bitmap>(Picture::solid("bg", 640, 960, 0xffffff)));
        (void)bg;
        dot = &stage.add(std::make_unique<Bitmap>(Picture::solid("dot", 40, 40, 0xff0000)));
    }
    // The drawing goes first because it was opened on the window, then the window, then the video
    // subsystem. This also runs after a skipped or failed SetUp, when the window may still be
    // null.
    void TearDown() override {
        drawing.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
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
    // Even at full size the dot's old and new places come to 2 * 40 * 40 = 3200 pixels, far below
    // this limit of 38400.
    EXPECT_LT(moved.damagedPixels, 320 * 480 / 4);
    EXPECT_EQ(drawing->presents(), 2);

    drawing->exposed();
    EXPECT_EQ(frame().damagedPixels, 320 * 480);
    EXPECT_EQ(drawing->presents(), 3);
    // One whole redraw uses up the expose, so this next frame has nothing to present.
    frame();
    EXPECT_EQ(drawing->presents(), 3);

    // A resized window is drawn whole at its new size.
    SDL_SetWindowSize(window, 200, 300);
    EXPECT_EQ(frame().damagedPixels, 200 * 300);
    EXPECT_EQ(drawing->presents(), 4);
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowDrawingTest, testing::Values(RendererChoice::software, RendererChoice::gl),
                         [](const auto& info) { return info.param == RendererChoice::gl ? "gl" : "software"; });

}  // namespace
}  // namespace pelmo
