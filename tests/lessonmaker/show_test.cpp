#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/toolkit.h"
#include "shell/pelorin.h"
#include "shell/tutorframe.h"
#include "tests/support/tempfolder.h"
#include "tools/lessonmaker/pack.h"

namespace fs = std::filesystem;

namespace {

const std::string kGood = std::string(PELORIN_TEST_DATA) + "/lessonmaker/good";

struct Outcome {
    int status;
    std::string out, err;
};

Outcome make(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = lessonmaker::runMake(args, out, err);
    return {status, out.str(), err.str()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

// What the tutor, started on the lesson folder as a learner starts it,
// shows in the glyph panel of a drill screen once Skip has brought up the
// entry with the answer; nothing when it never comes.
std::optional<platform::Surface> tutorShows(const fs::path& lesson, int panel, const std::string& answer) {
    const fs::path home = fs::current_path();
    fs::current_path(lesson);
    std::optional<platform::Surface> shown;
    EXPECT_TRUE(platform::Toolkit::start(platform::Toolkit::Display::Headless));
    platform::Toolkit& tk = platform::Toolkit::get();
    Pelorin::main({});
    const bool started =
        tk.runUntil([] { return Pelorin::tutorFrame != nullptr && Pelorin::loadFrame == nullptr; }, 60000);
    EXPECT_TRUE(started) << "the tutor did not start";
    if (started) {
        tk.flush();
        TutorFrame& tutor = *Pelorin::tutorFrame;
        tutor.showPanel(panel);
        tk.flush();
        VocabPanel* drill = tutor.drillScreen(panel);
        const DrillKind* kind = nullptr;
        for (const DrillKind& d : tutor.drills()) {
            if (d.panel == panel) kind = &d;
        }
        EXPECT_TRUE(drill != nullptr && kind != nullptr);
        for (int skips = 0; drill != nullptr && kind != nullptr && skips < 100; ++skips) {
            if ((*kind->words)->getDefinition(drill->getDisplayedWord()) == answer) {
                const korvane::BackPanel* glyphs = drill->getGlyphPanel();
                const platform::Point at = glyphs->locationInWindow();
                platform::Surface cut(glyphs->getWidth(), glyphs->getHeight());
                for (int y = 0; y < cut.height(); ++y) {
                    for (int x = 0; x < cut.width(); ++x) cut.setPixel(x, y, tutor.pixels().pixel(at.x + x, at.y + y));
                }
                shown = std::move(cut);
                break;
            }
            drill->displayNewWord();
            tk.flush();
        }
    }
    Pelorin::closeAll();
    tk.flush();
    platform::Toolkit::stop();
    fs::current_path(home);
    return shown;
}

// Each run with a temporary folder of its own, so that what --show leaves
// behind there is seen.
class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(lessonmaker::kDefaultSignFont)) GTEST_SKIP() << "no font " << lessonmaker::kDefaultSignFont;
        const char* before = std::getenv("TMPDIR");
        if (before != nullptr) tmpBefore_ = before;
        fs::create_directory(scratch());
        ::setenv("TMPDIR", scratch().c_str(), 1);
    }
    void TearDown() override {
        if (tmpBefore_) ::setenv("TMPDIR", tmpBefore_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    fs::path scratch() const { return dir_ / "tmp"; }

    pelorintest::TempFolder dir_{"lessonmaker-show"};
    std::optional<std::string> tmpBefore_;
};

TEST_F(ShowTest, ThePictureIsWhatTheDrillScreenShows) {
    // Tables of the spelling alone, as --show makes its lesson without tables.
    const fs::path alone = dir_ / "alone";
    fs::create_directory(alone);
    writeText(alone / "signs.tsv", "G17\tm\towl\nD21\tr\tmouth\n");
    writeText(alone / "vocabulary.tsv", "mr\tG17-D21\tRead mr\n");
    writeText(alone / "introduction.txt", "One word.\n");
    // The good tables with a word they lack.
    const fs::path added = dir_ / "added";
    fs::copy(kGood, added);
    std::ofstream(added / "vocabulary.tsv", std::ios::app) << "new word\tN35-G17\ta new word\n";

    struct Case {
        const char* name;
        std::vector<std::string> tables;  // none or one folder for --show
        const char* spelling;
        fs::path lesson;     // the tables the tutor's lesson is made from
        int panel;           // the drill screen that shows the entry
        const char* answer;  // the entry's answer there
        std::string said;    // what --show says it wrote
    };
    const Case cases[] = {
        {"an entry of the tables", {kGood}, "G17-D21", kGood, TutorWindow::LITER_PANEL, "mr",
         "\"G17-D21\" as the Transliteration drill shows it, 432 x 104 pixels (" + kGood + "/transliteration.tsv:1)"},
        {"a word the tables lack", {kGood}, "N35-G17", added, TutorWindow::VOCAB_PANEL, "new word",
         "\"N35-G17\" as the Vocabulary drill shows it, 432 x 104 pixels\n"},
        {"without tables", {}, "G17-D21", alone, TutorWindow::VOCAB_PANEL, "mr",
         "\"G17-D21\" as the Vocabulary drill shows it, 432 x 104 pixels\n"},
    };
    std::vector<std::unique_ptr<platform::Surface>> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path picture = dir_ / (std::string(c.name) + ".png");
        std::vector<std::string> args = {"--show", c.spelling};
        args.insert(args.end(), c.tables.begin(), c.tables.end());
        args.push_back(picture.string());
        const Outcome run = make(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("pelorin-make: wrote " + picture.string() + ": " + c.said), std::string::npos) << run.out;
        EXPECT_EQ(namesIn(scratch()), std::vector<std::string>{}) << "the lesson made for it is left behind";

        const fs::path lesson = dir_ / (std::string(c.name) + " lesson");
        const Outcome built = make({c.lesson.string(), lesson.string()});
        ASSERT_EQ(built.status, 0) << built.err;
        const std::optional<platform::Surface> expected = tutorShows(lesson, c.panel, c.answer);
        ASSERT_TRUE(expected) << "the tutor never shows " << c.answer;

        std::unique_ptr<platform::Surface> got = platform::loadPng(picture.string());
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->width(), expected->width());
        ASSERT_EQ(got->height(), expected->height());
        int differing = 0;
        for (int y = 0; y < got->height(); ++y) {
            for (int x = 0; x < got->width(); ++x) differing += got->pixel(x, y) != expected->pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << "pixels differ from the drill screen's";
        pictures.push_back(std::move(got));
    }
    // The lesson of the tables draws the signs for every size its drills
    // show them at, so its word differs from the same spelling alone: the
    // first case tells the two apart.
    ASSERT_EQ(pictures.size(), 3u);
    bool same = true;
    for (int y = 0; y < pictures[0]->height(); ++y) {
        for (int x = 0; x < pictures[0]->width(); ++x) same = same && pictures[0]->pixel(x, y) == pictures[2]->pixel(x, y);
    }
    EXPECT_FALSE(same);
}

TEST_F(ShowTest, EveryProblemIsToldAndNothingIsWritten) {
    const fs::path out = dir_ / "out";
    fs::create_directory(out);
    fs::create_directory(out / "folder.png");
    const std::string picture = (out / "word.png").string();
    const fs::path broken = dir_ / "broken";
    fs::copy(kGood, broken);
    writeText(broken / "signs.tsv", "G17\tm\towl\ng17x\t-\tnothing\n");
    const fs::path empty = dir_ / "empty";
    fs::create_directory(empty);
    writeText(empty / "signs.tsv", "G17\tm\towl\n");

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;  // each on the error stream
    };
    const Case cases[] = {
        {{"--show", "G71", picture}, {"--show: unknown sign code G71 in spelling \"G71\"; did you mean G1? (Unicode has no sign G71)"}},
        {{"--show", "G17-D211", kGood, picture},
         {"--show: unknown sign code D211 in spelling \"G17-D211\"; did you mean D21? (Unicode has no sign D211)"}},
        {{"--show", "G17-N36", kGood, picture}, {"--show: unknown sign code N36 in spelling \"G17-N36\"; add it to a sign table"}},
        {{"--show", "G17D21", picture},
         {"--show: spelling \"G17D21\" at character 1: bad sign code 'G17D21': G17 and D21 with no separator between them"}},
        {{"--show", "g17", picture}, {"--show: spelling \"g17\" at character 1: bad sign code 'g17'; did you mean G17?"}},
        {{"--show", "G17-(D21", picture}, {"--show: spelling \"G17-(D21\" at character 5: '(' without a matching ')'"}},
        {{"--show", "G17", (out / "word.gif").string()},
         {out.string() + "/word.gif: the picture is a PNG file; give a name that ends in .png"}},
        {{"--show", "G17", (out / "missing" / "word.png").string()},
         {out.string() + "/missing/word.png: cannot be written: there is no folder " + out.string() + "/missing"}},
        {{"--show", "G17", (out / "folder.png").string()}, {out.string() + "/folder.png: cannot be written: it is a folder"}},
        {{"--show", "G17", broken.string(), picture}, {broken.string() + "/signs.tsv:2: malformed sign code \"g17x\""}},
        {{"--show", "G17", empty.string(), picture}, {empty.string() + ": no drill table gives an entry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        const Outcome run = make(c.args);
        EXPECT_EQ(run.status, 1);
        for (const std::string& said : c.said) EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("pelorin-make: "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(namesIn(out), std::vector<std::string>{"folder.png"});
        EXPECT_EQ(namesIn(scratch()), std::vector<std::string>{});
    }
}

}  // namespace
