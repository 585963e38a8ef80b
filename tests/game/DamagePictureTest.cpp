// A played session drawn two ways each frame, whole and by damage: the pictures never differ. On
// pixman, each frame is also held to the GL renderer's whole frame: a single draw lands within a
// level of GL's (the canvas's own tests hold each operation to that), and where faded pictures
// lie many deep over one another (the taps' bursts and numbers) each may round a level its own
// way; a channel further off than that, or many a level off, is a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "app/Main.h"
#include "game/floors/FloorPop.h"
#include "game/CharaField.h"
#include "game/GameScene.h"
#include "game/ResultPop.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/Painter.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

// The canvas drawn on: pixman's (the desktop's software path and the headless screenshots) or an
// SDL renderer's (GL first, as on a machine with a graphics driver).
struct TwoWays {
    TwoWays(GameHarness& h, bool pixman) : h(h) {
        auto opened = OffscreenRenderer::open(640, 960);
        if (!opened) throw std::runtime_error(opened.error());
        offscreen = std::move(opened.value());
        auto a = pixman ? Painter::createSoftware() : Painter::create(offscreen->renderer());
        auto b = pixman ? Painter::createSoftware() : Painter::create(offscreen->renderer());
        if (!a || !b) throw std::runtime_error("no painter");
        byDamage = std::move(a.value());
        whole = std::move(b.value());
        if (pixman && offscreen->driver().rfind("opengl", 0) == 0) {
            auto gl = Painter::create(offscreen->renderer());
            if (!gl) throw std::runtime_error(gl.error());
            reference = std::move(gl.value());
        }
    }
    // One frame of the game, then its picture both ways.
    void frame(const char* when) {
        h.frames(1);
        ++count;
        const Rect area{0, 0, 640, 960};
        h.platform().stage().buildDrawList(list, area);
        h.platform().collectWebPictures(1, overlays);
        auto d = byDamage->drawDamaged(list, area, 640, 960, overlays);
        auto w = whole->draw(list, area, 640, 960, overlays);
        ASSERT_TRUE(d && w);
        damaged += d.value().damagedPixels;
        if (d.value().damagedPixels == 0) ++still;
        auto a = byDamage->readPixels();
        auto b = whole->readPixels();
        ASSERT_TRUE(a && b);
        if (std::memcmp(a.value().pixels.data(), b.value().pixels.data(), a.value().pixels.size()) != 0) {
            int n = 0;
            for (std::size_t i = 0; i < a.value().pixels.size(); i += 4)
                n += std::memcmp(&a.value().pixels[i], &b.value().pixels[i], 4) != 0;
            ADD_FAILURE() << n << " pixels differ at frame " << count << " (" << when << ")";
        }
        if (!reference) return;
        ASSERT_TRUE(reference->draw(list, area, 640, 960, overlays));
        auto r = reference->readPixels();
        ASSERT_TRUE(r);
        int frameWorst = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < r.value().pixels.size(); ++i) {
            const int d = std::abs(int(r.value().pixels[i]) - int(b.value().pixels[i]));
            offByTwo += d > 1;
            if (d > frameWorst) frameWorst = d, at = i / 4;
        }
        worst = std::max(worst, frameWorst);
        channels += static_cast<std::int64_t>(r.value().pixels.size()) * 3 / 4;
        ++compared;
        if (frameWorst > 4) {
            const int x = static_cast<int>(at % 640), y = static_cast<int>(at / 640);
            std::string under;
            for (const DrawItem& it : list.items())
                if (it.dest.contains({x + 0.5, y + 0.5}))
                    under += std::string(" ") + (it.picture ? it.picture->name : it.text ? "text '" + it.text->text() + "'" : "solid") +
                             "@" + std::to_string(it.alpha);
            ADD_FAILURE() << "a channel " << frameWorst << " levels from GL's at frame " << count << " (" << when << ") at " << x << "," << y
                          << ":" << under << " gl " << int(r.value().pixels[at * 4]) << "," << int(r.value().pixels[at * 4 + 1]) << ","
                          << int(r.value().pixels[at * 4 + 2]) << " pixman " << int(b.value().pixels[at * 4]) << ","
                          << int(b.value().pixels[at * 4 + 1]) << "," << int(b.value().pixels[at * 4 + 2]);
        }
    }
    void frames(int n, const char* when) {
        for (int i = 0; i < n && !testing::Test::HasFailure(); ++i) frame(when);
    }
    void tap(DisplayObject& o, const char* when) {
        h.tap(o);
        frame(when);
    }

    GameHarness& h;
    std::unique_ptr<OffscreenRenderer> offscreen;
    std::unique_ptr<Painter> byDamage, whole, reference;
    DrawList list;
    std::vector<PixelOverlay> overlays;
    int count = 0, still = 0, compared = 0, worst = 0;
    std::int64_t offByTwo = 0, channels = 0;
    std::int64_t damaged = 0;
};

