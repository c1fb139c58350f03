#include "platform/lessonpack.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tarfile.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using platform::LessonPack;
using pelorintest::tarEntry;

namespace {

std::map<std::string, std::string> filesOf(const LessonPack& pack) {
    std::map<std::string, std::string> files;
    for (const LessonPack::File& f : pack.files()) files[f.name] = std::string(pack.contents(f));
    return files;
}

const std::string kEnd = LessonPack::endMarker();
const std::string kLongName =  // too long for the name field alone
    "glyphs/" + std::string(70, 'd') + "/" + std::string(60, 'a') + ".gif";

std::string paxRecord(const std::string& key, const std::string& value) {
    // The length counts itself: find the fixed point.
    std::string body = " " + key + "=" + value + "\n";
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length) ++length;
    return std::to_string(length) + body;
}

// Archives as a teacher's tools or a hostile server may send them, and the
// files the tutor takes from each.
TEST(LessonPack, ReadsRegularFilesAndPassesOverTheRest) {
    std::string badChecksum = tarEntry("late.txt", "late");
    badChecksum[148] = '7';
    struct Case {
        const char* what;
        std::string archive;
        std::map<std::string, std::string> files;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"plain files in order", tarEntry("introduction.txt", "intro") + tarEntry("glyphs/a1.gif", "GIF") + kEnd,
         {{"introduction.txt", "intro"}, {"glyphs/a1.gif", "GIF"}}, true},
        {"an empty file and an empty archive's end",
         tarEntry("empty.txt", "") + kEnd, {{"empty.txt", ""}}, true},
        {"nothing but the end marker", kEnd, {}, true},
        {"leading ./ and folder entries as tar -C dir . writes them",
         tarEntry("./", "", '5') + tarEntry("./glyphs/", "", '5') + tarEntry("./glyphs/a1.gif", "GIF") + kEnd,
         {{"glyphs/a1.gif", "GIF"}}, true},
        {"links, devices and FIFOs are no files",
         tarEntry("sym.txt", "", '2') + tarEntry("hard.txt", "", '1') + tarEntry("dev", "", '3') +
             tarEntry("fifo", "", '6') + tarEntry("real.txt", "real") + kEnd,
         {{"real.txt", "real"}}, true},
        {"a later entry of a name replaces the earlier",
         tarEntry("vocabulary.txt", "old") + tarEntry("./vocabulary.txt", "new") + kEnd,
         {{"vocabulary.txt", "new"}}, true},
        {"names kept as written, for the caller to confine",
         tarEntry("../outside.txt", "x") + tarEntry("/etc/passwd", "y") + kEnd,
         {{"../outside.txt", "x"}, {"/etc/passwd", "y"}}, true},
        {"a long name in the ustar prefix",
         LessonPack::fileHeader(kLongName, 3, 0).value() + std::string("GIF") + std::string(509, '\0') + kEnd,
         {{kLongName, "GIF"}}, true},
        {"a GNU long name names the next entry only",
         tarEntry("././@LongLink", kLongName + '\0', 'L') + tarEntry("short", "GIF") + tarEntry("next.txt", "n") + kEnd,
         {{kLongName, "GIF"}, {"next.txt", "n"}}, true},
        {"a pax path names the next entry",
         tarEntry("PaxHeaders/x", paxRecord("mtime", "1") + paxRecord("path", kLongName), 'x') +
             tarEntry("short", "GIF") + kEnd,
         {{kLongName, "GIF"}}, true},
        {"an entry cut short: the whole ones before it stay",
         tarEntry("one.txt", "one") + tarEntry("two.txt", std::string(2000, 'x')).substr(0, 1000),
         {{"one.txt", "one"}}, false},
        {"cut at an entry's boundary, no end marker", tarEntry("one.txt", "one"), {{"one.txt", "one"}}, false},
        {"a broken header ends the reading", tarEntry("one.txt", "one") + badChecksum + kEnd,
         {{"one.txt", "one"}}, false},
        {"a size far past the bytes at hand",
         [] {
             std::string h = tarEntry("huge.gif", "");
             h.replace(124, 12, "77777777777");
             pelorintest::resum(h);
             return tarEntry("one.txt", "one") + h + kEnd;
         }(),
         {{"one.txt", "one"}}, false},
    };
    for (const Case& c : cases) {
        std::optional<LessonPack> pack = LessonPack::read(c.archive);
        ASSERT_TRUE(pack.has_value()) << c.what;
        EXPECT_EQ(filesOf(*pack), c.files) << c.what;
        EXPECT_EQ(pack->complete(), c.complete) << c.what;
    }
}

