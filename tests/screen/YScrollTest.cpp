#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "support/AllocationCount.h"
#include "screen/YScroll.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"

namespace pelmo {
namespace {

constexpr std::int32_t MAX_Y = 100;
constexpr std::int32_t MIN_Y = -200;

// A screen like the game's: a background that takes the pointer over y 0 to 900 (below that the
// pointer has left the screen), a 50-pixel-high anchor that takes presses itself, and two followers,
// the second at a fractional position. The scroller runs from a frame handler as the screen's update would.
struct Scene {
    Stage stage;
    Container* screen = nullptr;
    Container* field = nullptr;
    DisplayObject* floor0 = nullptr;
    DisplayObject* floor1 = nullptr;
    std::unique_ptr<YScroll> scroll;
    FrameHandlerId loop = 0;

    explicit Scene(std::int32_t maxY = MAX_Y, std::int32_t minY = MIN_Y) {
        auto s = std::make_unique<Container>();
        s->name = "screen";
        screen = &stage.add(std::move(s));
        screen->add(std::make_unique<Bitmap>(Picture::solid("bg", 640, 900, 0xffffff)));
        auto f = std::make_unique<Container>();
        f->name = "field";
        f->y = maxY;
        f->add(std::make_unique<Bitmap>(Picture::solid("bar", 640, 50, 0x6b3e26)));
        field = &screen->add(std::move(f));
        auto a = std::make_unique<Container>();
        a->name = "floor0";
        a->y = maxY + 500;
        floor0 = &screen->add(std::move(a));
        auto b = std::make_unique<Container>();
        b->name = "floor1";
        b->y = maxY + 680.75;
        floor1 = &screen->add(std::move(b));
        scroll = std::make_unique<YScroll>(std::vector<DisplayObject*>{field, floor0, floor1}, *screen, maxY, minY);
        scroll->_start();
        loop = stage.addFrameHandler([this] { scroll->play_loop(); });
    }

    void press(double y) { stage.pointerPress({320, y}); }
    void move(double y) { stage.pointerMove({320, y}); }
    void release(double y) { stage.pointerRelease({320, y}); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) stage.tick();
    }
    // A finger drawn from `from` through each of `to` and lifted at the last.
    void drag(double from, std::initializer_list<double> to) {
        press(from);
        double last = from;
        for (double y : to) move(last = y);
        release(last);
    }
    // The followers sit at their whole standard positions, shifted with the anchor.
    void expectFollowersInStep() const {
        const double offset = field->y - MAX_Y;
        EXPECT_DOUBLE_EQ(floor0->y, MAX_Y + 500 + offset);
        EXPECT_DOUBLE_EQ(floor1->y, MAX_Y + 680 + offset);  // 680.75 kept as 680
    }
};

// A press and moves on the stage: the anchor follows only once the finger is more than 10 whole
// pixels from where it pressed, and then by the whole distance at once.
TEST(YScroll, TapThresholdCountsWholePixelsFromThePress) {
    struct Case {
        const char* name;
        std::vector<double> moves;  // stage y after a press at 500
        double anchorMoved;
        YScroll::Press mouseDownFlg;
    };
    const Case cases[] = {
        {"10.9 down is a tap", {510.9}, 0, YScroll::Press::Pressed},
        {"10.9 up is a tap", {489.1}, 0, YScroll::Press::Pressed},
        {"10 down is a tap", {510}, 0, YScroll::Press::Pressed},
        {"11 down drags by 11", {511}, 11, YScroll::Press::Dragging},
        {"11 up drags by 11", {489}, -11, YScroll::Press::Dragging},
        {"11.5 drags by 11.5, not by the truncated 11", {511.5}, 11.5, YScroll::Press::Dragging},
        {"small steps within 10 stay a tap", {505, 495, 509, 490.5}, 0, YScroll::Press::Pressed},
        {"steps add up from the press, not per step", {506, 510.9, 511}, 11, YScroll::Press::Dragging},
        {"after the threshold every step follows", {489, 488.5, 470}, -30, YScroll::Press::Dragging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.press(500);
        for (double y : c.moves) s.move(y);
        EXPECT_DOUBLE_EQ(s.field->y, MAX_Y + c.anchorMoved);
        EXPECT_EQ(s.scroll->mouseDownFlg, c.mouseDownFlg);
        if (c.anchorMoved == 0) {
            EXPECT_DOUBLE_EQ(s.floor1->y, MAX_Y + 680.75);  // a tap does not even relocate
        } else {
            s.expectFollowersInStep();
        }
    }
}

// The wheel moves the list at once by its distance, never past a bound by itself, and leaves a
// glide of about as far again; a glide that runs past a bound returns as after a drag. It waits
// while the list is locked, held by the finger or on its way back into bounds.
TEST(YScroll, WheelMovesAsAShortThrowWithinTheBounds) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> before;
        std::vector<double> wheel;  // distances, positive towards the list's end
        double anchorAfterWheel;
        double settled;  // after the glide and any return
    };
    const auto nothing = [](Scene&) {};
    const Case cases[] = {
        {"a notch on moves at once and glides on", nothing, {64}, MAX_Y - 64, MAX_Y - 64 - 58.84},
        {"at the start, back goes nowhere", nothing, {-64}, MAX_Y, MAX_Y},
        {"back past the start stops on it; the glide returns", nothing, {64, -100}, MAX_Y, MAX_Y},
        {"far on stops on the end; the glide returns", nothing, {1000}, MIN_Y, MIN_Y},
        {"a touchpad's small step has no glide", nothing, {0.5, 0.25}, MAX_Y - 0.75, MAX_Y - 0.75},
        {"not while locked", [](Scene& s) { s.scroll->_lock(); }, {64}, MAX_Y, MAX_Y},
        {"not while the finger holds the list", [](Scene& s) { s.press(500); }, {64}, MAX_Y, MAX_Y},
        {"not while the list returns",
         [](Scene& s) {
             s.drag(400, {500});
             s.frames(1);
         },
         {64},
         187.5,
         MAX_Y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.before(s);
        for (double dy : c.wheel) s.stage.pointerWheel({320, 500}, dy);
        EXPECT_NEAR(s.field->y, c.anchorAfterWheel, 1e-9);
        EXPECT_DOUBLE_EQ(s.floor0->y - s.field->y, 500);  // the followers move with the anchor
        if (s.scroll->lockFlg == 1) s.scroll->_unlock();
        if (s.scroll->mouseDownFlg != YScroll::Press::Up) s.release(500);
        s.frames(300);
        EXPECT_NEAR(s.field->y, c.settled, 0.1);
        EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::Free);
        EXPECT_DOUBLE_EQ(s.floor0->y - s.field->y, 500);
    }
    // Over what is not the scroller's, the wheel moves nothing.
    Scene s;
    s.stage.pointerWheel({320, 950}, 64);
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y);
}

