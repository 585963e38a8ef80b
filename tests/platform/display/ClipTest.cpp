#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Clip.h"
#include "platform/display/Stage.h"

namespace pelmo {
namespace {

TEST(Clip, PlaysOnAndWrapsToFrameOne) {
    Stage stage;
    auto& clip = stage.add(std::make_unique<Clip>(3));
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        stage.tick();
        seen.push_back(clip.currentFrame());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 1, 2, 3}));
}

TEST(Clip, FrameScriptsRunOnceEachTimeTheFrameIsReached) {
    Stage stage;
    auto& clip = stage.add(std::make_unique<Clip>(4));
    int hits = 0;
    clip.addFrameScript(3, [&] { ++hits; });
    for (int i = 0; i < 8; ++i) stage.tick();  // 2 3 4 1 2 3 4 1: frame 3 twice
    EXPECT_EQ(hits, 2);
    clip.gotoAndStop(3);
    EXPECT_EQ(hits, 3);
    clip.gotoAndStop(3);  // already there: not reached again
    EXPECT_EQ(hits, 3);
    stage.tick();  // stopped
    EXPECT_EQ(hits, 3);
    clip.gotoAndPlay(2);
    stage.tick();
    EXPECT_EQ(hits, 4);
}

TEST(Clip, DataActionsStopAndHide) {
    Stage stage;
    auto& mark = stage.add(std::make_unique<Clip>(5));
    mark.setFrameAction(1, FrameAction::HideAndStop);
    mark.setFrameAction(3, FrameAction::Stop);
    mark.enterCurrentFrame();
    EXPECT_FALSE(mark.visible);
    EXPECT_FALSE(mark.isPlaying());

    // Shown and played on from frame 2: rests on 3.
    mark.visible = true;
    mark.gotoAndPlay(2);
    stage.tick();
    EXPECT_EQ(mark.currentFrame(), 3);
    EXPECT_FALSE(mark.isPlaying());
    // Played on from the frame after the resting frame: plays its way out and hides at 1.
    mark.gotoAndPlay(4);
    stage.tick();
    stage.tick();
    EXPECT_EQ(mark.currentFrame(), 1);
    EXPECT_FALSE(mark.visible);
    EXPECT_FALSE(mark.isPlaying());
}

TEST(Clip, ScriptMayReplaceItselfOrRemoveItsClip) {
    Stage stage;
    auto& clip = stage.add(std::make_unique<Clip>(2));
    int first = 0, second = 0;
    clip.addFrameScript(2, [&] {
        ++first;
        clip.addFrameScript(2, [&] { ++second; });
    });
    stage.tick();
    stage.tick();
    stage.tick();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    auto& doomed = stage.add(std::make_unique<Clip>(2));
    doomed.addFrameScript(2, [&] { stage.removeChild(doomed); });  // destroys itself mid-script
    stage.tick();
    EXPECT_EQ(stage.numChildren(), 1);
}

TEST(Clip, TracksSetChildrenOnKeyframesTweensAndJumps) {
    Stage stage;
    auto& clip = stage.add(std::make_unique<Clip>(10));
    auto child = std::make_unique<Clip>(5);
    child->name = "part";
    Clip& part = clip.add(std::move(child));
    ChildTrack track{"part", {}};
    ChildKey k1;
    k1.frame = 1;
    k1.x = 0;
    k1.tween = true;
    ChildKey k5;
    k5.frame = 5;
    k5.x = 100;
    k5.visible = false;
    k5.childFrame = 4;
    track.keys = {k5, k1};  // out of order on purpose
    clip.setTracks({track});

    clip.gotoAndStop(3);  // a jump inside the tween
    EXPECT_DOUBLE_EQ(part.x, 50);
    part.x = 7;  // code may move it between keyframes...
    clip.play();
    stage.tick();  // frame 4, still tweening
    EXPECT_DOUBLE_EQ(part.x, 75);
    stage.tick();  // frame 5: the key
    EXPECT_DOUBLE_EQ(part.x, 100);
    EXPECT_FALSE(part.visible);
    EXPECT_EQ(part.currentFrame(), 4);
    EXPECT_FALSE(part.isPlaying());
    part.x = 33;  // ...and keeps it where no key or tween speaks
    stage.tick();
    EXPECT_DOUBLE_EQ(part.x, 33);
}

