#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "platform/display/Bitmap.h"
#include "platform/display/Damage.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace pelmo {
namespace {

const Rect AREA{0, 0, 640, 960};

// Shared edges count as inside, so a rectangle is inside itself.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

// One rectangle must hold all of r: a region covered only by two rectangles together gives false,
// and so does an empty damage list. Tests whose damage may be split therefore ask about small
// samples instead.
bool covered(const DamageTracker& d, const Rect& r) {
    for (const Rect& e : d.rects())
        if (inside(r, e)) return true;
    return false;
}

// A small scene: a background, two pictures in a container, a text and a shape.
struct Scene {
    Scene() {
        auto& bg = stage.add(std::make_unique<Bitmap>(Picture::solid("bg", 640, 960, 0xffffff)));
        bg.name = "bg";
        group = &stage.add(std::make_unique<Container>());
        // Children are placed relative to the group, so a lies at (100, 100) on the stage and b,
        // with its own x of 200, at (300, 100).
        group->x = 100;
        group->y = 100;
        a = &group->add(std::make_unique<Bitmap>(red));
        b = &group->add(std::make_unique<Bitmap>(blue));
        b->x = 200;
        text = &stage.add(std::make_unique<TextField>(200, 40));
        text->x = 50;
        text->y = 600;
        text->setText("100");
        shape = &stage.add(std::make_unique<Shape>(60, 60, 0x00ff00));
        shape->x = 400;
        shape->y = 700;
        // Takes up the whole first frame here, so that the next update reports only what a test
        // changed.
        update();
    }
    // The list has to be rebuilt first: the tracker sees the scene only through it, and a stale
    // list would show no change.
    void update() {
        stage.buildDrawList(list, AREA);
        damage.update(list);
    }

