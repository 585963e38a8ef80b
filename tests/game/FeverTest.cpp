#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/ShareText.h"
#include "game/floors/Floor.h"
#include "game/CharaField.h"
#include "game/FeverTsubu.h"
#include "game/GameScene.h"
#include "game/ResultPop.h"
#include "screen/YScroll.h"
#include "platform/Platform.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"
#include "platform/web/RecordingBrowser.h"
#include "support/GameHarness.h"
#include "ads/Ad.h"
#include "ads/KoreaAD.h"

namespace pelmo {
namespace {

using test::GameHarness;

constexpr double START_MS = 1'800'000'000'000;  // the harness's clock at the start

// A finished tutorial whose last fever started `sinceLast` ms before the game opens.
GameHarness::Options pastTutorial(double sinceLast) {
    // 0 means a fever has just begun, so the next is a full interval away; FEVER_KANKAKU_TIME or
    // more makes one due on the first frame.
    test::Progress p;
    p.feverAgoMs = sinceLast;
    return p.options();
}

// The game screen past its start, its fever stepped by the screen's own update.
struct FeverGame {
    explicit FeverGame(double sinceLast) : h(pastTutorial(sinceLast)) {
        s = &h.startedGame();
        EXPECT_NE(s->result_pop, nullptr);
    }
    void frame() { h.frames(1); }
    void frames(int n) { h.frames(n); }
    CharaField& field() { return *s->chara_field; }
    // Field coordinates to stage coordinates.
    Point stageAt(double x, double y) { return field().localToGlobal({x, y}); }

    GameHarness h;
    GameScene* s = nullptr;
};

// --- Pure parts ---------------------------------------------------------------------------------

TEST(FeverSweep, GeometryOfOneGrainAndOnePath) {
    // The grain at (100, 100): its box is x 84 to 116, y 73 to 127.
    struct Case {
        // p is the previous point and c the current one. candidate tests the path's bounding
        // rectangle against the grain's box, hit is the full result. The two corner cases are one
        // pixel apart: 80,77 to 88,69 keeps x + y = 157 and passes through the corner (84, 73),
        // while 80,76 to 87,69 keeps 156 and misses it, though its rectangle still overlaps the
        // box.
        const char* what;
        std::int64_t px, py, cx, cy;
        bool candidate, hit;
    } cases[] = {
        {"both ends inside", 90, 90, 95, 95, true, true},
        {"still finger on the grain", 100, 100, 100, 100, true, true},
        {"current point on the bottom-right corner", 200, 200, 116, 127, true, true},
        {"previous point on the left edge", 84, 100, 20, 100, true, true},
        {"crosses the top and bottom edges", 100, 50, 100, 150, true, true},
        {"above the box, its rectangle too", 70, 60, 100, 60, false, false},
        {"ends inside after crossing the left edge", 60, 100, 90, 100, true, true},
        {"touches the top-left corner", 80, 77, 88, 69, true, true},
        {"passes just outside the corner", 80, 76, 87, 69, true, false},
        {"diagonal across the whole box", 60, 40, 140, 160, true, true},
        {"wholly outside the candidate rectangle", 200, 200, 300, 300, false, false},
        {"beside the box, inside its rectangle", 60, 40, 80, 160, false, false},
        {"far ends on both sides", -2'000'000'000, 100, 2'000'000'000, 101, true, true},
    };
    // The last case spans 4,000,000,000 pixels, more than a 32-bit difference can hold, so the
    // sums have to be done in 64 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CharaField::boxOverlapsRect(100, 100, c.px, c.py, c.cx, c.cy), c.candidate);
        // sweepHits alone may say yes for a path that lies apart on the line of an edge, so its
        // answer counts only together with the candidate test.
        EXPECT_EQ(CharaField::sweepHits(100, 100, c.px, c.py, c.cx, c.cy) && c.candidate, c.hit);
    }
}

TEST(FeverSweep, SegmentCrossingTouchesCountAndParallelMissesDoNot) {
    struct Case {
        // Segment p to c is tried against a to b. Ends on opposite sides of the other segment's
        // line mean a crossing: for the X, (0, 10) and (10, 0) lie on either side of the diagonal.
        // In the third case x + y = 10 holds along a to b, while p and c give 0 and 8, both on one
        // side, so nothing is crossed.
        std::int64_t px, py, cx, cy, ax, ay, bx, by;
        bool cross;
    } cases[] = {
        {0, 0, 10, 10, 0, 10, 10, 0, true},  // an X
        {0, 0, 5, 5, 5, 5, 10, 0, true},     // ends meet
        {0, 0, 4, 4, 5, 5, 10, 0, false},    // stops short
        {0, 0, 10, 0, 0, 1, 10, 1, false},   // parallel
        {0, 0, 10, 0, 5, 0, 20, 0, true},    // overlapping on one line
        {0, 0, 10, 0, 11, 0, 20, 0, true},   // on one line, apart: the sign test alone says touching,
                                             // which is why a sweep tests candidates only
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharaField::segmentsCross(c.px, c.py, c.cx, c.cy, c.ax, c.ay, c.bx, c.by), c.cross)
            << c.px << "," << c.py << " " << c.cx << "," << c.cy << " vs " << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
}

TEST(FeverTime, TimeTextDropsHours) {
    // Milliseconds are cut to whole seconds, so 999 reads 00:00 and 59999 reads 00:59. Whole hours
    // drop out: 3661000 ms is 61:01, shown as 01:01.
    struct Case {
        double ms;
        const char* text;
    } cases[] = {{2400000, "40:00"}, {65000, "01:05"}, {999, "00:00"}, {3600000 + 61000, "01:01"}, {59999, "00:59"}};
    for (const Case& c : cases) EXPECT_EQ(GameScene::TimeGetTimeString(c.ms), c.text) << c.ms;
}

// --- Through the game ---------------------------------------------------------------------------

TEST(FeverTime, BonusIsTheCeilingOfRateTimesCatchSquared) {
    struct Case {
        double mps;
        std::int32_t n;
        double bonus, total;
    } cases[] = {{0.6, 0, 0, 0}, {0.6, 50, 1, 51}, {1000, 100, 1000, 1100}, {123456.7, 120, 177778, 177898}};
    FeverGame g(0);
    FeverTime& fever = g.h.main().fever;
    for (const Case& c : cases) {
        // The last frame of the play, at this rate and catch.
        g.h.main().state.mps = c.mps;
        fever.feverStat = FeverStat::Playing;
        fever.feverTimeCnt = FeverTime::FEVER_TIME_CNT_MAX;
        fever.feverTsubuCnt = c.n;
        EXPECT_EQ(fever.step().kind, FeverEvent::Kind::Ended);
        EXPECT_DOUBLE_EQ(fever.feverBonusMoney, c.bonus) << c.mps << " " << c.n;
        EXPECT_DOUBLE_EQ(fever.feverTotalMoney, c.total) << c.mps << " " << c.n;
        EXPECT_DOUBLE_EQ(FeverTime::bonusFor(c.mps, c.n), c.bonus) << c.mps << " " << c.n;
    }
}

TEST(FeverTime, NoticeBoardCountsDownUntilDue) {
    FeverGame g(0);  // the fever just started: under 40:00 to go
    g.frame();
    TextField& t = g.field().feverYokoku_board->require<TextField>("_in/time_text");
    EXPECT_EQ(t.text(), "39:59");
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Waiting);
    // The text follows each new second, and one written over is put back at the next frame.
    g.h.advanceClock(1000);
    g.frame();
    EXPECT_EQ(t.text(), "39:58");
    g.h.advanceClock(61000);
    g.frame();
    EXPECT_EQ(t.text(), "38:57");
    t.setText("x");
    g.frame();
    EXPECT_EQ(t.text(), "38:57");
}