TEST(Stage, TickOrderClipsThenHandlersInRegistrationOrder) {
    Stage stage;
    auto& clip = stage.add(std::make_unique<Clip>(3));
    std::vector<std::string> log;
    clip.addFrameScript(2, [&] { log.push_back("clip"); });
    FrameHandlerId late = 0;
    stage.addFrameHandler([&] {
        log.push_back("first");
        if (!late) late = stage.addFrameHandler([&] { log.push_back("late"); });
    });
    FrameHandlerId second = stage.addFrameHandler([&] { log.push_back("second"); });
    stage.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"clip", "first", "second"}));  // "late" waits a tick
    log.clear();
    stage.removeFrameHandler(second);
    stage.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST(Stage, HandlerRemovingItselfDuringTick) {
    Stage stage;
    int runs = 0;
    FrameHandlerId id = 0;
    id = stage.addFrameHandler([&] {
        ++runs;
        stage.removeFrameHandler(id);
    });
    stage.tick();
    stage.tick();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(stage.hasFrameHandler(id));
}

TEST(Stage, ClipsOffTheStageDoNotAdvance) {
    Stage stage;
    Clip loose(5);
    stage.tick();
    EXPECT_EQ(loose.currentFrame(), 1);

    // One taken off the stage by an earlier clip's frame script, and kept, stays where it was.
    auto& first = stage.add(std::make_unique<Clip>(3));
    auto& box = stage.add(std::make_unique<Container>());
    Clip& second = box.add(std::make_unique<Clip>(5));
    std::unique_ptr<DisplayObject> kept;
    first.addFrameScript(2, [&] { kept = stage.removeChild(box); });
    stage.tick();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(first.currentFrame(), 2);
    EXPECT_EQ(second.currentFrame(), 1);
    // Put back, it plays on with the next tick.
    stage.addChild(std::move(kept));
    stage.tick();
    EXPECT_EQ(second.currentFrame(), 2);
}

// Between ticks the tree gains clips (directly, deep inside a container on the stage, or with a
// subtree built off it), loses them and reorders them: each tick advances the clips the tree holds
// then, in the tree's order, whether or not it changed since the tick before.
TEST(Stage, EachTickAdvancesTheClipsTheTreeHoldsThenInItsOrder) {
    Stage stage;
    std::vector<std::string> log;
    auto logging = [&](const std::string& name) {
        auto clip = std::make_unique<Clip>(2);
        clip->name = name;
        Clip* c = clip.get();
        clip->addFrameScript(1, [&log, c] { log.push_back(c->name); });
        clip->addFrameScript(2, [&log, c] { log.push_back(c->name); });
        return clip;
    };
    auto ticked = [&] {
        log.clear();
        stage.tick();
        return log;
    };
    Clip& a = stage.add(logging("a"));
    auto& box = stage.add(std::make_unique<Container>());
    EXPECT_EQ(ticked(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ticked(), (std::vector<std::string>{"a"}));

    box.add(logging("b"));
    EXPECT_EQ(ticked(), (std::vector<std::string>{"a", "b"}));
    auto built = std::make_unique<Container>();
    built->add(std::make_unique<Container>()).name = "inner";
    built->getChildByName("inner")->asContainer()->add(logging("c"));
    stage.add(std::move(built));
    EXPECT_EQ(ticked(), (std::vector<std::string>{"a", "b", "c"}));

    stage.raise(a);
    EXPECT_EQ(ticked(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(ticked(), (std::vector<std::string>{"b", "c", "a"}));
    stage.addChildAt(logging("d"), 0);
    EXPECT_EQ(ticked(), (std::vector<std::string>{"d", "b", "c", "a"}));

    stage.removeChild(box);  // b goes, and is destroyed
    EXPECT_EQ(ticked(), (std::vector<std::string>{"d", "c", "a"}));
    auto kept = stage.removeChild(a);
    EXPECT_EQ(ticked(), (std::vector<std::string>{"d", "c"}));
    stage.addChild(std::move(kept));
    EXPECT_EQ(ticked(), (std::vector<std::string>{"d", "c", "a"}));
}

TEST(Clip, SentPlayingByItsParentsKeyframeItShowsThatFrameInTheSameTick) {
    Stage stage;
    auto& parent = stage.add(std::make_unique<Clip>(4));
    auto child = std::make_unique<Clip>(8);
    child->name = "mark";
    Clip& mark = parent.add(std::move(child));
    mark.stop();
    ChildTrack track{"mark", {}};
    ChildKey k;
    k.frame = 2;
    k.childFrame = 3;
    k.childPlay = true;
    track.keys = {k};
    parent.setTracks({track});
    stage.tick();  // the parent reaches frame 2 and sends the mark to 3, playing
    EXPECT_EQ(mark.currentFrame(), 3);
    stage.tick();
    EXPECT_EQ(mark.currentFrame(), 4);
}

}  // namespace
}  // namespace pelmo
