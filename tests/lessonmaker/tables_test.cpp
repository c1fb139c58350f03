#include "tools/lessonmaker/tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using lessonmaker::Diagnostics;

namespace {

const std::string kGood = std::string(PELORIN_TEST_DATA) + "/lessonmaker/good";

TEST(TablesLatin1, ConvertsUtf8AndRefusesWhatLessonFilesCannotHold) {
    struct Case {
        const char* utf8;
        const char* latin1;  // null: refused
        const char* why;
    };
    const Case cases[] = {
        {"plain", "plain", ""},
        {"d\xC3\xA9j\xC3\xA0 vu", "d\xE9j\xE0 vu", ""},
        {"\xC3\xBF", "\xFF", ""},
        {"\xE1\xB8\xAB", nullptr, "U+1E2B, which is outside Latin-1"},
        {"a\xE2\x80\x94" "b", nullptr, "U+2014, which is outside Latin-1"},
        {"\xC3", nullptr, "not valid UTF-8"},               // cut short
        {"\xC0\xAF", nullptr, "not valid UTF-8"},           // overlong '/'
        {"\xED\xA0\x80", nullptr, "not valid UTF-8"},       // a surrogate
        {"\xE9t\xE9", nullptr, "not valid UTF-8"},          // already Latin-1
        {"a\x01" "b", nullptr, "control character U+0001"},
        {"\xC2\x85", nullptr, "control character U+0085"},
    };
    for (const Case& c : cases) {
        std::string out, why;
        bool converted = lessonmaker::toLatin1(c.utf8, out, why);
        EXPECT_EQ(converted, c.latin1 != nullptr) << c.utf8;
        if (c.latin1 != nullptr) {
            EXPECT_EQ(out, c.latin1);
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

// Tables written into a fresh folder of their own.
class TablesTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }

    static std::vector<lessonmaker::Sign> someSigns() {
        std::vector<lessonmaker::Sign> signs;
        Diagnostics problems;
        lessonmaker::readSignTable(kGood + "/signs.tsv", signs, problems);
        EXPECT_TRUE(problems.empty());
        return signs;
    }

    pelorintest::TempFolder dir_{"lessonmaker-tables"};
};

// Each bad table gives exactly one message, naming the file and line.
struct BadTable {
    const char* text;
    int line;
    const char* message;
};

void expectOneProblem(const Diagnostics& problems, const std::string& path, const BadTable& bad) {
    ASSERT_EQ(problems.size(), 1u) << bad.text << (problems.empty() ? "" : "\n" + problems[0]);
    std::string where = path + ":" + std::to_string(bad.line) + ": ";
    EXPECT_EQ(problems[0].substr(0, where.size()), where) << problems[0];
    EXPECT_NE(problems[0].find(bad.message), std::string::npos) << problems[0];
}

TEST_F(TablesTest, SignTableProblems) {
    const BadTable cases[] = {
        {"G17\tU+13153\tm\n", 1, "expected 4 columns (code, code point, values, meaning), found 3; columns are separated by one tab"},
        {"G17\tU+13153\tm  owl\n", 1, "found 3; columns are separated by one tab, and this line has spaces where a tab"},
        // The code must name the sign the font draws at the code point.
        {"G16\tU+13153\tm\towl\n", 1,
         "code point U+13153 is EGYPTIAN HIEROGLYPH G017, not G16 (EGYPTIAN HIEROGLYPH G016); G16 is U+13152"},
        {"G144\tU+13152\tnbty\tvulture and cobra\n", 1,
         "code point U+13152 is EGYPTIAN HIEROGLYPH G016, not G144 (EGYPTIAN HIEROGLYPH G144); Unicode has no sign G144"},
        {"N35a\tU+13216\tn\twater\n", 1, "U+13216 is EGYPTIAN HIEROGLYPH N035, not N35a (EGYPTIAN HIEROGLYPH N035A); N35a is U+13217"},
        {"# signs\n\nG17\tU+13153\tm\towl\textra\n", 3, "found 5"},
        {"g17\tU+13153\tm\towl\n", 1, "malformed sign code \"g17\""},
        {"G017\tU+13153\tm\towl\n", 1, "malformed sign code \"G017\""},
        {"G17\tU+1315\tm\towl\n", 1, "malformed code point \"U+1315\""},
        {"G17\t13153\tm\towl\n", 1, "malformed code point \"13153\""},
        {"G17\tU+1315G\tm\towl\n", 1, "malformed code point \"U+1315G\""},
        {"G17\tU+12FFF\tm\towl\n", 1, "code point U+12FFF is outside the Egyptian Hieroglyphs block"},
        {"G17\tU+1342F\tm\towl\n", 1, "code point U+1342F is outside"},
        {"G17\tU+13153\tm\towl\nG17\tU+13154\tm\towl\n", 2, "sign G17 is listed twice (first at "},
        {"G17\tU+13153\tm\towl\nG18\tU+13153\tm\towl\n", 2, "code point U+13153 is listed twice (first for G17 at "},
        {"G17\tU+13153\tm\towl \xE2\x80\x94 a bird\n", 1, "the meaning \"owl \xE2\x80\x94 a bird\" holds U+2014"},
        // Read as Windows-1252: the byte is an a with an acute accent.
        {"G17\tU+13153\t\xE1\towl\n", 1, "the value \"\xC3\xA1\" holds"},
    };
    for (const BadTable& bad : cases) {
        std::string path = write("signs.tsv", bad.text);
        std::vector<lessonmaker::Sign> signs;
        Diagnostics problems;
        lessonmaker::readSignTable(path, signs, problems);
        expectOneProblem(problems, path, bad);
    }
}

TEST_F(TablesTest, SignsListedInAnEarlierTableCountAsListed) {
    std::vector<lessonmaker::Sign> signs = someSigns();
    std::string path = write("signs-more.tsv", "G43\tU+13171\tw\tquail chick\nN35\tU+13217\tn\twater\n");
    Diagnostics problems;
    lessonmaker::readSignTable(path, signs, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(":2: sign N35 is listed twice (first at " + kGood + "/signs.tsv:5)"), std::string::npos)
        << problems[0];
    EXPECT_EQ(signs.back().code, "G43");
    EXPECT_EQ(signs.back().codePoint, U'\U00013171');
}

TEST_F(TablesTest, DrillTableProblems) {
    const BadTable cases[] = {
        {"m\n", 1, "expected answer, spelling and one to three hints, found 1 column; columns are separated by one tab"},
        {"# answers\n\nm\tG17\n", 3, "no hint"},
        {"m\tG17  an owl\n", 1, "no hint; give one to three after the spelling; columns are separated by one tab, and "
                                 "this line has spaces where a tab probably belongs"},
        {"m\tG17\ta\tb\tc\td\n", 1, "4 hints; give one to three"},
        {"a:b\tG17\thint\n", 1, "the answer \"a:b\" holds a colon"},
        {"m\tG17\thint\tsecond:hint\n", 1, "the hint 2 \"second:hint\" holds a colon"},
        {"m\tG17\thint\t\n", 1, "the hint 2 \"\" is empty"},
        {"\tG17\thint\n", 1, "the answer \"\" is empty"},
        {"i\xE1\xB8\xAB\tG17\thint\n", 1, "holds U+1E2B, which is outside Latin-1"},
        {"m\tG17\thint\nr\tD21\thint\nm\tD21\thint\n", 3, "the answer \"m\" is given twice (first on line 1)"},
        {"m\tG17-G99:G99\thint\n", 1, "unknown sign code G99 in spelling \"G17-G99:G99\""},
        {"m\tG17--D21\thint\n", 1, "spelling \"G17--D21\" at character 5: empty box"},
        {"m\t\thint\n", 1, "spelling \"\" at character 1: the spelling is empty"},
    };
    std::vector<lessonmaker::Sign> signs = someSigns();
    for (const BadTable& bad : cases) {
        std::string path = write("vocabulary.tsv", bad.text);
        Diagnostics problems;
        lessonmaker::Drill drill = lessonmaker::readDrillTable(path, signs, problems);
        expectOneProblem(problems, path, bad);
    }
}

TEST_F(TablesTest, IntroductionProblems) {
    const BadTable cases[] = {
        {"One.\nTwo: three.\n", 2, "the sentence \"Two: three.\" holds a colon"},
        {"One.\n\nTwo\tthree.\n", 3, "the sentence \"Two\tthree.\" holds a tab"},
        {"\xCE\xA9mega.\n", 1, "holds U+03A9, which is outside Latin-1"},
    };
    for (const BadTable& bad : cases) {
        std::string path = write("introduction.txt", bad.text);
        Diagnostics problems;
        lessonmaker::readIntroduction(path, problems);
        expectOneProblem(problems, path, bad);
    }
}

TEST_F(TablesTest, IntroductionBreaksComeOnlyBetweenParagraphs) {
    std::string path = write("introduction.txt", "\n\n# a note\nOne.\r\nTwo.\n  \n\n\n# between\n\nThree.\n\nCaf\xC3\xA9.\n\n\n");
    Diagnostics problems;
    EXPECT_EQ(lessonmaker::readIntroduction(path, problems),
              (std::vector<std::string>{"One.", "Two.", "", "Three.", "", "Caf\xE9."}));
    EXPECT_TRUE(problems.empty());
}

TEST_F(TablesTest, MissingFilesAreReportedButDrillTablesMayBeLeftOut) {
    Diagnostics problems;
    lessonmaker::LessonSources sources = lessonmaker::readLessonSources(dir_.string(), problems);
    // No sign table, no introduction and no drill table: the four drills are
    // empty, and a lesson with no entry at all is refused.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("no sign table (signs*.tsv)"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("introduction.txt: cannot be opened"), std::string::npos) << problems[1];
    EXPECT_EQ(problems[2], dir_.string() + ": no drill table gives an entry, so nothing is written; pelorin-make reads " +
                                           lessonmaker::drillTableNames() +
                                           ", and the folder holds no file");
    ASSERT_EQ(sources.drills.size(), lessonmaker::drillFiles().size());
    for (const lessonmaker::Drill& drill : sources.drills) {
        EXPECT_TRUE(drill.absent) << drill.table;
        EXPECT_TRUE(drill.entries.empty()) << drill.table;
    }
    // A drill table that is there but cannot be read is still a problem.
    fs::create_directory(dir_ / "vocabulary.tsv");
    problems.clear();
    lessonmaker::readLessonSources(dir_.string(), problems);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[1].find("vocabulary.tsv: cannot be opened: it is not a file"), std::string::npos) << problems[1];
}

// A vocabulary-only lesson whose hints name determinatives: without a
// Determinants drill there is nothing to hold them to.
TEST_F(TablesTest, OneDrillLessonWithoutTheOtherTables) {
    for (const char* name : {"signs.tsv", "signs-words.tsv", "introduction.txt"}) {
        fs::copy_file(fs::path(kGood) / name, dir_ / name);
    }
    write("vocabulary.tsv", "man\tA1\tDeterminative A1, seated man, for men\nowl\tG17\tRead m\n");
    Diagnostics problems;
    lessonmaker::LessonSources sources = lessonmaker::readLessonSources(dir_.string(), problems);
    EXPECT_EQ(problems, Diagnostics{});
    ASSERT_EQ(sources.drills.size(), lessonmaker::drillFiles().size());
    EXPECT_EQ(sources.drills[2].entries.size(), 2u);
    EXPECT_FALSE(sources.drills[2].absent);
    EXPECT_TRUE(sources.drills[1].absent);
}

// A sign line spoilt by spaces is reported once, not again in every drill that uses its sign.
TEST_F(TablesTest, ASignLineThatCannotBeReadIsNotReportedAgainAsUnknown) {
    write("signs.tsv", "G17\tU+13153\tm\towl\nW22 U+133C0\tnw\tbeer jug\n");
    fs::copy_file(kGood + "/introduction.txt", dir_ / "introduction.txt");
    write("vocabulary.tsv", "beer\tW22\tA jug\nowl\tG17\tA bird\n");
    Diagnostics problems;
    lessonmaker::readLessonSources(dir_.string(), problems);
    ASSERT_EQ(problems.size(), 1u) << problems.back();
    EXPECT_NE(problems[0].find("signs.tsv:2: the code column holds \"W22 U+133C0\"; columns are separated by one tab"),
              std::string::npos) << problems[0];
}

TEST(Tables, ReadsAWholeLessonSource) {
    Diagnostics problems;
    lessonmaker::LessonSources sources = lessonmaker::readLessonSources(kGood, problems);
    ASSERT_TRUE(problems.empty()) << problems[0];

    // Both sign tables, merged in sign-list order, each sign with its values.
    std::vector<std::string> codes;
    for (const lessonmaker::Sign& sign : sources.signs) codes.push_back(sign.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"A1", "D21", "G17", "M17", "N35", "X1", "Z1", "Aa1"}));
    EXPECT_EQ(sources.signs.back().values, "x");

    ASSERT_EQ(sources.drills.size(), lessonmaker::drillFiles().size());
    for (std::size_t i = 0; i < sources.drills.size(); ++i) {
        EXPECT_EQ(sources.drills[i].packFile, lessonmaker::drillFiles()[i].packFile);
    }

    const lessonmaker::Drill& vocabulary = sources.drills[2];
    ASSERT_EQ(vocabulary.entries.size(), 2u);
    EXPECT_EQ(vocabulary.entries[1].answer, "water");
    EXPECT_EQ(vocabulary.entries[1].hints, (std::vector<std::string>{"three ripples", "d\xE9j\xE0 vu"}));
    EXPECT_EQ(vocabulary.entries[1].boxes.size(), 1u);

    // The last line ends with CR LF; the CR is not part of the hint.
    const lessonmaker::DrillEntry& thing = sources.drills[3].entries.back();
    EXPECT_EQ(thing.hints, (std::vector<std::string>{"a thing"}));
    EXPECT_EQ(thing.boxes.size(), 2u);

    EXPECT_EQ(sources.introduction,
              (std::vector<std::string>{"The first sentence.", "The second sentence.", "", "Caf\xE9 after a break."}));
}

}  // namespace
