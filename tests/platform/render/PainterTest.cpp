#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/Clip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/DrawNotice.h"
#include "platform/render/Painter.h"
#include "platform/render/PixmanCanvas.h"
#include "platform/render/PngDecoder.h"
#include "platform/render/PngEncoder.h"
#include "support/AllocationCount.h"

namespace pelmo {
namespace {

// The document has the same size as the picture, so one stage unit is one SVG unit and areas can
// be worked out by hand.
std::shared_ptr<const Picture> square(const std::string& name, double w, double h, const char* fill) {
    char svg[300];
    std::snprintf(svg, sizeof svg,
                  "<svg xmlns='http://www.w3.org/2000/svg' width='%g' height='%g'><rect width='%g' height='%g' fill='%s'/></svg>", w, h, w,
                  h, fill);
    return Picture::make(name, w, h, svg);
}

// The parent takes ownership; the reference returned is good until the child is removed. The
// position is set first, while the child is still held here.
template <typename T>
T& place(Container& parent, std::unique_ptr<T> child, double x, double y) {
    child->x = x;
    child->y = y;
    return parent.add(std::move(child));
}

// Makes a new Picture on each call, so two bitmaps of one colour still have separate textures. The
// name is what getChildByName() finds later.
Bitmap& bitmap(Container& parent, const std::string& name, double x, double y, double size, const char* fill) {
    auto& b = place(parent, std::make_unique<Bitmap>(square(name, size, size, fill)), x, y);
    b.name = name;
    return b;
}

struct Rgb {
    int r, g, b;
};

void expectColour(const RgbaImage& img, int x, int y, Rgb want, int tolerance, const char* what) {
    // Checked before at() is called, so a failed screenshot, which is an empty image, gives a
    // failure here and not a read outside the pixels.
    ASSERT_TRUE(x >= 0 && y >= 0 && x < img.width && y < img.height) << what;
    const std::uint8_t* p = img.at(x, y);
    EXPECT_TRUE(std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance && std::abs(p[2] - want.b) <= tolerance)
        << what << " at (" << x << ", " << y << "): got " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << " want " << want.r << ","
        << want.g << "," << want.b;
}

const Rect STAGE_AREA{0, 0, 640, 960};

// A painter on each canvas: pixman's (the software path), and SDL's renderers on the offscreen
// video driver, the default order (GL first) and SDL's software renderer alone, so every path is
// checked on every machine.
class PainterTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string which = GetParam();
        if (which != "pixman") {
            auto opened = OffscreenRenderer::open(
                200, 100, which == "software" ? std::vector<std::string>{"software"} : OffscreenRenderer::defaultDrivers());
            ASSERT_TRUE(opened) << "headless drawing is required for these tests: " << opened.error();
            offscreen = std::move(opened.value());
        }
        painter = make();
        ASSERT_TRUE(painter);
    }
    // Another painter on the same kind of canvas.
    std::unique_ptr<Painter> make() {
        auto made = offscreen ? Painter::create(offscreen->renderer()) : Painter::createSoftware();
        EXPECT_TRUE(made) << made.error();
        return made ? std::move(made.value()) : nullptr;
    }
    bool onSdl() const { return offscreen != nullptr; }
    void TearDown() override {
        painter.reset();
        offscreen.reset();
    }

    FrameStats frame(const Rect& area = STAGE_AREA, int w = 640, int h = 960) {
        stage.buildDrawList(list, area);
        auto stats = painter->draw(list, area, w, h);
        EXPECT_TRUE(stats) << stats.error();
        return stats ? stats.value() : FrameStats{-1, -1, -1};
    }
    // Through the PNG, as the runner's screenshot goes.
    RgbaImage screenshot() {
        auto pixels = painter->readPixels();
        EXPECT_TRUE(pixels) << pixels.error();
        if (!pixels) return {};
        auto png = PngEncoder::encode(pixels.value());
        EXPECT_TRUE(png) << png.error();
        if (!png) return {};
        auto img = PngDecoder::decode(png.value());
        EXPECT_TRUE(img) << img.error();
        return img ? img.value() : RgbaImage();
    }

    // The test scene: what must show, what must not, and what lies partly or wholly outside.
    void buildScene() {
        // Children are drawn in the order they are added, so the white ground must come first.
        place(stage, std::make_unique<Shape>(640, 960, 0xffffff), 0, 0);
        bitmap(stage, "red", 0, 0, 100, "#ff0000");
        bitmap(stage, "blue", 200, 100, 100, "#0000ff").alpha = 0.5;
        // Tint multiplies the colour channels: white by 1, 0.5 and 0 gives 255, 128, 0.
        bitmap(stage, "tinted", 400, 100, 100, "#ffffff").tint = {1, 0.5, 0};
        bitmap(stage, "hidden", 0, 300, 100, "#00ff00").visible = false;
        auto& clip = place(stage, std::make_unique<Clip>(1), 200, 300);
        // A 50 unit square at twice the size covers 100 × 100, from (200, 300) to (300, 400).
        clip.scaleX = clip.scaleY = 2;
        bitmap(clip, "yellow", 0, 0, 50, "#ffff00");
        auto& faded = place(stage, std::make_unique<Container>(), 400, 300);
        faded.alpha = 0.5;
        // Alpha multiplies down the tree: 0.5 * 0.5 = 0.25 of black leaves 255 * 0.75 = 191 of the
        // white.
        bitmap(faded, "black", 0, 0, 100, "#000000").alpha = 0.5;
        // Only 40 × 60 of this square lies on the stage, which ends at 640 × 960.
        bitmap(stage, "corner", 600, 900, 100, "#ff00ff");
        bitmap(stage, "away", 2000, 2000, 100, "#00ffff");
    }