TEST(FeverTime, DueFeverShowsTheSwitchAndAnnouncesItOnce) {
    FeverGame g(MainState::FEVER_KANKAKU_TIME - 60000);
    g.frames(5);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Waiting);
    g.h.advanceClock(60000);
    g.h.soundNames();
    g.frame();
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Due);
    EXPECT_EQ(g.field().feverDispStat(), CharaField::FeverDispStat::Due);
    EXPECT_TRUE(g.field().fever_btn->visible);
    EXPECT_EQ(g.field().feverYokoku_board->require<TextField>("_in/time_text").text(), "00:00");
    EXPECT_NE(g.h.soundNames().find("InfoSound@1"), std::string::npos);
    EXPECT_EQ(g.h.main().state.feverInfoFlg, 1);
    EXPECT_EQ(std::get<std::int32_t>(*g.h.main().state.so.get("feverInfoFlg")), 1);
    g.frames(10);
    EXPECT_EQ(g.h.soundNames().find("InfoSound"), std::string::npos);
}

TEST(FeverTime, FirstFeverFallsDueAMinuteAfterTheRecordIsCreated) {
    GameHarness::Options o;
    o.clockMs = START_MS;
    GameHarness h(o);  // a new game: the record is created now
    h.frames(2);
    const double created = h.main().state.startTime;
    // The tutorial finished (as if played through), then the app reopened.
    h.main().state.so.set("tutoFlg", std::int32_t(7));
    h.main().state.so.set("gameStartFlg", std::int32_t(1));
    ASSERT_TRUE(h.main().state.so.flush());
    h.restart();
    h.frames(12);
    GameScene* s = h.main().gameScene;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->fever.feverStat, FeverStat::Waiting);
    h.soundNames();
    int infoSounds = 0, frames = 0;
    double before = 0;
    while (s->fever.feverStat == FeverStat::Waiting && frames < 24 * 70) {
        before = h.main().state.nowTime;
        h.frames(1);
        ++frames;
    }
    ASSERT_EQ(s->fever.feverStat, FeverStat::Due);
    EXPECT_LT(before, created + 60000);
    EXPECT_GE(h.main().state.nowTime, created + 60000);
    EXPECT_TRUE(s->chara_field->fever_btn->visible);
    EXPECT_EQ(s->chara_field->feverDispStat(), CharaField::FeverDispStat::Due);
    h.frames(24);
    for (std::size_t at = 0; (at = h.soundNames().find("InfoSound@1", at)) != std::string::npos; ++at) ++infoSounds;
    EXPECT_EQ(infoSounds, 1);

    // Announced once: the flag is on the disk, so a reopened app shows the switch without the sound.
    h.restart();
    h.frames(13);
    ASSERT_NE(h.main().gameScene, nullptr);
    EXPECT_EQ(h.main().state.feverInfoFlg, 1);
    EXPECT_EQ(h.main().gameScene->fever.feverStat, FeverStat::Due);
    EXPECT_EQ(h.soundNames().find("InfoSound"), std::string::npos);
}

