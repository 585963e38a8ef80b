/*
 * Plays the shop screen inside a simulated game and checks icon marks, taps, item popups,
 * purchases, ads and the list's layout. A test usually fills a Progress record, builds a
 * GameHarness from it, enters the shop with toShop, then taps or steps frames and compares the
 * live state, the stored copy in state.so and the sounds. Entering the shop is itself an action:
 * it turns the check flags of newly shown items from 1 to 2. Sounds pile up until soundNames()
 * reads them, so a bare call to it empties the record before the step under test. Frames earn
 * pieces, so exact money comparisons take their starting value after the last frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "ads/PromoPanelClip.h"
#include "screen/HouchiPop.h"
#include "app/Main.h"
#include "game/floors/FloorBtn.h"
#include "game/floors/FloorPop.h"
#include "game/GameScene.h"
#include "game/InfoBar.h"
#include "screen/YScroll.h"
#include "platform/display/TextField.h"
#include "shop/ItemPop.h"
#include "shop/MainItemPop.h"
#include "shop/ShopFloor.h"
#include "shop/ShopMain.h"
#include "ads/Ad.h"
#include "shop/ShopScene.h"
#include "ads/KoreaAD.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

using test::Progress;

// Returned by value, so a test may change its own copy before building the harness, as the one for
// the shown height does with device and size.
GameHarness::Options pastTutorial(const Progress& p) {
    return p.options();
}

// Switches to the shop and lets its gate pass and its offline-earnings step end.
ShopScene& toShop(GameHarness& h) {
    // The scene belongs to the game, not to the test. After a restart or a change of screen the
    // tests fetch a new reference instead of using this one again.
    return h.startedShop();
}

bool shown(Clip& icon, const char* mark) {
    // Reads the mark's own flag only, not that of its parents. Marks can therefore be checked on
    // rows that are hidden because they lie outside the view.
    return icon.require<DisplayObject>(mark).visible;
}

// The marks of one icon as four letters: F(uka), L(ock), Z(umi), N(ew); '-' when hidden.
std::string marks(Clip& icon) {
    // The places are fixed, so an expectation can be read by column, and several marks may show
    // together: "FL--" is both covered and locked.
    std::string s;
    s += shown(icon, "fuka_mark") ? 'F' : '-';
    s += shown(icon, "lock_mark") ? 'L' : '-';
    s += shown(icon, "zumi_mark") ? 'Z' : '-';
    s += shown(icon, "new_mark") ? 'N' : '-';
    return s;
}

TEST(ShopMarks, FreshGameShowsNothingAvailableButFloorItemZeroUnlockedAndMainItemZeroLocked) {
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    for (std::int32_t f = 0; f < 13; ++f) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(s.floorArray[f]->fuka_mark->visible);
        // Frames count from 1 and floors from 0: floor 0 stands on frame 1 and is labelled B1F,
        // floor 12 on frame 13 as B13F.
        EXPECT_EQ(s.floorArray[f]->currentFrame(), f + 1);
        EXPECT_EQ(s.floorArray[f]->num_text->text(), "B" + std::to_string(f + 1) + "F");
        EXPECT_EQ(h.find("@scene/floor" + std::to_string(f)), s.floorArray[f]);  // the runner's path to the row
        // Item 0 never shows the lock here, even on a floor without devices: the cover alone marks
        // it. Items 1 and 2 carry both marks, as they also wait for a device count.
        EXPECT_EQ(marks(s.itemIcon(f, 0)), "F---");
        EXPECT_EQ(marks(s.itemIcon(f, 1)), "FL--");
        EXPECT_EQ(marks(s.itemIcon(f, 2)), "FL--");
        EXPECT_EQ(s.itemIcon(f, 2).currentFrame(), f + 1);
        // Two nested clips choose the picture: the icon's frame gives the floor, the inner clip's
        // frame the item. Floor 4, item 2 is frame 5 with inner frame 3.
        EXPECT_EQ(s.itemIcon(f, 2).require<Clip>("_in").currentFrame(), 3);
    }
    // Floor -1 addresses the main items. Item 0 has no predecessor, so it is uncovered and only
    // locked by its tap count; items 1 to 3 are covered until the item before them is bought.
    EXPECT_EQ(marks(s.itemIcon(-1, 0)), "-L--");
    for (std::int32_t i = 1; i < 4; ++i) EXPECT_EQ(marks(s.itemIcon(-1, i)), "F---") << i;
    EXPECT_EQ(s.itemIcon(-1, 3).currentFrame(), 4);
}

TEST(ShopMarks, FloorItemsUnlockAtTwentyAndAHundredDevices) {
    struct Case {
        std::int32_t devices;
        const char* item0;
        const char* item1;
        const char* item2;
    } cases[] = {{1, "----", "-L--", "-L--"}, {19, "----", "-L--", "-L--"}, {20, "----", "----", "-L--"}, {100, "----", "----", "----"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.devices);
        Progress p;
        // The device count and the open flag are set together, as for a floor really in use. Floor
        // 3 stays untouched to show that only floor 4 loses its cover.
        p.souchi[4] = c.devices;
        p.open[4] = 1;
        GameHarness h(pastTutorial(p));
        ShopScene& s = toShop(h);
        EXPECT_FALSE(s.floorArray[4]->fuka_mark->visible);
        EXPECT_TRUE(s.floorArray[3]->fuka_mark->visible);
        EXPECT_EQ(marks(s.itemIcon(4, 0)), c.item0);
        EXPECT_EQ(marks(s.itemIcon(4, 1)), c.item1);
        EXPECT_EQ(marks(s.itemIcon(4, 2)), c.item2);
    }
}

TEST(ShopMarks, AFloorsFirstDeviceShowsItsItemNewOnceAndStoresTheFlag) {
    Progress p;
    p.money = 100;
    GameHarness h(pastTutorial(p));
    // The purchase below goes through the game scene, so the game screen gets its frames to start
    // before gameScene is used.
    h.frames(12);
    ASSERT_TRUE(h.main().gameScene->lvUpFloor(0));
    // A check flag has three steps: 0 for not yet available, 1 for available but not yet seen in
    // the shop, 2 for seen. The first device moves item 0 of the floor to 1.
    EXPECT_EQ((*h.main().state.floorItemCheckFlgArray)[0], (IntArray{1, 0, 0}));

    ShopScene& first = toShop(h);
    EXPECT_EQ(marks(first.itemIcon(0, 0)), "---N");
    Clip& newMark = first.itemIcon(0, 0).require<Clip>("new_mark");
    EXPECT_TRUE(newMark.isPlaying());
    // The loop is 12 frames long, so 30 frames pass through it two and a half times. A set
    // collects the frames whatever the starting point, and would also show a stray frame 1.
    std::set<int> seen;  // it loops its frames 2 to 13 and never hides
    for (int f = 0; f < 30; ++f) {
        h.frames(1);
        EXPECT_TRUE(newMark.visible);
        seen.insert(newMark.currentFrame());
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(marks(first.itemIcon(0, 1)), "-L--");
    // The whole table is compared, 13 floors of 3 items, so a visit that touched another floor's
    // flags would fail too. Item 0 now holds 2, seen, although its mark is still playing.
    EXPECT_EQ(h.main().state.so.get("floorItemCheckFlgArray"), StoreValue(IntTable{{2, 0, 0},
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0),
                                                                             IntArray(3, 0)}));

    h.restart();  // the stored flag, not only the live one, says it was shown
    // The scene and mark fetched above belong to the game before the restart and are not used from
    // here on.
    ShopScene& second = toShop(h);
    EXPECT_EQ(marks(second.itemIcon(0, 0)), "----");
}

// An item the record holds as bought and not yet seen is not shown new: owning it is no news.
TEST(ShopMarks, AnItemBoughtBeforeItWasSeenIsNotShownNew) {
    Progress p;
    p.money = 1e6;
    p.tapCount = 600;
    p.open = IntArray{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 30 devices are past the 20 that item 1 needs but short of the 100 for item 2, so item 1 is
    // unlocked and can be shown new beside the bought item 0.
    p.souchi = IntArray{30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    p.mainBought = {1, 0, 0, 0};
    // Items 0 and 1 both hold 1, unseen. Item 0 is bought as well, so it must show the bought mark
    // alone, while item 1, whose predecessor is now owned, shows new.
    p.mainCheck = {1, 1, 0, 0};
    p.floorBought[0] = {1, 0, 0};
    p.floorCheck[0] = {1, 1, 0};
    GameHarness h(pastTutorial(p));
    ShopScene& s = toShop(h);
    EXPECT_EQ(marks(s.itemIcon(-1, 0)), "--Z-");
    EXPECT_EQ(marks(s.itemIcon(-1, 1)), "---N");
    EXPECT_EQ(marks(s.itemIcon(0, 0)), "--Z-");
    EXPECT_EQ(marks(s.itemIcon(0, 1)), "---N");
    // Seen all the same.
    EXPECT_EQ(*h.main().state.mainItemCheckFlgArray, (IntArray{2, 2, 0, 0}));
}

TEST(ShopMarks, AMainItemWaitsForItsPredecessorBeforeItIsShownNew) {
    Progress p;
    p.money = 1e6;
    p.tapCount = 600;
    // Both items are due to be shown new, but item 0 is not bought, so item 1 is still covered.
    p.mainCheck = {1, 1, 0, 0};
    GameHarness h(pastTutorial(p));
    ShopScene& s = toShop(h);
    Main& m = h.main();
    // Only the item that could be shown moves on to 2. Item 1 keeps its 1; had the visit used it
    // up, its new mark would be lost by the time item 0 is bought.
    EXPECT_EQ(*m.state.mainItemCheckFlgArray, (IntArray{2, 1, 0, 0}));
    EXPECT_EQ(m.state.so.get("mainItemCheckFlgArray"), StoreValue(IntArray{2, 1, 0, 0}));
    EXPECT_EQ(marks(s.itemIcon(-1, 0)), "---N");
    EXPECT_EQ(marks(s.itemIcon(-1, 1)), "F---");

    // Not available: its press sets no record, so its release opens nothing.
    s._mainItemIcon_down(1, 500);
    EXPECT_EQ(s.list.floorTapFlg, 0);
    s._mainItemIcon_up(1, 500);
    EXPECT_EQ(s.mainItem_pop->stat, 0);

    // Bought through its popup, which refreshes the icons at once.
    h.tap(s.itemIcon(-1, 0));
    ASSERT_EQ(s.mainItem_pop->stat, 1);
    h.tap(*s.mainItem_pop->buy_btn);
    ASSERT_EQ((*m.state.mainItemBuyFlgArray)[0], 1);
    EXPECT_EQ(s.mainItem_pop->stat, 0);
    EXPECT_EQ(marks(s.itemIcon(-1, 0)), "--Z-");  // bought, it is no news: the new mark stops
    EXPECT_EQ(marks(s.itemIcon(-1, 1)), "----");  // 600 taps unlock it; not new before the next visit
    EXPECT_EQ(marks(s.itemIcon(-1, 2)), "F---");
    // The refresh after a purchase redraws the icons without consuming this flag. It stays at 1 so
    // that the next entry into the shop can show the mark and move it to 2.
    EXPECT_EQ((*m.state.mainItemCheckFlgArray)[1], 1);
    h.tap(s.itemIcon(-1, 1));  // available now: its tap opens it, buyable
    EXPECT_EQ(s.mainItem_pop->stat, 1);
    EXPECT_EQ(s.mainItem_pop->itemNo, 1);
    EXPECT_EQ(s.mainItem_pop->unlockFlg, 1);
    s.closeMainItemPop();

    h.tap(*s.game_btn);
    ShopScene& next = toShop(h);
    EXPECT_EQ(marks(next.itemIcon(-1, 1)), "---N");
    EXPECT_EQ(*m.state.mainItemCheckFlgArray, (IntArray{2, 2, 0, 0}));
}

TEST(ShopTaps, AnIconOpensItsPopupOnATapNotOnADrag) {
    // The limit includes 10 itself and keeps fractions: 10.5 is already a drag for the icon. The
    // scroller's own threshold counts whole pixels, so for the list 10.9 is still a tap.
    struct Case {
        double dy;
        bool opens;
    } cases[] = {{0, true}, {10, true}, {-10, true}, {10.5, false}, {11, false}, {-11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        Progress p;
        p.open[0] = 1;
        p.souchi[0] = 1;
        GameHarness h(pastTutorial(p));
        ShopScene& s = toShop(h);
        s.list.yScroll->_lock();  // the list stays put under the finger
        auto pressAndRelease = [&](Clip& icon) {
            // On a whole pixel, so that the 10 px of a tap are measured from where the press was.
            const Point at = h.platform().stage().pressPoint(icon);
            const double x = std::floor(at.x), y = std::floor(at.y);
            h.press(x, y);
            h.move(x, y + c.dy);
            h.release(x, y + c.dy);
        };
        pressAndRelease(s.itemIcon(0, 0));
        EXPECT_EQ(s.item_pop->stat == 1, c.opens);
        // A closed popup is parked at x 5000, beside the screen, and an open one stands at 0.
        // Position and stat have to change together.
        EXPECT_DOUBLE_EQ(s.item_pop->x, c.opens ? 0 : 5000);
        // A drag clears the press record; an accepted tap leaves it set.
        EXPECT_EQ(s.list.floorTapFlg, c.opens ? 1 : 0);
        // Called whether or not the popup opened: after a drag it closes one that is already shut,
        // which must change nothing, and after a tap it clears the way to the main item's icon.
        s.closeItemPop();
        pressAndRelease(s.itemIcon(-1, 0));
        EXPECT_EQ(s.mainItem_pop->stat == 1, c.opens);
    }
}

TEST(ShopTaps, TheReleaseOfThePressThatClosedAPopupOpensNothing) {
    // The popups' buttons act on the press; its release falls on the icon beneath, at the height of
    // the tap that opened the popup.
    struct Case {
        const char* what;
        bool mainItem;
        bool buy;  // else close
        const char* sounds;
    } cases[] = {{"floor item bought", false, true, "BuySound@1.5"},
                 {"floor item closed", false, false, "ClickSound@1"},
                 {"main item bought", true, true, "BuySound@1.5"},
                 {"main item closed", true, false, "ClickSound@1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress p;
        p.money = 1e9;
        p.open[0] = 1;
        p.souchi[0] = 1;
        p.tapCount = 100;
        GameHarness h(pastTutorial(p));
        ShopScene& s = toShop(h);
        // The two popups are sibling types, which a conditional expression cannot join by itself.
        // Casting one branch to their common base gives both the same type.
        ItemPopBase& pop = c.mainItem ? static_cast<ItemPopBase&>(*s.mainItem_pop) : *s.item_pop;
        // The handlers are called directly, without the stage, so a release can be sent without a
        // press. The height is 690 throughout, so the distance is 0 and can't be what refuses the
        // tap.
        auto down = [&] { c.mainItem ? s._mainItemIcon_down(0, 690) : s._itemIcon_down(0, 0, 690); };
        auto up = [&] { c.mainItem ? s._mainItemIcon_up(0, 690) : s._itemIcon_up(0, 0, 690); };
        down();
        up();
        ASSERT_EQ(pop.stat, 1);
        // Throws away the click of the opening, so the sounds compared below are those of the
        // purchase or the closing alone.
        h.soundNames();
        c.buy ? pop._buy_btn() : pop._close_btn();
        // A release with no press on the icon. The accepted tap left the press record set and the
        // height is the same, so unless closing the popup cancels that record, this would pass for
        // a second tap and open the popup again.
        up();
        EXPECT_EQ(pop.stat, 0);
        // One sound exactly. A popup that opened again would add a ClickSound to the list.
        EXPECT_EQ(h.soundNames(), c.sounds);
        // A fresh tap on the icon opens it again.
        down();
        up();
        EXPECT_EQ(pop.stat, 1);
    }
}

TEST(ShopTaps, BuyingWithTheFingerOverTheIconDoesNotReopenThePopup) {
    Progress p;
    p.money = 1e9;
    p.open[0] = 1;
    p.souchi[0] = 1;
    GameHarness h(pastTutorial(p));
    ShopScene& s = toShop(h);
    // A point that lies on the icon and, once the popup is open, on its buy button. The icon is
    // square; its bounds reach sideways over the other floors' pictures, parked 8000 px apart.
    Rect ib = s.itemIcon(0, 0).boundsIn(nullptr);
    ib.x = s.floorArray[0]->x + s.itemIcon(0, 0).x;
    // The square icon's height stands in for its width, since the measured width covers the
    // neighbouring pictures too.
    ib.width = ib.height;
    Rect bb = s.item_pop->buy_btn->boundsIn(nullptr);
    bb.x -= s.item_pop->x;  // where it shows once the popup opens at (0, 0)
    // The overlap of two rectangles runs from the larger of their starts to the smaller of their
    // ends, on each axis. Its centre is then used, which keeps the pointer off both edges.
    const double left = std::max(ib.x, bb.x), right = std::min(ib.x + ib.width, bb.x + bb.width);
    const double top = std::max(ib.y, bb.y), bottom = std::min(ib.y + ib.height, bb.y + bb.height);
    ASSERT_TRUE(left < right && top < bottom) << "the layout no longer puts the buy button over this icon";
    const double x = (left + right) / 2, y = (top + bottom) / 2;
    h.press(x, y);
    h.release(x, y);
    ASSERT_EQ(s.item_pop->stat, 1);
    h.soundNames();
    // The same point now hits the buy button. The purchase happens on this press and closes the
    // popup, so the release that follows finds the icon underneath.
    h.press(x, y);
    h.release(x, y);
    EXPECT_EQ((*h.main().state.floorItemBuyFlgArray)[0], (IntArray{1, 0, 0}));
    EXPECT_EQ(s.item_pop->stat, 0);
    EXPECT_EQ(h.soundNames(), "BuySound@1.5");
}

TEST(ShopTaps, ItemsOfAClosedFloorCannotBeOpenedAndBadIndicesAreIgnored) {
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    h.soundNames();
    s._itemIcon_down(0, 0, 700);
    // A covered floor item still records its press and is refused on the release. A covered main
    // item is refused earlier: its press leaves the record at 0.
    EXPECT_EQ(s.list.floorTapFlg, 1);
    s._itemIcon_up(0, 0, 700);
    EXPECT_EQ(s.item_pop->stat, 0);
    EXPECT_EQ(h.soundNames(), "");
    // The refused release left the record at 1. It is cleared by hand, or the checks for 0 below
    // would fail on this old press.
    s.list.floorTapFlg = 0;
    // Floors run from 0 to 12 and items from 0 to 2, so these pairs lie one step outside each end.
    // Besides the press, the purchase and the unlock query have to reject them by returning false.
    for (auto [f, i] : {std::pair{13, 0}, std::pair{-1, 0}, std::pair{0, 3}, std::pair{0, -1}}) {
        s._itemIcon_down(f, i, 700);
        EXPECT_EQ(s.list.floorTapFlg, 0);
        EXPECT_FALSE(s.buyFloorItem(f, i));
        EXPECT_FALSE(s.isUnlockItem(f, i));
    }
    // There are four main items, 0 to 3, so 4 is the first index past the end.
    s._mainItemIcon_down(4, 700);
    EXPECT_EQ(s.list.floorTapFlg, 0);
    EXPECT_FALSE(s.buyMainItem(4));
    EXPECT_FALSE(s.buyMainItem(-1));
}

// --- Popups ---------------------------------------------------------------------------------------

TEST(ItemPopups, StatesAndTextsFollowTheItem) {
    struct Case {
        const char* what;
        std::int32_t floor;  // -1: a main item
        std::int32_t item, unlock, buy;
        std::string info;  // the end of the info text
        bool lock, buyBtn, zumi;
    } cases[] = {
        {"floor 0 item 1 locked", 0, 1, 0, 0, "밀크 초콜릿 20개로 개방", true, true, false},
        {"floor 0 item 2 locked", 0, 2, 0, 0, "밀크 초콜릿 100개로 개방", true, true, false},
        {"floor 0 item 2 buyable", 0, 2, 1, 0, "의 생산량이 200배) ", false, true, false},
        {"floor 0 item 0 buyable", 0, 0, 1, 0, " (밀크 초콜릿의 생산량이 2배) ", false, true, false},
        {"floor 12 item 1 bought", 12, 1, 1, 1, " (카레 초콜릿의 생산량이 20배) ", false, false, true},
        {"main item 2 locked", -1, 2, 0, 0, "판초코 터치 1,200회로 개방", true, true, false},
        {"main item 3 buyable", -1, 3, 1, 0, " (판초코 터치의 생산량이 1,000,000조각으로 UP) ", false, true, false},
        {"main item 0 bought", -1, 0, 1, 1, " (판초코 터치의 생산량이 20조각으로 UP) ", false, false, true},
    };
    // The popups show the unlock and buy values handed to them, not those of the saved game. One
    // fresh game can therefore serve all the rows, including the bought ones.
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemPopBase& pop = c.floor >= 0 ? static_cast<ItemPopBase&>(*s.item_pop) : *s.mainItem_pop;
        if (c.floor >= 0)
            s.openItemPop(c.floor, c.item, c.unlock, c.buy);
        else
            s.openMainItemPop(c.item, c.unlock, c.buy);
        const std::string info = pop.info_text->text();
        // Guards the subtraction on the next line: with a shorter text the unsigned difference
        // would wrap around and substr would throw instead of reporting a plain mismatch.
        ASSERT_GE(info.size(), c.info.size());
        EXPECT_EQ(info.substr(info.size() - c.info.size()), c.info);
        if (c.unlock == 0) {
            EXPECT_EQ(info, c.info);  // the condition replaces the description
        } else {
            // An unlocked or bought item shows its description first and the effect in brackets
            // after it, so the start is compared with the item's own text and the end with the row
            // above.
            const std::string_view text = c.floor >= 0 ? s.gamePro.getFloorItemText(c.floor, c.item) : s.gamePro.getMainItemText(c.item);
            EXPECT_EQ(info.substr(0, text.size()), text);
        }
        const double price = c.floor >= 0 ? s.gamePro.getFloorItemPrice(c.floor, c.item) : s.gamePro.getMainItemPrice(c.item);
        EXPECT_EQ(pop.price_text->text(), NumberFormat::pieces(price) + "조각");
        const std::string_view name = c.floor >= 0 ? s.gamePro.getFloorItemName(c.floor, c.item) : s.gamePro.getMainItemName(c.item);
        EXPECT_EQ(pop.name_text->text(), name);
        // Locked shows the lock and the buy button together, buyable the button alone, and bought
        // neither of them but the bought text.
        EXPECT_EQ(pop.lock_mark->visible, c.lock);
        EXPECT_EQ(pop.buy_btn->visible, c.buyBtn);
        EXPECT_EQ(pop.zumi_text->visible, c.zumi);
        // The outer frame means something different for each kind: the floor for a floor item, the
        // item itself for a main item. Only floor items have the inner clip that picks the item.
        EXPECT_EQ(pop.item_icon->currentFrame(), (c.floor >= 0 ? c.floor : c.item) + 1);
        if (c.floor >= 0) {
            EXPECT_EQ(pop.item_icon->require<Clip>("_in").currentFrame(), c.item + 1);
            s.closeItemPop();
        } else {
            s.closeMainItemPop();
        }
        EXPECT_EQ(pop.stat, 0);
        EXPECT_FALSE(pop.visible);
    }
}

TEST(ItemPopups, TheShopWorksOutTheStateFromTheDevicesAndTaps) {
    Progress p;
    // Far more than the prices, so a refusal can only come from the lock: 5 devices are short of
    // 20, and 1000 taps are short of the 1,200 for main item 2.
    p.money = 1e12;
    p.open[0] = 1;
    p.souchi[0] = 5;
    p.tapCount = 1000;
    p.mainBought = {1, 1, 0, 0};
    GameHarness h(pastTutorial(p));
    ShopScene& s = toShop(h);
    h.soundNames();
    // Unlike a direct openItemPop call, this path passes no unlock or buy value: the shop has to
    // work both out from the device count and the purchase record.
    s._itemIcon_down(0, 1, 700);
    s._itemIcon_up(0, 1, 700);
    EXPECT_EQ(s.item_pop->info_text->text(), "밀크 초콜릿 20개로 개방");
    EXPECT_EQ(s.item_pop->unlockFlg, 0);
    EXPECT_TRUE(s.item_pop->lock_mark->visible);
    EXPECT_TRUE(s.item_pop->buy_btn->visible);
    // Locked: the buy button takes nothing and says nothing, however many pieces there are.
    const double money = h.main().state.money;
    h.soundNames();
    h.tap(*s.item_pop->buy_btn);
    EXPECT_EQ(s.item_pop->stat, 1);
    EXPECT_EQ((*h.main().state.floorItemBuyFlgArray)[0], (IntArray{0, 0, 0}));
    EXPECT_DOUBLE_EQ(h.main().state.money, money);
    EXPECT_EQ(h.soundNames(), "");
    s.closeItemPop();
    h.soundNames();
    s._mainItemIcon_down(2, 300);
    s._mainItemIcon_up(2, 300);
    EXPECT_EQ(s.mainItem_pop->info_text->text(), "판초코 터치 1,200회로 개방");
    // No press comes before this release. The record from the tap on item 2 is still set, as its
    // popup was not closed, and the height is again 300, so it counts as a tap.
    s._mainItemIcon_up(1, 300);  // bought: shown bought and unlocked
    EXPECT_EQ(s.mainItem_pop->buyFlg, 1);
    EXPECT_EQ(s.mainItem_pop->unlockFlg, 1);
    // One click for item 2 and one for item 1; the presses themselves make no sound.
    EXPECT_EQ(h.soundNames(), "ClickSound@1 ClickSound@1");
}

TEST(ItemPopups, BuyingWithEnoughPiecesClosesMarksTheIconAndRaisesTheRate) {
    Progress p;
    p.money = 1000;
    p.open[0] = 1;
    p.souchi[0] = 10;
    GameHarness h(pastTutorial(p));
    ShopScene& s = toShop(h);
    Main& m = h.main();
    const std::string rateBefore = s.mps_text->text();
    const double price = m.state.gamePro.getFloorItemPrice(0, 0);
    // Guards the setup: with a price above the money at hand, the purchase below would be refused
    // and the later checks would fail for a misleading reason.
    ASSERT_LE(price, m.state.money);
    s.openItemPop(0, 0, 1, 0);
    h.soundNames();
    // Read after the last frame, because frames earn pieces. The difference after the tap is then
    // the price and nothing else.
    const double moneyBefore = m.state.money;
    h.tap(*s.item_pop->buy_btn);
    EXPECT_EQ(s.item_pop->stat, 0);
    EXPECT_DOUBLE_EQ(s.item_pop->x, 5000);
    EXPECT_EQ(h.soundNames(), "BuySound@1.5");
    EXPECT_DOUBLE_EQ(m.state.money, moneyBefore - price);
    EXPECT_EQ((*m.state.floorItemBuyFlgArray)[0], (IntArray{1, 0, 0}));
    EXPECT_EQ(m.state.so.get("floorItemBuyFlgArray"), StoreValue(*m.state.floorItemBuyFlgArray));
    EXPECT_EQ(marks(s.itemIcon(0, 0)), "--Z-");
    // 10 devices at 0.1 pieces a second make 1, and item 0 doubles that to 2. The rate changes
    // with the purchase itself, with no frame in between.
    EXPECT_DOUBLE_EQ((*m.state.floorMpsArray)[0], 10 * 0.1 * 2);
    EXPECT_NE(s.mps_text->text(), rateBefore);
    EXPECT_EQ(s.mps_text->text(), NumberFormat::rate(m.state.mps) + "조각/초");
    // Bought once: a second purchase is refused and takes nothing.
    EXPECT_FALSE(s.buyFloorItem(0, 0));
    EXPECT_DOUBLE_EQ(m.state.money, moneyBefore - price);
}

TEST(ItemPopups, BuyingWithoutEnoughPiecesBeepsAndShakesThePrice) {
    Progress p;
    p.money = 10;
    GameHarness h(pastTutorial(p));
    ShopScene& s = toShop(h);
    MainItemPop& pop = *s.mainItem_pop;
    s.openMainItemPop(0, 1, 0);
    // The button's tint follows the money from frame to frame, so one frame has to pass before it
    // can be read.
    h.frames(1);
    EXPECT_EQ(pop.buy_btn->tint.r, 0.6);  // dim: 10 pieces of 5000
    h.soundNames();
    h.tap(*pop.buy_btn);
    EXPECT_EQ(h.soundNames(), "BeepSound@1");
    EXPECT_EQ(pop.stat, 1);
    // The colour changes on the tap itself, while the shaking starts with the next frame.
    EXPECT_EQ(pop.price_text->textStyle().color, ItemPopBase::PRICE_FAIL_COLOR);
    double lastX = pop.PRICE_TEXT_STDX, lastY = pop.PRICE_TEXT_STDY;
    // The price jumps between the four corners 3 pixels from its standard place, for 12 frames.
    // Starting from the standard place, the first jump can't count as a repeat.
    for (int f = 0; f < 12; ++f) {
        h.frames(1);
        const double dx = pop.price_text->x - pop.PRICE_TEXT_STDX, dy = pop.price_text->y - pop.PRICE_TEXT_STDY;
        EXPECT_EQ(std::abs(dx), 3);
        EXPECT_EQ(std::abs(dy), 3);
        EXPECT_FALSE(pop.price_text->x == lastX && pop.price_text->y == lastY) << "the same corner twice, frame " << f;
        lastX = pop.price_text->x;
        lastY = pop.price_text->y;
    }
    // The thirteenth frame ends the refusal: position, colour and failFlg all go back together, so
    // the price can't be left standing off its place or in the failure colour.
    h.frames(1);
    EXPECT_EQ(pop.price_text->x, pop.PRICE_TEXT_STDX);
    EXPECT_EQ(pop.price_text->y, pop.PRICE_TEXT_STDY);
    EXPECT_EQ(pop.price_text->textStyle().color, ItemPopBase::PRICE_COLOR);
    EXPECT_EQ(pop.failFlg, 0);
    EXPECT_EQ(h.soundNames(), "");
    EXPECT_EQ((*h.main().state.mainItemBuyFlgArray)[0], 0);
    // Enough pieces now: the button brightens on the next frame.
    h.main().state.money = 5000;
    // 5000 is exactly the price, so having just enough is already affordable.
    h.frames(1);
    EXPECT_EQ(pop.buy_btn->tint.r, 1);
}

TEST(ItemPopups, LockedButtonOnlyShakesThePriceBoughtButtonDoesNothingLockedButtonDims) {
    Progress p;
    p.money = 1e12;
    GameHarness h(pastTutorial(p));
    ShopScene& s = toShop(h);
    s.openMainItemPop(0, 0, 0);
    h.frames(1);
    // The tint depends on the money only. A locked item that could be paid for is bright, and the
    // lock is shown by its own mark.
    EXPECT_EQ(s.mainItem_pop->buy_btn->tint.r, 1);  // affordable
    h.main().state.money = 0;
    h.frames(1);
    EXPECT_EQ(s.mainItem_pop->buy_btn->tint.r, 0.6);  // dim in the locked state too
    h.main().state.money = 1e12;
    h.soundNames();
    // Locked, affordable or not: a silent refusal look, nothing bought.
    MainItemPop& locked = *s.mainItem_pop;
    h.tap(*locked.buy_btn);
    EXPECT_EQ(locked.stat, 1);
    EXPECT_EQ(locked.failFlg, 1);
    EXPECT_EQ(locked.price_text->textStyle().color, ItemPopBase::PRICE_FAIL_COLOR);
    h.frames(1);
    EXPECT_EQ(std::abs(locked.price_text->x - locked.PRICE_TEXT_STDX), 3);
    // With the frame above this makes 13: twelve of shaking and the one that puts the price back.
    h.frames(12);
    EXPECT_EQ(locked.failFlg, 0);
    EXPECT_EQ(locked.price_text->x, locked.PRICE_TEXT_STDX);
    EXPECT_EQ((*h.main().state.mainItemBuyFlgArray)[0], 0);
    s.closeMainItemPop();
    const double money = h.main().state.money;  // the frames above earned a little
    s.openItemPop(0, 0, 1, 1);
    // A bought item hides its buy button, so the handler is called directly to show that it does
    // nothing by itself either: no closing, no shaking and no change to the record.
    s.item_pop->_buy_btn();
    EXPECT_EQ(s.item_pop->stat, 1);
    EXPECT_EQ(s.item_pop->failFlg, 0);
    EXPECT_EQ((*h.main().state.floorItemBuyFlgArray)[0], (IntArray{0, 0, 0}));
    // Nothing has read the sounds since before the tap on the locked button, so this one check
    // covers both refusals, the locked one and the bought one.
    EXPECT_EQ(h.soundNames(), "");
    EXPECT_DOUBLE_EQ(h.main().state.money, money);
    h.tap(*s.item_pop->close_btn);
    EXPECT_EQ(s.item_pop->stat, 0);
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
}

TEST(ItemPopups, AMainItemChangesThePiecesPerTapOnTheNextGameScreen) {
    Progress p;
    p.money = 1e8;
    // Exactly the count that main item 2 asks for, with items 0 and 1 already bought.
    p.tapCount = 1200;
    p.mainBought = {1, 1, 0, 0};
    GameHarness h(pastTutorial(p));
    ShopScene& s = toShop(h);
    const std::string rate = s.mps_text->text();
    s.openMainItemPop(2, 1, 0);
    s.mainItem_pop->_buy_btn();
    EXPECT_EQ(s.mainItem_pop->stat, 0);
    // A main item raises the pieces per tap, not those per second, so the rate shown in the shop
    // stays as it was.
    EXPECT_EQ(s.mps_text->text(), rate);
    EXPECT_EQ(h.main().state.so.get("mainItemBuyFlgArray"), StoreValue(IntArray{1, 1, 1, 0}));
    h.tap(*s.game_btn);
    h.frames(12);
    GameScene* game = h.main().gameScene;
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->tapMoney, 10000);
    // Taken after the frames that start the game screen, as those earn pieces too. Only the tap
    // lies between the two readings.
    const double before = h.main().state.money;
    game->mainTap();
    EXPECT_DOUBLE_EQ(h.main().state.money - before, 10000);  // item 2's amount replaces item 1's 400
}

// --- The screen ---------------------------------------------------------------------------------

TEST(ShopScreen, FeverDueLightsTheGameButtonAndSoundsOnce) {
    struct Case {
        // 0 while the due fever has not been announced, 1 once it has. The mark lights in both
        // cases; the flag only decides whether the sound is played.
        std::int32_t feverInfoFlg;
        const char* sounds;
    } cases[] = {{0, "InfoSound@1"}, {1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feverInfoFlg);
        Progress p;
        p.feverInfoFlg = c.feverInfoFlg;
        // Fever is due after 2,400,000 ms, which is 40 minutes. Starting 10 seconds short lets the
        // test see the mark hidden first and then lit.
        p.feverAgoMs = 2400000 - 10000;  // due ten seconds from now
        GameHarness h(pastTutorial(p));
        ShopScene& s = toShop(h);
        Clip& mark = s.game_btn->require<Clip>("info_mark");
        EXPECT_FALSE(mark.visible);
        h.soundNames();
        h.advanceClock(10000);
        h.frames(3);
        EXPECT_EQ(s.fever.feverStat, FeverStat::Due);
        EXPECT_TRUE(mark.visible);
        EXPECT_EQ(h.soundNames(), c.sounds);
        EXPECT_EQ(h.main().state.feverInfoFlg, 1);
        // The announcement is stored as well, so that a later start does not sound it again.
        EXPECT_EQ(h.main().state.so.get("feverInfoFlg"), StoreValue(std::int32_t(1)));
    }
}

TEST(ShopScreen, OfflineEarningsArePaidOnTheFirstTwoFramesAfterAReturn) {
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    h.deactivate();
    h.advanceClock(60000);
    h.activate();
    // Coming back only marks the earnings as pending; the money is still the old amount here.
    EXPECT_EQ(h.main().state.culcFlg, MainState::CulcStat::Pending);
    const double before = h.main().state.money;
    // The first frame shows the sign and moves on to Computing. The second pays and hides the
    // sign, so the sign stands for one frame before the money changes.
    h.frames(1);
    EXPECT_TRUE(s.culc_mc->visible);
    EXPECT_EQ(h.main().state.culcFlg, MainState::CulcStat::Computing);
    h.frames(1);
    EXPECT_FALSE(s.culc_mc->visible);
    EXPECT_EQ(h.main().state.culcFlg, MainState::CulcStat::Done);
    // Even a game without devices earns something, so a minute away must raise the money. The
    // exact amount is not fixed here.
    EXPECT_GT(h.main().state.money, before);
}

TEST(ShopScreen, TheIdlePopupCoversAnOpenItemPopupAndItsCloseButtonRestoresTheSound) {
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    Main& m = h.main();
    s.openMainItemPop(0, 0, 0);
    // Sets the idle counter straight to its limit, so the next frame opens the popup without the
    // wait being played through.
    m.houchiFrame = Main::HOUCHI_FRAME_MAX;
    h.frames(1);
    HouchiPop& pop = *s.houchi_pop;
    ASSERT_EQ(pop.stat, 1);
    EXPECT_DOUBLE_EQ(pop.x, 0);
    EXPECT_GT(s.childIndex(pop), s.childIndex(*s.mainItem_pop));  // above the item popups
    // The idle popup mutes the sound while it is open. Its close button has to bring back 1.5, or
    // the game would stay silent afterwards.
    EXPECT_EQ(m.levels.soundTransform150.volume, 0);
    h.soundNames();
    h.tap(*pop.close_btn);
    EXPECT_EQ(pop.stat, 0);
    EXPECT_DOUBLE_EQ(pop.x, 5000);
    EXPECT_EQ(m.levels.soundTransform150.volume, 1.5);
    EXPECT_EQ(s.mainItem_pop->stat, 1);  // the item popup waits underneath
}

TEST(ShopScreen, TheSoundButtonFlipsTheSettingAndItsFrame) {
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    EXPECT_EQ(s.sound_btn->currentFrame(), 1);
    h.tap(*s.sound_btn);
    EXPECT_EQ(h.main().soundNg, 1);
    EXPECT_EQ(s.sound_btn->currentFrame(), 2);
    // The setting is stored on the tap itself, with no frame or change of screen needed.
    EXPECT_EQ(h.main().state.so.get("soundNg"), StoreValue(std::int32_t(1)));
    h.tap(*s.sound_btn);
    EXPECT_EQ(h.main().soundNg, 0);
    EXPECT_EQ(s.sound_btn->currentFrame(), 1);
}

TEST(ShopScreen, WhatLiesOutsideTheViewIsHiddenAndTheListScrolls) {
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    EXPECT_EQ(s.list.MAX_Y, 100);
    // 960 less 3040 is -2080, so the list can travel 2180 pixels up from its start at 100.
    EXPECT_EQ(s.list.MIN_Y, 960 - 3040);
    EXPECT_EQ(s.floorArray[0]->y, 600);
    EXPECT_EQ(s.floorArray[12]->y, 600 + 180 * 12);
    EXPECT_TRUE(s.chara_field->visible);
    EXPECT_TRUE(s.floorArray[0]->visible);
    // Row 1 stands at 780, beyond the menu bar's 760. It counts as out of view although the screen
    // goes on to 960.
    EXPECT_FALSE(s.floorArray[1]->visible);
    // The scroller measures from this field: moving it by hand does not move the rows until
    // relocate() shifts them by the same distance. That is 2180 up, which takes row 12 from 2760
    // to 580.
    s.chara_field->y = s.list.MIN_Y;
    s.list.yScroll->relocate();
    // Visibility is worked out in the frame, not in relocate(), so the rows keep their old state
    // until one has passed.
    h.frames(1);
    EXPECT_FALSE(s.chara_field->visible);
    EXPECT_FALSE(s.floorArray[0]->visible);
    EXPECT_TRUE(s.floorArray[12]->visible);
}

TEST(ShopScreen, ListBoundsAndAnchorsFollowTheShownHeight) {
    struct Case {
        // Heights are scaled to a width of 640. 1920 at width 1080 becomes 1137, which is 177 more
        // than 960, and half of that, 88, moves the top up: 100 becomes 12. 3200 at width 1440
        // would become 1422 but is held at 1160, so the shift stops at -100.
        int width, height;
        std::int32_t stdY, maxY, minY;
    } cases[] = {{640, 960, 0, 100, 960 - 3040}, {1080, 1920, -88, 12, 1137 - 3128}, {1440, 3200, -100, 0, 1160 - 3140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        GameHarness::Options o = pastTutorial({});
        o.device = "android";
        o.width = c.width;
        o.height = c.height;
        GameHarness h(o);
        ShopScene& s = toShop(h);
        EXPECT_EQ(s.stdY, c.stdY);
        EXPECT_EQ(s.list.MAX_Y, c.maxY);
        EXPECT_EQ(s.list.MIN_Y, c.minY);
        EXPECT_EQ(s.info_bar->y, c.stdY);
        // The bars move apart on a taller screen: with stdY -88 the info bar goes up to -88 and
        // the menu bar down to 848.
        EXPECT_EQ(s.menu_bar->y, 760 - c.stdY);
        EXPECT_EQ(s.floorArray[3]->y, c.maxY + 500 + 180 * 3);
    }
}

TEST(ShopScreen, DataAndPromotionButtonsClickAndTheShopButtonDoesNothing) {
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    h.soundNames();
    // The banner has to be running beforehand, or finding it stopped after the tap on the
    // promotion icon would prove nothing.
    ASSERT_TRUE(h.main().ads.koreaAD->admob_banner_start_flg);
    h.tap(*s.shop_btn);
    EXPECT_EQ(h.soundNames(), "");
    h.tap(*s.jisha_icon);
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    // The ads step aside for the promotion panel, which opens over the shop.
    EXPECT_FALSE(h.main().ads.koreaAD->admob_banner_start_flg);
    EXPECT_TRUE(h.main().ads.koreaAD->admob_banner_chudan_flg);
    EXPECT_EQ(h.main().ads.ad_appJisha->x, 0);
    EXPECT_EQ(h.main().ads.ad_appJisha->adZengamen->StartFlg, 1);
    // The panel lies over the shop without replacing it, so the scene is still the same object and
    // its buttons can be used once the panel is closed.
    EXPECT_EQ(h.main().shopScene, &s);
    h.tap(*h.main().ads.ad_appJisha->close_btn);  // the panel covers the menu bar while open
    EXPECT_EQ(h.soundNames(), "");
    h.tap(*s.data_btn);
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    // The data button leaves the shop, so the scene reference is not used after this.
    EXPECT_EQ(h.main().shopScene, nullptr);
    EXPECT_NE(h.main().dataScene, nullptr);
}

TEST(ShopScreen, RemovingClosesThePopupsAndDropsTheListeners) {
    GameHarness h(pastTutorial({}));
    ShopScene& s = toShop(h);
    // The two popups are opened by direct calls, so that both are open at once and remove() has to
    // close each of them.
    s.openMainItemPop(0, 1, 0);
    s.openItemPop(0, 0, 1, 0);
    EXPECT_TRUE(s.game_btn->hasListeners(PointerType::Press));
    EXPECT_TRUE(s.itemIcon(5, 2).hasListeners(PointerType::Release));
    // Starts the rectangle ad on purpose, so that there is something for remove() to stop besides
    // the banner.
    h.main().ads.ad_rectan->_start();
    // Called directly instead of through a change of screen, which keeps the scene alive so that
    // its flags and listeners can still be read.
    s.remove();
    EXPECT_EQ(s.gameFlg, 0);
    EXPECT_EQ(s.item_pop->stat, 0);
    EXPECT_EQ(s.mainItem_pop->stat, 0);
    EXPECT_FALSE(s.game_btn->hasListeners(PointerType::Press));
    EXPECT_FALSE(s.itemIcon(5, 2).hasListeners(PointerType::Release));
    EXPECT_FALSE(s.item_pop->buy_btn->hasListeners(PointerType::Press));
    EXPECT_FALSE(h.main().ads.koreaAD->admob_rectan_start_flg);
    EXPECT_FALSE(h.main().ads.koreaAD->admob_banner_start_flg);
    EXPECT_FALSE(h.find("ad_rectangle")->visible);
    EXPECT_FALSE(h.find("ad_banner_bottom")->visible);
}

TEST(ShopFlow, FromTheGameScreenToTheShopAndBackWithAFloorItemBought) {
    Progress p;
    p.money = 1000;
    GameHarness h(pastTutorial(p));
    h.frames(12);
    Main& m = h.main();
    GameScene* game = m.gameScene;
    ASSERT_NE(game, nullptr);
    // The mark belongs to this game scene. After the visit to the shop it has to be fetched again
    // from the new scene, as the last part does.
    Clip& shopMark = game->shop_btn->require<Clip>("info_mark");
    EXPECT_FALSE(shopMark.visible);
    // Floor 0's first device, bought through its button and popup, flags the floor's item 0.
    h.tap(*game->floorBtnArray[0]);
    ASSERT_EQ(game->floor_pop->stat, 1);
    h.tap(*game->floor_pop->buy_btn);
    ASSERT_EQ((*m.state.souchiNumArray)[0], 1);
    EXPECT_EQ((*m.state.floorItemCheckFlgArray)[0], (IntArray{1, 0, 0}));
    // The mark on the shop button follows the flag only with the next frame.
    h.frames(1);
    EXPECT_TRUE(shopMark.visible);

    h.tap(*game->shop_btn);
    h.frames(12);
    auto* shop = dynamic_cast<ShopScene*>(m.shopScene);
    ASSERT_NE(shop, nullptr);
    ShopScene& s = *shop;
    EXPECT_EQ(m.gameScene, nullptr);
    EXPECT_EQ(marks(s.itemIcon(0, 0)), "---N");
    const std::string rateBefore = s.mps_text->text();
    Clip& icon = s.itemIcon(0, 0);
    h.tap(icon);
    ASSERT_EQ(s.item_pop->stat, 1);
    // The state comes from the tap on the icon: one device is enough to unlock item 0, and nothing
    // has been bought yet.
    ASSERT_EQ(s.item_pop->unlockFlg, 1);
    ASSERT_EQ(s.item_pop->buyFlg, 0);
    h.soundNames();
    h.tap(*s.item_pop->buy_btn);
    EXPECT_EQ(s.item_pop->stat, 0);
    EXPECT_EQ(h.soundNames(), "BuySound@1.5");
    EXPECT_EQ(marks(icon), "--Z-");             // the new mark stops once bought
    EXPECT_NE(s.mps_text->text(), rateBefore);  // 0.7 to 0.8 pieces a second, at once

    h.tap(*s.game_btn);
    h.frames(12);
    ASSERT_NE(m.gameScene, nullptr);
    EXPECT_EQ(m.shopScene, nullptr);
    h.frames(1);
    // The visit moved the item's flag from 1 to 2, so no unseen item is left to announce, and the
    // mark stays off on the new game screen.
    EXPECT_FALSE(m.gameScene->shop_btn->require<Clip>("info_mark").visible);
    EXPECT_EQ(m.gameScene->shopInfoFlg, 0);
    EXPECT_EQ(*m.state.floorItemBuyFlgArray, (IntTable{{1, 0, 0},
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0),
                                                 IntArray(3, 0)}));
    // One device at 0.1, doubled by item 0, gives 0.2. The purchase adds 0.1 to the total, which
    // takes the shown rate from 0.7 to 0.8.
    EXPECT_DOUBLE_EQ((*m.state.floorMpsArray)[0], 0.1 * 2);
    EXPECT_EQ(m.gameScene->info_bar->mps_text->text(), "0.8조각/초");
}

}  // namespace
}  // namespace pelmo
