// The desktop's screens as pictures: the ad placeholders in the house's palette, never the old lime,
// and never over the menu bar's buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/Main.h"
#include "screen/HouchiPop.h"
#include "screen/Screen.h"
#include "data/DataScene.h"
#include "game/CharaField.h"
#include "game/GameScene.h"
#include "game/ResultPop.h"
#include "model/FeverStat.h"
#include "platform/render/PngDecoder.h"
#include "shop/ItemPop.h"
#include "shop/ShopScene.h"
#include "support/GameHarness.h"
#include "ads/KoreaAD.h"

namespace pelmo {
namespace {

using test::GameHarness;

GameHarness::Options desktop(int w, int h) {
    test::Progress p;
    p.money = 5000;
    p.souchi[0] = 12;
    p.open[0] = 1;
    p.feverAgoMs = 2'400'000;  // a fever due at once
    GameHarness::Options o = p.options();
    o.width = w;
    o.height = h;
    return o;
}

RgbaImage picture(GameHarness& h) {
    auto png = h.platform().screenshotPng();
    if (!png) throw std::runtime_error(png.error());
    auto image = PngDecoder::decode(png.value());
    if (!image) throw std::runtime_error(image.error());
    return std::move(image.value());
}

// The screens a desktop player meets, each reached from the start of a game past the tutorial.
struct Place {
    const char* name;
    std::function<void(GameHarness&)> reach;
};

void playFeverToItsResult(GameHarness& h) {
    GameScene& s = *h.main().gameScene;
    h.frames(1);
    ASSERT_EQ(s.fever.feverStat, FeverStat::Due);
    h.tap(*s.chara_field->fever_btn);
    ASSERT_EQ(s.fever.feverStat, FeverStat::Playing);
    for (int i = 0; i < 1000 && !(s.fever.feverStat == FeverStat::ResultOpen && s.result_pop->close_btn->visible); ++i) h.frames(1);
    ASSERT_TRUE(s.result_pop->close_btn->visible);
}

const Place PLACES[] = {
    {"the game screen", [](GameHarness&) {}},
    {"the floor popup", [](GameHarness& h) { h.main().gameScene->openFloorPop(0); }},
    {"the idle popup", [](GameHarness& h) { h.main().gameScene->openHouchiPop(); }},
    {"the fever result", playFeverToItsResult},
    {"the shop", [](GameHarness& h) { h.main().toShop(); }},
    {"a shop item's popup",
     [](GameHarness& h) {
         h.main().toShop();
         h.frames(12);
         dynamic_cast<ShopScene&>(*h.main().shopScene).openItemPop(0, 0, 1, 0);
     }},
    {"the record screen", [](GameHarness& h) { h.main().toData(); }},
    {"the idle popup over the record screen",
     [](GameHarness& h) {
         h.main().toData();
         h.frames(12);
         h.main().dataScene->openHouchiPop();
     }},
};

struct Display {
    int w, h;
} const DISPLAYS[] = {{640, 960}, {1920, 1080}, {1080, 1920}};

template <typename Check>
void onEveryScreen(Check check) {
    for (const Display& d : DISPLAYS) {
        for (const Place& screen : PLACES) {
            SCOPED_TRACE(std::string(screen.name) + " on a desktop of " + std::to_string(d.w) + "x" + std::to_string(d.h));
            GameHarness h(desktop(d.w, d.h));
            h.startedGame();
            screen.reach(h);
            if (testing::Test::HasFatalFailure()) return;
            h.frames(14);  // started, and its rectangle shown where it has one
            check(h);
        }
    }
}

TEST(DesktopPictures, NoScreenShowsTheOldLimePlaceholders) {
    onEveryScreen([](GameHarness& h) {
        const RgbaImage image = picture(h);
        int lime = 0, gold = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* p = image.at(x, y);
                lime += p[0] == 204 && p[1] == 255 && p[2] == 0;
                gold += p[0] == 0xf2 && p[1] == 0xb3 && p[2] == 0x3d;
            }
        }
        EXPECT_EQ(lime, 0);
        EXPECT_GT(gold, 0) << "the banner's gold frame is not drawn";
    });
}

// Drawn with the placeholders and again with them hidden: not one pixel over the menu bar's
// buttons differs. The banner keeps to the strip below them, the rectangles to their cards.
TEST(DesktopPictures, NoPlaceholderCoversTheMenuBar) {
    onEveryScreen([](GameHarness& h) {
        KoreaAD& ads = *h.main().ads.koreaAD;
        const RgbaImage with = picture(h);
        Container* placeholders[] = {ads.bannerTopMC, ads.bannerBottomMC, ads.rectangleMC, ads.interstitialMC};
        bool shown[4];
        int showing = 0;
        for (int i = 0; i < 4; ++i) {
            shown[i] = placeholders[i]->visible;
            showing += shown[i];
            placeholders[i]->visible = false;
        }
        EXPECT_GT(showing, 0) << "no placeholder shows here";
        const RgbaImage without = picture(h);
        for (int i = 0; i < 4; ++i) placeholders[i]->visible = shown[i];
        // The menu bar's buttons, in the picture's pixels (one a stage unit from the shown area's corner).
        Screen& screen = *h.screen();
        const Rect shownArea = h.platform().stage().shownArea();
        Rect buttons = screen.game_btn->boundsIn(nullptr);
        for (DisplayObject* b : {screen.shop_btn, screen.data_btn}) buttons = buttons.united(b->boundsIn(nullptr));
        ASSERT_GT(buttons.width, 0);
        int differing = 0;
        for (int y = int(buttons.y); y < int(buttons.y + buttons.height); ++y) {
            for (int x = int(buttons.x); x < int(buttons.x + buttons.width); ++x) {
                const int px = x - int(shownArea.x), py = y - int(shownArea.y);
                if (px < 0 || py < 0 || px >= with.width || py >= with.height) continue;
                differing += std::memcmp(with.at(px, py), without.at(px, py), 4) != 0;
            }
        }
        EXPECT_EQ(differing, 0) << "placeholder pixels over the menu bar's buttons";
    });
}

}  // namespace
}  // namespace pelmo
