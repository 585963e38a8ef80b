/*
 * Runs the platform without a window and checks that time, timers, network answers, sound and
 * pictures behave predictably. A test creates a platform, drives it with frames or wait, which
 * advance its own clocks, and then reads the clocks, the recorded sounds and requests, or a
 * decoded screenshot. Results that arrive later, such as HTTP answers, are seen only after the
 * platform has been driven on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/display/Clip.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/library/ClassRegistry.h"
#include "platform/library/Library.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/render/PngDecoder.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/store/KeyValueStore.h"
#include "support/ContentServer.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

// A failed creation is recorded and null returned. That alone does not stop the calling test, so
// callers assert on the pointer before using it.
std::unique_ptr<HeadlessPlatform> make(bool network = false, double clock = 1'000'000) {
    HeadlessOptions o;
    DeviceInfo::fromProfile("desktop", 640, 960, o.device);
    o.assetDir = PELMO_TEST_ASSETS;
    // The process id keeps test programs running at the same time out of each other's saves.
    // Platforms made within one process share the directory.
    o.saveDir = (std::filesystem::temp_directory_path() / ("pelmo-headless-" + std::to_string(::getpid()))).string();
    o.clockStartMs = clock;
    o.network = network;
    auto p = HeadlessPlatform::create(o, ClassRegistry{});
    if (!p) ADD_FAILURE() << p.error();
    return p ? std::move(p.value()) : nullptr;
}

TEST(HeadlessPlatform, FramesMoveBothClocksAndTickUnlessTheRateIsZero) {
    auto p = make();
    ASSERT_TRUE(p);
    Clip& clip = p->stage().add(std::make_unique<Clip>(100));
    p->frames(24);
    // 24 frames take one second, so the wall clock goes from its start of 1000000 to 1001000 while
    // the process clock starts from zero.
    EXPECT_NEAR(p->clock().nowMs(), 1'001'000, 1e-6);
    EXPECT_NEAR(p->clock().processMs(), 1000, 1e-6);
    // The clip starts at frame 1 and moves on once per tick, so 24 ticks leave it at 25.
    EXPECT_EQ(clip.currentFrame(), 25);
    p->stage().setFrameRate(0);
    p->frames(24);
    EXPECT_EQ(clip.currentFrame(), 25);  // away: no ticks, the clocks still move
    EXPECT_NEAR(p->clock().processMs(), 2000, 1e-6);
}

TEST(HeadlessPlatform, ReadsTheDescriptorBesideTheLibraryOrSaysWhyNot) {
    // The test assets have none: the platform starts without one and says so.
    testing::internal::CaptureStderr();
    auto bare = make();
    // Ends the capture before the first assertion, which could otherwise leave the test with
    // stderr still redirected.
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->descriptor(), nullptr);
    EXPECT_NE(said.find("application.xml"), std::string::npos) << said;

    // The same assets with the game's descriptor beside them.
    namespace fs = std::filesystem;
    // A copy is used because the shared test assets must stay without a descriptor for the first
    // half of this test.
    const test::TempDir temp;
    const fs::path dir = temp.file("assets");
    fs::copy(PELMO_TEST_ASSETS, dir, fs::copy_options::recursive);
    // Has to follow the copy above, which creates the directory.
    fs::copy_file(fs::path(PELMO_ASSET_DIR) / "application.xml", dir / "application.xml");
    HeadlessOptions o;
    DeviceInfo::fromProfile("desktop", 640, 960, o.device);
    o.assetDir = dir.string();
    o.saveDir = (dir / "save").string();
    o.network = false;
    auto withOne = HeadlessPlatform::create(o, ClassRegistry{});
    ASSERT_TRUE(withOne) << withOne.error();
    EXPECT_NE(withOne.value()->descriptor(), nullptr);
}

TEST(HeadlessPlatform, WaitFiresTimersOnTheWayInTimeOrder) {
    auto p = make();
    ASSERT_TRUE(p);
    std::vector<double> at;
    p->timers().startRepeating(10'000, [&] { at.push_back(p->clock().processMs()); });
    // The minus sign marks entries from the one-shot timer, so a single list shows both the order
    // and the source.
    p->timers().startOnce(25'000, [&] { at.push_back(-p->clock().processMs()); });
    p->wait(35'000);
    // Each callback must see the clock at its own due time, not at the end of the wait. The fourth
    // repeat would be due at 40000, past the end, so it is missing.
    EXPECT_EQ(at, (std::vector<double>{10'000, 20'000, -25'000, 30'000}));
    EXPECT_NEAR(p->clock().processMs(), 35'000, 1e-6);
}

TEST(HeadlessPlatform, RecordsSoundsAndRequestsAndOpensTheStore) {
    auto p = make();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->sound().has("DemoClick"));
    p->sound().play("DemoClick", 0, 1, 1.5);
    auto plays = p->soundLog().takePlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].volume, 1.5);

    std::string error;
    // The failure is not expected inside this call, and the message is read only after a frame.
    // The request is logged even though the network is off.
    p->http().get("http://127.0.0.1:9/x", nullptr, [&](const std::string& e) { error = e; });
    p->frame();  // offline: the failure arrives by the next frame
    EXPECT_NE(error.find("offline"), std::string::npos);
    EXPECT_EQ(p->requestLog().takeRequests(), (std::vector<std::string>{"http://127.0.0.1:9/x"}));

    auto store = p->openStore("probe");
    store->set("k", std::int32_t(3));
    EXPECT_TRUE(store->flush());
    // Removes the saves, since the directory lies in the system's temporary folder and would
    // outlive the test.
    std::filesystem::remove_all(p->saveDir());
}

TEST(HeadlessPlatform, AnswersInFlightArriveBeforeTheNextFrame) {
    test::ContentServer server;
    auto p = make(true);
    ASSERT_TRUE(p);
    std::vector<std::string> order;
    p->stage().addFrameHandler([&] { order.push_back("frame"); });
    // The server is asked to take 150 ms, longer than two frames of 1/24 second. The answer can
    // come first only if the platform holds the frame back until the request is done.
    p->http().get(
        server.url("/slow?ms=150"), [&](const HttpResponse& r) { order.push_back("answer " + std::to_string(r.status)); }, nullptr);
    p->frames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"answer 200", "frame", "frame"}));
}

TEST(HeadlessPlatform, ScreenshotDrawsTheStageAsTheDeviceShowsIt) {
    auto p = make();
    ASSERT_TRUE(p);
    auto red = p->library().create("TestRed");  // 100 × 100 of #ff0000
    red->x = 20;
    red->y = 30;
    p->stage().addChild(std::move(red));
    auto png = p->screenshotPng();
    ASSERT_TRUE(png) << png.error();
    auto image = PngDecoder::decode(png.value());
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image.value().width, 640);
    EXPECT_EQ(image.value().height, 960);
    auto px = [&](int x, int y) {
        // Pixels are stored row by row with four bytes each: (70, 80) starts at byte (80 × 640 +
        // 70) × 4 = 205080. The fourth byte is not compared.
        const std::uint8_t* q = &image.value().pixels[(static_cast<std::size_t>(y) * image.value().width + x) * 4];
        return std::vector<int>{q[0], q[1], q[2]};
    };
    // The picture spans x 20 to 120 and y 30 to 130, so this point is its centre; the next lies
    // well outside and shows the black background.
    EXPECT_EQ(px(70, 80), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(px(300, 500), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(p->lastFrameStats().quads, 1);
}

TEST(HeadlessPlatform, ALibraryPictureAsPngAtItsNaturalSize) {
    auto p = make();
    ASSERT_TRUE(p);
    // The picture is never put on the stage, and the image has its own 100 by 100 size rather than
    // the window's.
    auto png = p->picturePng(*p->library().picture("TestRed"));
    ASSERT_TRUE(png) << png.error();
    auto image = PngDecoder::decode(png.value());
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image.value().width, 100);
    EXPECT_EQ(image.value().height, 100);
    // The first two bytes are the red and green of the top-left pixel.
    EXPECT_EQ(image.value().pixels[0], 255);
    EXPECT_EQ(image.value().pixels[1], 0);
}

}  // namespace
}  // namespace pelmo