    // Both pictures are 50 by 50, so swapping one for the other keeps the bounds and changes only
    // the content.
    std::shared_ptr<const Picture> red = Picture::solid("red", 50, 50, 0xff0000);
    std::shared_ptr<const Picture> blue = Picture::solid("blue", 50, 50, 0x0000ff);
    Stage stage;
    DrawList list;
    DamageTracker damage;
    // These point into the tree, which owns the objects. Once a test removes one and drops the
    // returned owner, its pointer here must not be used again.
    Container* group;
    Bitmap* a;
    Bitmap* b;
    TextField* text;
    Shape* shape;
};

TEST(Damage, TheFirstFrameIsWholeAndAnUnchangedOneHasNone) {
    Scene s;
    EXPECT_TRUE(s.damage.full());
    ASSERT_EQ(s.damage.rects().size(), 1u);
    EXPECT_TRUE(inside(AREA, s.damage.rects()[0]));

    // Writing values that are already there must leave no damage, or an idle screen would be
    // redrawn.
    s.text->setText("100");  // the same text again
    s.a->x = s.a->x;
    s.update();
    EXPECT_FALSE(s.damage.full());
    EXPECT_FALSE(s.damage.any());
    EXPECT_EQ(s.damage.area(), 0);

    // Forces a full redraw although the draw list has not changed.
    s.damage.invalidate();
    s.update();
    EXPECT_TRUE(s.damage.full());
    s.stage.buildDrawList(s.list, {0, -100, 640, 1160});  // another shown area
    s.damage.update(s.list);
    EXPECT_TRUE(s.damage.full());
}

// Every kind of change damages where the object was and where it is now, and little more.
TEST(Damage, EachChangeDamagesTheOldAndTheNewPlace) {
    // Each case runs on a fresh scene, so none depends on the changes of another.
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        Rect was, is;  // the stage rectangles that must be damaged
    };
    // Stage rectangles of a, b, the text and the shape, with the group's offset already added.
    const Rect A{100, 100, 50, 50}, B{300, 100, 50, 50}, T{50, 600, 200, 40}, S{400, 700, 60, 60};
    // Places are in stage coordinates: a moved to x = 10 inside the group at 100 is expected at
    // 110. An added child has no old place, so both rectangles give the new one, here y = 100 +
    // 300. For the parent's alpha the two rectangles are its two children, since both must be
    // redrawn.
    const Case cases[] = {
        {"a move", [](Scene& s) { s.a->x = 10; }, A, {110, 100, 50, 50}},
        {"a parent's move", [](Scene& s) { s.group->y = 120; }, B, {300, 120, 50, 50}},
        {"a scale", [](Scene& s) { s.a->scaleX = 2; }, A, {100, 100, 100, 50}},
        {"an alpha", [](Scene& s) { s.b->alpha = 0.5; }, B, B},
        {"a parent's alpha", [](Scene& s) { s.group->alpha = 0.5; }, A, B},
        {"a tint",
         [](Scene& s) {
             s.shape->tint = {1, 0.5, 0.5};
         },
         S, S},
        {"hidden", [](Scene& s) { s.b->visible = false; }, B, B},
        {"faded out", [](Scene& s) { s.a->alpha = 0; }, A, A},
        {"a text", [](Scene& s) { s.text->setText("101"); }, T, T},
        {"a text style", [](Scene& s) { s.text->setStyle({30}); }, T, T},
        {"a picture swapped", [](Scene& s) { s.a->picture = s.blue; }, A, A},
        {"a colour", [](Scene& s) { s.shape->color = 0x123456; }, S, S},
        {"a child removed", [](Scene& s) { s.group->removeChild(*s.a); }, A, A},
        {"a child added", [](Scene& s) { s.group->add(std::make_unique<Bitmap>(s.red)).y = 300; }, {100, 400, 50, 50}, {100, 400, 50, 50}},
        {"one destroyed and another made",
         [](Scene& s) {
             // The new text matches the old one in size, place and string, and may even be
             // allocated at the freed address. It must still count as a change.
             s.stage.removeChild(*s.text);
             auto& t = s.stage.add(std::make_unique<TextField>(200, 40));
             t.x = 50;
             t.y = 600;
             t.setText("100");
         },
         T, T},
    };
    for (const Case& c : cases) {
        Scene s;
        c.change(s);
        s.update();
        EXPECT_FALSE(s.damage.full()) << c.what;
        EXPECT_TRUE(covered(s.damage, c.was)) << c.what;
        EXPECT_TRUE(covered(s.damage, c.is)) << c.what;
        // The limit is a quarter of the stage, 153600 square units, while the text, the largest of
        // these objects, takes 8000. Answering with the whole stage would satisfy the coverage
        // checks but fails here.
        EXPECT_LT(s.damage.area(), 640.0 * 960 / 4) << c.what << ": far more than what changed";
        // Nothing more changes: nothing more is damaged.
        s.update();
        EXPECT_FALSE(s.damage.any()) << c.what;
    }
}

TEST(Damage, ANewOrderOfOverlappingObjectsDamagesWhereTheyOverlap) {
    Scene s;
    // On the stage a spans x 100 to 150 and b now 125 to 175, so they share the strip from 125 to
    // 150.
    s.b->x = 25;  // b now lies half over a
    s.update();
    // Only the drawing order changes; both objects keep their bounds and looks.
    s.group->raise(*s.a);
    s.update();
    EXPECT_TRUE(covered(s.damage, {125, 100, 25, 50}));
    s.update();
    EXPECT_FALSE(s.damage.any());
}

