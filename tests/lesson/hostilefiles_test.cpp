// Both readers of lesson files meet files no teacher would write on purpose:
// they must come back with what they could read, never crash or hang.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "lesson/introtext.h"
#include "lesson/vocabwords.h"
#include "platform/files.h"
#include "tests/lesson/lessonfiles.h"

namespace {

using lessontest::LessonFolder;
using platform::Dimension;

const Dimension kArea{300, 160};  // capacity 10 rows x 30 columns x 3 / 4 = 225
const Dimension kLetter{10, 16};

// Every query of every word, checking what must hold whatever the file.
void exerciseStore(VocabWords& store, int numGlyphs) {
    ImageTable images;
    for (int i = 0; i < numGlyphs; ++i) images.push_back(lessontest::pictureOfSize(1 + i % 7, 1 + i % 5));
    for (int w = 1; w <= store.getNumStored(); ++w) {
        auto pictures = store.fetchImages(w, images);
        auto places = store.fetchPlaces(w, images);
        ASSERT_EQ(pictures.size(), places.size());
        for (const auto& r : places) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0);
            ASSERT_TRUE(r.x + r.width <= 100 && r.y + r.height <= 100);
        }
        for (int h = 0; h < store.getNumHints(w); ++h) ASSERT_TRUE(store.getHint(w, h).has_value());
        ASSERT_EQ(store.getChoices(w, 4).size(), 4u);
    }
}

// Pages to the end and back to the start; both must end.
void pageThrough(IntroText& intro) {
    intro.getFirstScreen(kArea, kLetter);
    std::size_t forward = 1;
    while (intro.hasMoreText()) {
        intro.getNextScreen(kArea, kLetter);
        ASSERT_LE(++forward, intro.lines().size());
    }
    std::size_t back = 0;
    while (intro.hasPreviousText()) {
        intro.getPrevScreen(kArea, kLetter);
        ASSERT_LE(++back, intro.lines().size());
    }
}

class HostileFiles : public LessonFolder {};

TEST_F(HostileFiles, NamesThatCannotBeReadGiveEmptyStores) {
    lessontest::fs::create_directory(dir_ / "adir");
    write("gone.txt", "W:here a moment\nL:here a moment\n");
    lessontest::fs::remove(dir_ / "gone.txt");
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    lessontest::fs::create_symlink("/dev/zero", dir_ / "zero");
    const std::string names[] = {
        "missing.txt",                  // never there
        "gone.txt",                     // vanished before reading
        "adir",                         // a folder by the name (root may read anything else)
        "",                             // no name
        (dir_ / "adir").string(),       // absolute, and a folder
        std::string("x\0y", 3),         // a NUL in the name
        "pipe",                         // would wait for a writer for ever
        "zero",                         // would never end
    };
    for (const std::string& name : names) {
        EXPECT_EQ(VocabWords(name, 5).getNumStored(), 0) << "'" << name << "'";
        IntroText intro(name);
        EXPECT_TRUE(intro.lines().empty()) << "'" << name << "'";
        EXPECT_EQ(intro.getFirstScreen(kArea, kLetter), "");
        EXPECT_FALSE(intro.hasMoreText());
        EXPECT_FALSE(intro.hasPreviousText());
    }
}

TEST_F(HostileFiles, NamesAreUsedAsWrittenEvenOutsideTheFolder) {
    // Beside the working directory, named after it so parallel runs do not meet.
    const std::string outside = "../" + dir_.path().filename().string() + "-outside.txt";
    write(outside, "W:outside\nL:outside\n");
    for (const std::string& name : {outside, (dir_ / outside).lexically_normal().string()}) {
        EXPECT_EQ(VocabWords(name, 5).getNumStored(), 1) << name;
        EXPECT_EQ(IntroText(name).lines().size(), 1u) << name;
    }
    lessontest::fs::remove(dir_ / outside);
}

TEST_F(HostileFiles, EmptyFile) {
    write("empty.txt", "");
    VocabWords store("empty.txt", 5);
    EXPECT_EQ(store.getNumStored(), 0);
    EXPECT_TRUE(store.fetchImages(1, {}).empty());
    EXPECT_TRUE(store.fetchPlaces(1, {}).empty());
    EXPECT_EQ(store.getDefinition(1), std::nullopt);
    EXPECT_EQ(store.getNumHints(1), 0);
    IntroText intro("empty.txt");
    EXPECT_EQ(intro.getFirstScreen(kArea, kLetter), "");
    EXPECT_FALSE(intro.hasMoreText());
}

