#include "tools/lessonmaker/imagewrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/image.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using lessonmaker::writeGif;
using lessonmaker::writeJpeg;
using platform::Surface;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int channel(std::uint32_t argb, int c) { return int((argb >> (16 - 8 * c)) & 0xFFu); }

int largestChannelError(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(channel(a, c) - channel(b, c)));
    return worst;
}

// A picture of random pixels drawn from `colours` opaque colours: it defeats
// LZW's dictionary, so the code table fills and restarts many times.
Surface noise(int width, int height, int colours, unsigned seed) {
    std::mt19937 random(seed);
    Surface s(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t k = std::uint32_t(random() % unsigned(colours));
            // Distinct blues keep the colours distinct.
            s.setPixel(x, y, 0xFF000000u | (k * 37u & 0xFFu) << 16 | ((k * 73u + 11u) & 0xFFu) << 8 | k);
        }
    }
    return s;
}

class ImageWrite : public ::testing::Test {
protected:
    std::unique_ptr<Surface> gifRoundTrip(const Surface& picture, std::uint32_t matte = lessonmaker::kPapyrus) {
        const fs::path path = dir_ / "picture.gif";
        if (!writeGif(picture, path.string(), matte)) return nullptr;
        return platform::decodeImage(readBytes(path));
    }

    pelorintest::TempFolder dir_{"pelorin-imagewrite"};
};

TEST_F(ImageWrite, GifKeepsSmallPalettesExactlyAtEverySize) {
    struct Case {
        int width, height, colours;
    };
    // 2 colours give the smallest code size; 255 the largest exact palette;
    // the big pictures fill the LZW table and restart it.
    const Case cases[] = {{1, 1, 1}, {1, 7, 2}, {13, 3, 3}, {300, 300, 2}, {97, 61, 17}, {320, 200, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.colours) + " colours");
        const Surface picture = noise(c.width, c.height, c.colours, unsigned(c.width * 31 + c.colours));
        const auto decoded = gifRoundTrip(picture);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width(), c.width);
        ASSERT_EQ(decoded->height(), c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) wrong += decoded->pixel(x, y) != picture.pixel(x, y);
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ImageWrite, GifAlphaBelowHalfIsTransparentAndTheRestIsBlendedOverTheMatte) {
    const std::uint32_t matte = 0xF0E0C0;
    Surface picture(4, 1, 0);
    picture.setPixel(0, 0, 0x00123456u);  // clear
    picture.setPixel(1, 0, 0x7F804020u);  // alpha 127: still transparent
    picture.setPixel(2, 0, 0x80000000u);  // alpha 128: black, half over the matte
    picture.setPixel(3, 0, 0xFF804020u);
    const auto decoded = gifRoundTrip(picture, matte);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(decoded->pixel(1, 0) >> 24, 0u);
    EXPECT_EQ(decoded->pixel(2, 0), 0xFF787060u);  // each channel 128/255 of the way to black
    EXPECT_EQ(decoded->pixel(3, 0), 0xFF804020u);
}

// GIF keeps no partial alpha, so a smoothed edge is blended over the ground
// the picture will stand on before it is written, down to a chosen alpha.
TEST_F(ImageWrite, MattedKeepsFaintEdgesAsOpaqueBlendsOverTheMatte) {
    const std::uint32_t matte = 0xF0E0C0;
    const struct {
        std::uint32_t argb, expected;
    } cases[] = {
        {0x00000000u, 0x00000000u},  // clear stays clear
        {0x2F000000u, 0x00000000u},  // below the threshold of 48: clear
        {0x30000000u, 0xFFC3B69Cu},  // 48/255 black over the matte
        {0x80000000u, 0xFF787060u},  // half black
        {0xFF804020u, 0xFF804020u},  // opaque stays
    };
    Surface picture(int(std::size(cases)), 1, 0);
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, 0, cases[x].argb);
    const Surface out = lessonmaker::matted(picture, 48, matte);
    ASSERT_EQ(out.width(), picture.width());
    for (int x = 0; x < out.width(); ++x) EXPECT_EQ(out.pixel(x, 0), cases[x].expected) << x;
    // Written as a GIF, every kept pixel comes back as it was.
    const auto decoded = gifRoundTrip(out, matte);
    ASSERT_TRUE(decoded);
    for (int x = 0; x < out.width(); ++x) EXPECT_EQ(decoded->pixel(x, 0) >> 24 == 0, out.pixel(x, 0) >> 24 == 0) << x;
    for (int x = 2; x < out.width(); ++x) EXPECT_EQ(decoded->pixel(x, 0), out.pixel(x, 0)) << x;
}

TEST_F(ImageWrite, GifOfManyColoursIsReducedCloselyAndTheSameEachTime) {
    // A 64 x 64 ramp holds 4096 colours over a 256 x 256 square of red and
    // green; 255 boxes of it are about 16 steps a side.
    Surface picture(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, 0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 | 0x60u);
    }
    picture.setPixel(0, 0, 0x00000000u);  // with transparency, the palette still holds 255 colours
    const auto decoded = gifRoundTrip(picture);
    ASSERT_TRUE(decoded);
    std::set<std::uint32_t> distinct;
    int worst = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x == 0 && y == 0) continue;
            distinct.insert(decoded->pixel(x, y));
            worst = std::max(worst, largestChannelError(decoded->pixel(x, y), picture.pixel(x, y)));
        }
    }
    EXPECT_EQ(decoded->pixel(0, 0) >> 24, 0u);
    EXPECT_LE(distinct.size(), 255u);
    EXPECT_GT(distinct.size(), 200u);
    EXPECT_LE(worst, 16);

    const fs::path first = dir_ / "first.gif", second = dir_ / "second.gif";
    ASSERT_TRUE(writeGif(picture, first.string()));
    ASSERT_TRUE(writeGif(picture, second.string()));
    EXPECT_EQ(readBytes(first), readBytes(second));
}

TEST_F(ImageWrite, JpegKeepsSizeAndColourAndIsTheSameEachTime) {
    const int width = 45, height = 31;  // odd sizes leave partial 8 x 8 blocks
    Surface picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, 0xFF000000u | std::uint32_t(200 + x) << 16 | std::uint32_t(150 + y * 2) << 8 | 0x80u);
    }
    const fs::path first = dir_ / "first.jpg", second = dir_ / "second.jpg";
    ASSERT_TRUE(writeJpeg(picture, first.string(), 90));
    ASSERT_TRUE(writeJpeg(picture, second.string(), 90));
    EXPECT_EQ(readBytes(first), readBytes(second));
    const auto decoded = platform::decodeImage(readBytes(first));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width(), width);
    ASSERT_EQ(decoded->height(), height);
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) worst = std::max(worst, largestChannelError(decoded->pixel(x, y), picture.pixel(x, y)));
    }
    EXPECT_LE(worst, 12);
}

TEST_F(ImageWrite, UnwritablePathsAndEmptyPicturesFail) {
    const std::string nowhere = (dir_ / "no such folder" / "picture").string();
    const Surface picture(3, 3, 0xFF102030u);
    EXPECT_FALSE(writeGif(picture, nowhere + ".gif"));
    EXPECT_FALSE(writeJpeg(picture, nowhere + ".jpg", 90));
    EXPECT_FALSE(writeGif(Surface(), (dir_ / "empty.gif").string()));
    EXPECT_FALSE(writeJpeg(Surface(), (dir_ / "empty.jpg").string(), 90));
}

}  // namespace
