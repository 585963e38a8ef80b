#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/WindowPlace.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(WindowPlace, KeptAndReadBack) {
    test::TempDir dir;
    const std::string path = dir.file(WindowPlace::FILE_NAME);
    const WindowPlace kept{-40, 25, 500, 750, true};
    std::string problem;
    ASSERT_TRUE(kept.save(path, problem)) << problem;
    auto back = WindowPlace::load(path, problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(problem, "");
    EXPECT_EQ(back->x, -40);
    EXPECT_EQ(back->y, 25);
    EXPECT_EQ(back->width, 500);
    EXPECT_EQ(back->height, 750);
    EXPECT_TRUE(back->fullscreen);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A folder that cannot take the file: the reason, and nothing half written.
    EXPECT_FALSE(kept.save(dir.file("no-such-folder/window.json"), problem));
    EXPECT_NE(problem.find("no-such-folder"), std::string::npos) << problem;
}

// A missing file is a first start: the usual window, nothing said. A damaged one gives the usual
// window too, with a message naming the file and what is wrong with it.
TEST(WindowPlace, MissingOrBadFileGivesTheUsualWindow) {
    test::TempDir dir;
    const std::string path = dir.file(WindowPlace::FILE_NAME);
    std::string problem = "left over";
    EXPECT_FALSE(WindowPlace::load(path, problem));
    EXPECT_EQ(problem, "");

    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "is not JSON"},
        {"{\"x\": 1, \"y\": 2, \"width\": 300", "is not JSON"},
        {"[1, 2, 300, 400]", "is not a JSON object"},
        {"{\"y\": 2, \"width\": 300, \"height\": 400}", "'x' is missing"},
        {"{\"x\": \"1\", \"y\": 2, \"width\": 300, \"height\": 400}", "'x' is not a whole number"},
        {"{\"x\": 1.5, \"y\": 2, \"width\": 300, \"height\": 400}", "'x' is not a whole number"},
        {"{\"x\": 1, \"y\": 2, \"width\": 0, \"height\": 400}", "'width' is 0, outside 1 to 100000"},
        {"{\"x\": 1, \"y\": 2, \"width\": 300, \"height\": 99999999999}", "'height' is 99999999999, outside"},
        {"{\"x\": 1, \"y\": 2, \"width\": 300, \"height\": 400, \"fullscreen\": 1}", "'fullscreen' is not true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(path, c.text);
        EXPECT_FALSE(WindowPlace::load(path, problem));
        EXPECT_NE(problem.find(path), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.why), std::string::npos) << problem;
    }
    // What is not a regular file of a few bytes is not read at all: a FIFO would hold the start
    // until something wrote to it, a device or a huge file would be read without end.
    const std::string fifo = dir.file("fifo.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(WindowPlace::load(fifo, problem));
    EXPECT_NE(problem.find(fifo + ": is not a regular file"), std::string::npos) << problem;
    EXPECT_FALSE(WindowPlace::load(dir.path(), problem));
    EXPECT_NE(problem.find("is not a regular file"), std::string::npos) << problem;
    EXPECT_FALSE(WindowPlace::load("/dev/zero", problem));
    EXPECT_NE(problem.find("is not a regular file"), std::string::npos) << problem;
    write(path, "{\"x\": 1, \"y\": 2, \"width\": 300, \"height\": 400}" + std::string(WindowPlace::MAX_FILE_BYTES, ' '));
    EXPECT_FALSE(WindowPlace::load(path, problem));
    EXPECT_NE(problem.find("bytes, more than a window's place takes"), std::string::npos) << problem;

    // Without the full screen flag the window is not full screen.
    write(path, "{\"x\": 1, \"y\": 2, \"width\": 300, \"height\": 400}");
    auto plain = WindowPlace::load(path, problem);
    ASSERT_TRUE(plain) << problem;
    EXPECT_FALSE(plain->fullscreen);
}

