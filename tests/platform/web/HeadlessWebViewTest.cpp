#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PictureBytes.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/library/ClassRegistry.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/render/PngDecoder.h"
#include "platform/web/LitehtmlWebView.h"
#include "support/ContentServer.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// The headless backend's web views: made by the platform with the stylesheet of its assets, their
// pictures fetched through its recording client, their pages in its screenshots.
TEST(HeadlessWebView, ThePlatformsViewsUseItsStylesheetAndShowInItsScreenshots) {
    const test::TempDir temp;
    const fs::path dir = temp.path();
    const fs::path assets = dir / "assets";
    fs::copy(PELMO_TEST_ASSETS, assets, fs::copy_options::recursive);
    fs::create_directories(assets / "web");
    fs::copy_file(fs::path(PELMO_ASSET_DIR) / "web" / "default.css", assets / "web" / "default.css");
    const fs::path site = dir / "site";
    fs::create_directories(site);
    std::ofstream(site / "list.html") << R"html(<title>목록</title><body style="margin:0;background:#30a050">
<ul style="margin-top:0"><li><a href="/next.html">다음</a></li></ul><img src="dot.png" width="50" height="50"></body>)html";
    std::ofstream(site / "dot.png", std::ios::binary) << test::pictureBytes("png", 2, 2, 0xf0e010);
    test::ContentServer server(site.string());

    HeadlessOptions o;
    DeviceInfo::fromProfile("desktop", 640, 960, o.device);
    o.assetDir = assets.string();
    o.saveDir = (dir / "save").string();
    auto made = HeadlessPlatform::create(o, ClassRegistry{});
    ASSERT_TRUE(made) << made.error();
    HeadlessPlatform& p = *made.value();

    std::unique_ptr<WebView> view = p.createWebView();
    std::string title;
    view->onComplete = [&](const std::string& t) { title = t; };
    view->attach(p.stage());
    view->setArea({80, 283, 480, 400});
    view->load(server.url("/list.html"));
    p.frames(3);
    EXPECT_EQ(title, "목록");
    EXPECT_EQ(p.requestLog().takeRequests(), (std::vector<std::string>{server.url("/list.html"), server.url("/dot.png")}));
    // The list's indent comes from the stylesheet of the assets.
    auto* page = dynamic_cast<LitehtmlWebView*>(view.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->linkAt({10, 10}), "");
    EXPECT_EQ(page->linkAt({45, 10}), server.url("/next.html"));

    auto png = p.screenshotPng();
    ASSERT_TRUE(png) << png.error();
    auto shot = PngDecoder::decode(png.value());
    ASSERT_TRUE(shot) << shot.error();
    auto at = [&](int x, int y) {
        const std::uint8_t* px = shot.value().at(x, y);
        return (unsigned(px[0]) << 16) | (unsigned(px[1]) << 8) | px[2];
    };
    EXPECT_EQ(at(80 + 400, 283 + 300), 0x30a050u);
    EXPECT_EQ(at(40, 300), 0x000000u);
    // The picture sits below the list's line, stretched to its 50 × 50.
    bool yellow = false;
    for (int y = 283; y < 283 + 100 && !yellow; ++y) yellow = at(80 + 25, y) == 0xf0e010u;
    EXPECT_TRUE(yellow);

    // A second screenshot of the same page makes nothing anew.
    ASSERT_TRUE(p.screenshotPng());
    EXPECT_EQ(p.lastFrameStats().texturesCreated, 0);
    view.reset();
}

}  // namespace
}  // namespace pelmo