TEST(Damage, ChangesFarApartStayApartUpToTheLimitThenMerge) {
    Scene s;
    s.a->x = 1;
    s.shape->alpha = 0.5;
    s.update();
    EXPECT_EQ(s.damage.rects().size(), 2u);
    // The picture moves by one unit, so its old and new places together are 51 wide: 51 × 50 + 60
    // × 60 = 6150. Counting both places in full would give 2500 more.
    EXPECT_NEAR(s.damage.area(), 51 * 50 + 60 * 60, 1e-9);

    // Many small changes all over: no more than the limit, still covering every one.
    std::vector<Bitmap*> dots;
    // Six columns and five rows of 10 by 10 dots (50 × 0.2), the last at (500, 720), with wide
    // gaps between them.
    for (int i = 0; i < 30; ++i) {
        auto& d = s.stage.add(std::make_unique<Bitmap>(s.red));
        d.x = (i % 6) * 100;
        d.y = (i / 6) * 180;
        d.scaleX = d.scaleY = 0.2;
        dots.push_back(&d);
    }
    // Absorbs the adding of the dots, so the next update reports only their alpha.
    s.update();
    for (Bitmap* d : dots) d->alpha = 0.5;
    s.update();
    EXPECT_LE(s.damage.rects().size(), static_cast<std::size_t>(DamageTracker::MAX_RECTS));
    for (Bitmap* d : dots) EXPECT_TRUE(covered(s.damage, {d->x, d->y, 10, 10}));
    // The rectangles do not overlap.
    const auto& r = s.damage.rects();
    // The comparisons are strict, so rectangles that merely share an edge do not count as
    // overlapping.
    for (std::size_t i = 0; i < r.size(); ++i)
        for (std::size_t j = i + 1; j < r.size(); ++j)
            EXPECT_FALSE(r[i].x < r[j].right() && r[j].x < r[i].right() && r[i].y < r[j].bottom() && r[j].y < r[i].bottom());
}

// Two changes that cross like a plus sign: one rectangle round both would redraw a square five
// times what changed. They stay apart, without overlapping, and nothing is lost.
TEST(Damage, CrossingChangesAreNotRedrawnAsTheirUnion) {
    Scene s;
    auto& tall = s.stage.add(std::make_unique<Bitmap>(Picture::solid("tall", 40, 400, 0x00ff00)));
    tall.x = 280;
    tall.y = 100;
    auto& wide = s.stage.add(std::make_unique<Bitmap>(Picture::solid("wide", 400, 40, 0x00ff00)));
    wide.x = 100;
    wide.y = 280;
    s.update();
    tall.alpha = wide.alpha = 0.5;
    s.update();
    const auto& r = s.damage.rects();
    // Two bars of 16000 less the 1600 they share gives 30400; the box round both would be 160000.
    // Counting the crossing twice would give 32000.
    EXPECT_NEAR(s.damage.area(), 40 * 400 * 2 - 40 * 40, 1e-9);
    for (std::size_t i = 0; i < r.size(); ++i)
        for (std::size_t j = i + 1; j < r.size(); ++j)
            EXPECT_FALSE(r[i].x < r[j].right() && r[j].x < r[i].right() && r[i].y < r[j].bottom() && r[j].y < r[i].bottom());
    // The damage comes in several pieces, so it is sampled with half-unit squares, each small
    // enough to fit in one piece. A larger probe could straddle two and fail although nothing is
    // missing.
    for (double x = 100.5; x < 500; x += 10)
        for (double y = 100.5; y < 500; y += 10) {
            const bool changed = (x >= 280 && x < 320) || (y >= 280 && y < 320);
            if (changed) {
                EXPECT_TRUE(covered(s.damage, {x, y, 0.5, 0.5})) << x << ", " << y;
            }
        }
}

