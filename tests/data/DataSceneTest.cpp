/*
 * Runs the record screen inside a whole headless game and checks its board, layout, ads, share
 * reward, marks and popups. A record is built first, the harness starts the game from it, and the
 * tests then tap buttons or move frames and clock forward. Results are read from the scene, from
 * the state that Main shares between screens, from the stored record, and from the logs of sounds
 * and opened pages. Those logs are emptied by reading them, so a test drains the sounds before the
 * tap it wants to hear. A scene reference holds for one visit; after leaving, the screen is
 * fetched again.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "screen/HouchiPop.h"
#include "app/NoticeLine.h"
#include "app/Main.h"
#include "data/DataScene.h"
#include "game/CharaField.h"
#include "game/GameScene.h"
#include "screen/OpPop.h"
#include "ads/Ad.h"
#include "platform/display/Stage.h"
#include "ads/KoreaAD.h"
#include "platform/display/TextField.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/web/RecordingBrowser.h"
#include "shop/ShopScene.h"
#include "support/AllocationCount.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;
using test::Progress;

// In milliseconds, as it is added to and subtracted from the clock's nowMs().
constexpr double TWELVE_HOURS = DataScene::SNS_FEVER_TIME_KANKAKU;

// A player past the tutorial who has played `fevers` fever times, the regular one `feverAgoMs` ago.
GameHarness::Options player(std::int32_t fevers = 1, double feverAgoMs = 0) {
    // With the defaults no regular fever is due, since the last one was just now, so a fever that
    // turns up in a test must come from the share reward. One fever time played is also enough for
    // the share reward to be offered; tests that want no offer pass 0.
    Progress p;
    p.feverAgoMs = feverAgoMs;
    p.feverInfoFlg = 0;
    p.more = {{"feverTimeNum", fevers}};
    return p.options();
}

// The game screen started, then the switch to the data screen and its own gate and earnings.
DataScene& toData(GameHarness& h) {
    // Works from any of the three screens. A game screen gets 12 frames to get going before it is
    // left; the shop and the record screen are switched from at once.
    if (!h.main().gameScene && !h.main().shopScene && !h.main().dataScene) throw std::logic_error("no screen");
    if (h.main().gameScene) h.frames(12);
    h.main().toData();
    h.frames(12);
    auto* data = dynamic_cast<DataScene*>(h.main().dataScene);
    // Throws instead of asserting, because gtest's fatal assertions need a function that returns
    // void. It also stops the test before it can use a null or half-started screen.
    if (!data || data->gameFlg != 1) throw std::runtime_error("the data screen is not running after 12 frames");
    return *data;
}

std::string text(Clip& board, const char* field) {
    return board.require<TextField>(field).text();
}

TEST(DataScreen, EveryMenuBarReachesItAndItsOwnButtonDoesNothing) {
    GameHarness h(player());
    GameScene& game = h.startedGame();
    h.tap(*game.data_btn);
    EXPECT_NE(h.main().dataScene, nullptr);
    h.frames(12);
    auto& data = *dynamic_cast<DataScene*>(h.main().dataScene);
    // Empties the sound log, so that the next reading holds just what the tap on data_btn played:
    // nothing.
    h.soundNames();
    h.tap(*data.data_btn);
    EXPECT_EQ(h.soundNames(), "");
    // Still the same object: the tap on the screen's own button did not build a second one.
    EXPECT_EQ(h.main().dataScene, &data);
    h.tap(*data.shop_btn);
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    ASSERT_NE(h.main().shopScene, nullptr);
    h.frames(12);
    h.tap(*h.main().shopScene->data_btn);
    ASSERT_NE(h.main().dataScene, nullptr);
    h.frames(12);
    h.tap(*h.main().dataScene->game_btn);
    EXPECT_NE(h.main().gameScene, nullptr);
}

TEST(DataScreen, TheBoardShowsSevenGroupedTotalsWithTheirUnits) {
    GameHarness h(player());
    DataScene& s = toData(h);
    Main& m = h.main();
    // One frame runs before the board is read, so the fraction must leave room for its production:
    // 1234567.3 + 0.025 still rounds down to 1,234,567. That 0.025 is the 0.6 a second expected
    // below, spread over 24 frames.
    m.state.totalMakeMoney = 1234567.3;  // production adds 0.025 a frame
    m.state.moneyMax = 2.6;
    m.state.tapCount = 1234567;
    m.state.tapMakeMoney = 999999.5;  // a half rounds up
    m.state.feverTimeNum = 0;
    m.state.feverTotalMoney = 0.49;
    m.state.feverMoneyMax = 1.5e21;
    // Small enough that one frame's production neither changes the rounded text (1.025 shows as 1)
    // nor reaches the 2.6 set as moneyMax.
    m.state.money = 1;
    h.frames(1);
    Clip& b = *s.data_board;
    EXPECT_EQ(text(b, "totalMakeMoney_text"), "1,234,567조각");
    EXPECT_EQ(text(b, "moneyMax_text"), "3조각");
    EXPECT_EQ(text(b, "tapCount_text"), "1,234,567회");
    EXPECT_EQ(text(b, "tapMakeMoney_text"), "1,000,000조각");
    EXPECT_EQ(text(b, "feverTimeNum_text"), "0회");
    EXPECT_EQ(text(b, "feverTotalMoney_text"), "0조각");
    // A total this large is written with an exponent and gets no thousands separators, but keeps
    // its unit.
    EXPECT_EQ(text(b, "feverMoneyMax_text"), "1.5e+21조각");
    EXPECT_EQ(s.money_text->text(), "1조각");
    EXPECT_EQ(s.mps_text->text(), "0.6조각/초");
}

TEST(DataScreen, StartsTheBannerAndTheRectangleAtItsMarkerAndStopsBothWhenLeft) {
    struct Case {
        const char* device;
        int width, height;
        std::int32_t y;  // the marker's, moved with the middle of taller screens
    } cases[] = {{"desktop", 640, 960, 462}, {"android", 1080, 1920, 462 + 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        GameHarness::Options o = player();
        o.device = c.device;
        o.width = c.width;
        o.height = c.height;
        GameHarness h(o);
        DataScene& s = toData(h);
        Main& m = h.main();
        KoreaAD& ads = *m.ads.koreaAD;
        EXPECT_TRUE(ads.admob_banner_start_flg);
        EXPECT_TRUE(ads.admob_rectan_start_flg);
        EXPECT_EQ(m.ads.ad_rectan->adX, 20);
        EXPECT_EQ(m.ads.ad_rectan->adY, c.y);
        EXPECT_EQ(m.ads.ad_rectan->adW, 300);
        EXPECT_EQ(m.ads.ad_rectan->adH, 250);
        EXPECT_EQ(m.ads.ad_rectan->reloadTime, DataScene::REC_AD_RELOAD);
        // The position is kept in two places, in the rectangle's own adY and in the recY of
        // koreaAD, and both must follow the marker.
        EXPECT_EQ(ads.recY, c.y);
        // The placeholder clip is looked up on the desktop run alone; it must stand exactly where
        // the marker dummy_ad is.
        if (std::string(c.device) == "desktop") {
            DisplayObject& placeholder = *h.find("ad_rectangle");
            EXPECT_TRUE(placeholder.visible);
            EXPECT_EQ(placeholder.x, s.dummy_ad->x);
            EXPECT_EQ(placeholder.y, s.dummy_ad->y);
        }
        h.tap(*s.game_btn);
        EXPECT_FALSE(ads.admob_rectan_start_flg);
        EXPECT_NE(m.gameScene, nullptr);
    }
}

// The layout is 640 x 960. At 1080 pixels wide the scale is 1080 / 640 = 1.6875, so 1920 pixels
// give about 1137.8 units of height, 177.8 more than planned. Half of that, cut to 88, is the
// distance the top parts move up and the bottom parts move down. The middle parts move down by
// half of it again, 44, while data_board and op_btn stay where they are.
TEST(DataScreen, TallerScreensMoveTheTopTheMiddleAndTheBottomApart) {
    GameHarness::Options o = player();
    o.device = "android";
    o.width = 1080;
    o.height = 1920;  // stdY -88
    GameHarness h(o);
    DataScene& s = toData(h);
    EXPECT_EQ(s.info_bar->y, -88);
    EXPECT_EQ(s.data_logo->y, 102 - 88);
    EXPECT_EQ(s.menu_bar->y, 760 + 88);
    EXPECT_EQ(s.priBtn->y, 718 + 88);
    EXPECT_EQ(s.tw_btn->y, 594 + 44);
    EXPECT_EQ(s.line_btn->y, 670 + 44);
    EXPECT_EQ(s.sns_mc->y, 554 + 44);
    EXPECT_EQ(s.dummy_ad->y, 462 + 44);
    EXPECT_EQ(s.ad_text->y, 438 + 44);
    EXPECT_EQ(s.data_board->y, 180);
    EXPECT_EQ(s.op_btn->y, 436);
    // The covers lie above the popups, the loading cover above everything.
    EXPECT_GT(s.childIndex(*s.houchi_pop), s.childIndex(*s.op_pop));
    EXPECT_EQ(s.childIndex(*s.loading), s.numChildren() - 1);
}

// --- The share reward ---------------------------------------------------------------------------

TEST(ShareReward, OfferedOnlyAfterAFeverTimeAndMoreThanTwelveHoursAfterTheLast) {
    struct Case {
        const char* what;
        std::int32_t fevers;
        double agoMs;  // how long before now the last reward was taken; negative: never
        bool offered;
    } cases[] = {
        {"no fever time played, never shared", 0, -1, false},
        {"a fever time played, never shared", 1, -1, true},
        {"exactly twelve hours ago", 1, TWELVE_HOURS, false},
        {"one millisecond more", 1, TWELVE_HOURS + 1, true},
        {"an hour ago", 5, 3600000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h(player(c.fevers));
        DataScene& s = toData(h);
        EXPECT_EQ(s.snsFeverStat,
                  c.fevers >= 1 ? DataScene::ShareReward::Offered : DataScene::ShareReward::NotOffered);  // never shared before this visit
        // Puts the offer back by hand, so that the frame below has to decide again from the time
        // set for this case. Without this the offer made on arrival would still stand and hide a
        // wrong decision.
        s.snsFeverStat = DataScene::ShareReward::NotOffered;
        s.sns_mc->visible = false;
        // A time of 0 means never shared: the time since then is the whole clock value, far more
        // than twelve hours.
        s.lastSnsTime = c.agoMs < 0 ? 0 : h.platform().clock().nowMs() - c.agoMs;
        // Called directly, with the clock untouched since the line above. Running a frame through
        // the harness would move the clock on, and "exactly twelve hours ago" would no longer be
        // exact.
        s.frame();
        EXPECT_EQ(s.snsFeverStat, c.offered ? DataScene::ShareReward::Offered : DataScene::ShareReward::NotOffered);
        EXPECT_EQ(s.sns_mc->visible, c.offered);
    }
}

TEST(ShareReward, TheStoredTimeIsReadWhenTheScreenIsBuiltAndBadValuesCountAsNever) {
    struct Case {
        // Zero is also the value for never shared, so a damaged time leaves the player with an
        // offer instead of blocking it.
        StoreValue stored;
        double read;
    } cases[] = {{StoreValue(1.0e12), 1.0e12}, {StoreValue(0.5), 0}, {StoreValue(-5.0), 0}, {StoreValue(std::string("soon")), 0}};
    for (const Case& c : cases) {
        GameHarness::Options o = player();
        // Has to be in the record before the harness is built, since the game loads its record
        // from these options.
        o.record.emplace_back("lastSnsTime", c.stored);
        GameHarness h(o);
        EXPECT_EQ(toData(h).lastSnsTime, c.read);
    }
}

TEST(ShareReward, TwoSharesOnOneVisitTakeOneRewardAndWriteTheTimeOnce) {
    GameHarness h(player());
    DataScene& s = toData(h);
    Main& m = h.main();
    ASSERT_EQ(s.snsFeverStat, DataScene::ShareReward::Offered);
    ASSERT_TRUE(s.sns_mc->visible);
    // Taken before the tap, so that the stored time can be compared exactly with the moment of the
    // press.
    const double pressed = h.platform().clock().nowMs();
    h.tap(s.tw_btn->require<DisplayObject>("_in"));
    EXPECT_EQ(s.snsFeverStat, DataScene::ShareReward::Taken);
    EXPECT_EQ(m.fever.snsFeverFlg, 1);
    EXPECT_FALSE(s.sns_mc->visible);
    EXPECT_EQ(s.lastSnsTime, pressed);
    EXPECT_EQ(m.state.so.get("lastSnsTime"), StoreValue(pressed));
    // Lets time pass between the two shares: if the second one wrote the time again, it would
    // differ from `pressed`.
    h.frames(30);
    // Cleared by hand, so that a second reward would show up as a 1 after the next tap.
    m.fever.snsFeverFlg = 0;
    h.tap(s.line_btn->require<DisplayObject>("_in"));
    EXPECT_EQ(m.fever.snsFeverFlg, 0);
    EXPECT_EQ(m.state.so.get("lastSnsTime"), StoreValue(pressed));
    EXPECT_EQ(h.platform().browserLog().takeOpened().size(), 2u);  // both shares went out
    // Flushed: a game killed now finds the time in the record.
    h.restart();
    EXPECT_EQ(h.main().state.so.get("lastSnsTime"), StoreValue(pressed));
    EXPECT_EQ(h.main().fever.snsFeverFlg, 0);  // the reward itself lives only in memory
}

// A share the browser could not open (no browser, or an opener that failed to start) earns
// nothing: the offer stays, nothing is written, and the player reads why on the notice line. Once
// the browser opens again, the same button takes the reward.
TEST(ShareReward, AShareThatCouldNotOpenEarnsNothingAndSaysSo) {
    for (const char* button : {"tw_btn", "line_btn"}) {
        SCOPED_TRACE(button);
        GameHarness h(player());
        DataScene& s = toData(h);
        Main& m = h.main();
        RecordingBrowser& browser = h.platform().browserLog();
        ASSERT_EQ(s.snsFeverStat, DataScene::ShareReward::Offered);
        browser.failOpenings(true);
        DisplayObject& press = s.require<DisplayObject>(std::string(button) + "/_in");
        h.tap(press);
        // The log also keeps openings that failed, so one entry shows that the button did ask the
        // browser.
        EXPECT_EQ(browser.takeOpened().size(), 1u);  // it was asked for
        EXPECT_EQ(s.snsFeverStat, DataScene::ShareReward::Offered);
        EXPECT_TRUE(s.sns_mc->visible);
        EXPECT_EQ(m.fever.snsFeverFlg, 0);
        // No value at all, rather than 0: the key was never written to the record.
        EXPECT_FALSE(m.state.so.get("lastSnsTime").has_value());
        EXPECT_TRUE(m.noticeLine->shown());
        EXPECT_EQ(m.noticeLine->msg_text->text(), Main::BROWSER_FAILED_NOTICE);
        // No fever owed on the game screen either.
        m.toGame();
        // Enough frames for the game screen to get past its start and settle its fever state. The
        // regular fever is not due for this player, so anything but Waiting would come from a
        // reward granted by mistake.
        h.frames(14);
        EXPECT_EQ(m.gameScene->fever.feverStat, FeverStat::Waiting);
        // The screen behind `s` was left, so the second try has to use the newly built one and its
        // buttons.
        DataScene& again = toData(h);
        ASSERT_EQ(again.snsFeverStat, DataScene::ShareReward::Offered);
        browser.failOpenings(false);
        h.tap(again.require<DisplayObject>(std::string(button) + "/_in"));
        EXPECT_EQ(again.snsFeverStat, DataScene::ShareReward::Taken);
        EXPECT_EQ(m.fever.snsFeverFlg, 1);
    }
}

// The pages the record screen opens tell the player too when the browser cannot open them; the
// review is noted all the same, as the player asked for it.
TEST(DataScreen, PagesTheBrowserCannotOpenAreToldOnTheNoticeLine) {
    GameHarness h(player(0));
    DataScene& s = toData(h);
    Main& m = h.main();
    h.platform().browserLog().failOpenings(true);
    // The casts give both buttons the same pointer type; a braced list in a range-for cannot be
    // deduced from mixed types.
    for (DisplayObject* button : {static_cast<DisplayObject*>(s.priBtn), static_cast<DisplayObject*>(s.review_btn)}) {
        SCOPED_TRACE(button->name);
        // Takes down the notice of the previous button, so that the one found after the tap
        // belongs to this button.
        m.hideNotice();
        h.tap(*button);
        EXPECT_TRUE(m.noticeLine->shown());
        EXPECT_EQ(m.noticeLine->msg_text->text(), Main::BROWSER_FAILED_NOTICE);
    }
    EXPECT_EQ(m.state.so.get("reviewFlg"), StoreValue(std::int32_t(1)));
    h.platform().browserLog().failOpenings(false);
    m.hideNotice();
    // The counter-check: with a working browser the same button leaves the notice line hidden.
    h.tap(*s.priBtn);
    EXPECT_FALSE(m.noticeLine->shown());
}

TEST(ShareReward, TheReviewGivesNoRewardAndAShareWithoutTheOfferNone) {
    // With no fever time played there is no offer, so neither the review nor a share that does
    // open may grant a fever or write the time.
    GameHarness h(player(0));
    DataScene& s = toData(h);
    h.tap(*s.review_btn);
    h.tap(s.tw_btn->require<DisplayObject>("_in"));
    EXPECT_EQ(s.snsFeverStat, DataScene::ShareReward::NotOffered);
    EXPECT_EQ(h.main().fever.snsFeverFlg, 0);
    EXPECT_FALSE(h.main().state.so.get("lastSnsTime").has_value());
}

TEST(ShareReward, ComingBackWithinTwelveHoursOffersNothingAndAfterThemAgain) {
    GameHarness h(player());
    DataScene& first = toData(h);
    h.tap(first.line_btn->require<DisplayObject>("_in"));
    ASSERT_EQ(first.snsFeverStat, DataScene::ShareReward::Taken);
    h.tap(*first.shop_btn);
    h.frames(12);
    // One minute short of twelve hours. The margin is far longer than the few frames it takes to
    // reach the screen again, so the offer cannot come back early.
    h.advanceClock(TWELVE_HOURS - 60000);
    DataScene& back = toData(h);
    EXPECT_EQ(back.snsFeverStat, DataScene::ShareReward::NotOffered);
    EXPECT_FALSE(back.sns_mc->visible);
    // The two jumps add up to exactly twelve hours, which is not yet enough for an offer. The
    // frames run since the share, and the one below, carry the clock past the limit.
    h.advanceClock(60000);
    h.frames(1);
    EXPECT_EQ(back.snsFeverStat, DataScene::ShareReward::Offered);
    EXPECT_TRUE(back.sns_mc->visible);
}

TEST(ShareReward, TakenWhileARegularFeverIsDueRunsTheRewardFirstAndTheRegularRightAfter) {
    // One minute past the regular interval, so the regular fever is due from the start and stays
    // due while the reward is taken and played.
    GameHarness h(player(1, MainState::FEVER_KANKAKU_TIME + 60000));
    Main& m = h.main();
    DataScene& data = toData(h);
    // The stored start of the last regular fever. It must stay the same through the reward's fever
    // and move on only with the regular one at the end.
    const double lastFever = m.state.lastFeverTime;
    h.tap(data.tw_btn->require<DisplayObject>("_in"));
    ASSERT_EQ(m.fever.snsFeverFlg, 1);
    h.tap(*data.game_btn);
    h.frames(13);
    GameScene& game = *m.gameScene;
    ASSERT_EQ(game.fever.feverStat, FeverStat::Due);
    h.tap(*game.chara_field->fever_btn);
    ASSERT_EQ(game.fever.feverStat, FeverStat::Playing);
    // The reward is used up when its fever starts, not when it ends; otherwise the same share
    // could start another one.
    EXPECT_EQ(m.fever.snsFeverFlg, 0);
    EXPECT_EQ(m.state.lastFeverTime, lastFever);  // the regular schedule did not move
    // The fever runs out by itself. The bound of 700 frames keeps a fever that never ends from
    // hanging the test, and the assertion after the loop reports it.
    for (int i = 0; i < 700 && game.fever.feverStat != FeverStat::ResultOpen; ++i) h.frames(1);
    ASSERT_EQ(game.fever.feverStat, FeverStat::ResultOpen);
    game.closeResultPop();
    for (int i = 0; i < 3 && game.fever.feverStat != FeverStat::Due; ++i) h.frames(1);
    EXPECT_EQ(game.fever.feverStat, FeverStat::Due);  // the regular one, due all along
    h.tap(*game.chara_field->fever_btn);
    EXPECT_EQ(game.fever.feverStat, FeverStat::Playing);
    EXPECT_GT(m.state.lastFeverTime, lastFever);
}

// --- Marks, options, popups ---------------------------------------------------------------------

TEST(DataScreen, TheShopMarkLightsForAWaitingItemAndTheGameMarkForAFeverFallingDueHere) {
    Progress p;
    // One shop item marked as waiting, which is enough to light the shop's mark.
    p.floorCheck[4][1] = 1;
    p.feverAgoMs = MainState::FEVER_KANKAKU_TIME - 5000;  // due five seconds from now
    GameHarness h(p.options());
    DataScene& s = toData(h);
    EXPECT_EQ(s.shopInfoFlg, 1);
    EXPECT_TRUE(s.shop_btn->require<DisplayObject>("info_mark").visible);
    EXPECT_EQ(s.fever.feverStat, FeverStat::Waiting);
    EXPECT_FALSE(s.game_btn->require<DisplayObject>("info_mark").visible);
    h.advanceClock(5000);
    h.soundNames();
    // Two frames, so that a sound repeated while the fever stays due would be heard twice and
    // break the comparison below.
    h.frames(2);
    EXPECT_EQ(s.fever.feverStat, FeverStat::Due);
    EXPECT_TRUE(s.game_btn->require<DisplayObject>("info_mark").visible);
    EXPECT_EQ(h.main().state.feverInfoFlg, 1);
    EXPECT_EQ(h.main().state.so.get("feverInfoFlg"), StoreValue(std::int32_t(1)));
    EXPECT_EQ(h.soundNames(), "InfoSound@1");  // once
    EXPECT_EQ(h.main().gameScene, nullptr);    // noticed here, run only on the game screen
}

TEST(DataScreen, AShareRewardAloneLightsNoGameMark) {
    GameHarness h(player());
    DataScene& s = toData(h);
    // Set directly, without a share. The record screen's fever state follows the regular schedule,
    // so the reward waits unannounced until the game screen is opened.
    h.main().fever.snsFeverFlg = 1;
    h.frames(2);
    EXPECT_EQ(s.fever.feverStat, FeverStat::Waiting);
    EXPECT_FALSE(s.game_btn->require<DisplayObject>("info_mark").visible);
}

TEST(DataScreen, TheSoundSwitchClicksThenMutesAndComesBackSilently) {
    GameHarness h(player());
    DataScene& s = toData(h);
    h.soundNames();
    h.tap(*s.sound_btn);
    // The number after the @ follows the volume in force. The click is played before the switch
    // takes effect, so turning the sound off is heard at 1, and turning it on again plays at 0.
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    EXPECT_EQ(h.main().soundNg, 1);
    EXPECT_EQ(s.sound_btn->currentFrame(), 2);
    h.tap(*s.sound_btn);
    EXPECT_EQ(h.soundNames(), "ClickSound@0");
    EXPECT_EQ(h.main().soundNg, 0);
    EXPECT_EQ(s.sound_btn->currentFrame(), 1);
    EXPECT_EQ(h.main().state.so.get("soundNg"), StoreValue(std::int32_t(0)));
}

TEST(DataScreen, TheStoryReplaysInItsClosableModeAndTheRectangleComesBack) {
    GameHarness h(player());
    DataScene& s = toData(h);
    Main& m = h.main();
    KoreaAD& ads = *m.ads.koreaAD;
    h.soundNames();
    h.tap(*s.op_btn);
    OpPop& pop = *s.op_pop;
    // A popup's stat is 1 while open and 0 when closed; its x is 0 on the screen and 5000 when
    // parked beside it.
    EXPECT_EQ(pop.stat, 1);
    EXPECT_EQ(pop.modeFlg, 1);
    EXPECT_EQ(pop.x, 0);
    EXPECT_EQ(m.mainSoundFlg, Music::Track::Story);
    EXPECT_FALSE(ads.admob_rectan_start_flg);  // the story covers the rectangle
    EXPECT_FALSE(h.find("ad_rectangle")->visible);
    EXPECT_TRUE(ads.admob_banner_start_flg);
    // Tests for the start of the log only (rfind at position 0), so sounds of the story after the
    // click do not matter.
    EXPECT_EQ(h.soundNames().rfind("ClickSound@1", 0), 0u);
    // Closed while it waits at its second stop, long before the end.
    h.tap(pop);
    h.frames(40);
    ASSERT_TRUE(pop.close_btn2->visible);
    h.tap(*pop.close_btn2);
    EXPECT_EQ(pop.stat, 0);
    EXPECT_EQ(pop.x, 5000);
    EXPECT_EQ(m.mainSoundFlg, Music::Track::Game);
    EXPECT_TRUE(ads.admob_rectan_start_flg);
    // The same place as on arrival: at the harness's default size the marker is not shifted, so
    // its y is the plain 462.
    EXPECT_EQ(ads.recX, 20);
    EXPECT_EQ(ads.recY, 462);
    EXPECT_TRUE(h.find("ad_rectangle")->visible);
}

TEST(DataScreen, PrivacyAndReviewOpenTheirPagesAndThePromotionIconSuspendsTheAds) {
    GameHarness h(player());
    DataScene& s = toData(h);
    Main& m = h.main();
    h.soundNames();
    h.tap(*s.priBtn);
    EXPECT_EQ(h.soundNames(), "");
    h.tap(*s.review_btn);
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    // Both pages are compared in the order they were pressed. The privacy button opens its page
    // without a click sound, the review button with one.
    EXPECT_EQ(h.platform().browserLog().takeOpened(),
              (std::vector<std::string>{m.settings.privacyUrl, "http://" + m.domain + "/api_v1/review.php?app_id=3"}));
    EXPECT_EQ(m.state.so.get("reviewFlg"), StoreValue(std::int32_t(1)));
    h.tap(*s.jisha_icon);
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    EXPECT_TRUE(m.ads.koreaAD->admob_banner_chudan_flg);
    EXPECT_TRUE(m.ads.koreaAD->admob_rectan_chudan_flg);
    EXPECT_FALSE(m.ads.koreaAD->admob_rectan_start_flg);
}

TEST(DataScreen, AReturnFromTheBackgroundShowsTheCoverThenPaysTheEarnings) {
    GameHarness h(player());
    DataScene& s = toData(h);
    Main& m = h.main();
    KoreaAD& ads = *m.ads.koreaAD;
    h.deactivate();
    h.advanceClock(20000);
    h.activate();
    ASSERT_TRUE(ads.admob_rectan_start_flg);  // a short absence: the ads came back at once
    const double before = m.state.money;
    // The return takes two frames. The first puts up the cover and takes the ads away, so that the
    // cover is on the screen before the work starts; the second computes and pays the earnings,
    // lifts the cover and brings the ads back.
    h.frames(1);
    EXPECT_TRUE(s.culc_mc->visible);
    EXPECT_EQ(m.state.culcFlg, MainState::CulcStat::Computing);
    EXPECT_FALSE(ads.admob_rectan_start_flg);
    EXPECT_FALSE(ads.admob_banner_start_flg);
    // Read while the cover is up, to show below that the frame that pays the earnings does not yet
    // refresh the board.
    const std::string boardBefore = text(*s.data_board, "totalMakeMoney_text");
    h.frames(1);
    EXPECT_FALSE(s.culc_mc->visible);
    EXPECT_EQ(m.state.culcFlg, MainState::CulcStat::Done);
    EXPECT_GT(m.state.money, before);
    EXPECT_TRUE(ads.admob_rectan_start_flg);
    EXPECT_TRUE(ads.admob_banner_start_flg);
    EXPECT_EQ(ads.recY, 462);
    EXPECT_EQ(text(*s.data_board, "totalMakeMoney_text"), boardBefore);  // both frames end at the earnings
}

TEST(DataScreen, TheIdlePopupCoversTheScreenUntilItsCloseButton) {
    GameHarness h(player());
    DataScene& s = toData(h);
    Main& m = h.main();
    KoreaAD& ads = *m.ads.koreaAD;
    // Sets the idle counter to its limit, so that the next frame opens the popup without running
    // all the idle frames.
    m.houchiFrame = Main::HOUCHI_FRAME_MAX;
    h.frames(1);
    HouchiPop& pop = *s.houchi_pop;
    ASSERT_EQ(pop.stat, 1);
    EXPECT_TRUE(ads.admob_banner_chudan_flg);
    EXPECT_TRUE(ads.admob_rectan_start_flg);  // the popup's own, at its box
    // There is one rectangle for the screen and the popup: it moves to the popup's box while that
    // is open and back to the marker on closing.
    EXPECT_NE(h.find("ad_rectangle")->y, s.dummy_ad->y);
    // The sound is silenced while the popup covers the screen and returns to full volume with the
    // close button.
    EXPECT_EQ(m.levels.soundTransform100.volume, 0);
    h.tap(*pop.close_btn);
    EXPECT_EQ(pop.stat, 0);
    EXPECT_EQ(pop.x, 5000);
    EXPECT_EQ(m.levels.soundTransform100.volume, 1);
    EXPECT_TRUE(ads.admob_rectan_start_flg);  // the screen's back at its marker
    EXPECT_EQ(h.find("ad_rectangle")->y, s.dummy_ad->y);
}

TEST(DataScreen, RemovingDropsTheListenersAndClosesBothPopups) {
    GameHarness h(player());
    DataScene& s = toData(h);
    // Both popups are opened directly, so that remove() finds them open and has to close them
    // itself.
    s.openOpPop();
    s.openHouchiPop();
    s.remove();
    EXPECT_EQ(s.gameFlg, 0);
    EXPECT_EQ(s.op_pop->stat, 0);
    EXPECT_EQ(s.houchi_pop->stat, 0);
    // The list's type is spelled out because the buttons have different types. A press listener
    // left on one of them could still call into a screen that has been removed.
    for (DisplayObject* c : std::initializer_list<DisplayObject*>{s.op_btn, s.priBtn, s.review_btn, s.sound_btn, s.game_btn,
                                                                  &s.tw_btn->require<DisplayObject>("_in")})
        EXPECT_FALSE(c->hasListeners(PointerType::Press)) << c->name;
}

TEST(DataScreen, AWarmFrameAllocatesNothing) {
    GameHarness h(player());
    toData(h);
    // Warms the screen up first: what is allocated once, on the way in or in the first frames, is
    // not what this test counts.
    h.frames(60);
    Stage& stage = h.platform().stage();
    for (int i = 0; i < 60; ++i) {
        // Does by hand what a harness frame does, with the clock moved before the count is taken,
        // so that nothing but the stage's tick lies between the two readings.
        h.advanceClock(HeadlessPlatform::FRAME_MS);
        const long long before = test::allocationCount();
        stage.tick();
        EXPECT_EQ(test::allocationCount() - before, 0) << "frame " << i;
    }
}

}  // namespace
}  // namespace pelmo
