/*
 * Checks how font files are found through fontconfig on the machine running the tests. findFace()
 * looks up one family in one weight, find() takes the first family of a list that is installed,
 * and hangul() keeps one shared result for the game's own font. A failure carries a message meant
 * for whoever has to install the font.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/render/FontLocator.h"

namespace pelmo {
namespace {

// The machine must have fonts-nanum: the game refuses to start without it, so the tests do too.
TEST(FontLocator, FindsTheRoundedHangulFontInBothWeights) {
    // Kept as a reference, not a copy, so that the address comparison at the end means something.
    const auto& fonts = FontLocator::hangul();
    ASSERT_TRUE(fonts) << fonts.error();
    EXPECT_EQ(fonts.value().regular.family, "NanumSquareRound");
    EXPECT_EQ(fonts.value().bold.family, "NanumSquareRound");
    EXPECT_TRUE(std::filesystem::exists(fonts.value().regular.path)) << fonts.value().regular.path;
    EXPECT_TRUE(std::filesystem::exists(fonts.value().bold.path)) << fonts.value().bold.path;
    EXPECT_NE(fonts.value().regular.path, fonts.value().bold.path);
    // The bold face must come from a bold font file of its own and not be the regular one
    // thickened.
    EXPECT_TRUE(fonts.value().bold.realBold);
    EXPECT_FALSE(fonts.value().regular.realBold);
    // Looked up once: the same object every time.
    EXPECT_EQ(&FontLocator::hangul(), &fonts);
}

TEST(FontLocator, RefusesFontconfigsSilentFallback) {
    // Fontconfig answers an unknown family with its nearest match, so success has to be judged by
    // the family name that comes back.
    auto face = FontLocator::findFace("Pelmo No Such Family", false);
    ASSERT_FALSE(face);
    EXPECT_NE(face.error().find("'Pelmo No Such Family' is not installed"), std::string::npos) << face.error();
    EXPECT_NE(face.error().find("offered"), std::string::npos) << face.error();
}

TEST(FontLocator, TakesTheFirstInstalledFamilyOrSaysWhatToInstall) {
    auto fallback = FontLocator::find({"Pelmo No Such Family", "NanumGothic"});
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_EQ(fallback.value().regular.family, "NanumGothic");

    auto none = FontLocator::find({"Pelmo No Such Family", "Another Missing One"});
    ASSERT_FALSE(none);
    // rfind with position 0 asks whether the message starts with that text.
    EXPECT_EQ(none.error().rfind(FontLocator::MISSING, 0), 0u) << none.error();
    EXPECT_NE(none.error().find("Another Missing One"), std::string::npos) << none.error();
}

}  // namespace
}  // namespace pelmo