TEST(YScroll, TapMovesNothingWhileDragMovesAndGlides) {
    Scene tap;
    tap.drag(500, {504, 497, 510.9});
    tap.frames(30);
    EXPECT_DOUBLE_EQ(tap.field->y, MAX_Y);
    EXPECT_EQ(tap.scroll->mouseDownFlg, YScroll::Press::Up);
    EXPECT_EQ(tap.scroll->loopMovementY, 0);

    Scene drag;
    drag.drag(500, {480, 460});  // 20 up then 20 more
    EXPECT_DOUBLE_EQ(drag.field->y, MAX_Y - 40);
    drag.frames(1);
    EXPECT_DOUBLE_EQ(drag.field->y, MAX_Y - 40 - 19);  // the glide starts at the last step, less 5 %
    EXPECT_EQ(drag.scroll->mouseDownFlg, YScroll::Press::Up);
    drag.expectFollowersInStep();
}

// The glide loses 5 % a frame and stops below 0.1 pixels a frame: from 20 that is after 104 frames
// (20 × 0.95^103 ≈ 0.1016, 20 × 0.95^104 ≈ 0.0966).
TEST(YScroll, GlideDecaysAndStopsBelowATenth) {
    Scene s(MAX_Y, -2000);
    s.drag(600, {500, 480});
    ASSERT_DOUBLE_EQ(s.field->y, MAX_Y - 120);
    double expected = s.field->y;
    double speed = 20;
    for (int frame = 1; frame <= 103; ++frame) {
        s.frames(1);
        speed *= 0.95;
        expected -= speed;
        ASSERT_NEAR(s.field->y, expected, 1e-9) << "frame " << frame;
    }
    EXPECT_GT(s.scroll->loopMovementY, 0.1);
    s.frames(1);
    EXPECT_EQ(s.scroll->loopMovementY, 0);
    EXPECT_NEAR(s.field->y, expected, 1e-9);  // the stopping frame does not move
    s.frames(20);
    EXPECT_NEAR(s.field->y, expected, 1e-9);
    s.expectFollowersInStep();
}

