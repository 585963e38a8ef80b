#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace pelmo {
namespace {

// A stage with a screen holding a button (a container with a picture) over a background picture.
struct Scene {
    Stage stage;
    Container* screen;
    Container* button;
    std::vector<std::string> log;

    Scene() {
        auto s = std::make_unique<Container>();
        s->name = "screen";
        screen = &stage.add(std::move(s));
        screen->add(std::make_unique<Bitmap>(Picture::solid("bg", 640, 960, 0xffffff)));
        auto b = std::make_unique<Container>();
        b->name = "button";
        b->x = 100;
        b->y = 100;
        b->add(std::make_unique<Bitmap>(Picture::solid("face", 50, 40, 0xff0000)));
        button = &screen->add(std::move(b));
    }

    void listen(DisplayObject& o, const std::string& tag) {
        for (PointerType t : {PointerType::Press, PointerType::Release, PointerType::Move, PointerType::Over, PointerType::Out}) {
            o.on(t, [this, tag, t](PointerEvent& e) {
                static const char* names[] = {"press", "release", "move", "over", "out"};
                log.push_back(tag + ":" + names[int(t)] + "@" + (e.target ? e.target->name : "-"));
            });
        }
    }
};

TEST(Pointer, TopmostTargetAndPicturesCountForTheirContainer) {
    Scene s;
    EXPECT_EQ(s.stage.targetAt({110, 110}), s.button);
    EXPECT_EQ(s.stage.targetAt({10, 10}), s.screen);  // the background picture belongs to the screen
    EXPECT_EQ(s.stage.targetAt({-10, -10}), &s.stage);
    s.button->visible = false;
    EXPECT_EQ(s.stage.targetAt({110, 110}), s.screen);
    // A picture placed on the stage itself takes the pointer for the stage, over what lies beneath.
    s.stage.add(std::make_unique<Bitmap>(Picture::solid("veil", 20, 20, 0)));
    EXPECT_EQ(s.stage.targetAt({10, 10}), &s.stage);
    EXPECT_EQ(s.stage.targetAt({30, 30}), s.screen);
}

// A rectangle holds its left and top edges, not its right and bottom ones: of two objects side by
// side only one takes a press on their shared edge, and a cover lying just off the stage's left
// (as the screens' off-stage covers do) takes no press at x = 0.
TEST(Pointer, RightAndBottomEdgesBelongToTheNeighbour) {
    Scene s;
    auto cover = std::make_unique<Container>();
    cover->name = "cover";
    cover->x = -640;
    cover->add(std::make_unique<Bitmap>(Picture::solid("black", 640, 960, 0)));
    s.stage.add(std::move(cover));
    struct Case {
        Point at;
        const char* hit;
    } cases[] = {
        {{100, 100}, "button"},                              // its top-left corner
        {{149.9, 139.9}, "button"}, {{150, 110}, "screen"},  // its right edge
        {{110, 140}, "screen"},                              // its bottom edge
        {{0, 500}, "screen"},                                // the cover's right edge
        {{-0.1, 500}, "cover"},
    };
    for (const auto& c : cases) EXPECT_EQ(s.stage.targetAt(c.at)->name, c.hit) << c.at.x << ", " << c.at.y;
}

// A press aimed at an object goes to the middle of what a player sees of it on the stage.
TEST(Pointer, PressPointIsTheCentreOfThePartOnTheStage) {
    Stage stage;
    struct Case {
        const char* what;
        Rect bounds;
        Point expected;
    } cases[] = {
        {"wholly on the stage", {100, 200, 50, 40}, {125, 220}},
        {"a panel folded off the left", {-600, 100, 700, 200}, {50, 200}},
        {"a picture parked below the bottom", {200, 900, 100, 300}, {250, 930}},
        {"larger than the stage", {-100, -100, 840, 1160}, {320, 480}},
        {"wholly off the stage", {-300, 0, 200, 100}, {-200, 50}},
        {"touching the stage's right edge only", {640, 0, 100, 100}, {690, 50}},
    };
    for (const auto& c : cases) {
        const Point p = stage.pressPoint(c.bounds);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.what;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.what;
    }
}

// A press aimed at an object goes to the middle of the part of it a press reaches: not to the
// middle of bounds that a strip of pictures drags far off the stage, nor onto what covers it.
TEST(Pointer, PressPointOfAnObjectIsTheMiddleOfWhatAPressReaches) {
    Stage stage;
    Container& screen = stage.add(std::make_unique<Container>());
    screen.add(std::make_unique<Bitmap>(Picture::solid("bg", 640, 960, 0xffffff)));
    auto box = [&](Container& in, const char* name, Rect r) -> Container& {
        auto c = std::make_unique<Container>();
        c->name = name;
        c->x = r.x;
        c->y = r.y;
        c->add(std::make_unique<Bitmap>(Picture::solid(std::string(name) + "_face", r.width, r.height, 0x808080)));
        return in.add(std::move(c));
    };
    // An icon whose clip holds every item's picture in a strip to its right, off the stage, while
    // the next icon lies right beside it on top.
    Container& icon = box(screen, "icon", {100, 300, 100, 100});
    auto& strip = icon.add(std::make_unique<Bitmap>(Picture::solid("strip", 4000, 100, 0x808080)));
    strip.x = 1000;
    box(screen, "neighbour", {220, 300, 100, 100});
    // A panel whose left part lies under a cover.
    Container& panel = box(screen, "panel", {0, 500, 400, 100});
    box(screen, "cover", {0, 480, 200, 140});
    // A button made of two pieces with a hole in the middle, and a hidden one.
    Container& pair = box(screen, "pair", {0, 700, 100, 50});
    pair.add(std::make_unique<Bitmap>(Picture::solid("right", 100, 50, 0x808080))).x = 300;
    Container& hidden = box(screen, "hidden", {400, 700, 100, 50});
    hidden.visible = false;
    // A picture is pressed through its container, where it lies.
    Container& holder = box(screen, "holder", {500, 100, 100, 100});
    auto& picture = holder.add(std::make_unique<Bitmap>(Picture::solid("small", 20, 20, 0)));
    picture.x = 60;
    picture.y = 10;

    struct Case {
        const char* what;
        const DisplayObject* object;
        Point near;
        double within;
    } cases[] = {
        {"an icon with a strip off the stage", &icon, {150, 350}, 2},  {"a panel half under a cover", &panel, {300, 550}, 3},
        {"two pieces: a point on one of them", &pair, {100, 725}, 60}, {"a hidden button: its bounds' middle", &hidden, {450, 725}, 0},
        {"a picture inside its button", &picture, {570, 120}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Point p = stage.pressPoint(*c.object);
        EXPECT_NEAR(p.x, c.near.x, c.within);
        EXPECT_NEAR(p.y, c.near.y, c.within);
        if (c.object != &hidden) {
            DisplayObject* target = stage.targetAt(p);
            const DisplayObject* want = c.object == &picture ? &holder : c.object;
            EXPECT_EQ(target, want) << target->name;
        }
    }
}

// The wheel reaches the object under the pointer and bubbles to its ancestors with its distance.
TEST(Pointer, WheelBubblesWithItsDistance) {
    Scene s;
    std::vector<std::string> heard;
    for (DisplayObject* o : {static_cast<DisplayObject*>(s.button), static_cast<DisplayObject*>(s.screen)})
        o->on(PointerType::Wheel,
              [&heard, o](PointerEvent& e) { heard.push_back(o->name + ":" + std::to_string(int(e.wheelY)) + "@" + e.target->name); });
    s.stage.pointerWheel({110, 110}, 64);
    s.stage.pointerWheel({300, 500}, -32);
    EXPECT_EQ(heard, (std::vector<std::string>{"button:64@button", "screen:64@button", "screen:-32@screen"}));
}

TEST(Pointer, MouseFlags) {
    Scene s;
    auto label = std::make_unique<TextField>(50, 20);
    label->name = "label";
    TextField& text = s.button->add(std::move(label));
    EXPECT_EQ(s.stage.targetAt({105, 105}), &text);
    s.button->mouseChildren = false;
    EXPECT_EQ(s.stage.targetAt({105, 105}), s.button);  // hit as a whole
    s.button->mouseEnabled = false;
    EXPECT_EQ(s.stage.targetAt({105, 105}), s.screen);  // passes through to what lies beneath
    s.button->mouseChildren = true;
    EXPECT_EQ(s.stage.targetAt({105, 105}), &text);  // children still take it
    text.mouseEnabled = false;
    EXPECT_EQ(s.stage.targetAt({105, 105}), s.screen);  // the button's picture does not take it for a disabled button
}

TEST(Pointer, BubblesToAncestorsAndStageWithLocalPositions) {
    Scene s;
    s.button->scaleX = s.button->scaleY = 2;
    std::vector<Point> locals;
    std::vector<std::string> order;
    std::vector<DisplayObject*> stageTargets;
    s.button->on(PointerType::Press, [&](PointerEvent& e) {
        order.push_back("button");
        locals.push_back(e.local);
    });
    s.screen->on(PointerType::Press, [&](PointerEvent& e) {
        order.push_back("screen");
        locals.push_back(e.local);
    });
    s.stage.on(PointerType::Press, [&](PointerEvent& e) {
        order.push_back("stage");
        stageTargets.push_back(e.target);
    });
    s.stage.pointerPress({120, 130});
    EXPECT_EQ(order, (std::vector<std::string>{"button", "screen", "stage"}));
    ASSERT_EQ(locals.size(), 2u);
    EXPECT_DOUBLE_EQ(locals[0].x, 10);  // (120 - 100) / 2
    EXPECT_DOUBLE_EQ(locals[0].y, 15);
    EXPECT_DOUBLE_EQ(locals[1].x, 120);

    order.clear();
    s.stage.pointerPress({-5, -5});  // nothing but the stage
    EXPECT_EQ(order, (std::vector<std::string>{"stage"}));
    EXPECT_EQ(stageTargets, (std::vector<DisplayObject*>{s.button, &s.stage}));
}

TEST(Pointer, OverAndOutFollowThePointer) {
    Scene s;
    s.listen(*s.button, "button");
    s.listen(*s.screen, "screen");
    s.stage.pointerMove({10, 10});
    EXPECT_EQ(s.log, (std::vector<std::string>{"screen:over@screen", "screen:move@screen"}));
    s.log.clear();
    s.stage.pointerMove({110, 110});
    EXPECT_EQ(s.log, (std::vector<std::string>{"button:over@button", "button:move@button", "screen:move@button"}));
    s.log.clear();
    s.stage.pointerMove({-50, -50});
    EXPECT_EQ(s.log, (std::vector<std::string>{"button:out@-", "screen:out@-"}));
}

// The screens draw well beyond the stage's edges (covers, backgrounds), so the pointer is over
// them wherever it goes; beyond the shown area, or out of the window, it has left them all the same.
TEST(Pointer, BeyondTheShownAreaOrOutOfTheWindowThePointerHasLeftEverything) {
    Scene s;
    DisplayObject& far = s.screen->addChildAt(std::make_unique<Bitmap>(Picture::solid("far", 8000, 4000, 0x3b2314)), 0);
    far.x = -4000;
    far.y = -1000;
    s.listen(*s.button, "button");
    s.listen(*s.screen, "screen");
    std::vector<std::string> stageHeard;
    for (PointerType t : {PointerType::Press, PointerType::Move, PointerType::Release})
        s.stage.on(t, [&](PointerEvent& e) { stageHeard.push_back(e.target ? e.target->name : "-"); });
    s.stage.pointerPress({110, 110});
    s.log.clear();
    struct Case {
        Point at;
        const char* where;
    } beyond[] = {
        {{-3000, 110}, "far left"}, {{110, -5}, "just above"}, {{640, 110}, "on the right edge"}, {{110, 960}, "on the bottom edge"}};
    for (const Case& c : beyond) {
        SCOPED_TRACE(c.where);
        s.stage.pointerMove({110, 110});
        s.log.clear();
        stageHeard.clear();
        s.stage.pointerMove(c.at);
        // Both hear out, innermost first, and neither hears the move; the stage hears it as its own.
        EXPECT_EQ(s.log, (std::vector<std::string>{"button:out@-", "screen:out@-"}));
        EXPECT_EQ(stageHeard, (std::vector<std::string>{"stage"}));
        EXPECT_TRUE(s.stage.pointerDown());
    }
    // Back over the button, still held: over again. A release out there reaches the stage alone.
    s.stage.pointerMove({110, 110});
    s.log.clear();
    s.stage.pointerRelease({-3000, 110});
    EXPECT_EQ(s.log, (std::vector<std::string>{"button:out@-", "screen:out@-"}));
    EXPECT_FALSE(s.stage.pointerDown());

    // A wider shown area (a wide window's margins) is still the stage's.
    s.stage.setShownArea({-320, 0, 1280, 960});
    s.log.clear();
    s.stage.pointerMove({-100, 110});
    EXPECT_EQ(s.log, (std::vector<std::string>{"screen:over@screen", "screen:move@screen"}));

    // Out of the window: out for everything the pointer was over, at its last place.
    s.stage.pointerMove({110, 110});
    s.log.clear();
    std::vector<Point> outAt;
    s.screen->on(PointerType::Out, [&](PointerEvent& e) { outAt.push_back(e.stage); });
    s.stage.pointerLeave();
    EXPECT_EQ(s.log, (std::vector<std::string>{"button:out@-", "screen:out@-"}));
    ASSERT_EQ(outAt.size(), 1u);
    EXPECT_DOUBLE_EQ(outAt[0].y, 110);
    s.log.clear();
    s.stage.pointerLeave();  // already out: nothing more
    EXPECT_TRUE(s.log.empty());
}

TEST(Pointer, ListenerMayRemoveItsPopupDuringDispatch) {
    Scene s;
    int screenHeard = 0;
    DisplayObject* screenSaw = &s.stage;
    s.screen->on(PointerType::Release, [&](PointerEvent& e) {
        ++screenHeard;
        screenSaw = e.target;
    });
    s.button->on(PointerType::Release, [&](PointerEvent&) { s.screen->removeChild(*s.button); });  // destroyed
    s.stage.pointerPress({110, 110});
    s.stage.pointerRelease({110, 110});
    EXPECT_EQ(screenHeard, 1);      // the event still reached the ancestors
    EXPECT_EQ(screenSaw, nullptr);  // with no target rather than the freed one
    EXPECT_EQ(s.screen->getChildByName("button"), nullptr);
}

TEST(Pointer, TargetDestroyedByAnOutListenerIsNoTargetForTheOverListeners) {
    Scene s;
    auto o = std::make_unique<Container>();
    o->name = "other";
    o->x = o->y = 300;
    o->add(std::make_unique<Bitmap>(Picture::solid("face", 50, 50, 0x00ff00)));
    Container& other = s.stage.add(std::move(o));
    s.stage.pointerMove({310, 310});
    other.on(PointerType::Out, [&](PointerEvent&) { s.screen->removeChild(*s.button); });  // the new target
    std::vector<DisplayObject*> overTargets, moveTargets;
    s.screen->on(PointerType::Over, [&](PointerEvent& e) { overTargets.push_back(e.target); });
    s.screen->on(PointerType::Move, [&](PointerEvent& e) { moveTargets.push_back(e.target); });
    s.stage.pointerMove({110, 110});
    EXPECT_EQ(overTargets, (std::vector<DisplayObject*>{nullptr}));
    EXPECT_EQ(moveTargets, (std::vector<DisplayObject*>{s.screen}));  // found again once the tree changed
}

TEST(Pointer, AnOverListenerThatChangesTheTreeRedirectsTheEvent) {
    Scene s;
    Container* cover = nullptr;
    s.button->on(PointerType::Over, [&](PointerEvent&) {
        auto c = std::make_unique<Container>();
        c->name = "cover";
        c->add(std::make_unique<Bitmap>(Picture::solid("veil", 640, 960, 0)));
        cover = &s.stage.add(std::move(c));
    });
    int buttonPresses = 0;
    std::vector<DisplayObject*> coverTargets;
    s.button->on(PointerType::Press, [&](PointerEvent&) { ++buttonPresses; });
    s.stage.on(PointerType::Press, [&](PointerEvent& e) { coverTargets.push_back(e.target); });
    s.stage.pointerPress({110, 110});
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(buttonPresses, 0);
    EXPECT_EQ(coverTargets, (std::vector<DisplayObject*>{cover}));
}

TEST(Pointer, ListenersAddedOrRemovedDuringDispatch) {
    Scene s;
    int a = 0, b = 0, c = 0;
    ListenerId idB = 0;
    s.button->on(PointerType::Press, [&](PointerEvent&) {
        ++a;
        s.button->off(idB);
        for (int i = 0; i < 20; ++i) s.button->on(PointerType::Press, [&](PointerEvent&) { ++c; });  // grows the list
    });
    idB = s.button->on(PointerType::Press, [&](PointerEvent&) { ++b; });
    s.stage.pointerPress({110, 110});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);  // the new ones hear the next event
    s.stage.pointerPress({110, 110});
    EXPECT_EQ(c, 20);
}

TEST(Pointer, StopPropagation) {
    Scene s;
    int screen = 0;
    s.button->on(PointerType::Press, [](PointerEvent& e) { e.stopPropagation(); });
    s.screen->on(PointerType::Press, [&](PointerEvent&) { ++screen; });
    s.stage.pointerPress({110, 110});
    EXPECT_EQ(screen, 0);
}

}  // namespace
}  // namespace pelmo
