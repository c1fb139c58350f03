#include "tools/lessonmaker/wordlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tempfolder.h"
#include "tools/lessonmaker/pack.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Where the page's elements do not nest: an element closed that is not the
// one open, one left open, or a "<" that starts no tag (text not escaped).
// Empty when every element is closed in order.
std::string nestingFault(const std::string& html) {
    static const std::set<std::string> kVoid = {"meta", "img", "br", "link"};
    std::vector<std::string> open;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        if (html.compare(at, 2, "<!") == 0) continue;
        const bool closing = html.compare(at, 2, "</") == 0;
        const std::size_t start = at + (closing ? 2 : 1);
        const std::size_t end = html.find_first_of(" >", start);
        const std::string name = html.substr(start, end - start);
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
            return "a \"<\" that starts no tag at " + std::to_string(at);
        }
        if (closing) {
            if (open.empty() || open.back() != name) return "</" + name + "> closes " + (open.empty() ? "nothing" : open.back());
            open.pop_back();
        } else if (!kVoid.contains(name)) {
            open.push_back(name);
        }
    }
    return open.empty() ? std::string() : "<" + open.back() + "> is never closed";
}

// Every text between tags, in order.
std::vector<std::string> textsOf(const std::string& html, const std::string& cellClass) {
    std::vector<std::string> texts;
    const std::string open = "<td" + (cellClass.empty() ? std::string(">") : " class=\"" + cellClass + "\">");
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        texts.push_back(html.substr(start, html.find("</td>", start) - start));
    }
    return texts;
}

TEST(WordListPage, EscapesEveryTextAndNestsItsElements) {
    lessonmaker::WordListEntry tricky;
    tricky.transliteration = "nfr <Hr>";
    tricky.meaning = "\"great\" & <good> 'one' caf\xE9";
    tricky.signs = {{"glyphs/G17.gif", "G17", {40, 0, 18, 100}}, {"glyphs/a\"b.gif", "<X1>", {60, 10, 10, 50}}};
    const std::string html = lessonmaker::wordListHtml("Year 8 & <friends>", "The \"family\"", {{"Vocabulary", {tricky}}});

    EXPECT_EQ(nestingFault(html), "") << html;
    for (const char* escaped : {"<title>Word list: Year 8 &amp; &lt;friends&gt;</title>",
                                "<h1>Word list: Year 8 &amp; &lt;friends&gt;</h1>", "<p class=\"about\">The &quot;family&quot;</p>",
                                "<td class=\"reading\">nfr &lt;Hr&gt;</td>",
                                "<td>&quot;great&quot; &amp; &lt;good&gt; &#39;one&#39; caf\xC3\xA9</td>",
                                "src=\"glyphs/a&quot;b.gif\" alt=\"&lt;X1&gt;\"",
                                "<img src=\"glyphs/G17.gif\" alt=\"G17\" style=\"left: 40%; top: 0%; width: 18%; height: 100%\">"}) {
        EXPECT_NE(html.find(escaped), std::string::npos) << escaped << "\n" << html;
    }
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    // Printed on A4, no entry cut by a page break, black on white.
    for (const char* rule : {"@page { size: A4;", "tr { break-inside: avoid; page-break-inside: avoid; }",
                             "html { color: #000; background: #fff; }"}) {
        EXPECT_NE(html.find(rule), std::string::npos) << rule;
    }
    EXPECT_EQ(html.find("\xE9"), std::string::npos) << "Latin-1 left in a UTF-8 page";

    const std::string none = lessonmaker::wordListHtml("empty", "", {{"Vocabulary", {}}});
    EXPECT_EQ(nestingFault(none), "");
    EXPECT_EQ(none.find("<table>"), std::string::npos);
    EXPECT_NE(none.find("no words"), std::string::npos);
}

class WordListTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(lessonmaker::kDefaultSignFont)) GTEST_SKIP() << "no font " << lessonmaker::kDefaultSignFont;
        fs::create_directory(tables());
        writeText(tables() / "signs.tsv", "G17\tm\towl\nD21\tr\tmouth\nX1\tt\tbread\nN35\tn\twater\nA1\tz, i\tseated man\n");
        writeText(tables() / "vocabulary.tsv",
                  "love\tG17-D21\tRead mr, to love\tVerb\n"
                  "\"bread\" & <loaves>\tX1:N35\tNoun\tRead tn (a guess)\n"
                  "man\tA1\tNoun\n");
        writeText(tables() / "transliteration.tsv", "mr\tG17-D21\tto love & 'want'\tA verb\n");
        writeText(tables() / "phonetics.tsv", "m\tG17\tan owl\n");
        writeText(tables() / "introduction.txt", "A lesson & more.\n");
    }

    int make(const std::vector<std::string>& args) {
        std::ostringstream out;
        err_.str("");
        const int status = lessonmaker::runMake(args, out, err_);
        out_ = out.str();
        return status;
    }

    fs::path tables() const { return dir_ / "tables"; }

    pelorintest::TempFolder dir_{"lessonmaker-wordlist"};
    std::string out_;
    std::ostringstream err_;
};

