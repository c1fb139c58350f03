#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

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

    // Streams a regular file in chunks of chunkSize bytes; nullopt when the
    // path cannot be opened or is not a regular file. The path is used as
    // given: callers that take names from outside use openLocalText.
    static std::optional<LineReader> openFile(const std::string& path,
                                              std::size_t chunkSize = kDefaultChunk);

    LineReader(LineReader&&) noexcept = default;
    LineReader& operator=(LineReader&&) noexcept = default;

    // Puts the next line, without its ending, into out; false at the end.
    bool readLine(std::string& out);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const;
    };

    LineReader(std::unique_ptr<std::FILE, FileCloser> file, std::size_t chunkSize);
    bool refill();

    std::string buffer_;
    std::size_t pos_ = 0;
    std::unique_ptr<std::FILE, FileCloser> file_;  // null once the stream is used up
    std::size_t chunkSize_ = kDefaultChunk;
    bool skipLineFeed_ = false;  // the last line ended at a CR; a LF right after belongs to it
};

// Opens a text file named relative to the working directory, the name used
// exactly as written with '/' between folders. Names that could reach outside
// the working directory are treated like files that do not exist: empty
// names, names with a NUL byte, absolute paths and names whose ".." segments
// climb above the starting folder. Directories and other non-regular files
// cannot be opened either.
std::optional<LineReader> openLocalText(const std::string& name);

// True when name stays inside the folder it is taken relative to (the check
// openLocalText makes before opening).
bool isConfinedRelativeName(const std::string& name);

}  // namespace platform