    Stage stage;
    DrawList list;
    std::unique_ptr<OffscreenRenderer> offscreen;
    std::unique_ptr<Painter> painter;
};

TEST_P(PainterTest, DrawsPicturesWithAlphaTintVisibilityAndScale) {
    buildScene();
    const FrameStats first = frame();
    // White ground, red, blue, tinted, yellow, black, corner; hidden and away are left out.
    EXPECT_EQ(first.quads, 7);
    EXPECT_EQ(first.filledPixels, 640 * 960 + 3 * 100 * 100 + 100 * 100 + 100 * 100 + 40 * 60);
    EXPECT_EQ(first.texturesCreated, 6);

    const RgbaImage img = screenshot();
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 960);
    expectColour(img, 50, 50, {255, 0, 0}, 2, "red square");
    expectColour(img, 0, 0, {255, 0, 0}, 2, "red square's corner");
    expectColour(img, 150, 50, {255, 255, 255}, 2, "ground beside it");
    expectColour(img, 250, 150, {128, 128, 255}, 3, "half-transparent blue over white");
    expectColour(img, 450, 150, {255, 128, 0}, 3, "white tinted orange");
    expectColour(img, 50, 350, {255, 255, 255}, 2, "where the hidden square is");
    expectColour(img, 205, 305, {255, 255, 0}, 2, "scaled clip's top left");
    expectColour(img, 294, 394, {255, 255, 0}, 2, "scaled clip's bottom right");
    expectColour(img, 306, 350, {255, 255, 255}, 2, "past the scaled clip");
    expectColour(img, 450, 350, {191, 191, 191}, 3, "black at a quarter through nested alpha");
    expectColour(img, 630, 950, {255, 0, 255}, 2, "square cut by the stage's corner");

    // Warm, the opaque pictures are known: nothing under them is drawn, for the same picture.
    const FrameStats warm = frame();
    EXPECT_LT(warm.filledPixels, first.filledPixels);
    EXPECT_EQ(warm.texturesCreated, 0);
    EXPECT_EQ(painter->cachedPictures(), 6);
    const RgbaImage again = screenshot();
    ASSERT_EQ(again.pixels.size(), img.pixels.size());
    EXPECT_TRUE(again.pixels == img.pixels) << "the warm frame looks different";
}

TEST_P(PainterTest, RasterisesAtTheTargetsScaleAndShowsBeyondTheStage) {
    buildScene();
    // Ground above the stage, as screens extend their backgrounds.
    place(stage, std::make_unique<Shape>(640, 100, 0xff8000), 0, -240);

    // A window of 320 × 720 shows the stage at half size with 240 stage units above and below.
    const StageFit fit = StageFit::compute(320, 720);
    const Rect area = fit.shownArea(320, 720);
    ASSERT_DOUBLE_EQ(area.y, -240);
    const FrameStats stats = frame(area, 320, 720);
    EXPECT_EQ(stats.texturesCreated, 6);
    // The corner square is cut by the window's right edge only: below the stage is shown too.
    EXPECT_EQ(stats.filledPixels, 320 * 480 + 3 * 50 * 50 + 50 * 50 + 50 * 50 + 20 * 50 + 320 * 50);
    const RgbaImage img = screenshot();
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 720);
    expectColour(img, 25, 10, {255, 128, 0}, 2, "ground above the stage");
    // Row 80 lies between the orange strip, which ends at 50, and the stage, which starts at 120.
    // It must have been cleared to black.
    expectColour(img, 25, 80, {0, 0, 0}, 0, "nothing drawn above the stage");
    expectColour(img, 25, 120 + 25, {255, 0, 0}, 2, "red square at half size");
    expectColour(img, 75, 120 + 25, {255, 255, 255}, 2, "beside it");
    expectColour(img, 125, 120 + 75, {128, 128, 255}, 3, "blue at half size");
    // The square starts at 600 / 2 = 300 across and 120 + 900 / 2 = 570 down, and ends at 620. The
    // stage itself ends at 600, so the next check, at 610, looks below it.
    expectColour(img, 315, 120 + 475, {255, 0, 255}, 2, "corner square");
    expectColour(img, 315, 120 + 490, {255, 0, 255}, 2, "corner square below the stage");
    expectColour(img, 160, 700, {0, 0, 0}, 0, "below the stage");

    // The same pictures at the stage's own size are new textures.
    EXPECT_EQ(frame().texturesCreated, 6);
    // The cache keeps one texture per picture and pixel size: six at half size and six at full
    // size.
    EXPECT_EQ(painter->cachedPictures(), 12);
}