TEST_F(HostileFiles, LineEndingsOfEveryKind) {
    const std::string drill[] = {
        "W:a\rH:h\rB:1:0:0:100:100\rW:b",
        "W:a\r\nH:h\r\nB:1:0:0:100:100\r\nW:b\r\n",
        "W:a\nH:h\r\nB:1:0:0:100:100\rW:b\n",
    };
    for (const std::string& bytes : drill) {
        write("drill.txt", bytes);
        VocabWords store("drill.txt", 1);
        ASSERT_EQ(store.getNumStored(), 2);
        EXPECT_EQ(store.getDefinition(1), "a");
        EXPECT_EQ(store.getHint(1, 0), "h");
        EXPECT_EQ(store.fetchPlaces(1, {lessontest::pictureOfSize(40, 50)}),
                  (std::vector<platform::Rectangle>{{40, 0, 18, 100}}));
        EXPECT_EQ(store.getDefinition(2), "b");
    }
    const std::string intro[] = {"L:a\rB\rL:b", "L:a\r\nB\r\nL:b\r\n", "L:a\rB\r\nL:b\n"};
    for (const std::string& bytes : intro) {
        write("intro.txt", bytes);
        IntroText text("intro.txt");
        EXPECT_EQ(text.getFirstScreen(kArea, kLetter), "a\nb");
    }
}

TEST_F(HostileFiles, BinaryFile) {
    std::mt19937 bytes(42);
    std::string junk;
    for (int i = 0; i < 1 << 20; ++i) junk += char(bytes() & 0xFF);
    // Mix in the bytes the readers look for, so some records get made.
    for (std::size_t i = 0; i < junk.size(); i += 37) junk[i] = ":WHBL1\n"[i % 7];
    write("junk.txt", junk);
    VocabWords store("junk.txt", 3);
    exerciseStore(store, 3);
    IntroText intro("junk.txt");
    pageThrough(intro);
}

TEST_F(HostileFiles, FiftyMegabytesOnOneLineAreReadUpToTheCap) {
    const std::size_t size = 50u << 20;
    const std::size_t kept = platform::kMaxTextFileBytes;
    std::string text(size, 'x');
    text[0] = 'W';
    text[1] = ':';
    write("drill.txt", text);
    text[0] = 'L';
    write("intro.txt", text);

    VocabWords store("drill.txt", 0);
    ASSERT_EQ(store.getNumStored(), 1);
    EXPECT_EQ(store.getDefinition(1)->size(), kept - 2);
    EXPECT_EQ(store.getChoices(1, 4).size(), 4u);

    IntroText intro("intro.txt");
    std::string screen = intro.getFirstScreen(kArea, kLetter);
    EXPECT_EQ(screen.size(), kept - 2) << "a line longer than the capacity fills a screen by itself";
    EXPECT_FALSE(intro.hasMoreText());
}

TEST_F(HostileFiles, AMillionShortLines) {
    std::string drill, intro;
    for (int i = 0; i < 1000000; ++i) {
        drill += i % 4 == 0 ? "W:w" : i % 4 == 1 ? "H:h" : i % 4 == 2 ? "B:1:0:0:100:100" : "note";
        drill += '\n';
        intro += i % 10 == 9 ? "B\n" : "L:x\n";
    }
    write("drill.txt", drill);
    write("intro.txt", intro);

    VocabWords store("drill.txt", 1);
    ASSERT_EQ(store.getNumStored(), 250000);
    std::vector<bool> seen(250001, false);
    for (int i = 0; i < 250000; ++i) {
        int w = store.getNewWord();
        ASSERT_TRUE(w >= 1 && w <= 250000 && !seen[std::size_t(w)]);
        seen[std::size_t(w)] = true;
    }
    EXPECT_EQ(store.fetchPlaces(250000, {lessontest::pictureOfSize(40, 50)}).size(), 1u);

    IntroText text("intro.txt");
    ASSERT_EQ(text.lines().size(), 1000000u);
    pageThrough(text);
}

}  // namespace
