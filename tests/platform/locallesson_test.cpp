// A stand-alone lesson read from its folder and, for the files the folder
// lacks, from the lesson pack beside them.
#include "platform/locallesson.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/applet.h"
#include "platform/lessonpack.h"
#include "tests/support/tarfile.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using platform::LessonPack;
using platform::LocalLesson;
using platform::LoadProblem;
using pelorintest::tarEntry;

namespace {

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// All the lines of a text file as the lesson gives it; nullopt when it has none.
std::optional<std::string> textOf(const LocalLesson& lesson, const std::string& name) {
    std::optional<platform::LineReader> reader = lesson.openText(name);
    if (!reader) return std::nullopt;
    std::string all, line;
    while (reader->readLine(line)) all += line + "\n";
    return all;
}

struct Picture {
    LoadProblem problem;
    std::string bytes;
};
Picture pictureOf(const LocalLesson& lesson, const std::string& name) {
    std::vector<std::uint8_t> bytes;
    const LoadProblem problem = lesson.pictureSource(name)(bytes);
    return {problem, std::string(bytes.begin(), bytes.end())};
}

const std::string kGif = fileBytes(std::string(PELORIN_TEST_DATA) + "/good.gif");
const std::string kJpeg = fileBytes(std::string(PELORIN_TEST_DATA) + "/good.jpg");

// A lesson folder inside a folder of its own, so that names may climb out of
// it to files that are really there.
class LocalLessonTest : public ::testing::Test {
protected:
    fs::path lessonDir() const { return outer / "lesson"; }
    void loose(const std::string& name, const std::string& bytes) { writeFile(lessonDir() / name, bytes); }
    void pack(const std::string& archive) { writeFile(lessonDir() / platform::kLessonPackFile, archive); }