TEST_F(WordListTest, ListsTheWordsInOrderWithTheLessonsPictures) {
    const fs::path lesson = dir_ / "first" / "year8";
    ASSERT_EQ(make({"--word-list", tables().string(), lesson.string()}), 0) << err_.str();
    const fs::path file = lesson / lessonmaker::kWordListFile;
    EXPECT_NE(out_.find("pelorin-make: wrote " + lesson.string() + ", " + (lesson / "lessons.tar").string() + " and " +
                        file.string() + ": "),
              std::string::npos)
        << out_;
    const std::string html = readBytes(file);
    EXPECT_EQ(nestingFault(html), "");
    EXPECT_NE(html.find("<h1>Word list: year8</h1>"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"about\">A lesson &amp; more.</p>"), std::string::npos);

    // Vocabulary, then Transliteration, each in the order of its table; the
    // Phonetics drill is no word list.
    const std::size_t vocabulary = html.find("<h2>Vocabulary</h2>"), transliteration = html.find("<h2>Transliteration</h2>");
    ASSERT_NE(vocabulary, std::string::npos);
    ASSERT_NE(transliteration, std::string::npos);
    EXPECT_LT(vocabulary, transliteration);
    EXPECT_EQ(html.find("Phonetics"), std::string::npos);
    EXPECT_EQ(textsOf(html, "reading"), (std::vector<std::string>{"mr", "tn", "", "mr"}));
    EXPECT_EQ(textsOf(html, ""), (std::vector<std::string>{"love", "&quot;bread&quot; &amp; &lt;loaves&gt;", "man",
                                                           "to love &amp; &#39;want&#39;"}));

    // Each row shows its word's signs from the lesson's own pictures, named
    // relative to the page.
    const std::vector<std::vector<std::string>> signs = {{"G17", "D21"}, {"X1", "N35"}, {"A1"}, {"G17", "D21"}};
    const std::vector<std::string> cells = textsOf(html, "signs");
    ASSERT_EQ(cells.size(), signs.size());
    const std::regex image("<img src=\"([^\"]+)\" alt=\"([^\"]+)\" style=\"left: \\d+%; top: \\d+%; width: \\d+%; height: \\d+%\">");
    for (std::size_t row = 0; row < cells.size(); ++row) {
        std::vector<std::string> codes;
        for (std::sregex_iterator it(cells[row].begin(), cells[row].end(), image), end; it != end; ++it) {
            codes.push_back((*it)[2]);
            EXPECT_TRUE(fs::is_regular_file(lesson / (*it)[1].str())) << (*it)[1];
            EXPECT_EQ(readBytes(lesson / (*it)[1].str()).substr(0, 6), "GIF89a");
        }
        EXPECT_EQ(codes, signs[row]) << cells[row];
    }
    // A word of one sign fills the glyph area's height, as on the drill screen.
    EXPECT_NE(cells[2].find("top: 0%;"), std::string::npos);
    EXPECT_NE(cells[2].find("height: 100%"), std::string::npos);

    // The same tables into a folder of the same name give the same bytes.
    const fs::path again = dir_ / "second" / "year8";
    ASSERT_EQ(make({"--word-list", tables().string(), again.string()}), 0) << err_.str();
    EXPECT_EQ(readBytes(again / lessonmaker::kWordListFile), html);
    // The pack is the lesson the tutor reads, without the list.
    EXPECT_EQ(readBytes(lesson / "lessons.tar").find("word-list"), std::string::npos);
}

TEST_F(WordListTest, WrittenOnlyOnRequestAndNeverBesideAProblem) {
    const fs::path lesson = dir_ / "lesson";
    ASSERT_EQ(make({tables().string(), lesson.string()}), 0) << err_.str();
    EXPECT_FALSE(fs::exists(lesson / lessonmaker::kWordListFile));

    // A problem in the tables: nothing is written, the list no more than the rest.
    const fs::path other = dir_ / "other";
    writeText(tables() / "vocabulary.tsv", "love\tG17-D2l\tRead mr\n");
    EXPECT_EQ(make({"--word-list", tables().string(), other.string()}), 1);
    EXPECT_NE(err_.str().find("unknown sign code D2l"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(other));

    // A list from an earlier build is named when a build leaves it as it was.
    writeText(tables() / "vocabulary.tsv", "love\tG17-D21\tRead mr\n");
    ASSERT_EQ(make({"--word-list", tables().string(), lesson.string()}), 0) << err_.str();
    ASSERT_EQ(make({tables().string(), lesson.string()}), 0) << err_.str();
    EXPECT_NE(err_.str().find((lesson / lessonmaker::kWordListFile).string() +
                              ": note: made by an earlier build; pelorin-make --word-list writes it again"),
              std::string::npos)
        << err_.str();
}

}  // namespace
