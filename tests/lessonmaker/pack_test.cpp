#include "tools/lessonmaker/pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lesson/vocabwords.h"
#include "platform/image.h"
#include "platform/lessonpack.h"
#include "tests/support/strokewidth.h"
#include "tests/support/tempfolder.h"
#include "tools/lessonmaker/imagewrite.h"
#include "tools/lessonmaker/quadrat.h"

namespace fs = std::filesystem;

namespace {

const std::string kGood = std::string(PELORIN_TEST_DATA) + "/lessonmaker/good";
const std::string kLegible = std::string(PELORIN_TEST_DATA) + "/lessonmaker/legible";

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file under root, by its path relative to root.
std::map<std::string, std::string> readTree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).generic_string()] = readBytes(entry.path());
    }
    return files;
}

// The names of files that are in only one tree or differ; empty when the trees are the same.
std::vector<std::string> differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a) {
        auto other = b.find(name);
        if (other == b.end()) names.push_back(name + " (only in the first)");
        else if (other->second != bytes) names.push_back(name + " (differs)");
    }
    for (const auto& [name, bytes] : b) {
        if (!a.contains(name)) names.push_back(name + " (only in the second)");
    }
    return names;
}

struct Outcome {
    int status;
    std::string out, err;
};

Outcome make(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = lessonmaker::runMake(args, out, err);
    return {status, out.str(), err.str()};
}

// A fresh temporary folder per test; the tests that draw signs need the font.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(lessonmaker::kDefaultSignFont)) GTEST_SKIP() << "no font " << lessonmaker::kDefaultSignFont;
    }

    std::string out(const std::string& name = "pack") const { return (dir_ / name).string(); }

    pelorintest::TempFolder dir_{"lessonmaker-pack"};
};