TEST(LessonPack, BytesThatAreNoArchiveAreNoPack) {
    std::string badFirst = tarEntry("a.txt", "a") + kEnd;
    badFirst[0] = 'b';  // checksum no longer matches
    const std::vector<std::string> cases = {
        "",
        "<!DOCTYPE html><html><body>Not found</body></html>" + std::string(600, ' '),
        std::string(511, '\0'),
        badFirst,
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(LessonPack::read(bytes).has_value()) << bytes.substr(0, 20);
}

TEST(LessonPack, KeepsAtMostItsCountOfFiles) {
    std::string archive;
    const std::size_t count = platform::kMaxLessonPackEntries + 50;
    archive.reserve(count * 512 + kEnd.size());
    for (std::size_t i = 0; i < count; ++i) archive += tarEntry("f" + std::to_string(i), "");
    archive += kEnd;
    std::optional<LessonPack> pack = LessonPack::read(std::move(archive));
    ASSERT_TRUE(pack.has_value());
    EXPECT_EQ(pack->files().size(), platform::kMaxLessonPackEntries);
    EXPECT_EQ(pack->files().back().name, "f" + std::to_string(platform::kMaxLessonPackEntries - 1));
    EXPECT_FALSE(pack->complete());
}

TEST(LessonPack, HeaderRefusesNamesUstarCannotHold) {
    EXPECT_FALSE(LessonPack::fileHeader(std::string(101, 'a'), 1, 0).has_value());  // no '/' to split at
    EXPECT_FALSE(LessonPack::fileHeader(std::string(160, 'a') + "/b.gif", 1, 0).has_value());
    EXPECT_FALSE(LessonPack::fileHeader("a/" + std::string(101, 'b'), 1, 0).has_value());
    EXPECT_FALSE(LessonPack::fileHeader("", 1, 0).has_value());
    EXPECT_TRUE(LessonPack::fileHeader(std::string(150, 'a') + "/" + std::string(100, 'b'), 1, 0).has_value());
}

// What the tutor writes, the system's tar reads back, and what GNU tar writes
// (long names, "./" and folder entries, a link), the tutor reads.
TEST(LessonPack, AgreesWithTheSystemsTar) {
    const pelorintest::TempFolder folder("pelorin-pack");
    const fs::path& dir = folder.path();
    const std::map<std::string, std::string> files = {
        {"introduction.txt", "Welcome\n"},
        {"glyphs/A1.gif", std::string("GIF89a\0\x01", 8)},
        {kLongName, "long"},
        {"glyphs/\xe9t\xe9.gif", "latin-1 name"},
    };

    std::string ours;
    for (const auto& [name, data] : files) ASSERT_TRUE(LessonPack::appendFile(ours, name, data, 1700000000)) << name;
    ours += kEnd;
    std::ofstream(dir / "ours.tar", std::ios::binary) << ours;
    fs::create_directories(dir / "out");
    ASSERT_EQ(std::system(("tar -xf '" + (dir / "ours.tar").string() + "' -C '" + (dir / "out").string() + "'").c_str()),
              0);
    for (const auto& [name, data] : files) {
        std::ifstream in(dir / "out" / name, std::ios::binary);
        std::ostringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), data) << name;
    }
    fs::create_symlink("introduction.txt", dir / "out" / "link.txt");

    ASSERT_EQ(std::system(("tar --format=gnu -cf '" + (dir / "gnu.tar").string() + "' -C '" + (dir / "out").string() +
                           "' .")
                              .c_str()),
              0);
    std::ifstream in(dir / "gnu.tar", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::optional<LessonPack> pack = LessonPack::read(bytes.str());
    ASSERT_TRUE(pack.has_value());
    EXPECT_EQ(filesOf(*pack), files);
    EXPECT_TRUE(pack->complete());
}

}  // namespace
