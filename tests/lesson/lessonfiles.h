#pragma once

// Shared pieces of the lesson tests: a private working folder per test (the
// readers only open names inside the working directory) and pictures of a
// known size for the glyph table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "korvane/loadimage.h"
#include "lesson/vocabwords.h"
#include "platform/image.h"
#include "tests/support/tempfolder.h"

namespace lessontest {

namespace fs = std::filesystem;

// Replaces the file by a new one: rewriting a file in place makes ext4 flush
// it to disk on close, which slows the tests to the disk's pace.
inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::remove(path, ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs each test in a fresh temporary folder as the working directory.
class LessonFolder : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override { fs::current_path(saved_); }
    void write(const std::string& name, const std::string& bytes) { writeFile(dir_ / name, bytes); }

    fs::path saved_;
    pelorintest::TempFolder dir_{"pelorin-lesson"};
};

// A picture that is complete at once with the given size.
inline std::shared_ptr<korvane::LoadImage> pictureOfSize(int width, int height) {
    return std::make_shared<korvane::LoadImage>(platform::Image::fromSurface(platform::Surface(width, height)));
}

// A picture whose size never becomes known (its source fails).
inline std::shared_ptr<korvane::LoadImage> pictureWithoutSize() {
    return std::make_shared<korvane::LoadImage>(platform::Image::fromSource(
        "unknown", [](std::vector<std::uint8_t>&) { return platform::LoadProblem::Missing; }));
}

}  // namespace lessontest