TEST(FeverTime, GameButtonMarkCallsBackOnlyWhenTheFieldIsScrolledAway) {
    FeverGame g(MainState::FEVER_KANKAKU_TIME);
    g.frame();
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::Due);
    Clip& mark = g.s->game_btn->require<Clip>("info_mark");
    struct Case {
        double above;
        bool shown;
    } cases[] = {{0, false}, {10, false}, {11, true}, {400, true}};
    for (const Case& c : cases) {
        g.field().y = g.s->list.MAX_Y - c.above;
        g.frame();
        EXPECT_EQ(mark.visible, c.shown) << c.above << " pixels above";
    }
    // Pulling the switch hides it at once.
    g.field().y = g.s->list.MAX_Y;
    mark.visible = true;
    g.h.tap(*g.field().fever_btn);
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::Playing);
    EXPECT_FALSE(mark.visible);
}

TEST(FeverTime, AFullFeverFromSwitchToCredit) {
    FeverGame g(MainState::FEVER_KANKAKU_TIME);
    Main& m = g.h.main();
    m.state.mps = 1000;
    g.frame();
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::Due);
    const double startTime = m.state.nowTime;
    const std::int32_t feverNum = m.state.feverTimeNum;

    // The switch.
    g.h.tap(*g.field().fever_btn);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Playing);
    EXPECT_EQ(m.state.feverTimeNum, feverNum + 1);
    EXPECT_DOUBLE_EQ(m.state.lastFeverTime, startTime);
    EXPECT_EQ(m.state.feverInfoFlg, 0);
    EXPECT_EQ(g.field().limit_board->require<TextField>("_in/time_text").text(), "20");
    EXPECT_EQ(g.s->list.yScroll->lockFlg, 1);
    EXPECT_EQ(g.field().feverDispStat(), CharaField::FeverDispStat::Opening);
    for (Floor* f : g.s->floorArray) EXPECT_EQ(f->floorAnimeStopFlg, 1);
    int frames = 0;
    while (g.field().feverDispStat() != CharaField::FeverDispStat::Play && frames < 100) {
        g.frame();
        ++frames;
    }
    ASSERT_EQ(g.field().feverDispStat(), CharaField::FeverDispStat::Play);
    EXPECT_EQ(frames, 30 + 15 + 1);
    EXPECT_DOUBLE_EQ(g.field().feverTsubuPosY, CharaField::FEVER_TSUBU_STDY);

    // One sweep along row 0 catches it all; the rows above drop in the same frame.
    const std::int32_t row1First = g.field().feverTsubuIndexArray[1][0];
    const Point a = g.stageAt(1, CharaField::FEVER_TSUBU_STDY), b = g.stageAt(639, CharaField::FEVER_TSUBU_STDY);
    g.h.press(a.x, a.y);
    g.frame();
    g.h.move(b.x, b.y);
    g.h.soundNames();
    g.frame();
    g.h.release(b.x, b.y);
    EXPECT_EQ(g.s->fever.feverTsubuCnt, 20);
    EXPECT_EQ(g.field().count_text->text(), "20");
    EXPECT_TRUE(g.field().count_text->visible);
    EXPECT_NE(g.h.soundNames().find("ChocoTapSound@1"), std::string::npos);
    EXPECT_EQ(g.field().feverTsubuIndexArray[0][0], row1First);
    EXPECT_DOUBLE_EQ(g.field().feverTsubuArray[row1First]->y, CharaField::FEVER_TSUBU_STDY);
    for (std::int32_t j = 0; j < CharaField::FEVER_TSUBU_GYOU_MAX; ++j) {
        const std::int32_t top = g.field().feverTsubuIndexArray[5][j];
        ASSERT_GE(top, 0);
        EXPECT_DOUBLE_EQ(g.field().feverTsubuArray[top]->y, CharaField::FEVER_TSUBU_STDY2);
        EXPECT_EQ(g.field().feverTsubuArray[top]->stat, FeverTsubu::Stat::InGrid);
    }

    while (g.s->fever.feverStat == FeverStat::Playing) g.frame();
    EXPECT_EQ(g.field().limit_board->require<TextField>("_in/time_text").text(), "0");
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::After);
    EXPECT_EQ(g.s->list.yScroll->lockFlg, 0);
    EXPECT_DOUBLE_EQ(g.s->fever.feverBonusMoney, 40);  // ⌈1000 / 10000 × 20 × 20⌉
    EXPECT_DOUBLE_EQ(g.s->fever.feverTotalMoney, 60);
    for (Floor* f : g.s->floorArray) EXPECT_EQ(f->floorAnimeStopFlg, 0);

    // The rectangle slot is set on the first frame after the fever, at the marker's place in the
    // popup (not where the parked popup puts it on the screen); it starts with the popup.
    ResultPop& pop = *g.s->result_pop;
    KoreaAD& ads = *m.ads.koreaAD;
    DisplayObject& placeholder = *g.h.find("ad_rectangle");
    EXPECT_LT(pop.dummy_ad->x, 640);
    g.frame();
    EXPECT_EQ(m.ads.ad_rectan->adX, int(pop.dummy_ad->x));
    EXPECT_EQ(m.ads.ad_rectan->adY, int(pop.dummy_ad->y));
    EXPECT_EQ(m.ads.ad_rectan->adW, int(pop.dummy_ad->width()));
    EXPECT_EQ(m.ads.ad_rectan->adH, int(pop.dummy_ad->height()));
    EXPECT_EQ(m.ads.ad_rectan->reloadTime, 120);
    EXPECT_FALSE(ads.admob_rectan_start_flg);  // set only

    // 48 frames on, the popup opens with a record flag (the stored count was below 20).
    g.frames(FeverTime::FEVER_DISP_CNT_MAX - 1);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::After);
    EXPECT_FALSE(ads.admob_rectan_start_flg);
    EXPECT_FALSE(placeholder.visible);
    g.h.soundNames();
    g.frame();
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::ResultOpen);
    EXPECT_EQ(pop.stat, 1);
    EXPECT_EQ(pop.x, 0);
    EXPECT_EQ(pop.y, 0);
    EXPECT_EQ(pop.updateFlg, 1);
    EXPECT_EQ(g.s->fever.feverTsubuCntKiroku, 20);
    EXPECT_TRUE(ads.admob_rectan_start_flg);
    EXPECT_EQ(ads.recX, int(pop.dummy_ad->x));
    EXPECT_EQ(ads.recY, int(pop.dummy_ad->y));
    EXPECT_EQ(ads.recW, int(pop.dummy_ad->width()));
    EXPECT_TRUE(placeholder.visible);
    EXPECT_DOUBLE_EQ(placeholder.x, int(pop.dummy_ad->x));
    EXPECT_DOUBLE_EQ(placeholder.y, int(pop.dummy_ad->y));
    // It sits inside the popup's card, clear of the card's buttons.
    const Rect card = pop.require<DisplayObject>("card").boundsIn(nullptr);
    const Rect ad = placeholder.boundsIn(nullptr);
    EXPECT_GE(ad.x, card.x);
    EXPECT_GE(ad.y, card.y);
    EXPECT_LE(ad.x + ad.width, card.x + card.width);
    EXPECT_LE(ad.y + ad.height, card.y + card.height);
    for (DisplayObject* button : {pop.close_btn, pop.tw_btn, pop.line_btn}) EXPECT_TRUE(ad.intersected(button->boundsIn(nullptr)).empty());
    EXPECT_EQ(m.mainSoundFlg, Music::Track::Silent);
    EXPECT_NE(g.h.soundNames().find("FinSound@1"), std::string::npos);
    EXPECT_EQ(g.field().feverDispStat(), CharaField::FeverDispStat::None);  // the grains have gone back up
    EXPECT_FALSE(g.field().count_text->visible);

    // Presses on the close and share buttons before the reveal ends do nothing.
    g.h.tap(*pop.close_btn);
    g.h.tap(*pop.tw_btn);
    g.h.tap(*pop.line_btn);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::ResultOpen);
    EXPECT_TRUE(ads.admob_rectan_start_flg);
    int reveal = 0;
    while (pop.dispFlg != ResultPop::Reveal::Done && reveal < 200) {
        g.frame();
        ++reveal;
    }
    ASSERT_EQ(pop.dispFlg, ResultPop::Reveal::Done);
    const double money = m.state.money, total = m.state.totalMakeMoney, feverTotal = m.state.feverTotalMoney;
    g.h.soundNames();
    g.h.tap(*pop.close_btn);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Closing);
    EXPECT_EQ(pop.stat, 0);
    EXPECT_EQ(pop.x, 5000);
    EXPECT_FALSE(ads.admob_rectan_start_flg);
    EXPECT_FALSE(placeholder.visible);
    EXPECT_EQ(m.mainSoundFlg, Music::Track::Game);
    EXPECT_NE(g.h.soundNames().find("ClickSound@1"), std::string::npos);
    EXPECT_NEAR(m.state.money - money, 60, 1e-6);
    EXPECT_NEAR(m.state.totalMakeMoney - total, 60, 1e-6);
    EXPECT_DOUBLE_EQ(m.state.feverTotalMoney - feverTotal, 60);
    EXPECT_DOUBLE_EQ(m.state.feverMoneyMax, 60);
    EXPECT_EQ(g.field().feverMoney_eff->require<TextField>("_in/money_text").text(), "+60");
    EXPECT_EQ(std::get<std::int32_t>(*m.state.so.get("feverTsubuCntKiroku")), 20);
    g.frame();
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Waiting);

    // What the close wrote has reached the disk: a killed app finds it on its next start.
    const double feverTotalAfter = m.state.feverTotalMoney;
    g.h.restart();
    g.frames(12);
    Main& again = g.h.main();
    g.s = again.gameScene;
    ASSERT_NE(g.s, nullptr);
    EXPECT_EQ(g.s->fever.feverTsubuCntKiroku, 20);
    EXPECT_DOUBLE_EQ(again.state.feverTotalMoney, feverTotalAfter);
    EXPECT_DOUBLE_EQ(again.state.feverMoneyMax, 60);
    EXPECT_DOUBLE_EQ(again.state.lastFeverTime, startTime);
    EXPECT_EQ(again.state.feverTimeNum, feverNum + 1);
    EXPECT_EQ(again.state.feverInfoFlg, 0);

    // The next fever falls due 40 minutes after this one started.
    g.h.advanceClock(startTime + MainState::FEVER_KANKAKU_TIME - again.state.nowTime - 1000);
    g.frames(2);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Waiting);
    g.h.advanceClock(1000);
    g.frames(2);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Due);
}

