// stb_image's decoders (the web build's) against giflib and libjpeg-turbo
// (the desktop's): the same sizes, the same GIF pixels, JPEG pixels within
// what two different IDCTs give, and the same failures for hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <utility>

#include "platform/image.h"
#include "platform/stb/picture_stb.h"

namespace platform::testing {
namespace {

const std::string kData = PELORIN_TEST_DATA;
const std::string kContent = PELORIN_CONTENT;
const std::string kSeeds = PELORIN_FUZZ_SEEDS;

// stb_image's IDCT and chroma upsampling round differently from
// libjpeg-turbo's: over the bundled pack's JPEGs and the test JPEGs a colour
// channel differs by at most 2. Twice that leaves room for other pictures.
constexpr int kJpegTolerance = 4;

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// decodePicture as the web build runs it: the same choice by signature, then
// stb_image.
DecodedPicture decodeWithStb(const std::vector<std::uint8_t>& bytes) {
    auto startsWith = [&](const char* signature, std::size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), signature, n) == 0;
    };
    try {
        if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) {
            return picture::stb::decodeGif(bytes.data(), bytes.size()).inColours();
        }
        if (startsWith("\xFF\xD8\xFF", 3)) return picture::stb::decodeJpeg(bytes.data(), bytes.size());
        return {nullptr, LoadProblem::NotGifOrJpeg};
    } catch (const std::bad_alloc&) {
        return {nullptr, LoadProblem::OutOfMemory};
    }
}

DecodedPicture decodeWithDesktop(const std::vector<std::uint8_t>& bytes) {
    return decodePicture(bytes.data(), bytes.size());
}

int largestChannelDifference(const Surface& a, const Surface& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            for (int shift : {0, 8, 16, 24}) {
                const int da = int(a.pixel(x, y) >> shift & 0xFFu), db = int(b.pixel(x, y) >> shift & 0xFFu);
                largest = std::max(largest, std::abs(da - db));
            }
        }
    }
    return largest;
}

// A GIF the browser checks at load and decodes only when first drawn: the
// check must give the decoder's verdict, or a broken picture would count as
// loaded (and draw nothing), or a whole one would be missing.
void expectCheckAgrees(const std::string& label, const std::vector<std::uint8_t>& bytes, const DecodedPicture& stb) {
    const bool gif = bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 ||
                                           std::memcmp(bytes.data(), "GIF89a", 6) == 0);
    if (!gif) return;
    const DecodedPicture checked = picture::stb::checkGif(bytes.data(), bytes.size());
    EXPECT_EQ(checked.pixels, nullptr) << label;
    EXPECT_EQ(checked.indexed, nullptr) << label;
    EXPECT_EQ(checked.problem, stb.problem) << label << ": checked " << describeProblem(checked.problem)
                                            << ", decoded " << describeProblem(stb.problem);
    EXPECT_EQ(checked.refusedWidth, stb.refusedWidth) << label;
    EXPECT_EQ(checked.refusedHeight, stb.refusedHeight) << label;
    EXPECT_EQ(checked.checkedWidth, stb.pixels ? stb.pixels->width() : 0) << label;
    EXPECT_EQ(checked.checkedHeight, stb.pixels ? stb.pixels->height() : 0) << label;
}

// Compares the two decoders on one file: the same outcome, the same size, and
// the same pixels (exactly for GIF, within the tolerance for JPEG), and the
// browser's check of a GIF against its decoding. Returns the largest JPEG
// channel difference.
int expectSameAsDesktop(const std::string& label, const std::vector<std::uint8_t>& bytes) {
    const DecodedPicture desktop = decodeWithDesktop(bytes);
    const DecodedPicture stb = decodeWithStb(bytes);
    expectCheckAgrees(label, bytes, stb);
    EXPECT_EQ(stb.problem, desktop.problem) << label << ": stb " << describeProblem(stb.problem) << ", desktop "
                                            << describeProblem(desktop.problem);
    EXPECT_EQ(stb.refusedWidth, desktop.refusedWidth) << label;
    EXPECT_EQ(stb.refusedHeight, desktop.refusedHeight) << label;
    if (!desktop.pixels || !stb.pixels) {
        EXPECT_EQ(stb.pixels == nullptr, desktop.pixels == nullptr) << label;
        return 0;
    }
    EXPECT_EQ(stb.pixels->width(), desktop.pixels->width()) << label;
    EXPECT_EQ(stb.pixels->height(), desktop.pixels->height()) << label;
    EXPECT_EQ(stb.pixels->hasAlpha(), desktop.pixels->hasAlpha()) << label;
    if (stb.pixels->width() != desktop.pixels->width() || stb.pixels->height() != desktop.pixels->height()) return 0;
    const int difference = largestChannelDifference(*stb.pixels, *desktop.pixels);
    if (bytes[0] == 'G') {
        EXPECT_EQ(difference, 0) << label << ": GIF pixels must be identical";
        return 0;
    }
    EXPECT_LE(difference, kJpegTolerance) << label;
    return difference;
}

