// pelorin-check run as a teacher runs it, on the lesson folders of
// tests/data/lessons (see the README there) and on folders made at test time
// for what a repository cannot hold. The JSON report is read back with
// Python's json module, so a malformed report fails every JSON test.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screens/drillkind.h"
#include "tests/support/tempfolder.h"

namespace {

const std::string kCheck = PELORIN_CHECK;
const std::string kPack = PELORIN_PACK;
const std::string kLessons = PELORIN_LESSONS;
const std::string kPython = PELORIN_PYTHON;
const std::string kWriteJpeg = PELORIN_WRITE_TEST_JPEG;

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command line; stdout and stderr are kept apart.
Outcome shell(const std::string& command) {
    Outcome r;
    const pelorintest::TempFolder scratch("pelorin-check-test");
    const std::string errFile = (scratch / "err").string();
    std::FILE* p = ::popen((command + " 2>" + errFile).c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = readFile(errFile);
    return r;
}

Outcome check(const std::string& args) { return shell(kCheck + " " + args); }

std::string lesson(const std::string& name) { return kLessons + "/" + name; }

// A drill as the tutor's drill table gives it.
struct TableDrill {
    std::string file;
    std::string title;
};

// The tutor's drills in its reading order, which is the order of
// pelorin-check's drill sections and notes.
std::vector<TableDrill> tableDrills() {
    std::vector<std::pair<int, TableDrill>> rows;
    for (std::size_t n = 0; n < drilltable::kNumDrills; ++n) {
        const std::string_view row = drilltable::row(n);
        rows.push_back({drilltable::number(drilltable::field(row, drilltable::LOAD_ORDER)),
                        {std::string(drilltable::field(row, drilltable::DATA_FILE)),
                         std::string(drilltable::field(row, drilltable::TITLE))}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TableDrill> drills;
    for (auto& r : rows) drills.push_back(std::move(r.second));
    return drills;
}

const TableDrill& tableDrill(const std::string& file) {
    static const std::vector<TableDrill> drills = tableDrills();
    for (const TableDrill& d : drills) {
        if (d.file == file) return d;
    }
    ADD_FAILURE() << file << " is no drill of the table";
    return drills.front();
}

// The drill files a folder leaves out, absent or of no bytes, in the
// tutor's reading order: each is a note of the report.
std::vector<std::string> drillsLeftOut(const std::string& folder) {
    std::vector<std::string> out;
    for (const TableDrill& d : tableDrills()) {
        struct stat st{};
        if (::stat((folder + "/" + d.file).c_str(), &st) != 0 || st.st_size == 0) out.push_back(d.file);
    }
    return out;
}

std::string joined(const std::vector<std::string>& items, const std::string& between) {
    std::string all;
    for (const std::string& item : items) all += (all.empty() ? "" : between) + item;
    return all;
}

// A list of file names as Python prints it.
std::string pythonList(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const std::string& item : items) quoted.push_back("'" + item + "'");
    return "[" + joined(quoted, ", ") + "]";
}

// The summary's tail for so many notes.
std::string notesBelow(std::size_t notes) {
    if (notes == 0) return "";
    return " " + std::to_string(notes) + (notes == 1 ? " note" : " notes") + " below.";
}

// Evaluates a Python expression over the parsed report (bound to d) and
// returns what it prints, without the final line feed.
std::string query(const std::string& json, const std::string& expr) {
    const pelorintest::TempFolder scratch("pelorin-check-test");
    const std::string jsonFile = (scratch / "report.json").string();
    const std::string script = (scratch / "query.py").string();
    std::ofstream(jsonFile, std::ios::binary) << json;
    std::ofstream(script) << "import json, sys\n"
                             "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                             "print("
                          << expr << ")\n";
    Outcome r = shell("PYTHONIOENCODING=utf-8 " + kPython + " " + script + " " + jsonFile);
    EXPECT_EQ(r.status, 0) << "the report is not valid JSON, or the query failed: " << r.err;
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every warning of a JSON report as "file|line|message", one a line.
std::string jsonWarnings(const std::string& json) {
    return query(json, "'\\n'.join('%s|%s|%s' % (w['file'], w['line'] or 0, w['message']) for w in d['warnings'])");
}

// Whether the plain report lists, under file:line (or file alone for line
// 0), a warning holding says; and the JSON list the same.
void expectWarned(const std::string& plain, const std::string& fromJson, const std::string& file, int line,
                  const std::string& says) {
    std::string where = "\n    " + file + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
    bool shown = false;
    for (std::size_t at = plain.find(where); at != std::string::npos && !shown; at = plain.find(where, at + 1)) {
        std::size_t end = plain.find('\n', at + 1);
        shown = plain.substr(at, end - at).find(says) != std::string::npos;
    }
    EXPECT_TRUE(shown) << "plain report lacks " << where << says;

    std::string prefix = file + "|" + std::to_string(line) + "|";
    bool listed = false;
    std::istringstream lines(fromJson);
    for (std::string l; std::getline(lines, l) && !listed;) {
        listed = l.rfind(prefix, 0) == 0 && l.find(says) != std::string::npos;
    }
    EXPECT_TRUE(listed) << "JSON report lacks " << prefix << says;
}

TEST(PelorinCheckClean, NoWarningsExitZeroInBothForms) {
    Outcome plain = check(lesson("clean"));
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(plain.out.find("Warnings:"), std::string::npos) << plain.out;
    // Clean, notes aside: a drill of the table the folder does not hold is one.
    const std::vector<std::string> leftOut = drillsLeftOut(lesson("clean"));
    EXPECT_NE(plain.out.find("\nNo problems found." + notesBelow(leftOut.size()) + "\n"), std::string::npos)
        << plain.out;

    Outcome json = check("--json " + lesson("clean"));
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(query(json.out, "d['exit'], d['warnings'], d['glyphs']['count']"), "0 [] 3");
    EXPECT_EQ(query(json.out, "[n['file'] for n in d['notes']]"), pythonList(leftOut));
    EXPECT_EQ(query(json.out, "sorted(d.keys())"),
              "['drills', 'exit', 'folder', 'glyphs', 'introduction', 'notes', 'summary', 'warnings']");

    // Without a folder the working directory is the lesson folder.
    Outcome here = shell("cd " + lesson("clean") + " && " + kCheck);
    EXPECT_EQ(here.status, 0);
    EXPECT_EQ(here.out.rfind("Lesson folder " + lesson("clean") + "\n", 0), 0u) << here.out;
}

TEST(PelorinCheckClean, GlyphPlacesComeFromThePicturesRealSizes) {
    Outcome r = check("--json " + lesson("clean"));
    EXPECT_EQ(query(r.out, "[(g['width'], g['height']) for g in d['glyphs']['list']]"),
              "[(12, 8), (16, 10), (40, 50)]");

    struct Case {
        int drill;  // in the tutor's reading order: Determinants, Phonetics, Transliteration, Vocabulary
        int word;
        const char* placements;
    };
    const Case cases[] = {
        // 12 x 8 at full height needs 112 of the 330 pixels, centred.
        {3, 0, "33% 0% 66% 100%"},
        // Two boxes side by side: 112 + 59 pixels; the second holds two glyphs one above the other.
        {3, 1, "23% 0% 56% 100%|57% 0% 74% 49%|57% 49% 74% 98%"},
        // A 40 x 50 picture filling its box, the documented example.
        {3, 2, "40% 0% 58% 100%"},
        {0, 0, "40% 0% 58% 100%"},
        // 16 x 10 covering 80% of its box's width.
        {2, 0, "31% 0% 67% 100%"},
    };
    for (const Case& c : cases) {
        std::string entry = "d['drills'][" + std::to_string(c.drill) + "]['entries'][" + std::to_string(c.word) + "]";
        EXPECT_EQ(query(r.out, "'|'.join(p['placement'] for p in " + entry + "['places'])"), c.placements) << entry;
    }
    // The plain report shows the same places beside each glyph of its box.
    Outcome plain = check(lesson("clean"));
    EXPECT_NE(plain.out.find("glyph 2 (\"glyphs/owl.jpg\") in the box at left 0, top 50, right 100, bottom 100; "
                             "on screen 57% 49% 74% 98%"),
              std::string::npos)
        << plain.out;
}

TEST(PelorinCheckClean, EntriesAsTheTutorReadsThem) {
    Outcome r = check("--json " + lesson("clean"));
    const std::string owl = "d['drills'][3]['entries'][1]";
    EXPECT_EQ(query(r.out, owl + "['definition'], " + owl + "['line'], " + owl + "['hints'], [b['line'] for b in " +
                               owl + "['boxes']]"),
              "owl 5 ['a bird', 'hunts at night'] [8, 9]");
    // CR LF line ends stay out of the text; the Latin-1 byte 0xE9 is é.
    const std::string cafe = "d['drills'][2]['entries'][0]";
    EXPECT_EQ(query(r.out, cafe + "['definition'] == 'Caf\\u00e9', " + cafe + "['hints']"),
              "True ['a Latin-1 letter']");
    Outcome plain = check(lesson("clean"));
    EXPECT_NE(plain.out.find("Word 1 (line 1): \"Caf\xC3\xA9\""), std::string::npos) << plain.out;
}

TEST(PelorinCheckClean, IntroductionPagesForTheGivenAreaAndFont) {
    const std::string folder = lesson("clean");
    Outcome byDefault = check("--json " + folder);
    // The tutor's text label: 10% to 95% of the 450-pixel window, 12% to 86% of its 400 pixels.
    EXPECT_EQ(query(byDefault.out, "d['introduction']['area'], d['introduction']['font']"),
              "{'width': 382, 'height': 296} {'family': 'Dialog', 'style': 'bold', 'size': 12}");
    const std::string whole = "aaaaaaaaaa  bbbbbbbbbb  cccccccccc\nThe second paragraph.";
    EXPECT_EQ(query(byDefault.out, "'|'.join(d['introduction']['pages'])"), whole);

    // An area of exactly 10 x 4 letters holds 30 characters: two of the
    // 10-letter lines with their two spaces (22), but not the third (34).
    Outcome big = check("--json --font-size 20 " + folder);
    int letterWidth = std::stoi(query(big.out, "d['introduction']['letter']['width']"));
    int letterHeight = std::stoi(query(big.out, "d['introduction']['letter']['height']"));
    int smallHeight = std::stoi(query(byDefault.out, "d['introduction']['letter']['height']"));
    EXPECT_GT(letterHeight, smallHeight) << "the font size option changes nothing";

    struct Case {
        std::string args;
        std::string pages;
    };
    const Case cases[] = {
        {"--width " + std::to_string(10 * letterWidth) + " --height " + std::to_string(4 * letterHeight) +
             " --font-size 20",
         "aaaaaaaaaa  bbbbbbbbbb|cccccccccc|The second paragraph."},
        // Less than one line high: no room at all, so one stored line a page,
        // and the paragraph break is covered but not shown.
        {"--height 1", "aaaaaaaaaa|bbbbbbbbbb|cccccccccc|The second paragraph."},
        {"--width 5000 --height 5000", whole},
    };
    for (const Case& c : cases) {
        Outcome r = check("--json " + c.args + " " + folder);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(query(r.out, "'|'.join(d['introduction']['pages'])"), c.pages) << c.args;
    }
    Outcome plain = check("--height 1 " + folder);
    EXPECT_NE(plain.out.find("4 pages for a text area of 382 x 1 pixels"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("  Page 4:\n    | The second paragraph.\n"), std::string::npos) << plain.out;
}

TEST(PelorinCheckFaults, EveryWarningNamesItsFileAndLine) {
    struct Case {
        const char* file;
        int line;  // 0: the file as a whole
        const char* says;
    };
    const Case cases[] = {
        {"glyphs/glyphs.txt", 3, "\"glyphs/broken.gif\" of glyph 2 does not load: the file is not a GIF or JPEG"},
        {"glyphs/glyphs.txt", 4, "not from the glyphs folder, so write \"glyphs/owl.jpg\""},
        {"glyphs/glyphs.txt", 5, "\"glyphs/cut.jpg\" of glyph 4 does not load: the file is damaged or cut short"},
        {"glyphs/glyphs.txt", 6, "the line holds only blanks, which still count as a glyph"},
        {"glyphs/glyphs.txt", 7, "there is \"glyphs/sun.gif\", but upper and lower case must match"},
        {"seat.jpg", 0, "the About box's background, does not load: there is no such file"},
        {"square2.gif", 0, "the window icon, does not load: the file is not a GIF or JPEG"},
        {"introduction.txt", 2, "does not start with the letter L or B and a colon, so the tutor ignores it."},
        {"introduction.txt", 3, "the text stops at the colon after \"Time\", so \" 10 years\" is left out"},
        {"introduction.txt", 4, "this L line has no text after the letter"},
        {"introduction.txt", 5, "a B line only makes a paragraph break; the text after the letter is ignored"},
        {"introduction.txt", 6, "The letter L has a blank next to it"},
        {"introduction.txt", 7, "The letter must come first on the line"},
        {"introduction.txt", 9, "saved as UTF-8"},
        {"vocabulary.txt", 1, "this hint comes before the first word"},
        {"vocabulary.txt", 2, "this box comes before the first word"},
        {"vocabulary.txt", 3, "this line has no record letter (W, H or B between colons), so the tutor skips it. "
                              "The line reads \"just a note\"."},
        {"vocabulary.txt", 5, "this H line has no hint text"},
        {"vocabulary.txt", 6, "the colons in this line make 2 separate hints for \"house\""},
        {"vocabulary.txt", 7, "the last group of this line has only 1 of its five numbers"},
        {"vocabulary.txt", 8, "glyph number 9 names no glyph (the glyph list has glyphs 1 to 6)"},
        {"vocabulary.txt", 9, "the glyph number \" 1\" is not a plain whole number"},
        {"vocabulary.txt", 10, "the right edge \"1OO\" of glyph 1 is not a plain whole number"},
        {"vocabulary.txt", 11, "glyph 1 has no width in its box (left and right edge are both 30)"},
        {"vocabulary.txt", 12, "this B line has no glyphs, so it makes an empty box for \"house\""},
        {"vocabulary.txt", 13, "the colons in this line make 2 words (\"sun\", \"day\")"},
        {"vocabulary.txt", 13, "the word \"sun\" has no glyphs"},
        {"vocabulary.txt", 13, "the word \"day\" has no glyphs"},
        {"vocabulary.txt", 14, "the text \"note\" before the record letter W is skipped"},
        {"vocabulary.txt", 15, "glyph 3 of \"moon\" takes no room because its picture \"owl.jpg\" does not load"},
        {"vocabulary.txt", 16, "the word \"empty\" has no glyphs"},
        {"vocabulary.txt", 17, "this W line has no definition after the letter"},
        {"vocabulary.txt", 18, "The field \" W \" has a blank next to its letter W"},
        {"vocabulary.txt", 20, "reaches out of its box"},
        {"vocabulary.txt", 21, "the right edge \"2147483648\" of glyph 1 is too large a number"},
        {"vocabulary.txt", 22, "glyph 1 of \"wide\" comes out too small to show"},
        {"vocabulary.txt", 24, "glyph 1 has its right edge (20) left of its left edge (50)"},
        {"vocabulary.txt", 25, "glyph 1 has no height in its box (top and bottom edge are both 40)"},
    };

    // The JSON list holds exactly these warnings, in this order: sections in
    // the report's order, lines in file order within a section.
    Outcome json = check("--json " + lesson("faults"));
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(query(json.out, "d['exit']"), "1");
    std::string listed = query(json.out,
                               "'\\n'.join('%s|%s|%s' % (w['file'], w['line'] or 0, w['message']) "
                               "for w in d['warnings'])");
    std::vector<std::string> found;
    std::istringstream lines(listed);
    for (std::string l; std::getline(lines, l);) found.push_back(l);
    ASSERT_EQ(found.size(), std::size(cases)) << listed;

    // The plain report lists each under its file's section as file:line: message.
    Outcome plain = check(lesson("faults"));
    EXPECT_EQ(plain.status, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string prefix = std::string(c.file) + "|" + std::to_string(c.line) + "|";
        EXPECT_EQ(found[i].rfind(prefix, 0), 0u) << "expected " << prefix << " got " << found[i];
        EXPECT_NE(found[i].find(c.says), std::string::npos) << found[i];

        std::string where = "\n    " + std::string(c.file) + (c.line > 0 ? ":" + std::to_string(c.line) : "") + ": ";
        bool shown = false;
        for (std::size_t at = plain.out.find(where); at != std::string::npos && !shown;
             at = plain.out.find(where, at + 1)) {
            std::size_t end = plain.out.find('\n', at + 1);
            shown = plain.out.substr(at, end - at).find(c.says) != std::string::npos;
        }
        EXPECT_TRUE(shown) << "plain report lacks " << where << c.says;
    }
    // The missing determinants.txt and the empty phonetics.txt leave two drills
    // out, which a lesson may do on purpose: notes, listed apart, with every
    // other drill of the table the folder lacks.
    const std::vector<std::string> leftOut = drillsLeftOut(lesson("faults"));
    ASSERT_NE(std::find(leftOut.begin(), leftOut.end(), "determinants.txt"), leftOut.end());
    ASSERT_NE(std::find(leftOut.begin(), leftOut.end(), "phonetics.txt"), leftOut.end());
    EXPECT_NE(plain.out.find("\n" + std::to_string(std::size(cases)) + " warnings in 5 files." +
                             notesBelow(leftOut.size()) + "\n"),
              std::string::npos)
        << plain.out;
    EXPECT_EQ(query(json.out, "'|'.join(n['file'] for n in d['notes'])"), joined(leftOut, "|"));
    EXPECT_NE(plain.out.find("\nNotes (no problems):\n    " + leftOut.front() + ": "), std::string::npos)
        << plain.out;
    EXPECT_NE(plain.out.find("\n    determinants.txt: there is no file \"determinants.txt\""), std::string::npos)
        << plain.out;
    EXPECT_NE(plain.out.find("\n    phonetics.txt: the file is empty, so the " + tableDrill("phonetics.txt").title +
                             " drill has no words. A lesson may leave a drill out.\n"),
              std::string::npos)
        << plain.out;
}

// A teacher reads the report from the top: the summary and the problems
// come before what the tutor makes of each file, and --problems leaves the
// latter out.
TEST(PelorinCheckFaults, ProblemsComeFirst) {
    Outcome plain = check(lesson("faults"));
    std::size_t summary = plain.out.find("warnings in 5 files.");
    std::size_t firstProblem = plain.out.find("\n    glyphs/glyphs.txt:3: ");
    std::size_t firstItem = plain.out.find("\nGlyph list glyphs/glyphs.txt: 6 glyphs");
    ASSERT_NE(summary, std::string::npos) << plain.out;
    ASSERT_NE(firstItem, std::string::npos) << plain.out;
    EXPECT_LT(summary, firstProblem);
    EXPECT_LT(firstProblem, firstItem);
    EXPECT_LT(plain.out.find("vocabulary.txt:25: "), firstItem);

    Outcome problems = check("--problems " + lesson("faults"));
    EXPECT_EQ(problems.status, 1);
    EXPECT_EQ(problems.out, plain.out.substr(0, plain.out.find("\nWhat the tutor makes of each file:")));
    EXPECT_EQ(problems.out.find("  Word 1"), std::string::npos);
}

// What a teacher's slips look like in the report: each names what was
// probably meant and the words that lose something.
TEST(PelorinCheckSlips, DidYouMeanAndTheWordsAffected) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    const std::string pack = temp.string() + "/pack";
    ASSERT_EQ(shell("cp -r '" + lesson("clean") + "' '" + pack + "'").status, 0);
    // Glyph 2 misspelt three ways in turn; vocabulary.txt gets a line
    // without its colon.
    std::string glyphs = readFile(lesson("clean/glyphs/glyphs.txt"));
    std::string second = glyphs.substr(glyphs.find('\n') + 1);
    second = second.substr(0, second.find('\n'));
    ASSERT_EQ(second.substr(0, 7), "glyphs/") << glyphs;
    const std::string vocabulary = readFile(lesson("clean/vocabulary.txt"));
    writeFile(pack + "/vocabulary.txt", vocabulary.substr(0, vocabulary.find('\n') + 1) + "H Read mwt\n" +
                                            vocabulary.substr(vocabulary.find('\n') + 1));
    const std::string stem = second.substr(0, second.rfind('.'));
    const std::string extension = second.substr(second.rfind('.'));
    struct Case {
        std::string written;
        std::string says;
    };
    const Case cases[] = {
        {stem + ".gfi", "there is no such file in the lesson folder. The tutor shows nothing in its place"},
        {stem + "x" + extension, "does not load: there is no such file in the lesson folder."},
        {stem.substr(0, stem.size() - 1) + extension, "does not load: there is no such file in the lesson folder."},
    };
    for (const Case& c : cases) {
        std::string list = glyphs;
        list.replace(list.find(second), second.size(), c.written);
        writeFile(pack + "/glyphs/glyphs.txt", list);
        Outcome json = check("--json " + pack);
        EXPECT_EQ(json.status, 1);
        std::string warned = jsonWarnings(json.out);
        std::size_t at = warned.find("glyphs/glyphs.txt|2|");
        ASSERT_NE(at, std::string::npos) << warned;
        std::string line = warned.substr(at, warned.find('\n', at) - at);
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        // The words that show glyph 2 are named, and the file probably meant ends the warning.
        EXPECT_NE(line.find("so these words lose a sign: "), std::string::npos) << line;
        EXPECT_NE(line.find(" in " + tableDrill("vocabulary.txt").title), std::string::npos) << line;
        const std::string meant = ". Did you mean \"" + second + "\"?";
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), meant.size())), meant) << line;
    }
    Outcome json = check("--json " + pack);
    std::string warned = jsonWarnings(json.out);
    EXPECT_NE(warned.find("vocabulary.txt|2|this line has no record letter (W, H or B between colons), so the tutor "
                          "skips it. The line reads \"H Read mwt\". The letter H is there, but the colon after it is "
                          "missing: write \"H:Read mwt\". Until then \""),
              std::string::npos)
        << warned;

    // A drill file named in the wrong case, or with a slip, is content the
    // tutor loses: a warning, not a note.
    ASSERT_EQ(shell("mv '" + pack + "/phonetics.txt' '" + pack + "/Phonetics.txt' && mv '" + pack +
                    "/determinants.txt' '" + pack + "/determinants.text'")
                  .status,
              0);
    json = check("--json " + pack);
    EXPECT_EQ(json.status, 1);
    warned = jsonWarnings(json.out);
    EXPECT_NE(warned.find("phonetics.txt|0|there is no file \"phonetics.txt\" in the lesson folder, so the "
                          + tableDrill("phonetics.txt").title +
                          " drill has no words. There is \"Phonetics.txt\", but upper and lower case must match.\n"),
              std::string::npos)
        << warned;
    EXPECT_NE(warned.find("determinants.txt|0|there is no file \"determinants.txt\" in the lesson folder, so the "
                          + tableDrill("determinants.txt").title +
                          " drill has no words. Did you mean \"determinants.text\"?\n"),
              std::string::npos)
        << warned;
    // Notes only for the drills the copy of the clean folder never held.
    EXPECT_EQ(query(json.out, "[n['file'] for n in d['notes']]"), pythonList(drillsLeftOut(lesson("clean"))));
}

// A lesson of one drill, the others left out on purpose (absent or empty):
// clean, with notes. With no drill at all, the absence is no longer a choice.
TEST(PelorinCheckNotes, DrillsLeftOutOnPurpose) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    const std::string pack = temp.string() + "/pack";
    // Vocabulary kept, transliterate.txt emptied, every other drill file gone.
    std::string leaveOut = "cp -r '" + lesson("clean") + "' '" + pack + "' && printf '\\n\\n' > '" + pack +
                           "/transliterate.txt'";
    std::vector<std::string> notes;
    for (const TableDrill& d : tableDrills()) {
        if (d.file == "vocabulary.txt") continue;
        notes.push_back(d.file);
        if (d.file != "transliterate.txt") leaveOut += " && rm -f '" + pack + "/" + d.file + "'";
    }
    ASSERT_EQ(shell(leaveOut).status, 0);
    Outcome plain = check(pack);
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_NE(plain.out.find("\nNo problems found." + notesBelow(notes.size()) + "\n"), std::string::npos)
        << plain.out;
    Outcome json = check("--json " + pack);
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(query(json.out, "[n['file'] for n in d['notes']], d['warnings']"), pythonList(notes) + " []");

    // No drill at all: a warning for each drill of the table.
    ASSERT_EQ(shell("rm '" + pack + "/vocabulary.txt'").status, 0);
    json = check("--json " + pack);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(query(json.out, "len(d['warnings']), d['notes']"), std::to_string(drilltable::kNumDrills) + " []");
}

// Lesson tables are not a lesson: the checker names the program that makes one.
TEST(PelorinCheckNotes, ATablesFolderIsNamedAsSuch) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    writeFile(temp.string() + "/signs.tsv", "G17\tU+13153\tm\towl\n");
    writeFile(temp.string() + "/vocabulary.tsv", "owl\tG17\tRead m\n");
    writeFile(temp.string() + "/introduction.txt", "An owl.\n");
    Outcome r = check(temp.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("looks like lesson tables (signs.tsv, vocabulary.tsv), not a lesson folder; build the "
                         "lesson with: pelorin-make"),
              std::string::npos)
        << r.err;
}