// A kept place is used only when the window's top lies on a display well enough to grab it, so a
// window kept on a monitor since unplugged does not open out of reach.
TEST(WindowPlace, PlaceOffEveryDisplayIsNotUsed) {
    const std::vector<Rect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        Rect window;
        bool used;
    } cases[] = {
        {"on the first display", {100, 100, 500, 750}, true},
        {"on the second display", {2000, 50, 500, 750}, true},
        {"across both", {1700, 50, 500, 750}, true},
        {"partly off the left, its top still in reach", {-350, 100, 500, 750}, true},
        {"only 40 pixels on the left edge", {-460, 100, 500, 750}, false},
        {"right of the second display", {3300, 100, 500, 750}, false},
        {"its top above every display", {100, -800, 500, 750}, false},
        {"its top strip just on the bottom edge", {100, 1040, 500, 750}, true},
        {"below the first, beside the shorter second", {100, 1100, 500, 750}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowPlace::onSomeDisplay(c.window, two), c.used) << c.what;
    EXPECT_FALSE(WindowPlace::onSomeDisplay({100, 100, 500, 750}, {})) << "no display known";
}

// A kept place is fitted to the displays there are now: a size larger than the display it is on
// shrinks to it (a damaged or foreign file asking for 20000 x 30000 still opens a window), a place
// out of reach opens centred, and a place that fits is taken as it is.
TEST(WindowPlace, KeptPlaceIsFittedToTheDisplays) {
    // Two displays side by side, the first with a panel of 40 pixels at its top.
    const std::vector<WindowPlace::Display> two = {{{0, 0, 1920, 1080}, {0, 40, 1920, 1040}},
                                                   {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}};
    const WindowMinimum least{320, 480};
    struct Case {
        const char* what;
        WindowPlace kept;
        WindowPlace::Fitted want;
        const char* said;  // "" for nothing changed
    } cases[] = {
        {"fits", {100, 100, 500, 750}, {100, 100, 500, 750, false, ""}, ""},
        {"fits the second display", {2000, 10, 600, 1000}, {2000, 10, 600, 1000, false, ""}, ""},
        {"huge", {0, 0, 20000, 30000}, {0, 0, 1920, 1040, false, ""}, "the kept size 20000x30000 is larger than the display (1920x1040)"},
        {"too tall for the second display",
         {2000, 0, 600, 2000},
         {2000, 0, 600, 1024, false, ""},
         "is larger than the display (1280x1024)"},
        {"below the minimum", {100, 100, 10, 20}, {100, 100, 320, 480, false, ""}, ""},
        {"off every display", {5000, 5000, 500, 750}, {710, 185, 500, 750, true, ""}, "the kept place (5000, 5000) lies off every display"},
        {"huge and off every display",
         {-90000, 0, 20000, 30000},
         {0, 40, 1920, 1040, true, ""},
         "larger than the display (1920x1040), and"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlace::Fitted f = c.kept.fittedTo(two, least);
        EXPECT_EQ(f.width, c.want.width);
        EXPECT_EQ(f.height, c.want.height);
        EXPECT_EQ(f.centred, c.want.centred);
        EXPECT_EQ(f.x, c.want.x);
        EXPECT_EQ(f.y, c.want.y);
        if (c.said[0] == '\0')
            EXPECT_EQ(f.changed, "");
        else
            EXPECT_NE(f.changed.find(c.said), std::string::npos) << f.changed;
    }
    // Knowing no display, the place stands; only the minimum applies.
    const WindowPlace::Fitted blind = WindowPlace{-5000, 0, 20000, 30, false}.fittedTo({}, least);
    EXPECT_EQ(blind.x, -5000);
    EXPECT_EQ(blind.width, 20000);
    EXPECT_EQ(blind.height, 480);
    EXPECT_FALSE(blind.centred);
}

TEST(WindowPlace, MinimumKeepsTheStageAtHalfItsSize) {
    const WindowMinimum m = WindowMinimum::forStage(640, 960);
    EXPECT_EQ(m.width, 320);
    EXPECT_EQ(m.height, 480);
}

// A wheel notch away from the player goes back towards a list's start; a touchpad's fraction of
// a notch goes that fraction as far; a system that flips the wheel flips it back.
TEST(WindowPlace, WheelNotchesToStagePixels) {
    struct Case {
        double notches;
        bool flipped;
        double pixels;
    } cases[] = {
        {1, false, -WHEEL_NOTCH_PIXELS},        {-1, false, WHEEL_NOTCH_PIXELS}, {-3, false, 3 * WHEEL_NOTCH_PIXELS},
        {0.25, false, -WHEEL_NOTCH_PIXELS / 4}, {1, true, WHEEL_NOTCH_PIXELS},   {0, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(wheelStagePixels(c.notches, c.flipped), c.pixels) << c.notches << (c.flipped ? " flipped" : "");
}

}  // namespace
}  // namespace pelmo