TEST_P(PainterTest, DropsTexturesNotDrawnForAWhile) {
    // A texture may go without being shown for fewer than three frames; the third one drops it.
    painter->setIdleFrames(3);
    auto& red = bitmap(stage, "red", 0, 0, 100, "#ff0000");
    bitmap(stage, "blue", 200, 0, 100, "#0000ff");
    EXPECT_EQ(frame().texturesCreated, 2);
    red.visible = false;
    frame();
    frame();
    EXPECT_EQ(painter->cachedPictures(), 2);
    // This is the third frame in a row without red.
    frame();
    EXPECT_EQ(painter->cachedPictures(), 1);
    red.visible = true;
    // Its texture is gone, so showing red again has to rasterise it anew.
    EXPECT_EQ(frame().texturesCreated, 1);
}

TEST_P(PainterTest, KeepsCachedTexturesWithinTheByteBudgetDroppingTheLongestUnshownFirst) {
    // Five pictures of 100×100 pixels (40,000 bytes each) and a text of 200×40 (a byte a pixel
    // on pixman, four through SDL), in a budget of three pictures; the idle limit is far off, so
    // only the budget drops anything.
    const std::int64_t picture = 100 * 100 * 4;
    const std::int64_t textBytes = 200 * 40 * (onSdl() ? 4 : 1);
    painter->setIdleFrames(1000);
    painter->setCacheBudget(3 * picture);
    std::vector<Bitmap*> shown;
    for (int i = 0; i < 5; ++i) shown.push_back(&bitmap(stage, std::string(1, char('a' + i)), 110.0 * i, 0, 100, "#ff0000"));
    auto& text = place(stage, std::make_unique<TextField>(200, 40, TextStyle{}), 0, 200);
    text.setText("12조각");
    const struct Step {
        const char* show;  // the pictures shown in this frame; 't' is the text
        const char* cached;
        const char* why;
    } steps[] = {
        {"a", "a", "one picture"},
        {"b", "ab", "under the budget"},
        {"c", "abc", "at the budget"},
        {"a", "abc", "a shown again: now the newest"},
        {"d", "acd", "over it: b, shown longest ago, goes"},
        {"ae", "ade", "c goes; a and e, shown now, stay"},
        {"abcd", "abcd", "a frame showing more than the budget keeps all it shows"},
        {"bcd", "bcd", "the next frame drops what it no longer shows"},
        {"c", "bcd", "at the budget again"},
        {"d", "bcd", "now b is the oldest, then c"},
        {"t", "cdt", "a text counts too: b goes, which leaves room for it"},
        {"at", "adt", "c goes; d, older than the text, stays while there is room"},
    };
    for (const Step& step : steps) {
        const std::string show = step.show;
        for (int i = 0; i < 5; ++i) shown[i]->visible = show.find(char('a' + i)) != std::string::npos;
        text.visible = show.find('t') != std::string::npos;
        frame();
        std::string cached;
        std::int64_t bytes = 0;
        for (int i = 0; i < 5; ++i)
            if (painter->hasCachedPicture(shown[i]->picture->id, 100, 100)) {
                cached += char('a' + i);
                bytes += picture;
            }
        if (painter->hasCachedText(text)) {
            cached += 't';
            bytes += textBytes;
        }
        EXPECT_EQ(cached, step.cached) << step.why;
        EXPECT_EQ(painter->cachedBytes(), bytes) << step.why;
    }
}

TEST_P(PainterTest, DrawingByDamageKeepsTheTexturesOfWhatStaysShownWithinTheBudget) {
    // "still" never changes, so no damaged frame redraws it; the others come and go.
    painter->setIdleFrames(1000);
    // Room for two pictures: the still one and whichever is passing. A third has to push one out.
    painter->setCacheBudget(2 * 100 * 100 * 4);
    auto& still = bitmap(stage, "still", 0, 0, 100, "#00ff00");
    std::vector<Bitmap*> passing;
    for (int i = 0; i < 4; ++i) passing.push_back(&bitmap(stage, "passing" + std::to_string(i), 200, 0, 100, "#0000ff"));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) passing[j]->visible = i == j;
        stage.buildDrawList(list, STAGE_AREA);
        ASSERT_TRUE(painter->drawDamaged(list, STAGE_AREA, 640, 960));
        // What is on screen counts as shown even when no quad is drawn for it. Counted by redraws
        // alone, this picture would be the oldest and the first to go.
        EXPECT_TRUE(painter->hasCachedPicture(still.picture->id, 100, 100)) << "frame " << i;
        EXPECT_TRUE(painter->hasCachedPicture(passing[i]->picture->id, 100, 100)) << "frame " << i;
        EXPECT_EQ(painter->cachedPictures(), 2) << "frame " << i;
    }
    // What was kept is what the window still shows.
    auto whole = painter->readPixels();
    ASSERT_TRUE(whole);
    expectColour(whole.value(), 50, 50, {0, 255, 0}, 2, "the still picture");
    expectColour(whole.value(), 250, 50, {0, 0, 255}, 2, "the last passing one");
}

