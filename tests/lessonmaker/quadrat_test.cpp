#include "tools/lessonmaker/quadrat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lesson/vocabwords.h"
#include "platform/image.h"
#include "tests/support/tempfolder.h"

using lessonmaker::BoxLayout;
using lessonmaker::Place;
using lessonmaker::QuadratNode;
using lessonmaker::SignSize;

namespace {

// The tree written out: row(...) side by side, col(...) stacked top first.
std::string shape(const QuadratNode& node) {
    if (node.kind == QuadratNode::Kind::Sign) return node.code;
    std::string out = node.kind == QuadratNode::Kind::Row ? "row(" : "col(";
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i > 0) out += ',';
        out += shape(node.children[i]);
    }
    return out + ")";
}

std::string shape(const std::vector<QuadratNode>& boxes) {
    std::string out;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (i > 0) out += " | ";
        out += shape(boxes[i]);
    }
    return out;
}

TEST(QuadratCodes, AcceptOnlyGardinerCodes) {
    for (const char* good : {"A1", "G17", "Aa15", "N35a", "Z1", "I10", "Y1"}) EXPECT_TRUE(lessonmaker::isGardinerCode(good)) << good;
    for (const char* bad : {"", "G", "17", "g17", "G017", "G0", "J1", "Ab1", "AA1", "G17A", "N35ab", "G17-", "Aaa1"}) {
        EXPECT_FALSE(lessonmaker::isGardinerCode(bad)) << bad;
    }
}

TEST(QuadratCodes, SortInSignListOrder) {
    std::vector<std::string> codes = {"Aa15", "N35a", "B1", "A10", "Z1", "N35", "Aa1", "A2", "N36", "N35b", "I9", "K1", "A1"};
    std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) { return lessonmaker::gardinerLess(a, b); });
    EXPECT_EQ(codes, (std::vector<std::string>{"A1", "A2", "A10", "B1", "I9", "K1", "N35", "N35a", "N35b", "N36", "Z1",
                                               "Aa1", "Aa15"}));
}

TEST(QuadratParse, BuildsTheTreeOfEachBox) {
    struct Case {
        const char* spelling;
        const char* tree;
    };
    const Case cases[] = {
        {"G17", "G17"},
        {"G17-D21", "G17 | D21"},
        {"N35:X1", "col(N35,X1)"},
        {"X1*Z1", "row(X1,Z1)"},
        {"N35:X1:Z1", "col(N35,X1,Z1)"},
        // * binds more tightly than :, on either side.
        {"X1*Z1:N35", "col(row(X1,Z1),N35)"},
        {"N35:X1*Z1", "col(N35,row(X1,Z1))"},
        {"(M17*M17):X1", "col(row(M17,M17),X1)"},
        {"D36:(N35*X1)", "col(D36,row(N35,X1))"},
        {"X1*(N35:Z1)", "row(X1,col(N35,Z1))"},
        {"((G17))-Aa15-N35a", "G17 | Aa15 | N35a"},
    };
    for (const Case& c : cases) {
        lessonmaker::ParsedSpelling parsed = lessonmaker::parseSpelling(c.spelling);
        ASSERT_TRUE(parsed.ok()) << c.spelling << ": " << parsed.error;
        EXPECT_EQ(shape(parsed.boxes), c.tree) << c.spelling;
    }
}