TEST(StbPictures, EveryPictureOfTheLessonPackDecodesAsOnTheDesktop) {
    int gifs = 0, jpegs = 0, largest = 0;
    for (const std::string& folder : {kContent, kContent + "/glyphs"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".gif" && ext != ".jpg") continue;
            const std::vector<std::uint8_t> bytes = readBytes(entry.path().string());
            ASSERT_FALSE(bytes.empty()) << entry.path();
            ASSERT_EQ(decodeWithDesktop(bytes).problem, LoadProblem::None) << entry.path();
            largest = std::max(largest, expectSameAsDesktop(entry.path().string(), bytes));
            ++(ext == ".gif" ? gifs : jpegs);
        }
    }
    EXPECT_GT(gifs, 0);
    EXPECT_GT(jpegs, 0);
    std::cout << "[          ] " << gifs << " GIFs, " << jpegs << " JPEGs; largest JPEG channel difference "
              << largest << "\n";
}

TEST(StbPictures, TestPicturesAndHostileFilesGiveTheDesktopsResult) {
    struct Case {
        std::string path;
        LoadProblem problem;  // what both decoders must give
    };
    const Case cases[] = {
        {kData + "/good.gif", LoadProblem::None},
        {kData + "/good.jpg", LoadProblem::None},
        {kData + "/interlaced.gif", LoadProblem::None},
        {kData + "/animated.gif", LoadProblem::None},  // the first frame only, on its screen
        {kData + "/grey.jpg", LoadProblem::None},
        {kData + "/cmyk.jpg", LoadProblem::None},  // Adobe's inverted CMYK
        {kData + "/progressive.jpg", LoadProblem::None},
        {kData + "/truncated.gif", LoadProblem::Damaged},
        {kData + "/truncated.jpg", LoadProblem::Damaged},
        {kData + "/notanimage.gif", LoadProblem::NotGifOrJpeg},
        {kData + "/png.gif", LoadProblem::NotGifOrJpeg},
        {kData + "/crafted.gif", LoadProblem::PictureTooLarge},   // 22540x55 screen
        {kData + "/gifbomb.gif", LoadProblem::PictureTooLarge},   // 30000x30000
        {kData + "/bigframe.gif", LoadProblem::PictureTooLarge},  // 3000x3000 frame on a 16x16 screen
        {kData + "/oversize.jpg", LoadProblem::PictureTooLarge},  // 30000x30000
    };
    int largest = 0;
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = readBytes(c.path);
        ASSERT_FALSE(bytes.empty()) << c.path;
        EXPECT_EQ(decodeWithDesktop(bytes).problem, c.problem) << c.path;
        largest = std::max(largest, expectSameAsDesktop(c.path, bytes));
    }
    for (const auto& entry : std::filesystem::directory_iterator(kSeeds)) {
        largest = std::max(largest, expectSameAsDesktop(entry.path().string(), readBytes(entry.path().string())));
    }
    std::cout << "[          ] largest JPEG channel difference " << largest << "\n";
}

TEST(StbPictures, EveryCutShortPictureFailsAsOnTheDesktop) {
    for (const std::string& file : {kData + "/good.gif", kData + "/good.jpg", kData + "/interlaced.gif",
                                   kData + "/animated.gif", kData + "/progressive.jpg", kData + "/cmyk.jpg"}) {
        const std::vector<std::uint8_t> whole = readBytes(file);
        ASSERT_FALSE(whole.empty()) << file;
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
            expectSameAsDesktop(file + " cut to " + std::to_string(n) + " bytes", cut);
        }
    }
}

