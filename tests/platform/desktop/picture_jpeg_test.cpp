// Pictures over the caps: a JPEG is decoded at a half, a quarter or an
// eighth of its size, the same on the desktop (libjpeg-turbo's DCT scaling)
// and in the browser (stb_image's pieces, averaged block by block); a GIF, or
// a JPEG in several scans, over the caps is still refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/stb/picture_stb.h"
#include "tests/platform/desktop/test_jpeg.h"

namespace platform::testing {
namespace {

using pelorintest::TestJpeg;

// A reduced block is the low frequencies of the block on the desktop and its
// average in the browser; on the test pattern they differ by a few levels.
constexpr int kReducedTolerance = 6;  // 3 measured
// What JPEG's own loss (quality 90, chroma at half resolution) leaves of the
// pattern's colours, away from the squares' edges.
constexpr int kPatternTolerance = 12;

int channelDifference(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return largest;
}

TEST(BigPictures, JpegOverTheCapsIsReducedAlikeByBothDecodersAndOthersAreRefused) {
    struct Case {
        const char* label;
        TestJpeg jpeg;
        LoadProblem problem;
        int width, height;  // what is kept, or what is named as refused
    };
    const Case cases[] = {
        {"a phone's photo", {4032, 3024, false}, LoadProblem::None, 2016, 1512},
        {"one column over the area", {2049, 2048, false}, LoadProblem::None, 1025, 1024},
        {"a side over 4096", {4097, 512, false}, LoadProblem::None, 2049, 256},
        {"within the caps, kept whole", {2048, 2048, false}, LoadProblem::None, 2048, 2048},
        {"an eighth of it fits", {20000, 256, false}, LoadProblem::None, 2500, 32},
        {"even an eighth is over", {32769, 8, false}, LoadProblem::PictureTooLarge, 32769, 8},
        {"progressive, over the caps", {4032, 3024, true}, LoadProblem::PictureTooLarge, 4032, 3024},
        {"progressive, within the caps", {1024, 768, true}, LoadProblem::None, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::uint8_t> bytes = pelorintest::encodeTestJpeg(c.jpeg);
        const DecodedPicture desktop = decodePicture(bytes.data(), bytes.size());
        const DecodedPicture stb = picture::stb::decodeJpeg(bytes.data(), bytes.size());
        ASSERT_EQ(desktop.problem, c.problem) << describeProblem(desktop.problem);
        ASSERT_EQ(stb.problem, c.problem) << describeProblem(stb.problem);
        if (c.problem != LoadProblem::None) {
            for (const DecodedPicture* d : {&desktop, &stb}) {
                EXPECT_EQ(d->refusedWidth, c.width);
                EXPECT_EQ(d->refusedHeight, c.height);
            }
            continue;
        }
        const bool reduced = c.width != c.jpeg.width;
        for (const DecodedPicture* d : {&desktop, &stb}) {
            ASSERT_TRUE(d->pixels);
            EXPECT_EQ(d->pixels->width(), c.width);
            EXPECT_EQ(d->pixels->height(), c.height);
            EXPECT_EQ(d->fullWidth, reduced ? c.jpeg.width : 0);
            EXPECT_EQ(d->fullHeight, reduced ? c.jpeg.height : 0);
        }
        const int reduction = (c.jpeg.width + c.width - 1) / c.width;
        int largest = 0, worstPattern = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int d = channelDifference(desktop.pixels->pixel(x, y), stb.pixels->pixel(x, y));
                largest = std::max(largest, d);
                // The pattern at the kept pixel's centre, away from the squares' edges.
                const int fx = x * reduction + reduction / 2, fy = y * reduction + reduction / 2;
                if (fx % 256 < 16 || fx % 256 > 240 || fy % 256 < 16 || fy % 256 > 240) continue;
                if (fx >= c.jpeg.width || fy >= c.jpeg.height) continue;
                worstPattern = std::max(worstPattern, channelDifference(desktop.pixels->pixel(x, y),
                                                                        pelorintest::testJpegColour(c.jpeg, fx, fy)));
            }
        }
        EXPECT_LE(largest, reduced ? kReducedTolerance : 4);
        EXPECT_LE(worstPattern, kPatternTolerance);
    }
}

TEST(BigPictures, CutShortReducedJpegIsDamagedInBoth) {
    std::vector<std::uint8_t> bytes = pelorintest::encodeTestJpeg({4032, 3024, false});
    // Half the scan and the end-of-image marker: stb_image would decode zeros
    // for the rest; both call it damaged, as for a picture within the caps.
    bytes.resize(bytes.size() / 2);
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    EXPECT_EQ(decodePicture(bytes.data(), bytes.size()).problem, LoadProblem::Damaged);
    EXPECT_EQ(picture::stb::decodeJpeg(bytes.data(), bytes.size()).problem, LoadProblem::Damaged);
}

TEST(BigPictures, GifOverTheCapsIsStillRefusedByBoth) {
    std::ifstream in(std::string(PELORIN_TEST_DATA) + "/good.gif", std::ios::binary);
    std::vector<std::uint8_t> wide{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(wide.size(), 57u);
    // Screen and frame 5000 x 8: a side over the cap, which a GIF cannot shrink.
    wide[6] = wide[32] = std::uint8_t(5000 & 0xFF);
    wide[7] = wide[33] = std::uint8_t(5000 >> 8);
    for (const DecodedPicture& d : {decodePicture(wide.data(), wide.size()),
                                    picture::stb::decodeGif(wide.data(), wide.size())}) {
        EXPECT_EQ(d.problem, LoadProblem::PictureTooLarge);
        EXPECT_EQ(d.refusedWidth, 5000);
        EXPECT_FALSE(d.pixels);
    }
}

}  // namespace
}  // namespace platform::testing
