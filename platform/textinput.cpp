#include "platform/textinput.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <string_view>

namespace platform {

void LineReader::FileCloser::operator()(std::FILE* f) const {
    if (f != nullptr) {
        std::fclose(f);
    }
}

LineReader::LineReader(std::string bytes) : buffer_(std::move(bytes)) {}

LineReader::LineReader(std::unique_ptr<std::FILE, FileCloser> file, std::size_t chunkSize, std::size_t maxBytes)
    : file_(std::move(file)), chunkSize_(chunkSize == 0 ? 1 : chunkSize), bytesLeft_(maxBytes) {}

std::optional<LineReader> LineReader::openFile(const std::string& path, std::size_t chunkSize, std::size_t maxBytes,
                                               LoadProblem* problem) {
    LoadProblem why = LoadProblem::None;
    std::uint64_t size = 0;
    int fd = openRegularFile(path, why, size);
    if (fd >= 0) {
        if (std::FILE* f = ::fdopen(fd, "rb")) {
            if (problem != nullptr) *problem = LoadProblem::None;
            return LineReader(std::unique_ptr<std::FILE, FileCloser>(f), chunkSize, maxBytes);
        }
        ::close(fd);
        why = LoadProblem::Unreadable;
    }
    if (problem != nullptr) *problem = why;
    return std::nullopt;
}

// Replaces the consumed buffer with the next chunk of the file; false when
// nothing more can be had (end of file, read error or no file at all).
bool LineReader::refill() {
    buffer_.clear();
    pos_ = 0;
    if (!file_) {
        return false;
    }
    if (bytesLeft_ == 0) {
        // At the cap: one more byte tells a file that ends here from one
        // that goes on.
        char probe;
        hitLimit_ = std::fread(&probe, 1, 1, file_.get()) == 1;
        file_.reset();
        return false;
    }
    std::size_t want = std::min(chunkSize_, bytesLeft_);
    try {
        buffer_.resize(want);
    } catch (const std::bad_alloc&) {
        file_.reset();
        return false;
    }
    std::size_t got = std::fread(buffer_.data(), 1, want, file_.get());
    buffer_.resize(got);
    bytesLeft_ -= got;
    if (got == 0) {
        file_.reset();
        return false;
    }
    return true;
}

bool LineReader::readLine(std::string& out) {
    out.clear();
    bool any = false;  // a byte of this line has been seen, or its ending
    for (;;) {
        if (pos_ >= buffer_.size() && !refill()) {
            return any;
        }
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (buffer_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const char* start = buffer_.data() + pos_;
        std::size_t left = buffer_.size() - pos_;
        std::size_t n = 0;
        while (n < left && start[n] != '\n' && start[n] != '\r') {
            ++n;
        }
        out.append(start, n);
        if (n < left) {
            skipLineFeed_ = start[n] == '\r';
            pos_ += n + 1;
            return true;
        }
        pos_ = buffer_.size();
        any = any || n > 0;
    }
}

bool isConfinedRelativeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) {
        return false;
    }
    // Depth below the starting folder, segment by segment; it may never go
    // below zero, even if a later segment would come back in.
    long depth = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string_view segment(name.data() + start, end - start);
        if (segment == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

std::optional<LineReader> openLocalText(const std::string& name, LoadProblem* problem) {
    return LineReader::openFile(name, LineReader::kDefaultChunk, kMaxTextFileBytes, problem);
}

}  // namespace platform
