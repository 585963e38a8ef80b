/*
 * Checks the news headlines and the panel that shows them on the game screen. The table tests read
 * MsgPro with no screen built; the News fixture starts a game and drives its panel by frames,
 * presses and restarts; the remaining tests show the panel on several displays and compare its box
 * or pixels with what lies near it. Its state is read from the saved switch newsOpenFlg, the
 * counter newsReloadCnt and the timeline frame, which rests on 7 when open and 1 when folded. The
 * panel appears on a step with more than 1000 pieces made, so layout tests start from 5000 and run
 * frames first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "app/Main.h"
#include "model/MsgPro.h"
#include "game/GameScene.h"
#include "platform/core/Random.h"
#include "game/floors/FloorBtn.h"
#include "game/floors/Floor.h"
#include "game/floors/FloorPop.h"
#include "screen/YScroll.h"
#include "game/CharaField.h"
#include "game/ResultPop.h"
#include "platform/display/TextField.h"
#include "platform/render/PngDecoder.h"
#include "support/GameHarness.h"
#include "support/GameTables.h"

namespace pelmo {
namespace {

using test::GameHarness;

// Counts the bytes that lack the UTF-8 continuation form 10xxxxxx, which gives one per character.
// The tag "[속보] " is 9 bytes but 5 code points, as each Hangul syllable takes 3 bytes.
std::size_t codePoints(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Always the same draw, to reach both ends of a range.
class FixedRandom final : public Random {
public:
    explicit FixedRandom(double r) : r_(r) {}
    double next() override { return r_; }

private:
    double r_;
};

// The headlines as the game reads them from its library.
TEST(MsgPro, EveryFloorHasThreeGossipLinesAndFiveNewsFlashes) {
    const MsgPro& news = test::msgPro();
    const std::string_view tag = "[속보] ";
    int ellipses = 0;
    for (std::int32_t f = 0; f < MsgPro::FLOOR_NUM; ++f) {
        for (std::int32_t k = 0; k < MsgPro::FLOOR_MSG_NUM; ++k) {
            const std::string_view line = news.FLOOR_MSG_ARRAY[static_cast<std::size_t>(f * 8 + k)];
            SCOPED_TRACE(std::to_string(f) + "/" + std::to_string(k) + ": " + std::string(line));
            EXPECT_GE(codePoints(line), 20u);
            EXPECT_LE(codePoints(line), 66u);
            const bool flash = k >= 3 || (f == 11 && k == 0);
            EXPECT_EQ(line.starts_with(tag), flash);
            // Counted over all floors together, and only for three ASCII dots; the single ellipsis
            // character would not match.
            if (line.ends_with("...")) ++ellipses;
        }
    }
    EXPECT_GE(ellipses, 3);
    // No two headlines alike: a copied line would make the rotation repeat itself.
    std::set<std::string_view> distinct(news.FLOOR_MSG_ARRAY.begin(), news.FLOOR_MSG_ARRAY.end());
    EXPECT_EQ(distinct.size(), news.FLOOR_MSG_ARRAY.size());
}

// The expected index is floor * 8 plus the draw scaled to eight lines: 0.5 on floor 4 gives 32 + 4
// = 36, and 0.9999999 on floor 12 gives 96 + 7 = 103. Floors 13 and -1 lie just past the two ends
// of the range 0 to 12 and must give an empty text, not a line of some other floor.
TEST(MsgPro, RandomHeadlineStaysOnItsFloorAndOutsideFloorsGiveNothing) {
    struct Case {
        double r;
        std::int32_t floor;
        std::int32_t index;  // -1: ""
    } cases[] = {{0.0, 0, 0}, {0.9999999, 0, 7}, {0.5, 4, 36}, {0.9999999, 12, 103}, {0.0, 13, -1}, {0.5, -1, -1}, {0.5, 1000, -1}};
    const MsgPro& news = test::msgPro();
    for (const Case& c : cases) {
        FixedRandom r(c.r);
        const std::string_view got = news.getFloorNewsRandom(r, c.floor);
        SCOPED_TRACE(c.floor);
        if (c.index < 0)
            EXPECT_EQ(got, "");
        else
            EXPECT_EQ(got, news.FLOOR_MSG_ARRAY[static_cast<std::size_t>(c.index)]);
    }
}

// A saved game past the tutorial. The defaults leave the panel open and no floor bought; totalMade
// is what decides whether the panel may show, with 1000 itself still too little.
GameHarness::Options player(double totalMade, std::int32_t newsOpen = 1, IntArray open = IntArray(13, 0)) {
    test::Progress p;
    p.open = std::move(open);
    p.more = {{"totalMakeMoney", totalMade}, {"newsOpenFlg", newsOpen}};
    return p.options();
}

// A started game screen with its news panel, driven as a player drives it.
class News : public ::testing::Test {
protected:
    // Can be called repeatedly in one test. The new harness is fully built before the old one is
    // destroyed, and s dangles until attach() replaces it.
    void open(GameHarness::Options o) {
        h = std::make_unique<GameHarness>(std::move(o));
        attach();
    }
    // Starts the game again from what the harness has stored, so a value that survives this call
    // was really saved and not just kept in memory.
    void restart() {
        h->restart();
        attach();
    }
    // One working frame of the screen, news included.
    void frame() { h->frames(1); }
    // Presses 5 units inside the panel's right end, or at x 635 if that end lies further right, so
    // the point stays on the 640 wide stage. The box is read at each call, since it differs
    // between the folded, sliding and open panel.
    void press() {
        const Rect b = s->news_btn->boundsIn(nullptr);
        // The folded panel lies mostly off the stage; its tab is at the right end.
        const double x = std::min(b.x + b.width - 5, 635.0), y = b.y + b.height / 2;
        h->press(x, y);
        h->release(x, y);
    }
    std::string headline() { return text().text(); }
    TextField& text() { return s->news_btn->require<TextField>("_panel/msg_text"); }
    // Both conditions are needed: a sliding panel also passes through numbered frames, and only a
    // stopped timeline tells rest from passage.
    bool restsOn(int frame) { return !s->news_btn->isPlaying() && s->news_btn->currentFrame() == frame; }

    std::unique_ptr<GameHarness> h;
    GameScene* s = nullptr;

private:
    // The screen belongs to the harness's current game, so s must be taken again after each build
    // or restart, before any other helper uses it.
    void attach() {
        s = &h->startedGame();
        // Built with its news set up, the panel always carries a headline, and the screen listens on it.
        EXPECT_FALSE(text().text().empty());
        EXPECT_TRUE(s->news_btn->hasListeners(PointerType::Press));
        // Reading the names also empties the log, so a test hears only the sounds made after this
        // point.
        h->soundNames();
    }
};

TEST_F(News, PanelShowsOnlyAboveAThousandPiecesMadeAndOutsideFever) {
    open(player(0));
    EXPECT_FALSE(s->news_btn->visible);
    // The screen's own frames produce a little all the time, so the sums are set just before each step.
    struct Case {
        double made;
        FeverStat feverStat;
        bool shown;
    } cases[] = {{0, FeverStat::Waiting, false},
                 {1000, FeverStat::Waiting, false},
                 {5000, FeverStat::Playing, false},
                 {5000, FeverStat::ResultOpen, false},
                 {1000.5, FeverStat::Waiting, true}};
    // The cases run in order on one screen. The step is called directly because a whole frame
    // would add to the total and could push the case of exactly 1000 over the limit. The last case
    // leaves the panel shown, which gives hideForFever() something to hide.
    for (const Case& c : cases) {
        h->main().state.totalMakeMoney = c.made;
        s->fever.feverStat = c.feverStat;
        s->news->step();
        EXPECT_EQ(s->news_btn->visible, c.shown) << c.made << " made, fever state " << static_cast<int>(c.feverStat);
        EXPECT_EQ(s->news->newsStartFlg, c.shown ? 1 : 0);
    }
    s->fever.feverStat = FeverStat::Waiting;

    s->news->hideForFever();
    EXPECT_FALSE(s->news_btn->visible);
    s->news->showAfterFever();
    EXPECT_TRUE(s->news_btn->visible);
}

// Being built is not enough: the panel waits for the first step, and then stands open at once
// without sliding in.
TEST_F(News, AScreenBuiltWithEnoughMadeShowsThePanelOnItsNextFrame) {
    open(player(5000));
    EXPECT_FALSE(s->news_btn->visible);
    frame();
    EXPECT_TRUE(s->news_btn->visible);
    EXPECT_TRUE(restsOn(7));
}

TEST_F(News, AnOpenPanelChangesItsHeadlineEvery241Frames) {
    open(player(5000, 1, IntArray{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    // The start may already have run some frames, so the count is set to 0 to make frame i of the
    // loop match the counter.
    s->news->newsReloadCnt = 0;
    int changes = 0;
    for (int i = 1; i <= 241 * 3; ++i) {
        frame();
        // The counter wraps on the 241st frame: it reads 240 after frame 240, 0 after frame 241
        // and 1 after frame 242. The test counts these wraps and does not compare the texts.
        if (i % 241 == 0) {
            EXPECT_EQ(s->news->newsReloadCnt, 0) << i;
            ++changes;
        } else {
            EXPECT_EQ(s->news->newsReloadCnt, i % 241) << i;
        }
    }
    EXPECT_EQ(changes, 3);
}

TEST_F(News, FoldedPanelSurvivesARestartAndStopsTheRotation) {
    open(player(5000));
    frame();
    ASSERT_TRUE(restsOn(7));
    press();
    EXPECT_EQ(s->news->newsOpenFlg, 0);
    EXPECT_NE(h->soundNames().find("ClickSound"), std::string::npos);
    // Folding passes five frames, 8 to 12, so six frames are enough to reach rest on frame 1.
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_TRUE(restsOn(1)) << "folding runs 8 to 12 and comes to rest on frame 1";

    restart();
    EXPECT_EQ(s->news->newsOpenFlg, 0);
    EXPECT_TRUE(restsOn(1));
    const std::string first = headline();
    // Four full rotations' worth of frames. An open panel would have wrapped its counter four
    // times; a folded one must leave both counter and headline as they were.
    for (int i = 0; i < 241 * 4; ++i) frame();
    EXPECT_EQ(s->news->newsReloadCnt, 0);
    EXPECT_EQ(headline(), first);
    EXPECT_TRUE(s->news_btn->visible);

    // Opening again is saved too.
    press();
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_TRUE(restsOn(7));
    restart();
    EXPECT_EQ(s->news->newsOpenFlg, 1);
    EXPECT_TRUE(restsOn(7));
}

// A missing key and a stored -1 both fall back to open without a repair message, while 2 is
// loaded, found out of range, set to 1 and reported. Only 0 gives a folded panel.
TEST_F(News, TheStoredSwitchDecidesFoldedOrOpenAndADamagedOneOpensWithAMessage) {
    struct Case {
        const char* what;
        std::optional<std::int32_t> stored;  // nullopt: the key is absent
        std::int32_t newsOpenFlg;
        int restsOn;
        bool repaired;
    } cases[] = {{"absent", std::nullopt, 1, 7, false},
                 {"folded", 0, 0, 1, false},
                 {"open", 1, 1, 7, false},
                 {"below 0, not loaded", -1, 1, 7, false},
                 {"damaged", 2, 1, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness::Options o = player(5000);
        // player() always writes the key, so it is removed first; otherwise the absent case would
        // not be absent and the others would carry the key twice.
        std::erase_if(o.record, [](const auto& kv) { return kv.first == "newsOpenFlg"; });
        if (c.stored) o.record.emplace_back("newsOpenFlg", *c.stored);
        open(std::move(o));
        EXPECT_EQ(s->news->newsOpenFlg, c.newsOpenFlg);
        EXPECT_TRUE(restsOn(c.restsOn));
        const bool said = std::any_of(h->main().state.repairs.begin(), h->main().state.repairs.end(),
                                      [](const std::string& r) { return r.starts_with("newsOpenFlg is 2"); });
        EXPECT_EQ(said, c.repaired);
        // Open, the headline's count runs; folded, it stands still.
        const std::int32_t count = s->news->newsReloadCnt;
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(s->news->newsReloadCnt, c.newsOpenFlg == 1 ? count + 5 : count);
    }
}

TEST_F(News, PressesWhileSlidingOrInFeverDoNothingAndMakeNoSound) {
    open(player(5000));
    frame();
    ASSERT_TRUE(restsOn(7));
    press();  // starts folding
    // Drops the click of the accepted press, so that a click found in the loop can only come from
    // a press that should have been ignored.
    h->soundNames();
    // Four frames stay inside the five-frame fold, so each press here meets a moving timeline. An
    // accepted one would turn newsOpenFlg back to 1.
    for (int i = 0; i < 4; ++i) {
        frame();
        ASSERT_TRUE(s->news_btn->isPlaying());
        press();
        EXPECT_EQ(s->news->newsOpenFlg, 0) << "mid-fold press on frame " << s->news_btn->currentFrame();
        EXPECT_EQ(h->soundNames().find("ClickSound"), std::string::npos);
    }
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(restsOn(1));
    press();  // starts opening
    h->soundNames();
    frame();
    press();
    EXPECT_EQ(s->news->newsOpenFlg, 1) << "mid-open press";
    EXPECT_EQ(h->soundNames().find("ClickSound"), std::string::npos);
    for (int i = 0; i < 6; ++i) frame();
    ASSERT_TRUE(restsOn(7));

    // No frame() follows the change of state, because a step during the fever hides the panel. The
    // press thus meets a panel that is still visible and at rest, and it is the fever alone that
    // refuses it.
    s->fever.feverStat = FeverStat::Playing;
    press();
    EXPECT_EQ(s->news->newsOpenFlg, 1);
    EXPECT_TRUE(restsOn(7));
    EXPECT_EQ(h->soundNames().find("ClickSound"), std::string::npos);
}

// With no floor open the headlines come from floor 0, just as when floor 0 is the only one open.
// With floors 5 and 12 open, nothing from the floors between them may appear.
TEST_F(News, HeadlinesComeOnlyFromTheOpenFloors) {
    struct Case {
        IntArray open;
        std::set<std::int32_t> floors;
    } cases[] = {{IntArray(13, 0), {0}},
                 {IntArray{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}},
                 {IntArray{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {5, 12}}};
    for (const Case& c : cases) {
        open(player(0, 1, c.open));
        std::set<std::int32_t> seen;
        std::set<std::string> lines;
        // Enough draws to see every line: with 16 equally likely headlines, the chance that a
        // given one is missing after 300 draws is (15/16)^300, about 4 in a billion.
        for (int i = 0; i < 300; ++i) {
            s->news->setRandomNews();
            const std::string got = headline();
            const auto& all = h->main().msgPro.FLOOR_MSG_ARRAY;
            const auto it = std::find(all.begin(), all.end(), got);
            ASSERT_NE(it, all.end()) << got;
            // The position in the table gives the floor by whole division, for example 103 / 8 =
            // 12. This relies on no two headlines being alike, as find() stops at the first match.
            seen.insert(static_cast<std::int32_t>(it - all.begin()) / MsgPro::FLOOR_MSG_NUM);
            lines.insert(got);
        }
        EXPECT_EQ(seen, c.floors);
        EXPECT_EQ(lines.size(), 8 * c.floors.size()) << "every headline of those floors comes up";
    }
}

// The open panel lies over the top of the list and above the popups; whatever a player has to read
// or press there is laid out below it, on every display height the game shows.
struct Profile {
    const char* device;
    int width, height;
};
// Height to width runs from 4:3 on the tablet through 3:2 and 16:9 to 20:9, because the room below
// the panel depends on the shape of the display and not on its pixel count.
constexpr Profile kProfiles[] = {
    {"desktop", 640, 960}, {"android", 1080, 1620}, {"ios", 1536, 2048}, {"android", 1080, 1920}, {"android", 1080, 2400}};

GameHarness::Options onProfile(const Profile& p) {
    GameHarness::Options o = player(5000, 1, IntArray{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    o.device = p.device;
    o.width = p.width;
    o.height = p.height;
    return o;
}

// The comparisons are strict, so boxes that only share an edge do not overlap: a control starting
// at y 100 is clear of a panel ending at y 100.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

std::string show(const Rect& r) {
    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
           std::to_string(int(r.height));
}

TEST(NewsOverControls, TheFloorPopupsCloseButtonClosesItAndLeavesThePanelOpen) {
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(std::string(p.device) + " " + std::to_string(p.width) + "x" + std::to_string(p.height));
        GameHarness h(onProfile(p));
        GameScene& s = h.startedGame();
        h.frames(8);
        ASSERT_TRUE(s.news_btn->visible);
        ASSERT_EQ(s.news_btn->currentFrame(), 7);
        h.tap(*s.floorBtnArray[0]);
        h.frames(2);
        ASSERT_EQ(s.floor_pop->stat, 1) << "the floor button opens the popup";
        // The panel is layered above the popup. If it covered the close button it would take this
        // tap itself, folding while the popup stayed open, which is what the checks below tell
        // apart.
        h.tap(s.floor_pop->require<DisplayObject>("close_btn"));
        h.frames(8);
        EXPECT_EQ(s.floor_pop->stat, 0);
        EXPECT_EQ(s.floor_pop->x, 5000);
        EXPECT_EQ(s.news->newsOpenFlg, 1);
        EXPECT_EQ(s.news_btn->currentFrame(), 7) << "the panel did not fold";
    }
}

TEST(NewsOverControls, NothingToReadOrPressLiesUnderTheOpenPanel) {
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(std::string(p.device) + " " + std::to_string(p.width) + "x" + std::to_string(p.height));
        GameHarness h(onProfile(p));
        GameScene& s = h.startedGame();
        h.frames(8);
        ASSERT_EQ(s.news_btn->currentFrame(), 7);
        const Rect panel = s.news_btn->require<DisplayObject>("_panel").boundsIn(&s);
        // Popups open at (0, 0) of the screen: their children's bounds in their own space are where they show.
        auto inPop = [&](Container& pop, const char* path) { return pop.template require<DisplayObject>(path).boundsIn(&pop); };
        // The tap field already stands at its place in the scene, so its parts are measured there.
        // The closed floor popup waits at x 5000, where a scene measurement would miss the panel
        // whatever the layout.
        auto inScene = [&](Container& o, const char* path) { return o.template require<DisplayObject>(path).boundsIn(&s); };
        const std::pair<const char*, Rect> controls[] = {
            {"floor_pop close_btn", inPop(*s.floor_pop, "close_btn")},
            {"floor_pop name_text", inPop(*s.floor_pop, "name_text")},
            {"floor_pop card", inPop(*s.floor_pop, "card")},
            {"result_pop card", inPop(*s.result_pop, "card")},
            {"result_pop tw_btn", inPop(*s.result_pop, "tw_btn")},
            {"result_pop close_btn", inPop(*s.result_pop, "close_btn")},
            {"fever countdown", inScene(*s.chara_field, "feverYokoku_board/_in/time_text")},
            {"fever board", inScene(*s.chara_field, "feverYokoku_board/_in/board")},
            {"fever ready board", inScene(*s.chara_field, "feverYokoku_board/ready/board")},
            {"fever switch handle", inScene(*s.chara_field, "fever_btn/pull/handle")},
        };
        for (const auto& [name, r] : controls) {
            // An empty box would pass the overlap check without showing anything about the layout,
            // so each control must have a size first.
            EXPECT_FALSE(r.empty()) << name;
            EXPECT_FALSE(overlaps(r, panel)) << name << " at " << show(r) << " under the panel at " << show(panel);
        }
        // The result card and its ad area stay on the stage below the info bar.
        EXPECT_GE(inPop(*s.result_pop, "card").y, 100);
        EXPECT_LE(inPop(*s.result_pop, "dummy_ad").bottom(), 960);
    }
}

TEST(NewsOverControls, TheOpenPanelChangesNoPixelOfTheFeverCountdown) {
    GameHarness h(onProfile(kProfiles[0]));
    GameScene& s = h.startedGame();
    h.frames(8);
    ASSERT_TRUE(s.news_btn->visible);
    ASSERT_EQ(s.news_btn->currentFrame(), 7);
    auto& countdown = s.chara_field->require<TextField>("feverYokoku_board/_in/time_text");
    ASSERT_FALSE(countdown.text().empty());
    // Uses EXPECT and not ASSERT because the lambda returns an image, and a fatal assertion can
    // only be used where the function returns void.
    auto shot = [&] {
        auto png = h.platform().screenshotPng();
        EXPECT_TRUE(png) << png.error();
        auto img = PngDecoder::decode(png.value());
        EXPECT_TRUE(img) << img.error();
        return img.value();
    };
    const RgbaImage withPanel = shot();
    // Hidden by hand with no frame between the two pictures. A frame could advance the countdown's
    // digits, and its step would show the panel again.
    s.news_btn->visible = false;
    const RgbaImage without = shot();
    s.news_btn->visible = true;
    // On the 640 x 960 desktop a stage unit is a pixel.
    const Rect r = countdown.boundsIn(nullptr);
    // differing compares the two pictures with each other. inked compares the first picture with
    // the box's top left pixel, taken as background, so that a box with no digits drawn cannot
    // pass. Both look at three colour bytes and leave alpha out.
    int inked = 0, differing = 0;
    for (int y = int(r.y); y < int(r.bottom()); ++y)
        for (int x = int(r.x); x < int(r.right()); ++x) {
            const std::uint8_t* a = withPanel.at(x, y);
            const std::uint8_t* b = without.at(x, y);
            if (!std::equal(a, a + 3, b)) ++differing;
            if (!std::equal(a, a + 3, withPanel.at(int(r.x), int(r.y)))) ++inked;
        }
    EXPECT_EQ(differing, 0) << "the countdown at " << show(r);
    EXPECT_GT(inked, 0) << "the countdown's digits are drawn";
    // The panel itself is in the picture: its strip differs from what lies under it.
    const Rect panel = s.news_btn->require<DisplayObject>("_panel/msg_text").boundsIn(nullptr);
    // If hiding the panel changed nothing here either, the zero difference at the countdown would
    // prove nothing.
    const std::uint8_t* a = withPanel.at(int(panel.x) + 2, int(panel.y) + 2);
    const std::uint8_t* b = without.at(int(panel.x) + 2, int(panel.y) + 2);
    EXPECT_FALSE(std::equal(a, a + 3, b));
}

// Folded, the panel leaves its pull tab in view at the stage's left edge, over the list. Wherever
// the list is scrolled, on any display, no text of a floor or of its button passes under the tab.
TEST(NewsFolded, TheTabCoversNoFloorTextWhereverTheListStands) {
    struct Case {
        const char* device;
        int w, h;
    } cases[] = {{"desktop", 640, 960}, {"desktop", 1920, 1080}, {"android", 1080, 1920}, {"ios", 1536, 2048}, {"android", 1440, 3200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        // All 13 floors are open and the switch is stored as 0, so the panel is already folded at
        // the start and one frame is enough to show it.
        GameHarness::Options o = player(5000, 0, IntArray{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        o.device = c.device;
        o.width = c.w;
        o.height = c.h;
        GameHarness h(o);
        GameScene& s = h.startedGame();
        h.frames(1);
        ASSERT_TRUE(s.news_btn->visible);
        ASSERT_EQ(s.news_btn->currentFrame(), 1);  // folded
        // The tab: what of the folded panel lies on the stage (beside it, the side covers hide it).
        const Rect tab = s.news_btn->boundsIn(nullptr).intersected({0, double(s.stdY), 640, double(s.displaynHeight)});
        ASSERT_FALSE(tab.empty());
        int overlaps = 0;
        // Both ends are included. On the 640 x 960 desktop the list runs from 100 down to -2080,
        // which makes 437 positions in steps of 5.
        for (double y = s.list.MAX_Y; y >= s.list.MIN_Y; y -= 5) {
            s.chara_field->y = y;
            // Moving the tap field, the list's first object, places nothing else by itself;
            // relocate() puts the floors and buttons after it, so their boxes are right without
            // running a frame.
            s.list.yScroll->relocate();
            for (std::int32_t f = 0; f < GameScene::FLOOR_NUM_MAX; ++f) {
                for (const Container* holder :
                     {static_cast<const Container*>(s.floorArray[f]), static_cast<const Container*>(s.floorBtnArray[f])}) {
                    for (const auto& child : holder->children()) {
                        const auto* text = dynamic_cast<const TextField*>(child.get());
                        // Only the text's own visible flag is asked, not that of the floor or
                        // button holding it, so a holder hidden for being out of view is still
                        // measured.
                        if (!text || !text->visible || text->text().empty()) continue;
                        if (tab.intersected(text->boundsIn(nullptr)).empty()) continue;
                        // One badly placed text would overlap at many list positions in a row. The
                        // first three on each display are described, and the rest are only
                        // counted.
                        if (++overlaps <= 3)
                            ADD_FAILURE() << text->name << " \"" << text->text() << "\" of floor " << f << " under the tab, the list at "
                                          << y;
                    }
                }
            }
        }
        EXPECT_EQ(overlaps, 0);
    }
}

}  // namespace
}  // namespace pelmo