// A finger that stood nearly still before lifting throws nothing, whatever came before.
TEST(YScroll, LastStepUnderOnePixelGivesNoGlide) {
    struct Case {
        double lastStep;  // finger movement of the last drag step, positive up
        bool glides;
    };
    const Case cases[] = {{0.5, false}, {-0.5, false}, {0.99, false}, {1, true}, {-1, true}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("last step " + std::to_string(c.lastStep));
        Scene s;
        s.drag(600, {500, 500 - c.lastStep});  // a long stroke of 100 first, then the last step
        const double atRelease = s.field->y;
        ASSERT_NEAR(atRelease, MAX_Y - 100 - c.lastStep, 1e-9);
        s.frames(40);
        if (c.glides) {
            EXPECT_NE(s.field->y, atRelease);
        } else {
            EXPECT_DOUBLE_EQ(s.field->y, atRelease);
            EXPECT_EQ(s.scroll->movementY, 0);
            EXPECT_FALSE(s.scroll->isScrolling());
        }
    }
}

// A return moves at an eighth of the overshoot found when it began and lands exactly on the bound
// once within 5 pixels of it; the frame that lands ends the return.
TEST(YScroll, ReturnIntoBoundsFrameByFrame) {
    struct Case {
        const char* name;
        double pressY, moveY;
        std::vector<double> anchorPerFrame;
        int endsOnFrame;  // the frame after which zeroFlg is back at Free
    };
    const Case cases[] = {
        {"100 past MAX_Y", 400, 500, {187.5, 175, 162.5, 150, 137.5, 125, 112.5, 100, 100}, 9},
        {"30 past MAX_Y", 400, 430, {126.25, 122.5, 118.75, 115, 111.25, 107.5, 103.75, 100}, 8},
        // Exactly 5 away is not yet close enough to land.
        {"40 past MAX_Y", 400, 440, {135, 130, 125, 120, 115, 110, 105, 100, 100}, 9},
        // Towards MIN_Y the landing test lies 5 pixels beyond the bound: the anchor crosses it first.
        {"100 past MIN_Y", 800, 400, {-287.5, -275, -262.5, -250, -237.5, -225, -212.5, -200, -187.5, -200}, 10},
        {"30 past MIN_Y", 800, 470, {-226.25, -222.5, -218.75, -215, -211.25, -207.5, -203.75, -200, -196.25, -192.5, -200}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.drag(c.pressY, {c.moveY});
        const bool overMax = c.moveY > c.pressY;
        for (std::size_t i = 0; i < c.anchorPerFrame.size(); ++i) {
            const int frame = static_cast<int>(i) + 1;
            s.frames(1);
            EXPECT_DOUBLE_EQ(s.field->y, c.anchorPerFrame[i]) << "frame " << frame;
            EXPECT_EQ(s.scroll->zeroFlg,
                      frame < c.endsOnFrame ? (overMax ? YScroll::Return::ToMax : YScroll::Return::ToMin) : YScroll::Return::Free)
                << "frame " << frame;
            s.expectFollowersInStep();
        }
        EXPECT_EQ(s.scroll->loopMovementY, 0);
        s.frames(10);
        EXPECT_DOUBLE_EQ(s.field->y, overMax ? MAX_Y : MIN_Y);
    }
}

// A glide that runs past a bound is taken over by the return on the next frame.
TEST(YScroll, GlidePastABoundTurnsIntoAReturn) {
    Scene s;
    s.drag(400, {370, 390});  // anchor at 90, last step 20 down
    ASSERT_DOUBLE_EQ(s.field->y, 90);
    const double expected[] = {109, 107.875, 106.75, 105.625, 104.5, 100};
    for (double y : expected) {
        s.frames(1);
        EXPECT_DOUBLE_EQ(s.field->y, y);
    }
    EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::Free);
}