// A GIF of one frame on a screen, built code by code, for the cases the test
// pictures do not hold.
struct GifBuilder {
    int screenWidth = 2, screenHeight = 2;
    int left = 0, top = 0, width = 2, height = 2;
    int tableBits = 1;  // 1 << tableBits entries: red, green, blue, white, red, ...
    int transparentIndex = -1;
    int minCodeSize = 2;
    std::vector<std::pair<int, int>> codes;  // value, bits

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> gif;
        auto put16 = [&](int v) {
            gif.push_back(std::uint8_t(v & 0xFF));
            gif.push_back(std::uint8_t(v >> 8));
        };
        for (char c : {'G', 'I', 'F', '8', '9', 'a'}) gif.push_back(std::uint8_t(c));
        put16(screenWidth);
        put16(screenHeight);
        gif.push_back(std::uint8_t(0x80 | (tableBits - 1)));
        gif.push_back(0);
        gif.push_back(0);
        const std::uint8_t palette[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        for (int i = 0; i < (1 << tableBits); ++i) gif.insert(gif.end(), palette[i % 4], palette[i % 4] + 3);
        if (transparentIndex >= 0) {
            for (int b : {0x21, 0xF9, 4, 1, 0, 0, transparentIndex, 0}) gif.push_back(std::uint8_t(b));
        }
        gif.push_back(',');
        put16(left);
        put16(top);
        put16(width);
        put16(height);
        gif.push_back(0);
        gif.push_back(std::uint8_t(minCodeSize));
        std::vector<std::uint8_t> data;
        int used = 0;
        for (auto [value, bits] : codes) {
            for (int i = 0; i < bits; ++i) {
                if (used == 0) data.push_back(0);
                data.back() |= std::uint8_t(((value >> i) & 1) << used);
                used = (used + 1) & 7;
            }
        }
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            gif.push_back(std::uint8_t(n));
            gif.insert(gif.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
        }
        gif.push_back(0);
        gif.push_back(';');
        return gif;
    }
};

// A clear code, one literal, then codes that each name the entry the code
// before them has just made, so that every code draws a string one pixel
// longer than the last, up to longest pixels; then the end code. Code widths
// grow as the decoder's table does.
std::vector<std::pair<int, int>> lengtheningStrings(int minCodeSize, int longest) {
    const int clear = 1 << minCodeSize;
    int bits = minCodeSize + 1, next = clear + 2;
    std::vector<std::pair<int, int>> codes = {{clear, bits}, {0, bits}};
    auto grow = [&] {
        if (next == (1 << bits) && bits < 12) ++bits;
    };
    grow();
    for (int length = 2; length <= longest && next < 4096; ++length) {
        codes.push_back({next++, bits});
        grow();
    }
    codes.push_back({clear + 1, bits});
    return codes;
}

// With two bits per pixel the clear code is 4, the end code 5; codes are 3
// bits wide until the table reaches 8 entries, then 4.
TEST(StbPictures, GifStreamsAndFramesTheTestPicturesDoNotHold) {
    struct Case {
        const char* what;
        GifBuilder gif;
        LoadProblem problem;
    };
    GifBuilder plain;
    plain.tableBits = 2;
    plain.codes = {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}};
    GifBuilder noClear = plain;  // giflib needs no clear code first; stb_image does
    noClear.codes.erase(noClear.codes.begin());
    GifBuilder junkAfter = plain;  // past the last pixel, a code no table holds
    junkAfter.codes = {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {15, 4}, {15, 4}};
    GifBuilder endsEarly = plain;  // three of four pixels, then the end code
    endsEarly.codes = {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {5, 4}};
    GifBuilder runsOut = plain;  // four of six pixels (the last from the padding bits), then no more data
    runsOut.width = 3;
    runsOut.codes = {{4, 3}, {0, 3}, {1, 3}, {2, 3}};
    GifBuilder badCode = plain;  // a first code that names no table entry
    badCode.codes = {{4, 3}, {7, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}};
    GifBuilder pastTable = plain;  // indices 2 and 3 lie past a two-entry table: opaque black
    pastTable.tableBits = 1;
    GifBuilder transparentPastTable = pastTable;
    transparentPastTable.transparentIndex = 3;
    GifBuilder transparent = plain;
    transparent.transparentIndex = 1;
    GifBuilder offset = plain;  // the frame at (3,1) of a 4x2 screen: half of it off the screen
    offset.screenWidth = 4;
    offset.left = 3;
    offset.top = 1;
    GifBuilder offScreen = offset;  // wholly outside
    offScreen.left = 9;
    GifBuilder repeated = plain;  // one pixel, then entry 6 (two pixels) and entry 7 (three) on a 3x2 frame
    repeated.width = 3;
    repeated.codes = {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}};
    GifBuilder wideCodes = plain;
    wideCodes.minCodeSize = 9;
    wideCodes.codes = {{512, 10}, {0, 10}, {1, 10}, {2, 10}, {3, 10}, {513, 10}};
    GifBuilder emptyFrame = plain;
    emptyFrame.width = 0;
    // stb_image draws a string by recursing once per pixel of it, so the
    // longest strings the caps let through are its deepest recursion: with
    // each code one pixel longer, 2048 x 2048 pixels are full partway
    // through the string of 2896, and the rest of the stream is never read.
    GifBuilder longestStrings = plain;
    longestStrings.screenWidth = longestStrings.width = 2048;
    longestStrings.screenHeight = longestStrings.height = 2048;
    longestStrings.tableBits = 8;
    longestStrings.minCodeSize = 8;
    longestStrings.codes = lengtheningStrings(8, 4095 - 256);

    const Case cases[] = {
        {"plain", plain, LoadProblem::None},
        {"no clear code first", noClear, LoadProblem::None},
        {"junk after the last pixel", junkAfter, LoadProblem::None},
        {"end code before the last pixel", endsEarly, LoadProblem::Damaged},
        {"data ends before the last pixel", runsOut, LoadProblem::Damaged},
        {"first code past the table", badCode, LoadProblem::Damaged},
        {"indices past the colour table", pastTable, LoadProblem::None},
        {"transparent index past the colour table", transparentPastTable, LoadProblem::None},
        {"transparent colour", transparent, LoadProblem::None},
        {"frame partly off the screen", offset, LoadProblem::None},
        {"frame wholly off the screen", offScreen, LoadProblem::None},
        {"codes repeating earlier strings", repeated, LoadProblem::None},
        {"more than 8 bits per pixel", wideCodes, LoadProblem::Damaged},
        {"frame without pixels", emptyFrame, LoadProblem::Damaged},
        {"strings as long as the caps allow", longestStrings, LoadProblem::None},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = c.gif.bytes();
        EXPECT_EQ(decodeWithDesktop(bytes).problem, c.problem) << c.what;
        expectSameAsDesktop(c.what, bytes);
    }
}

