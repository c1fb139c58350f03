#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace platform {

// Reads 8-bit text line by line, one byte per character. A line ends at LF,
// CR or CR LF; the end of the stream ends the last line, and nothing after a
// final line ending counts as a further line. A read error ends the stream
// quietly: what was read before it is still delivered.
class LineReader {
public:
    static constexpr std::size_t kDefaultChunk = 64 * 1024;

    // Reads from bytes already in memory (a fetched body, a test fixture).
    explicit LineReader(std::string bytes);

    // Streams a regular file in chunks of chunkSize bytes, reading at most
    // maxBytes of it (the lines before the cap are delivered, the line the
    // cap cuts included); nullopt when the path cannot be opened or is not a
    // regular file, with the reason in problem when it is given. Opening
    // never blocks, not even on a FIFO.
    static std::optional<LineReader> openFile(const std::string& path, std::size_t chunkSize = kDefaultChunk,
                                              std::size_t maxBytes = kMaxTextFileBytes,
                                              LoadProblem* problem = nullptr);

    LineReader(LineReader&&) noexcept = default;
    LineReader& operator=(LineReader&&) noexcept = default;

    // Puts the next line, without its ending, into out; false at the end.
    bool readLine(std::string& out);

    // True once reading stopped at the byte cap with more of the file left.
    bool hitLimit() const { return hitLimit_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const;
    };

    LineReader(std::unique_ptr<std::FILE, FileCloser> file, std::size_t chunkSize, std::size_t maxBytes);
    bool refill();

    std::string buffer_;
    std::size_t pos_ = 0;
    std::unique_ptr<std::FILE, FileCloser> file_;  // null once the stream is used up
    std::size_t chunkSize_ = kDefaultChunk;
    std::size_t bytesLeft_ = 0;  // how much more of the file may be read
    bool hitLimit_ = false;
    bool skipLineFeed_ = false;  // the last line ended at a CR; a LF right after belongs to it
};

// Opens a lesson text file by its name relative to the working directory,
// the name used exactly as written with '/' between folders, so a pack may
// share files with a neighbouring folder ("../shared/A1.gif") or name an
// absolute path. Only regular files are opened, never blocking, and at most
// kMaxTextFileBytes of them are read. nullopt, with the reason in problem
// when it is given, for empty names, names holding a NUL byte and files that
// cannot be opened.
std::optional<LineReader> openLocalText(const std::string& name, LoadProblem* problem = nullptr);

// True when name stays inside the folder it is taken relative to: relative,
// without a NUL byte, and with no ".." segment that climbs above the start.
// Hosted lessons keep their names under their base this way.
bool isConfinedRelativeName(const std::string& name);

}  // namespace platform
