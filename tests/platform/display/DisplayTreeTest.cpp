/*
 * Checks the display tree from its structure up to what is drawn: child order and ownership,
 * lookup by path, coordinates through nested scales, and inherited drawing state. Most tests build
 * a few nested containers and compare results with sums written out from the local values. The
 * last one checks how the 640 by 960 stage is fitted into windows of other shapes.
 */
#include <gtest/gtest.h>

#include "platform/display/Bitmap.h"
#include "platform/display/Clip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace pelmo {
namespace {

// The caller gets ownership and passes it to add, which returns a reference to the object now held
// by the tree.
std::unique_ptr<Container> named(const std::string& n) {
    auto c = std::make_unique<Container>();
    c->name = n;
    return c;
}

std::unique_ptr<Bitmap> box(double w, double h, unsigned rgb = 0xff0000) {
    return std::make_unique<Bitmap>(Picture::solid("box", w, h, rgb));
}

TEST(DisplayTree, AddingOrderAndRaiseToTop) {
    Container root;
    auto& a = root.add(named("a"));
    auto& b = root.add(named("b"));
    auto& c = root.add(named("c"));
    EXPECT_EQ(root.childIndex(a), 0);
    // The raised child goes to the end and the others close up: a, b, c becomes b, c, a.
    root.raise(a);
    ASSERT_EQ(root.numChildren(), 3);
    EXPECT_EQ(root.childAt(0), &b);
    EXPECT_EQ(root.childAt(1), &c);
    EXPECT_EQ(root.childAt(2), &a);
    // Ownership comes back to the caller, so b stays alive through taken after leaving the tree.
    auto taken = root.removeChild(b);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(root.numChildren(), 2);
    // Removing something that is not a child yields null.
    EXPECT_EQ(root.removeChild(*taken), nullptr);
}

TEST(DisplayTree, LookupByNameAndPath) {
    Container root;
    auto& scene = root.add(named("scene"));
    auto& bar = scene.add(named("info_bar"));
    auto& in = bar.add(named("_in"));
    auto& text = in.add(std::make_unique<TextField>());
    text.name = "money_text";

    EXPECT_EQ(root.getChildByName("scene"), &scene);
    EXPECT_EQ(root.findPath("scene/info_bar/_in/money_text"), &text);
    EXPECT_EQ(root.find<TextField>("scene/info_bar/_in/money_text"), &text);
    EXPECT_EQ(root.find<Clip>("scene/info_bar/_in/money_text"), nullptr);  // wrong type
    EXPECT_EQ(root.findPath("scene/info_bar/missing"), nullptr);
    // A path that continues below a text, which has no children, finds nothing.
    EXPECT_EQ(root.findPath("scene/info_bar/_in/money_text/deeper"), nullptr);
    EXPECT_EQ(&root.require<Container>("scene/info_bar"), &bar);
    // The function returns a reference and so cannot answer with null; a missing path ends the
    // process, with the path in the message.
    EXPECT_DEATH(root.require<Container>("scene/nothing"), "scene/nothing");
}

TEST(DisplayTree, CoordinatesUnderScale) {
    Stage stage;
    auto& outer = stage.add(named("outer"));
    outer.x = 100;
    outer.y = 50;
    outer.scaleX = outer.scaleY = 2;
    auto& inner = outer.add(named("inner"));
    inner.x = 10;
    inner.y = 20;
    inner.scaleX = 0.5;
    inner.scaleY = 0.5;

    // The inner transform applies first: x = 10 + 0.5 × 4 = 12, then 100 + 2 × 12 = 124. In the
    // same way y becomes 98.
    Point g = inner.localToGlobal({4, 8});
    EXPECT_DOUBLE_EQ(g.x, 100 + 2 * (10 + 0.5 * 4));
    EXPECT_DOUBLE_EQ(g.y, 50 + 2 * (20 + 0.5 * 8));
    Point back = inner.globalToLocal(g);
    EXPECT_DOUBLE_EQ(back.x, 4);
    EXPECT_DOUBLE_EQ(back.y, 8);

    auto& pic = inner.add(box(40, 30));
    pic.x = 2;
    Rect onStage = pic.boundsIn(nullptr);
    EXPECT_DOUBLE_EQ(onStage.x, 100 + 2 * (10 + 0.5 * 2));
    EXPECT_DOUBLE_EQ(onStage.width, 40);  // 2 × 0.5 × 40
    // The width includes the object's own scale but not its position, so the outer x of 100 plays
    // no part.
    EXPECT_DOUBLE_EQ(outer.width(), 2 * 0.5 * 40);
    // In an ancestor's coordinates, whatever that ancestor's own transform; a mirrored one included.
    for (double sx : {2.0, -2.0}) {
        // The answer must be the same for both signs, because the ancestor's own scale lies
        // outside its coordinates: x stays 10 + 0.5 × 2 = 11.
        outer.scaleX = sx;
        Rect inOuter = pic.boundsIn(&outer);
        EXPECT_DOUBLE_EQ(inOuter.x, 10 + 0.5 * 2) << sx;
        EXPECT_DOUBLE_EQ(inOuter.y, 20) << sx;
        EXPECT_DOUBLE_EQ(inOuter.width, 0.5 * 40) << sx;
        EXPECT_DOUBLE_EQ(inOuter.height, 0.5 * 30) << sx;
    }
    outer.scaleX = 2;
    // Setting a width changes the scale, not the content: the children span 20 units unscaled, and
    // 80 / 20 = 4.
    outer.setWidth(80);
    EXPECT_DOUBLE_EQ(outer.scaleX, 4);
}

TEST(DisplayTree, DrawingInheritsAlphaTintVisibilityAndCulls) {
    Stage stage;
    auto& layer = stage.add(named("layer"));
    layer.alpha = 0.5;
    layer.tint = Tint{1, 0.5, 0.5};
    auto& a = layer.add(box(10, 10));
    a.alpha = 0.5;
    a.tint = Tint{0.5, 1, 1};
    auto& hidden = layer.add(box(10, 10));
    hidden.visible = false;
    auto& far = stage.add(box(10, 10));
    far.x = 5000;  // the hidden-popup position

    DrawList list;
    stage.buildDrawList(list, {0, 0, 640, 960});
    // Only a is left: one box is invisible and the other lies at x = 5000, outside the area asked
    // for.
    ASSERT_EQ(list.size(), 1u);
    const DrawItem& item = list.items()[0];
    // Alpha and each tint channel are multiplied down the tree: 0.5 × 0.5 = 0.25 for alpha, 1 ×
    // 0.5 for red, 0.5 × 1 for green.
    EXPECT_DOUBLE_EQ(item.alpha, 0.25);
    EXPECT_DOUBLE_EQ(item.tint.r, 0.5);
    EXPECT_DOUBLE_EQ(item.tint.g, 0.5);

    stage.buildDrawList(list, {0, 0, 6000, 960});
    EXPECT_EQ(list.size(), 2u);  // the same list reused: the earlier items are gone
}

TEST(StageFit, UniformScaleCentredAndShownArea) {
    // The smaller of the two ratios sets the scale, so the whole stage fits. For 1080 by 1920 they
    // are 1.6875 and 2; at 1.6875 the stage is 1620 high, and the 300 left over is split into 150
    // above and 150 below.
    struct Case {
        double w, h, scale, ox, oy;
    } cases[] = {
        {640, 960, 1, 0, 0},
        {1280, 1920, 2, 0, 0},
        {1080, 1920, 1.6875, 0, (1920 - 960 * 1.6875) / 2},
        {1536, 2048, 2048.0 / 960, (1536 - 640 * (2048.0 / 960)) / 2, 0},
    };
    for (const Case& c : cases) {
        StageFit f = StageFit::compute(c.w, c.h);
        EXPECT_DOUBLE_EQ(f.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(f.offsetX, c.ox) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(f.offsetY, c.oy) << c.w << "x" << c.h;
        Point s = f.windowToStage(f.stageToWindow({123, 456}));
        EXPECT_NEAR(s.x, 123, 1e-9);
        EXPECT_NEAR(s.y, 456, 1e-9);
    }
    StageFit tall = StageFit::compute(1080, 1920);
    // The bands beside the stage count as shown, in stage units: about 1137.8 high, starting near
    // y = -88.9.
    Rect shown = tall.shownArea(1080, 1920);
    EXPECT_DOUBLE_EQ(shown.x, 0);
    EXPECT_NEAR(shown.y, -(1920 / 1.6875 - 960) / 2, 1e-9);  // area above the stage is shown
    EXPECT_NEAR(shown.height, 1920 / 1.6875, 1e-9);
}

}  // namespace
}  // namespace pelmo