TEST(FeverTime, CounterReadsTwentyDownToZeroWithClicksAtTheLastFour) {
    FeverGame g(MainState::FEVER_KANKAKU_TIME);
    g.frame();
    g.h.tap(*g.field().fever_btn);
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::Playing);
    Clip& in = g.field().limit_board->require<Clip>("_in");
    std::vector<std::string> shown{in.require<TextField>("time_text").text()};
    std::vector<std::string> clicked;
    g.h.soundNames();
    int frames = 0;
    while (g.s->fever.feverStat == FeverStat::Playing && frames < 600) {
        g.frame();
        ++frames;
        const std::string& t = in.require<TextField>("time_text").text();
        if (shown.back() != t) shown.push_back(t);
        if (g.h.soundNames().find("ClickSound") != std::string::npos) clicked.push_back(t);
        if (t == "3") {
            EXPECT_EQ(in.currentFrame(), 2);
        }
        if (t == "4") {
            EXPECT_EQ(in.currentFrame(), 1);
        }
    }
    EXPECT_EQ(frames, FeverTime::FEVER_TIME_CNT_MAX + 1);
    ASSERT_EQ(shown.size(), 21u);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(shown[static_cast<std::size_t>(i)], std::to_string(20 - i));
    EXPECT_EQ(clicked, (std::vector<std::string>{"3", "2", "1", "0"}));
}