// good.jpg with one header field changed.
TEST(StbPictures, JpegHeadersTheTestPicturesDoNotHold) {
    const std::vector<std::uint8_t> good = readBytes(kData + "/good.jpg");
    auto segment = [&](std::uint8_t marker) {
        const std::uint8_t start[] = {0xFF, marker};
        return std::size_t(std::search(good.begin(), good.end(), std::begin(start), std::end(start)) - good.begin());
    };
    const std::size_t dht = segment(0xC4), sof = segment(0xC0), sos = segment(0xDA);
    ASSERT_LT(dht, good.size());
    ASSERT_LT(sof, good.size());
    ASSERT_LT(sos, good.size());
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        LoadProblem problem;
    };
    const Case cases[] = {
        // 510 codes of 16 bits: stb_image 2.27 would write them past its table.
        {"Huffman table of more than 256 codes", dht + 19, {255, 255}, LoadProblem::Damaged},
        {"Huffman table in slot 7", dht + 4, {0x07}, LoadProblem::Damaged},
        // stb_image 2.27 would read tables never defined from uninitialised memory.
        {"scan naming Huffman tables never defined", sos + 6, {0x33}, LoadProblem::Damaged},
        {"component naming a quantisation table never defined", sof + 12, {3}, LoadProblem::Damaged},
        {"width 0", sof + 7, {0, 0}, LoadProblem::Damaged},
        {"height 0", sof + 5, {0, 0}, LoadProblem::Damaged},
        {"40000 pixels wide, over even an eighth", sof + 7, {0x9C, 0x40}, LoadProblem::PictureTooLarge},
        {"12 bits per sample", sof + 4, {12}, LoadProblem::Damaged},
        {"two components", sof + 9, {2}, LoadProblem::Damaged},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> jpeg = good;
        std::copy(c.bytes.begin(), c.bytes.end(), jpeg.begin() + std::ptrdiff_t(c.at));
        EXPECT_EQ(decodeWithDesktop(jpeg).problem, c.problem) << c.what;
        expectSameAsDesktop(c.what, jpeg);
    }
}

TEST(StbPictures, FourComponentJpegWithoutAdobesMarkerIsRefusedRatherThanMiscoloured) {
    // cmyk.jpg without its Adobe segment: libjpeg takes the four components
    // as plain CMYK, stb_image as YCbCr with the fourth ignored.
    std::vector<std::uint8_t> jpeg = readBytes(kData + "/cmyk.jpg");
    const std::uint8_t adobe[] = {0xFF, 0xEE};
    auto at = std::search(jpeg.begin(), jpeg.end(), std::begin(adobe), std::end(adobe));
    ASSERT_NE(at, jpeg.end());
    const std::size_t length = std::size_t(at[2]) << 8 | at[3];
    jpeg.erase(at, at + std::ptrdiff_t(2 + length));
    ASSERT_EQ(decodeWithDesktop(jpeg).problem, LoadProblem::None);
    EXPECT_EQ(decodeWithStb(jpeg).problem, LoadProblem::Damaged);
}

}  // namespace
}  // namespace platform::testing
