#include "platform/textinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string_view>

namespace platform {

void LineReader::FileCloser::operator()(std::FILE* f) const {
    if (f != nullptr) {
        std::fclose(f);
    }
}

LineReader::LineReader(std::string bytes) : buffer_(std::move(bytes)) {}

LineReader::LineReader(std::unique_ptr<std::FILE, FileCloser> file, std::size_t chunkSize)
    : file_(std::move(file)), chunkSize_(chunkSize == 0 ? 1 : chunkSize) {}

std::optional<LineReader> LineReader::openFile(const std::string& path, std::size_t chunkSize) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // Non-blocking so that a FIFO without a writer cannot hang the open; the
    // descriptor is then checked to be a regular file before anything is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    return LineReader(std::unique_ptr<std::FILE, FileCloser>(f), chunkSize);
}

// Replaces the consumed buffer with the next chunk of the file; false when
// nothing more can be had (end of file, read error or no file at all).
bool LineReader::refill() {
    buffer_.clear();
    pos_ = 0;
    if (!file_) {
        return false;
    }
    try {
        buffer_.resize(chunkSize_);
    } catch (const std::bad_alloc&) {
        file_.reset();
        return false;
    }
    std::size_t got = std::fread(buffer_.data(), 1, chunkSize_, file_.get());
    buffer_.resize(got);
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

std::optional<LineReader> openLocalText(const std::string& name) {
    if (!isConfinedRelativeName(name)) {
        return std::nullopt;
    }
    return LineReader::openFile(name);
}

}  // namespace platform