// The tutor reads lesson files by names relative to its working folder.
class InFolder {
public:
    explicit InFolder(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST_F(PackTest, SameTablesGiveTheSameBytes) {
    Outcome first = make({kGood, out("first")});
    ASSERT_EQ(first.status, 0) << first.err;
    Outcome second = make({kGood, out("second")});
    ASSERT_EQ(second.status, 0) << second.err;
    std::map<std::string, std::string> files = readTree(out("first"));
    EXPECT_TRUE(files.contains("glyphs/G17.gif"));
    EXPECT_TRUE(files.contains("vocabulary.txt"));
    EXPECT_EQ(differences(files, readTree(out("second"))), std::vector<std::string>{});
}

TEST_F(PackTest, WritesWhatTheTutorReads) {
    Outcome run = make({kGood, out()});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path pack = out();

    // Signs of both tables in sign-list order, each a GIF, then a second
    // picture of the mouth: Phonetics shows it alone four times as large as
    // its word does.
    const std::vector<std::string> codes = {"A1", "D21", "G17", "M17", "N35", "X1", "Z1", "Aa1", "D21-2"};
    std::string list;
    for (const std::string& code : codes) {
        list += "glyphs/" + code + ".gif\n";
        EXPECT_EQ(readBytes(pack / "glyphs" / (code + ".gif")).substr(0, 6), "GIF89a") << code;
    }
    EXPECT_EQ(readBytes(pack / "glyphs/glyphs.txt"), list);

    EXPECT_EQ(readBytes(pack / "introduction.txt"),
              "L:The first sentence.\nL:The second sentence.\nB\nL:Caf\xE9 after a break.\n");
    EXPECT_EQ(readBytes(pack / "phonetics.txt").substr(0, 36), "W:m\nH:an owl\nH:the owl says m\nB:3:0:");

    InFolder inPack(pack);
    const int numGlyphs = int(codes.size());
    struct Expected {
        const char* file;
        std::size_t entry;
        const char* answer;
        std::vector<std::string> hints;
        std::vector<std::vector<int>> glyphs;  // per box
    };
    const Expected entries[] = {
        {"phonetics.txt", 1, "r", {"a mouth"}, {{2}}},
        {"determinants.txt", 0, "man", {"a seated man", "after names of men", "a man speaking"}, {{1}}},
        {"vocabulary.txt", 0, "bread", {"a loaf and a stroke"}, {{6, 7}}},
        {"vocabulary.txt", 1, "water", {"three ripples", "d\xE9j\xE0 vu"}, {{5, 5, 5}}},
        {"transliterate.txt", 0, "mr", {"love"}, {{3}, {9}}},
        {"transliterate.txt", 1, "ixt", {"a thing"}, {{4}, {8, 6, 7}}},
    };
    for (const Expected& e : entries) {
        SCOPED_TRACE(std::string(e.file) + " " + e.answer);
        VocabWords drill(e.file, numGlyphs);
        ASSERT_GT(drill.words().size(), e.entry);
        const SingleWord& word = drill.words()[e.entry];
        EXPECT_EQ(word.definition(), e.answer);
        EXPECT_EQ(word.hints(), e.hints);
        std::vector<std::vector<int>> glyphs;
        for (const SingleBox& box : word.boxes()) glyphs.push_back(box.glyphs());
        EXPECT_EQ(glyphs, e.glyphs);
    }

    // Three waters stacked, top first, each the full width of the box.
    VocabWords vocabulary("vocabulary.txt", numGlyphs);
    const std::vector<platform::Rectangle>& water = vocabulary.words()[1].boxes()[0].places();
    for (std::size_t i = 0; i < water.size(); ++i) {
        EXPECT_EQ(water[i].x, 0);
        EXPECT_EQ(water[i].width, 100);
        if (i > 0) {
            EXPECT_LE(water[i - 1].y + water[i - 1].height, water[i].y);
        }
    }
}

// How the drill screens show the glyphs of an entry: the tutor's own layout
// of the word in its ideal area, stretched over the glyph panel of a window
// of its own size, and each picture scaled to its place the way the screen
// scales it.
struct ShownGlyph {
    std::string code;
    platform::Rectangle place;  // in the glyph panel
    platform::Surface pixels;
};

std::vector<ShownGlyph> showEntry(const VocabWords& drill, int word, const ImageTable& images,
                                  const std::vector<std::string>& codes) {
    std::vector<ShownGlyph> shown;
    const std::vector<platform::Rectangle> places = drill.fetchPlaces(word, images);
    std::vector<int> glyphs;
    for (const SingleBox& box : drill.words()[std::size_t(word - 1)].boxes()) {
        glyphs.insert(glyphs.end(), box.glyphs().begin(), box.glyphs().end());
    }
    // A percentage edge of a placement falls at that share of the panel, rounded down.
    auto edge = [](int percent, int extent) { return extent * percent / 100; };
    for (std::size_t i = 0; i < places.size() && i < glyphs.size(); ++i) {
        const platform::Rectangle& p = places[i];
        const int left = edge(p.x, lessonmaker::kGlyphPanelWidth), top = edge(p.y, lessonmaker::kGlyphPanelHeight);
        const platform::Rectangle r{left, top, edge(p.x + p.width, lessonmaker::kGlyphPanelWidth) - left,
                                    edge(p.y + p.height, lessonmaker::kGlyphPanelHeight) - top};
        const std::shared_ptr<platform::Image>& image = images[std::size_t(glyphs[i] - 1)]->getImage();
        std::shared_ptr<const platform::Surface> scaled = image->scaledPixels(r.width, r.height);
        const std::shared_ptr<const platform::Surface> colours = image->pixels();
        const platform::Surface& picture = *colours;
        const bool same = picture.width() == r.width && picture.height() == r.height;
        shown.push_back({codes[std::size_t(glyphs[i] - 1)], r, same || scaled == nullptr ? picture : *scaled});
    }
    return shown;
}

// Signs the font draws in lines too fine for the drills, small signs and
// stacked ones: the thinnest stroke of each, as the drill screen shows it,
// must be 2 pixels or more, and a sign drilled alone must fill the glyph
// area's height, or its width when it is wide (not keep the small size it
// has in a box).
TEST_F(PackTest, SignsAreBoldAtTheSizeTheDrillsShowThemAndALoneSignFillsTheArea) {
    Outcome run = make({kLegible, out()});
    ASSERT_EQ(run.status, 0) << run.err;
    InFolder inPack(out());

    std::vector<std::string> codes;
    ImageTable images;
    std::ifstream list("glyphs/glyphs.txt");
    for (std::string line; std::getline(list, line);) {
        const std::string bytes = readBytes(line);
        std::unique_ptr<platform::Surface> picture = platform::decodeImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_NE(picture, nullptr) << line;
        codes.push_back(fs::path(line).stem().string());
        images.push_back(std::make_shared<korvane::LoadImage>(platform::Image::fromSurface(std::move(*picture))));
    }

    const struct {
        const char* file;
        const char* answer;
        bool alone;
    } cases[] = {
        {"phonetics.txt", "n", true},            // N35, a wide zigzag of fine lines
        {"phonetics.txt", "t", true},            // X1, about 50 x 26 in a box
        {"determinants.txt", "sand, mineral", true},  // N33, about 12 pixels in a box
        {"determinants.txt", "one, the thing itself", true},  // Z1, a narrow bar
        {"vocabulary.txt", "vizier", false},     // X1 over Z4
        {"vocabulary.txt", "sun", false},        // D21 over D36, N5 over Z1
        {"vocabulary.txt", "venerated one", false},  // F39 over X1 beside Z1
        {"vocabulary.txt", "water", false},      // three N35 stacked
        {"vocabulary.txt", "many signs", false},  // shrunk to fit the area
    };
    std::map<std::string, std::unique_ptr<VocabWords>> drills;
    for (const auto& c : cases) {
        auto& drill = drills[c.file];
        if (!drill) drill = std::make_unique<VocabWords>(c.file, int(images.size()));
        int word = 0;
        for (int n = 1; n <= drill->getNumStored() && word == 0; ++n) {
            if (drill->getDefinition(n) == c.answer) word = n;
        }
        ASSERT_NE(word, 0) << c.file << ": no entry " << c.answer;
        const std::vector<ShownGlyph> shown = showEntry(*drill, word, images, codes);
        ASSERT_EQ(shown.size() == 1, c.alone) << c.answer;
        for (const ShownGlyph& g : shown) {
            const std::string where = std::string(c.answer) + ": " + g.code + " shown " + std::to_string(g.place.width) +
                                      "x" + std::to_string(g.place.height);
            const strokewidth::Strokes strokes(strokewidth::inkCoverage(g.pixels, lessonmaker::kSignInk, lessonmaker::kPapyrus));
            const double thinnest = strokes.thinnest(4.0);
            EXPECT_GE(thinnest, 2.0) << where << ": its thinnest stroke is " << thinnest << " pixels";
            if (c.alone) {
                const bool fills = g.place.height >= lessonmaker::kGlyphPanelHeight * 95 / 100 ||
                                   g.place.width >= lessonmaker::kGlyphPanelWidth * 95 / 100;
                EXPECT_TRUE(fills) << where << ": does not fill the glyph area";
            }
        }
    }
}

// A teacher's lesson: one drill, a sign table with more signs than the spellings use.
TEST_F(PackTest, OneDrillLessonCarriesOnlyTheSignsItShows) {
    const fs::path source = dir_ / "source";
    fs::create_directories(source);
    for (const char* name : {"signs.tsv", "signs-words.tsv", "introduction.txt"}) {
        fs::copy_file(fs::path(kGood) / name, source / name);
    }
    std::ofstream(source / "vocabulary.tsv") << "love\tG17-D21\tRead mr\nbread\tX1*Z1\ta loaf\n";
    Outcome run = make({source.string(), out()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Every other drill of the table is named, empty, in the menu's order.
    std::string entries;
    for (const lessonmaker::DrillFiles& d : lessonmaker::drillFiles()) {
        entries += (entries.empty() ? " " : ", ") + d.table.substr(0, d.table.rfind('.')) +
                   (d.table == "vocabulary.tsv" ? " 2" : " 0 (no table)");
    }
    EXPECT_EQ(run.out, "pelorin-make: wrote " + out() + " and " + out() + "/lessons.tar" + ": 4 signs drawn; entries:" +
                           entries + "; 3 introduction sentences\n");

    std::map<std::string, std::string> files = readTree(out());
    EXPECT_EQ(files["glyphs/glyphs.txt"], "glyphs/D21.gif\nglyphs/G17.gif\nglyphs/X1.gif\nglyphs/Z1.gif\n");
    std::vector<std::string> pictures;
    for (const auto& [name, bytes] : files) {
        if (name.starts_with("glyphs/") && name.ends_with(".gif")) pictures.push_back(name);
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"glyphs/D21.gif", "glyphs/G17.gif", "glyphs/X1.gif", "glyphs/Z1.gif"}));
    for (const lessonmaker::DrillFiles& d : lessonmaker::drillFiles()) {
        if (d.packFile == "vocabulary.txt") continue;
        ASSERT_TRUE(files.contains(d.packFile)) << d.packFile;
        EXPECT_EQ(files[d.packFile], "") << d.packFile;
    }
    InFolder inPack(out());
    VocabWords vocabulary("vocabulary.txt", 4);
    ASSERT_EQ(vocabulary.words().size(), 2u);
    EXPECT_EQ(vocabulary.words()[0].boxes()[0].glyphs(), std::vector<int>{2});
    EXPECT_EQ(vocabulary.words()[1].boxes()[0].glyphs(), (std::vector<int>{3, 4}));
}

TEST_F(PackTest, RemovesOnlySignPicturesNoSignNames) {
    fs::create_directories(out() + "/glyphs");
    std::ofstream(out() + "/glyphs/G99.gif") << "old";
    std::ofstream(out() + "/glyphs/notes.txt") << "kept";
    Outcome run = make({kGood, out()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(out() + "/glyphs/G99.gif"));
    EXPECT_TRUE(fs::exists(out() + "/glyphs/notes.txt"));
    EXPECT_TRUE(fs::exists(out() + "/glyphs/G17.gif"));
}

TEST_F(PackTest, ProblemsInTheTablesWriteNothing) {
    const fs::path source = dir_ / "source";
    fs::copy(kGood, source);
    std::ofstream(source / "vocabulary.tsv", std::ios::app) << "sun\tN5\ta disc\n";
    std::ofstream(source / "phonetics.tsv", std::ios::app) << "n\tN35\n";
    Outcome run = make({source.string(), out()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find((source / "vocabulary.tsv").string() + ":3: unknown sign code N5"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find((source / "phonetics.tsv").string() + ":5: no hint"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("pelorin-make: 2 problems"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out()));
}

// What lessons.tar in the folder says against the files beside it: each
// packed file that differs from the folder's, and each file of the folder the
// tutor reads that the pack lacks (the font's licence is for people).
std::vector<std::string> packOutOfStep(const fs::path& lesson) {
    std::optional<platform::LessonPack> pack = platform::LessonPack::read(readBytes(lesson / platform::kLessonPackFile));
    if (!pack || !pack->complete()) return {"no whole lessons.tar"};
    std::vector<std::string> found;
    std::map<std::string, std::string> files = readTree(lesson);
    files.erase(platform::kLessonPackFile);
    files.erase(lessonmaker::kFontLicenceFile);
    for (const platform::LessonPack::File& f : pack->files()) {
        auto file = files.find(f.name);
        if (file == files.end() || file->second != pack->contents(f)) found.push_back(f.name + " differs");
        if (file != files.end()) files.erase(file);
    }
    for (const auto& [name, bytes] : files) found.push_back(name + " is not packed");
    return found;
}

void replaceText(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = readBytes(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " has no " << from;
    std::ofstream(file, std::ios::binary) << text.replace(at, from.size(), to);
}

void prepend(const fs::path& file, const std::string& text) {
    const std::string old = readBytes(file);
    std::ofstream(file, std::ios::binary) << text << old;
}

// The slips teachers make, each made on tables that gave a good lesson into
// the same lesson folder: refused with the lesson as it was and a message
// that names the file and the fix, or read as meant. Either way the pack
// beside the files holds exactly them.
TEST_F(PackTest, TheSlipsTeachersMakeNeverLoseALesson) {
    using Slip = std::function<void(const fs::path&)>;
    struct Case {
        const char* what;
        Slip slip;
        int status;
        std::vector<std::string> said;  // in the error stream, each after the tables folder's path (and a "/")
        const char* never;              // nowhere in it
        bool lessonKept;                // the lesson folder as the good tables made it
    };
    auto renamed = [](const char* from, const char* to) {
        return [=](const fs::path& source) { fs::rename(source / from, source / to); };
    };
    const std::string notRead = ": not read: did you mean vocabulary.tsv? pelorin-make reads the tables by their names only";
    const Case cases[] = {
        {"vocabulary.tsv.txt", renamed("vocabulary.tsv", "vocabulary.tsv.txt"), 1, {"vocabulary.tsv.txt" + notRead}, "wrote", true},
        {"vocabluary.tsv", renamed("vocabulary.tsv", "vocabluary.tsv"), 1, {"vocabluary.tsv" + notRead}, "wrote", true},
        {"Vocabulary.tsv", renamed("vocabulary.tsv", "Vocabulary.tsv"), 1, {"Vocabulary.tsv" + notRead}, "wrote", true},
        {"the only drill table under a name of its own",
         [](const fs::path& source) {
             for (const char* table : {"phonetics.tsv", "determinants.tsv", "transliteration.tsv"}) fs::remove(source / table);
             fs::rename(source / "vocabulary.tsv", source / "words.tsv");
         },
         1,
         {"words.tsv: note: not read; pelorin-make reads signs*.tsv, phonetics.tsv",
          ": no drill table gives an entry, so nothing is written; pelorin-make reads " +
              lessonmaker::drillTableNames() +
              ", and the folder holds introduction.txt, signs-words.tsv, signs.tsv, words.tsv"},
         "wrote", true},
        {"sings-words.tsv", renamed("signs-words.tsv", "sings-words.tsv"), 1,
         {"sings-words.tsv: not read: sign tables are named signs*.tsv; rename the file signs-words.tsv"},
         "unknown sign code", true},
        {"a1 for A1 in a spelling",
         [](const fs::path& source) { replaceText(source / "determinants.tsv", "man\tA1", "man\ta1"); }, 1,
         {"determinants.tsv:1: spelling \"a1\" at character 1: bad sign code 'a1'; did you mean A1?"}, "wrote", true},
        {"a1 for A1 in a sign table",
         [](const fs::path& source) { replaceText(source / "signs-words.tsv", "A1\tU+13000", "a1\tU+13000"); }, 1,
         {"signs-words.tsv:3: malformed sign code \"a1\"; did you mean A1?"}, "unknown sign code A1", true},
        {"a slip for a listed code",
         [](const fs::path& source) { replaceText(source / "phonetics.tsv", "m\tG17", "m\tG71"); }, 1,
         {"phonetics.tsv:2: unknown sign code G71 in spelling \"G71\"; did you mean G17? (Unicode has no sign G71)"},
         "wrote", true},
        {"header rows",
         [](const fs::path& source) {
             prepend(source / "vocabulary.tsv", "answer\tspelling\thint\n");
             prepend(source / "signs-words.tsv", "Code\tCode point\tValues\tMeaning\n");
         },
         0,
         {"vocabulary.tsv:1: note: skipped the header row (answer, spelling, hint)",
          "signs-words.tsv:1: note: skipped the header row (Code, Code point, Values, Meaning)"},
         "problem", true},
        {"a byte-order mark", [](const fs::path& source) { prepend(source / "vocabulary.tsv", "\xEF\xBB\xBF"); }, 0, {},
         "byte-order", true},
        {"saved as ANSI",
         [](const fs::path& source) { replaceText(source / "vocabulary.tsv", "d\xC3\xA9j\xC3\xA0 vu", "d\xE9j\xE0 vu"); }, 0,
         {"vocabulary.tsv: note: not UTF-8, so read as Windows-1252 (Latin-1, what Notepad calls \"ANSI\")"},
         "problem", true},
        {"a new sign by its code alone",
         [](const fs::path& source) {
             std::ofstream(source / "signs-words.tsv", std::ios::app) << "E13\t-\tcat\n";
             std::ofstream(source / "vocabulary.tsv", std::ios::app) << "cat\tE13\ta cat\n";
         },
         0, {}, "problem", false},
        {"made again after packing",
         [](const fs::path& source) { replaceText(source / "vocabulary.tsv", "three ripples", "water, three ripples"); },
         0, {}, "problem", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path source = dir_ / ("source" + std::to_string(i)), lesson = dir_ / ("lesson" + std::to_string(i));
        fs::copy(kGood, source);
        Outcome good = make({source.string(), lesson.string()});
        ASSERT_EQ(good.status, 0) << good.err;
        const std::map<std::string, std::string> before = readTree(lesson);

        c.slip(source);
        Outcome run = make({source.string(), lesson.string()});
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& said : c.said) {
            const std::string where = source.string() + (said.starts_with(":") ? "" : "/");
            EXPECT_NE(run.err.find(where + said), std::string::npos) << run.err;
        }
        EXPECT_EQ(run.err.find(c.never), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find(c.never), std::string::npos) << run.out;
        EXPECT_EQ(differences(before, readTree(lesson)).empty(), c.lessonKept);
        EXPECT_EQ(packOutOfStep(lesson), std::vector<std::string>{});
    }
    // The new sign was drawn from the code point Unicode gives E13.
    EXPECT_NE(readBytes(dir_ / "lesson11/glyphs/glyphs.txt").find("glyphs/E13.gif\n"), std::string::npos);
}

TEST(PackProgram, ArgumentsAndFont) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool onError;  // the message goes to the error stream
        const char* message;
    };
    const Case cases[] = {
        {{"--help"}, 0, false, "usage: pelorin-make [--font FILE] [--word-list] SOURCE_DIR OUT_DIR"},
        {{"--help"}, 0, false, "pelorin-make [--font FILE] --show SPELLING [SOURCE_DIR] OUT.png"},
        {{}, 2, true, "usage: pelorin-make"},
        {{kGood}, 2, true, "usage: pelorin-make"},
        {{kGood, "a", "b"}, 2, true, "usage: pelorin-make"},
        {{"--fast", kGood, "out"}, 2, true, "unknown option --fast"},
        {{"--show", "G17"}, 2, true, "usage: pelorin-make"},
        {{"--show", "G17", kGood, "a", "b.png"}, 2, true, "usage: pelorin-make"},
        {{"--word-list", "--show", "G17", "b.png"}, 2, true, "usage: pelorin-make"},
        {{"--word-list", kGood}, 2, true, "usage: pelorin-make"},
        {{"--font", "/nonexistent/font.ttf", kGood, "out"}, 2, true, "cannot open the font /nonexistent/font.ttf"},
        {{"--font=/nonexistent/font.ttf", kGood, "out"}, 2, true, "cannot open the font /nonexistent/font.ttf"},
    };
    for (const Case& c : cases) {
        Outcome run = make(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE((c.onError ? run.err : run.out).find(c.message), std::string::npos) << run.out << run.err;
    }
}

TEST(PackLicence, NamesTheFontAndItsLicence) {
    std::string without = lessonmaker::fontLicence(std::string(PELORIN_TEST_DATA) + "/lessonmaker/copyright-without-licence");
    EXPECT_NE(without.find("Noto Sans Egyptian Hieroglyphs (Copyright 2015-2020, Google LLC.)"), std::string::npos) << without;
    EXPECT_NE(without.find("SIL Open Font License, Version 1.1, https://openfontlicense.org"), std::string::npos);
    EXPECT_EQ(without.find("PREAMBLE"), std::string::npos);

    std::string missing = lessonmaker::fontLicence("/nonexistent/copyright");
    EXPECT_NE(missing.find("by Google and the Noto project authors"), std::string::npos) << missing;

    if (!fs::exists(lessonmaker::kFontCopyrightFile)) GTEST_SKIP() << "no " << lessonmaker::kFontCopyrightFile;
    std::string debian = lessonmaker::fontLicence(lessonmaker::kFontCopyrightFile);
    for (const char* part : {"Google Inc.", "The licence follows.", "PREAMBLE", "PERMISSION & CONDITIONS", "DISCLAIMER"}) {
        EXPECT_NE(debian.find(part), std::string::npos) << part;
    }
    // Only the font's licence, not the packaging's.
    EXPECT_EQ(debian.find("GNU General Public License"), std::string::npos);
}

// The committed pack in content/ must be what its tables in tools/lessons give.
TEST_F(PackTest, CommittedPackIsInStepWithItsTables) {
    const fs::path root = PELORIN_SOURCE_DIR;
    if (!fs::exists(root / "content/glyphs/glyphs.txt")) GTEST_SKIP() << "no generated pack in content/ yet";
#ifdef PELORIN_SANITIZED
    // Drawing every sign of the pack bold at its drill sizes takes seconds of
    // CPU in a plain build and many minutes under the sanitizers; the plain
    // build holds the pack to its tables, and the small packs above run here.
    GTEST_SKIP() << "the whole pack is rebuilt in the plain build only";
#endif
    Outcome run = make({(root / "tools/lessons").string(), out()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(differences(readTree(out()), readTree(root / "content")), std::vector<std::string>{})
        << "run scripts/make-content.sh after changing tools/lessons";
}

}  // namespace
