/*
 * Presses the back key on a running game and checks two things: what the press closed, and whether
 * it reported the key as used. A harness is built from a small saved record, brought to a screen,
 * and given a popup, an ad or a panel to lie over it. The popups and ads are then judged by their
 * own state fields, and some cases also by the sounds played. A press that returns false means
 * nothing was left to take it, so several tests end on one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ads/PromoPanelClip.h"
#include "ads/FullScreenAdClip.h"
#include "app/Main.h"
#include "ads/PromoPanel.h"
#include "ads/FullScreenAd.h"
#include "screen/HouchiPop.h"
#include "data/DataScene.h"
#include "game/floors/FloorPop.h"
#include "game/GameScene.h"
#include "screen/OpPop.h"
#include "game/ResultPop.h"
#include "game/TutoPop.h"
#include "platform/display/Stage.h"
#include "shop/ItemPop.h"
#include "shop/MainItemPop.h"
#include "shop/ShopScene.h"
#include "support/ContentServer.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

// Progress shared by the tests: money 1000, with entry 0 of both souchi and open set to 1.
GameHarness::Options player() {
    test::Progress p;
    p.money = 1000;
    p.souchi[0] = 1;
    p.open[0] = 1;
    return p.options();
}

// True when the stage used the key, false when it left it alone.
bool backKey(GameHarness& h) {
    return h.platform().stage().back();
}

GameScene& game(GameHarness& h) {
    return *h.main().gameScene;
}

// The cast is dereferenced unchecked, so go to the shop with toScreen first; data() below needs
// the same for its screen.
ShopScene& shop(GameHarness& h) {
    return *dynamic_cast<ShopScene*>(h.main().shopScene);
}

DataScene& data(GameHarness& h) {
    return *dynamic_cast<DataScene*>(h.main().dataScene);
}

// Starts the game whatever the name, then moves on for "shop" or "data". Those two get 12 frames
// for the change of screen, while "game" is ready at once.
void toScreen(GameHarness& h, const char* which) {
    h.startedGame();
    if (std::string(which) == "shop") h.main().toShop();
    if (std::string(which) == "data") h.main().toData();
    if (std::string(which) != "game") h.frames(12);
}

// Each thing with a close button, opened on its screen: the back key closes it as the button does,
// with the button's click, and says it used the key.
TEST(BackKey, ClosesWhatIsOpenAsItsCloseButtonDoes) {
    // isOpen runs before the press as a precondition and after it as the result. For the floor
    // popup it needs stat 1 and x 0 together, so a change in either counts as closed.
    struct Case {
        const char* what;
        const char* screen;
        std::function<void(GameHarness&)> open;
        std::function<bool(GameHarness&)> isOpen;
    } cases[] = {
        {"the floor popup", "game", [](GameHarness& h) { game(h).openFloorPop(0); },
         [](GameHarness& h) { return game(h).floor_pop->stat == 1 && game(h).floor_pop->x == 0; }},
        {"the idle popup", "game", [](GameHarness& h) { game(h).openHouchiPop(); },
         [](GameHarness& h) { return game(h).houchi_pop->stat == 1; }},
        {"the story at its end", "game",
         [](GameHarness& h) {
             // Without endAnime the story would keep the key and stay open, as the next test
             // expects.
             game(h).openOpPop();
             game(h).op_pop->endAnime();
         },
         [](GameHarness& h) { return game(h).op_pop->stat == 1; }},
        {"a floor item's popup", "shop", [](GameHarness& h) { shop(h).openItemPop(0, 0, 1, 0); },
         [](GameHarness& h) { return shop(h).item_pop->stat == 1; }},
        {"a main item's popup", "shop", [](GameHarness& h) { shop(h).openMainItemPop(0, 1, 0); },
         [](GameHarness& h) { return shop(h).mainItem_pop->stat == 1; }},
        {"the idle popup over the shop", "shop", [](GameHarness& h) { shop(h).openHouchiPop(); },
         [](GameHarness& h) { return shop(h).houchi_pop->stat == 1; }},
        {"the story replayed on the record screen", "data", [](GameHarness& h) { data(h).openOpPop(); },
         [](GameHarness& h) { return data(h).op_pop->stat == 1; }},
        {"the fever result once counted out", "game",
         [](GameHarness& h) {
             // Steps the count by hand until the close button shows. The limit of 2400 steps stops
             // a count that never ends from hanging the test; the popup would then still be open
             // after the press and fail the case.
             game(h).openResultPop(false);
             ResultPop& pop = *game(h).result_pop;
             for (int i = 0; i < 2400 && !pop.close_btn->visible; ++i) pop.play_loop();
         },
         [](GameHarness& h) { return game(h).result_pop->stat == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each case, so nothing left open by one can take the next one's key.
        GameHarness h(player());
        toScreen(h, c.screen);
        c.open(h);
        ASSERT_TRUE(c.isOpen(h));
        // Read and dropped, so that the read after the press starts with the press's own sound and
        // not one from opening.
        h.soundNames();
        EXPECT_TRUE(backKey(h));
        EXPECT_FALSE(c.isOpen(h));
        // The button's click (silent under the idle popup, which has turned the levels down).
        EXPECT_TRUE(h.soundNames().starts_with("ClickSound@")) << "the close button's click";
        // Nothing open any more: the key is left for the desktop (full screen).
        EXPECT_FALSE(backKey(h));
    }
}

// What only its own buttons close, or what shows no close button yet, keeps the key and stays.
TEST(BackKey, KeepsTheKeyForWhatItMayNotClose) {
    struct Case {
        const char* what;
        std::function<void(GameScene&)> open;
        std::function<bool(GameScene&)> isOpen;
    } cases[] = {
        {"the opening story before its end", [](GameScene& s) { s.openOpPop(); }, [](GameScene& s) { return s.op_pop->stat == 1; }},
        {"a tutorial page", [](GameScene& s) { s.openTutoPop(TutoStep::FirstPop); }, [](GameScene& s) { return s.tuto_pop->stat; }},
        {"the fever result while it counts", [](GameScene& s) { s.openResultPop(false); }, [](GameScene& s) { return s.result_pop->stat == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The floor popup would close on this key if it were reached, so its stat still being 1
        // shows that the press stopped at the thing above it.
        GameHarness h(player());
        GameScene& s = h.startedGame();
        s.openFloorPop(0);  // beneath: not reached past what lies over it
        c.open(s);
        // Clears away the sounds of opening; the empty string expected below then means the press
        // itself was silent.
        h.soundNames();
        EXPECT_TRUE(backKey(h));
        EXPECT_TRUE(c.isOpen(s));
        EXPECT_EQ(s.floor_pop->stat, 1);
        EXPECT_EQ(h.soundNames(), "");
    }
}

TEST(BackKey, TheTopmostGoesFirst) {
    // One press closes one popup: the first takes the idle popup, opened last, the second the
    // floor popup, and the third finds nothing.
    GameHarness h(player());
    GameScene& s = h.startedGame();
    s.openFloorPop(0);
    s.openHouchiPop();
    EXPECT_TRUE(backKey(h));
    EXPECT_EQ(s.houchi_pop->stat, 0);
    EXPECT_EQ(s.floor_pop->stat, 1);
    EXPECT_TRUE(backKey(h));
    EXPECT_EQ(s.floor_pop->stat, 0);
    EXPECT_FALSE(backKey(h));
}

// Over the screen: the full-screen ad once its close button shows (while it loads there is none to
// press), and the promotion panel.
TEST(BackKey, TheFullScreenAdAndThePromotionPanel) {
    // Declared before the harness so that it is destroyed after it and can answer for as long as
    // the game runs.
    test::ContentServer server;
    GameHarness::Options o = player();
    o.network = true;
    o.domain = "127.0.0.1:" + std::to_string(server.port());
    // Holds the answers back so that the ad is still loading, with no close button, after the 10
    // frames below.
    o.latencyMs = 500;
    GameHarness h(o);
    Main& m = h.main();
    h.frames(10);  // the gate: the ad opens and loads
    FullScreenAdClip& ad = *m.ads.ad_zengamen;
    ASSERT_EQ(ad.adZengamen->StartFlg, 1);
    ASSERT_FALSE(ad.ad_waku->visible);
    game(h).openFloorPop(0);  // under the ad
    EXPECT_TRUE(backKey(h));
    EXPECT_EQ(ad.adZengamen->StartFlg, 1) << "closed while loading";
    // Goes frame by frame and stops as soon as the button shows, for at most 48 frames.
    for (int i = 0; i < 48 && !ad.ad_waku->visible; ++i) h.frames(1);
    ASSERT_TRUE(ad.ad_waku->visible) << "the page did not show";
    EXPECT_TRUE(backKey(h));
    EXPECT_EQ(ad.adZengamen->StartFlg, 0);
    EXPECT_EQ(game(h).floor_pop->stat, 1);
    EXPECT_TRUE(backKey(h));
    EXPECT_EQ(game(h).floor_pop->stat, 0);

    // The panel is closed when StartFlg is 0 and it is back at its PARK position; the last press
    // then finds nothing open.
    m.ads.openAppJisha();
    PromoPanelClip& panel = *m.ads.ad_appJisha;
    ASSERT_EQ(panel.adZengamen->StartFlg, 1);
    EXPECT_TRUE(backKey(h));
    EXPECT_EQ(panel.adZengamen->StartFlg, 0);
    EXPECT_DOUBLE_EQ(panel.x, PromoPanelClip::PARK);
    EXPECT_FALSE(backKey(h));
}

}  // namespace
}  // namespace pelmo
