#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PictureBytes.h"
#include "platform/core/TaskQueue.h"
#include "platform/display/Stage.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/Painter.h"
#include "platform/web/LitehtmlWebView.h"
#include "platform/web/PageStyle.h"
#include "platform/web/WebPictures.h"
#include "support/AllocationCount.h"
#include "support/ContentServer.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// Three pictures of 40 × 30 one below the other, each of its own kind, then a line of 40 with a
// white link on the page's blue, then a grey box with a gold rounded border.
const char* const PAGE = R"html(<!DOCTYPE html><html><head><title>그림 세 장</title>
<style>
  body { margin: 0; background: #204080; }
  img { display: block; width: 40px; height: 30px; }
  p { margin: 0; line-height: 40px; font-size: 24px; }
  a { color: #ffffff; text-decoration: none; }
</style></head><body>
<img src="red.png"><img src="green.jpg"><img src="/pictures/blue.svg">
<p><a href="second.html">링크 LINK</a></p>
<div style="margin-left:100px;width:100px;height:60px;border:4px solid #ffc000;border-radius:20px;background:#a0a0a0"></div>
</body></html>)html";

const Rect AREA{80, 283, 480, 400};

struct Rgb {
    int r, g, b;
};

bool near(const std::uint8_t* p, Rgb want, int tolerance) {
    return std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance && std::abs(p[2] - want.b) <= tolerance;
}

// The colour at a point of the view's area, read back from the frame (one pixel a stage unit).
::testing::AssertionResult colourAt(const RgbaImage& img, double x, double y, Rgb want, int tolerance = 4) {
    const int px = static_cast<int>(AREA.x + x), py = static_cast<int>(AREA.y + y);
    const std::uint8_t* p = img.at(px, py);
    if (near(p, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") of the area: got " << int(p[0]) << "," << int(p[1]) << ","
                                         << int(p[2]) << " want " << want.r << "," << want.g << "," << want.b;
}

// Pixels of a colour in a rectangle of the view's area.
int countColour(const RgbaImage& img, Rect r, Rgb want, int tolerance) {
    int n = 0;
    for (int y = static_cast<int>(AREA.y + r.y); y < AREA.y + r.bottom(); ++y)
        for (int x = static_cast<int>(AREA.x + r.x); x < AREA.x + r.right(); ++x) n += near(img.at(x, y), want, tolerance);
    return n;
}

// The web view drawn by the painter, as the headless backend draws a screenshot and the desktop a
// frame: the stage's list, then the pages over it. The parameter picks the canvas: pixman's, or
// SDL's renderers on the offscreen driver, the default order (GL first) and the software one alone.
class WebViewPictureTest : public testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        temp = new test::TempDir;
        const fs::path root = temp->path();
        std::ofstream(root / "page.html") << PAGE;
        std::ofstream(root / "second.html") << "<title>둘째</title>";
        std::ofstream(root / "red.png", std::ios::binary) << test::pictureBytes("png", 8, 6, 0xff0000);
        std::ofstream(root / "green.jpg", std::ios::binary) << test::pictureBytes("jpeg", 16, 12, 0x00c000);
        fs::create_directories(root / "pictures");
        std::ofstream(root / "pictures" / "blue.svg") << test::svgBytes(4, 3, "#0000ff");
        server = new test::ContentServer(root.string());
    }
    static void TearDownTestSuite() {
        delete server;
        delete temp;
    }

    void SetUp() override {
        const std::string which = GetParam();
        if (which != "pixman") {
            auto opened = OffscreenRenderer::open(
                640, 960, which == "software" ? std::vector<std::string>{"software"} : OffscreenRenderer::defaultDrivers());
            ASSERT_TRUE(opened) << "headless drawing is required for these tests: " << opened.error();
            offscreen = std::move(opened.value());
        }
        auto made = offscreen ? Painter::create(offscreen->renderer()) : Painter::createSoftware();
        ASSERT_TRUE(made) << made.error();
        painter = std::move(made.value());
        auto loaded = PageStyle::load(PELMO_ASSET_DIR);
        ASSERT_TRUE(loaded) << loaded.error();
        view = std::make_unique<LitehtmlWebView>(http, loaded.value(), pictures);
        view->onComplete = [this](const std::string& t) { titles.push_back(t); };
        view->attach(stage);
        view->setArea(AREA);
        view->load(server->url("/page.html"));
        ASSERT_TRUE(test::drainUntil(queue, [&] { return !view->loading() && view->resourcesLoading() == 0; }));
    }
    void TearDown() override {
        view.reset();
        painter.reset();
        offscreen.reset();
    }

    FrameStats frame() {
        const Rect all{0, 0, 640, 960};
        stage.buildDrawList(list, all);
        pictures->collect(stage, 1, overlays);
        auto stats = painter->draw(list, all, 640, 960, overlays);
        EXPECT_TRUE(stats) << stats.error();
        return stats ? stats.value() : FrameStats{-1, -1, -1};
    }
    RgbaImage pixels() {
        auto read = painter->readPixels();
        EXPECT_TRUE(read) << read.error();
        return read ? std::move(read.value()) : RgbaImage(640, 960);
    }

    static test::TempDir* temp;
    static test::ContentServer* server;
    std::unique_ptr<OffscreenRenderer> offscreen;
    std::unique_ptr<Painter> painter;
    TaskQueue queue;
    CurlHttpClient http{queue};
    Stage stage;
    std::shared_ptr<WebPictures> pictures = std::make_shared<WebPictures>();
    std::unique_ptr<LitehtmlWebView> view;
    std::vector<std::string> titles;
    DrawList list;
    std::vector<PixelOverlay> overlays;
};

test::TempDir* WebViewPictureTest::temp = nullptr;
test::ContentServer* WebViewPictureTest::server = nullptr;

TEST_P(WebViewPictureTest, DrawsThePageWhereLitehtmlLaysItOut) {
    EXPECT_EQ(titles, std::vector<std::string>{"그림 세 장"});
    frame();
    const RgbaImage img = pixels();
    // The page's background, and nothing of it outside the area.
    EXPECT_TRUE(colourAt(img, 300, 300, {0x20, 0x40, 0x80}));
    EXPECT_TRUE(colourAt(img, 479, 399, {0x20, 0x40, 0x80}));
    EXPECT_TRUE(colourAt(img, -2, 200, {0, 0, 0}));
    EXPECT_TRUE(colourAt(img, 200, 401, {0, 0, 0}));
    // The three pictures, each stretched to its 40 × 30, the page beside them.
    EXPECT_TRUE(colourAt(img, 20, 15, {255, 0, 0}));
    EXPECT_TRUE(colourAt(img, 20, 45, {0, 0xc0, 0}, 16));
    EXPECT_TRUE(colourAt(img, 38, 75, {0, 0, 255}));
    EXPECT_TRUE(colourAt(img, 45, 15, {0x20, 0x40, 0x80}));
    // The link's white text on the line below them, and not past its end.
    EXPECT_GT(countColour(img, {0, 90, 200, 40}, {255, 255, 255}, 40), 40);
    EXPECT_EQ(countColour(img, {300, 90, 180, 40}, {255, 255, 255}, 40), 0);
    EXPECT_EQ(countColour(img, {0, 130, 480, 270}, {255, 255, 255}, 40), 0);
    // The box below: its border, its background, and its rounded corner showing the page.
    EXPECT_TRUE(colourAt(img, 154, 131, {0xff, 0xc0, 0}));
    EXPECT_TRUE(colourAt(img, 101, 160, {0xff, 0xc0, 0}));
    EXPECT_TRUE(colourAt(img, 154, 160, {0xa0, 0xa0, 0xa0}));
    EXPECT_TRUE(colourAt(img, 101, 131, {0x20, 0x40, 0x80}));
    EXPECT_TRUE(colourAt(img, 154, 200, {0x20, 0x40, 0x80}));

    // Where the text is drawn, the tap finds the link, resolved against the page.
    std::vector<std::string> asked;
    view->onLocationChanging = [&](LocationChange& c) {
        asked.push_back(c.url);
        c.preventDefault();
    };
    stage.pointerPress({AREA.x + 20, AREA.y + 110});
    stage.pointerRelease({AREA.x + 20, AREA.y + 110});
    EXPECT_EQ(asked, std::vector<std::string>{server->url("/second.html")});
    // Beside the text, on a picture, on the bare page: no link.
    for (Point p : {Point{AREA.x + 300, AREA.y + 110}, Point{AREA.x + 20, AREA.y + 15}, Point{AREA.x + 200, AREA.y + 300}}) {
        stage.pointerPress(p);
        stage.pointerRelease(p);
    }
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(view->loading());
}

TEST_P(WebViewPictureTest, PaintsAgainOnlyWhenThePageOrTheAreaChanges) {
    FrameStats first = frame();
    EXPECT_GE(first.texturesCreated, 1);
    const std::uint64_t version = overlays.at(0).version;
    frame();  // warm

    // Counted on the software renderer: the GL driver may allocate on its own.
    const long long before = test::allocationCount();
    FrameStats rest = frame();
    if (std::string(GetParam()) != "default") {
        EXPECT_EQ(test::allocationCount(), before) << "a frame at rest allocated";
    }
    EXPECT_EQ(rest.texturesCreated, 0);
    EXPECT_EQ(overlays.at(0).version, version);

    // Moving the area keeps the picture; a new size paints it again, laid out to the new width.
    view->setArea({0, 0, 480, 400});
    EXPECT_EQ(frame().texturesCreated, 0);
    EXPECT_EQ(overlays.at(0).version, version);
    view->setArea({0, 0, 200, 100});
    EXPECT_EQ(frame().texturesCreated, 1);
    EXPECT_NE(overlays.at(0).version, version);
    EXPECT_EQ(overlays.at(0).width, 200);
    const RgbaImage small = pixels();
    EXPECT_TRUE(near(small.at(20, 15), {255, 0, 0}, 4));
    EXPECT_TRUE(near(small.at(150, 90), {0x20, 0x40, 0x80}, 4));
    EXPECT_TRUE(near(small.at(220, 50), {0, 0, 0}, 4));

    // For a window of twice the stage's pixels the page is painted at twice its size, laid out the same.
    pictures->collect(stage, 2, overlays);
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays[0].width, 400);
    EXPECT_EQ(overlays[0].height, 200);
    const std::uint64_t twice = overlays[0].version;
    auto word = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(overlays[0].pixels + y * overlays[0].stride)[x] & 0xffffff;
    };
    EXPECT_EQ(word(70, 50), 0xff0000u);
    EXPECT_EQ(word(90, 50), 0x204080u);
    pictures->collect(stage, 2, overlays);
    EXPECT_EQ(overlays[0].version, twice);

    // Hidden above the stage: nothing drawn, and the painter lets its texture go as it lets go of
    // anything not drawn for as long as its idle limit (here a frame).
    painter->setIdleFrames(1);
    view->setArea({0, -1000, 200, 100});
    frame();
    EXPECT_TRUE(overlays.empty());
    EXPECT_EQ(painter->cachedOverlays(), 0);
    EXPECT_TRUE(near(pixels().at(20, 15), {0, 0, 0}, 4));
}

INSTANTIATE_TEST_SUITE_P(Renderers, WebViewPictureTest, testing::Values("pixman", "default", "software"));

}  // namespace
}  // namespace pelmo
