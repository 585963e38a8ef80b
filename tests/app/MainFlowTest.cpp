/*
 * Drives the whole game through GameHarness, on a clock the tests move by hand, and checks what
 * Main does from start to exit. Tests that need a running game call throughStart first; after that
 * frames, taps, deactivate and activate go in, and Main's fields, the store, the ad flags and the
 * sound log are read back. Frames move the clock as well, by 1000/24 ms apiece, so sums over time
 * have to count them. Reading with soundNames or takeRequests empties the log, which is why some
 * results are thrown away.
 */
#include <gtest/gtest.h>

#include "ads/FullScreenAdClip.h"
#include "screen/HouchiPop.h"
#include "app/Main.h"
#include "ads/Ad.h"
#include "game/GameScene.h"
#include "platform/core/Clock.h"
#include "platform/display/Stage.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "ads/KoreaAD.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

// A record of a player past the tutorial, with 20 devices on floor 1 (10.6 pieces a second).
GameHarness::Options playing(std::string device = "desktop", int w = 640, int h = 960) {
    test::Progress p;
    p.money = 1000;
    // The index is the floor. These 20 devices yield the 10.6 a second that the sums in the tests
    // rest on, about 0.44 for one frame at 24 frames a second, so a change here changes the
    // expected amounts too.
    p.souchi[1] = 20;
    p.open[1] = 1;
    GameHarness::Options o = p.options();
    o.device = std::move(device);
    o.width = w;
    o.height = h;
    return o;
}

// Up to the first working frame: the gate (10 frames) and the two offline-earnings frames.
void throughStart(GameHarness& h) {
    h.frames(12);
    // A failed ASSERT in a helper leaves only the helper, not the test that called it, so the
    // caller still runs on after a failure here.
    ASSERT_EQ(h.main().fpsOkFlg, 1);
    ASSERT_EQ(h.main().state.culcFlg, MainState::CulcStat::Done);
}

// stdX and stdY are the left and top edge of the shown area around a base of 640 by 960. Android
// at 1080x1920 gives 640 * 1920 / 1080 = 1137 units of height, 177 more than 960, so the top lies
// at -88. Ios at 1536x2048 is wider than 2:3: 960 * 0.75 = 720 units of width put the left edge at
// -40. Desktop keeps 640x960 in both of its cases.
TEST(MainStart, FittingOfTheDisplay) {
    struct Case {
        const char* device;
        int w, h;
        int displayWidth, displayHeight, stdX, stdY;
        bool bands;
    } cases[] = {
        {"android", 640, 960, 640, 960, 0, 0, false},      {"android", 1280, 1920, 640, 960, 0, 0, false},
        {"android", 1080, 1920, 640, 1137, 0, -88, false}, {"ios", 1536, 2048, 720, 960, -40, 0, false},
        {"android", 1440, 3200, 640, 1160, 0, -100, true}, {"ios", 640, 1160, 640, 1160, 0, -100, true},
        {"desktop", 1080, 1920, 640, 960, 0, 0, false},    {"desktop", 1536, 2048, 640, 960, 0, 0, false},
    };
    for (const Case& c : cases) {
        GameHarness::Options o;
        o.device = c.device;
        o.width = c.w;
        o.height = c.h;
        GameHarness h(o);
        Main& m = h.main();
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(m.displayWidth, c.displayWidth);
        EXPECT_EQ(m.displaynHeight, c.displayHeight);
        EXPECT_EQ(m.stdX, c.stdX);
        EXPECT_EQ(m.stdY, c.stdY);
        // 1440x3200 would need 1422 units of height, but the height stops at 1160 and bands cover
        // the rest. The shown area then runs from -100 to 1060: the top band spans -249 to -99 and
        // the bottom one begins at 1059, so each overlaps the edge by one unit. A display of
        // exactly 1160 gets them too.
        EXPECT_EQ(m.blackMCAddFlg, c.bands ? 1 : 0);
        if (c.bands) {
            EXPECT_DOUBLE_EQ(m.blackTopMC->y, -249);
            EXPECT_DOUBLE_EQ(m.blackBottomMC->y, 1059);
            EXPECT_DOUBLE_EQ(m.blackTopMC->height(), 150);
            EXPECT_EQ(m.childAt(m.numChildren() - 1), m.blackBottomMC);  // above the screen
        }
    }
}

