/*
 * Tests the opening story popup on its own and then the whole tutorial on the game screen. For the
 * story, StoryFixture starts a headless platform over the small asset folder made by StoryLibrary
 * and puts a StoryHost on its stage; the host owns the OpPop and receives its request to close.
 * For the tutorial, TutoRun starts the full game, either fresh or from a record made by atStep,
 * and follows tutoFlg from step 0 to step 7. Both drive the code with presses and counted frames,
 * so the frame numbers in the tests depend on the clips' timelines and on how many frames were run
 * before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/Main.h"
#include "game/GameScene.h"
#include "screen/OpPop.h"
#include "game/TutoPop.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/library/ClassRegistry.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/core/NumberText.h"
#include "platform/library/Library.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

// A record stopped at tutorial step `step`, the game started from step 3 on.
GameHarness::Options atStep(std::int32_t step) {
    GameHarness::Options o;
    // The start flag has to agree with the step: atStep(1) gives 0 and atStep(4) gives 1, just as
    // the full walk below sees it change on entering step 3. The arrays are all zeros, so a
    // resumed player owns no device yet.
    o.record = {{"initFlg", std::int32_t(1)},
                {"gameStartFlg", std::int32_t(step >= 3 ? 1 : 0)},
                {"tutoFlg", step},
                {"souchiNumArray", IntArray(13, 0)},
                {"floorOpenFlgArray", IntArray(13, 0)},
                {"floorItemBuyFlgArray", IntTable(13, IntArray(3, 0))},
                {"floorItemCheckFlgArray", IntTable(13, IntArray(3, 0))},
                {"mainItemBuyFlgArray", IntArray(4, 0)},
                {"mainItemCheckFlgArray", IntArray(4, 0)}};
    return o;
}

// The story on its own: the headless platform over a library of the story's clips (and the few
// pictures, styles and sounds they take from the game's library), hosted the way a screen hosts it.
class StoryLibrary {
public:
    // The real assets are linked, not copied, and the library folder has to exist before links can
    // be made in it. PELMO_ASSET_DIR must be absolute, because a relative link target would be
    // resolved from the folder holding the link. Any failure throws and fails the test at once.
    StoryLibrary() {
        namespace fs = std::filesystem;
        const fs::path assets = PELMO_ASSET_DIR, root = dir_.path();
        fs::create_directories(root / "library");
        fs::create_symlink(assets / "pictures", root / "pictures");
        fs::create_symlink(assets / "application.xml", root / "application.xml");
        fs::create_symlink(assets / "library" / "tuto.json", root / "library" / "tuto.json");
        fs::create_symlink(assets / "library" / "sounds.json", root / "library" / "sounds.json");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a platform reads it. A style or picture that the story's clips newly
        // take from the base library must be added here too.
        std::ofstream(root / "library" / "base.json") << R"({
  "styles": {"title": {"size": 34, "bold": true, "align": "center"}, "body": {"size": 22}, "small": {"size": 18}},
  "pictures": {"IMG_CloseBtnUp": {"svg": "pictures/app/close_btn_up.svg"}}
})";
    }
    const std::string& path() const { return dir_.path(); }

private:
    test::TempFolder dir_;
};

class StoryHost : public Clip, public OpPopOwner {
public:
    // The two volumes differ on purpose: the sound log shows the volume of each play, so a test
    // can tell that a click used 0.5 and the story's own sound 1.
    StoryHost(Platform& p, std::int32_t mode) : sounds_(p.sound()) {
        levels_.clickSoundTransform.volume = 0.5;
        levels_.soundTransform100.volume = 1;
        // The popup is filled from the library before init, then handed to the host as a child.
        // From there the host owns it and op_pop only points at it. The tests use mode 0 for the
        // game screen and mode 1 for the data screen.
        auto pop = std::make_unique<OpPop>(*this);
        p.library().populate(*pop, "OpPop");
        pop->init();
        op_pop = &add(std::move(pop));
        op_pop->_set(mode);
    }
    const GameSounds sounds_;
    SoundLevels levels_;
    const GameSounds& sounds() const override { return sounds_; }
    const SoundLevels& levels() const override { return levels_; }
    OpPop* op_pop = nullptr;
    // Counts the popup's requests to its owner, so a test can tell a press that asked for closing
    // from one that did nothing.
    int closes = 0;

    void openOpPop() {
        op_pop->x = 0;
        op_pop->y = 0;
        op_pop->_open();
    }
    // The popup calls this through OpPopOwner when a closing button is pressed. Hiding is left to
    // the owner: it parks the popup far to the right and calls _close, after which stat is 0.
    void closeOpPop() override {
        ++closes;
        op_pop->x = 5000;
        op_pop->_close();
    }
};

struct StoryFixture {
    explicit StoryFixture(std::int32_t mode) {
        HeadlessOptions o;
        o.assetDir = lib.path();
        o.saveDir = save.path();
        o.network = false;
        // The registry stays empty because StoryHost constructs its OpPop itself.
        auto p = HeadlessPlatform::create(o, ClassRegistry{});
        // A constructor cannot use ASSERT, so the error is thrown and GoogleTest reports it as a
        // failure of the test.
        if (!p) throw std::runtime_error(p.error());
        platform = std::move(p.value());
        host = &platform->stage().add(std::make_unique<StoryHost>(*platform, mode));
        pop = host->op_pop;
    }
    // Takes the host off the stage while the platform it was built from is still complete.
    ~StoryFixture() { platform->stage().removeChild(*host); }
    void frames(int n) { platform->frames(n); }
    // Presses the middle of the object's bounds: x 100 with width 40 gives 120. It does not look
    // at visibility, so a test can also press the place of a hidden button.
    void tap(DisplayObject& o) {
        Rect b = o.boundsIn(nullptr);
        Point c{b.x + b.width / 2, b.y + b.height / 2};
        platform->press(c);
        platform->release(c);
    }
    // A press and release on the story's picture, where no button lies.
    void tapStory() {
        platform->press({320, 300});
        platform->release({320, 300});
    }
    // One press for each of the four parts, starting from frame 1. The longest part runs from 57
    // to 138, which is 81 frames, so 100 are enough for any of them and the rest are spent
    // waiting.
    void playToEnd() {
        for (int i = 0; i < 4; ++i) {
            tapStory();
            frames(100);
        }
    }
    std::string soundNames() {
        std::string s;
        for (const SoundPlay& p : platform->soundLog().takePlays()) s += (s.empty() ? "" : " ") + p.name + "@" + shortestNumber(p.volume);
        return s;
    }
    int visibleGrains() const {
        int n = 0;
        for (Clip* t : pop->tsubu) n += t->visible ? 1 : 0;
        return n;
    }
    // Members are destroyed in reverse order, so the platform goes before the two folders it works
    // in.
    StoryLibrary lib;
    test::TempFolder save;
    std::unique_ptr<HeadlessPlatform> platform;
    StoryHost* host = nullptr;
    OpPop* pop = nullptr;
};

TEST(OpeningStory, BuiltHiddenWithItsButtonsAndGrains) {
    StoryFixture f(0);
    EXPECT_FALSE(f.pop->visible);
    EXPECT_EQ(f.pop->stat, 0);
    EXPECT_EQ(f.pop->totalFrames(), OpPop::END_FRAME);
    for (std::int32_t i = 0; i < OpPop::TSUBU_MAX; ++i) EXPECT_EQ(f.pop->tsubu[i]->name, "tsubu" + std::to_string(i));
}

TEST(OpeningStory, EachPartPlaysToItsWaitAndRestsThereUntilAPress) {
    StoryFixture f(0);
    f.host->openOpPop();
    EXPECT_EQ(f.pop->stat, 1);
    EXPECT_TRUE(f.pop->visible);
    EXPECT_EQ(f.pop->currentFrame(), 1);
    EXPECT_TRUE(f.pop->isWaiting());
    f.frames(30);
    EXPECT_EQ(f.pop->currentFrame(), 1);  // the first part waits without a press

    // Each pair is the frame where a part waits and the frame where it comes to rest.
    const std::pair<int, int> parts[] = {{1, 25}, {25, 40}, {40, 57}, {57, 138}};
    for (auto [from, to] : parts) {
        SCOPED_TRACE("from frame " + std::to_string(from));
        ASSERT_EQ(f.pop->currentFrame(), from);
        f.tapStory();
        EXPECT_EQ(f.pop->currentFrame(), from + 1);
        EXPECT_FALSE(f.pop->isWaiting());
        // A press while the part plays changes nothing.
        f.tapStory();
        // The press has already moved one frame on. For the part from 1 to 25 the story is at 2,
        // 22 more frames bring it to 24, and the single frame below reaches 25.
        f.frames(to - from - 2);
        EXPECT_EQ(f.pop->currentFrame(), to - 1);
        EXPECT_FALSE(f.pop->replay_btn->visible);
        EXPECT_FALSE(f.pop->close_btn->visible);
        f.frames(1);
        EXPECT_EQ(f.pop->currentFrame(), to);
        // Runs well past the stop, to show that the story rests there and is not just passing
        // through.
        f.frames(40);
        EXPECT_EQ(f.pop->currentFrame(), to);
    }
    EXPECT_FALSE(f.pop->isWaiting());  // the end is no wait: a press does not start it again
    f.tapStory();
    f.frames(5);
    EXPECT_EQ(f.pop->currentFrame(), OpPop::END_FRAME);
    EXPECT_EQ(f.host->closes, 0);
}

TEST(OpeningStory, OnTheGameScreenOnlyTheEndOffersClosing) {
    StoryFixture f(0);
    f.host->openOpPop();
    EXPECT_FALSE(f.pop->close_btn->visible);
    EXPECT_FALSE(f.pop->close_btn2->visible);
    EXPECT_FALSE(f.pop->replay_btn->visible);
    // Where the buttons will be, a press now only moves the story on.
    f.tap(*f.pop->close_btn2);
    f.platform->press({470, 770});
    f.platform->release({470, 770});
    EXPECT_EQ(f.host->closes, 0);
    f.soundNames();
    // The first press above has already started part one, so the first press in here falls into a
    // playing part and is ignored. Its 100 frames still reach frame 25, and the other three
    // presses lead through 40 and 57 to the end.
    f.playToEnd();
    EXPECT_EQ(f.pop->currentFrame(), OpPop::END_FRAME);
    EXPECT_EQ(f.soundNames(), "JajanSound@1");
    EXPECT_TRUE(f.pop->close_btn->visible);
    EXPECT_FALSE(f.pop->close_btn2->visible);
    EXPECT_TRUE(f.pop->replay_btn->visible);
    EXPECT_EQ(f.pop->replay_btn->x, 170);  // beside the close button, as drawn

    f.tap(*f.pop->close_btn);
    EXPECT_EQ(f.soundNames(), "ClickSound@0.5");
    EXPECT_EQ(f.host->closes, 1);
    EXPECT_EQ(f.pop->stat, 0);
    EXPECT_FALSE(f.pop->visible);
}

TEST(OpeningStory, OnTheDataScreenItClosesAtAWaitAndCentresTheReplayAtTheEnd) {
    {
        StoryFixture f(1);
        f.host->openOpPop();
        EXPECT_TRUE(f.pop->close_btn2->visible);
        f.tapStory();
        // Part one needs only 24 frames after the press, so 30 leave the story resting at its
        // wait.
        f.frames(30);
        ASSERT_EQ(f.pop->currentFrame(), 25);
        f.tap(*f.pop->close_btn2);
        EXPECT_EQ(f.host->closes, 1);
        EXPECT_EQ(f.pop->stat, 0);
        EXPECT_FALSE(f.pop->isWaiting());
        f.frames(30);
        EXPECT_EQ(f.pop->currentFrame(), 25);  // closed means stopped
    }
    {
        StoryFixture f(1);
        f.host->openOpPop();
        f.playToEnd();
        ASSERT_EQ(f.pop->currentFrame(), OpPop::END_FRAME);
        EXPECT_TRUE(f.pop->replay_btn->visible);
        EXPECT_EQ(f.pop->replay_btn->x, 320);
        EXPECT_FALSE(f.pop->close_btn->visible);
        EXPECT_TRUE(f.pop->close_btn2->visible);
        // Replaying keeps the closing cross.
        f.tap(*f.pop->replay_btn);
        EXPECT_TRUE(f.pop->close_btn2->visible);
        EXPECT_EQ(f.pop->currentFrame(), 1);
    }
}

TEST(OpeningStory, EachReplayAddsTheNextGrainUpToTheLast) {
    StoryFixture f(0);
    f.host->openOpPop();
    EXPECT_EQ(f.visibleGrains(), 0);
    // Goes past 24 on purpose, so that the last six replays show the count staying at its limit.
    for (int replay = 1; replay <= 30; ++replay) {
        SCOPED_TRACE("replay " + std::to_string(replay));
        f.playToEnd();
        ASSERT_EQ(f.pop->currentFrame(), OpPop::END_FRAME);
        f.tap(*f.pop->replay_btn);
        // The press that replays is no tap on the story: it rests on frame 1, waiting, buttons hidden.
        EXPECT_EQ(f.pop->currentFrame(), 1);
        EXPECT_TRUE(f.pop->isWaiting());
        EXPECT_FALSE(f.pop->replay_btn->visible);
        EXPECT_FALSE(f.pop->close_btn->visible);
        f.frames(10);
        EXPECT_EQ(f.pop->currentFrame(), 1);
        // Grains appear from index 1 upwards: after replay 3, grains 1 to 3 are visible. Grain 0
        // is never shown, so the highest visible index equals the count.
        const int expected = replay < 24 ? replay : 24;
        EXPECT_EQ(f.pop->tsubuCnt, expected);
        EXPECT_EQ(f.visibleGrains(), expected);
        EXPECT_TRUE(f.pop->tsubu[expected]->visible);
        EXPECT_FALSE(f.pop->tsubu[0]->visible);
    }
}

TEST(OpeningStory, OpeningAgainHidesTheGrainsButTheCountGoesOn) {
    // Mode 1 is needed here, because its cross can close the story on frame 1, where mode 0 offers
    // no way out.
    StoryFixture f(1);
    f.host->openOpPop();
    for (int i = 0; i < 2; ++i) {
        f.playToEnd();
        f.tap(*f.pop->replay_btn);
    }
    ASSERT_EQ(f.visibleGrains(), 2);
    f.tap(*f.pop->close_btn2);
    f.host->openOpPop();
    EXPECT_EQ(f.visibleGrains(), 0);
    EXPECT_EQ(f.pop->currentFrame(), 1);
    f.playToEnd();
    f.tap(*f.pop->replay_btn);
    EXPECT_EQ(f.visibleGrains(), 1);
    // The count was 2 before closing and is not reset, so the next replay makes it 3 and shows
    // grain 3 alone; grains 1 and 2 stay hidden.
    EXPECT_TRUE(f.pop->tsubu[3]->visible);
}

// --- The tutorial on the game screen ---------------------------------------------------------

struct TutoRun {
    // Without options the harness starts as for a new player. The 12 frames bring the app to its
    // game scene, and the pause test below relies on no tutorial pause having been counted by
    // then.
    explicit TutoRun(GameHarness::Options o = {}) : h(std::move(o)) {
        h.frames(12);
        // Borrowed from the running app: after a restart the scene must be fetched again through
        // main().
        scene = h.main().gameScene;
    }
    Main& m() { return h.main(); }
    // Reads the stored record and not the live state, so it shows what the next launch would
    // resume from. The entry must exist and hold a 32-bit integer.
    std::int32_t savedStep() { return std::get<std::int32_t>(*m().state.so.get("tutoFlg")); }
    void storyToEnd() {
        for (int i = 0; i < 4; ++i) {
            h.press(320, 300);
            h.release(320, 300);
            h.frames(100);
        }
    }
    GameHarness h;
    GameScene* scene = nullptr;
};

TEST(Tutorial, ANewPlayerWalksThroughEveryStep) {
    TutoRun r;
    ASSERT_NE(r.scene, nullptr);
    GameScene& s = *r.scene;
    Main& m = r.m();
    ASSERT_EQ(m.state.tutoFlg, TutoStep::FirstPop);

    // Step 0: the first page; the game has not started.
    EXPECT_EQ(s.tuto_pop->stat, 1);
    EXPECT_TRUE(s.tuto_pop->visible);
    EXPECT_EQ(s.tuto_pop->x, 0);
    EXPECT_EQ(s.tuto_pop->currentFrame(), 1);
    EXPECT_EQ(s.gameFlg, 0);
    EXPECT_EQ(m.state.gameStartFlg, 0);
    r.h.soundNames();
    r.h.tap(*s.tuto_pop->close_btn);
    EXPECT_NE(r.h.soundNames().find("ClickSound"), std::string::npos);

    // Step 1: the story, to the story's own track; it cannot be left before its end.
    EXPECT_EQ(m.state.tutoFlg, TutoStep::OpeningStory);
    EXPECT_EQ(r.savedStep(), 1);
    EXPECT_EQ(s.tuto_pop->stat, 0);
    EXPECT_EQ(s.tuto_pop->x, 5000);
    EXPECT_EQ(s.op_pop->stat, 1);
    EXPECT_EQ(s.op_pop->modeFlg, 0);
    EXPECT_EQ(m.mainSoundFlg, Music::Track::Story);
    // The story runs in mode 0 here, where this cross is hidden, so pressing its place must not
    // end the step.
    r.h.tap(*s.op_pop->close_btn2);
    EXPECT_EQ(m.state.tutoFlg, TutoStep::OpeningStory);
    r.storyToEnd();
    ASSERT_EQ(s.op_pop->currentFrame(), OpPop::END_FRAME);
    r.h.tap(*s.op_pop->close_btn);

    // Step 2: the second page, back on the main track.
    EXPECT_EQ(m.state.tutoFlg, TutoStep::SecondPop);
    EXPECT_EQ(s.op_pop->stat, 0);
    EXPECT_EQ(m.mainSoundFlg, Music::Track::Game);
    EXPECT_EQ(s.tuto_pop->stat, 1);
    EXPECT_EQ(s.tuto_pop->currentFrame(), 3);
    EXPECT_EQ(s.gameFlg, 0);
    r.h.tap(*s.tuto_pop->close_btn);

    // Step 3: the game starts; the pointer at the chocolate bounces over frames 2 to 24.
    EXPECT_EQ(m.state.tutoFlg, TutoStep::TapChocolate);
    EXPECT_EQ(r.savedStep(), 3);
    EXPECT_EQ(s.gameFlg, 1);
    EXPECT_EQ(m.state.gameStartFlg, 1);
    EXPECT_EQ(std::get<std::int32_t>(*m.state.so.get("gameStartFlg")), 1);
    EXPECT_EQ(m.state.culcFlg, MainState::CulcStat::Done);  // no offline earnings for this start
    EXPECT_TRUE(s.tuto_mc1->visible);
    EXPECT_FALSE(s.tuto_mc2->visible);
    // Frames 2 to 24 make a round of 23, so 60 frames cover the jump back twice and show that it
    // never lands on frame 1.
    for (int i = 0; i < 60; ++i) {
        r.h.frames(1);
        ASSERT_GE(s.tuto_mc1->currentFrame(), 2);
        ASSERT_LE(s.tuto_mc1->currentFrame(), 24);
        ASSERT_TRUE(s.tuto_mc1->visible);
    }
    // Production alone does not end the step; the next tap with 15 pieces held does.
    m.state.money = 14;
    s.mainTap();
    EXPECT_EQ(m.state.tutoFlg, TutoStep::BuyDevice);  // 14 + 1 = 15 is enough
    EXPECT_FALSE(s.tuto_mc1->visible);
    EXPECT_EQ(s.tuto_mc1->currentFrame(), 1);
    EXPECT_FALSE(s.tuto_mc1->isPlaying());

    // Step 4: the pointer at the floor button, until a device is bought.
    EXPECT_TRUE(s.tuto_mc2->visible);
    r.h.frames(30);
    EXPECT_GE(s.tuto_mc2->currentFrame(), 2);
    EXPECT_TRUE(s.tuto_mc2->visible);
    // No money is set for this purchase: what is held after the tap step has to pay for the first
    // device.
    ASSERT_TRUE(s.lvUpFloor(0));

    // Step 5: a pause of 72 frames of the screen's update, nothing shown.
    EXPECT_EQ(m.state.tutoFlg, TutoStep::Pause);
    EXPECT_FALSE(s.tuto_mc2->visible);
    EXPECT_EQ(s.tuto_mc2->currentFrame(), 1);
    EXPECT_EQ(s.tuto_pop->stat, 0);
    // The counter reaches 72 while the step is still Pause; only the 73rd update moves on to the
    // last page.
    r.h.frames(72);
    EXPECT_EQ(m.state.tutoFlg, TutoStep::Pause);
    EXPECT_EQ(s.tutorial.tutoDispCnt, 72);
    r.h.frames(1);

    // Step 6: the last page, on frame 7.
    EXPECT_EQ(m.state.tutoFlg, TutoStep::LastPop);
    EXPECT_EQ(s.tuto_pop->stat, 1);
    EXPECT_EQ(s.tuto_pop->currentFrame(), 7);
    r.h.tap(*s.tuto_pop->close_btn);

    // Step 7: over, and saved so.
    EXPECT_EQ(m.state.tutoFlg, TutoStep::Finished);
    EXPECT_EQ(r.savedStep(), 7);
    EXPECT_EQ(s.tuto_pop->stat, 0);
    EXPECT_FALSE(s.tuto_mc1->visible);
    EXPECT_FALSE(s.tuto_mc2->visible);
}

TEST(Tutorial, TheTapStepNeedsATapWith15PiecesHeld) {
    TutoRun r(atStep(3));
    GameScene& s = *r.scene;
    Main& m = r.m();
    ASSERT_EQ(m.state.tutoFlg, TutoStep::TapChocolate);
    EXPECT_TRUE(s.tuto_mc1->visible);
    // The tap adds one piece before the check, so 13 becomes 14 and falls one short of 15.
    m.state.money = 13;
    s.mainTap();
    EXPECT_EQ(m.state.tutoFlg, TutoStep::TapChocolate);  // 14 held
    m.state.money = 50;
    r.h.frames(10);
    EXPECT_EQ(m.state.tutoFlg, TutoStep::TapChocolate);  // production and held pieces alone do nothing
    s.mainTap();
    EXPECT_EQ(m.state.tutoFlg, TutoStep::BuyDevice);
}

TEST(Tutorial, TheDeviceStepEndsWithADeviceOnAnyFloor) {
    TutoRun r(atStep(4));
    GameScene& s = *r.scene;
    Main& m = r.m();
    ASSERT_EQ(m.state.tutoFlg, TutoStep::BuyDevice);
    EXPECT_TRUE(s.tuto_mc2->visible);
    // Only a successful purchase ends the step, so the refused attempt comes first and the same
    // call is repeated with enough money.
    m.state.money = 0;
    EXPECT_FALSE(s.lvUpFloor(3));  // refused: the step goes on
    EXPECT_EQ(m.state.tutoFlg, TutoStep::BuyDevice);
    m.state.money = 1e9;
    ASSERT_TRUE(s.lvUpFloor(3));
    EXPECT_EQ(m.state.tutoFlg, TutoStep::Pause);
}

TEST(Tutorial, AStepLeftOpenResumesFromItsStartAtTheNextLaunch) {
    {
        // The story, closed mid-way with the app, starts again from its first part.
        TutoRun r(atStep(1));
        GameScene& s = *r.scene;
        EXPECT_EQ(s.op_pop->stat, 1);
        EXPECT_EQ(s.op_pop->currentFrame(), 1);
        EXPECT_TRUE(s.op_pop->isWaiting());
        EXPECT_EQ(s.gameFlg, 0);
        EXPECT_EQ(r.m().mainSoundFlg, Music::Track::Story);
    }
    {
        // The pause counts from 0 again.
        TutoRun r(atStep(5));
        GameScene& s = *r.scene;
        // Still 0 after the 12 starting frames, which is why exactly 72 more keep the pause. A
        // longer start in TutoRun would shift this count.
        EXPECT_EQ(s.tutorial.tutoDispCnt, 0);
        r.h.frames(72);
        EXPECT_EQ(r.m().state.tutoFlg, TutoStep::Pause);
        r.h.frames(1);
        EXPECT_EQ(r.m().state.tutoFlg, TutoStep::LastPop);
        EXPECT_EQ(s.tuto_pop->currentFrame(), 7);
    }
    {
        // Closing the last page with the app open finishes it for every later launch.
        TutoRun r(atStep(6));
        r.h.tap(*r.scene->tuto_pop->close_btn);
        EXPECT_EQ(r.m().state.tutoFlg, TutoStep::Finished);
        r.h.restart();
        r.h.frames(12);
        // Goes through main() again, since r.scene still points at the scene from before the
        // restart.
        EXPECT_EQ(r.h.main().state.tutoFlg, TutoStep::Finished);
        EXPECT_FALSE(r.h.main().gameScene->tuto_pop->visible);
    }
}

}  // namespace
}  // namespace pelmo
