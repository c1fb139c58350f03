#include "lesson/vocabwords.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "lesson/fields.h"
#include "platform/host.h"
#include "platform/url.h"
#include "tests/lesson/lessonfiles.h"

namespace {

using lessontest::LessonFolder;
using lessontest::pictureOfSize;
using lessontest::pictureWithoutSize;
using platform::Rectangle;

TEST(LessonFields, ColonRunsAndEndsMakeNoEmptyFields) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"W:house", {"W", "house"}},
        {"::W:::house:", {"W", "house"}},
        {"W: house ", {"W", " house "}},
        {"no colon at all", {"no colon at all"}},
        {"", {}},
        {":::", {}},
        {"a:b:c", {"a", "b", "c"}},
        {std::string("x\0y:z", 5), {std::string("x\0y", 3), "z"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (std::string_view f : splitFields(c.line)) got.emplace_back(f);
        EXPECT_EQ(got, c.fields) << "'" << c.line << "'";
    }
}

TEST(LessonFields, OnlyPlainDecimalIntegersWithin32BitsCount) {
    const std::pair<std::string, int> cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"-0", 0},
        {"007", 7},
        {"000000000000000000000000012", 12},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999999999", 0},
        {"1OO", 0},  // the letter O for zero
        {"O", 0},
        {" 5", 0},
        {"5 ", 0},
        {"+5", 0},
        {"-", 0},
        {"--5", 0},
        {"5-", 0},
        {"1e3", 0},
        {"0x10", 0},
        {"\xd9", 0},
        {"", 0},
    };
    for (const auto& [field, value] : cases) EXPECT_EQ(parsePlainInt(field), value) << "'" << field << "'";
}

// What a store holds, in a form that compares whole words at once.
struct Glyph {
    int number;
    Rectangle place;
    friend bool operator==(const Glyph&, const Glyph&) = default;
};
struct Word {
    std::string define;
    std::vector<std::string> hints;
    std::vector<std::vector<Glyph>> boxes;
    friend bool operator==(const Word&, const Word&) = default;
};

std::ostream& operator<<(std::ostream& os, const Word& w) {
    os << "{'" << w.define << "' hints:" << w.hints.size() << " boxes:[";
    for (const auto& box : w.boxes) {
        os << "[";
        for (const Glyph& g : box) {
            os << g.number << "(" << g.place.x << "," << g.place.y << "," << g.place.width << ","
               << g.place.height << ")";
        }
        os << "]";
    }
    return os << "]}";
}

std::vector<Word> contents(const VocabWords& store) {
    std::vector<Word> out;
    for (const SingleWord& sw : store.words()) {
        Word w{sw.definition(), sw.hints(), {}};
        for (const SingleBox& box : sw.boxes()) {
            EXPECT_EQ(box.glyphs().size(), box.places().size());
            std::vector<Glyph> glyphs;
            for (std::size_t i = 0; i < box.glyphs().size(); ++i) glyphs.push_back({box.glyphs()[i], box.places()[i]});
            w.boxes.push_back(glyphs);
        }
        out.push_back(w);
    }
    return out;
}

struct ReadCase {
    const char* label;
    std::string file;
    int numGlyphs;
    std::vector<Word> words;
};

const Rectangle kWhole(0, 0, 100, 100);

