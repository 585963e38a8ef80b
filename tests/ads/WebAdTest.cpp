#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ads/PromoPanelClip.h"
#include "ads/FullScreenAdClip.h"
#include "app/Main.h"
#include "ads/PromoPanel.h"
#include "ads/FullScreenAd.h"
#include "game/GameScene.h"
#include "platform/device/AppDescriptor.h"
#include "platform/device/DeviceInfo.h"
#include "platform/display/TextField.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/web/LitehtmlWebView.h"
#include "platform/web/PageLimits.h"
#include "platform/web/Pages.h"
#include "platform/web/RecordingBrowser.h"
#include "platform/web/StreamedPng.h"
#include "platform/web/WebView.h"
#include "ads/KoreaAD.h"
#include "support/ContentServer.h"
#include "support/GameHarness.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

using test::ContentServer;
using test::GameHarness;

constexpr double FRAME_MS = 1000.0 / 24;
constexpr std::string_view AD_PATH = "/app_cm/300x250_disp_ver2.php";
constexpr std::string_view PANEL_PATH = "/prof/index_ver3.php";

// --- The rules both web views share -------------------------------------------------------------

TEST(AdPage, TitlesThatAreNoAd) {
    struct Case {
        const char* title;
        bool bad;
    } cases[] = {
        {"", true},
        {"404", true},
        {"404 페이지", true},
        {"Error 404", true},
        {"Not Found", true},
        {"Page Not Found", true},
        {"Notice", true},  // the word is looked for anywhere, case and all
        {"ページが見つかりません", true},
        {"펠모리아 초콜릿 소식", false},
        {"not found", false},
        {"40 4", false},
        {"ページ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AdPage::isBadTitle(c.title), c.bad) << '"' << c.title << '"';
}

TEST(AdPage, LocationChangesOfALoadedAdGoToTheBrowser) {
    const std::string ad = "http://h/app_cm/300x250_disp_ver2.php?app_id=3";
    const std::string ram = ad + "&xram=17";
    struct Case {
        const char* what;
        std::string current, next;
        int compFlg;
        bool browser;
    } cases[] = {
        {"a link of the loaded ad", ram, "http://h/shop", 1, true},
        {"a redirect before the load", ram, "http://h/shop", 0, false},
        {"the tracking host", ram, "http://adtrack.example/click?x=1", 1, false},
        {"the page reloading itself", ram, ram, 1, false},
        {"the bare ad address", ram, ad, 1, false},
        {"a page reached after the ad", "http://h/shop", "http://h/other", 1, false},
        {"an older request's suffix", ad + "&xram=3", "http://h/shop", 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(AdPage::sendsToBrowser(c.current, c.next, ad, ram, c.compFlg, "adtrack"), c.browser) << c.what;
    // No fragment set lets nothing through on its account.
    EXPECT_TRUE(AdPage::sendsToBrowser(ram, "http://h/shop", ad, ram, 1, ""));
}

TEST(AdPage, RuntimeVersionAndDisplaySize) {
    auto version = [](const std::string& ns) {
        AppDescriptor d;
        d.namespaceUri = ns;
        return AdPage::runtimeVersion(&d);
    };
    EXPECT_EQ(version("http://ns.pelmoria.example/application/3.1"), 3);
    EXPECT_EQ(version("http://ns.example/application/27"), 27);
    EXPECT_EQ(version("http://ns.example/application/beta"), 0);
    EXPECT_EQ(version("http://ns.example/application/"), 0);
    EXPECT_EQ(version(""), 0);
    EXPECT_EQ(AdPage::runtimeVersion(nullptr), 0);

    struct Case {
        const char* profile;
        int x, y, w, h;
    } cases[] = {
        {"android", 1080, 2340, 640, 1386},  // no cap of 1160 here
        {"android", 1080, 1920, 640, 1137}, {"ios", 1536, 2048, 720, 960}, {"ios", 1280, 1920, 640, 960}, {"desktop", 1080, 2340, 640, 960},
    };
    for (const Case& c : cases) {
        DeviceInfo d;
        ASSERT_TRUE(DeviceInfo::fromProfile(c.profile, c.x, c.y, d));
        std::int32_t w = 0, h = 0;
        AdPage::displaySize(d, w, h);
        EXPECT_EQ(w, c.w) << c.x << "x" << c.y;
        EXPECT_EQ(h, c.h) << c.x << "x" << c.y;
    }
}

// --- The game against the content server --------------------------------------------------------

// A content folder whose ad and panel pages carry the given titles; a null title leaves the page
// out, so the server answers 404.
struct Pages {
    test::TempDir dir;
    Pages(const char* adTitle, const char* panelTitle) {
        write(AD_PATH, adTitle);
        write(PANEL_PATH, panelTitle);
    }
    void write(std::string_view path, const char* title) {
        if (!title) return;
        std::filesystem::path file = dir.path() + std::string(path);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" << title
                            << "</title></head><body><p>광고</p><p><a href=\"/elsewhere.html\">더 보기</a></p></body></html>";
    }
};

GameHarness::Options onServer(const ContentServer& server, std::optional<double> latencyMs, std::string device = "android", int w = 1080,
                              int h = 1920) {
    test::Progress p;
    p.souchi[0] = 5;
    p.open[0] = 1;
    GameHarness::Options o = p.options();
    o.network = true;
    o.domain = "127.0.0.1:" + std::to_string(server.port());
    o.latencyMs = latencyMs;
    o.device = std::move(device);
    o.width = w;
    o.height = h;
    return o;
}

std::vector<std::string> requests(GameHarness& h) {
    return h.platform().requestLog().takeRequests();
}

// The requests for the page at `base` since the last look (the pictures and stylesheets a page
// names are fetched through the same client).
int pageRequests(GameHarness& h, const std::string& base) {
    int n = 0;
    for (const std::string& url : requests(h)) n += url.starts_with(base + "&xram=");
    return n;
}

std::vector<std::string> opened(GameHarness& h) {
    return h.platform().browserLog().takeOpened();
}

// The address without its random suffix, and the suffix's number (0 when there is none).
std::pair<std::string, int> splitXram(const std::string& url) {
    auto at = url.find("&xram=");
    if (at == std::string::npos) return {url, 0};
    return {url.substr(0, at), std::stoi(url.substr(at + 6))};
}

// The footer banner: running, and marked to come back at the next resume (the bridge's flags).
bool bannerRuns(GameHarness& h) {
    return h.main().ads.koreaAD->admob_banner_start_flg;
}

bool bannerMarked(GameHarness& h) {
    return h.main().ads.koreaAD->admob_banner_chudan_flg;
}

bool onMain(GameHarness& h, const DisplayObject* o) {
    return o && o->parent() == &h.main();
}

// Frames until `done` holds (at most two seconds of them): a page completes once the answers it
// waits for have come, and a frame delivers whatever has come by then.
template <typename Done>
bool framesUntil(GameHarness& h, Done done) {
    for (int i = 0; i < 48 && !done(); ++i) h.frames(1);
    return done();
}

// Up to the frame on which the game screen passes its gate and opens the full-screen ad.
FullScreenAdClip& throughGate(GameHarness& h) {
    h.frames(10);
    EXPECT_EQ(h.main().fpsOkFlg, 1);
    return *h.main().ads.ad_zengamen;
}

TEST(FullScreenAd, TheAddressAndItsRequests) {
    ContentServer server;
    GameHarness h(onServer(server, std::nullopt, "android", 1080, 2340));
    FullScreenAdClip& z = throughGate(h);
    const std::string want = server.url(AD_PATH) + "?app_id=3&d_h=1386&d_w=640&v_no=1.0.0&airVer=3";
    EXPECT_EQ(z.adZengamen->adUrl, want);
    EXPECT_EQ(z.displayWidth, 640);
    EXPECT_EQ(z.displaynHeight, 1386);
    EXPECT_EQ(h.main().displaynHeight, 1160);  // Main's own height is capped; the ad's is not
    auto sent = requests(h);
    ASSERT_EQ(sent.size(), 2u);  // the page first, then the install report of the same start
    EXPECT_NE(sent[1].find("/install/"), std::string::npos);
    auto [base, ram] = splitXram(sent[0]);
    EXPECT_EQ(base, want);
    EXPECT_GE(ram, 1);
    EXPECT_LE(ram, 1000);
    EXPECT_EQ(sent[0], z.adZengamen->adUrl_ram);
}

TEST(FullScreenAd, AGoodPageShowsWithItsCloseButtonUntilClosed) {
    ContentServer server;
    GameHarness h(onServer(server, 2900));
    Main& m = h.main();
    FullScreenAdClip& z = throughGate(h);
    FullScreenAd& c = *z.adZengamen;
    // Loading: the background and the animation over the screen, the frame not yet.
    EXPECT_EQ(c.StartFlg, 1);
    EXPECT_TRUE(onMain(h, &z));
    EXPECT_EQ(z.x, 0);
    EXPECT_TRUE(z.loading->visible);
    EXPECT_TRUE(z.loading->isPlaying());
    EXPECT_FALSE(z.ad_waku->visible);
    EXPECT_EQ(z.timerFlg, 1);
    ASSERT_TRUE(bannerRuns(h));

    h.advanceClock(2900);  // the page completes 2.9 s after its request, within the limit
    EXPECT_EQ(z.stat, FullScreenAdClip::Stat::Shown);
    EXPECT_EQ(z.timerFlg, 0);
    EXPECT_TRUE(z.ad_waku->visible);
    EXPECT_EQ(z.ad_waku->currentFrame(), 1);
    EXPECT_FALSE(z.loading->visible);
    EXPECT_EQ(c.compFlg, 1);
    EXPECT_EQ(c.ngFlg, AdWebView::PageStat::Good);
    ASSERT_TRUE(c.webView);
    Rect a = c.webView->area();
    EXPECT_EQ(a.x, 80);
    EXPECT_EQ(a.y, 283);
    EXPECT_EQ(a.width, 480);
    EXPECT_EQ(a.height, 400);
    EXPECT_FALSE(AdPage::isBadTitle(c.webView->title())) << c.webView->title();
    EXPECT_FALSE(bannerRuns(h));  // the banner and the rectangle paused
    EXPECT_TRUE(bannerMarked(h));

    // A shown ad has no limit; Main's resume is held off (the offline earnings' included) and the
    // idle counter stands still.
    h.frames(24 * 5);
    EXPECT_EQ(z.stat, FullScreenAdClip::Stat::Shown);
    EXPECT_TRUE(onMain(h, &z));
    EXPECT_EQ(m.houchiFrame, 0);
    m.ads.ad_active_all();
    EXPECT_FALSE(bannerRuns(h));

    h.tap(*z.close_btn);
    EXPECT_EQ(c.StartFlg, 0);
    EXPECT_FALSE(c.webView);
    EXPECT_EQ(c.compFlg, 0);
    EXPECT_FALSE(z.parent());
    EXPECT_EQ(z.x, FullScreenAdClip::PARK);
    EXPECT_TRUE(bannerRuns(h));
    EXPECT_EQ(m.ads.ad_zengamen, &z);  // kept until a return makes a new one
    h.frames(2);
    EXPECT_EQ(m.houchiFrame, 2);
}

TEST(FullScreenAd, APageLaterThanThreeSecondsIsGivenUp) {
    ContentServer server;
    GameHarness h(onServer(server, 3100));
    Main& m = h.main();
    FullScreenAdClip& z = throughGate(h);
    m.ads.ad_chudan_all();  // as the offline earnings' first frame does
    h.advanceClock(2999);
    EXPECT_TRUE(onMain(h, &z));
    EXPECT_EQ(z.timerFlg, 1);
    h.advanceClock(1);  // the limit, on the game's clock
    EXPECT_EQ(z.timerFlg, 0);
    EXPECT_FALSE(z.parent());
    EXPECT_EQ(z.adZengamen->StartFlg, 0);
    EXPECT_FALSE(z.adZengamen->webView);
    EXPECT_TRUE(bannerRuns(h));
    // The answer that comes after changes nothing: the view is gone and nothing listens.
    h.advanceClock(500);
    EXPECT_EQ(z.stat, FullScreenAdClip::Stat::New);
    EXPECT_FALSE(z.parent());
    EXPECT_FALSE(z.ad_waku->visible);
    EXPECT_FALSE(bannerMarked(h));  // nothing suspended the ads for it
}

TEST(FullScreenAd, BadPagesFailAndTheAdsResume) {
    struct Case {
        const char* title;  // null: no page, the server answers 404
    } cases[] = {{nullptr}, {"404 Not Found"}, {"Not here"}, {""}, {"ページが見つかりません"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title ? c.title : "(404)");
        Pages pages(c.title, "패널");
        ContentServer server(pages.dir.path());
        GameHarness h(onServer(server, std::nullopt));
        Main& m = h.main();
        FullScreenAdClip& z = throughGate(h);
        h.frames(2);  // the answer, and the offline earnings' two frames, whose resume now goes through
        EXPECT_EQ(z.stat, FullScreenAdClip::Stat::Failed);
        EXPECT_EQ(z.x, FullScreenAdClip::PARK);
        EXPECT_EQ(z.adZengamen->ngFlg, AdWebView::PageStat::Failed);
        EXPECT_EQ(z.adZengamen->StartFlg, 0);
        EXPECT_EQ(z.timerFlg, 0);
        EXPECT_FALSE(z.ad_waku->visible);
        EXPECT_TRUE(bannerRuns(h));  // the offline earnings' resume is no longer held off
        // No later limit closes it again, and it never shows.
        m.ads.ad_chudan_all();
        h.advanceClock(4000);
        EXPECT_FALSE(bannerRuns(h));
        EXPECT_EQ(z.x, FullScreenAdClip::PARK);
    }
}

TEST(FullScreenAd, ALinkOfTheLoadedAdOpensTheBrowserAndTheAdStays) {
    ContentServer server;
    GameHarness h(onServer(server, std::nullopt));
    FullScreenAdClip& z = throughGate(h);
    FullScreenAd& c = *z.adZengamen;
    ASSERT_TRUE(c.webView);
    // A redirect before the page has loaded stays in the view.
    LocationChange redirect{server.url("/prof/index_ver3.php")};
    c.webView->onLocationChanging(redirect);
    EXPECT_FALSE(redirect.prevented);
    ASSERT_TRUE(framesUntil(h, [&] { return z.stat == FullScreenAdClip::Stat::Shown; }));
    opened(h);

    LocationChange tap{server.url("/kakao/")};
    c.webView->onLocationChanging(tap);
    EXPECT_TRUE(tap.prevented);
    EXPECT_EQ(opened(h), std::vector<std::string>{server.url("/kakao/")});
    LocationChange tracking{"http://adtrack.example/c?id=5"};
    c.webView->onLocationChanging(tracking);
    EXPECT_FALSE(tracking.prevented);
    EXPECT_TRUE(opened(h).empty());
    h.frames(2);
    EXPECT_EQ(z.stat, FullScreenAdClip::Stat::Shown);
    EXPECT_TRUE(onMain(h, &z));
    EXPECT_EQ(c.webView->location(), c.adUrl_ram);
}

TEST(FullScreenAd, AScreenSwitchDuringTheLoadStopsItAndTheLimitClosesIt) {
    ContentServer server;
    GameHarness h(onServer(server, 2000));
    Main& m = h.main();
    FullScreenAdClip& z = throughGate(h);
    h.frames(3);
    m.toShop();
    EXPECT_EQ(z.adZengamen->StartFlg, 0);
    EXPECT_FALSE(z.adZengamen->webView);
    EXPECT_EQ(z.x, FullScreenAdClip::PARK);
    EXPECT_TRUE(onMain(h, &z));
    h.frames(12);  // the shop starts and pays the offline earnings; its resume is not held off now
    ASSERT_TRUE(m.shopScene);
    m.ads.ad_chudan_all();
    h.advanceClock(3000);
    EXPECT_FALSE(z.parent());
    EXPECT_EQ(z.stat, FullScreenAdClip::Stat::New);
    EXPECT_TRUE(bannerRuns(h));  // the limit's close resumed the ads
    EXPECT_EQ(m.infoDialogFlg, 1);
    // Back on the game screen: no second full-screen ad after launch.
    m.toGame();
    h.frames(12);
    EXPECT_FALSE(z.parent());
    EXPECT_EQ(pageRequests(h, z.adZengamen->adUrl), 1);  // only the first ad's request, from before
}

TEST(FullScreenAd, AReturnAfterThirtySecondsShowsANewAdAndClosesThePanel) {
    ContentServer server;
    for (double away : {29'000.0, 30'000.0}) {
        SCOPED_TRACE(away);
        GameHarness h(onServer(server, std::nullopt));
        Main& m = h.main();
        FullScreenAdClip& first = throughGate(h);
        ASSERT_TRUE(framesUntil(h, [&] { return first.stat == FullScreenAdClip::Stat::Shown; }));
        h.tap(*first.close_btn);
        h.frames(12);
        // The promotion panel is open when the app goes away.
        m.ads.call_appJisha_start();
        m.ads.ad_appJisha->_start();
        ASSERT_TRUE(framesUntil(h, [&] { return m.ads.ad_appJisha->stat == PromoPanelClip::Stat::Shown; }));
        requests(h);
        h.deactivate();
        h.advanceClock(away);
        h.activate();
        if (away < 30'000) {
            EXPECT_EQ(m.ads.ad_zengamen, &first);
            EXPECT_EQ(m.ads.ad_appJisha->adZengamen->StartFlg, 1);
            EXPECT_EQ(m.ads.ad_appJisha->x, 0);
            EXPECT_EQ(pageRequests(h, first.adZengamen->adUrl), 0);
            continue;
        }
        FullScreenAdClip& second = *m.ads.ad_zengamen;  // a new clip (the old one is gone, so its address may come again)
        EXPECT_EQ(m.ads.ad_appJisha->adZengamen->StartFlg, 0);
        EXPECT_EQ(m.ads.ad_appJisha->x, PromoPanelClip::PARK);
        EXPECT_EQ(second.adZengamen->StartFlg, 1);
        EXPECT_TRUE(onMain(h, &second));
        EXPECT_EQ(pageRequests(h, second.adZengamen->adUrl), 1);
        EXPECT_TRUE(framesUntil(h, [&] { return second.stat == FullScreenAdClip::Stat::Shown; }));
        EXPECT_TRUE(second.ad_waku->visible);
    }
}

// The float of the pieces made while away waits for the full-screen ad of the return: it never
// plays behind the ad's veil, and shows on the frame after the ad is closed.
TEST(FullScreenAd, TheReturnsFloatShowsOnceTheAdHasClosed) {
    ContentServer server;
    GameHarness h(onServer(server, std::nullopt, "desktop", 640, 960));
    Main& m = h.main();
    FullScreenAdClip& first = throughGate(h);
    ASSERT_TRUE(framesUntil(h, [&] { return first.stat == FullScreenAdClip::Stat::Shown; }));
    GameScene& s = *m.gameScene;
    h.tap(*first.close_btn);
    h.frames(80);
    ASSERT_FALSE(s.gain_mc->visible);

    h.deactivate();
    h.advanceClock(600'000);
    h.activate();
    FullScreenAdClip& second = *m.ads.ad_zengamen;
    ASSERT_EQ(second.adZengamen->StartFlg, 1);
    for (int i = 0; i < 48 && second.stat != FullScreenAdClip::Stat::Shown; ++i) {
        h.frames(1);
        EXPECT_FALSE(s.gain_mc->visible) << "frame " << i << " of the loading ad";
    }
    ASSERT_EQ(second.stat, FullScreenAdClip::Stat::Shown);
    h.frames(24);
    EXPECT_EQ(m.state.culcFlg, MainState::CulcStat::Done);
    EXPECT_FALSE(s.gain_mc->visible);
    h.tap(*second.close_btn);
    h.frames(1);
    EXPECT_TRUE(s.gain_mc->visible);
    EXPECT_EQ(s.gain_mc->require<TextField>("away_text").text(), "10분 자리 비움");
}

TEST(FullScreenAd, AReturnDuringAFeverTimeShowsNoAd) {
    ContentServer server;
    GameHarness h(onServer(server, std::nullopt));
    Main& m = h.main();
    FullScreenAdClip& first = throughGate(h);
    ASSERT_TRUE(framesUntil(h, [&] { return first.stat == FullScreenAdClip::Stat::Shown; }));
    h.tap(*first.close_btn);
    h.frames(12);
    m.gameScene->fever.feverStat = FeverStat::Playing;
    h.deactivate();
    h.advanceClock(600'000);
    requests(h);
    h.activate();
    EXPECT_EQ(m.ads.ad_zengamen, &first);
    EXPECT_EQ(pageRequests(h, first.adZengamen->adUrl), 0);
}

// --- The promotion panel -------------------------------------------------------------------------

PromoPanelClip& openPanel(GameHarness& h) {
    Screen* s = h.screen();
    EXPECT_TRUE(s && s->jisha_icon);
    h.tap(*s->jisha_icon);
    return *h.main().ads.ad_appJisha;
}

// A game screen running, the full-screen ad shown and closed (or given up).
GameHarness& pastTheAd(GameHarness& h) {
    FullScreenAdClip& z = throughGate(h);
    h.advanceClock(FullScreenAdClip::LOAD_LIMIT_MS);
    if (z.parent()) h.tap(*z.close_btn);
    h.frames(12);
    requests(h);
    return h;
}

TEST(PromotionPanel, FirstOpeningLoadsTheSecondShowsAtOnce) {
    ContentServer server;
    GameHarness h(onServer(server, 500, "ios", 640, 1136));
    Main& m = pastTheAd(h).main();
    PromoPanelClip& p = *m.ads.ad_appJisha;
    PromoPanel& c = *p.adZengamen;
    EXPECT_TRUE(onMain(h, &p));
    EXPECT_EQ(p.x, PromoPanelClip::PARK);
    EXPECT_EQ(p.adUrl, server.url(PANEL_PATH) + "?app_id=3&v_no=1.0.0&width=620&height=1016&airVer=3");
    h.soundNames();

    openPanel(h);
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    EXPECT_FALSE(bannerRuns(h));
    EXPECT_TRUE(bannerMarked(h));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(m.childAt(m.numChildren() - 1), &p);
    EXPECT_TRUE(p.loading->visible);
    EXPECT_EQ(c.StartFlg, 1);
    auto sent = requests(h);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(splitXram(sent[0]).first, p.adUrl);
    ASSERT_TRUE(c.webView);
    EXPECT_LT(c.webView->area().bottom(), 0);  // out of sight until the page has loaded

    h.advanceClock(500);
    EXPECT_EQ(p.stat, PromoPanelClip::Stat::Shown);
    EXPECT_FALSE(p.loading->visible);
    Rect a = c.webView->area();
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 100 - 88);
    EXPECT_EQ(a.width, 620);
    EXPECT_EQ(a.height, 1016);
    EXPECT_FALSE(AdPage::isBadTitle(c.webView->title())) << c.webView->title();
    // The panel fits the taller display: caption and close button up to the shown area's top.
    EXPECT_EQ(p.close_btn->y, 16 - 88);
    EXPECT_EQ(p.moji->y, 20 - 88);
    // Open, it holds off Main's resume and the idle counter.
    h.frames(3);
    EXPECT_EQ(m.houchiFrame, 0);
    m.ads.ad_active_all();
    EXPECT_FALSE(bannerRuns(h));

    h.tap(*p.close_btn);
    EXPECT_EQ(p.x, PromoPanelClip::PARK);
    EXPECT_EQ(c.StartFlg, 0);
    EXPECT_TRUE(bannerRuns(h));
    EXPECT_TRUE(c.webView);  // kept, with its page
    EXPECT_LT(c.webView->area().bottom(), 0);

    openPanel(h);
    EXPECT_EQ(p.stat, PromoPanelClip::Stat::Shown);
    EXPECT_FALSE(p.loading->visible);
    EXPECT_EQ(c.webView->area().y, 100 - 88);
    EXPECT_EQ(pageRequests(h, p.adUrl), 0);
}

TEST(PromotionPanel, ReopenedBeforeTheLoadCompletesItAsksAgain) {
    ContentServer server;
    GameHarness h(onServer(server, 2000));
    Main& m = pastTheAd(h).main();
    PromoPanelClip& p = *m.ads.ad_appJisha;
    openPanel(h);
    auto first = requests(h);
    ASSERT_EQ(first.size(), 1u);
    h.advanceClock(500);
    h.tap(*p.close_btn);
    h.advanceClock(500);
    openPanel(h);
    auto second = requests(h);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(splitXram(second[0]).first, p.adUrl);
    EXPECT_NE(splitXram(second[0]).second, splitXram(first[0]).second);
    EXPECT_TRUE(p.loading->visible);
    // The first request was dropped with the new load; the second shows when it comes.
    h.advanceClock(1500);
    EXPECT_NE(p.stat, PromoPanelClip::Stat::Shown);
    h.advanceClock(500);
    EXPECT_EQ(p.stat, PromoPanelClip::Stat::Shown);
}

TEST(PromotionPanel, AFailedPageKeepsTheLoadingIndicatorUntilClosed) {
    for (const char* title : {static_cast<const char*>(nullptr), "Not Found"}) {
        SCOPED_TRACE(title ? title : "(404)");
        Pages pages("광고", title);
        ContentServer server(pages.dir.path());
        GameHarness h(onServer(server, std::nullopt));
        Main& m = pastTheAd(h).main();
        PromoPanelClip& p = *m.ads.ad_appJisha;
        openPanel(h);
        h.frames(24 * 10);  // no time limit: it waits as long as the player does
        EXPECT_EQ(p.stat, PromoPanelClip::Stat::Failed);
        EXPECT_EQ(p.adZengamen->ngFlg, AdWebView::PageStat::Failed);
        EXPECT_EQ(p.x, 0);
        EXPECT_TRUE(p.loading->visible);
        EXPECT_LT(p.adZengamen->webView->area().bottom(), 0);
        h.tap(*p.close_btn);
        EXPECT_EQ(p.x, PromoPanelClip::PARK);
        requests(h);
        openPanel(h);
        EXPECT_EQ(requests(h).size(), 1u);  // the next opening tries again
    }
}

TEST(PromotionPanel, SizesOfTheAddressAndTheArea) {
    ContentServer server;
    struct Case {
        const char* profile;
        int x, y;
        int height;    // in the address: the shown height less 120
        double areaX;  // where the page area starts
    } cases[] = {
        {"ios", 640, 960, 840, 10},        {"ios", 640, 1136, 1016, 10},
        {"android", 1080, 2340, 1040, 10},  // above 1160 the panel takes 1160
        {"ios", 1536, 2048, 840, 10 - 40},  // wider: the page area keeps to the left edge
        {"desktop", 1080, 2340, 840, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "x" + std::to_string(c.y));
        GameHarness h(onServer(server, std::nullopt, c.profile, c.x, c.y));
        PromoPanelClip& p = *h.main().ads.ad_appJisha;
        EXPECT_EQ(p.adUrl, server.url(PANEL_PATH) + "?app_id=3&v_no=1.0.0&width=620&height=" + std::to_string(c.height) + "&airVer=3");
        EXPECT_EQ(p.adZengamen->adH, c.height);
        EXPECT_EQ(p.adZengamen->adW, p.displayWidth - 20);
        EXPECT_EQ(p.adZengamen->adX, c.areaX);
    }
}

TEST(PromotionPanel, AScreenSwitchClosesItWithoutResumingTheAds) {
    ContentServer server;
    GameHarness h(onServer(server, std::nullopt));
    Main& m = pastTheAd(h).main();
    PromoPanelClip& p = *m.ads.ad_appJisha;
    openPanel(h);
    ASSERT_TRUE(framesUntil(h, [&] { return p.stat == PromoPanelClip::Stat::Shown; }));
    m.toShop();
    EXPECT_EQ(p.adZengamen->StartFlg, 0);
    EXPECT_EQ(p.x, PromoPanelClip::PARK);
    EXPECT_FALSE(bannerRuns(h));  // not resumed: the next screen starts its own banner
    EXPECT_TRUE(bannerMarked(h));
    // The shop's own icon opens it again, with the page kept; and so does the data screen's.
    h.frames(12);
    requests(h);
    openPanel(h);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.stat, PromoPanelClip::Stat::Shown);
    EXPECT_EQ(pageRequests(h, p.adUrl), 0);
    m.toData();
    EXPECT_EQ(p.x, PromoPanelClip::PARK);
    h.frames(12);
    ASSERT_TRUE(m.dataScene);
    openPanel(h);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.adZengamen->StartFlg, 1);
    EXPECT_EQ(pageRequests(h, p.adUrl), 0);
}

// --- Hostile pages ----------------------------------------------------------------------------

// A content folder that serves `ad` as the full-screen ad's page and `panel` as the promotion
// panel's, with other files beside them.
struct Site {
    test::TempDir dir;
    Site(const std::string& ad, const std::string& panel) {
        file(std::string(AD_PATH), ad);
        file(std::string(PANEL_PATH), panel);
    }
    void file(const std::string& path, const std::string& bytes) {
        std::filesystem::path f = dir.path() + path;
        std::filesystem::create_directories(f.parent_path());
        std::ofstream(f, std::ios::binary) << bytes;
    }
};

// A line of /proc/self/status ("VmRSS", "VmHWM") in KiB.
long statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

TEST(HostilePages, NestedPagesAreLoadErrorsAndTheGamePlaysOn) {
    struct Case {
        const char* what;
        std::string html;
    } cases[] = {
        {"20,000 nested divs", test::nestedPage("<div>", 20'000)},
        {"100,000 nested divs", test::nestedPage("<div>", 100'000)},
        {"30,000 nested tables", test::nestedPage("<table><tr><td>", 30'000)},
        {"300 nested divs", test::nestedPage("<div>", 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Site site(c.html, c.html);
        ContentServer server(site.dir.path());
        GameHarness h(onServer(server, std::nullopt));
        Main& m = h.main();
        FullScreenAdClip& z = throughGate(h);
        h.frames(2);
        // The ad fails as any page that does not load: parked, and the ads resumed.
        EXPECT_EQ(z.stat, FullScreenAdClip::Stat::Failed);
        EXPECT_EQ(z.adZengamen->ngFlg, AdWebView::PageStat::Failed);
        EXPECT_EQ(z.x, FullScreenAdClip::PARK);
        EXPECT_FALSE(z.adZengamen->webView);
        EXPECT_TRUE(bannerRuns(h));
        // The panel's page fails too: its loading indicator stays until the player closes it.
        openPanel(h);
        PromoPanelClip& p = *m.ads.ad_appJisha;
        h.frames(3);
        EXPECT_EQ(p.stat, PromoPanelClip::Stat::Failed);
        EXPECT_EQ(p.adZengamen->ngFlg, AdWebView::PageStat::Failed);
        EXPECT_TRUE(p.loading->visible);
        EXPECT_LT(p.adZengamen->webView->area().bottom(), 0);
        h.tap(*p.close_btn);
        // The factory goes on producing, frame after frame.
        const double before = m.state.money;
        h.frames(48);
        EXPECT_NEAR(m.state.money, before + 2 * m.state.mps, 1e-6);
        EXPECT_TRUE(m.gameScene);
    }
}

TEST(HostilePages, APictureHeavyAdShowsWithoutThePicturesPastTheBudget) {
    // The probe's page: 40 tiny <img> tags that all show one small PNG of 4096 x 4096, each
    // address its own, which once kept 64 MiB each, 2.7 GB in all.
    Site site(test::picturePage("/img/huge.png", 40), "<title>패널</title><p>패널</p>");
    site.file("/img/huge.png", test::streamedPng(4096, 4096, 0xff0000));
    ContentServer server(site.dir.path());
    GameHarness h(onServer(server, std::nullopt));
    Main& m = h.main();
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident now
    const long before = statusKiB("VmRSS");
    FullScreenAdClip& z = throughGate(h);
    ASSERT_TRUE(framesUntil(h, [&] { return z.stat == FullScreenAdClip::Stat::Shown; }));
    auto* view = dynamic_cast<LitehtmlWebView*>(z.adZengamen->webView.get());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(framesUntil(h, [&] { return view->resourcesLoading() == 0; }));
    EXPECT_EQ(pageRequests(h, z.adZengamen->adUrl), 1);
    EXPECT_EQ(view->picturesKept(), 0);
    EXPECT_EQ(view->pictureBytes(), 0u);
    // Not one was decoded, even for a moment: one would take 64 MiB.
    EXPECT_LT(statusKiB("VmHWM") - before, 48 * 1024);
    // The ad stays up with its close button, and the game runs on under it.
    const double money = m.state.money;
    h.frames(24);
    EXPECT_EQ(z.stat, FullScreenAdClip::Stat::Shown);
    EXPECT_TRUE(z.ad_waku->visible);
    EXPECT_GT(m.state.money, money);
    h.tap(*z.close_btn);
    EXPECT_TRUE(bannerRuns(h));
}

}  // namespace
}  // namespace pelmo
