#include <gtest/gtest.h>

#include <algorithm>

#include "app/Main.h"
#include "game/floors/Floor.h"
#include "game/floors/FloorBtn.h"
#include "game/floors/FloorPop.h"
#include "screen/HouchiPop.h"
#include "game/CharaField.h"
#include "game/GameScene.h"
#include "game/InfoBar.h"
#include "game/ResultPop.h"
#include "model/NumberFormat.h"
#include "screen/YScroll.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "ads/Ad.h"
#include "ads/KoreaAD.h"
#include "support/AllocationCount.h"
#include "support/GameHarness.h"
#include "support/QuietFrames.h"

namespace pelmo {
namespace {

using test::GameHarness;

GameHarness::Options pastTutorial(double money = 0, IntArray mainBought = IntArray(4, 0)) {
    test::Progress p;
    p.money = money;
    p.mainBought = std::move(mainBought);
    return p.options();
}

GameScene& started(GameHarness& h) {
    return h.startedGame();
}

TEST(GameScreen, PiecesPerTapComeFromTheHighestBoughtMainItem) {
    struct Case {
        IntArray bought;
        std::int32_t tapMoney;
    } cases[] = {{{0, 0, 0, 0}, 1}, {{1, 0, 0, 0}, 20}, {{1, 0, 1, 0}, 10000}, {{1, 1, 1, 1}, 1000000}};
    for (const Case& c : cases) {
        GameHarness h(pastTutorial(0, c.bought));
        GameScene& s = started(h);
        EXPECT_EQ(s.tapMoney, c.tapMoney);
        const double before = h.main().state.money;
        s.mainTap();
        EXPECT_DOUBLE_EQ(h.main().state.money - before, c.tapMoney);
    }
}

// After the time away is paid, the pieces float up for about three seconds with how long the
// player was away, and the limit of 30 minutes when it applied; the float takes no pointer and
// changes nothing. Nothing floats when nothing was earned.
TEST(GameScreen, TheOfflineEarningsFloatUpOnceWithTheTimeAway) {
    struct Case {
        double awayMs;
        bool floats;
        const char* away;
    } cases[] = {{600'000, true, "10분 자리 비움"}, {7'500'000, true, "2시간 5분 자리 비움 · 최대 30분"}, {0, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awayMs);
        test::Progress p;
        p.souchi = IntArray{20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        p.open = IntArray{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        GameHarness::Options o = p.options();
        for (auto& [key, value] : o.record)
            if (key == "lastTime") value = o.clockMs - c.awayMs;
        GameHarness h(o);
        GameScene& s = h.startedGame();
        ASSERT_NE(s.gain_mc, nullptr);
        // The start's full-screen ad, which fails here (no network), goes first.
        h.frames(2);
        EXPECT_EQ(s.gain_mc->visible, c.floats);
        if (!c.floats) continue;
        // Half the rate for the time away (and the few frames of the start), at most 30 minutes.
        const std::string text = s.gain_mc->require<TextField>("num_text").text();
        ASSERT_TRUE(text.starts_with("+") && text.ends_with("조각")) << text;
        std::string digits;
        for (char ch : text)
            if (ch >= '0' && ch <= '9') digits += ch;
        EXPECT_NEAR(std::stod(digits), h.main().state.mps * std::min(c.awayMs, 1'800'000.0) / 1000 / 2, 3) << text;
        EXPECT_EQ(s.gain_mc->require<TextField>("away_text").text(), c.away);
        EXPECT_FALSE(s.gain_mc->mouseEnabled);
        EXPECT_FALSE(s.gain_mc->mouseChildren);
        // Above the list and the info bar in the layers.
        EXPECT_LT(s.childIndex(*s.chara_field), s.childIndex(*s.gain_mc));
        EXPECT_LT(s.childIndex(s.require<DisplayObject>("info_bar")), s.childIndex(*s.gain_mc));
        const double money = h.main().state.money;
        h.frames(64);
        EXPECT_TRUE(s.gain_mc->visible);
        h.frames(10);
        EXPECT_FALSE(s.gain_mc->visible) << "gone after about three seconds";
        EXPECT_GE(h.main().state.money, money) << "the float pays nothing more, and takes nothing";
    }
}

// The boxes, in stage coordinates, of the texts that show something, but those under `skip` and
// the tap field's passing numbers, which rise through anything for a second.
void shownTexts(const DisplayObject& o, const DisplayObject* skip, std::vector<std::pair<std::string, Rect>>& out) {
    if (&o == skip || !o.visible || o.alpha <= 0 || o.name.starts_with("numEff")) return;
    if (const auto* t = dynamic_cast<const TextField*>(&o)) {
        if (!t->text().empty()) out.emplace_back(t->name + " \"" + t->text() + "\"", t->boundsIn(nullptr));
        return;
    }
    if (const auto* c = dynamic_cast<const Container*>(&o))
        for (const auto& child : c->children()) shownTexts(*child, skip, out);
}

// Wherever the list stands, whatever shows at the top and however large the amount, the float's
// texts cover no other text on any frame of their way up: not the rate or the pieces of the info
// bar, nor the headline, the countdown or a floor's lines.
TEST(GameScreen, TheOfflineEarningsFloatCoversNoText) {
    struct Case {
        const char* what;
        const char* device;
        int w, h;
        double listY;  // where the list's first object (the tap field) is moved to before the return
        bool newsOpen;
    } cases[] = {
        {"the list at its top, the news open", "desktop", 640, 960, 100, true},
        {"the list at its top, the news folded", "desktop", 640, 960, 100, false},
        {"the first floors in view", "desktop", 640, 960, -420, true},
        {"between two floors", "desktop", 640, 960, -700, true},
        {"the list's end", "desktop", 640, 960, -2080, true},
        {"a tall phone", "android", 1080, 1920, 12, true},
        {"a tall phone, floors in view", "android", 1080, 1920, -1000, true},
        {"a wide tablet", "ios", 1536, 2048, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Progress p;
        p.money = 9.87e14;
        p.souchi = IntArray{120, 90, 60, 40, 20, 0, 0, 0, 0, 0, 0, 0, 0};
        p.open = IntArray{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        p.more.emplace_back("totalMakeMoney", 1e15);
        p.more.emplace_back("newsOpenFlg", c.newsOpen ? 1 : 0);
        p.more.emplace_back("floorItemBuyFlgArray", IntTable(13, IntArray{1, 1, 1}));
        GameHarness::Options o = p.options();
        o.device = c.device;
        o.width = c.w;
        o.height = c.h;
        GameHarness h(o);
        GameScene& s = h.startedGame();
        h.frames(80);  // the news shown, the start's own float gone
        ASSERT_FALSE(s.gain_mc->visible);
        s.chara_field->y = c.listY;
        s.list.yScroll->relocate();
        h.frames(1);
        h.deactivate();
        h.advanceClock(800'000);  // under the quarter hour after which an Android build ends itself
        h.activate();
        int shown = 0;
        for (int i = 0; i < 80; ++i) {
            h.frames(1);
            if (!s.gain_mc->visible) continue;
            ++shown;
            std::vector<std::pair<std::string, Rect>> others;
            shownTexts(s, s.gain_mc, others);
            for (const char* own : {"num_text", "away_text"}) {
                const Rect ownBox = s.gain_mc->require<TextField>(own).boundsIn(nullptr);
                for (const auto& [name, box] : others)
                    EXPECT_TRUE(ownBox.intersected(box).empty()) << own << " over " << name << " on frame " << i;
            }
            if (testing::Test::HasFailure()) break;
        }
        EXPECT_GT(shown, 60) << "the float showed on " << shown << " frames";
        EXPECT_DOUBLE_EQ(s.chara_field->y, c.listY) << "the list moved";
    }
}

// A drag of the list that leaves the stage, or the window, ends there as leaving the screen does:
// the last step is applied where the pointer left and the list glides on with it, and the pointer
// coming back while still held moves it no more. Out of the window the pointer left from where it
// last was: a step of nothing, which leaves the list standing.
TEST(GameScreen, ADragThatLeavesTheStageOrTheWindowEndsAndGlides) {
    struct Case {
        const char* how;
        Point out;  // where the pointer goes; none: the window is left at the last place
        bool window;
        double step;  // the last step, where the pointer left
    } cases[] = {
        {"far past the left edge", {-3000, 580}, false, 20},
        {"just above the top", {300, -5}, false, 605},
        {"past the right edge", {700, 590}, false, 10},
        {"out of the window", {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        GameHarness h(pastTutorial());
        GameScene& s = started(h);
        YScroll& list = *s.list.yScroll;
        h.press(300, 700);
        h.move(300, 600);
        ASSERT_EQ(list.mouseDownFlg, YScroll::Press::Dragging);
        const double dragged = s.chara_field->y;
        if (c.window)
            h.platform().stage().pointerLeave();
        else
            h.move(c.out.x, c.out.y);
        EXPECT_EQ(list.mouseDownFlg, YScroll::Press::Up);
        EXPECT_DOUBLE_EQ(s.chara_field->y, dragged - c.step);
        const double left = s.chara_field->y;
        h.move(300, 300);
        EXPECT_DOUBLE_EQ(s.chara_field->y, left) << "followed the pointer after the press ended";
        h.frames(1);
        if (c.step > 0)
            EXPECT_LT(s.chara_field->y, left) << "no glide";
        else
            EXPECT_DOUBLE_EQ(s.chara_field->y, left);
        h.release(300, 300);
    }
}

TEST(GameScreen, MoneyTextsUseTheGroupedNumberAndItsUnits) {
    struct Case {
        double money;
        const char* text;
    } cases[] = {{1234567, "1,234,567조각"}, {1e21, "1e+21조각"}, {1.2345678e25, "1.2,345,678e+25조각"}, {0.5, "1조각"}};
    GameHarness h(pastTutorial());
    GameScene& s = started(h);
    for (const Case& c : cases) {
        h.main().state.money = c.money;
        s.reloadMoney();
        EXPECT_EQ(s.info_bar->money_text->text(), c.text);
    }
    s.reloadMps();
    EXPECT_EQ(s.info_bar->mps_text->text(), "0.6조각/초");
}

TEST(GameScreen, FloorButtonOpensThePopupOnATapNotOnADrag) {
    struct Case {
        double dy;
        bool opens;
    } cases[] = {{0, true}, {10, true}, {-10, true}, {10.9, false}, {11, false}, {-11, false}};
    for (const Case& c : cases) {
        GameHarness h(pastTutorial());
        GameScene& s = started(h);
        FloorBtn& btn = *s.floorBtnArray[0];
        Rect b = btn.boundsIn(nullptr);
        const double x = b.x + b.width / 2, y = b.y + b.height / 2;
        // The scroller moves the list on a drag; a drag of 10.9 still moves it less than a tap threshold.
        s.list.yScroll->_lock();
        h.press(x, y);
        h.move(x, y + c.dy);
        h.release(x, y + c.dy);
        SCOPED_TRACE(c.dy);
        EXPECT_EQ(s.floor_pop->stat == 1, c.opens);
        EXPECT_DOUBLE_EQ(s.floor_pop->x, c.opens ? 0 : 5000);
    }
}

TEST(GameScreen, TheReleaseOfThePressThatClosedTheFloorPopupOpensNothing) {
    GameHarness h(pastTutorial());
    GameScene& s = started(h);
    // The popup's close button acts on the press; its release then falls on whatever lies
    // beneath. Scroll the list so that floor 1's button lies under the close button.
    s.openFloorPop(1);
    const Rect close = s.floor_pop->close_btn->boundsIn(nullptr);
    s.closeFloorPop();
    FloorBtn& btn = *s.floorBtnArray[1];
    const Rect before = btn.boundsIn(nullptr);
    s.list.yScroll->objList[0]->y += (close.y + close.height / 2) - (before.y + before.height / 2);
    s.list.yScroll->relocate();
    h.frames(1);
    const Rect under = btn.boundsIn(nullptr);
    const double left = std::max(close.x, under.x), right = std::min(close.x + close.width, under.x + under.width);
    const double top = std::max(close.y, under.y), bottom = std::min(close.y + close.height, under.y + under.height);
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    const double x = (left + right) / 2, y = (top + bottom) / 2;
    s.list.yScroll->_lock();
    h.soundNames();

    h.press(x, y);
    h.release(x, y);
    ASSERT_EQ(s.floor_pop->stat, 1) << "a tap on the floor button opens its popup";
    EXPECT_EQ(s.floor_pop->floorNo, 1);
    h.press(x, y);    // on the close button
    h.release(x, y);  // on the floor button beneath
    EXPECT_EQ(s.floor_pop->stat, 0);
    EXPECT_DOUBLE_EQ(s.floor_pop->x, 5000);
    EXPECT_EQ(h.soundNames(), "ClickSound@1 ClickSound@1") << "the opening and the closing, no second opening";
    // A fresh tap opens it again.
    h.press(x, y + 50);
    h.release(x, y + 50);
    EXPECT_EQ(s.floor_pop->stat, 1);
}

TEST(GameScreen, APurchaseUnlocksAtMostOneFloorItemAndLightsTheShopMark) {
    GameHarness h(pastTutorial(1e12));
    GameScene& s = started(h);
    Main& m = h.main();
    Clip& mark = s.shop_btn->require<Clip>("info_mark");
    EXPECT_FALSE(mark.visible);
    ASSERT_TRUE(s.lvUpFloor(2));  // the first device: item 0 (threshold 0)
    EXPECT_EQ((*m.state.floorItemCheckFlgArray)[2], (IntArray{1, 0, 0}));
    EXPECT_EQ((*m.state.floorOpenFlgArray)[2], 1);
    h.frames(1);
    EXPECT_TRUE(mark.visible);
    for (int i = 0; i < 19; ++i) s.lvUpFloor(2);
    EXPECT_EQ((*m.state.floorItemCheckFlgArray)[2], (IntArray{1, 1, 0}));  // the 20th device
    for (int i = 0; i < 80; ++i) s.lvUpFloor(2);
    EXPECT_EQ((*m.state.souchiNumArray)[2], 100);
    EXPECT_EQ((*m.state.floorItemCheckFlgArray)[2], (IntArray{1, 1, 1}));
    EXPECT_FALSE(s.lvUpFloor(13));
    EXPECT_FALSE(s.lvUpFloor(-1));
}

TEST(GameScreen, ARefusedPurchaseChangesNothing) {
    GameHarness h(pastTutorial(14));
    GameScene& s = started(h);
    Main& m = h.main();
    m.state.money = 14;
    EXPECT_FALSE(s.lvUpFloor(0));
    EXPECT_EQ((*m.state.souchiNumArray)[0], 0);
    EXPECT_EQ((*m.state.floorOpenFlgArray)[0], 0);
    EXPECT_DOUBLE_EQ(m.state.money, 14);
    m.state.money = 15;
    EXPECT_TRUE(s.lvUpFloor(0));  // the price from the count before, taken after it rose
    EXPECT_DOUBLE_EQ(m.state.money, 0);
    EXPECT_EQ((*m.state.souchiNumArray)[0], 1);
}

TEST(GameScreen, TheShopMarkWaitsForAMainItemsPredecessor) {
    GameHarness::Options o = pastTutorial();
    for (auto& [key, value] : o.record)
        if (key == "mainItemCheckFlgArray") value = IntArray{2, 1, 0, 0};
    GameHarness h(o);
    GameScene& s = started(h);
    h.frames(2);
    EXPECT_EQ(s.shopInfoFlg, 0);  // item 1 is due but item 0 is not bought
    (*h.main().state.mainItemBuyFlgArray)[0] = 1;
    h.frames(1);
    EXPECT_EQ(s.shopInfoFlg, 1);
}

TEST(GameScreen, MainTapUnlocksOneMainItemAtItsTapCount) {
    GameHarness h(pastTutorial());
    GameScene& s = started(h);
    Main& m = h.main();
    m.state.tapCount = 98;
    s.mainTap();
    EXPECT_EQ((*m.state.mainItemCheckFlgArray)[0], 0);
    s.mainTap();  // the 100th tap
    EXPECT_EQ((*m.state.mainItemCheckFlgArray), (IntArray{1, 0, 0, 0}));
    m.state.tapCount = 5000;
    s.mainTap();
    EXPECT_EQ((*m.state.mainItemCheckFlgArray), (IntArray{1, 1, 0, 0}));  // one a tap
}

TEST(GameScreen, ButtonsRefusedWhileTheFeverRunsAndInTheTutorialsPause) {
    GameHarness h(pastTutorial());
    GameScene& s = started(h);
    h.soundNames();
    s.fever.feverStat = FeverStat::Playing;
    h.tap(*s.shop_btn);
    h.tap(*s.data_btn);
    h.tap(*s.info_bar->jisha_icon);
    EXPECT_EQ(h.soundNames(), "");
    h.tap(*s.floorBtnArray[0]);
    EXPECT_EQ(s.floor_pop->stat, 0);
    h.tap(*s.game_btn);  // still scrolls the list back
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    s.fever.feverStat = FeverStat::Waiting;
    h.main().state.tutoFlg = TutoStep::Pause;
    h.tap(*s.shop_btn);
    EXPECT_EQ(h.soundNames(), "");
}

TEST(GameScreen, TheSoundButtonFlipsTheSettingAndItsFrame) {
    GameHarness h(pastTutorial());
    GameScene& s = started(h);
    EXPECT_EQ(s.info_bar->sound_btn->currentFrame(), 1);
    h.tap(*s.info_bar->sound_btn);
    EXPECT_EQ(h.main().soundNg, 1);
    EXPECT_EQ(s.info_bar->sound_btn->currentFrame(), 2);
    EXPECT_EQ(h.main().state.so.get("soundNg"), StoreValue(std::int32_t(1)));
    h.tap(*s.info_bar->sound_btn);
    EXPECT_EQ(h.main().soundNg, 0);
    EXPECT_EQ(s.info_bar->sound_btn->currentFrame(), 1);
}

TEST(GameScreen, WhatLiesOutsideTheViewIsHidden) {
    GameHarness h(pastTutorial());
    GameScene& s = started(h);
    h.frames(1);
    EXPECT_TRUE(s.chara_field->visible);
    EXPECT_TRUE(s.floorArray[0]->visible);   // 600 to 780: reaches the menu bar's top at 760
    EXPECT_FALSE(s.floorArray[1]->visible);  // starts at 780, below the menu bar's top
    EXPECT_FALSE(s.floorBtnArray[12]->visible);
    // Scrolled to the end of the list: the field is gone, the last floors show.
    s.chara_field->y = s.list.MIN_Y;
    s.list.yScroll->relocate();
    h.frames(1);
    EXPECT_FALSE(s.chara_field->visible);
    EXPECT_TRUE(s.floorArray[12]->visible);
    EXPECT_TRUE(s.floorBtnArray[12]->visible);
    EXPECT_FALSE(s.floorArray[0]->visible);
}

TEST(GameScreen, FloorsAndTheirButtonsCarryTheNamesTheRunnerAddresses) {
    GameHarness h(pastTutorial());
    GameScene& s = *h.main().gameScene;
    for (std::int32_t i = 0; i < GameScene::FLOOR_NUM_MAX; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(s.floorArray[i]->name, "floor" + n);
        EXPECT_EQ(s.floorBtnArray[i]->name, "floorBtn" + n);
        EXPECT_EQ(s.find<FloorBtn>("floorBtn" + n), s.floorBtnArray[i]);
    }
}

TEST(GameScreen, RemovingClosesThePopupsAndDropsTheListeners) {
    GameHarness h(pastTutorial());
    GameScene& s = started(h);
    CharaField& field = *s.chara_field;
    s.openFloorPop(0);
    s.openHouchiPop();
    ASSERT_EQ(s.floor_pop->stat, 1);
    ASSERT_EQ(s.houchi_pop->stat, 1);
    // Everything the screen and its tap field listen to, each checked before and after.
    const std::pair<DisplayObject*, PointerType> heard[] = {{s.game_btn, PointerType::Press},
                                                            {s.shop_btn, PointerType::Press},
                                                            {s.data_btn, PointerType::Press},
                                                            {s.floorBtnArray[0], PointerType::Press},
                                                            {s.floorBtnArray[12], PointerType::Release},
                                                            {s.news_btn, PointerType::Press},
                                                            {s.info_bar->sound_btn, PointerType::Press},
                                                            {s.info_bar->jisha_icon, PointerType::Press},
                                                            {field.tap_mc, PointerType::Press},
                                                            {field.fever_btn, PointerType::Press},
                                                            {&field, PointerType::Release},
                                                            {s.floor_pop->buy_btn, PointerType::Press}};
    for (const auto& [o, type] : heard) EXPECT_TRUE(o->hasListeners(type)) << o->name;
    h.main().ads.ad_rectan->_start();
    s.remove();
    EXPECT_EQ(s.gameFlg, 0);
    EXPECT_EQ(s.floor_pop->stat, 0);
    EXPECT_FALSE(s.floor_pop->visible);
    EXPECT_EQ(s.houchi_pop->stat, 0);
    EXPECT_EQ(s.result_pop->stat, 0);
    for (const auto& [o, type] : heard) EXPECT_FALSE(o->hasListeners(type)) << o->name;
    EXPECT_FALSE(h.main().ads.koreaAD->admob_rectan_start_flg);
    EXPECT_FALSE(h.main().ads.koreaAD->admob_banner_start_flg);
    EXPECT_FALSE(h.find("ad_rectangle")->visible);
    EXPECT_FALSE(h.find("ad_banner_bottom")->visible);
}

// The stage's tick of a warm screen: Main's frame, the screen's and every timeline's. The clock
// moves on between ticks outside the count, as the platform's frame does before it. The recording
// sound system keeps a log entry per play, which allocates; frames that play a sound are left out,
// and enough quiet ones must remain for the test to mean anything.
TEST(GameScreen, AWarmFrameOfEitherScreenAllocatesNothing) {
    for (const bool shop : {false, true}) {
        GameHarness h(pastTutorial(1000));
        if (shop)
            h.startedShop();
        else
            h.startedGame();
        h.frames(60);  // warm: the texts, the bar's loop and a periodic save have all run once
        const std::vector<test::QuietFrame> quiet = test::quietFrames(h, 120);
        for (const test::QuietFrame& f : quiet) EXPECT_EQ(f.allocations, 0) << (shop ? "shop" : "game") << " frame " << f.frame;
        EXPECT_GE(quiet.size(), 100u) << (shop ? "shop" : "game");
    }
}

TEST(GameScreen, ListBoundsFollowTheShownHeight) {
    struct Case {
        const char* device;
        int w, h;
        int maxY, minY;
    } cases[] = {{"desktop", 640, 960, 100, -(3040 - 960)}, {"android", 1080, 1920, 100 - 88, -(3040 + 88 - 1137)}};
    for (const Case& c : cases) {
        GameHarness::Options o = pastTutorial();
        o.device = c.device;
        o.width = c.w;
        o.height = c.h;
        GameHarness h(o);
        GameScene& s = *h.main().gameScene;
        EXPECT_EQ(s.list.MAX_Y, c.maxY) << c.device;
        EXPECT_EQ(s.list.MIN_Y, c.minY) << c.device;
        EXPECT_DOUBLE_EQ(s.floorArray[3]->y, c.maxY + 500 + 180 * 3);
    }
}

}  // namespace
}  // namespace pelmo
