#include "tools/lessonmaker/artwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using platform::Surface;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// WCAG relative luminance.
double luminance(std::uint32_t argb) {
    auto linear = [&](int shift) {
        const double v = double((argb >> shift) & 0xFFu) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(16) + 0.7152 * linear(8) + 0.0722 * linear(0);
}

unsigned alpha(std::uint32_t argb) { return argb >> 24; }

struct Picture {
    const char* name;
    int width, height;
};

const Picture kBackgrounds[] = {{"giza2.jpg", 450, 400}, {"vizier3.jpg", 450, 400}, {"perfume.jpg", 450, 400}, {"hap2.jpg", 450, 400},
                                {"thut2.jpg", 450, 400}, {"abu3.jpg", 450, 400},    {"seat.jpg", 260, 340}};
const Picture kRings[] = {{"bigring.gif", 138, 43},    {"bigover.gif", 138, 43},    {"bigdown.gif", 138, 43},
                          {"littlering.gif", 71, 32}, {"littleover.gif", 71, 32}, {"littledown.gif", 71, 32}};
const Picture kOthers[] = {{"sharma2.gif", 239, 51}, {"retusem2.gif", 239, 51}, {"square2.gif", 48, 48}};

// The pictures are written once for the whole suite: drawing them takes a while.
class Artwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(lessonmaker::kDefaultSignFont)) return;
        signs_ = std::make_unique<lessonmaker::SignRenderer>(lessonmaker::kDefaultSignFont, 60);
        dir_ = std::make_unique<pelorintest::TempFolder>("pelorin-artwork");
        written_ = lessonmaker::writeFixedImages(*signs_, dir_->string());
    }
    static void TearDownTestSuite() {
        dir_.reset();
        signs_.reset();
    }
    void SetUp() override {
        if (!signs_) GTEST_SKIP() << "no hieroglyph font installed";
        ASSERT_TRUE(written_);
    }

    static std::unique_ptr<Surface> load(const Picture& p) {
        auto s = platform::decodeImage(readBytes(*dir_ / p.name));
        EXPECT_TRUE(s) << p.name << " does not decode";
        if (s) {
            EXPECT_EQ(s->width(), p.width) << p.name;
            EXPECT_EQ(s->height(), p.height) << p.name;
            if (s->width() != p.width || s->height() != p.height) return nullptr;
        }
        return s;
    }

    static inline std::unique_ptr<lessonmaker::SignRenderer> signs_;
    static inline std::unique_ptr<pelorintest::TempFolder> dir_;
    static inline bool written_ = false;
};

TEST_F(Artwork, BackgroundsStayLightEnoughForTheTextColour) {
    for (const Picture& p : kBackgrounds) {
        const auto s = load(p);
        if (!s) continue;
        double darkest = 1.0, lightest = 0.0;
        for (int y = 0; y < s->height(); ++y) {
            for (int x = 0; x < s->width(); ++x) {
                darkest = std::min(darkest, luminance(s->pixel(x, y)));
                lightest = std::max(lightest, luminance(s->pixel(x, y)));
            }
        }
        EXPECT_GE(darkest, 0.70) << p.name;
        // Not a blank sheet: the fibres and the motif show.
        EXPECT_GT(lightest - darkest, 0.04) << p.name;
    }
}

TEST_F(Artwork, RingsAreOpenInsideAndOutAndSolidOnTheRim) {
    for (const Picture& p : kRings) {
        SCOPED_TRACE(p.name);
        const auto s = load(p);
        if (!s) continue;
        const int w = p.width, h = p.height;
        EXPECT_EQ(alpha(s->pixel(w / 2, h / 2)), 0u);
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) EXPECT_EQ(alpha(s->pixel(x, y)), 0u) << x << "," << y;
        for (const auto& [x, y] : {std::pair{w / 2, 1}, {w / 2, h - 2}, {1, h / 2}, {w - 2, h / 2}}) EXPECT_EQ(alpha(s->pixel(x, y)), 255u) << x << "," << y;
    }
}

TEST_F(Artwork, PointedAtRingIsBrighterAndPressedDarkerThanNormal) {
    for (int size = 0; size < 2; ++size) {
        const auto normal = load(kRings[3 * size]), over = load(kRings[3 * size + 1]), down = load(kRings[3 * size + 2]);
        if (!normal || !over || !down) continue;
        const int x = normal->width() / 2, y = 1;
        EXPECT_GT(luminance(over->pixel(x, y)), luminance(normal->pixel(x, y))) << kRings[3 * size].name;
        EXPECT_LT(luminance(down->pixel(x, y)), luminance(normal->pixel(x, y))) << kRings[3 * size].name;
    }
}

TEST_F(Artwork, BandsHoldInkOnATransparentGroundAndTheIconIsOpaque) {
    for (const Picture& p : kOthers) {
        const auto s = load(p);
        if (!s) continue;
        int clear = 0, solid = 0;
        for (int y = 0; y < s->height(); ++y) {
            for (int x = 0; x < s->width(); ++x) (alpha(s->pixel(x, y)) == 0 ? clear : solid) += 1;
        }
        const int all = p.width * p.height;
        if (std::string(p.name) == "square2.gif") {
            EXPECT_GT(solid, all * 17 / 20) << p.name;  // only the thin margin and rounded corners are open
            EXPECT_EQ(alpha(s->pixel(24, 24)), 255u);
        } else {
            EXPECT_GT(clear, all / 3) << p.name;
            EXPECT_GT(solid, all / 10) << p.name;
        }
    }
}

TEST_F(Artwork, TheSameInputsGiveTheSameBytes) {
    const pelorintest::TempFolder again("pelorin-artwork");
    ASSERT_TRUE(lessonmaker::writeFixedImages(*signs_, again.string()));
    std::vector<Picture> all(std::begin(kBackgrounds), std::end(kBackgrounds));
    all.insert(all.end(), std::begin(kRings), std::end(kRings));
    all.insert(all.end(), std::begin(kOthers), std::end(kOthers));
    for (const Picture& p : all) {
        const auto first = readBytes(*dir_ / p.name);
        EXPECT_FALSE(first.empty()) << p.name;
        EXPECT_EQ(first, readBytes(again / p.name)) << p.name;
    }
}

TEST_F(Artwork, UnwritableFolderFails) {
    EXPECT_FALSE(lessonmaker::writeFixedImages(*signs_, (*dir_ / "no such folder").string()));
}

TEST(ArtworkWithoutFont, FailsInsteadOfDrawingEmptyBands) {
    const lessonmaker::SignRenderer none("/nonexistent/font.ttf", 60);
    const pelorintest::TempFolder dir("pelorin-artwork");
    EXPECT_FALSE(lessonmaker::writeFixedImages(none, dir.string()));
}

}  // namespace
