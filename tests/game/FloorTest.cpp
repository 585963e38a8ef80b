/*
 * Drives the floor panels, their device rows and the floor popup frame by frame and checks what
 * ends up on screen, in the game state and in the sound log. The panel tests build a Floor of
 * their own and call play_loop by hand, so frame counts are exact. The popup tests go through a
 * running game scene instead: they set the money, open the popup, tap or hold its buttons and let
 * the harness advance the frames. soundNames hands over the sounds logged since its last call, so
 * tests drain it before the action they measure. Prices, animation lengths and hold timings are
 * pinned to exact numbers, so a change to those rules shows up here first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "support/AllocationCount.h"
#include "model/GamePro.h"
#include "app/Main.h"
#include "game/floors/Floor.h"
#include "game/floors/FloorBtn.h"
#include "game/floors/FloorPop.h"
#include "game/floors/SouchiBM.h"
#include "game/GameScene.h"
#include "platform/Platform.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"
#include "shop/ShopFloor.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

// A player past the tutorial: floor 0 open with `floor0` devices, every other floor closed.
GameHarness::Options playing(double money, std::int32_t floor0 = 0) {
    test::Progress p;
    p.money = money;
    p.souchi[0] = floor0;
    // Floor 0 starts open only when it has at least one device. With the default of 0 it is
    // closed, which the first-purchase tests depend on.
    p.open[0] = floor0 > 0 ? 1 : 0;
    return p.options();
}

GameScene& sceneOf(GameHarness& h) {
    GameScene* s = h.main().gameScene;
    // Throwing ends the setup here, since a function that returns a reference has no null to hand
    // back and the callers use the scene straight away.
    if (!s) throw std::runtime_error("the game screen is not up");
    return *s;
}

// ---- SouchiBM ----

TEST(SouchiBM, StartsHiddenAndStepsThroughItsThreePhases) {
    // Three separate pictures, so that comparing the pointers tells which phase is on display.
    SouchiBM::Pictures p = {Picture::solid("a", 780, 88, 0x111111), Picture::solid("b", 780, 88, 0x222222),
                            Picture::solid("c", 780, 88, 0x333333)};
    SouchiBM row(p, true);
    EXPECT_FALSE(row._isActive());
    EXPECT_FALSE(row.visible);
    EXPECT_EQ(row.picture, p[0]);
    EXPECT_TRUE(row.smoothing);

    row._set();
    EXPECT_TRUE(row._isActive());
    EXPECT_TRUE(row.visible);
    // Four steps over three pictures: the frame number runs 1, 2, then wraps to 0, and the fourth
    // step shows that the cycle goes on after the wrap.
    const std::shared_ptr<const Picture> expected[] = {p[1], p[2], p[0], p[1]};
    const int frames[] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        row.gotoNextFrame();
        EXPECT_EQ(row.frameNo, frames[i]);
        EXPECT_EQ(row.picture, expected[i]);
    }
    // _set starts over from the first picture.
    row._set();
    // The four steps above left the row on frame 1, so a 0 here can only come from the restart.
    EXPECT_EQ(row.frameNo, 0);
    EXPECT_EQ(row.picture, p[0]);
    row._del();
    EXPECT_FALSE(row._isActive());
    EXPECT_FALSE(row.visible);
}

TEST(FloorBtn, NumberOrNone) {
    EXPECT_EQ(FloorBtn(0).getNumber(), 0);
    EXPECT_EQ(FloorBtn(12).getNumber(), 12);
    // A negative number is reported as -1, whatever its size.
    EXPECT_EQ(FloorBtn(-3).getNumber(), -1);
}

TEST(FloorNumberDeathTest, APanelOrRowForNoFloorStopsNamingItsOwner) {
    // The threadsafe style runs the test program again for each death check instead of only
    // forking, so the child does not inherit a process that may have other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameHarness h;
    GameScene& scene = sceneOf(h);
    Library& lib = h.main().platform.library();
    // 13 floors are numbered 0 to 12, so -1 and 13 are the nearest values outside on either side.
    // The message must name the class, because Floor and ShopFloor apply the same range.
    EXPECT_DEATH({ Floor f(scene, -1); }, "Floor: floor number -1 is outside 0 to 12");
    EXPECT_DEATH({ Floor f(scene, 13); }, "Floor: floor number 13 is outside 0 to 12");
    EXPECT_DEATH({ ShopFloor r(lib, 13, 0); }, "ShopFloor: floor number 13 is outside 0 to 12");
}

// ---- Floor ----

// A panel of its own on the running game screen (not added to it), so the test drives every frame.
struct FloorFixture : ::testing::Test {
    GameHarness h;
    GameScene& scene = sceneOf(h);
    // Declared after the harness and the scene, so it is built once they exist and destroyed
    // before them. Reordering these members would hand the constructor a scene that is not yet
    // bound.
    std::unique_ptr<Floor> floor = std::make_unique<Floor>(scene, 0);

    void frames(int n) {
        for (int i = 0; i < n; ++i) floor->play_loop();
    }
};

TEST_F(FloorFixture, LayersFromBackgroundToNumber) {
    Floor& f = *floor;
    // Drawing order from back to front. The rows go in reversed, so row 3 lies deepest and row 0
    // in front, and the cover sits above everything but the floor number, which therefore stays
    // readable on a closed floor.
    const DisplayObject* order[] = {f.haikeiBM,   f.souchiBMArray[3], f.souchiBMArray[2], f.souchiBMArray[1], f.souchiBMArray[0],
                                    f.floorAnime, f.info_text1,       f.info_text2,       f.closedBM,         f.num_text};
    ASSERT_EQ(f.numChildren(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(f.childAt(i), order[i]) << "layer " << i;
    // The panel and its children take no pointer input, so a press passes through to whatever else
    // handles it.
    EXPECT_FALSE(f.mouseEnabled);
    EXPECT_FALSE(f.mouseChildren);
    EXPECT_DOUBLE_EQ(f.haikeiBM->x, -100);
    EXPECT_DOUBLE_EQ(f.closedBM->x, -100);
    EXPECT_DOUBLE_EQ(f.floorAnime->x, -100);
    EXPECT_TRUE(f.closedBM->visible);
    EXPECT_FALSE(f.floorAnime->visible);
    EXPECT_EQ(f.num_text->text(), "B1F");
    // The label is the zero-based floor number plus one: 0 gives B1F and 12 gives B13F.
    EXPECT_EQ(Floor(scene, 12).num_text->text(), "B13F");
    EXPECT_EQ(f.info_text1->text(), "우유:0개");
    // All rows share the floor's three phase pictures.
    for (SouchiBM* row : f.souchiBMArray) {
        EXPECT_TRUE(row->_isActive());
        EXPECT_EQ(row->bitmapArray, f.souchiBMArray[0]->bitmapArray);
    }
}

TEST_F(FloorFixture, RowGeometryFromTheBackgroundHeight) {
    Floor& f = *floor;
    // The background is 180 high: the base is its half.
    EXPECT_EQ(f.SOUCHI_BM_STD_Y, 90);
    // Each row is 0.08 smaller than the one in front and sits 9 higher: 90 + 18, 90 + 9, 90 and 90
    // - 9. The resting x is minus the scaled strip width, for instance 780 × 0.8 = 624 for row 0
    // and 780 × 0.56 = 436.8 for row 3.
    const double scale[] = {0.8, 0.72, 0.64, 0.56}, restX[] = {-624, -561.6, -499.2, -436.8}, top[] = {108, 99, 90, 81};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_DOUBLE_EQ(f.souchiBMArray[r]->scaleX, scale[r]);
        EXPECT_DOUBLE_EQ(f.souchiBMArray[r]->scaleY, scale[r]);
        EXPECT_NEAR(f.souchiBMArray[r]->x, restX[r], 1e-9);
        EXPECT_DOUBLE_EQ(f.souchiBMArray[r]->y, top[r]);
        // The strip's right end meets the origin at rest.
        EXPECT_NEAR(f.souchiBMArray[r]->boundsIn(&f).right(), 0, 1e-9);
    }
}

// A row shows devices by sliding its strip to the right, one twelfth of the scaled width per
// device. Row 0 moves 52 at a time and takes 8 devices, -624 + 8 × 52 = -208; the next rows take
// 9, 11 and 12 in steps of 46.8, 41.6 and 36.4. That fills up at 40, so 41 and 1000 look the same
// as 40 and only the text still counts.
TEST_F(FloorFixture, RowsShowTheCountByPositionAlone) {
    struct Case {
        std::int32_t count;
        double x[4];
        const char* line1;
    } cases[] = {
        {0, {-624, -561.6, -499.2, -436.8}, "우유:0개"},   {1, {-572, -561.6, -499.2, -436.8}, "우유:1개"},
        {8, {-208, -561.6, -499.2, -436.8}, "우유:8개"},   {9, {-208, -514.8, -499.2, -436.8}, "우유:9개"},
        {17, {-208, -140.4, -499.2, -436.8}, "우유:17개"}, {28, {-208, -140.4, -41.6, -436.8}, "우유:28개"},
        {40, {-208, -140.4, -41.6, 0}, "우유:40개"},       {41, {-208, -140.4, -41.6, 0}, "우유:41개"},
        {1000, {-208, -140.4, -41.6, 0}, "우유:1,000개"},  {-5, {-624, -561.6, -499.2, -436.8}, "우유:0개"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        // A new panel for each count, so that no position is left over from the previous case.
        Floor f(scene, 0);
        const int before = f.numChildren();
        f.setFloorLv(c.count);
        // A negative count is stored as 0, not just drawn as 0, which is why -5 gives the same row
        // positions and text as an empty floor.
        EXPECT_EQ(f.floorLv, std::max(c.count, 0));
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(f.souchiBMArray[r]->x, c.x[r], 1e-9) << "row " << r;
            // Even a row without devices stays visible; at rest its strip simply lies wholly to
            // the left of the origin.
            EXPECT_TRUE(f.souchiBMArray[r]->visible);
        }
        EXPECT_EQ(f.numChildren(), before);  // nothing created per device
        EXPECT_EQ(f.info_text1->text(), c.line1);
    }
}

TEST_F(FloorFixture, InfoLinesReadTheRateWhenCalled) {
    scene.floorMpsArray[0] = 1199998.8;
    // Writing to the scene's rate array does not touch the text. The panel reads the array again
    // only when reloadInfo or setFloorLv is called, so code that changes a rate must follow it
    // with one of them.
    EXPECT_EQ(floor->info_text2->text(), "0.0조각/초");  // written when built
    floor->reloadInfo();
    EXPECT_EQ(floor->info_text2->text(), "1,199,998.8조각/초");
    scene.floorMpsArray[0] = 15000;
    floor->setFloorLv(3);
    EXPECT_EQ(floor->info_text2->text(), "15,000.0조각/초");
    Floor curry(scene, 12);
    EXPECT_EQ(curry.info_text1->text(), std::string(scene.gamePro.getFloorNameShort(12)) + ":0개");
}

TEST_F(FloorFixture, AClosedPanelDoesNotFrame) {
    // 50 devices would give an animation speed of 2 on an open floor, so the unchanged counters
    // below are due to the floor being closed and not to an empty one.
    floor->setFloorLv(50);
    frames(200);
    EXPECT_EQ(floor->souchiAnimeCnt, 0);
    EXPECT_EQ(floor->floorAnimeFrameCnt, 1);
    EXPECT_EQ(floor->souchiBMArray[0]->frameNo, 0);
    EXPECT_TRUE(floor->closedBM->visible);
    EXPECT_DOUBLE_EQ(floor->closedBM->y, 0);
}

TEST_F(FloorFixture, EveryClosedFloorHasItsOwnCover) {
    // The twelve covers a new player scrolls past are told apart by the floor's colours.
    std::set<std::string> covers;
    for (std::int32_t f = 1; f < GamePro::FLOOR_NUM_MAX; ++f) {
        Floor panel(scene, f);
        ASSERT_NE(panel.closedBM->picture, nullptr);
        // A set drops duplicates, so two floors with identical cover drawings would leave it
        // smaller than the 12 floors visited.
        covers.insert(panel.closedBM->picture->svg);
    }
    EXPECT_EQ(covers.size(), static_cast<std::size_t>(GamePro::FLOOR_NUM_MAX - 1));
}

TEST_F(FloorFixture, OpenShowsTheFloorAtOnce) {
    floor->_open();
    EXPECT_EQ(floor->openedFlg, 1);
    EXPECT_TRUE(floor->floorAnime->visible);
    EXPECT_FALSE(floor->closedBM->visible);
    EXPECT_EQ(floor->openAnimeFlg, 0);
    // Empties the sound log, so the check below covers just the frame that follows.
    h.soundNames();
    frames(1);
    EXPECT_EQ(h.soundNames(), "");  // only the first opening sounds
}

TEST_F(FloorFixture, DevicePhasesChangeTogetherEvery25Frames) {
    floor->_open();
    // Four cycles make 100 frames: the phases go 1, 2, 0, 1, which takes in the wrap. Looking at
    // frame 24 and again at frame 25 of a cycle pins the change to the exact frame, and going
    // through all four rows shows that they change on the same one.
    for (int cycle = 1; cycle <= 4; ++cycle) {
        frames(24);
        for (SouchiBM* row : floor->souchiBMArray) EXPECT_EQ(row->frameNo, (cycle - 1) % 3) << "cycle " << cycle;
        EXPECT_EQ(floor->souchiAnimeCnt, 24);
        frames(1);
        EXPECT_EQ(floor->souchiAnimeCnt, 0);
        for (SouchiBM* row : floor->souchiBMArray) {
            EXPECT_EQ(row->frameNo, cycle % 3) << "cycle " << cycle;
            EXPECT_EQ(row->picture, row->bitmapArray[cycle % 3]);
        }
    }
}

TEST(FloorAnime, SpeedByDeviceCount) {
    // Both sides of every threshold: the speed is 1 plus one for each full 30 devices, capped at
    // 5. So 89 gives 3, 90 gives 4, and 120 as well as 100000 give 5.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1},  {29, 1}, {30, 2},  {59, 2},  {60, 3},
                                                           {89, 3}, {90, 4}, {119, 4}, {120, 5}, {100000, 5}};
    for (auto [count, speed] : cases) EXPECT_EQ(Floor::floorAnimeSpeed(count), speed) << count << " devices";
}

TEST_F(FloorFixture, AnimationLoopLengthFollowsTheCount) {
    // The loop runs from frame 1 to 130 and back to 1, with the last step cut to land on 130. At
    // speed 2, 64 steps reach 129, one capped step reaches 130 and one more returns to 1, 66 in
    // all. At speed 5, 25 steps reach 126, then 130, then 1, which makes 27.
    const std::pair<std::int32_t, int> cases[] = {{0, 130}, {29, 130}, {30, 66}, {60, 44}, {90, 34}, {120, 27}, {500, 27}};
    for (auto [count, length] : cases) {
        SCOPED_TRACE(std::to_string(count) + " devices");
        Floor f(scene, 1);
        f._open();
        f.setFloorLv(count);
        int n = 0;
        // The body must run before the test, because the counter already stands at 1 when the loop
        // begins. The limit of 500 stops a counter that never comes back to 1.
        do {
            f.play_loop();
            ++n;
            EXPECT_EQ(f.floorAnime->currentFrame(), f.floorAnimeFrameCnt);
            // The clip does not play by itself; the panel places it on each frame. If it also
            // played, its frame would drift away from floorAnimeFrameCnt.
            EXPECT_FALSE(f.floorAnime->isPlaying());
            ASSERT_LE(f.floorAnimeFrameCnt, 130);
        } while (f.floorAnimeFrameCnt != 1 && n < 500);
        EXPECT_EQ(n, length);
    }
}

TEST_F(FloorFixture, AtSpeedThreeTheFramesRunInStepsOfThreeThenCap) {
    floor->_open();
    floor->setFloorLv(60);
    std::vector<int> seen;
    for (int i = 0; i < 44; ++i) {
        floor->play_loop();
        seen.push_back(floor->floorAnime->currentFrame());
    }
    std::vector<int> expected;
    // 42 steps of three take frame 1 to 127. With 130 and the return to 1 that makes the 44 frames
    // recorded above.
    for (int fr = 4; fr <= 127; fr += 3) expected.push_back(fr);
    expected.push_back(130);
    expected.push_back(1);
    EXPECT_EQ(seen, expected);
}

TEST_F(FloorFixture, FirstOpenSlidesTheCoverUpOver60Frames) {
    h.soundNames();
    floor->firstOpen();
    EXPECT_EQ(h.soundNames(), "OpenSound@1");
    EXPECT_EQ(floor->openedFlg, 1);
    EXPECT_TRUE(floor->floorAnime->visible);
    for (int k = 1; k <= 60; ++k) {
        frames(1);
        ASSERT_TRUE(floor->closedBM->visible) << "frame " << k;
        // The cover rises 3 per frame and reaches -180, its full height, on frame 60. It is hidden
        // only on the frame after that, so the last position is still shown once.
        ASSERT_DOUBLE_EQ(floor->closedBM->y, -3.0 * k) << "frame " << k;
        ASSERT_EQ(floor->openAnimeFlg, 1);
    }
    frames(1);
    EXPECT_FALSE(floor->closedBM->visible);
    EXPECT_EQ(floor->openAnimeFlg, 0);
    EXPECT_DOUBLE_EQ(floor->closedBM->y, -180);
    frames(5);
    EXPECT_DOUBLE_EQ(floor->closedBM->y, -180);
}

TEST_F(FloorFixture, StoppedAnimationsFreezeWhileTheSlideFinishes) {
    floor->firstOpen();
    // 35 devices give speed 2, hence frame 1 + 2 × 30 = 61 after 30 frames. The phase counter has
    // turned over once at 25 and stands at 5.
    floor->setFloorLv(35);
    frames(30);  // phases stepped once; animation at 1 + 2 × 30
    ASSERT_EQ(floor->souchiBMArray[0]->frameNo, 1);
    ASSERT_EQ(floor->floorAnimeFrameCnt, 61);
    floor->stopAnime();
    frames(40);
    EXPECT_EQ(floor->souchiBMArray[0]->frameNo, 1);
    // The counters keep their values while stopped, so startAnime resumes from 5 and 61 instead of
    // starting over. The cover's slide is not held back by stopAnime.
    EXPECT_EQ(floor->souchiAnimeCnt, 5);
    EXPECT_EQ(floor->floorAnimeFrameCnt, 61);
    EXPECT_EQ(floor->floorAnime->currentFrame(), 61);
    EXPECT_FALSE(floor->closedBM->visible);  // 70 frames: the slide ended anyway
    floor->startAnime();
    frames(1);
    EXPECT_EQ(floor->souchiAnimeCnt, 6);
    EXPECT_EQ(floor->floorAnimeFrameCnt, 63);
}

// ---- FloorPop, on the running game screen ----

struct PopFixture {
    // The harness has to come first: scene and pop are references into the game it owns, and
    // members are initialised in the order they are declared.
    GameHarness h;
    GameScene& scene;
    FloorPop& pop;

    explicit PopFixture(double money, std::int32_t floor0 = 0)
        : h(playing(money, floor0)), scene(sceneOf(h)), pop(*h.main().gameScene->floor_pop) {
        h.frames(12);  // the gate and the offline-earnings frames
        if (scene.gameFlg != 1) throw std::runtime_error("the game screen did not start");
        // Drops the start-up sounds, so that a test's first read holds only what the test itself
        // caused.
        h.soundNames();
    }
    // The distance of the price text from its home position: zero at rest, one of the shake's
    // corners during a refusal.
    Point priceOffset() const { return {pop.price_text->x - pop.PRICE_TEXT_STDX, pop.price_text->y - pop.PRICE_TEXT_STDY}; }
    unsigned priceColor() const { return pop.price_text->textStyle().color; }
};

TEST(FloorPop, IsThePlacedPopupClosedUntilOpened) {
    PopFixture f(0);
    EXPECT_EQ(f.h.find("@scene/floor_pop"), &f.pop);
    EXPECT_EQ(&f.pop.parentMC, &f.scene);
    EXPECT_EQ(&f.pop.souchiNumArray, &f.scene.souchiNumArray);  // shared, not copied
    EXPECT_EQ(f.pop.stat, 0);
    EXPECT_FALSE(f.pop.visible);
    EXPECT_FALSE(f.pop.buy_btn->hasListeners(PointerType::Press));
}

TEST(FloorPop, AClosedFloorShowsOnlyItsFirstPrice) {
    PopFixture f(0);
    f.scene.openFloorPop(0);
    FloorPop& p = f.pop;
    EXPECT_EQ(p.stat, 1);
    EXPECT_TRUE(p.visible);
    EXPECT_DOUBLE_EQ(p.x, 0);
    EXPECT_EQ(p.name_text->text(), "?????????");
    EXPECT_FALSE(p.lv_label->visible);
    EXPECT_FALSE(p.lv_text->visible);
    EXPECT_FALSE(p.seisan_label->visible);
    EXPECT_FALSE(p.seisan_text->visible);
    EXPECT_TRUE(p.fuka_mark->visible);
    // Icon frames count from 1 and floors from 0, so floor 0 shows frame 1 and floor 7 shows frame
    // 8.
    EXPECT_EQ(p.floor_icon->currentFrame(), 1);
    EXPECT_EQ(p.price_text->text(), "15조각");
    // The popup knows the real name all along. Only the displayed text is masked until the floor
    // is open.
    EXPECT_EQ(p.floorName, "밀크 초콜릿");

    f.scene.closeFloorPop();
    f.scene.openFloorPop(7);
    EXPECT_EQ(p.floor_icon->currentFrame(), 8);
    EXPECT_EQ(p.floorName, f.scene.gamePro.getFloorName(7));
}

TEST(FloorPop, BuyingTheFirstDeviceOpensTheFloorAndCloses) {
    PopFixture f(15);
    f.scene.openFloorPop(0);
    // Exactly the price, so the purchase must succeed on equality and leave a balance of 0.
    f.h.main().state.money = 15;
    f.h.tap(*f.pop.buy_btn);
    EXPECT_EQ(f.h.soundNames(), "OpenSound@1 BuySound@1");  // the floor's opening, then the purchase
    EXPECT_EQ(f.pop.stat, 0);
    EXPECT_FALSE(f.pop.visible);
    EXPECT_DOUBLE_EQ(f.pop.x, 5000);
    EXPECT_FALSE(f.pop.buy_btn->hasListeners(PointerType::Press));
    EXPECT_EQ(f.scene.floorOpenFlgArray[0], 1);
    EXPECT_EQ(f.scene.souchiNumArray[0], 1);
    EXPECT_DOUBLE_EQ(f.h.main().state.money, 0);
    EXPECT_EQ(f.scene.floorArray[0]->openAnimeFlg, 1);  // the player sees the cover slide

    f.scene.openFloorPop(0);
    EXPECT_EQ(f.pop.name_text->text(), "밀크 초콜릿");
    EXPECT_FALSE(f.pop.fuka_mark->visible);
    EXPECT_TRUE(f.pop.lv_text->visible);
    EXPECT_TRUE(f.pop.seisan_text->visible);
    EXPECT_EQ(f.pop.lv_text->text(), "1개");
    EXPECT_EQ(f.pop.seisan_text->text(), "0.1조각/초");
    EXPECT_EQ(f.pop.price_text->text(), "17조각");  // 15 × 1.15
}

TEST(FloorPop, BuyingOnAnOpenFloorRefreshesAndStaysOpen) {
    PopFixture f(1000, 10);
    f.scene.openFloorPop(0);
    EXPECT_EQ(f.pop.lv_text->text(), "10개");
    // The label rounds to whole pieces, but the charge does not: the balance check below expects
    // the unrounded 60.68 to be taken off.
    EXPECT_EQ(f.pop.price_text->text(), "61조각");  // 15 × 1.15^10 ≈ 60.68
    EXPECT_EQ(f.pop.up_eff->currentFrame(), 1);
    EXPECT_FALSE(f.pop.up_eff->isPlaying());

    const double before = f.h.main().state.money;
    f.h.tap(*f.pop.buy_btn);
    EXPECT_EQ(f.h.soundNames(), "BuySound@1");
    EXPECT_EQ(f.pop.stat, 1);
    EXPECT_TRUE(f.pop.visible);
    EXPECT_EQ(f.pop.lv_text->text(), "11개");
    EXPECT_EQ(f.pop.price_text->text(), "70조각");  // 15 × 1.15^11 ≈ 69.78
    EXPECT_EQ(f.pop.seisan_text->text(), "0.1조각/초");
    EXPECT_NEAR(f.h.main().state.money, before - 15 * std::pow(1.15, 10), 1e-9);
    EXPECT_EQ(f.pop.up_eff->currentFrame(), 2);
    EXPECT_TRUE(f.pop.up_eff->isPlaying());
    f.h.frames(17);  // plays its way out and rests on frame 1
    EXPECT_EQ(f.pop.up_eff->currentFrame(), 1);
    EXPECT_FALSE(f.pop.up_eff->isPlaying());
}

TEST(FloorPop, ShowsTheMultipliedProductionOfOneDevice) {
    PopFixture f(0, 4);
    Main& m = f.h.main();
    (*m.state.floorItemBuyFlgArray)[0][0] = 1;  // ×2
    (*m.state.floorItemBuyFlgArray)[0][1] = 1;  // ×20
    // The flags were written straight into the state, so the floor's rate has to be worked out
    // again before the popup reads it.
    m.state.culcFloorMps(0);
    f.scene.openFloorPop(0);
    // The floor has 4 devices, which together would make 16.0; the 4.0 shows that the line gives
    // the output of a single one.
    EXPECT_EQ(f.pop.seisan_text->text(), "4.0조각/초");  // 0.1 × 2 × 20 per device
}

TEST(FloorPop, ARefusedPurchaseBeepsAndShakesTheRedPrice) {
    PopFixture f(0);
    FloorPop& p = f.pop;
    f.scene.openFloorPop(0);
    EXPECT_EQ(f.priceColor(), 0x663300u);
    f.h.tap(*p.buy_btn);
    EXPECT_EQ(f.h.soundNames(), "BeepSound@1");
    EXPECT_EQ(f.scene.souchiNumArray[0], 0);
    EXPECT_EQ(f.scene.floorOpenFlgArray[0], 0);
    EXPECT_EQ(p.stat, 1);
    EXPECT_EQ(f.priceColor(), 0xFF0000u);

    // In the order of the popup's own direction numbers, because the index found here is compared
    // with preRndNum. Changing the order on one side breaks that comparison.
    const std::vector<std::pair<double, double>> corners = {{3, 3}, {-3, -3}, {3, -3}, {-3, 3}};
    auto cornerOf = [&](Point o) {
        for (int d = 0; d < 4; ++d)
            if (o.x == corners[d].first && o.y == corners[d].second) return d;
        return -1;
    };
    // Two shakes back to back, the second begun mid-way: every jump lands on a corner, never the
    // same one twice running, across the restart too.
    int previous = p.preRndNum;
    int jumps = 0;
    for (int i = 0; i < 5; ++i, ++jumps) {
        f.h.frames(1);
        const int d = cornerOf(f.priceOffset());
        ASSERT_NE(d, -1) << "jump " << jumps;
        EXPECT_NE(d, previous) << "jump " << jumps;
        EXPECT_EQ(d, p.preRndNum);
        previous = d;
    }
    f.h.tap(*p.buy_btn);
    EXPECT_EQ(f.h.soundNames(), "BeepSound@1");
    // A second refusal sets the counter back to 0, so the shake gets its full 12 jumps again: 5
    // from the first and 12 from the second. The frame after the twelfth puts the price back in
    // place and restores its colour.
    EXPECT_EQ(p.failDispCnt, 0);
    for (int i = 0; i < 12; ++i, ++jumps) {
        f.h.frames(1);
        const int d = cornerOf(f.priceOffset());
        ASSERT_NE(d, -1) << "jump " << jumps;
        EXPECT_NE(d, previous) << "jump " << jumps;
        previous = d;
        EXPECT_EQ(f.priceColor(), 0xFF0000u);
    }
    f.h.frames(1);
    EXPECT_DOUBLE_EQ(f.priceOffset().x, 0);
    EXPECT_DOUBLE_EQ(f.priceOffset().y, 0);
    EXPECT_EQ(f.priceColor(), 0x663300u);
    EXPECT_EQ(p.failFlg, 0);
    f.h.frames(3);
    EXPECT_DOUBLE_EQ(f.priceOffset().x, 0);
    EXPECT_EQ(f.h.soundNames().find("BeepSound"), std::string::npos);
}

TEST(FloorPop, ClosingMidShakePutsThePriceHome) {
    PopFixture f(0);
    f.scene.openFloorPop(0);
    // Starts the shake without a purchase attempt, and the three frames leave it well short of its
    // 12 jumps when the popup closes.
    f.pop.setFailDisp();
    f.h.frames(3);
    f.scene.closeFloorPop();
    EXPECT_EQ(f.pop.failFlg, 0);
    EXPECT_DOUBLE_EQ(f.priceOffset().x, 0);
    EXPECT_DOUBLE_EQ(f.priceOffset().y, 0);
    f.scene.openFloorPop(0);
    EXPECT_EQ(f.priceColor(), 0x663300u);
}

TEST(FloorPop, TheBuyButtonDimsWhileThePriceIsOutOfReach) {
    PopFixture f(14);
    f.scene.openFloorPop(0);
    f.h.frames(1);
    EXPECT_NEAR(f.pop.buy_btn->tint.r, 0.6, 1e-12);
    EXPECT_NEAR(f.pop.buy_btn->tint.g, 0.6, 1e-12);
    EXPECT_NEAR(f.pop.buy_btn->tint.b, 0.6, 1e-12);
    f.h.main().state.money = 15;
    // The tint is worked out in the frame step, so a change of money shows only after a frame has
    // run. 15 held against a price of 15 already counts as enough.
    f.h.frames(1);
    EXPECT_TRUE(f.pop.buy_btn->tint.identity());
    f.h.main().state.money = 1;
    f.h.frames(1);
    EXPECT_NEAR(f.pop.buy_btn->tint.r, 0.6, 1e-12);
}

// Held down, the buy button buys on: the press buys as a press always has, then after half a
// second one more device every 6 frames, every 5 after four repeats, and so on down to every 2.
TEST(FloorPop, HoldingTheBuyButtonBuysOnFasterAndFaster) {
    struct Case {
        int heldFrames;
        std::int32_t bought;
    } cases[] = {{1, 1}, {11, 1}, {12, 2}, {17, 2}, {18, 3}, {30, 5}, {35, 6}, {48, 8}, {80, 18}, {120, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldFrames);
        PopFixture f(1e15, 1);
        f.scene.openFloorPop(0);
        // The money is far beyond any price reached here, so the timing alone limits the number
        // bought.
        const Point at = f.h.platform().stage().pressPoint(*f.pop.buy_btn);
        f.h.press(at.x, at.y);
        EXPECT_EQ(f.scene.souchiNumArray[0], 2) << "the press's own purchase";
        f.h.frames(c.heldFrames);
        // The floor began with one device, which is taken off to leave the press and its repeats.
        EXPECT_EQ(f.scene.souchiNumArray[0] - 1, c.bought);
        // Each repeat is a whole purchase, its sound and its price.
        const std::string sounds = f.h.soundNames();
        std::int32_t buys = 0;
        for (std::size_t p = sounds.find("BuySound@1"); p != std::string::npos; p = sounds.find("BuySound@1", p + 1)) ++buys;
        EXPECT_EQ(buys, c.bought);
        EXPECT_EQ(f.pop.lv_text->text(), std::to_string(1 + c.bought) + "개");
        f.h.release(at.x, at.y);
        f.h.frames(30);
        EXPECT_EQ(f.scene.souchiNumArray[0] - 1, c.bought) << "bought on after the release";
    }
}

// A refusal ends the hold with its beep and red price, once; so do a release anywhere, the pointer
// sliding off the button and the popup closing.
TEST(FloorPop, TheHoldEndsOnARefusalTheReleaseLeavingOrClosing) {
    struct Case {
        const char* what;
        std::function<void(PopFixture&, Point)> end;
    } cases[] = {
        {"released beyond the stage", [](PopFixture& f, Point) { f.h.release(-3000, 400); }},
        {"slid off the button", [](PopFixture& f, Point at) { f.h.move(at.x, at.y - 200); }},
        {"out of the window", [](PopFixture& f, Point) { f.h.platform().stage().pointerLeave(); }},
        {"the popup closed", [](PopFixture& f, Point) { f.h.platform().stage().back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopFixture f(1e15, 1);
        f.scene.openFloorPop(0);
        const Point at = f.h.platform().stage().pressPoint(*f.pop.buy_btn);
        f.h.press(at.x, at.y);
        f.h.frames(12);
        // One device at the start, one from the press and one from the repeat on frame 12, so the
        // hold is known to be running before it is ended.
        ASSERT_EQ(f.scene.souchiNumArray[0], 3);
        c.end(f, at);
        f.h.frames(60);
        EXPECT_EQ(f.scene.souchiNumArray[0], 3);
        EXPECT_EQ(f.pop.holdFlg, 0);
        f.h.release(at.x, at.y);
    }

    // Pieces for the press and two repeats: the third repeat is refused, beeps once and ends it.
    PopFixture f(0, 1);
    Main& m = f.h.main();
    // Prices of about 17.25, 19.84 and 22.81 for the second to fourth device, with 0.5 to spare.
    // The repeats on frames 12 and 18 go through; the one on frame 24 would cost about 26.24, far
    // more than the rest plus a second's production.
    m.state.money = f.scene.gamePro.getSouchiPrice(0, 1) + f.scene.gamePro.getSouchiPrice(0, 2) + f.scene.gamePro.getSouchiPrice(0, 3) + 0.5;
    f.scene.openFloorPop(0);
    const Point at = f.h.platform().stage().pressPoint(*f.pop.buy_btn);
    f.h.press(at.x, at.y);
    f.h.frames(24);
    EXPECT_EQ(f.scene.souchiNumArray[0], 4);
    const std::string sounds = f.h.soundNames();
    // The first and last match being the same place means there is at most one beep, and the next
    // check rules out none at all.
    EXPECT_EQ(sounds.find("BeepSound@1"), sounds.rfind("BeepSound@1")) << sounds;
    EXPECT_NE(sounds.find("BeepSound@1"), std::string::npos) << sounds;
    EXPECT_EQ(f.pop.failFlg, 1);
    EXPECT_EQ(f.pop.holdFlg, 0);
    m.state.money = 1e15;  // pieces enough again, still held: nothing more without a new press
    f.h.frames(30);
    EXPECT_EQ(f.scene.souchiNumArray[0], 4);
}

// On the list, a floor's button is dimmed while its next device costs more than the pieces held,
// and brightens on the frame the pieces suffice.
TEST(FloorBtn, DimmedWhileItsNextDeviceIsOutOfReach) {
    PopFixture f(20, 1);
    Main& m = f.h.main();
    // A button counts as dimmed as soon as its tint is anything but neutral; the exact factor of
    // 0.6 is checked once below.
    auto dim = [&](std::int32_t floor) { return !f.scene.floorBtnArray[floor]->tint.identity(); };
    f.h.frames(1);
    EXPECT_FALSE(dim(0)) << "17.25 for the second device, 20 held";
    EXPECT_TRUE(dim(1)) << "the first device of floor 1 costs more";
    EXPECT_NEAR(f.scene.floorBtnArray[1]->tint.g, 0.6, 1e-12);
    m.state.money = f.scene.gamePro.getSouchiPrice(1, 0);
    f.h.frames(1);
    EXPECT_FALSE(dim(1));
    // A purchase raises the price: the button dims at once if the rest no longer pays for the next.
    m.state.money = f.scene.gamePro.getSouchiPrice(0, 1);
    ASSERT_TRUE(f.scene.lvUpFloor(0));
    f.h.frames(1);
    EXPECT_TRUE(dim(0));
    f.h.frames(24 * 60);  // the floor's own production pays for it in time
    // Compared with checkBuy instead of a fixed answer, so the button has to agree with the
    // purchase rule whichever side of the price the balance is on by then.
    EXPECT_EQ(dim(0), !m.state.checkBuy(f.scene.gamePro.getSouchiPrice(0, 2)));
}

TEST(FloorPop, TheCloseButtonClicksAndCloses) {
    PopFixture f(100);
    f.scene.openFloorPop(0);
    const double money = f.h.main().state.money;
    f.h.tap(*f.pop.close_btn);
    EXPECT_EQ(f.h.soundNames(), "ClickSound@1");
    EXPECT_EQ(f.pop.stat, 0);
    EXPECT_FALSE(f.pop.visible);
    // Closing also moves the popup far to the right, out of the stage, besides hiding it and
    // removing its press listeners.
    EXPECT_DOUBLE_EQ(f.pop.x, 5000);
    EXPECT_FALSE(f.pop.buy_btn->hasListeners(PointerType::Press));
    EXPECT_FALSE(f.pop.close_btn->hasListeners(PointerType::Press));
    // A closed popup buys nothing, even when asked directly.
    f.pop._buy_btn();
    EXPECT_EQ(f.scene.souchiNumArray[0], 0);
    EXPECT_DOUBLE_EQ(f.h.main().state.money, money);
}

TEST(FloorPop, ABadFloorNumberOpensNothing) {
    PopFixture f(0);
    for (std::int32_t bad : {-1, 13, 1000}) {
        // Goes to the popup itself, where a number outside 0 to 12 is ignored and the popup stays
        // closed, unlike the Floor constructor, which stops the program.
        f.pop._open(bad);
        EXPECT_EQ(f.pop.stat, 0) << bad;
        EXPECT_FALSE(f.pop.visible) << bad;
    }
}

TEST(FloorFrames, MakeNoAllocation) {
    PopFixture f(0, 45);
    Floor& floor = *f.scene.floorArray[0];
    floor.firstOpen();  // a slide running too
    f.scene.openFloorPop(0);
    f.pop.setFailDisp();
    // Counted from here, after the setup, which may allocate. The loops are called directly, so
    // nothing else in the game's frame adds to the count.
    const long long before = test::allocationCount();
    // 300 frames cover the whole cover slide, twelve phase changes, four full animation loops of
    // 66 frames at speed 2, and two shakes, the second begun at 100 after the first has ended.
    for (int i = 0; i < 300; ++i) {
        floor.play_loop();
        f.pop.play_loop();
        if (i == 100) f.pop.setFailDisp();
    }
    EXPECT_EQ(test::allocationCount() - before, 0);
    // Both flags back at 0 show that the slide and the shakes ran to their end inside the measured
    // stretch, so their last frames were counted too.
    EXPECT_EQ(floor.openAnimeFlg, 0);
    EXPECT_EQ(f.pop.failFlg, 0);
}

}  // namespace
}  // namespace pelmo