TEST(PelorinCheckFaults, WhatTheTutorStillMakesOfABrokenFolder) {
    Outcome r = check("--json " + lesson("faults"));
    // The empty line of the glyph list does not count; the line of blanks does.
    EXPECT_EQ(query(r.out, "[(g['number'], g['line'], g['loaded']) for g in d['glyphs']['list']]"),
              "[(1, 1, True), (2, 3, False), (3, 4, False), (4, 5, False), (5, 6, False), (6, 7, False)]");
    // Words made by W:sun:day and note:W:moon; the bad boxes of "house" are
    // kept empty or with the numbers as read.
    EXPECT_EQ(query(r.out, "[e['definition'] for e in d['drills'][3]['entries']]"),
              "['house', 'sun', 'day', 'moon', 'empty', 'wide', 'edges']");
    EXPECT_EQ(query(r.out,
                    "[[(g['glyph'], g['left'], g['right']) for g in b['glyphs']] for b in "
                    "d['drills'][3]['entries'][0]['boxes']]"),
              "[[(1, 0, 100)], [], [], [(1, 0, 0)], [(1, 30, 30)], []]");
    EXPECT_EQ(query(r.out, "d['introduction']['pages']"), "['The first line  Time\\nCafÃ© saved as UTF-8']");
    EXPECT_EQ(query(r.out, "d['drills'][0]['found'], d['drills'][0]['entries']"), "False []");
}

