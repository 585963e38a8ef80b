#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Main.h"
#include "game/GameScene.h"
#include "platform/display/Bitmap.h"
#include "platform/render/PngDecoder.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

// A window wider or taller than the stage shows its margins; what lies there off the stage (rows
// of devices at rest, popups parked away) stays behind the edge covers on any width.
TEST(StageEdges, NothingBesideTheStageShowsThroughTheMarginsOfAWideWindow) {
    struct Case {
        const char* device;
        int width, height;
    } cases[] = {{"desktop", 1280, 960}, {"desktop", 3840, 960}, {"desktop", 640, 1160}, {"android", 1080, 2400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        test::Progress p;
        p.open = IntArray(13, 1);
        p.souchi = IntArray(13, 40);
        GameHarness::Options o = p.options();
        o.device = c.device;
        o.width = c.width;
        o.height = c.height;
        GameHarness h(o);
        GameScene& s = h.startedGame();
        h.frames(2);
        // Markers in a colour the game never uses, beside the stage and far out where popups rest,
        // placed below the covers as the floors and popups are.
        const int below = s.childIndex(s.require<DisplayObject>("kakushi_right"));
        for (double x : {-900.0, -300.0, 700.0, 1500.0, 5000.0}) {
            auto marker = std::make_unique<Shape>(200, 1000, 0xff00ff);
            marker->x = x;
            marker->y = -20;
            s.addChildAt(std::move(marker), below);
        }
        auto png = h.platform().screenshotPng();
        ASSERT_TRUE(png) << png.error();
        auto img = PngDecoder::decode(png.value());
        ASSERT_TRUE(img) << img.error();
        int magenta = 0;
        for (int y = 0; y < img.value().height; ++y)
            for (int x = 0; x < img.value().width; ++x) {
                const std::uint8_t* px = img.value().at(x, y);
                if (px[0] > 240 && px[1] < 20 && px[2] > 240) ++magenta;
            }
        EXPECT_EQ(magenta, 0) << "in a picture of " << img.value().width << " x " << img.value().height;
    }
}

}  // namespace
}  // namespace pelmo