TEST(QuadratParse, ReportsTheSpellingAndWhereItWentWrong) {
    struct Case {
        const char* spelling;
        int position;  // counted from 1
        const char* what;
    };
    const Case cases[] = {
        {"", 1, "the spelling is empty"},
        {"-G17", 1, "empty box"},
        {"G17--D21", 5, "empty box"},
        {"G17-:D21", 5, "empty box"},
        {"G17-", 4, "'-' at the end has no sign after it"},
        {"N35:", 4, "':' at the end has no sign after it"},
        {"X1*", 3, "'*' at the end has no sign after it"},
        {"X1*:N35", 4, "expected a sign after '*'"},
        {"(X1*Z1:N35", 1, "'(' without a matching ')'"},
        {"N35:(", 5, "'(' without a matching ')'"},
        {"X1*Z1)", 6, "')' without a matching '('"},
        {"G17-)", 5, "')' without a matching '('"},
        {"N35:()", 5, "empty parentheses"},
        {"(X1-Z1)", 4, "'-' inside parentheses"},
        {"G017", 1, "bad sign code 'G017'; did you mean G17?"},
        {"N35:J1", 5, "bad sign code 'J1'"},
        {"g17", 1, "bad sign code 'g17'; did you mean G17?"},
        {"D21-aa1", 5, "bad sign code 'aa1'; did you mean Aa1?"},
        {"N35A", 1, "bad sign code 'N35A'; did you mean N35a?"},
        {"G17 D21", 4, "unexpected character ' ': a separator is missing; write '-' between boxes, ':' to stack signs or '*' to set them side by side"},
        {"G17+D21", 4, "unexpected character '+'; write '-' between boxes"},
        {"G17(D21)", 4, "unexpected character '(': a separator is missing"},
        {"G17D21", 1, "bad sign code 'G17D21': G17 and D21 with no separator between them; write '-' between boxes, "
                      "':' to stack signs or '*' to set them side by side (G17-D21, G17:D21, G17*D21)"},
        {"X1*Z1N35", 4, "bad sign code 'Z1N35': Z1 and N35 with no separator"},
    };
    for (const Case& c : cases) {
        lessonmaker::ParsedSpelling parsed = lessonmaker::parseSpelling(c.spelling);
        EXPECT_FALSE(parsed.ok()) << c.spelling;
        EXPECT_TRUE(parsed.boxes.empty()) << c.spelling;
        std::string expected = std::string("\"") + c.spelling + "\" at character ";
        expected += std::to_string(c.position);
        expected += std::string(": ") + c.what;
        EXPECT_EQ(parsed.error.substr(0, expected.size()), expected) << parsed.error;
    }
}

// A table is outside input: nesting is refused past the limit, before the
// parser's recursion could exhaust the stack.
TEST(QuadratParse, RefusesParenthesesNestedTooDeep) {
    auto nested = [](int depth, const std::string& inner) {
        return std::string(std::size_t(depth), '(') + inner + std::string(std::size_t(depth), ')');
    };
    const int limit = lessonmaker::kMaxNesting;
    lessonmaker::ParsedSpelling deepest = lessonmaker::parseSpelling("G17-" + nested(limit, "N35:X1"));
    ASSERT_TRUE(deepest.ok()) << deepest.error;
    EXPECT_EQ(shape(deepest.boxes), "G17 | col(N35,X1)");

    for (int depth : {limit + 1, 30000}) {
        const std::string spelling = "G17-" + nested(depth, "N35:X1");
        lessonmaker::ParsedSpelling parsed = lessonmaker::parseSpelling(spelling);
        EXPECT_FALSE(parsed.ok()) << depth;
        EXPECT_TRUE(parsed.boxes.empty()) << depth;
        // The first parenthesis one level too deep, after "G17-" and `limit` others.
        EXPECT_EQ(parsed.error, "\"" + spelling + "\" at character " + std::to_string(4 + limit + 1) +
                                    ": parentheses nested more than " + std::to_string(limit) + " deep");
    }
    // Unbalanced as well as too deep: the depth is what is reported.
    lessonmaker::ParsedSpelling open = lessonmaker::parseSpelling(std::string(100000, '('));
    EXPECT_EQ(open.error.substr(open.error.find(" at ")), " at character " + std::to_string(limit + 1) +
                                                          ": parentheses nested more than " + std::to_string(limit) +
                                                          " deep");
}

// Picture sizes of a few signs drawn at an em of 96, in the proportions of the real signs.
constexpr int kEm = 96;
const std::map<std::string, SignSize> kSizes = {
    {"A1", {64, 92}}, {"D21", {80, 30}}, {"D36", {90, 30}}, {"G17", {60, 88}}, {"M17", {24, 90}},
    {"N35", {92, 14}}, {"X1", {56, 28}}, {"Z1", {10, 56}}, {"Aa1", {48, 48}}, {"S29", {22, 70}},
};

SignSize fixtureSize(const std::string& code) { return kSizes.at(code); }

BoxLayout layOut(const std::string& spelling, const std::function<SignSize(const std::string&)>& sizeOf = fixtureSize) {
    lessonmaker::ParsedSpelling parsed = lessonmaker::parseSpelling(spelling);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.boxes.size(), 1u) << spelling;
    return lessonmaker::layoutBox(parsed.boxes.at(0), kEm, sizeOf);
}