TEST(PelorinCheckUnreadable, ExitTwoWithAMessage) {
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {lesson("no-such-folder"), "there is no folder"},
        {lesson("clean/vocabulary.txt"), "is a file, not a lesson folder"},
        {lesson("notalesson"), "holds none of the lesson files"},
        {"--bogus " + lesson("clean"), "unknown option --bogus"},
        {"--width 0 " + lesson("clean"), "--width needs a whole number from 1 to 100000, not \"0\""},
        {"--font-size", "--font-size needs a number"},
        {lesson("clean") + " " + lesson("faults"), "only one lesson folder"},
    };
    for (const Case& c : cases) {
        Outcome r = check(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
    Outcome json = check("--json " + lesson("no-such-folder"));
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(query(json.out, "d['exit'], 'there is no folder' in d['error']"), "2 True");
}

TEST(PelorinCheckUsage, VersionAndHelp) {
    Outcome version = check("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pelorin-check " PELORIN_VERSION "\n");
    Outcome help = check("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: pelorin-check [--json]", 0), 0u) << help.out;
}

// Each reason the tutor has for refusing a file reaches the teacher: the
// pictures of the glyph list (lines 4 on) and the text files are each broken
// in a different way. The checker itself must neither block on the FIFO nor
// read the device, so it runs under a time limit.
TEST(PelorinCheckRefused, EveryReasonNamedInBothReports) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    const std::string pack = temp.string() + "/pack";
    ASSERT_EQ(shell("cp -r '" + lesson("clean") + "' '" + pack + "'").status, 0);
    const std::string glyphs = pack + "/glyphs/";
    const std::string data = kLessons + "/../";

    // Root reads a file whatever its permissions (the tests run as root in
    // CI), so there the unreadable files are left out.
    const bool root = ::geteuid() == 0;
    writeFile(glyphs + "locked.gif", readFile(data + "good.gif"));
    ASSERT_EQ(::chmod((glyphs + "locked.gif").c_str(), 0), 0);
    ASSERT_EQ(::mkfifo((glyphs + "pipe.gif").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (glyphs + "zero.gif").c_str()), 0);
    ASSERT_EQ(::mkdir((glyphs + "folder.gif").c_str(), 0755), 0);
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string socketPath = glyphs + "socket.gif";
        ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);  // the socket file stays
    }
    // Sparse: its size is over the cap, and no byte of it is written.
    writeFile(glyphs + "huge.gif", "");
    ASSERT_EQ(::truncate((glyphs + "huge.gif").c_str(), 17 * 1024 * 1024), 0);
    writeFile(glyphs + "text.gif", readFile(data + "notanimage.gif"));
    // good.gif declaring 5000 x 8 pixels (screen and image), and good.jpg
    // declaring 40000 x 40000, more than even an eighth of it fits.
    std::string wide = readFile(data + "good.gif");
    ASSERT_EQ(wide.size(), 57u);
    wide[6] = wide[32] = char(5000 & 0xFF);
    wide[7] = wide[33] = char(5000 >> 8);
    writeFile(glyphs + "wide.gif", wide);
    std::string many = readFile(data + "good.jpg");
    std::size_t frame = many.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    many[frame + 5] = many[frame + 7] = char(40000 >> 8);
    many[frame + 6] = many[frame + 8] = char(40000 & 0xFF);
    writeFile(glyphs + "many.jpg", many);
    writeFile(glyphs + "cut.jpg", readFile(data + "truncated.jpg"));

    // The first three lines are the clean folder's, which its drills use.
    writeFile(glyphs + "glyphs.txt",
              readFile(lesson("clean/glyphs/glyphs.txt")) +
                  "glyphs/locked.gif\nglyphs/pipe.gif\nglyphs/zero.gif\nglyphs/folder.gif\nglyphs/socket.gif\n"
                  "glyphs/huge.gif\nglyphs/text.gif\nglyphs/wide.gif\nglyphs/many.jpg\nglyphs/cut.jpg\n");

    std::remove((pack + "/introduction.txt").c_str());
    ASSERT_EQ(::mkfifo((pack + "/introduction.txt").c_str(), 0644), 0);
    std::remove((pack + "/determinants.txt").c_str());
    ASSERT_EQ(::symlink("/dev/zero", (pack + "/determinants.txt").c_str()), 0);
    ASSERT_EQ(::chmod((pack + "/phonetics.txt").c_str(), 0), 0);
    std::remove((pack + "/transliterate.txt").c_str());
    ASSERT_EQ(::mkdir((pack + "/transliterate.txt").c_str(), 0755), 0);

    struct Case {
        const char* file;
        int line;
        const char* says;
        bool needsPermissions;  // only holds when not run as root
    };
    const Case cases[] = {
        {"glyphs/glyphs.txt", 4, "\"glyphs/locked.gif\" of glyph 4 does not load: the file cannot be read (check its "
                                 "permissions)", true},
        {"glyphs/glyphs.txt", 5, "glyph 5 does not load: it is a named pipe (FIFO), not a picture file", false},
        {"glyphs/glyphs.txt", 6, "glyph 6 does not load: it is a link to a device, not a picture file", false},
        {"glyphs/glyphs.txt", 7, "glyph 7 does not load: it is a folder, not a picture file", false},
        {"glyphs/glyphs.txt", 8, "glyph 8 does not load: it is a socket, not a picture file", false},
        {"glyphs/glyphs.txt", 9, "glyph 9 does not load: the file is larger than 16 MB", false},
        {"glyphs/glyphs.txt", 10, "glyph 10 does not load: the file is not a GIF or JPEG picture", false},
        {"glyphs/glyphs.txt", 11,
         "glyph 11 does not load: the picture is 5000 x 8 pixels, larger than the tutor shows: save it smaller than "
         "that, at most 4096 pixels a side and 2048 x 2048 in all",
         false},
        {"glyphs/glyphs.txt", 12,
         "glyph 12 does not load: the picture is 40000 x 40000 pixels, larger than the tutor shows even at 1/8 of its "
         "size: save it smaller than that, at most 32768 pixels a side and 16384 x 16384 in all",
         false},
        {"glyphs/glyphs.txt", 13, "glyph 13 does not load: the file is damaged or cut short", false},
        {"introduction.txt", 0, "\"introduction.txt\" is a named pipe (FIFO), not an ordinary file, so the tutor's "
                                "introduction is empty", false},
        {"determinants.txt", 0, "\"determinants.txt\" is a link to a device, not an ordinary file", false},
        {"phonetics.txt", 0, "\"phonetics.txt\" cannot be read (check its permissions), so the Phonetics drill has "
                             "no words", true},
        {"transliterate.txt", 0, "\"transliterate.txt\" is a folder, not a file", false},
    };

    Outcome plain = shell("timeout 60 " + kCheck + " '" + pack + "'");
    Outcome json = shell("timeout 60 " + kCheck + " --json '" + pack + "'");
    ASSERT_EQ(plain.status, 1) << plain.err;
    ASSERT_EQ(json.status, 1) << json.err;
    const std::string warned = jsonWarnings(json.out);
    for (const Case& c : cases) {
        if (c.needsPermissions && root) continue;
        expectWarned(plain.out, warned, c.file, c.line, c.says);
    }
    EXPECT_EQ(query(json.out, "[g['loaded'] for g in d['glyphs']['list']].count(True)"), root ? "4" : "3");
}

