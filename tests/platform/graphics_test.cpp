/*
 * Checks drawing pixel by pixel: lines, fills, clipping, pictures, text and the rectangle
 * arithmetic near the ends of the int range. Tests of lines, fills and text paint on a small white
 * canvas and then look at the set of coordinates that are no longer white. The scaling test
 * compares whole surfaces with each other instead, and the geometry test at the end uses plain
 * points and rectangles without a surface. Every test builds its own objects, so the order of the
 * tests does not matter.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The surface is declared before the Graphics because members are initialised in that order and
// the Graphics is built from it. Both hold the same surface, so what is drawn can be read back at
// once.
struct Canvas32 {
    std::shared_ptr<Surface> surface;
    Graphics g;
    explicit Canvas32(int w = 20, int h = 20)
        : surface(std::make_shared<Surface>(w, h, kWhite)), g(surface, Point{0, 0}, Rectangle{0, 0, w, h}) {
        g.setColor(Color::black);
    }
    // Returns surface coordinates, whatever translation is in force. A pixel counts when it
    // differs from white, so painting in white would go unnoticed. The set is sorted by x first,
    // which lets a caller take the leftmost column from its first element.
    std::set<std::pair<int, int>> inked() const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < surface->height(); ++y) {
            for (int x = 0; x < surface->width(); ++x) {
                if (surface->pixel(x, y) != kWhite) out.insert({x, y});
            }
        }
        return out;
    }
};

TEST(GraphicsLines, IncludeBothEndPixels) {
    struct Case {
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> pixels;
    };
    // The reversed lines must ink the same pixels as the forward ones. In the last case y grows by
    // half a row per column, and halves go up: x = 1 gives 0.5 and lands on row 1, x = 3 gives 1.5
    // and lands on row 2.
    const Case cases[] = {
        {2, 3, 5, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {5, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {4, 1, 4, 3, {{4, 1}, {4, 2}, {4, 3}}},
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {4, 4, 1, 1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {7, 7, 7, 7, {{7, 7}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    };
    for (const Case& c : cases) {
        Canvas32 cv;
        cv.g.drawLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(cv.inked(), c.pixels) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST(GraphicsFill, FillsExactlyWidthTimesHeight) {
    Canvas32 cv;
    // Covers columns 3 to 7 and rows 4 to 5, ten pixels in all. Column 8 and row 6 are the first
    // ones outside.
    cv.g.fillRect(3, 4, 5, 2);
    auto inked = cv.inked();
    EXPECT_EQ(inked.size(), 10u);
    EXPECT_TRUE(inked.count({3, 4}) && inked.count({7, 5}));
    EXPECT_FALSE(inked.count({8, 4}) || inked.count({3, 6}));

    Canvas32 empty;
    // A zero width and a negative height both mean an empty area; a negative size is not turned
    // round to fill the other way.
    empty.g.fillRect(3, 4, 0, 5);
    empty.g.fillRect(3, 4, 5, -1);
    EXPECT_TRUE(empty.inked().empty());
}

TEST(GraphicsClip, NothingLeavesTheClipAndTranslationMovesIt) {
    Canvas32 cv;
    // The clip is given in translated coordinates: columns 0 to 3 and rows 0 to 2 become surface
    // columns 5 to 8 and rows 5 to 7, which makes 12 pixels.
    cv.g.translate(5, 5);
    cv.g.clipRect(0, 0, 4, 3);
    EXPECT_EQ(cv.g.getClipRect(), (Rectangle{0, 0, 4, 3}));
    // The fill reaches past the clip on every side. The line then runs over pixels that are
    // already black, so the count stays 12 unless part of it leaks out.
    cv.g.fillRect(-10, -10, 40, 40);
    cv.g.drawLine(-5, 1, 30, 1);
    auto inked = cv.inked();
    EXPECT_EQ(inked.size(), 12u);
    EXPECT_TRUE(inked.count({5, 5}) && inked.count({8, 7}));
    EXPECT_FALSE(inked.count({9, 5}) || inked.count({5, 8}) || inked.count({4, 5}));

    // A narrower clip only narrows; it never widens again.
    cv.g.clipRect(2, -5, 50, 50);
    // Columns 0 to 3 cut with 2 to 51 leave 2 to 3, and rows 0 to 2 cut with -5 to 44 stay as they
    // were.
    EXPECT_EQ(cv.g.getClipRect(), (Rectangle{2, 0, 2, 3}));
}

TEST(GraphicsClip, StateSaverRestoresEverything) {
    Canvas32 cv;
    {
        // The inner braces matter: the saved state comes back when this object is destroyed, and
        // the checks below must run after that.
        Graphics::StateSaver saved(cv.g);
        cv.g.translate(3, 3);
        cv.g.clipRect(0, 0, 2, 2);
        cv.g.setColor(Color::red);
    }
    EXPECT_EQ(cv.g.getClipRect(), (Rectangle{0, 0, 20, 20}));
    EXPECT_EQ(cv.g.getColor(), Color::black);
    EXPECT_EQ(cv.g.origin(), (Point{0, 0}));
}

// Red grows by 7 per column and green by 11 per row, both modulo 256, so neighbouring pixels
// differ and a sample taken one pixel off shows up.
Surface gradient(int w, int h) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) s.setPixel(x, y, 0xFF000000u | std::uint32_t(x * 7 % 256) << 16 | std::uint32_t(y * 11 % 256) << 8);
    }
    return s;
}

TEST(GraphicsImages, ScaledDrawContinuesAcrossClippedPieces) {
    // A child that draws the parent's stretched picture shifted by its own
    // position must show exactly the parent's pixels behind it.
    auto img = Image::fromSurface(gradient(100, 60));
    auto whole = std::make_shared<Surface>(400, 300, kWhite);
    Graphics g(whole, {0, 0}, whole->bounds());
    ASSERT_TRUE(g.drawImage(img, 0, 0, 400, 300, nullptr));

    auto piece = std::make_shared<Surface>(70, 45, kWhite);
    Graphics gp(piece, {0, 0}, piece->bounds());
    // The picture is stretched four times across and five times down, so column 50 lies in the
    // middle of source column 12. Scaling that began afresh at the clip edge would be out of step
    // with the whole picture.
    ASSERT_TRUE(gp.drawImage(img, -50, -40, 400, 300, nullptr));
    for (int y = 0; y < 45; ++y) {
        for (int x = 0; x < 70; ++x) ASSERT_EQ(piece->pixel(x, y), whole->pixel(x + 50, y + 40)) << x << "," << y;
    }
    // The kept scaled copy gives exactly what scaling on the spot gives.
    auto direct = std::make_shared<Surface>(70, 45, kWhite);
    Graphics gd(direct, {0, 0}, direct->bounds());
    gd.drawSurfaceScaled(*img->pixels(), -50, -40, 400, 300);
    for (int y = 0; y < 45; ++y) {
        for (int x = 0; x < 70; ++x) ASSERT_EQ(direct->pixel(x, y), piece->pixel(x, y)) << x << "," << y;
    }
    // Natural size stays natural, and a scaled copy still covers its corners.
    EXPECT_EQ(whole->pixel(0, 0), img->pixels()->pixel(0, 0));
    // The far corner must come from the last source pixel: 399 / 4 is 99 and 299 / 5 is 59.
    EXPECT_EQ(whole->pixel(399, 299), img->pixels()->pixel(99, 59));
}

TEST(GraphicsImages, TransparentPixelsLeaveTheBackground) {
    Surface s(4, 2, 0xFFFF0000u);
    s.setPixel(2, 0, 0x00000000u);
    s.setPixel(3, 0, 0x00000000u);
    s.setPixel(2, 1, 0x00000000u);
    s.setPixel(3, 1, 0x00000000u);
    s.setHasAlpha(true);
    auto img = Image::fromSurface(std::move(s));
    // Scale 1 draws at natural size and scale 3 stretches to 12 x 6, where the transparent half
    // starts at column 6.
    for (int scale : {1, 3}) {
        Canvas32 cv;
        cv.g.drawImage(img, 0, 0, 4 * scale, 2 * scale, nullptr);
        EXPECT_EQ(cv.surface->pixel(0, 0), 0xFFFF0000u);
        EXPECT_EQ(cv.surface->pixel(2 * scale, 0), kWhite) << "scale " << scale;
        EXPECT_EQ(cv.surface->pixel(4 * scale - 1, 2 * scale - 1), kWhite);
    }
}

TEST(GraphicsImages, IncompleteImageDrawsNothing) {
    auto missing = Image::fromFile("/nonexistent/picture.gif");
    Canvas32 cv;
    // The answer must be false while the picture is still being loaded as well as after it has
    // failed, hence the second attempt after the wait.
    EXPECT_FALSE(cv.g.drawImage(missing, 0, 0, nullptr));
    EXPECT_FALSE(cv.g.drawImage(nullptr, 0, 0, 5, 5, nullptr));
    missing->waitUntilDone();
    EXPECT_FALSE(cv.g.drawImage(missing, 0, 0, 10, 10, nullptr));
    EXPECT_TRUE(cv.inked().empty());
}

TEST(GraphicsText, FixedFaceDrawsBlocksOnTheBaseline) {
    Canvas32 cv(40, 20);
    cv.g.setFont(Font(kFixedTestFamily, Font::PLAIN, 12));
    // Each character moves the pen by 10, so the pens stand at 2, 12 and 22.
    cv.g.drawString("a b", 2, 15);
    auto inked = cv.inked();
    // 'a' at pen 2: columns 3..10, rows 5..14; the blank draws nothing; 'b' at pen 22.
    EXPECT_EQ(inked.size(), 2u * 8u * 10u);
    EXPECT_TRUE(inked.count({3, 5}) && inked.count({10, 14}) && inked.count({23, 5}) && inked.count({30, 14}));
    // These are the pen's own column, the baseline row and a spot where the blank's block would
    // be.
    EXPECT_FALSE(inked.count({2, 5}) || inked.count({3, 15}) || inked.count({13, 10}));
}

TEST(GraphicsText, RealFontInkStaysInsideItsMetrics) {
    // The exact pixels depend on the font found, so the ink is checked against the font's own
    // metrics and not against fixed positions.
    Font font("Dialog", Font::PLAIN, 14);
    FontMetrics fm(font);
    const std::string text = "Hieroglyph";
    Canvas32 cv(200, 50);
    cv.g.setFont(font);
    const int x = 10, base = 30;
    cv.g.drawString(text, x, base);
    auto inked = cv.inked();
    ASSERT_FALSE(inked.empty());
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (auto [px, py] : inked) {
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    EXPECT_GE(minX, x - 1);
    EXPECT_LE(maxX, x + fm.stringWidth(text));
    EXPECT_GE(minY, base - fm.getAscent());
    EXPECT_LE(maxY, base + fm.getDescent());
    // 'g', 'y' and 'p' reach below the baseline; 'H' reaches well above it.
    EXPECT_GT(maxY, base);
    EXPECT_LT(minY, base - fm.getAscent() / 2);
}

// The width of a text is outside input: a long hint or answer carries the
// pen past the largest int. It must neither wrap round nor overflow.
TEST(GraphicsText, TextWiderThanIntIsMeasuredAndDrawnWithoutWrapping) {
    Canvas32 cv(40, 20);
    cv.g.setFont(Font(kFixedTestFamily, Font::PLAIN, 12));
    const FontMetrics fm = cv.g.getFontMetrics();
    // INT_MAX / 10 is 214748364, so this many characters measure 2147483640. One more would
    // measure 2147483650, which is past INT_MAX, and the width must stop there.
    const std::size_t fits = INT_MAX / 10;  // characters whose width still fits in int
    // This takes over 200 MB, which is why the shorter text below is a view and not a second
    // string.
    const std::string text(fits + 1, 'W');
    EXPECT_EQ(fm.stringWidth(std::string_view(text).substr(0, fits)), int(fits) * 10);
    EXPECT_EQ(fm.stringWidth(text), INT_MAX);

    cv.g.drawString(text, 0, 15);
    // The first four characters fill the canvas, columns 1..8, 11..18, ...
    auto inked = cv.inked();
    EXPECT_EQ(inked.size(), 4u * 8u * 10u);
    for (int column : {1, 8, 11, 18, 31, 38}) EXPECT_TRUE(inked.count({column, 5})) << column;
    // Column 0 is the first pen position, 9 and 10 lie between two blocks, and 39 follows the
    // fourth block.
    for (int column : {0, 9, 10, 39}) EXPECT_FALSE(inked.count({column, 5})) << column;
}

TEST(GraphicsText, PenPositionsBeyondIntAreExact) {
    struct Case {
        int originX;
        int x;
        const char* text;
        int firstColumn;  // of the ink; -1 for none
    };
    // In the first two cases the pen passes INT_MAX part way through the text, and in the third
    // the sum starts below INT_MIN. In the last two the sums are 2 and 0, and the ink begins one
    // column after the pen, at 3 and 1.
    const Case cases[] = {
        {0, INT_MAX - 15, "abcd", -1},
        {INT_MAX - 5, 0, "ab", -1},
        {-100, INT_MIN + 3, "abc", -1},
        // Far out and back: 64-bit sums put the text where it belongs.
        {-2'000'000'000, 2'000'000'002, "a", 3},
        {2'000'000'000, -2'000'000'000, "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.originX) + " + " + std::to_string(c.x));
        Canvas32 cv(40, 20);
        cv.g.setFont(Font(kFixedTestFamily, Font::PLAIN, 12));
        cv.g.translate(c.originX, 0);
        cv.g.drawString(c.text, c.x, 15);
        auto inked = cv.inked();
        if (c.firstColumn < 0) {
            EXPECT_TRUE(inked.empty());
        } else {
            ASSERT_FALSE(inked.empty());
            EXPECT_EQ(inked.begin()->first, c.firstColumn);
        }
    }
}

TEST(GraphicsShapes, SidesReachingPastIntAreCutAtTheClip) {
    Canvas32 cv(20, 20);
    // The right and bottom edges lie beyond INT_MAX; the other two show.
    cv.g.drawRect(2, 2, INT_MAX, INT_MAX);
    std::set<std::pair<int, int>> expected;
    // The corner (2,2) is inserted twice but kept once, so 35 pixels are expected.
    for (int i = 2; i < 20; ++i) {
        expected.insert({i, 2});
        expected.insert({2, i});
    }
    EXPECT_EQ(cv.inked(), expected);

    Canvas32 filled(20, 20);
    filled.g.translate(10, 0);
    // The left edge lands on surface column 5, and columns 5 to 19 remain of a width that reaches
    // past INT_MAX.
    filled.g.fillRect(-5, 0, INT_MAX, 3);
    EXPECT_EQ(filled.inked().size(), 15u * 3u);
    EXPECT_TRUE(filled.inked().count({5, 0}) && filled.inked().count({19, 2}));
}

TEST(Geometry, SumsBeyondIntSaturateAndComparisonsStayExact) {
    constexpr int kMax = INT_MAX, kMin = INT_MIN;
    const Rectangle far{kMax - 5, 0, 100, 10};
    EXPECT_EQ(far.right(), kMax);
    // The true right edge is kMax + 95. A test against the saturated right(), which is kMax
    // itself, would leave this point out.
    EXPECT_TRUE(far.contains(kMax, 5));
    EXPECT_FALSE(far.contains(kMax - 6, 5));
    EXPECT_TRUE(far.intersected(Rectangle{0, 0, 100, 100}).isEmpty());
    // The left edge is the larger one, kMax - 5, and the right edge the smaller exact one, kMax +
    // 10, which gives a width of 15. Saturated edges would give 5.
    EXPECT_EQ(far.intersected(Rectangle{kMax - 10, 0, 20, 10}), (Rectangle{kMax - 5, 0, 15, 10}));
    // The full span from kMin to kMax does not fit in an int, so the width is held at kMax.
    EXPECT_EQ((Rectangle{kMin, 0, 10, 10}.united(Rectangle{kMax - 10, 0, 10, 10})), (Rectangle{kMin, 0, kMax, 10}));
    EXPECT_EQ((Point{kMax - 1, kMin + 1}.translated(5, -5)), (Point{kMax, kMin}));
    EXPECT_EQ((Rectangle{kMin + 1, 0, 4, 4}.translated(-5, 0).x), kMin);
    // Within range nothing changes.
    EXPECT_EQ((Rectangle{10, 20, 30, 40}.translated(-10, 5)), (Rectangle{0, 25, 30, 40}));
    EXPECT_EQ((Rectangle{0, 0, 10, 10}.intersected(Rectangle{5, 5, 10, 10})), (Rectangle{5, 5, 5, 5}));
}

}  // namespace
}  // namespace platform
