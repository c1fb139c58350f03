#include "lesson/introtext.h"

#include <gtest/gtest.h>

#include <climits>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/textinput.h"
#include "tests/lesson/lessonfiles.h"

namespace {

using lessontest::LessonFolder;
using platform::Dimension;

class IntroReading : public LessonFolder {};

TEST_F(IntroReading, OnlyTheFirstFieldDecides) {
    write("intro.txt",
          "L:one\n"
          "l:two\n"
          "B\n"
          "b:further:fields:ignored\n"
          "L\n"                  // no text: nothing
          "X:L:not first\n"      // the letter must come first
          "a note\n"
          "LL:not a letter\n"
          ":L:leading colon\n"
          "L:Time: 10 years\n"   // the text ends at its next colon
          "L: spaced \n");
    IntroText intro("intro.txt");
    EXPECT_EQ(intro.lines(),
              (std::vector<std::string>{"one", "two", "", "", "leading colon", "Time", " spaced "}));
}

// What the reader tells a listener (the content inspector) about each line:
// the same decisions as the text above, line by line.
TEST(IntroTextSink, TellsEachLineAndWhatItStores) {
    struct Transcript : IntroTextSink {
        std::vector<std::string> said;
        void lineRead(int lineNo, std::string_view, std::span<const std::string_view> fields) override {
            said.push_back(std::to_string(lineNo) + ":" + std::to_string(fields.size()));
        }
        void noRecordLetter() override { said.back() += " none"; }
        void record(char letter, std::span<const std::string_view> rest) override {
            said.back() += std::string(" ") + letter + std::to_string(rest.size());
        }
        void storedLine(std::string_view text) override { said.back() += " [" + std::string(text) + "]"; }
    } sink;
    platform::LineReader reader(
        "l:two\n"
        "b:further:fields\n"
        "L\n"
        "X:L:not first\n"
        "\n"
        "::L:Time: 10 years\n");
    readIntroText(reader, sink);
    EXPECT_EQ(sink.said, (std::vector<std::string>{"1:2 L1 [two]", "2:3 B2 []", "3:1 L0", "4:3 none", "5:0 none",
                                                    "6:3 L2 [Time]"}));
}

// The letter of the fixed test font: 10 x 16.
Dimension fixedLetter() {
    platform::FontMetrics fm(platform::Font(platform::kFixedTestFamily, platform::Font::PLAIN, 12));
    return {fm.charWidth('o'), fm.getHeight()};
}

enum class Op { First, Next, Prev };
struct Step {
    Op op;
    std::string text;
    bool hasPrevious;
    bool hasMore;
};
struct PagingCase {
    const char* label;
    std::string file;
    Dimension area;
    Dimension letter;  // {0, 0}: the fixed test font's letter
    std::vector<Step> steps;
};

std::string L(char c, int n) { return "L:" + std::string(std::size_t(n), c) + "\n"; }
std::string S(char c, int n) { return std::string(std::size_t(n), c); }

// 10 columns and 4 rows of the fixed font: 40 cells, three quarters of them 30.
const Dimension kCapacity30{100, 64};
const Dimension kRoomy{2000, 2000};

class IntroPaging : public LessonFolder {};

TEST_F(IntroPaging, ScreensForwardAndBackward) {
    ASSERT_EQ(fixedLetter(), (Dimension{10, 16})) << "the capacities below rest on it";
    const std::string abc = L('a', 10) + L('b', 10) + L('c', 10);
    const std::string oneBlankOneBlank = "L:a\nB\nB\nL:b\nL:c\n";
    const PagingCase cases[] = {
        {"three lines of ten at capacity 30", abc, kCapacity30, {},
         {{Op::First, S('a', 10) + "  " + S('b', 10), false, true},
          {Op::Next, S('c', 10), true, false}}},
        {"prev then next returns the second screen", abc, kCapacity30, {},
         {{Op::First, S('a', 10) + "  " + S('b', 10), false, true},
          {Op::Next, S('c', 10), true, false},
          {Op::Prev, S('a', 10) + "  " + S('b', 10), false, true},
          {Op::Next, S('c', 10), true, false}}},
        {"capacity 0 from a letter of no width: one line a screen, blank lines covered", oneBlankOneBlank,
         kCapacity30, {0, 16},
         {{Op::First, "a", false, true}, {Op::Next, "b", true, true}, {Op::Next, "c", true, false}}},
        {"capacity 0 from a letter of no height", oneBlankOneBlank, kCapacity30, {10, 0},
         {{Op::First, "a", false, true}, {Op::Next, "b", true, true}, {Op::Next, "c", true, false}}},
        {"capacity 0 from an area smaller than a letter", oneBlankOneBlank, {9, 15}, {},
         {{Op::First, "a", false, true}, {Op::Next, "b", true, true}, {Op::Prev, "a", false, true}}},
        // (2^31 - 1)^2 is 1 in 32 bits, and 1 x 3 / 4 is 0.
        {"the capacity is counted in 32 bits that wrap", oneBlankOneBlank, {INT_MAX, INT_MAX}, {1, 1},
         {{Op::First, "a", false, true}, {Op::Next, "b", true, true}}},
        {"a line longer than the capacity fills a screen by itself", L('a', 10) + L('x', 50) + L('b', 10),
         kCapacity30, {},
         {{Op::First, S('a', 10), false, true},
          {Op::Next, S('x', 50), true, true},
          {Op::Next, S('b', 10), true, false},
          {Op::Prev, S('x', 50), true, true}}},
        {"L B L: a line feed and no spaces", "L:a\nB\nL:b\n", kRoomy, {}, {{Op::First, "a\nb", false, false}}},
        {"L B B L: two line feeds", "L:a\nB\nB\nL:b\n", kRoomy, {}, {{Op::First, "a\n\nb", false, false}}},
        {"blank lines at the end of a screen are covered but not shown", "L:a\nB\nB\n", kRoomy, {},
         {{Op::First, "a", false, false}}},
        {"an empty introduction", "", kRoomy, {}, {{Op::First, "", false, false}}},
        {"a file of notes only", "note\nX:L:a\n", kRoomy, {}, {{Op::First, "", false, false}}},
        // Forward the first screen stops before c, which would not fit after
        // a and b; backward from d, b and c fit together.
        {"a screen reached backward may break elsewhere", L('a', 20) + L('b', 5) + L('c', 10) + L('d', 20),
         kCapacity30, {},
         {{Op::First, S('a', 20) + "  " + S('b', 5), false, true},
          {Op::Next, S('c', 10), true, true},
          {Op::Next, S('d', 20), true, false},
          {Op::Prev, S('b', 5) + "  " + S('c', 10), true, true},
          {Op::Prev, S('a', 20), false, true},
          {Op::Next, S('b', 5) + "  " + S('c', 10), true, true}}},
        {"backward: a line before a paragraph break gets no spaces", L('a', 10) + "B\n" + L('b', 10) + L('c', 30),
         kCapacity30, {},
         {{Op::First, S('a', 10) + "\n" + S('b', 10), false, true},
          {Op::Next, S('c', 30), true, false},
          {Op::Prev, S('a', 10) + "\n" + S('b', 10), false, true}}},
        {"backward: a blank line met first is covered and shows nothing",
         L('a', 10) + L('b', 10) + "B\n" + L('c', 30), kCapacity30, {},
         {{Op::First, S('a', 10) + "  " + S('b', 10), false, true},
          {Op::Next, S('c', 30), true, false},
          {Op::Prev, S('a', 10) + "  " + S('b', 10), false, true}}},
        {"backward: line feeds at the top of a screen are trimmed", "B\n" + L('a', 10) + L('c', 30), {40, 64}, {},
         {{Op::First, S('a', 10), false, true},
          {Op::Next, S('c', 30), true, false},
          {Op::Prev, S('a', 10), false, true}}},
        {"asked beyond either end: empty text, nothing moves", "L:a\n", kRoomy, {},
         {{Op::First, "a", false, false},
          {Op::Next, "", true, false},
          {Op::Prev, "a", false, false},
          {Op::Prev, "", false, true},
          {Op::Next, "a", false, false}}},
    };
    for (const PagingCase& c : cases) {
        write("intro.txt", c.file);
        IntroText intro("intro.txt");
        Dimension letter = c.letter == Dimension{} ? fixedLetter() : c.letter;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            std::string text = s.op == Op::First  ? intro.getFirstScreen(c.area, letter)
                               : s.op == Op::Next ? intro.getNextScreen(c.area, letter)
                                                  : intro.getPrevScreen(c.area, letter);
            EXPECT_EQ(text, s.text) << c.label << ", step " << i;
            EXPECT_EQ(intro.hasPreviousText(), s.hasPrevious) << c.label << ", step " << i;
            EXPECT_EQ(intro.hasMoreText(), s.hasMore) << c.label << ", step " << i;
        }
    }
}

}  // namespace
