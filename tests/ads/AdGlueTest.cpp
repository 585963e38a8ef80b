#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/PromoPanelClip.h"
#include "ads/FullScreenAdClip.h"
#include "screen/HouchiPop.h"
#include "app/Main.h"
#include "ads/Ad.h"
#include "game/GameScene.h"
#include "game/ResultPop.h"
#include "platform/native/FakeExtension.h"
#include "platform/net/RecordingHttpClient.h"
#include "support/GameHarness.h"
#include "ads/KoreaAD.h"

namespace pelmo {
namespace {

using test::GameHarness;
using Calls = std::vector<std::string>;

GameHarness::Options player(const std::string& device = "android", std::int32_t tutoFlg = 7) {
    test::Progress p;
    p.more = {{"tutoFlg", tutoFlg}};
    GameHarness::Options o = p.options();
    o.device = device;
    return o;
}

// The requests for the full-screen web ad's page since the last look: one for each ad started.
int webAdRequests(GameHarness& h) {
    int n = 0;
    for (const std::string& url : h.platform().requestLog().takeRequests())
        n += url.find("/app_cm/300x250_disp_ver2.php?") != std::string::npos;
    return n;
}

// The ad extension's calls since the last look, without the extension's id: "startRectan 1 2 3".
// The share extension's (its adid_init at launch) are left out.
Calls adCalls(GameHarness& h) {
    Calls out;
    for (const NativeCall& c : h.platform().nativeLog().take()) {
        if (c.extension == "ane.torvane.tweet.TweetANE") continue;
        EXPECT_EQ(c.extension, "ane.torvane.adx.AdXANE");
        std::string s = c.function;
        for (const NativeArg& a : c.args) s += " " + describe(a);
        out.push_back(s);
    }
    return out;
}

void throughStart(GameHarness& h) {
    h.frames(12);
    ASSERT_EQ(h.main().state.culcFlg, MainState::CulcStat::Done);
}

// Opens the idle popup the way the idle counter does.
void idle(GameHarness& h) {
    h.main().houchiFrame = Main::HOUCHI_FRAME_MAX;
    h.frames(1);
    ASSERT_EQ(h.main().houchiPopFlg, 1);
}

TEST(AdGlue, APhoneLaunchAndReturnGoThroughTheNativeExtension) {
    GameHarness h(player());
    const Settings units = Settings::defaults();
    EXPECT_EQ(adCalls(h),
              Calls{"init " + units.bannerUnitId + " " + units.rectangleUnitId + "  true true false bottom false 640 960 640 960"});
    throughStart(h);
    // The banner starts with the screen; the offline-earnings frames suspend and resume it.
    EXPECT_EQ(adCalls(h), (Calls{"startBanner dummy", "stopBanner", "startBanner dummy"}));
    // Main suspends before the bridge tells the extension, and resumes before "onStart".
    h.deactivate();
    EXPECT_EQ(adCalls(h), (Calls{"stopBanner", "onStop dummy"}));
    h.advanceClock(5000);
    h.activate();
    EXPECT_EQ(adCalls(h), (Calls{"startBanner dummy", "onStart dummy"}));
}

TEST(AdGlue, MainsResumeWaitsForTheWebPagesAndTheIdlePopup) {
    struct Case {
        const char* cover;
        bool* (*flag)(Main&);  // the flag that says it covers the screen; null: nothing does
    } cases[] = {{"full-screen web ad", [](Main& m) { return &m.ads.ad_zengamen->adZengamen->StartFlg; }},
                 {"promotion panel", [](Main& m) { return &m.ads.ad_appJisha->adZengamen->StartFlg; }},
                 {"idle popup", [](Main& m) { return &m.houchiPopFlg; }},
                 {"nothing", nullptr}};
    // Every way Main resumes goes through the same guard.
    void (*resumes[])(Main&) = {[](Main& m) { m.ads.ad_active_all(); }, [](Main& m) { m.ads.call_zengamen_ng(); },
                                [](Main& m) { m.ads.call_zengamen_stop(); }, [](Main& m) { m.ads.call_appJisha_stop(); }};
    for (const Case& c : cases) {
        for (auto resume : resumes) {
            SCOPED_TRACE(c.cover);
            GameHarness h(player("desktop"));
            throughStart(h);
            Main& m = h.main();
            m.ads.call_zengamen_ok();
            ASSERT_TRUE(m.ads.koreaAD->admob_banner_chudan_flg);
            if (c.flag) *c.flag(m) = true;
            resume(m);
            EXPECT_EQ(m.ads.koreaAD->admob_banner_start_flg, c.flag == nullptr);
            EXPECT_EQ(h.find("ad_banner_bottom")->visible, c.flag == nullptr);
        }
    }
}

TEST(AdGlue, ThePromotionPanelsStartSuspendsTheAds) {
    GameHarness h(player());
    throughStart(h);
    adCalls(h);
    h.main().ads.call_appJisha_start();
    EXPECT_EQ(adCalls(h), Calls{"stopBanner"});
    h.main().ads.call_appJisha_stop();
    EXPECT_EQ(adCalls(h), Calls{"startBanner dummy"});
}

TEST(AdGlue, IdlePopupOverTheGameScreenShowsItsRectangleAndOnlyTheBannerComesBack) {
    GameHarness h(player());
    throughStart(h);
    adCalls(h);
    idle(h);
    HouchiPop& pop = *h.main().gameScene->houchi_pop;
    const std::string at = std::to_string(int(pop.ad_dummy->x)) + " " + std::to_string(int(pop.ad_dummy->y)) + " " +
                           std::to_string(int(pop.ad_dummy->width()));
    EXPECT_EQ(adCalls(h), (Calls{"stopBanner", "startRectan " + at}));
    h.tap(*pop.close_btn);
    EXPECT_EQ(adCalls(h), (Calls{"stopRectan", "startBanner dummy"}));
}

// The data screen's case: a screen that shows a rectangle at its own marker.
TEST(AdGlue, IdlePopupOverAScreensRectangleGivesItBackAtTheScreensMarker) {
    for (const char* device : {"android", "desktop"}) {
        SCOPED_TRACE(device);
        GameHarness h(player(device));
        throughStart(h);
        Main& m = h.main();
        m.ads.ad_rectan->_set(20, 300, 600, 500, 120);
        m.ads.ad_rectan->_start();
        adCalls(h);
        idle(h);
        HouchiPop& pop = *m.gameScene->houchi_pop;
        const bool phone = std::string(device) == "android";
        EXPECT_EQ(h.find("ad_rectangle") == nullptr, phone);  // placeholders only on the desktop
        if (phone) {
            EXPECT_EQ(adCalls(h), (Calls{"stopBanner", "stopRectan", "startRectan 170 472 300"}));
        } else {
            DisplayObject& placeholder = *h.find("ad_rectangle");
            EXPECT_TRUE(placeholder.visible);
            EXPECT_DOUBLE_EQ(placeholder.y, pop.ad_dummy->y);
            EXPECT_DOUBLE_EQ(placeholder.height(), 250);
        }
        h.tap(*pop.close_btn);
        if (phone) {
            EXPECT_EQ(adCalls(h), (Calls{"stopRectan", "startBanner dummy", "startRectan 20 300 600"}));
        } else {
            DisplayObject& placeholder = *h.find("ad_rectangle");
            EXPECT_TRUE(placeholder.visible);
            EXPECT_DOUBLE_EQ(placeholder.x, 20);
            EXPECT_DOUBLE_EQ(placeholder.y, 300);
            EXPECT_DOUBLE_EQ(placeholder.height(), 500);
            EXPECT_TRUE(h.find("ad_banner_bottom")->visible);
        }
    }
}

TEST(AdGlue, ASwitchStopsTheRectangleThenTheBannerAndTheNextScreenStartsTheBanner) {
    GameHarness h(player());
    throughStart(h);
    adCalls(h);
    h.main().toShop();
    // The screen's removal; then closing its result popup and its idle popup stops the rectangle again.
    EXPECT_EQ(adCalls(h), (Calls{"stopRectan", "stopBanner", "stopRectan", "stopRectan"}));
    h.frames(12);
    EXPECT_EQ(adCalls(h), Calls{"startBanner dummy"});  // the offline earnings were paid already
}

TEST(AdGlue, TheDisplayCheckCountsSwitchesOncePastTheTutorialsStart) {
    for (const std::int32_t tutoFlg : {7, 0}) {
        SCOPED_TRACE(tutoFlg);
        GameHarness h(player("desktop", tutoFlg));
        Main& m = h.main();
        h.frames(12);
        EXPECT_EQ(webAdRequests(h), 1);  // the first start of the game screen opens the web ad instead
        EXPECT_EQ(m.kirikaeCnt, 0);
        m.toShop();
        h.frames(12);
        m.toGame();
        h.frames(12);
        EXPECT_EQ(m.kirikaeCnt, tutoFlg == 0 ? 0 : 2);
        EXPECT_EQ(webAdRequests(h), 0);
        EXPECT_FALSE(m.cm_disp_check());
    }
}

TEST(AdGlue, AdCallbacksShowAndHideTheFramesWhereTheyExist) {
    GameHarness h(player("desktop"));
    throughStart(h);
    Main& m = h.main();
    DisplayObject& waku5 = *m.gameScene->result_pop->waku5;
    DisplayObject& waku6 = *m.gameScene->houchi_pop->waku6;
    ASSERT_FALSE(waku5.visible);
    m.callBackAdOK(5);
    EXPECT_TRUE(waku5.visible);
    m.callBackAdNG(6);
    EXPECT_FALSE(waku6.visible);
    m.callBackAdOK(6);
    EXPECT_TRUE(waku6.visible);
    m.callBackAdNG(5);
    EXPECT_FALSE(waku5.visible);
    m.callBackAdOK(9);  // no such frame anywhere: nothing
    m.toShop();
    m.callBackAdNG(6);  // the shop's own idle popup
    EXPECT_FALSE(m.shopScene->houchi_pop->waku6->visible);
}

TEST(AdGlue, AClosedInterstitialMakesAReturnResumeInsteadOfANewWebAd) {
    GameHarness h(player("desktop"));
    throughStart(h);
    Main& m = h.main();
    h.deactivate();
    h.advanceClock(600'000);
    m.ads.koreaAD->chartDispFlg = KoreaAD::Interstitial::Closed;
    webAdRequests(h);
    h.activate();
    EXPECT_EQ(webAdRequests(h), 0);
    EXPECT_TRUE(m.ads.koreaAD->admob_banner_start_flg);
}

}  // namespace
}  // namespace pelmo