TEST_P(PainterTest, CachesTextUntilItChanges) {
    place(stage, std::make_unique<Shape>(640, 960, 0xffffff), 0, 0);
    auto& field = place(stage, std::make_unique<TextField>(200, 40, TextStyle{}), 100, 600);
    field.setText("1,234조각");

    EXPECT_EQ(frame().texturesCreated, 1);
    const RgbaImage img = screenshot();
    int ink = 0, outside = 0;
    for (int y = 560; y < 680; ++y)
        for (int x = 60; x < 340; ++x) {
            const bool dark = img.at(x, y)[0] < 200;
            const bool inBox = x >= 100 && x < 300 && y >= 600 && y < 640;
            (inBox ? ink : outside) += dark;
        }
    EXPECT_GT(ink, 40);
    EXPECT_EQ(outside, 0);

    // Drawn again only when its pixels change: into the texture it has while its size stays.
    struct Step {
        const char* what;
        std::function<void()> change;
        int created;
        int redrawn;
    };
    const Step steps[] = {
        {"same frame again", [] {}, 0, 0},
        {"the same text written again", [&] { field.setText("1,234조각"); }, 0, 0},
        {"moved", [&] { field.x = 120; }, 0, 0},
        {"new text", [&] { field.setText("5,678조각"); }, 0, 1},
        {"new style",
         [&] {
             field.setStyle(TextStyle{30, 0xe0402f, true});
         },
         0, 1},
        {"scaled", [&] { field.scaleX = field.scaleY = 1.5; }, 1, 0},
        {"faded and tinted: drawn through the same texture",
         [&] {
             field.alpha = 0.5, field.tint = {1, 0, 0};
         },
         0, 0},
    };
    for (const Step& s : steps) {
        s.change();
        const FrameStats stats = frame();
        EXPECT_EQ(stats.texturesCreated, s.created) << s.what;
        EXPECT_EQ(stats.textsRedrawn, s.redrawn) << s.what;
    }
    EXPECT_EQ(painter->cachedTexts(), 1);

    // Shown by no field, the text goes as anything unused goes.
    painter->setIdleFrames(3);
    stage.removeChild(field);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(painter->cachedTexts(), 0);
    EXPECT_EQ(painter->cachedBytes(), 0);
}

