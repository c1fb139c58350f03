// The loading window: its progress texts in order, the glyph list, and
// pictures that are missing or broken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/lessonpack.h"
#include "platform/textinput.h"
#include "platform/threads.h"
#include "platform/toolkit.h"
#include "shell/loadframe.h"
#include "shell/pelorin.h"
#include "shell/tutorframe.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

std::string dataFile(const std::string& name) { return std::string(PELORIN_TEST_DATA) + "/" + name; }

class LoadFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        startDir = here;
        fs::create_directories(folder / "glyphs");
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
        ASSERT_TRUE(platform::Toolkit::start(platform::Toolkit::Display::Headless));
    }
    void TearDown() override {
        Pelorin::closeAll();
        platform::Toolkit::get().flush();
        platform::Toolkit::stop();
        ASSERT_EQ(chdir(startDir.c_str()), 0);
    }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream out(folder / name, std::ios::binary);
        out << bytes;
    }
    void copy(const std::string& from, const std::string& to) { fs::copy_file(dataFile(from), folder / to); }

    // Starts loading as the program does and records every progress text
    // until the main window is up.
    std::vector<std::string> load() {
        std::vector<std::string> texts;
        auto frame = std::make_unique<LoadFrame>("Preparing", [&texts](const std::string& t) { texts.push_back(t); });
        EXPECT_EQ(frame->getLoadingText()->getText(), LoadFrame::IMAGES_TEXT);
        Pelorin::loadFrame = frame.release();
        Pelorin::loadFrame->show();
        EXPECT_TRUE(platform::Toolkit::get().runUntil([] { return Pelorin::tutorFrame != nullptr; }, 30000));
        platform::Toolkit::get().flush();
        return texts;
    }

    static std::vector<std::string> expectedTexts(int images) {
        std::vector<std::string> texts = {LoadFrame::ICON_TEXT};
        for (int i = 1; i <= images; ++i) texts.push_back(LoadFrame::imageText(i, images));
        texts.push_back(LoadFrame::INTRODUCTION_TEXT);
        for (const DrillKind& d : drillsBy(Pelorin::theDrills, &DrillKind::loadOrder)) texts.push_back(d.loadingText);
        return texts;
    }

    pelorintest::TempFolder folder{"pelorin-load"};

private:
    std::string startDir;
};

TEST_F(LoadFrameTest, MissingGlyphListLoadsTheFifteenFixedPictures) {
    EXPECT_EQ(load(), expectedTexts(15));
    EXPECT_EQ(Pelorin::numGlyphs, 0);
    EXPECT_EQ(Pelorin::theImages.size(), 15u);
    // Nothing could be read, yet every screen is there and the tutor runs.
    ASSERT_NE(Pelorin::tutorFrame, nullptr);
    EXPECT_TRUE(Pelorin::tutorFrame->isVisible());
    EXPECT_EQ(Pelorin::loadFrame, nullptr);
    EXPECT_EQ(Pelorin::theVocabulary->getNumStored(), 0);
}

TEST_F(LoadFrameTest, BlankLinesDoNotCountAndNamesAreTakenAsTheyStand) {
    std::string list;
    for (int i = 1; i <= 120; ++i) list += "glyphs/g" + std::to_string(i) + ".gif\n\n";
    list += " glyphs/spaced.gif \n   \nglyphs/last.gif";  // no line end after the last name
    write("glyphs/glyphs.txt", list);
    EXPECT_EQ(load(), expectedTexts(138));
    ASSERT_EQ(Pelorin::numGlyphs, 123);
    ASSERT_EQ(Pelorin::theImages.size(), 138u);
    EXPECT_EQ(Pelorin::theImages[0]->getImage()->name(), "glyphs/g1.gif");
    EXPECT_EQ(Pelorin::theImages[120]->getImage()->name(), " glyphs/spaced.gif ");
    EXPECT_EQ(Pelorin::theImages[121]->getImage()->name(), "   ");
    EXPECT_EQ(Pelorin::theImages[122]->getImage()->name(), "glyphs/last.gif");
    // The fixed pictures follow the glyphs, whatever their number.
    EXPECT_EQ(Pelorin::theImages[123 + Pelorin::MAIN_BACK_POS]->getImage()->name(), "giza2.jpg");
    EXPECT_EQ(Pelorin::theImages[123 + Pelorin::ABOUT_BACK_POS]->getImage()->name(), "seat.jpg");
}

TEST_F(LoadFrameTest, MissingAndBrokenPicturesDoNotStopLoading) {
    write("glyphs/glyphs.txt", "glyphs/good.gif\nglyphs/missing.gif\nglyphs/notanimage.gif\nglyphs/cut.gif\n");
    copy("good.gif", "glyphs/good.gif");
    copy("notanimage.gif", "glyphs/notanimage.gif");
    copy("truncated.gif", "glyphs/cut.gif");
    copy("good.jpg", "giza2.jpg");
    write("vocabulary.txt", "W:house\nB:1:0:0:100:100\n");
    EXPECT_EQ(load(), expectedTexts(19));
    const struct {
        int index;
        bool loads;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4 + Pelorin::MAIN_BACK_POS, true}};
    for (const auto& c : cases) {
        korvane::LoadImage& image = *Pelorin::theImages[std::size_t(c.index)];
        EXPECT_EQ(image.isLoaded(nullptr), c.loads) << c.index;
        EXPECT_EQ(image.hasFailed(), !c.loads) << c.index;
    }
    EXPECT_EQ(Pelorin::theVocabulary->getNumStored(), 1);
    EXPECT_EQ(Pelorin::tutorFrame->getVocab()->getWordImages().size(), 1u);
}