class DamagePicture : public testing::TestWithParam<bool> {};

TEST_P(DamagePicture, APlayedSessionLooksTheSameDrawnWholeOrByDamage) {
    test::Progress p;
    p.money = 5000;
    for (int i = 0; i < 5; ++i) {
        p.open[i] = 1;
        p.souchi[i] = 10 - i;
    }
    p.feverAgoMs = MainState::FEVER_KANKAKU_TIME - 8000;  // due a few seconds in
    GameHarness h(p.options());
    TwoWays t(h, GetParam());
    t.frames(14, "the start");
    GameScene& s = *h.main().gameScene;
    ASSERT_EQ(s.gameFlg, 1);

    DisplayObject& chara = *h.find("@scene/chara_field/tap_mc");
    for (int i = 0; i < 4; ++i) {
        t.tap(chara, "taps");
        t.frames(2, "taps");
    }
    t.frames(20, "the numbers floating off");

    // A purchase through the floor's popup.
    s.openFloorPop(0);
    t.frames(6, "the popup opening");
    t.tap(*s.floor_pop->buy_btn, "a purchase");
    t.frames(12, "after the purchase");
    s.closeFloorPop();
    t.frames(6, "the popup closing");

    // A scroll of the list, up and back.
    h.press(300, 700);
    for (int y = 690; y >= 470; y -= 20) {
        h.move(300, y);
        t.frame("a scroll");
    }
    h.release(300, 470);
    t.frames(20, "the list settling");
    h.press(300, 400);
    for (int y = 420; y <= 800; y += 40) {
        h.move(300, y);
        t.frame("a scroll back");
    }
    h.release(300, 800);
    t.frames(20, "the list settling");

    // The fever: due, pulled, swept, over, and its result popup.
    for (int i = 0; i < 300 && s.fever.feverStat != FeverStat::Due; ++i) t.frame("waiting for the fever");
    ASSERT_EQ(s.fever.feverStat, FeverStat::Due);
    s.chara_field->y = s.list.MAX_Y;  // the field at the top, a jump
    t.frame("the field back at the top");
    t.tap(*s.chara_field->fever_btn, "the switch");
    ASSERT_EQ(s.fever.feverStat, FeverStat::Playing);
    for (int i = 0; i < 100 && s.chara_field->feverDispStat() != CharaField::FeverDispStat::Play; ++i) t.frame("the grains coming down");
    const Point a = s.chara_field->localToGlobal({1, CharaField::FEVER_TSUBU_STDY});
    const Point b = s.chara_field->localToGlobal({639, CharaField::FEVER_TSUBU_STDY});
    h.press(a.x, a.y);
    t.frame("a sweep");
    for (int i = 1; i <= 8; ++i) {
        h.move(a.x + (b.x - a.x) * i / 8, a.y);
        t.frame("a sweep");
    }
    h.release(b.x, b.y);
    for (int i = 0; i < 600 && s.fever.feverStat == FeverStat::Playing; ++i) t.frame("the fever");
    t.frames(FeverTime::FEVER_DISP_CNT_MAX + 30, "the result popup");
    EXPECT_EQ(s.fever.feverStat, FeverStat::ResultOpen);
    EXPECT_EQ(s.result_pop->stat, 1);

    // At rest, most frames change little or nothing.
    t.frames(48, "at rest");
    EXPECT_LT(t.damaged, static_cast<std::int64_t>(t.count) * 640 * 960 / 2) << "damage is not much smaller than whole frames";
    if (t.reference) {
        EXPECT_EQ(t.compared, t.count);
        EXPECT_LE(t.offByTwo * 10000, t.channels) << t.offByTwo << " of " << t.channels << " channels more than a level from GL's";
        std::printf("against GL: %lld of %lld channels more than a level off, the worst %d\n", static_cast<long long>(t.offByTwo),
                    static_cast<long long>(t.channels), t.worst);
    }
}

INSTANTIATE_TEST_SUITE_P(Canvases, DamagePicture, testing::Bool(), [](const auto& info) { return info.param ? "pixman" : "sdl"; });

}  // namespace
}  // namespace pelmo
