/*
 * Checks the PNG encoder and decoder against each other and at their error edges. Pixels go
 * through encode and decode in memory and must come back byte for byte, while empty, mis-sized,
 * garbage and truncated inputs must give a failed result. The file test writes encoded bytes to
 * the temp directory, reads them back with stdio and removes the file before comparing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/render/PngDecoder.h"
#include "platform/render/PngEncoder.h"

namespace pelmo {
namespace {

TEST(Png, RoundTripKeepsEveryPixelAndAlpha) {
    RgbaImage img(37, 21);  // odd sizes: no row padding may creep in
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = img.at(x, y);
            // Across 37 by 21 pixels red peaks at 36 * 7 = 252 and green at 20 * 11 = 220, but
            // blue reaches 720 and wraps modulo 256. Alpha runs from 255 down to 199, so a codec
            // that drops it is caught.
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 11);
            p[2] = static_cast<std::uint8_t>(x * y);
            p[3] = static_cast<std::uint8_t>(255 - x - y);
        }
    auto png = PngEncoder::encode(img);
    ASSERT_TRUE(png) << png.error();
    // Has to be fatal, since the next check indexes into the buffer.
    ASSERT_GT(png.value().size(), 8u);
    EXPECT_EQ(png.value()[1], 'P');
    auto back = PngDecoder::decode(png.value());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value().width, 37);
    EXPECT_EQ(back.value().height, 21);
    EXPECT_EQ(back.value().pixels, img.pixels);
}

TEST(Png, BadInputAnswersAnError) {
    EXPECT_NE(PngEncoder::encode(RgbaImage()).error().find("empty image"), std::string::npos);
    RgbaImage wrong(4, 4);
    // A 4 by 4 RGBA image needs 64 bytes, so the dimensions and the buffer now disagree.
    wrong.pixels.resize(10);
    EXPECT_NE(PngEncoder::encode(wrong).error().find("10 bytes"), std::string::npos);

    EXPECT_NE(PngDecoder::decode({}).error().find("empty"), std::string::npos);
    const Bytes garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!', '!', '!'};
    auto bad = PngDecoder::decode(garbage);
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("not a readable PNG"), std::string::npos) << bad.error();

    auto cut = PngEncoder::encode(RgbaImage(8, 8));
    ASSERT_TRUE(cut);
    // Half the file still starts with a valid PNG signature, so the failure must come from the
    // missing remainder.
    cut.value().resize(cut.value().size() / 2);
    auto truncated = PngDecoder::decode(cut.value());
    EXPECT_FALSE(truncated);
}

TEST(Png, WritesAFileOrSaysWhyNot) {
    auto png = PngEncoder::encode(RgbaImage(3, 3));
    ASSERT_TRUE(png);
    const std::string path = testing::TempDir() + "/pelmo_png_test.png";
    auto written = PngEncoder::writeFile(path, png.value());
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written.value(), png.value().size());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Ten spare bytes let a file that is too long show up as a mismatch instead of being cut to
    // the expected length.
    Bytes read(png.value().size() + 10);
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(read, png.value());

    auto failed = PngEncoder::writeFile("/nonexistent-dir/x/shot.png", png.value());
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("/nonexistent-dir/x/shot.png"), std::string::npos) << failed.error();
}

}  // namespace
}  // namespace pelmo