// Runs a started fever to its result popup without touching the field.
void runToResult(FeverGame& g) {
    for (int i = 0; i < 700 && g.s->fever.feverStat != FeverStat::ResultOpen; ++i) g.frame();
}

TEST(FeverTime, ShareRewardFeverLeavesTheRegularTimetableAlone) {
    FeverGame g(MainState::FEVER_KANKAKU_TIME + 5000);  // the regular fever is due too
    Main& m = g.h.main();
    const double last = m.state.lastFeverTime;
    m.fever.snsFeverFlg = 1;
    g.frame();
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::Due);
    g.h.tap(*g.field().fever_btn);
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::Playing);
    EXPECT_EQ(m.fever.snsFeverFlg, 0);
    EXPECT_DOUBLE_EQ(m.state.lastFeverTime, last);
    runToResult(g);
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::ResultOpen);
    // No catch: zeros, nothing credited, stored count unchanged.
    EXPECT_EQ(g.s->fever.feverTotalMoney, 0);
    const double money = m.state.money;
    const std::int32_t kiroku = g.s->fever.feverTsubuCntKiroku;
    g.s->closeResultPop();
    EXPECT_DOUBLE_EQ(m.state.money, money);
    EXPECT_EQ(g.s->fever.feverTsubuCntKiroku, kiroku);
    EXPECT_FALSE(g.field().feverMoney_eff->visible);
    g.frames(2);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::Due);
}

TEST(FeverTime, RecordFlagComparesWithTheStoredCountAndACatchReplacesIt) {
    struct Case {
        std::int32_t stored, n, flag, storedAfter;
        bool credited;
    } cases[] = {
        {0, 20, 1, 20, true},   // a first catch is a record
        {30, 20, 0, 20, true},  // a smaller catch is no record, yet it becomes the stored count
        {20, 20, 0, 20, true},  // equal is no record
        {30, 0, 0, 30, false},  // no catch: nothing credited, the stored count stays
    };
    FeverGame g(0);
    Main& m = g.h.main();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " vs " + std::to_string(c.n));
        g.s->fever.feverTsubuCntKiroku = c.stored;
        m.state.so.set("feverTsubuCntKiroku", c.stored);
        g.s->fever.feverTsubuCnt = c.n;
        g.s->fever.feverBonusMoney = 0;
        g.s->fever.feverTotalMoney = c.n;
        // The last frame of the wait before the result.
        g.s->fever.feverStat = FeverStat::After;
        g.s->fever.feverDispCnt = FeverTime::FEVER_DISP_CNT_MAX;
        g.frame();
        ASSERT_EQ(g.s->result_pop->stat, 1);
        EXPECT_EQ(g.s->result_pop->updateFlg, c.flag);
        // A record is stored as the popup opens, before the player has seen it.
        EXPECT_EQ(std::get<std::int32_t>(*m.state.so.get("feverTsubuCntKiroku")), c.flag == 1 ? c.n : c.stored);
        const double money = m.state.money;
        g.s->closeResultPop();
        EXPECT_EQ(g.s->fever.feverTsubuCntKiroku, c.storedAfter);
        EXPECT_EQ(std::get<std::int32_t>(*m.state.so.get("feverTsubuCntKiroku")), c.storedAfter);
        EXPECT_DOUBLE_EQ(m.state.money - money, c.credited ? c.n : 0);
        EXPECT_EQ(g.s->fever.feverTotalMoney, 0);
        g.frame();
        g.s->fever.feverStat = FeverStat::Waiting;
        g.field().feverMoney_eff->gotoAndStop(1);
    }
}