// A text is kept by what it shows: fields showing the same one share its texture, a field that
// comes back to a text still kept draws nothing, and a changed text no other field shows is set
// into the texture it had.
TEST_P(PainterTest, FieldsShowingTheSameTextShareOneTexture) {
    place(stage, std::make_unique<Shape>(640, 960, 0xffffff), 0, 0);
    std::vector<TextField*> pool;
    for (int i = 0; i < 4; ++i) {
        pool.push_back(&place(stage, std::make_unique<TextField>(120, 40, TextStyle{}), 10.0 + 130 * i, 300));
        pool.back()->setText("+1");
    }
    FrameStats stats = frame();
    EXPECT_EQ(stats.texturesCreated, 1);
    EXPECT_EQ(painter->cachedTexts(), 1);
    const RgbaImage shared = screenshot();
    for (int i = 1; i < 4; ++i)
        for (int y = 300; y < 340; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(std::memcmp(shared.at(10 + x, y), shared.at(10 + 130 * i + x, y), 3), 0) << "field " << i << " at " << x << "," << y;

    struct Step {
        const char* what;
        std::function<void()> change;
        int created, redrawn, cached;
    };
    const Step steps[] = {
        // Three still show "+1": it cannot be redrawn for the one that changed.
        {"one field's text changes", [&] { pool[0]->setText("+25"); }, 1, 0, 2},
        {"another takes the same new text", [&] { pool[1]->setText("+25"); }, 0, 0, 2},
        {"a third goes back to one kept", [&] { pool[1]->setText("+1"); }, 0, 0, 2},
        // "+25" is now shown by pool[0] alone.
        {"a counter", [&] { pool[0]->setText("+26"); }, 0, 1, 2},
        {"a field removed, its text still shown by others", [&] { stage.removeChild(*pool[3]); }, 0, 0, 2},
    };
    for (const Step& s : steps) {
        s.change();
        stats = frame();
        EXPECT_EQ(stats.texturesCreated, s.created) << s.what;
        EXPECT_EQ(stats.textsRedrawn, s.redrawn) << s.what;
        EXPECT_EQ(painter->cachedTexts(), s.cached) << s.what;
    }
}

// A long amount in a right-aligned box: shrunk, all of it shows inside the box; at full size the box
// cuts its start away.
TEST_P(PainterTest, AShrinkingTextShowsWholeInsideItsBox) {
    place(stage, std::make_unique<Shape>(640, 960, 0xffffff), 0, 0);
    TextStyle style{34, 0x000000, true, TextAlign::Right};
    style.shrink = true;
    auto& shrunk = place(stage, std::make_unique<TextField>(300, 46, style), 100, 100);
    style.shrink = false;
    auto& full = place(stage, std::make_unique<TextField>(300, 46, style), 100, 300);
    for (TextField* f : {&shrunk, &full}) f->setText("999,999,999,999,999,999,999조각");
    frame();
    const RgbaImage img = screenshot();
    // The first and last dark columns in a band around each box.
    auto inkColumns = [&](int top) {
        // -1 means that no ink has been found yet.
        int left = -1, right = -1;
        for (int y = top - 10; y < top + 56; ++y)
            for (int x = 50; x < 450; ++x)
                if (img.at(x, y)[0] < 128) {
                    if (left < 0 || x < left) left = x;
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    const auto [sl, sr] = inkColumns(100);
    // The box spans 100 to 400. If nothing had been drawn, the column would be -1 and fail here as
    // well.
    EXPECT_GT(sl, 100) << "the shrunk text starts inside its box";
    EXPECT_LT(sr, 400);
    const auto [fl, fr] = inkColumns(300);
    // Right alignment keeps the end of the text in view, so the part that does not fit is lost on
    // the left and the cut strokes touch the box's first column.
    EXPECT_EQ(fl, 100) << "at full size the box cuts the text at its left edge";
    EXPECT_LT(fr, 400);
}

TEST_P(PainterTest, AChangedTextIsRedrawnIntoItsTextureWithoutAllocationsOfOurOwn) {
    place(stage, std::make_unique<Shape>(640, 960, 0xffffff), 0, 0);
    auto& field = place(stage, std::make_unique<TextField>(200, 40, TextStyle{}), 100, 600);
    auto inkInBox = [&] {
        const RgbaImage img = screenshot();
        int ink = 0;
        for (int y = 600; y < 640; ++y)
            for (int x = 100; x < 300; ++x) ink += img.at(x, y)[0] < 200;
        return ink;
    };
    field.setText("1");
    frame();
    const int narrow = inkInBox();
    field.setText("8,888,888");
    const FrameStats changed = frame();
    EXPECT_EQ(changed.texturesCreated, 0) << "a new texture for a text of the same size";
    EXPECT_EQ(changed.textsRedrawn, 1);
    const int wide = inkInBox();
    EXPECT_GT(wide, 3 * narrow) << "the texture still shows the old text";
    field.setText("1");
    frame();
    EXPECT_EQ(inkInBox(), narrow);

    // A counter ticking up: once its digits have been drawn, nothing of ours is allocated again.
    // Counted are the C++ allocations; SDL_ttf's and pixman's are C's and not seen here. (The GL
    // driver's own shader compiler may allocate, so this is not counted on GL.)
    if (std::string(GetParam()) == "default") return;
    field.setText("1,234,567,890");
    frame();
    field.setText("12,345");
    frame();
    const long long before = test::allocationCount();
    for (int i = 0; i < 20; ++i) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "12,%03d", 346 + i);
        field.setText(digits);
        frame();
    }
    EXPECT_EQ(test::allocationCount(), before);
}

TEST_P(PainterTest, ABrokenPictureIsLeftOutToldOnceAndTheRestDrawn) {
    RecordingNotices notices;
    painter->setNotices(notices);
    place(stage, std::make_unique<Bitmap>(Picture::make("broken", 50, 50, "<svg width='50'")), 0, 0);
    bitmap(stage, "red", 100, 0, 50, "#ff0000");
    const FrameStats stats = frame();
    EXPECT_EQ(stats.quads, 1);
    EXPECT_EQ(stats.texturesCreated, 1);
    EXPECT_EQ(notices.first(DrawNotice::pictureNotDrawn).subject, "broken") << notices.printed();
    // Not tried again every frame.
    EXPECT_EQ(frame().texturesCreated, 0);
    EXPECT_EQ(notices.all().size(), 1u) << notices.printed();
    expectColour(screenshot(), 125, 25, {255, 0, 0}, 2, "the good picture");
}

// Under the opaque part of a picture at full strength nothing shows: a change wholly beneath it
// draws nothing, and what it hides keeps its texture. A cover that lets anything through there, by
// its alpha or by a hole, hides nothing.
TEST_P(PainterTest, AnOpaquePictureHidesWhatLiesUnderIt) {
    // Each cover lies over the square for seven frames, more than the idle limit, so the square's
    // texture survives only if being hidden does not count as being unshown.
    painter->setIdleFrames(3);
    place(stage, std::make_unique<Shape>(640, 960, 0xffffff), 0, 0);
    auto& under = bitmap(stage, "under", 120, 120, 40, "#ff0000");
    // Worked out for (130, 130): half blue over red gives 128, 0, 128, and white tinted by 0, 1, 0
    // gives pure green. The hole runs from 60 to 110 across and down in the cover, which stands at
    // 50, so it shows stage positions 110 to 160, the point included.
    const struct Cover {
        const char* what;
        const char* svg;
        double alpha;
        Tint tint;
        bool hides;
        Rgb seen;  // at (130, 130), over the square beneath
    } covers[] = {
        {"opaque", "<rect width='200' height='200' fill='#0000ff'/>", 1, {}, true, {0, 0, 255}},
        {"opaque and tinted", "<rect width='200' height='200' fill='#ffffff'/>", 1, {0, 1, 0}, true, {0, 255, 0}},
        {"a card with round corners", "<rect width='200' height='200' rx='40' fill='#0000ff'/>", 1, {}, true, {0, 0, 255}},
        {"faded", "<rect width='200' height='200' fill='#0000ff'/>", 0.5, {}, false, {128, 0, 128}},
        {"with a hole over it",
         "<path fill-rule='evenodd' fill='#0000ff' d='M0 0H200V200H0Z M60 60H110V110H60Z'/>",
         1,
         {},
         false,
         {255, 0, 0}},
    };
    for (const Cover& c : covers) {
        const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>") + c.svg + "</svg>";
        auto& cover = place(stage, std::make_unique<Bitmap>(Picture::make(c.what, 200, 200, svg)), 50, 50);
        cover.alpha = c.alpha;
        cover.tint = c.tint;
        // Put back for each cover, so that the same five moves are made under it.
        under.x = 120;
        // Drawn once, the cover is known as one from the frame after.
        for (int i = 0; i < 2; ++i) {
            stage.buildDrawList(list, STAGE_AREA);
            ASSERT_TRUE(painter->drawDamaged(list, STAGE_AREA, 640, 960));
        }
        for (int i = 0; i < 5; ++i) {
            under.x = 121 + i;
            stage.buildDrawList(list, STAGE_AREA);
            auto moved = painter->drawDamaged(list, STAGE_AREA, 640, 960);
            ASSERT_TRUE(moved) << moved.error();
            // A cover that hides leaves nothing to redraw. Otherwise the ground, the square and
            // the cover above it are drawn again, which makes three quads.
            EXPECT_EQ(moved.value().quads, c.hides ? 0 : 3) << c.what;
            EXPECT_EQ(moved.value().damagedPixels == 0, c.hides) << c.what;
        }
        EXPECT_TRUE(painter->hasCachedPicture(under.picture->id, 40, 40)) << c.what;
        auto drawn = painter->readPixels();
        ASSERT_TRUE(drawn);
        expectColour(drawn.value(), 130, 130, c.seen, 3, c.what);
        // Moved away, the cover shows what it hid as it is now.
        cover.x = 300;
        stage.buildDrawList(list, STAGE_AREA);
        ASSERT_TRUE(painter->drawDamaged(list, STAGE_AREA, 640, 960));
        auto uncovered = painter->readPixels();
        ASSERT_TRUE(uncovered);
        // The square ended at x 125, so 126 must be red and 122, which it has left, must be white.
        // This catches moves that were skipped while hidden and not made up for later.
        expectColour(uncovered.value(), 126, 130, {255, 0, 0}, 2, c.what);
        expectColour(uncovered.value(), 122, 130, {255, 255, 255}, 2, c.what);
        stage.removeChild(cover);
    }
}

// The same scene drawn whole by one painter and by damage by another, after each change: every
// pixel the same. The changes overlap, reorder, fade and scale things, at a non-integral scale.
TEST_P(PainterTest, DrawingByDamageGivesTheSamePixelsAsAWholeFrame) {
    buildScene();
    auto& field = place(stage, std::make_unique<TextField>(200, 40, TextStyle{}), 100, 600);
    field.setText("1,234조각");
    std::unique_ptr<Painter> made = make();
    ASSERT_TRUE(made);
    Painter& whole = *made;
    DisplayObject& red = *stage.getChildByName("red");
    DisplayObject& blue = *stage.getChildByName("blue");
    std::unique_ptr<DisplayObject> held;

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"a move by a fraction", [&] { red.x = 33.3; }},
        {"onto another", [&] { red.x = 180, red.y = 90.7; }},
        {"a fade", [&] { blue.alpha = 0.25; }},
        {"raised", [&] { stage.raise(blue); }},
        {"a scale", [&] { blue.scaleX = 1.37; }},
        {"a text", [&] { field.setText("99조각"); }},
        {"hidden", [&] { red.visible = false; }},
        {"shown", [&] { red.visible = true; }},
        {"a tint",
         [&] {
             field.tint = {1, 0.2, 0.2};
         }},
        {"off the edge", [&] { red.x = 600, red.y = 930; }},
        {"removed, or back", [&] { held ? (void)stage.addChild(std::move(held)) : (void)(held = stage.removeChild(field)); }},
    };
    const struct {
        Rect area;
        int w, h;
    } sizes[] = {{STAGE_AREA, 640, 960}, {{-20, -10, 680, 1000}, 451, 663}};
    for (const auto& size : sizes) {
        for (const Step& step : steps) {
            step.change();
            stage.buildDrawList(list, size.area);
            auto damaged = painter->drawDamaged(list, size.area, size.w, size.h);
            ASSERT_TRUE(damaged) << damaged.error();
            auto full = whole.draw(list, size.area, size.w, size.h);
            ASSERT_TRUE(full) << full.error();
            EXPECT_LE(damaged.value().damagedPixels, full.value().damagedPixels) << step.what;
            auto a = painter->readPixels();
            auto b = whole.readPixels();
            ASSERT_TRUE(a && b);
            ASSERT_EQ(a.value().pixels.size(), b.value().pixels.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < a.value().pixels.size(); ++i) differ += a.value().pixels[i] != b.value().pixels[i];
            EXPECT_EQ(differ, 0u) << step.what << " at " << size.w << "x" << size.h;
        }
    }
}

