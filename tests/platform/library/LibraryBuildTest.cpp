/*
 * Loads libraries from disk and checks the display trees, pictures, sounds and timelines built
 * from them. One fixture reads the shared demo assets, while the track tests write tiny libraries
 * of their own so that each frame number can be worked out by hand. Timeline tests put the clip on
 * a Stage and call tick, which moves playing clips on by one frame, then compare positions and
 * visibility with the keyframes. The last test loads the game's own asset folder and builds each
 * clip it lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TempAssets.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"

namespace pelmo {
namespace {

// Uses EXPECT because ASSERT needs a function returning void. A failed load therefore comes back
// as null with the error already reported, and callers must ASSERT the pointer before using it.
std::unique_ptr<Library> loadOrFail(const std::string& dir) {
    auto lib = Library::load(dir);
    EXPECT_TRUE(lib.ok()) << lib.error();
    return lib ? std::move(lib.value()) : nullptr;
}

// Keeps the order of the container's children, so comparing the result checks order as well as
// presence.
std::vector<std::string> childNames(const Container& c) {
    std::vector<std::string> names;
    for (const auto& child : c.children()) names.push_back(child->name);
    return names;
}

// The demo library in tests/assets, shared with the drawing tests: its tree is what the data says.
class LibraryDemo : public ::testing::Test {
protected:
    void SetUp() override {
        lib = loadOrFail(PELMO_TEST_ASSETS);
        // A fatal failure here keeps the test bodies from running with a null library.
        ASSERT_TRUE(lib);
    }
    std::unique_ptr<Library> lib;
};

TEST_F(LibraryDemo, BuildsTheTreeTheDataDescribes) {
    // The clip is not on a stage and nothing ticks, so these are the values of frame 1 as built.
    auto demo = lib->createClip("DemoClip");
    EXPECT_EQ(demo->totalFrames(), 24);
    EXPECT_EQ(childNames(*demo), (std::vector<std::string>{"panel", "hello", "choco", "button", "mark", "floor", "red"}));

    auto& panel = demo->require<Bitmap>("panel");
    // Compares pointers, not contents: the bitmap shows the very Picture the library hands out for
    // that linkage.
    EXPECT_EQ(panel.picture, lib->picture("IMG_DemoPanel"));
    EXPECT_EQ(panel.x, 40);
    EXPECT_EQ(panel.y, 80);

    auto& hello = demo->require<TextField>("hello");
    EXPECT_EQ(hello.text(), "안녕하세요");
    EXPECT_EQ(hello.boxWidth, 560);
    EXPECT_EQ(hello.boxHeight, 48);
    EXPECT_EQ(hello.textStyle().size, 34);  // the named style "title"
    EXPECT_TRUE(hello.textStyle().bold);
    EXPECT_EQ(hello.textStyle().align, TextAlign::Center);

    auto& button = demo->require<Clip>("button");
    EXPECT_EQ(button.totalFrames(), 2);
    EXPECT_EQ(button.currentFrame(), 1);
    // Frame 1 of the button carries a stop, which has already run by the time the tree is
    // returned.
    EXPECT_FALSE(button.isPlaying());
    EXPECT_TRUE(button.require<Bitmap>("up").visible);
    EXPECT_FALSE(button.require<Bitmap>("down").visible);
    auto& label = button.require<TextField>("label");
    EXPECT_EQ(label.text(), "눌러요");
    EXPECT_EQ(label.textStyle().size, 22);                  // from the base style "body"...
    EXPECT_EQ(label.textStyle().align, TextAlign::Center);  // ...with its own changes
    EXPECT_TRUE(label.textStyle().bold);
    EXPECT_FALSE(label.mouseEnabled);

    auto& red = demo->require<Bitmap>("red");
    EXPECT_EQ(red.alpha, 0.5);
    EXPECT_FALSE(red.smoothing);

    // A clip made from a template with the strawberry palette.
    auto& floor = demo->require<Clip>("floor");
    EXPECT_FALSE(floor.mouseChildren);
    // The colour, the label and the badge come from one palette row, so a wrong row would show in
    // all three.
    EXPECT_EQ(floor.require<Shape>("strip").color, 0xf7a1b5u);
    EXPECT_EQ(floor.require<TextField>("label").text(), "딸기");
    EXPECT_EQ(floor.require<Bitmap>("badge").picture, lib->picture("IMG_DemoBadge1"));
}

TEST_F(LibraryDemo, PicturesTakeTheirSizeFromTheSvgAndTheirColoursFromThePalette) {
    auto choco = lib->picture("IMG_DemoChoco");
    EXPECT_EQ(choco->width, 200);  // width/height attributes
    EXPECT_EQ(choco->height, 120);
    auto panel = lib->picture("IMG_DemoPanel");
    EXPECT_EQ(panel->width, 560);  // viewBox only
    EXPECT_EQ(panel->height, 400);

    auto solid = lib->picture("TestTemplate");
    EXPECT_NE(solid->svg.find("fill=\"#00ff00\""), std::string::npos);
    // No opening braces may be left, which shows that each placeholder was replaced and not just
    // the fill tested above.
    EXPECT_EQ(solid->svg.find("{{"), std::string::npos);
    const std::pair<const char*, const char*> badges[] = {
        {"IMG_DemoBadge0", "#f5e6c8"}, {"IMG_DemoBadge1", "#f7a1b5"}, {"IMG_DemoBadge2", "#7fd6c2"}};
    for (const auto& [name, theme] : badges) EXPECT_NE(lib->picture(name)->svg.find(theme), std::string::npos) << name;

    // One Picture per linkage, shared by everything that shows it.
    EXPECT_EQ(lib->picture("TestRed"), lib->picture("TestRed"));
    // Two separate objects are created, yet both must point to one Picture; the ids below show
    // that different linkages do not share.
    auto a = lib->create("TestRed");
    auto b = lib->create("TestRed");
    auto* bmpA = dynamic_cast<Bitmap*>(a.get());
    ASSERT_TRUE(bmpA);
    // The reference cast throws std::bad_cast if b is not a Bitmap, which gtest reports as a
    // failure.
    EXPECT_EQ(bmpA->picture, dynamic_cast<Bitmap&>(*b).picture);
    EXPECT_NE(lib->picture("TestRed")->id, lib->picture("TestBlue")->id);
}

TEST_F(LibraryDemo, KeyframesTweenAndLoopBackToThePlacement) {
    Stage stage;
    auto& demo = stage.add(lib->createClip("DemoClip"));
    auto& choco = demo.require<Bitmap>("choco");
    // Seeded before the first tick, so xs[i] is the position on frame i + 1 and xs[24] is frame 1
    // again after the loop.
    std::vector<double> xs{choco.x};
    for (int i = 0; i < 24; ++i) {
        stage.tick();
        xs.push_back(choco.x);
    }
    // Frames 1..12 go 60 -> 380, 12..24 come back, and frame 1 again after 24.
    EXPECT_DOUBLE_EQ(xs[0], 60);
    // From frame 1 to frame 12 there are 11 steps for a distance of 320, so one tick moves the
    // picture by about 29.09.
    EXPECT_DOUBLE_EQ(xs[1], 60 + 320.0 / 11);
    EXPECT_DOUBLE_EQ(xs[11], 380);
    // xs[17] is frame 18, six of the twelve steps back from frame 12: 380 - 160 = 220.
    EXPECT_DOUBLE_EQ(xs[17], 380 - 320.0 * 6 / 12);
    // Frame 24 already holds the starting position, so the wrap to frame 1 causes no jump.
    EXPECT_DOUBLE_EQ(xs[23], 60);
    EXPECT_DOUBLE_EQ(xs[24], 60);
    EXPECT_EQ(demo.currentFrame(), 1);
}

TEST_F(LibraryDemo, FrameActionsRunAsSoonAsAClipIsBuiltAndWhenItsFramesAreReached) {
    Stage stage;
    auto& demo = stage.add(lib->createClip("DemoClip"));
    auto& mark = demo.require<Clip>("mark");
    // The clip and the bitmap inside it are both named "mark"; require on the clip finds the inner
    // one.
    auto& inner = mark.require<Bitmap>("mark");
    // Frame 1 hides and stops the mark at once.
    EXPECT_FALSE(mark.visible);
    EXPECT_FALSE(mark.isPlaying());
    EXPECT_EQ(mark.currentFrame(), 1);

    // The parent starts on frame 1, so 11 ticks bring it to 12. The mark is on frame 2 within that
    // same tick, not one later.
    for (int i = 0; i < 11; ++i) stage.tick();  // the parent reaches frame 12: shown, playing on from 2
    EXPECT_EQ(demo.currentFrame(), 12);
    EXPECT_TRUE(mark.visible);
    EXPECT_TRUE(mark.isPlaying());
    EXPECT_EQ(mark.currentFrame(), 2);
    EXPECT_DOUBLE_EQ(inner.scaleX, 0.5);
    stage.tick();
    EXPECT_EQ(mark.currentFrame(), 3);
    // The scale goes from 0.5 on frame 2 to 1 on frame 5. Frame 3 is one of three steps along,
    // giving about 0.667, and alpha has gone from 0 to a third.
    EXPECT_DOUBLE_EQ(inner.scaleX, 0.5 + 0.5 / 3);
    EXPECT_DOUBLE_EQ(inner.alpha, 1.0 / 3);
    // Two of these ticks bring the mark from 3 to 5, where it stops; the other three show that it
    // stays there. The parent plays on from 13 to 18.
    for (int i = 0; i < 5; ++i) stage.tick();  // rests on 5
    EXPECT_EQ(mark.currentFrame(), 5);
    EXPECT_FALSE(mark.isPlaying());
    EXPECT_DOUBLE_EQ(inner.scaleX, 1);

    // Six ticks take the parent from 18 to 24 and the seventh wraps it to 1, where its key sends
    // the mark back to its own frame 1.
    for (int i = 0; i < 7; ++i) stage.tick();  // the parent loops to frame 1: the mark goes back and hides
    EXPECT_EQ(demo.currentFrame(), 1);
    EXPECT_EQ(mark.currentFrame(), 1);
    EXPECT_FALSE(mark.visible);
}

TEST_F(LibraryDemo, AButtonSwapsItsPicturesByFrame) {
    auto button = lib->createClip("DemoButton");
    EXPECT_FALSE(button->isPlaying());  // frame 1 stops
    // Visibility must change during the call itself, since no stage ticks this clip.
    button->gotoAndStop(2);
    EXPECT_FALSE(button->require<Bitmap>("up").visible);
    EXPECT_TRUE(button->require<Bitmap>("down").visible);
    button->gotoAndStop(1);
    EXPECT_TRUE(button->require<Bitmap>("up").visible);
    EXPECT_FALSE(button->require<Bitmap>("down").visible);
}

TEST_F(LibraryDemo, PopulateFillsAnExistingClip) {
    Clip own;
    own.name = "mine";
    // Timeline, children and frame 1 actions come from the data, while the name set by the caller
    // is left alone.
    lib->populate(own, "DemoButton");
    EXPECT_EQ(own.name, "mine");
    EXPECT_EQ(own.totalFrames(), 2);
    EXPECT_EQ(childNames(own), (std::vector<std::string>{"up", "down", "label"}));
    EXPECT_FALSE(own.isPlaying());
}

TEST_F(LibraryDemo, SoundsAreCheckedRecipes) {
    EXPECT_TRUE(lib->hasSound("DemoClick"));
    ASSERT_EQ(lib->sounds().size(), 2u);
    // Sounds come back as recipes of voices and timed notes, so the test reads numbers and plays
    // nothing.
    const SoundRecipe& chime = lib->sound("DemoChime");
    ASSERT_EQ(chime.voices.size(), 1u);
    ASSERT_EQ(chime.voices[0].notes.size(), 2u);
    // 1046.5 Hz is the pitch C6 in equal temperament with A4 at 440 Hz; the tolerance covers the
    // rounding.
    EXPECT_NEAR(chime.voices[0].notes[1].freq, 1046.5, 0.1);
    EXPECT_EQ(chime.voices[0].notes[1].atMs, 130);
    // The general has accepts a name of any of these kinds, while hasPicture must not answer for a
    // sound.
    EXPECT_FALSE(lib->hasPicture("DemoClick"));
    EXPECT_TRUE(lib->has("DemoClick"));
}

TEST_F(LibraryDemo, AskingForAMissingNameIsAProgrammingError) {
    EXPECT_DEATH(lib->createClip("NoSuchClip"), "the clip \"NoSuchClip\"");
    // The name exists but belongs to a picture, so the message says more than that the clip is
    // missing.
    EXPECT_DEATH(lib->createClip("TestRed"), "the clip \"TestRed\".*as something else");
}

// A track that starts after frame 1 gets a key from the placement, so a loop puts the child back.
TEST(LibraryTracks, ALateFirstKeyframeReturnsToThePlacementOnFrameOne) {
    TempAssets a;
    a.write("pictures/p.svg", TempAssets::svg(10, 10));
    a.write("library/a.json", R"({
      "pictures": {"P": {"svg": "pictures/p.svg"}},
      "clips": {"A": {"frames": 4, "children": [
        {"name": "p", "kind": "picture", "linkage": "P", "x": 5, "alpha": 0.5,
         "keys": [{"frame": 3, "x": 50, "visible": false}]}]}}})");
    auto lib = loadOrFail(a.dir());
    ASSERT_TRUE(lib);
    Stage stage;
    auto& clip = stage.add(lib->createClip("A"));
    auto& p = clip.require<Bitmap>("p");
    // Two ticks go from frame 1 to frame 3, where the only written key moves x to 50 and hides the
    // picture.
    stage.tick();
    stage.tick();
    EXPECT_EQ(p.x, 50);
    EXPECT_FALSE(p.visible);
    // The third tick reaches frame 4, the last one, and the fourth wraps round to frame 1.
    stage.tick();
    stage.tick();  // back at 1
    EXPECT_EQ(p.x, 5);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.alpha, 0.5);  // untouched by the track
}

// A placed clip that starts on a later frame never enters frame 1, so frame 1's hide does not apply.
TEST(LibraryTracks, AChildPlacedOnALaterFrameSkipsFrameOnesActions) {
    TempAssets a;
    a.write("library/a.json", R"({"clips": {
      "Mark": {"frames": 3, "actions": {"1": "hideAndStop", "3": "stop"}},
      "Host": {"children": [
        {"name": "hidden", "kind": "clip", "linkage": "Mark"},
        {"name": "shown", "kind": "clip", "linkage": "Mark", "frame": 2},
        {"name": "resting", "kind": "clip", "linkage": "Mark", "frame": 2, "play": false}]}}})");
    auto lib = loadOrFail(a.dir());
    ASSERT_TRUE(lib);
    Stage stage;
    auto& host = stage.add(lib->createClip("Host"));
    // Placed with no frame of its own, this child enters frame 1 and runs hideAndStop.
    EXPECT_FALSE(host.require<Clip>("hidden").visible);
    auto& shown = host.require<Clip>("shown");
    EXPECT_TRUE(shown.visible);
    EXPECT_TRUE(shown.isPlaying());
    auto& resting = host.require<Clip>("resting");
    // Visible like its neighbour but told not to play, so the tick below leaves it on 2 while the
    // other moves to 3.
    EXPECT_FALSE(resting.isPlaying());
    stage.tick();
    EXPECT_EQ(shown.currentFrame(), 3);
    EXPECT_EQ(resting.currentFrame(), 2);
}

// The worked example of assets/README.md, so the documentation stays true.
TEST(LibraryTracks, TheReadmeExampleBehavesAsDocumented) {
    TempAssets a;
    a.write("pictures/choco.svg", TempAssets::svg(200, 120, "#7b4a2d"));
    a.write("pictures/new_mark.svg", TempAssets::svg(72, 36, "#e0402f"));
    a.write("library/intro.json", R"({
      "pictures": {
        "IMG_Choco": {"svg": "pictures/choco.svg"},
        "IMG_NewMark": {"svg": "pictures/new_mark.svg"}
      },
      "clips": {
        "ChocoIntro": {
          "frames": 12,
          "children": [
            {"name": "bar", "kind": "picture", "linkage": "IMG_Choco", "x": -200, "y": 300,
             "keys": [{"frame": 1, "x": -200, "tween": true},
                      {"frame": 12, "x": 220}]},
            {"name": "new_mark", "kind": "picture", "linkage": "IMG_NewMark", "x": 380, "y": 280, "visible": false,
             "keys": [{"frame": 8, "visible": true, "alpha": 0, "tween": true},
                      {"frame": 12, "alpha": 1}]}
          ],
          "actions": {"12": "stop"}
        }
      }
    })");
    auto lib = loadOrFail(a.dir());
    ASSERT_TRUE(lib);
    Stage stage;
    auto& intro = stage.add(lib->createClip("ChocoIntro"));
    auto& bar = intro.require<Bitmap>("bar");
    auto& mark = intro.require<Bitmap>("new_mark");
    EXPECT_EQ(bar.x, -200);
    // Its first key is on frame 8, so until then the placement's "visible": false holds.
    EXPECT_FALSE(mark.visible);
    // Runs two ticks past the last frame: with the stop on 12 the clip must stay there, where a
    // looping clip would be back on frame 2.
    for (int frame = 2; frame <= 14; ++frame) {
        stage.tick();
        int f = std::min(frame, 12);
        EXPECT_EQ(intro.currentFrame(), f);
        // On frame 7, for example, six of eleven steps are done: -200 + 420 * 6 / 11, about 29.09.
        EXPECT_NEAR(bar.x, -200 + 420.0 * (f - 1) / 11, 1e-9) << f;
        EXPECT_EQ(mark.visible, f >= 8) << f;
        if (f >= 8) {
            // Four steps lead from alpha 0 on frame 8 to 1 on frame 12, so frame 10 gives 0.5.
            EXPECT_NEAR(mark.alpha, (f - 8) / 4.0, 1e-9) << f;
        }
    }
    EXPECT_FALSE(intro.isPlaying());
}

// The game's own asset folder, once it has library files: it must load, and every clip must build.
TEST(LibraryGameAssets, LoadAndBuildEveryClip) {
    // A folder with no library files makes load fail, so that case is skipped here instead of
    // counted as a failure.
    if (Library::libraryFiles(PELMO_ASSET_DIR).empty()) GTEST_SKIP() << PELMO_ASSET_DIR << "/library holds no library files yet";
    // Without the game's classes: their names are checked where the game registers them.
    auto lib = Library::load(PELMO_ASSET_DIR);
    ASSERT_TRUE(lib.ok()) << lib.error();
    // Loading checks the data, while creating each clip also runs the code that builds its
    // children and its first frame.
    for (const auto& name : lib.value()->clipNames()) {
        auto clip = lib.value()->createClip(name);
        EXPECT_TRUE(clip) << name;
    }
}

}  // namespace
}  // namespace pelmo