// The game ending while a fever's total waits, after the fever or with its result shown, by the
// window's close or by an Android build that has been away a quarter of an hour: the total is
// credited as the result's close button credits it and saved before the process ends, so the next
// start has it. A fever that caught nothing has nothing to credit.
TEST(FeverTime, EndingTheGameWithATotalWaitingCreditsIt) {
    struct Case {
        const char* what;
        const char* device;
        FeverStat at;
        std::int32_t caught;
        bool away;  // the watchdog ends it, else the exiting event
        bool credited;
    } cases[] = {
        {"closed while the result shows", "desktop", FeverStat::ResultOpen, 30, false, true},
        {"closed in the wait before the result", "desktop", FeverStat::After, 30, false, true},
        {"ended by the watchdog away from the result", "android", FeverStat::ResultOpen, 30, true, true},
        {"closed after a fever that caught nothing", "desktop", FeverStat::ResultOpen, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness::Options o = pastTutorial(MainState::FEVER_KANKAKU_TIME);
        o.device = c.device;
        o.width = c.device == std::string("android") ? 1080 : 640;
        o.height = c.device == std::string("android") ? 1920 : 960;
        GameHarness h(o);
        GameScene* s = &h.startedGame();
        h.frames(1);
        ASSERT_EQ(s->fever.feverStat, FeverStat::Due);
        h.tap(*s->chara_field->fever_btn);
        ASSERT_EQ(s->fever.feverStat, FeverStat::Playing);
        s->fever.feverTsubuCnt = c.caught;  // as caught by sweeps
        for (int i = 0; i < 700 && s->fever.feverStat != c.at; ++i) h.frames(1);
        ASSERT_EQ(s->fever.feverStat, c.at);
        ASSERT_DOUBLE_EQ(s->fever.feverTotalMoney, c.caught + std::ceil(h.main().state.mps / 10000 * c.caught * c.caught));
        const double total = s->fever.feverTotalMoney;
        const double money = h.main().state.money;
        if (c.away) {
            h.deactivate();
            h.advanceClock(900'000 + 10'000);
        } else {
            h.exit();
        }
        ASSERT_TRUE(h.platform().lifecycle().exitCode().has_value());
        // The record as the process leaves it (a key never written counts as 0).
        Main& ended = h.main();
        auto stored = [&](const char* key) {
            const std::optional<StoreValue> v = ended.state.so.get(key);
            return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : 0.0;
        };
        const double credited = c.credited ? total : 0;
        if (credited > 0) EXPECT_DOUBLE_EQ(stored("money"), money + credited);
        EXPECT_DOUBLE_EQ(stored("feverTotalMoney"), credited);
        EXPECT_DOUBLE_EQ(stored("feverMoneyMax"), credited);
        EXPECT_EQ(std::get<std::int32_t>(*ended.state.so.get("feverTimeNum")), 1);
        h.restart();
        if (c.credited) EXPECT_GE(h.main().state.money, money + credited);
        EXPECT_DOUBLE_EQ(h.main().state.feverTotalMoney, credited);
    }
}

// The result's close button still credits once: the game ending after it credits nothing more.
TEST(FeverTime, EndingTheGameAfterTheResultWasClosedCreditsNothingMore) {
    FeverGame g(MainState::FEVER_KANKAKU_TIME);
    g.frame();
    g.h.tap(*g.field().fever_btn);
    g.s->fever.feverTsubuCnt = 10;
    for (int i = 0; i < 700 && !(g.s->fever.feverStat == FeverStat::ResultOpen && g.s->result_pop->close_btn->visible); ++i) g.frame();
    ASSERT_TRUE(g.s->result_pop->close_btn->visible);
    g.h.tap(*g.s->result_pop->close_btn);
    const double money = g.h.main().state.money;
    const double fevers = g.h.main().state.feverTotalMoney;
    g.h.exit();
    EXPECT_DOUBLE_EQ(g.h.main().state.money, money);
    EXPECT_DOUBLE_EQ(g.h.main().state.feverTotalMoney, fevers);
}

TEST(FeverTime, FeverUnderTheIdlePopupRunsToItsEnd) {
    FeverGame g(MainState::FEVER_KANKAKU_TIME);
    g.frame();
    g.h.tap(*g.field().fever_btn);
    ASSERT_EQ(g.s->fever.feverStat, FeverStat::Playing);
    g.h.main().houchiFrame = Main::HOUCHI_FRAME_MAX - 1;
    g.frames(3);
    ASSERT_EQ(g.h.main().houchiPopFlg, 1);
    runToResult(g);
    EXPECT_EQ(g.s->fever.feverStat, FeverStat::ResultOpen);
    EXPECT_EQ(g.s->result_pop->stat, 1);
    // Beneath the idle popup the reveal runs on to its buttons.
    g.frames(200);
    EXPECT_EQ(g.h.main().houchiPopFlg, 1);
    EXPECT_EQ(g.s->result_pop->dispFlg, ResultPop::Reveal::Done);
    EXPECT_TRUE(g.s->result_pop->close_btn->visible);
}

TEST(FeverTime, PointerOutsideTheFieldKeepsThePreviousPoint) {
    FeverGame g(0);
    CharaField& f = g.field();
    f.setAllFeverTsubu();
    for (FeverTsubu* t : f.feverTsubuArray)
        if (t->stat == FeverTsubu::Stat::InGrid) t->y += CharaField::FEVER_TSUBU_STDY - CharaField::FEVER_TSUBU_STDY2;
    f.feverTapPreX = 16;
    f.feverTapPreY = 243;
    f.feverSweep(-3, 243);
    f.feverSweep(16, -1);
    EXPECT_EQ(f.feverTapPreX, 16);
    EXPECT_EQ(f.feverTapPreY, 243);
    EXPECT_EQ(g.s->fever.feverTsubuCnt, 0);
    // A still finger then catches the grain under it, once.
    f.feverSweep(16, 243);
    f.feverSweep(16, 243);
    EXPECT_EQ(g.s->fever.feverTsubuCnt, 1);
    EXPECT_EQ(f.feverTsubuIndexArray[0][0], -1);
    // A previous point at the origin tests nothing but becomes the previous point.
    f.feverTapPreX = 0;
    f.feverTapPreY = 0;
    f.feverSweep(48, 243);
    EXPECT_EQ(g.s->fever.feverTsubuCnt, 1);
    EXPECT_EQ(f.feverTapPreX, 48);
}

TEST(FeverTime, PointerFlagFollowsPressEnterLeaveAndReleaseInAnyState) {
    FeverGame g(0);  // no fever: the handlers listen all the same
    CharaField& f = g.field();
    g.s->list.yScroll->_lock();  // as during a fever, so that the drag leaves the list where it is
    const Point in = g.stageAt(100.7, 150.9), in2 = g.stageAt(300, 200), out = g.stageAt(300, 650);
    g.h.press(in.x, in.y);
    EXPECT_EQ(f.feverTapFlg, 1);
    EXPECT_EQ(f.feverTapPreX, 100);  // truncated
    EXPECT_EQ(f.feverTapPreY, 150);
    g.h.move(in2.x, in2.y);  // moving inside: only the play state's sweep moves the previous point
    EXPECT_EQ(f.feverTapPreX, 100);
    g.h.move(out.x, out.y);  // leaving the field
    EXPECT_EQ(f.feverTapFlg, 0);
    g.h.move(in2.x, in2.y);  // entering it again starts a new path there
    EXPECT_EQ(f.feverTapFlg, 1);
    EXPECT_EQ(f.feverTapPreX, 300);
    EXPECT_EQ(f.feverTapPreY, 200);
    g.h.press(in.x, in.y);  // a press while the flag is up keeps the path's start
    EXPECT_EQ(f.feverTapPreX, 300);
    g.h.release(in.x, in.y);
    EXPECT_EQ(f.feverTapFlg, 0);
    // A mouse passing over the field without a button down is no finger on it.
    g.h.move(out.x, out.y);
    g.h.move(in2.x, in2.y);
    EXPECT_EQ(f.feverTapFlg, 0);
}

TEST(FeverGrains, ClearingAMiddleRowDropsOnlyTheRowsAbove) {
    FeverGame g(0);
    CharaField& f = g.field();
    f.setAllFeverTsubu();
    // A grain below the gap and one above it, noted before the row is cleared. Rows count upward
    // from 0 at the bottom, so row 3 has to land in row 2, one FEVER_TSUBU_HEIGHT further down,
    // while row 0 keeps its slot and height.
    const std::int32_t row0 = f.feverTsubuIndexArray[0][3], row3 = f.feverTsubuIndexArray[3][3];
    const double y0 = f.feverTsubuArray[row0]->y, y3 = f.feverTsubuArray[row3]->y;
    // -1 marks an empty slot. Only the slots are cleared, the grains are not freed, and the row
    // check goes by the slots.
    for (std::int32_t& slot : f.feverTsubuIndexArray[2]) slot = -1;
    f.feverRowCheck();
    EXPECT_EQ(f.feverTsubuIndexArray[0][3], row0);
    EXPECT_DOUBLE_EQ(f.feverTsubuArray[row0]->y, y0);
    EXPECT_EQ(f.feverTsubuIndexArray[2][3], row3);
    EXPECT_DOUBLE_EQ(f.feverTsubuArray[row3]->y, y3 + CharaField::FEVER_TSUBU_HEIGHT);
    for (std::int32_t j = 0; j < CharaField::FEVER_TSUBU_GYOU_MAX; ++j) EXPECT_GE(f.feverTsubuIndexArray[5][j], 0);
}

TEST(FeverGrains, UseableGrainIsTheFirstFreeElseTheLowestOnScreen) {
    FeverGame g(0);
    CharaField& f = g.field();
    EXPECT_EQ(f.getUseableTsubuNo(), 0);
    // Takes every grain into use at y = -5, above the field's top edge, so that neither a free
    // grain nor a reusable one on the screen is left.
    for (FeverTsubu* t : f.feverTsubuArray) t->_set(10, -5);
    EXPECT_EQ(f.getUseableTsubuNo(), -1);  // none lies below the top edge
    // Grains 7 and 9 tie as lowest at 300, the largest y, and the first in the array wins; 4 at
    // 200 is higher up. Freeing 50 then beats them all, because a free grain is preferred to
    // taking one away from the screen.
    f.feverTsubuArray[7]->y = 300;
    f.feverTsubuArray[9]->y = 300;
    f.feverTsubuArray[4]->y = 200;
    EXPECT_EQ(f.getUseableTsubuNo(), 7);
    f.feverTsubuArray[50]->_del();
    EXPECT_EQ(f.getUseableTsubuNo(), 50);
}

// --- The result popup ---------------------------------------------------------------------------

TEST(ResultPop, BonusIsRevealedFromItsLastCharacterThenTheTotal) {
    FeverGame g(0);
    ResultPop& pop = *g.s->result_pop;
    pop._open(120, 123456.7, 177778, 177898, 0);
    EXPECT_EQ(pop.culc_text->text(), "= 123,456.7 ÷ 10,000 × 120 × 120");
    EXPECT_FALSE(pop.cnt_text->visible);
    EXPECT_FALSE(pop.close_btn->visible);
    std::vector<std::string> bonus;
    std::vector<int> at;
    std::vector<std::string> total;
    int frame = 0, countShown = 0, culcShown = 0, buttons = 0;
    while (pop.dispFlg != ResultPop::Reveal::Done && frame < 300) {
        pop.play_loop();
        ++frame;
        if (!countShown && pop.cnt_text->visible) countShown = frame;
        if (!culcShown && pop.culc_text->visible) culcShown = frame;
        const std::string& b = pop.bonusMoney_text->text();
        // Notes a text only when it differs from the last, together with its frame, so bonus and
        // at run in step, one entry for each stage.
        if (!b.empty() && (bonus.empty() || bonus.back() != b)) {
            bonus.push_back(b);
            at.push_back(frame);
        }
        const std::string& t = pop.totalMoney_text->text();
        if (!t.empty() && (total.empty() || total.back() != t)) total.push_back(t);
        if (pop.close_btn->visible && !buttons) buttons = frame;
    }
    EXPECT_EQ(countShown, 13);
    EXPECT_EQ(culcShown, 26);
    // Characters come from the right, commas included: 177,778 takes seven stages, and an eighth
    // puts the equals sign in front.
    const std::vector<std::string> want{"8", "78", "778", ",778", "7,778", "77,778", "177,778", "= 177,778"};
    EXPECT_EQ(bonus, want);
    // Stops one short of the end: the four-frame spacing is checked between characters, and the
    // step that adds the equals sign is left out.
    for (std::size_t i = 1; i + 1 < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 4);
    EXPECT_EQ(total.back(), "177,898");
    EXPECT_EQ(total.size(), 7u);
    EXPECT_TRUE(pop.tw_btn->visible);
    EXPECT_TRUE(pop.line_btn->visible);
    EXPECT_FALSE(pop.update_mark->visible);
}

TEST(ResultPop, NoCatchShowsZerosAndTheRecordMarkComesOnlyWithTheFlag) {
    for (std::int32_t record : {0, 1}) {
        FeverGame g(0);
        ResultPop& pop = *g.s->result_pop;
        g.h.soundNames();
        pop._open(0, 0.6, 0, 0, record);
        EXPECT_EQ(pop.culc_text->text(), "= 0.6 ÷ 10,000 × 0 × 0");
        // Thirteen steps is when the count appears, and the record mark and its sound come with
        // it.
        for (int i = 0; i < 13; ++i) pop.play_loop();
        EXPECT_TRUE(pop.cnt_text->visible);
        EXPECT_EQ(pop.cnt_text->text(), "0");
        EXPECT_EQ(pop.update_mark->visible, record == 1);
        EXPECT_EQ(g.h.soundNames().find("UpdateSound") != std::string::npos, record == 1);
        int frames = 0;
        while (pop.totalMoney_text->text().empty() && frames < 100) {
            pop.play_loop();
            ++frames;
        }
        EXPECT_EQ(pop.bonusMoney_text->text(), "= 0");
        EXPECT_EQ(pop.totalMoney_text->text(), "0");
        // The buttons come one step after the last character of the total, which for 0 is also the
        // first.
        EXPECT_FALSE(pop.close_btn->visible);
        pop.play_loop();
        EXPECT_TRUE(pop.close_btn->visible);
    }
}

TEST(ResultPop, ShareButtonsHandTheTextToTheScreenAndStayOpen) {
    FeverGame g(0);
    ResultPop& pop = *g.s->result_pop;
    pop._open(10, 1, 0, 1234, 0);
    EXPECT_EQ(pop.shareText(), "[판초코가 후두둑] 피버타임!\n1,234조각의 초콜릿을 획득하였습니다.");
    pop._line_btn();
    pop._tw_btn();
    EXPECT_EQ(pop.stat, 1);
    Main& m = g.h.main();
    const std::vector<std::string> want{"http://" + m.domain + "/kakao/?app_id=3",
                                        "https://twitter.com/intent/tweet?text=" + ShareText::percentEncode(m.shareText(pop.shareText()))};
    EXPECT_EQ(g.h.platform().browserLog().takeOpened(), want);
    EXPECT_EQ(m.fever.snsFeverFlg, 0);  // only the data screen's shares earn a fever time
}

}  // namespace
}  // namespace pelmo