TEST(MainStart, FirstRunWritesTheRecordAndStartsTheScreenAfterTheGate) {
    GameHarness h;
    Main& m = h.main();
    ASSERT_NE(m.gameScene, nullptr);
    EXPECT_EQ(m.state.so.get("initFlg"), StoreValue(std::int32_t(1)));
    EXPECT_EQ(m.fpsOkFlg, 0);
    EXPECT_TRUE(h.find("@scene/loading")->visible);
    h.frames(9);
    EXPECT_EQ(m.fpsOkFlg, 0);  // nine frames are not enough
    EXPECT_EQ(h.soundNames(), "");
    h.frames(1);
    EXPECT_EQ(m.fpsOkFlg, 1);
    EXPECT_EQ(m.infoDialogFlg, 1);
    EXPECT_FALSE(h.find("@scene/loading")->visible);
    EXPECT_EQ(m.mainSoundFlg, Music::Track::Game);
    EXPECT_EQ(h.soundNames(), "Main1Sound@0.7");
}

TEST(MainStart, ASlowDeviceKeepsTheGateShut) {
    GameHarness h;
    for (int i = 0; i < 30; ++i) {
        // Ten frames of 1000/24 ms take about 417 ms; with 60 ms added to each they take about
        // 1017.
        h.advanceClock(60);  // ten frames now take over 500 ms
        h.frames(1);
    }
    EXPECT_EQ(h.main().fpsOkFlg, 0);
    h.frames(10);
    EXPECT_EQ(h.main().fpsOkFlg, 1);
}

TEST(MainFrameLoop, NoIncomeBeforeTheGateThenOneFrameOfTheRateEachFrame) {
    GameHarness h(playing());
    Main& m = h.main();
    EXPECT_DOUBLE_EQ(m.state.mps, 10.6);
    h.frames(9);
    EXPECT_DOUBLE_EQ(m.state.money, 1000);
    throughStart(h);
    double before = m.state.money;
    h.frames(24);
    EXPECT_NEAR(m.state.money, before + 10.6, 1e-9);
}

TEST(MainFrameLoop, PeriodicSaveOnEvery25thFrame) {
    GameHarness h(playing());
    throughStart(h);
    Main& m = h.main();
    // Zeroed so that the count starts here, whatever throughStart left in it: 24 frames leave the
    // stored amount alone though the money in play has grown by 10.6, and the 25th writes it.
    m.state.moneySaveCnt = 0;
    double saved = std::get<double>(*m.state.so.get("money"));
    h.frames(24);
    EXPECT_EQ(std::get<double>(*m.state.so.get("money")), saved);
    h.frames(1);
    EXPECT_DOUBLE_EQ(std::get<double>(*m.state.so.get("money")), m.state.money);
    EXPECT_EQ(m.state.moneySaveCnt, 0);
}

