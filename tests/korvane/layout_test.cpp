/*
 * Checks how placement strings become child rectangles and size hints, first on single CompPos
 * objects and then through a PortionLayout installed in a panel. A string is parsed into left,
 * top, right and bottom edges; getPosition turns these into a rectangle for a given container,
 * while getPreferred and getMin work backwards from the child's size to the container size it
 * needs. Sized feeds in the child's sizes, InsetPanel the margins, and CerrCapture collects the
 * messages that go with a fallback result. Because std::cerr is shared by the whole process, a
 * capture has to live around just the calls whose messages are compared.
 */
#include "korvane/layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace korvane {
namespace {

using platform::Canvas;
using platform::Dimension;
using platform::Insets;
using platform::Panel;
using platform::Rectangle;

// A child whose size hints are set by the test.
class Sized : public Canvas {
public:
    // The default minimum of 10 x 5 serves tests that look only at the preferred size. The fields
    // are public so that a test can change a size between two layout passes.
    Sized(Dimension pref, Dimension min = {10, 5}) : pref_(pref), min_(min) {}
    Dimension preferredSize() override { return pref_; }
    Dimension minimumSize() override { return min_; }
    Dimension pref_, min_;
};

// A panel whose margins the test chooses. Insets are written top, left, bottom, right, so {30, 4,
// 4, 6} takes 10 from the width and 34 from the height.
class InsetPanel : public Panel {
public:
    explicit InsetPanel(Insets in = {}) : in_(in) {}
    Insets insets() override { return in_; }
    Insets in_;
};

// Collects what is written to std::cerr while it lives.
class CerrCapture {
public:
    // Swaps the stream's buffer and keeps the previous one. This relies on buf_ being declared
    // before old_: members are initialised in declaration order, so buf_ already exists when its
    // rdbuf() is handed over.
    CerrCapture() : old_(std::cerr.rdbuf(buf_.rdbuf())) {}
    // Runs before buf_ is destroyed, so std::cerr is not left pointing at a dead buffer, even when
    // a failed ASSERT leaves the scope early.
    ~CerrCapture() { std::cerr.rdbuf(old_); }
    std::string text() const { return buf_.str(); }

private:
    std::ostringstream buf_;
    std::streambuf* old_;
};

// Turns an expected message into the text std::cerr should hold: the message plus a newline, or
// nothing at all when no message is expected.
std::string line(const std::string& s) { return s.empty() ? s : s + "\n"; }

// Short names that keep the table rows below readable: pixels, percent, and an open edge written
// as "x".
constexpr int P = CompPos::IN_PIXELS;
constexpr int PC = CompPos::IN_PERCENT;
constexpr int F = CompPos::FLEXIBLE;

TEST(Placement, GrammarGivesEdgeKindsAndValues) {
    struct Case {
        std::string place;
        int types[4];
        int values[4];
    };
    // Edges left out on the left or top become pixel 0, and on the right or bottom become open, so
    // "7" reads as 7, 0, open, open. Negative percentages are stored with 100 added: -25% becomes
    // 75 and -150% becomes -50, but -0% stays 0. Negative pixels are stored as written and
    // resolved only when the container size is known.
    const Case cases[] = {
        {"", {P, P, F, F}, {0, 0, 0, 0}},
        {"0% 0% 100% 100%", {PC, PC, PC, PC}, {0, 0, 100, 100}},
        {"0 0 100% 100%", {P, P, PC, PC}, {0, 0, 100, 100}},
        {"15% 5% 85%", {PC, PC, PC, F}, {15, 5, 85, 0}},
        {"15%  5%   85%", {PC, PC, PC, F}, {15, 5, 85, 0}},
        {"  15% 5% 85%  ", {PC, PC, PC, F}, {15, 5, 85, 0}},
        {"10% 20%", {PC, PC, F, F}, {10, 20, 0, 0}},
        {"7", {P, P, F, F}, {7, 0, 0, 0}},
        {"x 10 100 50", {F, P, P, P}, {0, 10, 100, 50}},
        {"X 10 100 50", {F, P, P, P}, {0, 10, 100, 50}},
        {"-25% -0% -10 x", {PC, PC, P, F}, {75, 0, -10, 0}},
        {"150% -150%", {PC, PC, F, F}, {150, -50, 0, 0}},
        {"2147483647 -2147483648", {P, P, F, F}, {INT_MAX, INT_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.place + "\"");
        CompPos pos(c.place);
        // A position built from a string alone has no child attached.
        EXPECT_EQ(pos.getComponent(), nullptr);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(pos.typeAt(k), c.types[k]) << "edge " << k;
            EXPECT_EQ(pos.valueAt(k), c.values[k]) << "edge " << k;
        }
    }
}

TEST(Placement, MalformedStringsAreRefused) {
    // Too many tokens and a malformed token are told apart by exception type: out_of_range here,
    // invalid_argument in the loop below.
    EXPECT_THROW(CompPos{"1 2 3 4 5"}, std::out_of_range);
    EXPECT_THROW(CompPos{"x x x x x"}, std::out_of_range);
    // Five tokens are refused even when the fifth would be malformed too.
    EXPECT_THROW(CompPos{"1 2 3 4 abc"}, std::out_of_range);
    // Only spaces separate tokens, so "1\t2" is one bad token. The two ten-digit numbers lie one
    // step outside the int range, whose end values the grammar table accepts. The last entry ends
    // in the letter O, which shows that a fault in the fourth token is found as well.
    for (const char* bad : {"10px", "abc", "%", "-", "-%", "--5", "+5", "1.5", "5%%", "x%", "xx", "1\t2",
                            "2147483648", "-2147483649", "99999999999999999999%", "0 0 10 1O"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CompPos{bad}, std::invalid_argument);
    }
}

// Container 200 x 100, child preferring 30 x 20; the vertical edges are
// "0" and open, so every rectangle has y 0 and height 20.
TEST(PortionGeometry, EveryRowOfThePositionTable) {
    struct Case {
        std::string place;
        int x, width;
    };
    // A pixel end is included in the child, so 20 to 59 is 40 wide, while a percentage end is not,
    // so 20 to 50% (100) is 80 wide. Negative pixels count back from the last pixel: -10 means 199
    // - 10 = 189. With an open left edge the child's width is taken back from the right edge: 99 -
    // 30 + 1 = 70, or 100 - 30 = 70 for 50%.
    const Case cases[] = {
        {"20 0 x", 20, 30},          // P+ F
        {"20 0 59", 20, 40},         // P+ P+
        {"20 0 -10", 20, 170},       // P+ P-: ends 10 before the last pixel (199)
        {"20 0 50%", 20, 80},        // P+ %: a percentage end is not covered
        {"10% 0 x", 20, 30},         // % F
        {"10% 0 59", 20, 40},        // % P+
        {"10% 0 -10", 20, 170},      // % P-
        {"10% 0 50%", 20, 80},       // % %
        {"-10 0 x", 189, 30},        // P- F: reaches past the far edge, unclamped
        {"-50 0 179", 149, 31},      // P- P+
        {"-50 0 -10", 149, 41},      // P- P-
        {"-50 0 90%", 149, 31},      // P- %
        {"x 0 x", 0, 30},            // F F
        {"x 0 99", 70, 30},          // F P+
        {"x 0 -10", 160, 30},        // F P-
        {"x 0 50%", 70, 30},         // F %
        {"150% 0 x", 300, 30},       // beyond 100 % is accepted
        {"-25% 0 -0%", 150, -150},   // 75 % to 0 %: no clamping, a negative width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.place + "\"");
        Sized child({30, 20});
        CompPos pos(c.place, &child);
        CerrCapture err;
        EXPECT_EQ(pos.getPosition({}, {200, 100}), (Rectangle{c.x, 0, c.width, 20}));
        // Odd results, such as a negative width or a child beyond the far edge, are still regular
        // cases and must not produce a message.
        EXPECT_EQ(err.text(), "");
    }
}

TEST(PortionGeometry, RectanglesOfWholePlacements) {
    struct Case {
        std::string place;
        Insets in;
        Dimension container;
        Dimension pref;
        Rectangle want;
    };
    // Top 30 and 4 on the other sides: a 640 x 480 container keeps an inner area of 632 x 446
    // starting at (4, 30).
    const Insets frame{30, 4, 4, 4};
    // Edges are resolved within the inner area and the left and top insets are added afterwards.
    // For "x x -10 -10" with the frame in 200 x 100, the inner width is 192, so the right edge is
    // 191 - 10 = 181, the left 181 - 30 + 1 = 152, and x is 152 + 4 = 156.
    const Case cases[] = {
        {"0% 0% 100% 100%", {}, {640, 480}, {30, 20}, {0, 0, 640, 480}},
        {"0% 0% 100% 100%", frame, {640, 480}, {30, 20}, {4, 30, 632, 446}},
        {"0 0 100% 100%", frame, {640, 480}, {30, 20}, {4, 30, 632, 446}},
        {"10 10 19 19", {}, {640, 480}, {30, 20}, {10, 10, 10, 10}},
        {"10% 20%", {}, {640, 480}, {30, 20}, {64, 96, 30, 20}},
        {"", {}, {640, 480}, {30, 20}, {0, 0, 30, 20}},
        {"", frame, {640, 480}, {30, 20}, {4, 30, 30, 20}},
        {"15% 5% 85%", {}, {400, 300}, {100, 20}, {60, 15, 280, 20}},
        {"x 10 100 50", {}, {400, 300}, {30, 20}, {71, 10, 30, 41}},
        {"x x -10 -10", {}, {200, 100}, {30, 20}, {160, 70, 30, 20}},
        {"x x -10 -10", frame, {200, 100}, {30, 20}, {156, 66, 30, 20}},
        // Percentages truncate: 10 % of 333 is 33, 50 % is 166.
        {"10% 10% 50% 90%", {}, {333, 333}, {30, 20}, {33, 33, 133, 266}},
        // Truncation is toward zero, also for an inner width of -5 (-2.5 -> -2).
        {"50% 0 x", {0, 10, 0, 5}, {10, 10}, {30, 20}, {8, 0, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.place + "\"");
        Sized child(c.pref);
        EXPECT_EQ(CompPos(c.place, &child).getPosition(c.in, c.container), c.want);
    }
}

TEST(PortionGeometry, NeighboursSharingAPercentageNeitherOverlapNorGap) {
    Sized a({5, 5}), b({5, 5});
    // Widths that do not divide evenly are where rounding could open a gap. At 333, 50% is 166 for
    // both children: the first runs from 33 for 133 pixels and ends at 166, exactly where the
    // second starts. This holds because the width is the difference of two truncated edges, not a
    // truncated 40% of its own.
    for (int width : {100, 333, 641, 7}) {
        SCOPED_TRACE(width);
        Rectangle ra = CompPos("10% 10% 50% 90%", &a).getPosition({}, {width, 100});
        Rectangle rb = CompPos("50% 10% 90% 90%", &b).getPosition({}, {width, 100});
        EXPECT_EQ(ra.x + ra.width, rb.x);
    }
}

// The grammar accepts -150% and stores it as -50, but the geometry has no case for a percentage
// still below zero. That axis falls back to offset 0 and size 1, with a message.
TEST(PortionGeometry, PercentBelowMinusHundredIsUnhandled) {
    Sized child({30, 20});
    {
        CerrCapture err;
        EXPECT_EQ(CompPos("-150% 0 50%", &child).getPosition({}, {200, 100}), (Rectangle{0, 0, 1, 20}));
        EXPECT_EQ(err.text(), "PortionLayout: Unhandled case.\n");
    }
    {
        CerrCapture err;
        // The fallback touches one axis only. Horizontally 0 to 30 gives 31 pixels at inset 3;
        // vertically -101% is stored as -1, so the top edge of 5 is dropped and y is just the
        // inset 2.
        EXPECT_EQ(CompPos("0 5 30 -101%", &child).getPosition({2, 3, 0, 0}, {200, 100}), (Rectangle{3, 2, 31, 1}));
        EXPECT_EQ(err.text(), "PortionLayout: Unhandled case.\n");
    }
}

TEST(PortionGeometry, WithoutAComponentThePlacementIsTwoByTwo) {
    // The missing child counts as 2 x 2, which matters only where an edge is open: the width 10 to
    // 209 is 200 as usual, the height is 2.
    EXPECT_EQ(CompPos("10 40 209").getPosition({}, {300, 100}), (Rectangle{10, 40, 200, 2}));
    EXPECT_EQ(CompPos("x x -1 -1").getPosition({}, {300, 100}), (Rectangle{297, 97, 2, 2}));
    EXPECT_EQ(CompPos("").getPreferred({1, 2, 3, 4}), (Dimension{2 + 2 + 4, 2 + 1 + 3}));
}

// Placements reach the layout from content files, so huge values must wrap
// like 32-bit integers instead of overflowing.
TEST(PortionGeometry, ExtremeValuesWrap) {
    Sized child({30, 20});
    CerrCapture err;
    EXPECT_EQ(CompPos("2147483647 0 x", &child).getPosition({}, {200, 100}), (Rectangle{INT_MAX, 0, 30, 20}));
    // The need would be 2147483647 + 30, which wraps to a negative number; it is reported and
    // replaced by 0. The position in the line above gives no message, so the single one expected
    // comes from here.
    EXPECT_EQ(CompPos("2147483647 0 x", &child).getPreferred({}).width, 0);
    EXPECT_EQ(err.text(), "PortionLayout: Bad math.\n");
}

// Child preferring 30 x 20; the vertical edges "0" and open need 20.
TEST(PortionSizeHints, EveryRowOfTheExtentTable) {
    struct Case {
        std::string place;
        int width;
        std::string message;
    };
    // Each width is the container width at which the child gets its preferred 30. A percentage
    // span is scaled up: 10% to 50% is 40%, so 30 * 100 / 40 = 75, and "10% 0 -10" needs (30 + 10)
    // * 100 / 90 = 44 after truncation. Where both a pixel end and the child make demands, the
    // larger counts: "-50 0 9" needs 50, "-50 0 79" needs 79. An empty span would divide by zero,
    // so it gives 0 and a message; a reversed one such as 60% to 40% gives 0 with "Bad math."
    const Case cases[] = {
        {"20 0 x", 50, ""},
        {"20 0 59", 59, ""},
        {"20 0 -10", 60, ""},
        {"20 0 50%", 100, ""},
        {"20 0 0%", 0, "PortionLayout: P(+)/%(+): Bad placement parameters."},
        {"10% 0 x", 33, ""},
        {"100% 0 x", 0, "PortionLayout: %(+)/F: Bad placement parameters."},
        {"10% 0 59", 59, ""},
        {"10% 0 -10", 44, ""},
        {"100% 0 -10", 0, "PortionLayout: %(+)/P(-): Bad placement parameters."},
        {"10% 0 50%", 75, ""},
        {"50% 0 50%", 0, "PortionLayout: %(+)/%(+): Bad placement parameters."},
        {"-50 0 x", 50, ""},
        {"-50 0 79", 79, ""},
        {"-50 0 9", 50, ""},
        {"-50 0 -10", 50, ""},
        {"-50 0 90%", 50, ""},
        {"x 0 x", 30, ""},
        {"x 0 99", 99, ""},
        {"x 0 -10", 40, ""},
        {"x 0 50%", 60, ""},
        {"x 0 0%", 0, "PortionLayout: F/%(+): Bad placement parameters."},
        {"-150% 0 x", 0, "PortionLayout: Unhandled case."},
        {"60% 0 40%", 0, "PortionLayout: Bad math."},
        {"150% 0 x", 0, "PortionLayout: Bad math."},
        {"150% 0 -10", 0, "PortionLayout: Bad math."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.place + "\"");
        Sized child({30, 20});
        CerrCapture err;
        EXPECT_EQ(CompPos(c.place, &child).getPreferred({}), (Dimension{c.width, 20}));
        EXPECT_EQ(err.text(), line(c.message));
    }
}

TEST(PortionSizeHints, WorkedExampleAndInsets) {
    Sized label({100, 20}, {40, 10});
    CompPos pos("15% 5% 85%", &label);
    // The width has 70% of the container, 100 * 100 / 70 = 142; the height has the 95% below the
    // top edge, 20 * 100 / 95 = 21. The minimum runs the same sums on 40 x 10.
    EXPECT_EQ(pos.getPreferred({}), (Dimension{142, 21}));
    EXPECT_EQ(pos.getMin({}), (Dimension{57, 10}));
    EXPECT_EQ(pos.getPreferred({30, 4, 4, 6}), (Dimension{152, 55}));
}

class PortionLayoutTest : public ::testing::Test {
protected:
    PortionLayoutTest() {
        auto mgr = std::make_unique<PortionLayout>();
        // Taken before the move, since mgr is empty afterwards. The tests use this pointer to
        // reach the layout that the panel now holds.
        layout = mgr.get();
        panel.setLayout(std::move(mgr));
    }
    InsetPanel panel;
    PortionLayout* layout;
};

TEST_F(PortionLayoutTest, LaysOutChildrenInTheInnerArea) {
    panel.in_ = {30, 4, 4, 4};
    panel.reshape(0, 0, 640, 480);
    auto* whole = panel.add("0% 0% 100% 100%", std::make_unique<Sized>(Dimension{30, 20}));
    // Added without a placement, the child is treated like the empty string: inner top-left corner
    // at its preferred size.
    auto* corner = panel.add(std::make_unique<Sized>(Dimension{30, 20}));
    auto* right = panel.add("x x -10 -10", std::make_unique<Sized>(Dimension{30, 20}));
    panel.layout();
    EXPECT_EQ(whole->bounds(), (Rectangle{4, 30, 632, 446}));
    EXPECT_EQ(corner->bounds(), (Rectangle{4, 30, 30, 20}));
    EXPECT_EQ(right->bounds(), (Rectangle{596, 446, 30, 20}));

    // Nothing is cached: a new preferred size shows at the next layout.
    right->pref_ = {50, 40};
    panel.layout();
    EXPECT_EQ(right->bounds(), (Rectangle{576, 426, 50, 40}));
}

TEST_F(PortionLayoutTest, RefusedPlacementKeepsTheChildWithoutAPlace) {
    panel.reshape(0, 0, 200, 100);
    auto kept = std::make_unique<Sized>(Dimension{30, 20});
    // The pointer stays usable after the throw because the panel has already taken the child when
    // the layout refuses the placement, as the count of 2 below confirms.
    Sized* raw = kept.get();
    EXPECT_THROW(panel.add("10px 0", std::move(kept)), std::invalid_argument);
    EXPECT_THROW(panel.add("1 2 3 4 5", std::make_unique<Sized>(Dimension{30, 20})), std::out_of_range);
    EXPECT_EQ(panel.countComponents(), 2);
    EXPECT_TRUE(layout->entries().empty());

    // Without an entry the layout has nothing to apply to this child, so bounds set by hand must
    // survive a pass.
    raw->reshape(7, 8, 9, 10);
    panel.layout();
    EXPECT_EQ(raw->bounds(), (Rectangle{7, 8, 9, 10}));
    // Removing it later finds no entry and disturbs nothing.
    panel.remove(raw);
    EXPECT_TRUE(layout->entries().empty());
}

TEST_F(PortionLayoutTest, ChildAddedTwiceIsPlacedByTheLaterEntryAndRemovedOnceAtATime) {
    panel.reshape(0, 0, 200, 100);
    Sized* child = panel.add("0 0 9 9", std::make_unique<Sized>(Dimension{30, 20}));
    Sized* other = panel.add("50 50", std::make_unique<Sized>(Dimension{30, 20}));
    // Registers a second entry directly with the layout, so the panel itself still holds the child
    // once.
    layout->addLayoutComponent("20 20 29 29", child);
    panel.layout();
    // Entries are applied in the order they were added, so the later one overwrites the rectangle
    // of the first.
    EXPECT_EQ(child->bounds(), (Rectangle{20, 20, 10, 10}));

    Sized stranger({1, 1});
    layout->removeLayoutComponent(&stranger);
    ASSERT_EQ(layout->entries().size(), 3u);

    // Drops the earliest entry for the child and leaves the later one, recognised below by its
    // left edge of 20. The entry of the other child moves to the front.
    layout->removeLayoutComponent(child);
    ASSERT_EQ(layout->entries().size(), 2u);
    EXPECT_EQ(layout->entries()[0].getComponent(), other);
    EXPECT_EQ(layout->entries()[1].getComponent(), child);
    EXPECT_EQ(layout->entries()[1].valueAt(0), 20);

    // The container's own remove drops the child's remaining entry.
    panel.remove(child);
    ASSERT_EQ(layout->entries().size(), 1u);
    EXPECT_EQ(layout->entries()[0].getComponent(), other);
}

TEST_F(PortionLayoutTest, RemovalInAnyOrderKeepsTheOtherEntriesInOrder) {
    const std::string orders[] = {"fedcba", "abcdef", "cafbed"};
    for (const std::string& order : orders) {
        SCOPED_TRACE(order);
        // A fresh manager for each order, used without a container: adding and removing entries
        // needs no panel.
        PortionLayout mgr;
        std::map<char, std::unique_ptr<Sized>> children;
        std::string listed = "abcdef";
        for (char name : listed) {
            children[name] = std::make_unique<Sized>(Dimension{1, 1});
            mgr.addLayoutComponent(std::string(1, name == 'a' ? '0' : '1'), children[name].get());
        }
        // Spells the current entries as letters by matching component pointers, so order and
        // content are compared in one string.
        auto names = [&] {
            std::string out;
            for (const CompPos& p : mgr.entries()) {
                for (const auto& [name, child] : children) {
                    if (p.getComponent() == child.get()) out += name;
                }
            }
            return out;
        };
        for (char name : order) {
            mgr.removeLayoutComponent(children[name].get());
            // Keeps the expected list in step. For "cafbed" it goes abdef, bdef, bde, de, d and
            // finally empty.
            listed.erase(listed.find(name), 1);
            EXPECT_EQ(names(), listed);
        }
    }
}

// A container of thousands of children that share a fault, as a drill word
// with thousands of glyphs can be, says so once per pass, not once each.
TEST_F(PortionLayoutTest, ChildrenSharingAFaultAreReportedOncePerPass) {
    panel.reshape(0, 0, 200, 100);
    for (int i = 0; i < 1000; ++i) {
        panel.add("50% 10% 50% 90%", std::make_unique<Sized>(Dimension{30, 20}));
        panel.add("100% 0 x", std::make_unique<Sized>(Dimension{30, 20}));
        panel.add("-150% 0 50%", std::make_unique<Sized>(Dimension{30, 20}));
        panel.add("0 0 10 10", std::make_unique<Sized>(Dimension{30, 20}));
    }
    // Messages appear in the order the faults are first met among the children, and the sound
    // fourth placement adds nothing.
    const std::string hints = line("PortionLayout: %(+)/%(+): Bad placement parameters.") +
                              line("PortionLayout: %(+)/F: Bad placement parameters.") +
                              line("PortionLayout: Unhandled case.");
    // Every pass may report again: a later one may find other children.
    for (int pass = 0; pass < 2; ++pass) {
        CerrCapture err;
        layout->preferredLayoutSize(&panel);
        EXPECT_EQ(err.text(), hints);
    }
    {
        CerrCapture err;
        layout->minimumLayoutSize(&panel);
        EXPECT_EQ(err.text(), hints);
    }
    {
        CerrCapture err;
        panel.layout();
        // Placing children has fewer faults than sizing: an empty percentage span is simply a
        // rectangle of width 0, so only the unhandled percentage is reported.
        EXPECT_EQ(err.text(), line("PortionLayout: Unhandled case."));
    }
    // A placement asked on its own still reports each axis.
    Sized child({30, 20});
    CerrCapture err;
    CompPos("50% 50% 50% 50%", &child).getPreferred({});
    EXPECT_EQ(err.text(), line("PortionLayout: %(+)/%(+): Bad placement parameters.") +
                              line("PortionLayout: %(+)/%(+): Bad placement parameters."));
}

TEST_F(PortionLayoutTest, SizeHintsTakeTheLargestNeedPerAxis) {
    EXPECT_EQ(layout->preferredLayoutSize(&panel), (Dimension{0, 0}));
    EXPECT_EQ(layout->minimumLayoutSize(&panel), (Dimension{0, 0}));

    panel.in_ = {30, 4, 4, 6};
    panel.add("15% 5% 85%", std::make_unique<Sized>(Dimension{100, 20}, Dimension{40, 10}));
    panel.add("0 0 49 79", std::make_unique<Sized>(Dimension{5, 5}, Dimension{5, 5}));
    // The children need 142 x 21 and 49 x 79. The larger value is taken on each axis separately,
    // and the insets are added once at the end.
    EXPECT_EQ(layout->preferredLayoutSize(&panel), (Dimension{142 + 10, 79 + 34}));
    EXPECT_EQ(layout->minimumLayoutSize(&panel), (Dimension{57 + 10, 79 + 34}));
    EXPECT_EQ(panel.preferredSize(), (Dimension{152, 113}));
}

TEST_F(PortionLayoutTest, EmptyPercentageSpanReportsOnlyTheInsets) {
    panel.in_ = {30, 4, 4, 6};
    panel.add("50% 10% 50% 90%", std::make_unique<Sized>(Dimension{30, 20}, Dimension{10, 8}));
    {
        CerrCapture err;
        // The empty horizontal span contributes 0, leaving the left and right insets. The vertical
        // span of 80% still counts: 20 * 100 / 80 = 25, and 8 * 100 / 80 = 10 for the minimum.
        EXPECT_EQ(layout->preferredLayoutSize(&panel), (Dimension{10, 25 + 34}));
        EXPECT_EQ(err.text(), "PortionLayout: %(+)/%(+): Bad placement parameters.\n");
    }
    {
        CerrCapture err;
        EXPECT_EQ(layout->minimumLayoutSize(&panel), (Dimension{10, 10 + 34}));
        EXPECT_EQ(err.text(), "PortionLayout: %(+)/%(+): Bad placement parameters.\n");
    }
}

}  // namespace
}  // namespace korvane
