#include "korvane/decoration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace korvane {
namespace {

using platform::Color;
using platform::Font;
using platform::Insets;
using platform::Panel;
using platform::Point;
using platform::Rectangle;
using platform::Surface;

constexpr std::uint32_t kBack = Color(10, 20, 30).argb();
constexpr std::uint32_t kDark = Color(128, 128, 128).argb();
constexpr std::uint32_t kLight = Color(255, 255, 255).argb();
constexpr std::uint32_t kText = Color(0, 0, 0).argb();

class InsetPanel : public Panel {
public:
    explicit InsetPanel(Insets in = {}) : in_(in) {}
    Insets insets() override { return in_; }
    Insets in_;
};

// Draws one decoration on a panel of the given size and keeps the pixels.
// Captions use the fixed test font: a five-letter caption is 50 pixels wide,
// ascent 12, each glyph a block from x+1 to x+8 over the 10 rows above the baseline.
struct Drawn {
    std::shared_ptr<Surface> surface;

    Drawn(Decoration& d, int width, int height, Insets in = {})
        : surface(std::make_shared<Surface>(width, height, kBack)) {
        InsetPanel panel(in);
        panel.reshape(0, 0, width, height);
        platform::Graphics g(surface, Point{0, 0}, Rectangle{0, 0, width, height});
        d.setFont(Font(platform::kFixedTestFamily, Font::PLAIN, 12));
        d.decorate(g, &panel);
    }

