#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/render/Occlusion.h"
#include "platform/render/SvgRasterizer.h"

namespace pelmo {
namespace {

using Cover = Occlusion::Cover;
using Piece = Occlusion::Piece;

bool same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Every pixel of the rectangle in exactly one piece, each piece drawn from a cover that hides all
// under it there, or from the bottom.
void expectSound(const std::vector<Cover>& covers, const SDL_Rect& rect, const std::vector<Piece>& pieces) {
    std::vector<int> seen(static_cast<std::size_t>(rect.w) * rect.h, 0);
    for (const Piece& p : pieces) {
        ASSERT_TRUE(Occlusion::contains(rect, p.rect)) << "a piece outside the rectangle";
        if (p.covered) {
            bool found = false;
            for (const Cover& c : covers) found |= c.index == p.first && Occlusion::contains(c.interior, p.rect);
            EXPECT_TRUE(found) << "piece at " << p.rect.x << "," << p.rect.y << " drawn from item " << p.first << ", which does not cover it";
        } else {
            EXPECT_EQ(p.first, 0u);
        }
        for (int y = p.rect.y; y < p.rect.y + p.rect.h; ++y)
            for (int x = p.rect.x; x < p.rect.x + p.rect.w; ++x) ++seen[static_cast<std::size_t>(y - rect.y) * rect.w + (x - rect.x)];
    }
    for (int n : seen) ASSERT_EQ(n, 1) << "a pixel in no piece or in two";
}

TEST(Occlusion, ACoverOverPartOfARectangleDrawsThatPartFromItself) {
    // Item 3 covers the middle of the rectangle, item 5 (above it) a corner too small to matter.
    const std::vector<Cover> covers = {{3, {50, 50, 100, 100}}, {5, {0, 0, 10, 10}}};
    const SDL_Rect rect{0, 0, 200, 200};
    std::vector<Piece> pieces;
    Occlusion::split(covers, rect, pieces);
    expectSound(covers, rect, pieces);
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_TRUE(same(pieces[0].rect, {50, 50, 100, 100}));
    EXPECT_EQ(pieces[0].first, 3u);
    EXPECT_TRUE(pieces[0].covered);
    for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_FALSE(pieces[i].covered);

    // Wholly inside a cover: one piece from it, as firstShown says.
    pieces.clear();
    Occlusion::split(covers, {60, 60, 20, 20}, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].first, 3u);
    bool covered = false;
    EXPECT_EQ(Occlusion::firstShown(covers, {60, 60, 20, 20}, covered), 3u);
    EXPECT_TRUE(covered);
    EXPECT_EQ(Occlusion::firstShown(covers, rect, covered), 0u);
    EXPECT_FALSE(covered);
}

TEST(Occlusion, RandomCoversCutRectanglesSoundlyAndIntoFewPieces) {
    std::mt19937 random(5);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 300; ++round) {
        std::vector<Cover> covers;
        const int n = uniform(0, 8);
        for (int i = 0; i < n; ++i)
            covers.push_back({static_cast<std::size_t>(i * 2 + uniform(0, 1)), {uniform(-50, 250), uniform(-50, 250), uniform(1, 200), uniform(1, 200)}});
        const SDL_Rect rect{uniform(0, 100), uniform(0, 100), uniform(1, 220), uniform(1, 220)};
        std::vector<Piece> pieces;
        Occlusion::split(covers, rect, pieces);
        expectSound(covers, rect, pieces);
        if (testing::Test::HasFailure()) FAIL() << "round " << round;
        EXPECT_LE(pieces.size(), static_cast<std::size_t>(Occlusion::MAX_PIECES + 4));
    }
}

TEST(Occlusion, AnItemIsHiddenOnlyWhollyUnderACoverDrawnAfterIt) {
    const std::vector<SDL_Rect> dests = {
        {0, 0, 640, 960},    // the ground: under the card only in part
        {100, 100, 50, 50},  // wholly under the card
        {380, 100, 50, 50},  // reaching past the card's interior
        {90, 90, 300, 300},  // the card
        {100, 100, 50, 50},  // the card's own child, drawn after it
        {0, 0, 0, 0},        // nothing drawn
    };
    const std::vector<Cover> covers = {{0, {0, 0, 640, 960}}, {3, {90, 90, 300, 300}}};
    std::vector<std::uint8_t> hidden;
    Occlusion::markHidden(dests, covers, hidden);
    EXPECT_EQ(hidden, (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0}));
}

TEST(Occlusion, FindsTheOpaqueMiddleOfAPicture) {
    const struct {
        const char* what;
        const char* body;
        SDL_Rect want;  // at 100 × 100; the edges of a rounded card are allowed a few pixels
        int slack;
    } cases[] = {
        {"a square", "<rect width='100' height='100' fill='#123456'/>", {0, 0, 100, 100}, 0},
        {"a card with round corners", "<rect width='100' height='100' rx='20' fill='#123456'/>", {6, 6, 88, 88}, 3},
        {"a ring", "<rect x='10' y='10' width='80' height='80' fill='none' stroke='#000' stroke-width='10'/>", {0, 0, 0, 0}, 0},
        {"half see-through", "<rect width='100' height='100' fill='#123456' fill-opacity='0.5'/>", {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>") + c.body + "</svg>";
        auto image = SvgRasterizer::rasterizePremultiplied(svg, 100, 100);
        ASSERT_TRUE(image) << image.error();
        const SDL_Rect r = Occlusion::opaqueInterior(image.value());
        EXPECT_NEAR(r.x, c.want.x, c.slack) << c.what;
        EXPECT_NEAR(r.y, c.want.y, c.slack) << c.what;
        EXPECT_NEAR(r.w, c.want.w, 2 * c.slack) << c.what;
        EXPECT_NEAR(r.h, c.want.h, 2 * c.slack) << c.what;
        // Whatever it gives is opaque all through.
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) ASSERT_EQ(image.value().at(x, y) >> 24, 0xFFu) << c.what;
        EXPECT_EQ(Occlusion::allOpaque(image.value()), c.want.w == 100) << c.what;
    }
}

}  // namespace
}  // namespace pelmo