TEST_F(LoadFrameTest, CloseBoxEndsTheProgramWhileLoadingAndOtherInputIsIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write("glyphs/glyphs.txt", "glyphs/a.gif\n");
    Pelorin::loadFrame = new LoadFrame("Preparing");
    LoadFrame& frame = *Pelorin::loadFrame;
    platform::Toolkit& tk = platform::Toolkit::get();
    frame.show();
    tk.flush();
    // Clicks and keys do nothing: this process goes on to the next line.
    tk.mousePress(frame, 150, 60, 0);
    tk.mouseRelease(frame, 150, 60, 0);
    tk.keyPress(frame, platform::Event::ESCAPE, 0);
    tk.flush();
    // The program ends past every destructor, so the process that runs
    // the statement (a fresh run of this test) first removes its own folder.
    EXPECT_EXIT(
        {
            fs::remove_all(folder.path());
            tk.closeRequest(frame);
            tk.flush();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(tk.runUntil([] { return Pelorin::tutorFrame != nullptr; }, 30000));
}

TEST(GlyphListTest, ReadsNamesLikeTheOtherLessonFiles) {
    const struct {
        const char* bytes;
        std::vector<std::string> names;
    } cases[] = {
        {"", {}},
        {"a.gif", {"a.gif"}},
        {"a.gif\r\nb.gif\rc.gif\n", {"a.gif", "b.gif", "c.gif"}},
        {"\n\n\r\n", {}},
        {"x:y.gif\n # not a comment\n", {"x:y.gif", " # not a comment"}},
    };
    for (const auto& c : cases) {
        platform::LineReader reader{std::string(c.bytes)};
        EXPECT_EQ(LoadFrame::readGlyphNames(reader), c.names) << c.bytes;
    }
}

// A list longer than any sign list gives its first MAX_GLYPHS names; blank
// lines between them do not count towards the bound.
TEST(GlyphListTest, NamesPastTheBoundAreIgnored) {
    std::string bytes;
    for (int k = 1; k <= Pelorin::MAX_GLYPHS + 50; ++k) bytes += "g" + std::to_string(k) + ".gif\n\n";
    platform::LineReader reader{std::move(bytes)};
    const std::vector<std::string> names = LoadFrame::readGlyphNames(reader);
    ASSERT_EQ(names.size(), std::size_t(Pelorin::MAX_GLYPHS));
    EXPECT_EQ(names.back(), "g" + std::to_string(Pelorin::MAX_GLYPHS) + ".gif");
}

// What a loading made of the lesson: each picture's size (-1 for one that
// failed), the introduction's lines and the words of each drill.
struct Loaded {
    std::vector<std::pair<int, int>> pictures;
    std::vector<std::string> introduction;
    std::vector<int> words;
};
Loaded loaded() {
    Loaded got;
    for (const auto& picture : Pelorin::theImages) {
        const std::shared_ptr<platform::Image>& image = picture->getImage();
        const bool whole = (image->waitUntilDone() & platform::ImageObserver::ALLBITS) != 0;
        got.pictures.emplace_back(whole ? image->getWidth() : -1, whole ? image->getHeight() : -1);
    }
    got.introduction = Pelorin::theIntroduction->lines();
    for (const auto* store : {&Pelorin::theVocabulary, &Pelorin::thePhonetics, &Pelorin::theDeterminants,
                              &Pelorin::theTransliterate}) {
        got.words.push_back((*store)->getNumStored());
    }
    return got;
}

// A lesson handed out as its pack alone loads as the folder it was made
// from: the pack stands in for every file the folder lacks.
TEST_F(LoadFrameTest, AFolderHoldingOnlyTheLessonPackLoadsAsTheLessonFolder) {
    const fs::path lesson = dataFile("tutor");
    std::string archive;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(lesson)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(platform::LessonPack::appendFile(archive, fs::relative(entry.path(), lesson).string(), bytes, 0));
    }
    archive += platform::LessonPack::endMarker();
    fs::remove(folder / "glyphs");
    write(platform::kLessonPackFile, archive);
    load();
    const Loaded fromPack = loaded();
    Pelorin::closeAll();

    ASSERT_EQ(chdir(lesson.c_str()), 0);
    load();
    const Loaded fromFolder = loaded();
    // The folder is whole, so that equal loadings say the pack was read.
    EXPECT_EQ(std::count(fromFolder.pictures.begin(), fromFolder.pictures.end(), std::pair(-1, -1)), 0);
    EXPECT_GT(fromFolder.words[0], 0);
    EXPECT_FALSE(fromFolder.introduction.empty());
    EXPECT_EQ(fromPack.pictures, fromFolder.pictures);
    EXPECT_EQ(fromPack.introduction, fromFolder.introduction);
    EXPECT_EQ(fromPack.words, fromFolder.words);
}

}  // namespace
