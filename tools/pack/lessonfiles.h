#pragma once

// The files of a lesson folder that the tutor reads, packed into one file
// for serving (platform/lessonpack.h), and what a pack beside the files
// says about them. Names are relative to the working directory, which is
// the lesson folder, as they are for the tutor, unless a folder is named.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lessonpack {

// Every file the tutor reads, in the order it reads them: the icon, the
// glyph list, the glyph pictures it names (the first 10,000), the tutor's
// own pictures, the introduction and the drill files. Each name once.
std::vector<std::string> lessonFileNames(const std::string& folder = ".");

// One file the pack leaves out, and why.
struct LeftOut {
    std::string name;
    std::string reason;
};

struct Packed {
    std::string archive;  // the tar archive; empty when it could not be made
    std::size_t files = 0;
    std::vector<LeftOut> leftOut;
    std::string failure;  // why there is no archive
};

// The tar archive of the lesson files that can be packed. Left out: names a
// tutor served from a web address refuses (they leave the folder), files
// that are missing or no regular files, files above the tutor's size cap.
// No archive when the whole would be above what a tutor reads of a pack.
// Each file is dated as the folder dates it, or all at mtime when it is
// given, so that the same files give the same bytes.
Packed packLesson(const std::string& folder = ".", std::optional<long long> mtime = std::nullopt);

// Writes bytes to path beside it first and then puts the whole in place, so
// that a server never sends a half-written pack; false, with error saying
// why, when it cannot.
bool writeAtomically(const std::string& path, const std::string& bytes, std::string& error);

// What is wrong with the pack at packName beside the lesson files: one
// sentence per file that the pack holds otherwise than the folder (missing
// from it, another version, one the folder no longer has), or about the
// pack as a whole; empty when the pack matches.
std::vector<std::string> packMismatches(const std::string& packName);

}  // namespace lessonpack