const ReadCase kReadCases[] = {
    {"the house example",
     "W:house\nH:first hint\nH:second hint\nB:120:0:0:100:100\nB:7:0:0:100:50:7:0:50:100:100\n",
     120,
     {{"house",
       {"first hint", "second hint"},
       {{{120, kWhole}}, {{7, Rectangle(0, 0, 100, 50)}, {7, Rectangle(0, 50, 100, 50)}}}}}},
    {"record letters in either case", "w:house\nW:house\n", 0, {{"house", {}, {}}, {"house", {}, {}}}},
    {"fields before the letter are skipped", "X:W:house\nnote:h:a hint\n", 0, {{"house", {"a hint"}, {}}}},
    {"spaces stay in the fields", "W: house \nH:  two  \n", 0, {{" house ", {"  two  "}, {}}}},
    {"W:sun:day makes two entries; what follows belongs to day",
     "W:sun:day\nH:warm\nB:1:0:0:100:100\n",
     1,
     {{"sun", {}, {}}, {"day", {"warm"}, {{{1, kWhole}}}}}},
    {"after W every field is an entry, letters too", "W:b:H:c\n", 0,
     {{"b", {}, {}}, {"H", {}, {}}, {"c", {}, {}}}},
    {"every field after H is a hint", "W:a\nH:one:two\n", 0, {{"a", {"one", "two"}, {}}}},
    {"a lone letter adds nothing", "W\nH\nW:a\n", 0, {{"a", {}, {}}}},
    {"hints and boxes before the first W are ignored", "H:orphan\nB:1:0:0:100:100\nW:a\n", 5, {{"a", {}, {}}}},
    {"lines without a record letter are ignored", "just a note\n\n:::\nnote: more\nW:a\n", 0, {{"a", {}, {}}}},
    {"an incomplete group is dropped", "W:a\nB:5:10:0:90:100:7\n", 10, {{"a", {}, {{{5, Rectangle(10, 0, 80, 100)}}}}}},
    {"a blank in the glyph number drops the glyph", "W:a\nB: 5:0:0:100:100\n", 10, {{"a", {}, {{}}}}},
    {"the letter O for zero makes the right edge 0", "W:a\nB:5:0:0:1OO:100\n", 10,
     {{"a", {}, {{{5, Rectangle(0, 0, 0, 100)}}}}}},
    {"glyphs outside 1 to the glyph count are dropped, the rest of the line is read",
     "W:a\nB:0:0:0:1:1:11:0:0:1:1:-3:0:0:1:1:10:0:0:100:100\n",
     10,
     {{"a", {}, {{{10, kWhole}}}}}},
    {"a box whose only glyph is dropped is still made", "W:a\nB:999:0:0:100:100\n", 10, {{"a", {}, {{}}}}},
    {"with no glyph list every glyph is dropped", "W:a\nB:1:0:0:100:100\n", 0, {{"a", {}, {{}}}}},
    {"each B line makes its own box; glyphs never go to an earlier one",
     "W:a\nB:1:0:0:50:50\nB\nH:h\nB:2:0:0:1:1\n",
     2,
     {{"a", {"h"}, {{{1, Rectangle(0, 0, 50, 50)}}, {}, {{2, Rectangle(0, 0, 1, 1)}}}}}},
    {"edges are kept as read, even backwards", "W:a\nB:1:50:60:0:0\n", 1,
     {{"a", {}, {{{1, Rectangle(50, 60, -50, -60)}}}}}},
    {"edges that differ by more than 32 bits wrap", "W:a\nB:1:-2147483648:0:2147483647:100\n", 1,
     {{"a", {}, {{{1, Rectangle(INT_MIN, 0, -1, 100)}}}}}},
    {"two entries with the same definition stay two", "W:a\nH:1\nW:a\nH:2\n", 0,
     {{"a", {"1"}, {}}, {"a", {"2"}, {}}}},
    {"a read state does not carry over to the next line", "W:a\nB:1:0:0\n0:0\n", 1, {{"a", {}, {{}}}}},
};

class DrillFileReading : public LessonFolder {};

TEST_F(DrillFileReading, RecordsFieldsAndNumbers) {
    for (const ReadCase& c : kReadCases) {
        write("drill.txt", c.file);
        VocabWords store("drill.txt", c.numGlyphs);
        EXPECT_EQ(contents(store), c.words) << c.label;
        EXPECT_EQ(store.getNumStored(), static_cast<int>(c.words.size())) << c.label;
    }
}