// Covers, cards with round corners, rings and faded pictures moved, raised, hidden and faded at
// random: whatever is hidden or shown, drawing by damage gives the whole frame's pixels.
TEST_P(PainterTest, RandomCoversLookTheSameDrawnWholeOrByDamage) {
    place(stage, std::make_unique<Shape>(640, 960, 0xffffff), 0, 0);
    std::unique_ptr<Painter> made = make();
    ASSERT_TRUE(made);
    Painter& whole = *made;
    std::mt19937 random(11);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const char* shapes[] = {
        "<rect width='%g' height='%g' fill='#%06x'/>",
        "<rect width='%g' height='%g' rx='24' fill='#%06x'/>",
        "<rect width='%g' height='%g' fill='none' stroke='#%06x' stroke-width='20'/>",
    };
    std::vector<Bitmap*> things;
    for (int i = 0; i < 24; ++i) {
        const double w = uniform(20, 320), h = uniform(20, 320);
        char body[200], svg[400];
        std::snprintf(body, sizeof body, shapes[i % 3], w, h, 0x103050 * (i + 1) & 0xffffff);
        std::snprintf(svg, sizeof svg, "<svg xmlns='http://www.w3.org/2000/svg' width='%g' height='%g'>%s</svg>", w, h, body);
        auto& b = place(stage, std::make_unique<Bitmap>(Picture::make("thing" + std::to_string(i), w, h, svg)), uniform(-50, 600),
                        uniform(-50, 900));
        if (i % 5 == 4) b.alpha = 0.6;
        things.push_back(&b);
    }
    const struct {
        Rect area;
        int w, h;
    } sizes[] = {{STAGE_AREA, 640, 960}, {{-20, -10, 680, 1000}, 451, 663}};
    for (const auto& size : sizes) {
        for (int round = 0; round < 30; ++round) {
            const int changes = 1 + static_cast<int>(uniform(0, 4));
            for (int k = 0; k < changes; ++k) {
                Bitmap& b = *things[static_cast<std::size_t>(uniform(0, static_cast<double>(things.size()))) % things.size()];
                switch (static_cast<int>(uniform(0, 4))) {
                    case 0: b.x += uniform(-40, 40), b.y += uniform(-40, 40); break;
                    case 1: stage.raise(b); break;
                    case 2: b.visible = !b.visible; break;
                    default: b.alpha = b.alpha == 1 ? 0.5 : 1;
                }
            }
            stage.buildDrawList(list, size.area);
            auto damaged = painter->drawDamaged(list, size.area, size.w, size.h);
            ASSERT_TRUE(damaged) << damaged.error();
            ASSERT_TRUE(whole.draw(list, size.area, size.w, size.h));
            auto a = painter->readPixels();
            auto b = whole.readPixels();
            ASSERT_TRUE(a && b);
            std::size_t differ = 0;
            for (std::size_t i = 0; i < a.value().pixels.size(); ++i) differ += a.value().pixels[i] != b.value().pixels[i];
            ASSERT_EQ(differ, 0u) << "round " << round << " at " << size.w << "x" << size.h;
        }
    }
}