TEST(MainLifecycle, AwayTenMinutesPaysHalfRateOnTheSecondWorkingFrame) {
    GameHarness h(playing());
    throughStart(h);
    Main& m = h.main();
    h.deactivate();
    EXPECT_EQ(m.chudanFlg, 1);
    EXPECT_EQ(h.platform().stage().frameRate(), 0);
    EXPECT_EQ(m.levels.soundTransform100.volume, 0);
    EXPECT_EQ(m.state.so.get("lastAppData"), StoreValue(std::int32_t(h.platform().clock().nowMs() / 1000)));
    const double money = m.state.money;
    // The payment is reckoned from lastTime in milliseconds, not from the whole seconds in
    // lastAppData, so the test keeps it to work out the same span.
    const double lastSave = m.state.lastTime;
    h.frames(100);  // no ticks while away
    EXPECT_DOUBLE_EQ(m.state.money, money);

    h.advanceClock(600'000);
    h.activate();
    EXPECT_EQ(m.chudanFlg, 0);
    EXPECT_EQ(h.platform().stage().frameRate(), 24);
    EXPECT_EQ(m.state.culcFlg, MainState::CulcStat::Pending);
    h.frames(1);
    EXPECT_EQ(m.state.culcFlg, MainState::CulcStat::Computing);
    EXPECT_TRUE(h.find("@scene/culc_mc")->visible);
    EXPECT_NEAR(m.state.money, money + 10.6 / 24, 1e-9);  // only the frame's own income so far
    h.frames(1);
    EXPECT_EQ(m.state.culcFlg, MainState::CulcStat::Done);
    EXPECT_FALSE(h.find("@scene/culc_mc")->visible);
    // The clock moved 600,000 ms plus 102 frames of 1000/24 ms, which is 4,250 ms, so away is
    // about 604,250. At half rate that pays 10.6 * 604.25 / 2, about 3,202.5, on top of 0.88 for
    // the two working frames.
    const double away = h.platform().clock().nowMs() - lastSave;
    EXPECT_NEAR(m.state.money, money + 2 * 10.6 / 24 + 10.6 * away / 1000 / 2, 1e-6);
    EXPECT_NEAR(away, 600'000 + 102 * 1000.0 / 24, 0.1);  // ten minutes and the frames around them
}

TEST(MainLifecycle, ReturnAdvertisingDependsOnTheTimeAway) {
    // Either the ads resume (the banner suspended at deactivation runs again) or a new
    // full-screen web ad starts and the banner waits for it.
    struct Case {
        // 30 seconds away is enough for a new ad, 29 is not, and fever has to be Waiting: while it
        // plays or closes, even ten minutes away just resume the banner.
        double awayMs;
        FeverStat feverStat;
        bool newWebAd;
    } cases[] = {{29'000, FeverStat::Waiting, false},
                 {30'000, FeverStat::Waiting, true},
                 {600'000, FeverStat::Playing, false},
                 {600'000, FeverStat::Closing, false}};
    for (const Case& c : cases) {
        GameHarness h(playing());
        throughStart(h);
        Main& m = h.main();
        m.gameScene->fever.feverStat = c.feverStat;
        h.deactivate();
        ASSERT_FALSE(m.ads.koreaAD->admob_banner_start_flg);
        ASSERT_TRUE(m.ads.koreaAD->admob_banner_chudan_flg);
        h.advanceClock(c.awayMs);
        // Empties the log of what start and deactivation asked for, so that the count below holds
        // the return's own requests alone.
        h.platform().requestLog().takeRequests();
        h.activate();
        SCOPED_TRACE(c.awayMs);
        // A new web ad asks for its page and holds the ads until it shows or fails.
        EXPECT_EQ(m.ads.ad_zengamen->adZengamen->StartFlg, c.newWebAd ? 1 : 0);
        EXPECT_EQ(h.platform().requestLog().takeRequests().size(), c.newWebAd ? 1u : 0u);
        EXPECT_EQ(m.ads.koreaAD->admob_banner_start_flg, !c.newWebAd);
        EXPECT_EQ(m.ads.koreaAD->admob_banner_chudan_flg, c.newWebAd);
    }
}

TEST(MainLifecycle, SoundOffStaysOffAcrossAReturn) {
    GameHarness::Options o = playing();
    o.record.emplace_back("soundNg", std::int32_t(1));
    GameHarness h(o);
    throughStart(h);
    Main& m = h.main();
    EXPECT_EQ(m.soundNg, 1);
    EXPECT_EQ(m.levels.mainTransform.volume, 0);
    h.deactivate();
    h.activate();
    EXPECT_EQ(m.levels.mainTransform.volume, 0);
    EXPECT_EQ(m.levels.clickSoundTransform.volume, 0);
    EXPECT_EQ(m.state.so.get("soundNg"), StoreValue(std::int32_t(1)));
    // Sound off means level 0, not a stopped track: the channel must still be there, so that
    // raising its volume is enough to make it heard.
    ASSERT_TRUE(m.mainChannel);
    EXPECT_EQ(m.mainChannel->volume(), 0);
}

TEST(MainSound, BackgroundTracksAndLevels) {
    GameHarness h(playing());
    throughStart(h);
    Main& m = h.main();
    h.soundNames();
    auto first = m.mainChannel;
    m.setMainSound(Music::Track::Game);  // already selected: goes on playing
    EXPECT_EQ(m.mainChannel, first);
    m.setMainSound(Music::Track::Fever);
    EXPECT_FALSE(first->playing());
    m.setMainSound(Music::Track::Silent);
    // Restart is a command, not a track: mainSoundFlg stays at Silent and the same sound is played
    // anew. The list shows three plays for four calls, since Game was already selected.
    m.setMainSound(Music::Track::Restart);  // restarts the current one
    EXPECT_EQ(m.mainSoundFlg, Music::Track::Silent);
    EXPECT_EQ(h.soundNames(), "Main2Sound@0.7 Main1Sound@0 Main1Sound@0");
    m.setMainSound(Music::Track::Story);
    auto plays = h.platform().soundLog().takePlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].name, "Main3Sound");
    EXPECT_EQ(plays[0].offsetMs, 20);
    EXPECT_EQ(plays[0].loops, 30000);

    // Switching off silences the running track at once; effects take the level when they start.
    m.soundNg = 1;
    m.soundSet();
    EXPECT_EQ(m.mainChannel->volume(), 0);
    // Raises the levels and the running channel without writing the setting, so the stored 1 still
    // counts at the next start.
    m.soundOnNoSave();
    EXPECT_EQ(m.levels.soundTransform250.volume, 2.5);
    EXPECT_EQ(m.mainChannel->volume(), 0.7);
    EXPECT_EQ(m.state.so.get("soundNg"), StoreValue(std::int32_t(1)));  // the setting untouched
}

TEST(MainIdle, PopupAfter1441QuietFramesTouchKeepsItOpenCloseButtonCloses) {
    GameHarness h(playing());
    throughStart(h);
    Main& m = h.main();
    auto& pop = *m.gameScene->houchi_pop;
    m.houchiFrame = 0;
    // 1440 frames are one minute at 24 frames a second; the popup opens only on the frame after
    // it.
    h.frames(1440);
    EXPECT_EQ(pop.stat, 0);
    KoreaAD& ads = *m.ads.koreaAD;
    ASSERT_TRUE(ads.admob_banner_start_flg);
    h.frames(1);
    EXPECT_EQ(m.houchiPopFlg, 1);
    // The bridge's own pause, as its resume at the close: Main's guarded resume would do nothing
    // while the popup is up. The popup shows the rectangle in its own area meanwhile, started
    // after the pause (else the pause would have marked it).
    EXPECT_FALSE(ads.admob_banner_start_flg);
    EXPECT_TRUE(ads.admob_banner_chudan_flg);
    EXPECT_TRUE(ads.admob_rectan_start_flg);
    EXPECT_FALSE(ads.admob_rectan_chudan_flg);
    EXPECT_EQ(m.ads.ad_rectan->adX, int(pop.ad_dummy->x));
    EXPECT_EQ(m.ads.ad_rectan->adY, int(pop.ad_dummy->y));
    EXPECT_EQ(m.ads.ad_rectan->adW, int(pop.ad_dummy->width()));
    EXPECT_TRUE(h.find("ad_rectangle")->visible);
    EXPECT_FALSE(h.find("ad_banner_bottom")->visible);
    EXPECT_EQ(pop.stat, 1);
    EXPECT_TRUE(pop.visible);
    EXPECT_DOUBLE_EQ(pop.x, 0);
    EXPECT_EQ(m.levels.soundTransform100.volume, 0);
    h.press(10, 500);
    h.release(10, 500);
    // houchiPopFlg and pop.stat part here: the touch clears Main's flag, while the popup's own
    // state stays at 1 until the close button is tapped.
    EXPECT_EQ(m.houchiPopFlg, 0);
    EXPECT_EQ(pop.stat, 1);  // a touch re-arms the counter but leaves the popup open
    h.soundNames();
    h.tap(*pop.close_btn);
    EXPECT_EQ(pop.stat, 0);
    EXPECT_DOUBLE_EQ(pop.x, 5000);
    EXPECT_EQ(m.levels.soundTransform100.volume, 1);
    EXPECT_EQ(h.soundNames(), "ClickSound@0");  // played before the levels come back
    EXPECT_FALSE(ads.admob_rectan_start_flg);
    EXPECT_TRUE(ads.admob_banner_start_flg);
    EXPECT_FALSE(ads.admob_banner_chudan_flg);
    EXPECT_FALSE(h.find("ad_rectangle")->visible);
    EXPECT_TRUE(h.find("ad_banner_bottom")->visible);
}

TEST(MainIdle, AReturnClosesThePopupTheCounterOpened) {
    GameHarness h(playing());
    throughStart(h);
    Main& m = h.main();
    m.houchiFrame = Main::HOUCHI_FRAME_MAX;
    h.frames(1);
    ASSERT_EQ(m.houchiPopFlg, 1);
    h.deactivate();
    h.activate();
    EXPECT_EQ(m.houchiPopFlg, 0);
    EXPECT_EQ(m.gameScene->houchi_pop->stat, 0);
    // The counter has to go back along with the popup: left at its limit, it would open the popup
    // again on the next quiet frame.
    EXPECT_EQ(m.houchiFrame, 0);
}

TEST(MainIdle, NeverDuringTheTutorialBeforeProductionStarts) {
    GameHarness h;  // a new player: production not started
    // Well past the 1441 frames that suffice in a running game. The counter itself must stay at 0,
    // or the popup could come up as soon as production starts.
    h.frames(2000);
    EXPECT_EQ(h.main().houchiPopFlg, 0);
    EXPECT_EQ(h.main().houchiFrame, 0);
}

TEST(MainLifecycle, AndroidEndsItselfAfter900SecondsAwayNot899) {
    for (double awayS : {899.0, 900.0}) {
        GameHarness h(playing("android", 1080, 1920));
        throughStart(h);
        h.deactivate();
        EXPECT_EQ(h.main().timer.has_value(), true);
        h.advanceClock(awayS * 1000);
        h.frames(0);
        auto code = h.platform().lifecycle().exitCode();
        if (awayS < 900) {
            EXPECT_FALSE(code) << awayS;
            h.activate();
            // 2,000 seconds is well over the limit, so a timer left running after the return would
            // end the game here.
            h.advanceClock(2'000'000);  // the watchdog no longer speaks once back
            EXPECT_FALSE(h.platform().lifecycle().exitCode());
        } else {
            ASSERT_TRUE(code) << awayS;
            EXPECT_EQ(*code, 0);
        }
    }
}

// lastAppData holds 32 bits of seconds; the time away is still right once the clock has passed
// January 2038, and across that moment.
TEST(MainLifecycle, WatchdogAndReturnAdvertisingKeepWorkingAfter2038) {
    auto playingAt = [](double startMs, std::string device, int w, int h) {
        test::Progress p;
        p.money = 1000;
        // Both times follow the start clock, so the record is not decades old to a game that
        // starts in 2040 or 2110.
        p.more = {{"lastTime", startMs}, {"lastFeverTime", startMs}};
        GameHarness::Options o = p.options();
        o.clockMs = startMs;
        o.device = std::move(device);
        o.width = w;
        o.height = h;
        return o;
    };
    struct Case {
        const char* what;
        // Signed 32-bit seconds end at 2,147,483,647. The first case starts 647 seconds before
        // that, so 899 and 900 seconds away cross it; the second starts beyond it; the third, at
        // 4,400,000,000, lies beyond 2^32 = 4,294,967,296 as well, where the count has wrapped
        // once in full.
        double startMs;
    } cases[] = {{"going away just before the end of 32-bit seconds", 2'147'483'000'000},
                 {"in 2040", 2'210'000'000'000},
                 {"in 2110", 4'400'000'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (double awayS : {899.0, 900.0}) {
            GameHarness h(playingAt(c.startMs, "android", 1080, 1920));
            throughStart(h);
            h.deactivate();
            h.advanceClock(awayS * 1000);
            h.frames(0);
            EXPECT_EQ(h.platform().lifecycle().exitCode().has_value(), awayS >= 900) << awayS << " s away";
        }
        GameHarness h(playingAt(c.startMs, "desktop", 640, 960));
        throughStart(h);
        h.deactivate();
        h.advanceClock(30'000);
        h.platform().requestLog().takeRequests();
        h.activate();
        EXPECT_EQ(h.main().ads.ad_zengamen->adZengamen->StartFlg, 1);  // a new full-screen ad loads
        EXPECT_EQ(h.platform().requestLog().takeRequests().size(), 1u);
        EXPECT_FALSE(h.main().ads.koreaAD->admob_banner_start_flg);  // left suspended for the web ad
    }
}

TEST(MainLifecycle, AndroidKeepsItsSilentLoopAndIosItsModes) {
    GameHarness android(playing("android", 1080, 1920));
    auto plays = android.platform().soundLog().plays();
    ASSERT_FALSE(plays.empty());
    // The silent loop is the first sound of all, logged before any frame is played; its loop count
    // is the largest a signed 32-bit number holds.
    EXPECT_EQ(plays[0].name, "DummyBGM");
    EXPECT_EQ(plays[0].loops, 2147483647);
    EXPECT_EQ(plays[0].volume, 0);

    GameHarness ios(playing("ios", 1536, 2048));
    EXPECT_TRUE(ios.platform().device().keepAwake);
    EXPECT_TRUE(ios.platform().device().ambientAudio);
    ios.deactivate();
    EXPECT_FALSE(ios.platform().device().keepAwake);
    ios.activate();
    EXPECT_TRUE(ios.platform().device().keepAwake);
}

TEST(MainLifecycle, ExitAndRestartKeepsProgressAndPaysTheTimeClosed) {
    GameHarness h(playing());
    throughStart(h);
    h.frames(100);
    h.exit();
    ASSERT_TRUE(h.platform().lifecycle().exitCode());
    const double money = h.main().state.money;
    h.advanceClock(3 * 3'600'000);  // three hours closed: paid as 30 minutes at half rate
    h.restart();
    Main& m = h.main();
    const double saved = std::get<double>(*m.state.so.get("money"));
    // The restarted game begins from the stored amount, which may lag the one at exit by what was
    // earned since the last periodic save.
    EXPECT_DOUBLE_EQ(m.state.money, saved);
    EXPECT_LE(saved, money);  // up to the last periodic save
    EXPECT_GT(saved, 1000);
    throughStart(h);
    // The capped half hour pays 10.6 * 1800 / 2 = 9,540; the two frames after the gate add their
    // own 0.88.
    EXPECT_NEAR(m.state.money, saved + 2 * 10.6 / 24 + 10.6 * 1800 / 2, 1e-6);
}

}  // namespace
}  // namespace pelmo