// Many changes at random, crossing, nesting and touching: whatever the rectangles become, they
// stay within the limit, never overlap and leave no changed point out.
TEST(Damage, RandomChangesAreCoveredByFewDisjointRectangles) {
    Scene s;
    // The fixed seed repeats the same run, so a failing round can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Bitmap*> pieces;
    for (int i = 0; i < 60; ++i) {
        const double w = 4 + unit(random) * 300, h = 4 + unit(random) * 300;
        auto& b = s.stage.add(std::make_unique<Bitmap>(Picture::solid("piece" + std::to_string(i), w, h, 0x808080)));
        // Positions start at -30 and reach past the right and bottom edges, so some pieces are cut
        // by the stage's border and some may miss it altogether.
        b.x = unit(random) * 700 - 30;
        b.y = unit(random) * 1000 - 30;
        pieces.push_back(&b);
    }
    s.update();
    // Edges are inclusive on all sides, so a point on the seam between two rectangles is found.
    auto inAny = [&](double x, double y) {
        for (const Rect& e : s.damage.rects())
            if (x >= e.x && x <= e.right() && y >= e.y && y <= e.bottom()) return true;
        return false;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<Bitmap*> changed;
        const int n = 1 + static_cast<int>(unit(random) * 12);
        for (int k = 0; k < n; ++k) {
            // The remainder keeps the index in range even if rounding brings the product up to the
            // number of pieces.
            Bitmap* b = pieces[static_cast<std::size_t>(unit(random) * pieces.size()) % pieces.size()];
            if (std::find(changed.begin(), changed.end(), b) != changed.end()) continue;  // twice would undo it
            b->alpha = b->alpha == 1 ? 0.5 : 1;
            changed.push_back(b);
        }
        s.update();
        const auto& r = s.damage.rects();
        ASSERT_LE(r.size(), static_cast<std::size_t>(DamageTracker::MAX_RECTS)) << "round " << round;
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_TRUE(inside(r[i], AREA)) << "round " << round;
            for (std::size_t j = i + 1; j < r.size(); ++j)
                ASSERT_FALSE(r[i].x < r[j].right() && r[j].x < r[i].right() && r[i].y < r[j].bottom() && r[j].y < r[i].bottom())
                    << "round " << round << ": rectangles " << i << " and " << j << " overlap";
        }
        for (Bitmap* b : changed) {
            const Rect want = b->boundsIn(nullptr);
            // Just inside its edges: a sum of coordinates may round a hair either way.
            const double l = std::max(want.x, 0.0) + 0.01, t = std::max(want.y, 0.0) + 0.01;
            const double rr = std::min(want.right(), AREA.right()) - 0.01, bb = std::min(want.bottom(), AREA.bottom()) - 0.01;
            // Skips pieces with nothing to sample on the stage: one starting at x = 650 would give
            // a left of 650.01 and a right of 639.99.
            if (rr <= l || bb <= t) continue;
            // A grid of 7 by 7 points from edge to edge, because a piece's damage may be divided
            // among several rectangles and no single one need hold it.
            for (int gx = 0; gx <= 6; ++gx)
                for (int gy = 0; gy <= 6; ++gy) {
                    const double x = l + (rr - l) * gx / 6, y = t + (bb - t) * gy / 6;
                    ASSERT_TRUE(inAny(x, y)) << "round " << round << ": (" << x << ", " << y << ") left out";
                }
        }
    }
}

TEST(Damage, IsClippedToTheShownAreaAndTracksLayers) {
    Scene s;
    s.a->x = -500;  // partly off the stage on the left: only the part inside counts
    s.update();
    for (const Rect& r : s.damage.rects()) EXPECT_TRUE(inside(r, AREA));

    // Only the address of this variable matters: it tells the tracker which layer it is dealing
    // with from one update to the next.
    const int owner = 0;
    DamageLayer page{&owner, 1, {0, 200, 640, 300}};
    s.stage.buildDrawList(s.list, AREA);
    s.damage.update(s.list, {&page, 1});
    EXPECT_TRUE(covered(s.damage, page.dest));
    // Same owner, version and place: a layer that stays open costs nothing.
    s.damage.update(s.list, {&page, 1});
    EXPECT_FALSE(s.damage.any());
    // The version is the only thing that differs from the last call, so it alone must bring the
    // layer's area back as damage.
    page.version = 2;  // its pixels changed
    s.damage.update(s.list, {&page, 1});
    EXPECT_TRUE(covered(s.damage, page.dest));
    // The closed layer is no longer passed in, so its area must come from what the tracker kept of
    // the previous update.
    s.damage.update(s.list, {});  // closed
    EXPECT_TRUE(covered(s.damage, page.dest));
}