// A phone's photo is shown at a reduced size, and the report says so as a
// note; a progressive JPEG over the caps is refused with what to do instead.
TEST(PelorinCheckRefused, BigPhotosAreShownReducedOrNamed) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    const std::string pack = temp.string() + "/pack";
    ASSERT_EQ(shell("cp -r '" + lesson("clean") + "' '" + pack + "'").status, 0);
    ASSERT_EQ(shell(kWriteJpeg + " '" + pack + "/giza2.jpg' 4032 3024").status, 0);
    ASSERT_EQ(shell(kWriteJpeg + " '" + pack + "/perfume.jpg' 2049 2048 progressive").status, 0);
    const std::string reduced =
        "giza2.jpg: the picture \"giza2.jpg\" is 4032 x 3024 pixels, more than the tutor keeps (at most 4096 pixels a "
        "side and 2048 x 2048 in all), so it is shown at half its size, 2016 x 1512 pixels";
    const std::string refused =
        "does not load: the picture is 2049 x 2048 pixels, larger than the tutor keeps (at most 4096 pixels a side "
        "and 2048 x 2048 in all), and it is saved in several scans (a progressive JPEG), which the tutor does not "
        "shrink: save it as a baseline (not progressive) JPEG";
    Outcome plain = check("'" + pack + "'");
    Outcome json = check("--json '" + pack + "'");
    EXPECT_NE(plain.out.find("\n    " + reduced), std::string::npos) << plain.out;
    EXPECT_NE(query(json.out, "'\\n'.join('%s: %s' % (n['file'], n['message']) for n in d['notes'])").find(reduced),
              std::string::npos) << json.out;
    expectWarned(plain.out, jsonWarnings(json.out), "perfume.jpg", 0, refused);
    EXPECT_EQ(query(json.out, "[w['file'] for w in d['warnings'] if not w.get('note')]"), "['perfume.jpg']");
}

