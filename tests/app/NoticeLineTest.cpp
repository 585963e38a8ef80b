#include <gtest/gtest.h>

#include <string>

#include "app/Main.h"
#include "app/NoticeLine.h"
#include "screen/Screen.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "support/AllocationCount.h"
#include "support/GameHarness.h"
#include "support/QuietFrames.h"

namespace pelmo {
namespace {

using test::GameHarness;
using Stat = NoticeLine::Stat;

GameHarness::Options player(const char* device = "desktop", int w = 640, int h = 960) {
    test::Progress p;
    p.money = 1000;
    GameHarness::Options o = p.options();
    o.device = device;
    o.width = w;
    o.height = h;
    return o;
}

bool topmost(Main& m, const DisplayObject& o) {
    return m.childAt(m.numChildren() - 1) == &o;
}

TEST(NoticeLine, FadesInStaysItsTimeAndFadesOutByItself) {
    GameHarness h(player());
    h.startedGame();
    Main& m = h.main();
    NoticeLine& n = *m.noticeLine;
    EXPECT_FALSE(n.visible);
    m.showNotice("브라우저를 열 수 없어요", 1);
    EXPECT_TRUE(n.visible);
    EXPECT_EQ(n.msg_text->text(), "브라우저를 열 수 없어요");
    EXPECT_EQ(h.find("notice_line/msg_text"), n.msg_text);
    EXPECT_DOUBLE_EQ(n.alpha, 0);
    h.frames(3);
    EXPECT_DOUBLE_EQ(n.alpha, 0.5);
    h.frames(NoticeLine::FADE_IN_FRAMES - 3);
    EXPECT_EQ(n.stat, Stat::Showing);
    EXPECT_DOUBLE_EQ(n.alpha, 1);
    // One second at full strength, then the fade out.
    h.frames(24);
    EXPECT_EQ(n.stat, Stat::FadingOut);
    EXPECT_DOUBLE_EQ(n.alpha, 1);
    h.frames(6);
    EXPECT_DOUBLE_EQ(n.alpha, 0.5);
    h.frames(NoticeLine::FADE_OUT_FRAMES - 6);
    EXPECT_EQ(n.stat, Stat::Hidden);
    EXPECT_FALSE(n.visible);
    EXPECT_FALSE(n.shown());
}

TEST(NoticeLine, ANewMessageReplacesTheOneShownAndStartsItsTimeAgain) {
    GameHarness h(player());
    h.startedGame();
    Main& m = h.main();
    NoticeLine& n = *m.noticeLine;
    m.showNotice("첫째", 1);
    h.frames(NoticeLine::FADE_IN_FRAMES + 24 + 6);  // half way out
    ASSERT_EQ(n.stat, Stat::FadingOut);
    m.showNotice("둘째", 1);
    EXPECT_EQ(n.msg_text->text(), "둘째");
    // It comes back up from where it stood, not from nothing.
    EXPECT_DOUBLE_EQ(n.alpha, 0.5);
    h.frames(NoticeLine::FADE_IN_FRAMES);
    EXPECT_EQ(n.stat, Stat::Showing);
    h.frames(20);
    EXPECT_EQ(n.stat, Stat::Showing);
    m.hideNotice();
    EXPECT_FALSE(n.visible);
    EXPECT_EQ(n.stat, Stat::Hidden);
}

// Shown on one screen, it stays over the next ones and over the banner each of them raises when it
// starts, and a press where it lies reaches whatever is beneath.
TEST(NoticeLine, StaysOverEveryScreenAndTakesNoPointer) {
    GameHarness h(player());
    h.startedGame();
    Main& m = h.main();
    NoticeLine& n = *m.noticeLine;
    Stage& stage = h.platform().stage();
    const Point middle = n.boundsIn(nullptr).centre();
    DisplayObject* beneath = stage.targetAt(middle);
    m.showNotice("저장할 수 없어요");
    EXPECT_TRUE(topmost(m, n));
    EXPECT_EQ(stage.targetAt(middle), beneath);
    m.toShop();
    h.frames(1);
    EXPECT_TRUE(topmost(m, n));
    h.frames(12);
    m.toData();
    h.frames(13);
    EXPECT_TRUE(topmost(m, n));
    EXPECT_TRUE(n.visible);
    DisplayObject* underNotice = stage.targetAt(middle);
    m.hideNotice();
    EXPECT_EQ(stage.targetAt(middle), underNotice);
}

// Just above the menu bar and within the shown area, whatever the display's shape.
TEST(NoticeLine, RestsAboveTheMenuBarOnEveryDisplay) {
    struct Case {
        const char* device;
        int w, h;
    } cases[] = {{"desktop", 640, 960}, {"desktop", 1920, 1080}, {"android", 1080, 1920}, {"ios", 1536, 2048}, {"android", 1440, 3200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        GameHarness h(player(c.device, c.w, c.h));
        h.startedGame();
        Main& m = h.main();
        m.showNotice("알림");
        h.frames(10);
        const Rect notice = m.noticeLine->boundsIn(nullptr);
        const Rect menu = h.screen()->menu_bar->boundsIn(nullptr);
        EXPECT_LE(notice.y + notice.height, menu.y);
        EXPECT_GE(notice.y, m.stdY + 100);  // below the info bar
        EXPECT_GE(notice.x, 0);
        EXPECT_LE(notice.x + notice.width, 640);
        EXPECT_NEAR(notice.x + notice.width / 2, 320, 0.5);
    }
}

// The game's own frames are warm first. The recording sound system keeps a log entry per play,
// which allocates: frames that play a sound are left out, and enough quiet ones must remain.
TEST(NoticeLine, FramesAllocateNothingWhetherItShowsOrNot) {
    GameHarness h(player());
    h.startedGame();
    h.frames(60);
    Main& m = h.main();
    auto tick = [&](const char* when) {
        const std::vector<test::QuietFrame> quiet = test::quietFrames(h, 60);
        for (const test::QuietFrame& f : quiet) EXPECT_EQ(f.allocations, 0) << when << ", frame " << f.frame;
        EXPECT_GE(quiet.size(), 45u) << when;
    };
    tick("hidden");
    m.showNotice("저장이 다시 돼요");
    tick("shown");
}

}  // namespace
}  // namespace pelmo