bool overlap(const Place& a, const Place& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// What every layout must give the tutor: places inside the box, at least 1%
// each way, no two overlapping, the content reaching both sides and centred
// top to bottom. Each glyph asks the tutor for a box width (the tutor takes
// the widest); every ask must be the intended width within a few percent,
// and each glyph drawn in the widest must keep its picture's proportions
// within a few percent. The tutor counts glyph sizes in whole pixels, so
// both allow one pixel of the glyph's drawn width and height on top.
void expectSound(const std::string& spelling, const BoxLayout& layout,
                 const std::function<SignSize(const std::string&)>& sizeOf) {
    SCOPED_TRACE(spelling);
    ASSERT_TRUE(layout.ok()) << layout.error;
    std::vector<std::string> codes = lessonmaker::signCodes(lessonmaker::parseSpelling(spelling).boxes.at(0));
    ASSERT_EQ(layout.places.size(), codes.size());
    constexpr double kFew = 0.04;
    double wanted = layout.width * lessonmaker::kTutorBoxHeight / kEm;
    int left = 100, right = 0, top = 100, bottom = 0, boxWidth = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Place& p = layout.places[i];
        SignSize picture = sizeOf(codes[i]);
        SCOPED_TRACE(codes[i] + " at " + std::to_string(p.left) + "," + std::to_string(p.top) + "," +
                     std::to_string(p.right) + "," + std::to_string(p.bottom));
        EXPECT_GE(p.left, 0);
        EXPECT_GE(p.top, 0);
        EXPECT_LE(p.right, 100);
        EXPECT_LE(p.bottom, 100);
        ASSERT_GE(p.right - p.left, 1);
        ASSERT_GE(p.bottom - p.top, 1);
        for (std::size_t j = i + 1; j < codes.size(); ++j) EXPECT_FALSE(overlap(p, layout.places[j])) << "and " << codes[j];
        left = std::min(left, p.left);
        right = std::max(right, p.right);
        top = std::min(top, p.top);
        bottom = std::max(bottom, p.bottom);

        int ask = lessonmaker::tutorBoxWidth(p, picture);
        double pixel = (1.0 + double(picture.width) / picture.height) * 100 / (p.right - p.left) + 1;
        EXPECT_NEAR(ask, wanted, kFew * wanted + pixel);
        boxWidth = std::max(boxWidth, ask);
    }
    EXPECT_LE(left, 1);
    EXPECT_GE(right, 99);
    EXPECT_LE(std::abs(top - (100 - bottom)), 2) << top << " " << bottom;

    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Place& p = layout.places[i];
        SignSize picture = sizeOf(codes[i]);
        int drawnHeight = lessonmaker::kTutorBoxHeight * (p.bottom - p.top) / 100;
        double drawnWidth = boxWidth * (p.right - p.left) / 100.0;
        double trueWidth = double(picture.width) * drawnHeight / picture.height;
        EXPECT_NEAR(drawnWidth, trueWidth, kFew * trueWidth + 1 + double(picture.width) / picture.height) << codes[i];
    }
}

TEST(QuadratLayout, KeepsEveryBoxSound) {
    for (const char* spelling : {"G17", "N35", "Z1", "N35:X1", "X1*Z1", "X1*Z1:N35", "(M17*M17):X1", "D36:(N35*X1)",
                                 "A1:A1", "N35:N35:N35", "M17*M17*M17", "S29*(X1:N35)", "Aa1*Z1*Z1*Z1",
                                 "G17*(N35:X1:Z1)", "(X1*Z1):(N35*N35):D21"}) {
        expectSound(spelling, layOut(spelling), fixtureSize);
    }
}

TEST(QuadratLayout, StacksAndSetsSideBySide) {
    // Water above bread: apart top to bottom, each centred across.
    BoxLayout stacked = layOut("N35:X1");
    const Place& water = stacked.places[0];
    const Place& bread = stacked.places[1];
    EXPECT_LT(water.bottom, bread.top);
    EXPECT_EQ(water.left, 0);
    EXPECT_EQ(water.right, 100);
    EXPECT_NEAR(bread.left + bread.right, 100, 1);
    EXPECT_DOUBLE_EQ(stacked.width, 92);

    // Bread beside a stroke: apart left to right, each centred top to bottom.
    BoxLayout beside = layOut("X1*Z1");
    EXPECT_LT(beside.places[0].right, beside.places[1].left);
    for (const Place& p : beside.places) EXPECT_NEAR(p.top + p.bottom, 100, 1);
    EXPECT_DOUBLE_EQ(beside.width, 56 + 6 + 10);

    // Bread and stroke above water: the pair sits wholly above.
    BoxLayout nested = layOut("X1*Z1:N35");
    EXPECT_LE(std::max(nested.places[0].bottom, nested.places[1].bottom), nested.places[2].top);
}

TEST(QuadratLayout, ScalesOnlyContentTallerThanAnEm) {
    // A single sign stays at its drawn size, centred in the quadrat.
    BoxLayout water = layOut("N35");
    EXPECT_DOUBLE_EQ(water.width, 92);
    EXPECT_NEAR(water.places[0].bottom - water.places[0].top, 14.0 * 100 / kEm, 1);

    // Two seated men stacked are 2 * 92 + 6 high: scaled down to fill the em.
    BoxLayout men = layOut("A1:A1");
    EXPECT_DOUBLE_EQ(men.width, 64.0 * kEm / (2 * 92 + 6));
    EXPECT_EQ(men.places[0].top, 0);
    EXPECT_EQ(men.places[1].bottom, 100);
}

