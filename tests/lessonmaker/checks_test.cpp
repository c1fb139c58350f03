#include "tools/lessonmaker/checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using lessonmaker::Diagnostics;

namespace {

const std::string kGood = std::string(PELORIN_TEST_DATA) + "/lessonmaker/good";

// The good lesson source with some of its tables replaced; each case must give
// exactly the one problem it expects, at the file and line given, or none.
struct Case {
    std::vector<std::pair<const char*, const char*>> tables;  // file name, its whole text
    const char* file;                                          // where the problem is; null: none
    int line;
    const char* reason;
};

const Case kCases[] = {
    // Transliterations use the letters of the scheme, names in lower case.
    {{{"transliteration.tsv", "Mr\tG17-D21\tlove\n"}},
     "transliteration.tsv", 1,
     "the answer \"Mr\" holds \"M\", which is not a letter of the transliteration scheme (A i y a w b p f m n r h H x X s "
     "z S q k g t T d D); a capital is a sound of its own, so names are written in lower case"},
    {{{"transliteration.tsv", "mr\tG17-D21\tlove\nsp 2\tG17\ttwice\n"}},
     "transliteration.tsv", 2, "the answer \"sp 2\" holds \"2\", which is not a letter of the transliteration scheme"},
    {{{"vocabulary.tsv", "# words\nowl\tG17\tRead Mw, the bird\n"}},
     "vocabulary.tsv", 2, "hint 1 reads \"Mw\" and holds \"M\", which is not a letter"},
    {{{"vocabulary.tsv", "owl\tG17\tNoun\tRead mw (\xC3\xA9lder mwl)\n"}}, nullptr, 0, nullptr},
    {{{"vocabulary.tsv", "owl\tG17\tNoun\tRead mlw (older mw)\n"}},
     "vocabulary.tsv", 1, "hint 2 reads \"mlw\" and holds \"l\", which is not a letter"},
    {{{"signs-words.tsv", "M17\tU+131CB\ti\treed\nA1\tU+13000\t-\tman\nAa1\tU+1340D\tx\tplacenta\n"
                          "G43\tU+13171\tw, \xE1\xB8\xAB\tquail chick\n"}},
     "signs-words.tsv", 4, "the value \"\xE1\xB8\xAB\" holds \"\xE1\xB8\xAB\", which is not a letter"},
    {{{"signs-words.tsv", "M17\tU+131CB\ti\treed\nA1\tU+13000\t-\tman\nAa1\tU+1340D\tx\tplacenta\n"
                          "G43\tU+13171\tw, -\tquail chick\n"}},
     "signs-words.tsv", 4, "the value \"-\" has no letter; write - alone for a sign without a sound value"},

    // "CODE ..., reads v" names a value the sign tables list for a sign of the spelling.
    {{{"vocabulary.tsv", "owl\tG17\tNoun\tG17, owl, reads m\nmouth\tD21:Z1\tD21, mouth, reads rA\n"}},
     "vocabulary.tsv", 2, "hint 1 says D21 reads \"rA\", but the sign tables give D21 r ("},
    {{{"vocabulary.tsv", "man\tA1\tA1, seated man, reads z\n"}},
     "vocabulary.tsv", 1, "hint 1 says A1 reads \"z\", but the sign tables give A1 no sound value ("},
    {{{"transliteration.tsv", "mr\tG17-D21\tN35, water, reads n\n"}},
     "transliteration.tsv", 1, "hint 1 says what N35 reads, but the spelling does not use N35"},

    // The Phonetics drill asks for a value of its one sign.
    {{{"phonetics.tsv", "m\tG17\towl\nn\tD21\tmouth\n"}},
     "phonetics.tsv", 2, "the answer \"n\" is not a value of D21; the sign tables give r ("},
    {{{"phonetics.tsv", "m\tG17-D21\towl\n"}},
     "phonetics.tsv", 1, "a Phonetics entry drills one sign, but this spelling has 2"},
    {{{"phonetics.tsv", "m\tG17\tAlso read m and n, as in mn\n"}},
     "phonetics.tsv", 1, "hint 1 says G17 also reads \"n\", but the sign tables give m ("},

    // A sign named as a determinative means the same in every table.
    {{{"determinants.tsv", "man\tA1:Z1\tmen\n"}},
     "determinants.tsv", 1, "a Determinants entry drills one sign, but this spelling has 2"},
    {{{"determinants.tsv", "man\tA1\tmen\nperson\tA1\tpeople\n"}},
     "determinants.tsv", 2, "A1 is drilled a second time (first at "},
    {{{"vocabulary.tsv", "water\tN35\tDeterminative A1, seated man\n"}},
     "vocabulary.tsv", 1, "hint 1 names A1 as the determinative, but the spelling does not use A1"},
    {{{"transliteration.tsv", "t\tX1:Z1\tbread\tDeterminative Z1, stroke\n"}},
     "transliteration.tsv", 1,
     "hint 2 names Z1 as a determinative, but the Determinants drill does not teach what it means; add it there"},
    {{{"phonetics.tsv", "m\tG17\tAlso a determinative, for owls\n"}},
     "phonetics.tsv", 1, "hint 1 names G17 as a determinative, but the Determinants drill does not teach"},
    {{{"vocabulary.tsv", "a man\tG17-A1\tDeterminative A1, seated man, for man or women\n"}},
     "vocabulary.tsv", 1,
     "hint 1 gives A1 as the determinative for \"women\", but the Determinants drill teaches A1 as \"man\" ("},
    {{{"determinants.tsv", "man, god\tA1\tmen\n"},
      {"vocabulary.tsv", "gods\tA1:Z1\tDeterminative A1, seated man, for gods and man\n"},
      {"phonetics.tsv", "i\tA1\tAlso a determinative, for men\n"},
      {"signs-words.tsv", "M17\tU+131CB\ti\treed\nA1\tU+13000\ti\tman\nAa1\tU+1340D\tx\tplacenta\n"}},
     "phonetics.tsv", 1, "hint 1 gives A1 as the determinative for \"men\""},

    // No wrong choice a drill offers (another entry's answer) is also right.
    {{{"phonetics.tsv", "i\tM17\treed\nz\tA1\tman\n"},
      {"signs-words.tsv", "M17\tU+131CB\ti\treed\nA1\tU+13000\tz, i\tman\nAa1\tU+1340D\tx\tplacenta\n"}},
     "phonetics.tsv", 2, "A1 also reads \"i\", the answer of "},
    {{{"vocabulary.tsv", "great, large\tG17\towl\ngood\tN35\twater\nbe Great, important\tD21\tmouth\n"}},
     "vocabulary.tsv", 3, "the answer \"be Great, important\" shares the meaning \"great\" with \"great, large\" ("},
    {{{"determinants.tsv", "bird\tG17\tan owl\nfish, birds\tX1\ta loaf\n"}},
     "determinants.tsv", 2, "the answer \"fish, birds\" shares the meaning \"birds\" with \"bird\" ("},
    {{{"vocabulary.tsv", "to, for (a person)\tN35\tw\nto, towards (a place)\tD21\tm\nten\tG17\to\n"
                         "ten thousand\tX1\tb\nbow (weapon)\tZ1\ts\nbow (bend)\tA1\tx\n"},
      {"determinants.tsv", "man\tA1\tmen\nwater\tN35\twaves\n"}},
     nullptr, 0, nullptr},
    // Leading words in a row, and an answer without a note, which is right wherever a noted one is.
    {{{"vocabulary.tsv", "great\tG17\towl\nto be great\tN35\twater\n"}},
     "vocabulary.tsv", 2, "the answer \"to be great\" shares the meaning \"great\" with \"great\" ("},
    {{{"vocabulary.tsv", "bow (weapon)\tZ1\ts\nman\tG17\towl\nbow\tA1\tx\n"}},
     "vocabulary.tsv", 3, "the answer \"bow\" shares the meaning \"bow\" with \"bow (weapon)\" ("},
};

// Each case gets a fresh copy of the good tables in a folder of the test's own.
class ChecksTest : public ::testing::Test {
protected:
    pelorintest::TempFolder folder_{"lessonmaker-checks"};
    const fs::path dir_ = folder_ / "tables";
};

TEST_F(ChecksTest, EachCheckFindsItsBadTableAndTheShippedTablesPass) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tables.front().second);
        fs::remove_all(dir_);
        fs::copy(kGood, dir_);
        for (const auto& [name, text] : c.tables) std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
        Diagnostics problems;
        lessonmaker::readLessonSources(dir_.string(), problems);
        if (c.file == nullptr) {
            EXPECT_EQ(problems, Diagnostics{});
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "no problem" : problems[0] + "\n" + problems.back());
        std::string where = (dir_ / c.file).string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(problems[0].substr(0, where.size()), where) << problems[0];
        EXPECT_NE(problems[0].find(c.reason), std::string::npos) << problems[0];
    }

    Diagnostics problems;
    lessonmaker::readLessonSources(std::string(PELORIN_SOURCE_DIR) + "/tools/lessons", problems);
    EXPECT_EQ(problems, Diagnostics{});
}

}  // namespace