    // The x of every pixel in row y with the given colour.
    std::vector<int> row(int y, std::uint32_t colour) const {
        std::vector<int> out;
        for (int x = 0; x < surface->width(); ++x)
            if (surface->pixel(x, y) == colour) out.push_back(x);
        return out;
    }
    std::vector<int> column(int x, std::uint32_t colour) const {
        std::vector<int> out;
        for (int y = 0; y < surface->height(); ++y)
            if (surface->pixel(x, y) == colour) out.push_back(y);
        return out;
    }
    int firstInRow(int y, std::uint32_t colour) const {
        auto xs = row(y, colour);
        return xs.empty() ? -1 : xs.front();
    }
    bool untouchedOutside(const std::vector<int>& rows) const {
        for (int y = 0; y < surface->height(); ++y) {
            bool listed = false;
            for (int r : rows) listed = listed || r == y;
            if (!listed && row(y, kBack).size() != std::size_t(surface->width())) return false;
        }
        return true;
    }
};

// Inclusive runs of x (or y) values, for readable expectations.
std::vector<int> runs(std::initializer_list<std::pair<int, int>> spans) {
    std::vector<int> out;
    for (auto [from, to] : spans)
        for (int v = from; v <= to; ++v) out.push_back(v);
    return out;
}

TEST(EtchedHorizontalLine, CaptionGapByAlignment) {
    struct Case {
        const char* name;
        int align;
        std::vector<int> segments;
        int captionX;
    };
    const Case cases[] = {
        {"left", Decoration::ALIGN_LEFT, runs({{10, 14}, {71, 209}}), 18},
        {"center", Decoration::ALIGN_CENTER, runs({{10, 81}, {138, 209}}), 85},
        {"unknown alignment: no line, caption at the start", 7, {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "10 40 209" is r = (10, 40, 200, 2).
        Decoration d(Decoration::ETCHED_HORZ_LINE, "10 40 209", std::string("ABCDE"), c.align);
        Drawn out(d, 300, 100);
        // The caption's baseline is 40 + 12 / 2 = 46; its glyphs cross the
        // groove's rows, so the groove is checked in colour only.
        EXPECT_EQ(out.row(40, kDark), c.segments);
        EXPECT_EQ(out.row(41, kLight), c.segments);
        EXPECT_EQ(out.firstInRow(45, kText), c.captionX + 1);
        EXPECT_EQ(out.row(45, kText).size(), 5u * 8u);
        EXPECT_EQ(out.row(46, kText).size(), 0u);
        EXPECT_EQ(out.row(35, kText).size(), 0u);
        EXPECT_TRUE(out.untouchedOutside(runs({{36, 45}})));
    }
}

TEST(EtchedHorizontalLine, WithoutCaptionOneWholeSegment) {
    Decoration d(Decoration::ETCHED_HORZ_LINE, "10 40 209");
    Drawn out(d, 300, 100);
    EXPECT_EQ(out.row(40, kDark), runs({{10, 209}}));
    EXPECT_EQ(out.row(41, kLight), runs({{10, 209}}));
    EXPECT_TRUE(out.untouchedOutside({40, 41}));
}

TEST(EtchedHorizontalLine, PlacedInsideThePanelInsets) {
    Decoration d(Decoration::ETCHED_HORZ_LINE, "0 50% 100%", std::string("AB"), Decoration::ALIGN_CENTER);
    // Inner area 100 x 80 at (4, 30): the line runs from x 4 to 103 at row 70,
    // with a gap from 41 to 66 round the caption at 44.
    Drawn out(d, 110, 120, Insets{30, 4, 10, 6});
    EXPECT_EQ(out.row(70, kDark), runs({{4, 40}, {67, 103}}));
    EXPECT_EQ(out.row(71, kLight), runs({{4, 40}, {67, 103}}));
    EXPECT_EQ(out.firstInRow(75, kText), 44 + 1);
}

// A caption wider than its line leaves only the part before the gap; the
// line never runs back past its start.
TEST(EtchedHorizontalLine, CaptionWiderThanTheLine) {
    Decoration d(Decoration::ETCHED_HORZ_LINE, "10 40 39", std::string("ABCDE"));
    Drawn out(d, 300, 100);
    EXPECT_EQ(out.row(40, kDark), runs({{10, 14}}));
    EXPECT_EQ(out.row(41, kLight), runs({{10, 14}}));
}

TEST(EtchedVerticalLine, DarkThenLightColumn) {
    struct Case {
        const char* place;
        int firstRow, lastRow;
    };
    const Case cases[] = {
        {"20 5 x 24", 5, 24},
        {"20 5", 5, 6},  // an open bottom edge counts as 2 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Decoration d(Decoration::ETCHED_VERT_LINE, c.place, std::string("ignored"));
        Drawn out(d, 40, 40);
        EXPECT_EQ(out.column(20, kDark), runs({{c.firstRow, c.lastRow}}));
        EXPECT_EQ(out.column(21, kLight), runs({{c.firstRow, c.lastRow}}));
        EXPECT_TRUE(out.untouchedOutside(runs({{c.firstRow, c.lastRow}})));
        EXPECT_EQ(out.row(c.firstRow, kBack).size(), 38u);
    }
}

TEST(EtchedRect, GroovesOnAllFourSides) {
    Decoration d(Decoration::ETCHED_RECT, "0 0 99 59");  // (0, 0, 100, 60)
    Drawn out(d, 110, 70);
    EXPECT_EQ(out.column(0, kDark), runs({{0, 59}}));
    EXPECT_EQ(out.column(1, kLight), runs({{1, 59}}));  // row 0 belongs to the top groove
    EXPECT_EQ(out.column(98, kDark), runs({{0, 58}}));  // row 59 belongs to the bottom groove
    EXPECT_EQ(out.column(99, kLight), runs({{0, 59}}));
    EXPECT_EQ(out.row(0, kDark), runs({{0, 98}}));
    EXPECT_EQ(out.row(1, kLight), runs({{1, 97}, {99, 99}}));
    EXPECT_EQ(out.row(58, kDark), runs({{0, 0}, {2, 98}}));
    EXPECT_EQ(out.row(59, kLight), runs({{1, 99}}));
    EXPECT_EQ(out.column(50, kBack), runs({{2, 57}, {60, 69}}));
    EXPECT_EQ(out.column(100, kBack).size(), 70u);
}

TEST(EtchedRect, CaptionInTheTopEdge) {
    Decoration d(Decoration::ETCHED_RECT, "0 20 99 79", std::string("AB"));
    Drawn out(d, 110, 90);
    // The top groove starts at x 1, so its gap is 1 + 5 to 1 + 5 + 6 + 20 - 1;
    // the caption starts at 0 + 5 + 3.
    EXPECT_EQ(out.row(20, kDark), runs({{0, 5}, {32, 98}}));
    EXPECT_EQ(out.row(21, kLight), runs({{1, 5}, {32, 97}, {99, 99}}));
    EXPECT_EQ(out.row(25, kText), runs({{9, 16}, {19, 26}}));
    EXPECT_EQ(out.row(79, kLight), runs({{1, 99}}));
}

TEST(EtchedRect, NarrowerThanItsCornersDrawsOnlyTheSides) {
    Decoration d(Decoration::ETCHED_RECT, "3 0 4 9");  // (3, 0, 2, 10)
    Drawn out(d, 10, 12);
    EXPECT_EQ(out.column(3, kDark), runs({{0, 9}}));
    EXPECT_EQ(out.column(4, kLight), runs({{0, 9}}));
    EXPECT_EQ(out.column(2, kBack).size(), 12u);
    EXPECT_EQ(out.column(5, kBack).size(), 12u);
}

TEST(Decoration, UnknownTypeDrawsNothing) {
    Decoration d(0, "0 0 99 59", std::string("AB"));
    Drawn out(d, 100, 60);
    EXPECT_TRUE(out.untouchedOutside({}));
}

TEST(Decoration, MalformedPlacementIsRefused) {
    EXPECT_THROW((Decoration{Decoration::ETCHED_RECT, "1 2 3 4 5"}), std::out_of_range);
    EXPECT_THROW((Decoration{Decoration::ETCHED_RECT, "1 2 3 4em"}), std::invalid_argument);
}

}  // namespace
}  // namespace korvane