TEST(QuadratLayout, KeepsProportionsForAnyMixOfSizes) {
    // Sizes from hair-thin to a full em, in three shapes; small signs in big
    // boxes are where whole percents are coarsest.
    const int widths[] = {6, 20, 45, 96};
    const int heights[] = {8, 30, 60, 96};
    for (const char* spelling : {"A1*D21:N35", "A1:D21:N35", "(A1:D21)*N35"}) {
        for (int a = 0; a < 16; ++a) {
            for (int b = 0; b < 16; ++b) {
                for (int c = 0; c < 16; ++c) {
                    const std::map<std::string, SignSize> sizes = {{"A1", {widths[a % 4], heights[a / 4]}},
                                                                   {"D21", {widths[b % 4], heights[b / 4]}},
                                                                   {"N35", {widths[c % 4], heights[c / 4]}}};
                    auto sizeOf = [&](const std::string& code) { return sizes.at(code); };
                    expectSound(spelling, layOut(spelling, sizeOf), sizeOf);
                    if (HasFailure()) return;
                }
            }
        }
    }
}

TEST(QuadratLayout, FailsWhenSignsCannotHaveAWholePercentEach) {
    std::string row = "Z1";
    for (int i = 0; i < 100; ++i) row += "*Z1";
    BoxLayout crowded = layOut(row);
    EXPECT_FALSE(crowded.ok());
    EXPECT_NE(crowded.error.find("Z1"), std::string::npos) << crowded.error;
}

}  // namespace

namespace {

// The pack draws each sign as bold as the size the tutor will show it at
// requires, so its model of the tutor's layout of a word must give the sizes
// the tutor's own layout gives, stretched over the glyph panel: to a pixel,
// since the screen rounds each edge of a place rather than its size.
TEST(QuadratShown, AgreesWithTheTutorsLayoutOfAWord) {
    using lessonmaker::PlacedGlyph;
    const struct {
        const char* what;
        std::vector<std::vector<PlacedGlyph>> boxes;
    } cases[] = {
        {"a tall sign alone", {{{{0, 0, 100, 100}, {50, 100}}}}},
        {"a wide sign alone, fitted to the width", {{{{0, 0, 100, 100}, {200, 40}}}}},
        {"a stack beside a tall sign",
         {{{{0, 0, 100, 40}, {100, 30}}, {{10, 50, 90, 100}, {80, 60}}}, {{{0, 0, 100, 100}, {40, 100}}}}},
        {"signs side by side in a box", {{{{0, 30, 45, 70}, {30, 30}}, {{55, 0, 100, 100}, {20, 60}}}}},
        {"a long word, shrunk", std::vector<std::vector<PlacedGlyph>>(6, {{{0, 10, 100, 90}, {120, 50}}})},
    };
    const pelorintest::TempFolder folder("lessonmaker-shown");
    const std::string file = (folder / "vocabulary.txt").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "W:word\n";
        ImageTable images;
        for (const auto& box : c.boxes) {
            text += "B";
            for (const PlacedGlyph& g : box) {
                images.push_back(std::make_shared<korvane::LoadImage>(
                    platform::Image::fromSurface(platform::Surface(g.picture.width, g.picture.height))));
                for (int v : {int(images.size()), g.place.left, g.place.top, g.place.right, g.place.bottom}) {
                    text += ":" + std::to_string(v);
                }
            }
            text += "\n";
        }
        std::ofstream(file, std::ios::binary) << text;
        VocabWords drill(file, int(images.size()));
        const std::vector<platform::Rectangle> tutor = drill.fetchPlaces(1, images);
        const std::vector<SignSize> model = lessonmaker::shownSizes(c.boxes);
        ASSERT_EQ(tutor.size(), model.size());
        auto span = [](int from, int size, int extent) { return extent * (from + size) / 100 - extent * from / 100; };
        for (std::size_t i = 0; i < model.size(); ++i) {
            EXPECT_NEAR(model[i].width, span(tutor[i].x, tutor[i].width, lessonmaker::kGlyphPanelWidth), 1) << "glyph " << i + 1;
            EXPECT_NEAR(model[i].height, span(tutor[i].y, tutor[i].height, lessonmaker::kGlyphPanelHeight), 1) << "glyph " << i + 1;
        }
    }
    std::filesystem::remove(file);
}

}  // namespace
