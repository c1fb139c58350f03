#include "platform/textinput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using platform::LineReader;
using platform::LoadProblem;

namespace {

std::vector<std::string> readAll(LineReader& reader) {
    std::vector<std::string> lines;
    std::string line = "stale";
    while (reader.readLine(line)) {
        lines.push_back(line);
    }
    EXPECT_FALSE(reader.readLine(line)) << "the end must stay the end";
    return lines;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder per test, removed afterwards.
class ScratchDir : public ::testing::Test {
protected:
    pelorintest::TempFolder dir_{"pelorin-text"};
};

struct LineCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
};

const std::vector<LineCase> kLineCases = {
    {"lf", "a\nb\n", {"a", "b"}},
    {"cr", "a\rb\r", {"a", "b"}},
    {"crlf", "a\r\nb\r\n", {"a", "b"}},
    {"mixed", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
    {"lf then cr is two endings", "a\n\rb", {"a", "", "b"}},
    {"cr cr lf is two endings", "a\r\r\nb", {"a", "", "b"}},
    {"blank lines kept", "\n\na\n\n", {"", "", "a", ""}},
    {"cr at the very end", "a\r", {"a"}},
    {"no final line ending", "a\nlast", {"a", "last"}},
    {"empty stream", "", {}},
    {"only a line ending", "\r\n", {""}},
    {"bytes above 0x7f and nul kept", std::string("\xE9t\xE9\x80\xFF\n\x01x\0y\n", 11),
     {"\xE9t\xE9\x80\xFF", std::string("\x01x\0y", 4)}},
};

class LineEndings : public ScratchDir {};

TEST_F(LineEndings, FromMemory) {
    for (const LineCase& c : kLineCases) {
        LineReader reader(c.bytes);
        EXPECT_EQ(readAll(reader), c.lines) << c.label;
    }
}

// Small chunks put every line ending of the table on a chunk boundary somewhere.
TEST_F(LineEndings, FromFileInAnyChunkSize) {
    for (const LineCase& c : kLineCases) {
        fs::path path = dir_ / "lines.txt";
        writeFile(path, c.bytes);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, LineReader::kDefaultChunk}) {
            std::optional<LineReader> reader = LineReader::openFile(path.string(), chunk);
            ASSERT_TRUE(reader.has_value()) << c.label;
            EXPECT_EQ(readAll(*reader), c.lines) << c.label << ", chunk " << chunk;
        }
    }
}

// The CR is the last byte of the first default-sized chunk and its LF the
// first byte of the next: still one line ending.
TEST_F(LineEndings, CrLfAcrossDefaultChunks) {
    const std::string first(LineReader::kDefaultChunk - 1, 'x');
    const std::string second(LineReader::kDefaultChunk + 10, 'y');
    fs::path path = dir_ / "big.txt";
    writeFile(path, first + "\r\n" + second + "\r\ntail");
    ASSERT_GT(fs::file_size(path), 2 * LineReader::kDefaultChunk);

    std::optional<LineReader> reader = LineReader::openFile(path.string());
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(readAll(*reader), (std::vector<std::string>{first, second, "tail"}));
}

// openLocalText works relative to the working directory, so these tests
// move into a folder of their own and back.
class LocalText : public ScratchDir {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        fs::create_directories(dir_ / "root" / "sub" / "deeper");
        writeFile(dir_ / "outside.txt", "outside\n");
        writeFile(dir_ / "root" / "top.txt", "top\n");
        writeFile(dir_ / "root" / "sub" / "inner.txt", "inner\n");
        writeFile(dir_ / "root" / "a b.txt", "blank\n");
        writeFile(dir_ / "root" / "caf\xE9.txt", "latin\n");
        writeFile(dir_ / "root" / "..dots", "dots\n");
        ASSERT_EQ(::mkfifo((dir_ / "root" / "pipe").c_str(), 0600), 0);
        fs::current_path(dir_ / "root");
    }
    void TearDown() override { fs::current_path(old_); }
    fs::path old_;
};