TEST_F(DrillFileReading, HostedReadsFromTheCodeBaseNotTheWorkingDirectory) {
    lessontest::fs::create_directories(dir_ / "code");
    write("code/drill.txt", "W:from the host\n");
    write("drill.txt", "W:from the working directory\n");
    platform::Applet applet;
    auto code = platform::Url::parse("file://" + (dir_ / "code" / "tutor.class").string());
    auto page = platform::Url::parse("file://" + (dir_ / "page.html").string());
    ASSERT_TRUE(code && page);
    applet.setHostServices(std::make_shared<platform::HostServices>(*code, *page));

    EXPECT_EQ(VocabWords("drill.txt", 0, &applet).getDefinition(1), "from the host");
    EXPECT_EQ(VocabWords("drill.txt", 0).getDefinition(1), "from the working directory");
    EXPECT_EQ(VocabWords("missing.txt", 0, &applet).getNumStored(), 0);
    platform::Applet withoutHost;  // no services given: nothing can be fetched
    EXPECT_EQ(VocabWords("drill.txt", 0, &withoutHost).getNumStored(), 0);
}

class DrillQueries : public LessonFolder {};

TEST_F(DrillQueries, NumbersOutsideTheStoreAreNoWord) {
    write("drill.txt", "W:a\nH:h\nB:1:0:0:100:100\nW:b\n");
    VocabWords store("drill.txt", 1);
    VocabWords empty("missing.txt", 1);
    ImageTable images{pictureOfSize(10, 10)};
    for (const VocabWords* s : {&store, &empty}) {
        for (int word : {0, -1, s->getNumStored() + 1, INT_MIN, INT_MAX}) {
            EXPECT_TRUE(s->fetchImages(word, images).empty()) << word;
            EXPECT_TRUE(s->fetchPlaces(word, images).empty()) << word;
            EXPECT_EQ(s->getDefinition(word), std::nullopt) << word;
            EXPECT_EQ(s->getNumHints(word), 0) << word;
            EXPECT_EQ(s->getHint(word, 0), std::nullopt) << word;
        }
    }
    EXPECT_EQ(store.getDefinition(1), "a");
    EXPECT_EQ(store.getDefinition(2), "b");
    EXPECT_EQ(store.getNumHints(1), 1);
    EXPECT_EQ(store.getNumHints(2), 0);
}

TEST_F(DrillQueries, HintsByIndexAndIndicesOutsideTheHints) {
    write("drill.txt", "W:a\nH:first\nH:second\n");
    VocabWords store("drill.txt", 0);
    EXPECT_EQ(store.getHint(1, 0), "first");
    EXPECT_EQ(store.getHint(1, 1), "second");
    for (int index : {-1, 2, INT_MAX, INT_MIN}) EXPECT_EQ(store.getHint(1, index), std::nullopt) << index;
}

TEST_F(DrillQueries, ImagesComeFromTheTableInBoxAndGlyphOrder) {
    write("drill.txt", "W:a\nB:3:0:0:100:100:1:0:0:100:100\nB:2:0:0:100:100\nW:b\nB:9:0:0:100:100\n");
    ImageTable images{pictureOfSize(1, 1), pictureOfSize(2, 2), pictureOfSize(3, 3)};
    VocabWords store("drill.txt", 9);
    auto got = store.fetchImages(1, images);
    EXPECT_EQ(got, (std::vector<std::shared_ptr<korvane::LoadImage>>{images[2], images[0], images[1]}));
    // A table shorter than the glyph count (a caller's slip) gives no picture, not a crash.
    EXPECT_EQ(store.fetchImages(2, images), (std::vector<std::shared_ptr<korvane::LoadImage>>{nullptr}));
    EXPECT_EQ(store.fetchPlaces(2, images).size(), 1u);
}

struct PlaceCase {
    const char* label;
    std::string boxes;  // the B lines of one word
    std::vector<std::shared_ptr<korvane::LoadImage>> images;
    std::vector<Rectangle> places;
};

