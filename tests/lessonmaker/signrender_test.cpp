#include "tools/lessonmaker/signrender.h"

#include <gtest/gtest.h>

#include <filesystem>

using lessonmaker::SignRenderer;

namespace {

constexpr int kEm = 100;
constexpr std::uint32_t kInk = 0x3A2418;

class SignRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(lessonmaker::kDefaultSignFont)) GTEST_SKIP() << "no hieroglyph font installed";
        ASSERT_TRUE(signs_.isOpen());
    }
    SignRenderer signs_{lessonmaker::kDefaultSignFont, kEm};
};

TEST_F(SignRender, OwlIsCroppedToItsInkInTheInkColour) {
    const platform::Surface owl = signs_.render(U'\U00013153', kInk);
    ASSERT_FALSE(owl.isEmpty());
    // The owl fills about one em (its outline may stick out a little).
    EXPECT_GT(owl.height(), kEm * 3 / 4);
    EXPECT_LE(owl.height(), kEm * 6 / 5);
    EXPECT_GT(owl.width(), kEm / 2);
    EXPECT_LE(owl.width(), kEm * 6 / 5);
    // Cropped: each edge row and column holds ink; every inked pixel has the ink's colour.
    auto rowHasInk = [&](int y) { for (int x = 0; x < owl.width(); ++x) if (owl.pixel(x, y) >> 24) return true; return false; };
    auto columnHasInk = [&](int x) { for (int y = 0; y < owl.height(); ++y) if (owl.pixel(x, y) >> 24) return true; return false; };
    EXPECT_TRUE(rowHasInk(0) && rowHasInk(owl.height() - 1));
    EXPECT_TRUE(columnHasInk(0) && columnHasInk(owl.width() - 1));
    int solid = 0, smoothed = 0;
    for (int y = 0; y < owl.height(); ++y) {
        for (int x = 0; x < owl.width(); ++x) {
            const std::uint32_t p = owl.pixel(x, y);
            if ((p >> 24) != 0) {
                EXPECT_EQ(p & 0xFFFFFFu, kInk);
            }
            solid += (p >> 24) == 0xFF;
            smoothed += (p >> 24) != 0 && (p >> 24) != 0xFF;
        }
    }
    // Its lines are drawn with anti-aliased edges.
    EXPECT_GT(solid, 100);
    EXPECT_GT(smoothed, 100);
}

TEST_F(SignRender, WaterIsWideAndFlat) {
    const platform::Surface water = signs_.render(U'\U00013216', kInk);
    ASSERT_FALSE(water.isEmpty());
    EXPECT_GT(water.width(), kEm / 2);
    EXPECT_GT(water.width(), 4 * water.height());
}

TEST_F(SignRender, CodePointsOutsideTheFontGiveNothing) {
    EXPECT_TRUE(signs_.hasSign(U'\U00013153'));
    for (char32_t missing : {U'A', U'\U0001F600', U'\U00013FFF'}) {
        EXPECT_FALSE(signs_.hasSign(missing));
        EXPECT_TRUE(signs_.render(missing, kInk).isEmpty());
    }
}

TEST(SignRenderMissingFont, IsNotOpenAndDrawsNothing) {
    const SignRenderer none("/nonexistent/font.ttf", kEm);
    EXPECT_FALSE(none.isOpen());
    EXPECT_FALSE(none.hasSign(U'\U00013153'));
    EXPECT_TRUE(none.render(U'\U00013153', kInk).isEmpty());
}

}  // namespace
