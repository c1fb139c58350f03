#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace platform {

const char* describeProblem(LoadProblem problem) {
    switch (problem) {
        case LoadProblem::None: return "no problem";
        case LoadProblem::Missing: return "no such file";
        case LoadProblem::Unreadable: return "unreadable";
        case LoadProblem::NotRegularFile: return "not a regular file";
        case LoadProblem::FileTooLarge: return "too large";
        case LoadProblem::NotGifOrJpeg: return "not a GIF or JPEG picture";
        case LoadProblem::PictureTooLarge: return "picture too large";
        case LoadProblem::Damaged: return "damaged";
        case LoadProblem::OutOfMemory: return "out of memory";
        case LoadProblem::FetchFailed: return "not delivered by the server";
    }
    return "unknown problem";
}

int openRegularFile(const std::string& path, LoadProblem& problem, std::uint64_t& size) {
    size = 0;
    if (path.empty() || path.find('\0') != std::string::npos) {
        problem = LoadProblem::Missing;
        return -1;
    }
    // Non-blocking, so that opening a FIFO without a writer returns at once;
    // the descriptor is checked to be a regular file before anything is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
                      ? LoadProblem::Missing
                  : errno == ENXIO ? LoadProblem::NotRegularFile  // a socket, or a FIFO on some systems
                                   : LoadProblem::Unreadable;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        problem = LoadProblem::Unreadable;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        problem = LoadProblem::NotRegularFile;
        return -1;
    }
    // O_NONBLOCK stays: it changes nothing for a regular file, and a lesson's
    // few hundred pictures would pay two more system calls each to clear it.
    size = std::uint64_t(st.st_size);
    problem = LoadProblem::None;
    return fd;
}

LoadProblem readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    LoadProblem problem = LoadProblem::None;
    std::uint64_t size = 0;
    int fd = openRegularFile(path, problem, size);
    if (fd < 0) return problem;
    if (size > maxBytes) {
        ::close(fd);
        return LoadProblem::FileTooLarge;
    }
    try {
        // The size may have changed since fstat: read until the end of the
        // file, but never more than one byte past the cap. The one byte more
        // than fstat said is room for the read that finds the end, so a file
        // that kept its size needs no larger buffer.
        bytes.resize(std::size_t(size) + 1);
        std::size_t got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (got > maxBytes) break;
                bytes.resize(std::min(maxBytes + 1, got + 64 * 1024));
            }
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = LoadProblem::Unreadable;
                break;
            }
            if (n == 0) break;
            got += std::size_t(n);
        }
        bytes.resize(got);
        if (problem == LoadProblem::None && got > maxBytes) problem = LoadProblem::FileTooLarge;
    } catch (const std::bad_alloc&) {
        problem = LoadProblem::OutOfMemory;
    }
    ::close(fd);
    if (problem != LoadProblem::None) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return problem;
}

}  // namespace platform