TEST_F(DrillQueries, GlyphLayout) {
    auto tall = pictureOfSize(40, 50);
    auto wide = pictureOfSize(80, 60);
    auto unknown = pictureWithoutSize();
    std::string fiveBoxes;
    for (int i = 0; i < 5; ++i) fiveBoxes += "B:2:0:0:100:100\n";
    const PlaceCase cases[] = {
        {"one glyph filling its box", "B:1:0:0:100:100\n", {tall}, {{40, 0, 18, 100}}},
        {"five boxes too wide together are shrunk as a whole and centred",
         fiveBoxes,
         {tall, wide},
         {{0, 17, 20, 65}, {20, 17, 20, 65}, {40, 17, 20, 65}, {60, 17, 20, 65}, {80, 17, 20, 65}}},
        {"two glyphs one above the other", "B:1:0:0:100:50:1:0:50:100:100\n", {tall}, {{45, 0, 8, 49}, {45, 49, 8, 49}}},
        {"a glyph of unknown size takes no width", "B:1:0:0:100:100\nB:2:0:0:100:100\n", {unknown, tall},
         {{40, 0, 0, 100}, {40, 0, 18, 100}}},
        {"an empty box takes no width", "B:100:0:0:100:100\nB:1:0:0:100:100\n", {tall}, {{40, 0, 18, 100}}},
        {"a place of zero width needs no width (letter O for zero)", "B:1:0:0:1OO:100\n", {tall}, {{50, 0, 0, 100}}},
        {"a place of zero width beside a sized glyph", "B:1:0:0:100:100:1:50:0:50:100\n", {tall},
         {{40, 0, 18, 100}, {50, 0, 0, 100}}},
        {"a place of negative width needs no width", "B:1:100:0:0:100\n", {tall}, {{50, 0, 0, 100}}},
        {"left beyond the area is lowered to 100, the width to 0", "B:1:250:0:300:100\n", {tall}, {{100, 0, 0, 100}}},
        {"left before the area is raised to 0", "B:1:-250:0:-200:100\n", {tall}, {{0, 0, 18, 100}}},
        {"top above the area is raised to 0, the height kept within 100", "B:1:0:-100:100:0\n", {tall},
         {{40, 0, 18, 100}}},
    };
    for (const PlaceCase& c : cases) {
        write("drill.txt", "W:word\n" + c.boxes);
        ImageTable images(c.images.begin(), c.images.end());
        images.resize(99);  // glyph numbers up to 99 are valid; the rest of the table is empty
        VocabWords store("drill.txt", 99);
        EXPECT_EQ(store.fetchPlaces(1, images), c.places) << c.label;
        EXPECT_EQ(store.fetchImages(1, images).size(), c.places.size()) << c.label;
    }
}

TEST_F(DrillQueries, WordWithBoxesButNoValidGlyphsHasNoPlaces) {
    write("drill.txt", "W:word\nB:0:0:0:100:100\nB\n");
    ImageTable images{pictureOfSize(40, 50)};
    VocabWords store("drill.txt", 1);
    EXPECT_TRUE(store.fetchImages(1, images).empty());
    EXPECT_TRUE(store.fetchPlaces(1, images).empty());
}

// Numbers far outside any sensible layout overflow 32 bits on the way; the
// result still has to be a rectangle inside the area.
TEST_F(DrillQueries, WildNumbersStillGivePlacesInsideTheArea) {
    write("drill.txt",
          "W:word\n"
          "B:1:0:0:2147483647:2147483647:1:-2147483648:-2147483648:2147483647:2147483647\n"
          "B:2:5:5:6:2147483647:1:2147483647:0:-2147483648:1\n"
          "B:2:0:0:1:100\nB:2:0:0:1:100\nB:2:0:0:1:100\n");
    ImageTable images{pictureOfSize(1, 100000), pictureOfSize(100000, 1)};
    VocabWords store("drill.txt", 2);
    auto places = store.fetchPlaces(1, images);
    ASSERT_EQ(places.size(), 7u);
    for (const Rectangle& r : places) {
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
        EXPECT_LE(r.x + r.width, 100);
        EXPECT_LE(r.y + r.height, 100);
    }
}

}  // namespace