// A frame that needs many pictures not made yet has them rasterised side by side: the same pixels
// and the same textures as a painter that met them one by one, each made alone as it first showed.
// What a cover known already hides is not made until it shows.
TEST_P(PainterTest, PicturesNewToAFrameAreMadeSideBySideAsTheyWouldBeOneByOne) {
    place(stage, std::make_unique<Shape>(640, 960, 0xffffff), 0, 0);
    std::vector<Bitmap*> things;
    for (int i = 0; i < 12; ++i) {
        const double size = 60 + 7 * i;
        char svg[400];
        std::snprintf(svg, sizeof svg,
                      "<svg xmlns='http://www.w3.org/2000/svg' width='%g' height='%g'><circle cx='%g' cy='%g' r='%g' fill='#%06x' "
                      "fill-opacity='%g'/></svg>",
                      size, size, size / 2, size / 2, size / 2, 0x2468ac * (i + 1) & 0xffffff, i % 3 ? 1.0 : 0.6);
        auto& b = place(stage, std::make_unique<Bitmap>(Picture::make("thing" + std::to_string(i), size, size, svg)), 40.0 * i, 70.0 * i);
        things.push_back(&b);
    }
    // On top, an opaque card over some of them.
    auto& card = bitmap(stage, "card", 100, 300, 260, "#336699");
    const int pictures = static_cast<int>(things.size()) + 1;

    const FrameStats together = frame();
    EXPECT_EQ(together.texturesCreated, pictures);

    std::unique_ptr<Painter> alone = make();
    ASSERT_TRUE(alone);
    for (Bitmap* b : things) b->visible = false;
    card.visible = false;
    int made = 0;
    for (Bitmap* b : things) {
        b->visible = true;
        stage.buildDrawList(list, STAGE_AREA);
        auto stats = alone->draw(list, STAGE_AREA, 640, 960);
        ASSERT_TRUE(stats) << stats.error();
        made += stats.value().texturesCreated;
    }
    card.visible = true;
    stage.buildDrawList(list, STAGE_AREA);
    auto last = alone->draw(list, STAGE_AREA, 640, 960);
    ASSERT_TRUE(last) << last.error();
    made += last.value().texturesCreated;
    EXPECT_EQ(made, pictures);
    auto a = painter->readPixels();
    auto b = alone->readPixels();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a.value().pixels.size(), b.value().pixels.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.value().pixels.size(); ++i) differ += a.value().pixels[i] != b.value().pixels[i];
    EXPECT_EQ(differ, 0u);

    // New pictures under the card, now known as a cover, wait; those beside it are made.
    std::vector<Bitmap*> under, beside;
    for (int i = 0; i < 3; ++i) under.push_back(&bitmap(stage, "under" + std::to_string(i), 120 + 70 * i, 320, 60, "#ff0000"));
    for (int i = 0; i < 3; ++i) beside.push_back(&bitmap(stage, "beside" + std::to_string(i), 400, 500 + 110 * i, 100, "#00ff00"));
    stage.raise(card);
    stage.buildDrawList(list, STAGE_AREA);
    auto next = painter->drawDamaged(list, STAGE_AREA, 640, 960);
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next.value().texturesCreated, 3);
    for (Bitmap* u : under) EXPECT_FALSE(painter->hasCachedPicture(u->picture->id, 60, 60)) << u->name;
    for (Bitmap* s : beside) EXPECT_TRUE(painter->hasCachedPicture(s->picture->id, 100, 100)) << s->name;
}

