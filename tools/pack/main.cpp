// pelorin-pack: packs a lesson folder into one file, lessons.tar beside the
// lesson files, so that a tutor served from a web address fetches the whole
// lesson in one request. The pack holds exactly the files the tutor reads.
//
// Usage: pelorin-pack [--help] [--version] [FOLDER]
// Exit status: 0 when the pack is written (files that could not go in are
// listed), 2 when nothing was written.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/lessonpack.h"
#include "shell/pelorin.h"
#include "tools/pack/lessonfiles.h"

#ifndef PELORIN_VERSION
#define PELORIN_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 2;

const char* const kUsage =
    "Usage: pelorin-pack [--help] [--version] [FOLDER]\n"
    "Packs the lesson folder FOLDER (default: the current folder) into FOLDER/lessons.tar: the files the\n"
    "tutor reads, in one uncompressed tar archive. Served from a web address, the tutor asks for it first\n"
    "and then needs no other request for the lesson. Pack again after every change to the lesson files;\n"
    "pelorin-check warns about a pack that no longer matches them.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "pelorin-pack: %s\n", message.c_str());
    return kExitFailed;
}

int run(int argc, char** argv) {
    std::string folder = ".";
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return kExitWritten;
        }
        if (arg == "--version") {
            std::printf("pelorin-pack %s\n", PELORIN_VERSION);
            return kExitWritten;
        }
        if (arg.starts_with("-") || folderGiven) return fail("unexpected argument " + arg + "\nTry pelorin-pack --help.");
        folder = arg;
        folderGiven = true;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return fail("there is no folder \"" + folder + "\"");
    fs::current_path(folder, ec);
    if (ec) return fail("cannot enter the folder \"" + folder + "\": " + ec.message());
    if (!fs::exists(Pelorin::GLYPH_LIST_FILE, ec) && !fs::exists("vocabulary.txt", ec) &&
        !fs::exists(Pelorin::INTRODUCTION_FILE, ec)) {
        return fail("\"" + folder + "\" holds no lesson (no glyphs/glyphs.txt, introduction.txt or vocabulary.txt)");
    }

    const lessonpack::Packed packed = lessonpack::packLesson();
    for (const lessonpack::LeftOut& out : packed.leftOut) {
        std::fprintf(stderr, "pelorin-pack: left out \"%s\": %s\n", out.name.c_str(), out.reason.c_str());
    }
    if (packed.archive.empty()) return fail(packed.failure);
    std::string error;
    if (!lessonpack::writeAtomically(platform::kLessonPackFile, packed.archive, error)) return fail(error);
    const std::string where = (fs::path(folder) / platform::kLessonPackFile).lexically_normal().string();
    std::printf("Packed %zu files (%zu KB) into %s.\n", packed.files, (packed.archive.size() + 1023) / 1024,
                where.c_str());
    return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(std::string("the pack could not be made: ") + e.what());
    }
}