TEST_F(LocalText, OpensNamesExactlyAsWritten) {
    // A pack may share files with a neighbouring folder, so names that leave
    // the working directory are used as they stand, like any other.
    struct Case {
        std::string name;
        std::string firstLine;
    };
    const std::vector<Case> cases = {
        {"top.txt", "top"},
        {"sub/inner.txt", "inner"},
        {"sub/../top.txt", "top"},
        {"./sub/./inner.txt", "inner"},
        {"a b.txt", "blank"},
        {"caf\xE9.txt", "latin"},
        {"..dots", "dots"},
        {"../outside.txt", "outside"},
        {"sub/../../outside.txt", "outside"},
        {"../root/top.txt", "top"},
        {(dir_ / "outside.txt").string(), "outside"},
    };
    for (const Case& c : cases) {
        std::optional<LineReader> reader = platform::openLocalText(c.name);
        ASSERT_TRUE(reader.has_value()) << c.name;
        std::string line;
        ASSERT_TRUE(reader->readLine(line)) << c.name;
        EXPECT_EQ(line, c.firstLine) << c.name;
    }
}

TEST_F(LocalText, RefusesWhatCannotBeOpenedAndSaysWhy) {
    ASSERT_EQ(::symlink("/dev/zero", "zero"), 0);
    writeFile(dir_ / "root" / "locked.txt", "secret\n");
    fs::permissions(dir_ / "root" / "locked.txt", fs::perms::none);
    const bool root = ::geteuid() == 0;  // root reads any file
    struct Case {
        std::string name;
        LoadProblem problem;
    };
    const std::vector<Case> cases = {
        {"", LoadProblem::Missing},
        {std::string("top.txt\0.gif", 12), LoadProblem::Missing},
        {"missing.txt", LoadProblem::Missing},
        {" top.txt", LoadProblem::Missing},
        {"TOP.TXT", LoadProblem::Missing},
        {"top.txt/", LoadProblem::Missing},
        {"sub", LoadProblem::NotRegularFile},
        {"sub/", LoadProblem::NotRegularFile},
        {".", LoadProblem::NotRegularFile},
        {"pipe", LoadProblem::NotRegularFile},  // must not wait for a writer
        {"zero", LoadProblem::NotRegularFile},  // a device is never read
        {"locked.txt", root ? LoadProblem::None : LoadProblem::Unreadable},
    };
    for (const Case& c : cases) {
        LoadProblem problem = LoadProblem::None;
        std::optional<LineReader> reader = platform::openLocalText(c.name, &problem);
        EXPECT_EQ(reader.has_value(), c.problem == LoadProblem::None) << '"' << c.name << '"';
        EXPECT_EQ(problem, c.problem) << '"' << c.name << '"';
    }
}

TEST_F(LocalText, ReadsUpToTheByteCapAndKeepsTheLinesBeforeIt) {
    writeFile(dir_ / "root" / "long.txt", "one\ntwo\nthree\nfour\n");
    struct Case {
        std::size_t cap;
        std::vector<std::string> lines;
        bool hitLimit;
    };
    const std::vector<Case> cases = {
        {8, {"one", "two"}, true},            // the cap falls right after a line ending
        {10, {"one", "two", "th"}, true},     // the line the cap cuts is kept as far as it goes
        {19, {"one", "two", "three", "four"}, false},  // the whole file, exactly
        {100, {"one", "two", "three", "four"}, false},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : {std::size_t(1), std::size_t(3), LineReader::kDefaultChunk}) {
            std::optional<LineReader> reader = LineReader::openFile("long.txt", chunk, c.cap);
            ASSERT_TRUE(reader.has_value());
            EXPECT_EQ(readAll(*reader), c.lines) << "cap " << c.cap << ", chunk " << chunk;
            EXPECT_EQ(reader->hitLimit(), c.hitLimit) << "cap " << c.cap << ", chunk " << chunk;
        }
    }
}

}  // namespace