    pelorintest::TempFolder outer{"pelorin-local"};
};

TEST_F(LocalLessonTest, LooseFilesWinAndThePackSuppliesTheFilesTheFolderLacks) {
    loose("introduction.txt", "loose introduction\n");
    loose("square2.gif", kGif);
    fs::create_directories(lessonDir() / "drills.txt");  // present, though no file
    writeFile(outer / "shared" / "A1.gif", kJpeg);       // beside the lesson, as courses share signs
    pack(tarEntry("introduction.txt", "packed introduction\n") + tarEntry("square2.gif", "packed, not a GIF") +
         tarEntry("vocabulary.txt", "packed vocabulary\n") + tarEntry("./glyphs/glyphs.txt", "glyphs/a.gif\n") +
         tarEntry("glyphs/a.gif", kGif) + tarEntry("glyphs/b.jpg", kJpeg) + tarEntry("drills.txt", "packed drills\n") +
         tarEntry("shared/A1.gif", "packed, not a GIF") + LessonPack::endMarker());
    const auto lesson = LocalLesson::inFolder(lessonDir().string());

    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    const Case texts[] = {
        {"introduction.txt", "loose introduction\n"},
        {"vocabulary.txt", "packed vocabulary\n"},
        {"glyphs/glyphs.txt", "glyphs/a.gif\n"},
        // Written otherwise, the same file of the folder.
        {"./vocabulary.txt", "packed vocabulary\n"},
        {"glyphs//glyphs.txt", "glyphs/a.gif\n"},
        {"glyphs/../vocabulary.txt", "packed vocabulary\n"},
        {"./glyphs/./glyphs.txt", "glyphs/a.gif\n"},
        // A folder by the name is there, so the pack does not stand in for it.
        {"drills.txt", std::nullopt},
        {"phonetics.txt", std::nullopt},
        {"", std::nullopt},
        {"glyphs/", std::nullopt},
        {"vocabulary.txt/.", std::nullopt},
    };
    for (const Case& c : texts) EXPECT_EQ(textOf(*lesson, c.name), c.text) << "\"" << c.name << "\"";

    struct PictureCase {
        std::string name;
        LoadProblem problem;
        std::string bytes;
    };
    const PictureCase pictures[] = {
        {"square2.gif", LoadProblem::None, kGif},
        {"glyphs/a.gif", LoadProblem::None, kGif},
        {"glyphs/b.jpg", LoadProblem::None, kJpeg},
        {"glyphs//b.jpg", LoadProblem::None, kJpeg},
        // Outside the folder only the files themselves are read.
        {"../shared/A1.gif", LoadProblem::None, kJpeg},
        {(outer / "shared" / "A1.gif").string(), LoadProblem::None, kJpeg},
        {"glyphs/c.gif", LoadProblem::Missing, ""},
        {"drills.txt", LoadProblem::NotRegularFile, ""},
    };
    for (const PictureCase& c : pictures) {
        const Picture got = pictureOf(*lesson, c.name);
        EXPECT_EQ(got.problem, c.problem) << c.name;
        EXPECT_TRUE(got.bytes == c.bytes) << c.name << ": " << got.bytes.size() << " bytes";
    }
}

// Entries that name files outside the folder, however they are written,
// answer for nothing, neither outside nor inside it.
TEST_F(LocalLessonTest, PackEntriesOutsideTheFolderAnswerForNothing) {
    const std::string absent = (outer / "absent.txt").string();
    pack(tarEntry("../outside.txt", "hostile") + tarEntry("/etc/passwd", "hostile") +
         tarEntry(absent, "hostile") + tarEntry("glyphs/../../up.txt", "hostile") +
         tarEntry("../lesson/back.txt", "hostile") + tarEntry("inside.txt", "inside\n") + LessonPack::endMarker());
    const auto lesson = LocalLesson::inFolder(lessonDir().string());
    for (const std::string& name : {std::string("../outside.txt"), std::string("outside.txt"), std::string("etc/passwd"),
                                    absent, absent.substr(1), std::string("../up.txt"), std::string("up.txt"),
                                    std::string("back.txt"), std::string("lesson/back.txt")}) {
        EXPECT_EQ(textOf(*lesson, name), std::nullopt) << name;
        EXPECT_EQ(pictureOf(*lesson, name).problem, LoadProblem::Missing) << name;
    }
    EXPECT_EQ(textOf(*lesson, "inside.txt"), "inside\n");
}

// Whatever lies by the pack's name, the loose files are read as if there
// were none, and a reading that cannot be had ends at once.
TEST_F(LocalLessonTest, BrokenPacksGiveWhatAMissingPackGives) {
    const std::string whole = tarEntry("vocabulary.txt", "packed vocabulary\n") + tarEntry("glyphs/a.gif", kGif);
    std::string badSum = whole;
    badSum[148] ^= 1;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"no pack", [](const fs::path&) {}},
        {"an empty file", [](const fs::path& p) { writeFile(p, ""); }},
        {"an HTML page", [](const fs::path& p) { writeFile(p, "<html><body>Not found</body></html>\n"); }},
        {"a header with a wrong checksum", [&](const fs::path& p) { writeFile(p, badSum); }},
        {"cut in its first entry", [&](const fs::path& p) { writeFile(p, whole.substr(0, 520)); }},
        {"over the cap, though it begins as a pack",
         [&](const fs::path& p) {
             writeFile(p, whole + LessonPack::endMarker());
             fs::resize_file(p, platform::kMaxLessonPackBytes + 1);  // sparse: costs no disk
         }},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "vocabulary.txt"); }},
        {"a FIFO without a writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to nothing", [](const fs::path& p) { fs::create_symlink("nowhere.tar", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pelorintest::TempFolder folder{"pelorin-broken"};
        writeFile(folder / "introduction.txt", "loose introduction\n");
        c.make(folder / platform::kLessonPackFile);
        const auto lesson = LocalLesson::inFolder(folder.string());
        EXPECT_EQ(textOf(*lesson, "introduction.txt"), "loose introduction\n");
        EXPECT_EQ(textOf(*lesson, "vocabulary.txt"), std::nullopt);
        EXPECT_EQ(pictureOf(*lesson, "glyphs/a.gif").problem, LoadProblem::Missing);
    }
}

// As when it is served: a pack cut short keeps the files that came whole
// before the cut, and a packed file over a cap is refused or cut as a loose
// one would be.
TEST_F(LocalLessonTest, APackCutShortKeepsItsWholeFilesAndCapsHold) {
    const std::string first = tarEntry("vocabulary.txt", "packed vocabulary\n");
    const std::string bigPicture(platform::kMaxPictureFileBytes + 1, 'G');
    const std::string second = tarEntry("glyphs/big.gif", bigPicture) + tarEntry("glyphs/a.gif", kGif);
    pack(first + second.substr(0, second.size() - 500));  // inside a.gif's bytes
    const auto lesson = LocalLesson::inFolder(lessonDir().string());
    EXPECT_EQ(textOf(*lesson, "vocabulary.txt"), "packed vocabulary\n");
    EXPECT_EQ(pictureOf(*lesson, "glyphs/big.gif").problem, LoadProblem::FileTooLarge);
    EXPECT_EQ(pictureOf(*lesson, "glyphs/a.gif").problem, LoadProblem::Missing);
}

// The pack is read once, and again when it is replaced or goes, as a
// teacher's pelorin-make writes it anew beside a running tutor.
TEST_F(LocalLessonTest, AReplacedPackIsReadAgain) {
    pack(tarEntry("vocabulary.txt", "first\n") + LessonPack::endMarker());
    const auto lesson = LocalLesson::inFolder(lessonDir().string());
    EXPECT_EQ(textOf(*lesson, "vocabulary.txt"), "first\n");
    const fs::path next = lessonDir() / "next.tar";
    writeFile(next, tarEntry("vocabulary.txt", "second\n") + LessonPack::endMarker());
    fs::rename(next, lessonDir() / platform::kLessonPackFile);
    EXPECT_EQ(textOf(*lesson, "vocabulary.txt"), "second\n");
    fs::remove(lessonDir() / platform::kLessonPackFile);
    EXPECT_EQ(textOf(*lesson, "vocabulary.txt"), std::nullopt);
}

// The stand-alone tutor's own readers: the working directory's pack stands
// in for its missing text files and pictures, read ahead or one by one, and
// a pack that is a link (as the launcher makes for a pack of another name)
// is followed.
TEST_F(LocalLessonTest, TheStandAloneTutorReadsTheWorkingDirectorysPack) {
    writeFile(outer / "pharaohs.tar", tarEntry("vocabulary.txt", "packed vocabulary\n") +
                                          tarEntry("glyphs/a.gif", kGif) + tarEntry("glyphs/b.jpg", kJpeg) +
                                          LessonPack::endMarker());
    fs::create_directories(lessonDir());
    fs::create_symlink(outer / "pharaohs.tar", lessonDir() / platform::kLessonPackFile);
    loose("glyphs/b.jpg", kGif);
    const fs::path before = fs::current_path();
    fs::current_path(lessonDir());
    std::optional<platform::LineReader> text = platform::openContentText(nullptr, "vocabulary.txt");
    std::string line;
    const bool gotLine = text && text->readLine(line);
    std::vector<int> widths;
    {
        std::unique_ptr<platform::ReadAhead> ahead =
            platform::fetchContentImagesAhead(nullptr, {"glyphs/a.gif", "glyphs/b.jpg"});
        for (const char* name : {"glyphs/a.gif", "glyphs/b.jpg", "glyphs/c.gif"}) {
            std::shared_ptr<platform::Image> image = platform::contentImage(nullptr, name);
            image->loadOnThisThread();
            widths.push_back((image->status() & platform::ImageObserver::ALLBITS) ? image->getWidth() : -1);
        }
    }
    fs::current_path(before);
    ASSERT_TRUE(gotLine);
    EXPECT_EQ(line, "packed vocabulary");
    // The loose b.jpg is the GIF: the folder's file, not the pack's JPEG.
    const auto widthOf = [](const std::string& bytes) {
        std::unique_ptr<platform::Surface> s =
            platform::decodeImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return s ? s->width() : -2;
    };
    ASSERT_NE(widthOf(kGif), widthOf(kJpeg)) << "the two pictures must be told apart by their width";
    EXPECT_EQ(widths, (std::vector<int>{widthOf(kGif), widthOf(kGif), -1}));
}

}  // namespace