// The tutor opens names as they are written, so a pack may share pictures
// with a neighbouring folder; only on a web server must names stay inside.
TEST(PelorinCheckNames, NamesOutsideTheFolderLoadButWarnForTheWeb) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    const std::string pack = temp.string() + "/pack";
    ASSERT_EQ(shell("cp -r '" + lesson("clean") + "' '" + pack + "' && mkdir '" + temp.string() + "/shared' && cp '" +
                    lesson("clean/glyphs/sun.gif") + "' '" + temp.string() + "/shared/sun.gif'")
                  .status,
              0);
    const std::string absolute = temp.string() + "/shared/sun.gif";
    writeFile(pack + "/glyphs/glyphs.txt", readFile(lesson("clean/glyphs/glyphs.txt")) + "../shared/sun.gif\n" +
                                               absolute + "\nglyphs\\sun.gif\nglyphs/sun.gif?v=2\n" +
                                               "glyphs/../glyphs/sun.gif\n");
    struct Case {
        int line;
        const char* says;
    };
    const Case cases[] = {
        {4, "\"../shared/sun.gif\" works on this computer, but not when the lessons are put on a web server: there "
            "names must stay inside the lesson folder, and \"..\" leads out of it."},
        {5, "there a name cannot start with \"/\"; write it relative to the lesson folder."},
        {6, "there \"\\\" does not separate folders; write \"/\"."},
        {7, "there the character \"?\" ends the file name of a web address."},
    };
    Outcome plain = check(pack);
    Outcome json = check("--json " + pack);
    EXPECT_EQ(json.status, 1);
    const std::string warned = jsonWarnings(json.out);
    for (const Case& c : cases) expectWarned(plain.out, warned, "glyphs/glyphs.txt", c.line, c.says);
    // Both names outside the folder load; the two the web would refuse are
    // missing here too; a ".." that stays inside is fine everywhere.
    EXPECT_EQ(query(json.out, "[(g['line'], g['loaded']) for g in d['glyphs']['list'][3:]]"),
              "[(4, True), (5, True), (6, False), (7, False), (8, True)]");
    EXPECT_EQ(query(json.out, "sum(1 for w in d['warnings'] if 'web server' in w['message'])"), "4");
    EXPECT_EQ(plain.out.find("leads out of the lesson folder"), std::string::npos) << plain.out;
}