TEST_P(PainterTest, AFrameWithNoDamageDrawsNothingAndAllocatesNothing) {
    buildScene();
    auto& field = place(stage, std::make_unique<TextField>(200, 40, TextStyle{}), 100, 600);
    field.setText("1,234조각");
    stage.buildDrawList(list, STAGE_AREA);
    auto first = painter->drawDamaged(list, STAGE_AREA, 640, 960);
    ASSERT_TRUE(first) << first.error();
    // With no earlier frame to compare against, the whole target counts as damaged.
    EXPECT_EQ(first.value().damagedPixels, 640 * 960);
    ASSERT_TRUE(painter->drawDamaged(list, STAGE_AREA, 640, 960));  // the second list's storage, then warm

    // Setting the same text and rebuilding the list are inside the counted part, so they too must
    // reuse what they have.
    const long long before = test::allocationCount();
    for (int i = 0; i < 5; ++i) {
        field.setText("1,234조각");
        stage.buildDrawList(list, STAGE_AREA);
        auto again = painter->drawDamaged(list, STAGE_AREA, 640, 960);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again.value().damagedPixels, 0);
        EXPECT_EQ(again.value().quads, 0);
        EXPECT_EQ(again.value().texturesCreated, 0);
        EXPECT_TRUE(painter->damagedRects().empty());
    }
    EXPECT_EQ(test::allocationCount(), before);

    // Textures of what stays on screen outlive the idle limit though nothing redraws them.
    painter->setIdleFrames(3);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(painter->drawDamaged(list, STAGE_AREA, 640, 960));
    const int pictures = painter->cachedPictures();
    EXPECT_GE(pictures, 6);
    EXPECT_EQ(painter->cachedTexts(), 1);

    // A small change redraws only about itself.
    stage.getChildByName("red")->x = 5;
    stage.buildDrawList(list, STAGE_AREA);
    auto moved = painter->drawDamaged(list, STAGE_AREA, 640, 960);
    ASSERT_TRUE(moved);
    // Red moved from 0 to 5, so its old and new places together cover 105 × 100 pixels. The bounds
    // leave room for a narrow margin around that, but not for redrawing the neighbours.
    EXPECT_GT(moved.value().damagedPixels, 105 * 100);
    EXPECT_LT(moved.value().damagedPixels, 110 * 104);
    EXPECT_EQ(moved.value().texturesCreated, 0);
}

TEST_P(PainterTest, BadFrameRequestsAnswerAnError) {
    // Must come before any draw in this test, as a drawn frame would make reading succeed.
    EXPECT_NE(painter->readPixels().error().find("nothing has been drawn"), std::string::npos);
    stage.buildDrawList(list, STAGE_AREA);
    // An area without width cannot be scaled to a frame, and frame sides must lie within 1 to
    // 16384.
    EXPECT_NE(painter->draw(list, {0, 0, 0, 960}, 640, 960).error().find("empty"), std::string::npos);
    EXPECT_NE(painter->draw(list, STAGE_AREA, 0, 960).error().find("outside 1..16384"), std::string::npos);
    EXPECT_NE(painter->draw(list, STAGE_AREA, 640, 100000).error().find("outside 1..16384"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Canvases, PainterTest, testing::Values("pixman", "default", "software"));

TEST(OffscreenRenderer, SaysWhyItCannotStart) {
    auto unknown = OffscreenRenderer::open(64, 64, {"pelmo-no-such-renderer"});
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("pelmo-no-such-renderer: not built into this SDL"), std::string::npos) << unknown.error();

    EXPECT_NE(OffscreenRenderer::open(0, 64).error().find("outside"), std::string::npos);

    // Video already started on another driver: drawing there would not be headless.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    // SDL reads the driver hint when video starts, so resetting it afterwards leaves the dummy
    // driver running. That is the state open() has to notice.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    auto busy = OffscreenRenderer::open(64, 64);
    // Shut down before the checks, so that a failing ASSERT does not leave the dummy driver
    // running for later tests.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_FALSE(busy);
    EXPECT_NE(busy.error().find("'dummy'"), std::string::npos) << busy.error();
}

}  // namespace
}  // namespace pelmo