// While the finger holds the list the bounds do not apply, and frames do not move it.
TEST(YScroll, DragGoesBeyondTheBoundsUntilReleased) {
    struct Case {
        const char* name;
        double pressY;
        std::vector<double> moves;
        double anchor;
        YScroll::Return zeroFlgAfterRelease;
    };
    const Case cases[] = {
        {"500 past MAX_Y", 300, {500, 800}, MAX_Y + 500, YScroll::Return::ToMax},
        {"450 past MIN_Y", 850, {400, 100}, MIN_Y - 450, YScroll::Return::ToMin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.press(c.pressY);
        for (double y : c.moves) s.move(y);
        EXPECT_DOUBLE_EQ(s.field->y, c.anchor);
        s.frames(10);
        EXPECT_DOUBLE_EQ(s.field->y, c.anchor);
        EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::Free);
        s.expectFollowersInStep();
        s.release(c.moves.back());
        s.frames(1);
        EXPECT_EQ(s.scroll->zeroFlg, c.zeroFlgAfterRelease);
        EXPECT_DOUBLE_EQ(s.field->y, c.anchor - (c.anchor - (c.zeroFlgAfterRelease == YScroll::Return::ToMax ? MAX_Y : MIN_Y)) / 8);
    }
}

TEST(YScroll, PressDuringAReturnIsIgnored) {
    Scene s;
    s.drag(400, {500});
    s.frames(2);
    ASSERT_DOUBLE_EQ(s.field->y, 175);
    s.press(200);  // on the anchor itself
    EXPECT_EQ(s.scroll->mouseDownFlg, YScroll::Press::Up);
    s.move(300);
    EXPECT_DOUBLE_EQ(s.field->y, 175);
    s.frames(1);
    EXPECT_DOUBLE_EQ(s.field->y, 162.5);  // the return goes on
    s.release(300);
    s.frames(5);
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y);
    EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::ToMax);
    s.frames(1);
    EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::Free);
    s.drag(500, {480});  // once it has ended, a press drags again
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y - 20);
}

TEST(YScroll, SetStdPositionEndsAReturnAndAGlide) {
    Scene s;
    s.drag(400, {500});
    s.frames(2);
    ASSERT_EQ(s.scroll->zeroFlg, YScroll::Return::ToMax);
    s.scroll->setStdPosition();
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y);
    EXPECT_DOUBLE_EQ(s.floor0->y, MAX_Y + 500);
    EXPECT_DOUBLE_EQ(s.floor1->y, MAX_Y + 680);
    EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::Free);
    EXPECT_EQ(s.scroll->loopMovementY, 0);
    s.frames(5);
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y);
    s.drag(500, {450});  // the next press drags normally
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y - 50);

    // While gliding, and while locked, too.
    s.frames(1);
    ASSERT_TRUE(s.scroll->isScrolling());
    s.scroll->_lock();
    s.scroll->setStdPosition();
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y);
    EXPECT_FALSE(s.scroll->isScrolling());
    s.scroll->_unlock();
    s.frames(5);
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y);
}

// Locked while fever time runs: presses, moves and frames do nothing; a release still counts.
TEST(YScroll, LockHoldsStillAndUnlockRestartsCleanly) {
    Scene s;
    s.drag(400, {450, 500});  // 100 beyond MAX_Y, return pending
    s.frames(1);
    ASSERT_EQ(s.scroll->zeroFlg, YScroll::Return::ToMax);
    ASSERT_DOUBLE_EQ(s.field->y, 187.5);
    s.scroll->_lock();
    s.frames(5);
    EXPECT_DOUBLE_EQ(s.field->y, 187.5);
    s.press(400);
    s.move(200);
    EXPECT_DOUBLE_EQ(s.field->y, 187.5);
    EXPECT_EQ(s.scroll->mouseDownFlg, YScroll::Press::Up);
    s.move(950);  // leaving the screen while locked
    EXPECT_DOUBLE_EQ(s.field->y, 187.5);
    s.scroll->_unlock();
    EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::Free);
    EXPECT_EQ(s.scroll->loopMovementY, 0);
    // The return starts afresh from the overshoot found now.
    s.frames(1);
    EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::ToMax);
    EXPECT_DOUBLE_EQ(s.field->y, 187.5 - 87.5 / 8);
    s.scroll->setStdPosition();

    // Locked in the middle of a drag: the release is heard while locked, and unlocking clears the press.
    s.press(500);
    s.move(520);
    ASSERT_EQ(s.scroll->mouseDownFlg, YScroll::Press::Dragging);
    s.scroll->_lock();
    s.move(600);
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y + 20);
    s.release(600);
    EXPECT_EQ(s.scroll->mouseDownFlg, YScroll::Press::Up);
    s.scroll->_unlock();
    s.scroll->setStdPosition();

    // Pressed when the lock comes and never released: unlocking forgets that press, so a new one counts
    // (had the old one stayed, this drag would be measured from 500 and move the list 70 down).
    s.press(500);
    s.scroll->_lock();
    s.scroll->_unlock();
    EXPECT_EQ(s.scroll->mouseDownFlg, YScroll::Press::Up);
    s.drag(600, {570});
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y - 30);
    s.expectFollowersInStep();
}