// A text file over the 16 MB cap: the tutor keeps the lines before the cap
// and drops the rest, and the teacher is told where it stopped.
TEST(PelorinCheckNames, TextFileOverTheCapWarnedAndItsFirstLinesRead) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    const std::string pack = temp.string() + "/pack";
    ASSERT_EQ(shell("cp -r '" + lesson("clean") + "' '" + pack + "'").status, 0);
    const std::size_t cap = 16 * 1024 * 1024;
    const std::string head = "W:first\nB:1:0:0:100:100\n";
    // Empty lines, which the tutor passes over quietly, up to past the cap.
    writeFile(pack + "/vocabulary.txt", head + std::string(cap, '\n') + "W:lost\n");
    const int lastLine = int(2 + cap - head.size());

    Outcome plain = check(pack);
    Outcome json = check("--json " + pack);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(query(json.out, "[e['definition'] for e in d['drills'][3]['entries']], d['drills'][3]['count']"),
              "['first'] 1");
    expectWarned(plain.out, jsonWarnings(json.out), "vocabulary.txt", lastLine,
                 "the file is larger than 16 MB; only the first 16 MB are read, so the tutor stops at this line");
    EXPECT_EQ(query(json.out, "len(d['warnings'])"), "1");
}

// The tutor reads at most 10,000 glyphs; the names after them are pointed at
// once, at the line where they start, and are not inspected.
TEST(PelorinCheckNames, NamesPastTheGlyphBoundWarnedOnce) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    const std::string pack = temp.string() + "/pack";
    ASSERT_EQ(shell("cp -r '" + lesson("clean") + "' '" + pack + "'").status, 0);
    std::string names = readFile(lesson("clean/glyphs/glyphs.txt"));
    int lines = int(std::count(names.begin(), names.end(), '\n'));
    const int listed = lines;  // every line of the clean list names a glyph
    for (int k = listed; k < 10000; ++k, ++lines) names += "glyphs/sun.gif\n";
    names += "\n";  // a blank line does not count
    for (int k = 0; k < 7; ++k) names += "glyphs/nowhere" + std::to_string(k) + ".gif\n";
    writeFile(pack + "/glyphs/glyphs.txt", names);

    Outcome plain = check(pack);
    Outcome json = check("--json " + pack);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(query(json.out, "d['glyphs']['count'], len(d['glyphs']['list'])"), "10000 10000");
    expectWarned(plain.out, jsonWarnings(json.out), "glyphs/glyphs.txt", lines + 2,
                 "the tutor reads at most 10000 glyphs, so the 7 names from this line on are ignored.");
    EXPECT_EQ(query(json.out, "len(d['warnings'])"), "1");
}