// Given where each item really draws, a change damages only there; what decides whether it changed
// stays its whole rectangle and content, so a picture drawn at a new size whose pixels happen to
// fill the same part still damages it, and learning where an item draws damages nothing.
TEST(Damage, ItemsDamageOnlyWhereTheyDraw) {
    Scene s;
    auto drawnOf = [&](std::function<Rect(const DrawItem&)> where) {
        std::vector<Rect> out;
        for (const DrawItem& i : s.list.items()) out.push_back(where(i));
        return out;
    };
    // The text's ink is a small part of its box.
    auto ink = [](const DrawItem& i) { return i.kind == DrawItem::Kind::Text ? Rect{i.dest.x + 150, i.dest.y + 5, 40, 30} : i.dest; };
    s.stage.buildDrawList(s.list, AREA);
    std::vector<Rect> drawn = drawnOf([](const DrawItem& i) { return i.dest; });
    s.damage.update(s.list, {}, {}, drawn);
    drawn = drawnOf(ink);
    s.damage.update(s.list, {}, {}, drawn);
    EXPECT_FALSE(s.damage.any()) << "learning where the text draws is no change";

    s.text->setText("101");
    s.stage.buildDrawList(s.list, AREA);
    drawn = drawnOf(ink);
    s.damage.update(s.list, {}, {}, drawn);
    ASSERT_TRUE(s.damage.any());
    EXPECT_TRUE(covered(s.damage, {200, 605, 40, 30}));
    EXPECT_LE(s.damage.area(), 40 * 30 + 1) << "more than the ink";

    // Scaled, with the same pixels drawn in: still a change.
    s.a->scaleX = 1.01;
    s.stage.buildDrawList(s.list, AREA);
    s.damage.update(s.list, {}, {}, drawn);
    EXPECT_TRUE(covered(s.damage, {100, 100, 50, 50}));
    // An item that draws nothing damages nothing.
    s.shape->x = 10;
    s.stage.buildDrawList(s.list, AREA);
    drawn = drawnOf([](const DrawItem& i) { return i.kind == DrawItem::Kind::Solid ? Rect{} : i.dest; });
    drawn[0] = s.list.items()[0].dest;
    std::vector<Rect> before = drawn;
    s.damage.update(s.list, {}, {}, drawn);
    s.shape->x = 20;
    s.stage.buildDrawList(s.list, AREA);
    s.damage.update(s.list, {}, {}, before);
    EXPECT_FALSE(s.damage.any());
}

// Every point of r (on a grid of half units) lies in one of the damaged rectangles.
bool coveredByAll(const DamageTracker& d, const Rect& r) {
    for (double y = r.y; y < r.bottom(); y += 0.5)
        for (double x = r.x; x < r.right(); x += 0.5) {
            bool in = false;
            for (const Rect& e : d.rects()) in |= e.contains({x, y});
            if (!in) return false;
        }
    return true;
}

// A change partly under a cover that stays damages only what shows of it; a cover that moves, and
// an item raised over the cover, damage as ever.
TEST(Damage, WhatChangesUnderACoverThatStaysDamagesOnlyAroundIt) {
    Stage stage;
    auto& ground = stage.add(std::make_unique<Bitmap>(Picture::solid("ground", 640, 960, 0xffffff)));
    auto& band = stage.add(std::make_unique<Bitmap>(Picture::solid("band", 640, 50, 0x0000ff)));
    band.y = 500;
    auto& card = stage.add(std::make_unique<Bitmap>(Picture::solid("card", 560, 700, 0xff0000)));
    card.x = 40;
    card.y = 100;
    DrawList list;
    DamageTracker damage;
    auto update = [&] {
        stage.buildDrawList(list, AREA);
        std::vector<DamageCover> covers;
        for (std::size_t i = 0; i < list.items().size(); ++i) covers.push_back({i, list.items()[i].dest});
        damage.update(list, {}, {}, {}, covers);
    };
    (void)ground;
    update();
    update();
    ASSERT_FALSE(damage.any());

    band.x = 3;  // a wave along the band, most of it under the card
    update();
    ASSERT_TRUE(damage.any());
    EXPECT_TRUE(coveredByAll(damage, {0, 500, 40, 50}));
    EXPECT_TRUE(coveredByAll(damage, {600, 500, 40, 50}));
    EXPECT_LE(damage.area(), 2 * 43 * 50) << "damaged under the card";

    card.x = 50;  // the cover itself moves: where it was and is
    band.x = 0;
    update();
    EXPECT_TRUE(coveredByAll(damage, {40, 100, 560, 700}));
    EXPECT_TRUE(coveredByAll(damage, {50, 100, 560, 700}));

    update();
    stage.raise(band);  // over the card now: where they overlap it shows
    update();
    EXPECT_TRUE(coveredByAll(damage, {50, 500, 560, 50}));
}

}  // namespace
}  // namespace pelmo