// Leaving the screen lets go: the list makes one last step to where the finger left, even for a
// press that was still a tap, and then behaves as released.
TEST(YScroll, LeavingTheScreenLetsGo) {
    struct Case {
        const char* name;
        double pressY;
        std::vector<double> moves;  // the last one leaves the screen (below y 900)
        double anchor;
    };
    const Case cases[] = {
        {"during a drag", 850, {870, 950}, MAX_Y + 100},
        {"from a tap", 895, {905}, MAX_Y + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.press(c.pressY);
        for (double y : c.moves) s.move(y);
        EXPECT_DOUBLE_EQ(s.field->y, c.anchor);
        EXPECT_EQ(s.scroll->mouseDownFlg, YScroll::Press::Up);
        s.move(990);  // further moves outside are not the screen's
        EXPECT_DOUBLE_EQ(s.field->y, c.anchor);
        s.frames(1);
        EXPECT_EQ(s.scroll->zeroFlg, YScroll::Return::ToMax);  // released beyond MAX_Y: the return begins
        s.expectFollowersInStep();
    }
}

// The speed that isScrolling sees right after a drag step is that step; a frame later it is 5 % less.
TEST(YScroll, IsScrollingFromTwoPixelsAFrame) {
    struct Case {
        double lastStep;
        bool scrolling;
    };
    const Case cases[] = {{2, true}, {-2, true}, {1.9, false}, {-1.9, false}, {2.5, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("last step " + std::to_string(c.lastStep));
        Scene s;
        s.press(600);
        s.move(500);
        s.move(500 - c.lastStep);
        EXPECT_EQ(s.scroll->isScrolling(), c.scrolling);
    }
    Scene s;
    s.drag(600, {500, 498});
    EXPECT_TRUE(s.scroll->isScrolling());
    s.frames(1);
    EXPECT_DOUBLE_EQ(s.scroll->loopMovementY, 1.9);
    EXPECT_FALSE(s.scroll->isScrolling());
}

TEST(YScroll, RemoveAndDestructionStopListening) {
    Scene s;
    s.scroll->_start();  // a second start must not listen twice
    s.drag(500, {480});
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y - 20);
    s.scroll->setStdPosition();
    s.scroll->_remove();
    s.drag(500, {400});
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y);
    s.scroll->_start();
    s.drag(500, {480});
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y - 20);
    // A scroller dropped while listening leaves no listener behind (the frame handler goes too).
    s.stage.removeFrameHandler(s.loop);
    s.scroll.reset();
    s.drag(500, {400});
    s.move(950);
    EXPECT_FALSE(s.screen->hasListeners(PointerType::Press));
    EXPECT_FALSE(s.screen->hasListeners(PointerType::Out));
}

TEST(YScroll, SteadyScrollingDoesNotAllocate) {
    Scene s(MAX_Y, -5000);
    s.drag(500, {480});  // warm up: the first events may set up what they keep
    s.frames(3);
    const long long before = test::allocationCount();
    for (int stroke = 0; stroke < 5; ++stroke) {
        s.press(800);
        for (double y = 790; y > 300; y -= 7.5) s.move(y);
        s.release(300);
        s.frames(30);
    }
    s.scroll->setStdPosition();
    s.drag(400, {900, 950});  // beyond MAX_Y and out of the screen, then the return
    s.frames(40);
    EXPECT_EQ(test::allocationCount() - before, 0);
    EXPECT_DOUBLE_EQ(s.field->y, MAX_Y);
}

TEST(YScrollDeathTest, RejectsABadList) {
    Container parent;
    DisplayObject a;
    EXPECT_DEATH({ YScroll s({}, parent, 100, 0); }, "at least one object");
    EXPECT_DEATH({ YScroll s({&a, nullptr}, parent, 100, 0); }, "object 1 of the list is null");
    EXPECT_DEATH({ YScroll s({&a}, parent, 0, 100); }, "MIN_Y \\(100\\) is greater than MAX_Y \\(0\\)");
    a.name = "field";
    a.y = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DEATH({ YScroll s({&a}, parent, 100, 0); }, "object 0 \\('field'\\): vertical position is not a finite number");
    a.y = 3e9;
    EXPECT_DEATH({ YScroll s({&a}, parent, 100, 0); }, "outside the 32-bit integer range");
}

}  // namespace
}  // namespace pelmo