// pelorin-pack: one tar file with exactly the files the tutor reads, which
// the system's tar unpacks to the same bytes; pelorin-check then holds the
// pack to the folder and names each file that no longer matches.
TEST(PelorinPack, PacksWhatTheTutorReadsAndCheckHoldsThePackToTheFolder) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    const std::string folder = temp.string() + "/lesson";
    ASSERT_EQ(shell("cp -r '" + lesson("clean") + "' '" + folder + "'").status, 0);
    writeFile(folder + "/notes.txt", "not a lesson file\n");
    writeFile(folder + "/glyphs/glyphs.txt",
              readFile(lesson("clean/glyphs/glyphs.txt")) + "../outside.gif\nglyphs/missing.gif\n");

    Outcome packed = shell(kPack + " '" + folder + "'");
    ASSERT_EQ(packed.status, 0) << packed.err;
    // The icon, the glyph list and its three pictures that load, the folder's
    // fifteen pictures of the tutor's own, the introduction: 21 files; then
    // each drill file of the table the folder holds.
    std::vector<std::string> drillsHeld;
    for (const TableDrill& d : tableDrills()) {
        if (std::ifstream(folder + "/" + d.file)) drillsHeld.push_back(d.file);
    }
    EXPECT_NE(packed.out.find("Packed " + std::to_string(21 + drillsHeld.size()) + " files"), std::string::npos)
        << packed.out;
    EXPECT_NE(packed.err.find("left out \"../outside.gif\": served from a web address"), std::string::npos)
        << packed.err;
    EXPECT_NE(packed.err.find("left out \"glyphs/missing.gif\": no such file"), std::string::npos) << packed.err;

    // In the tutor's order: the icon, the glyph list and its pictures, its own pictures, the texts.
    Outcome listed = shell("tar -tf '" + folder + "/lessons.tar'");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.substr(0, listed.out.find("bigring.gif")),
              "square2.gif\nglyphs/glyphs.txt\nglyphs/sun.gif\nglyphs/owl.jpg\nglyphs/tall.gif\n");
    const std::string texts = "seat.jpg\nintroduction.txt\n" + joined(drillsHeld, "\n") + "\n";
    EXPECT_EQ(listed.out.substr(listed.out.size() - std::min(listed.out.size(), texts.size())), texts) << listed.out;
    EXPECT_EQ(listed.out.find("notes.txt"), std::string::npos) << listed.out;
    const std::string unpacked = temp.string() + "/unpacked";
    ASSERT_EQ(shell("mkdir '" + unpacked + "' && tar -xf '" + folder + "/lessons.tar' -C '" + unpacked +
                    "' && cd '" + unpacked + "' && find . -type f | while read f; do cmp \"$f\" '" + folder +
                    "'/\"$f\" || exit 1; done")
                  .status,
              0);

    Outcome clean = check("--problems '" + folder + "'");
    EXPECT_EQ(clean.out.find("lessons.tar"), std::string::npos) << clean.out;

    writeFile(folder + "/introduction.txt", "A changed introduction.\n");
    ASSERT_EQ(shell("touch -d 'next minute' '" + folder + "/introduction.txt'").status, 0);  // edited after packing
    ASSERT_EQ(shell("rm '" + folder + "/glyphs/owl.jpg'").status, 0);
    Outcome plain = check(folder);
    Outcome json = check("--json " + folder);
    EXPECT_EQ(plain.status, 1);
    const std::string warned = jsonWarnings(json.out);
    expectWarned(plain.out, warned, "lessons.tar", 0, "is older than \"introduction.txt\" and holds another version of it");
    expectWarned(plain.out, warned, "lessons.tar", 0, "holds \"glyphs/owl.jpg\", which the folder no longer has");

    writeFile(folder + "/lessons.tar", "<html>not found</html>");
    expectWarned(check(folder).out, jsonWarnings(check("--json " + folder).out), "lessons.tar", 0,
                 "is not a tar archive");
}

TEST(PelorinPack, NothingWrittenForAFolderThatIsNoLesson) {
    const pelorintest::TempFolder temp("pelorin-check-test");
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"'" + temp.string() + "/none'", "there is no folder"},
        {"'" + temp.string() + "'", "holds no lesson"},
        {"--frobnicate", "unexpected argument --frobnicate"},
    };
    for (const Case& c : cases) {
        Outcome r = shell(kPack + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_FALSE(std::ifstream(temp.string() + "/lessons.tar").good());
}

}  // namespace
