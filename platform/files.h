#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Every byte of a lesson folder or a lesson server is outside input, so the
// tutor bounds it before doing any work with it. The largest picture the
// tutor shows is 450 x 400 pixels and the bundled drill files are tens of
// kilobytes; these caps leave teachers ample room and keep a hostile file
// from costing more than a few tens of megabytes.

// A lesson text file (glyph list, introduction, drill file) is read up to
// this many bytes; the lines before the cap are kept.
inline constexpr std::size_t kMaxTextFileBytes = 16u * 1024u * 1024u;
// A picture file larger than this is not read at all.
inline constexpr std::size_t kMaxPictureFileBytes = 16u * 1024u * 1024u;
// What the tutor keeps of a picture is at most kMaxPictureSide a side and
// kMaxPicturePixels (2048 x 2048) in all. A GIF over them fails before any
// pixel memory is allocated; a JPEG over them is decoded at a half, a quarter
// or an eighth of its size, the largest that fits (a phone's photo is larger
// than the caps), and fails only when even an eighth is over them.
inline constexpr int kMaxPictureSide = 4096;
inline constexpr std::int64_t kMaxPicturePixels = 2048 * 2048;
inline constexpr int kMaxJpegReduction = 8;

// Why a lesson file or picture could not be used. The tutor itself only
// needs to know that it failed; the content inspector tells the teacher why.
enum class LoadProblem : std::uint8_t {
    None,
    Missing,          // no file by that name, or a name that is refused
    Unreadable,       // the file exists but cannot be opened or read
    NotRegularFile,   // a folder, FIFO, device or socket
    FileTooLarge,     // more bytes than the cap
    NotGifOrJpeg,     // the bytes start with neither signature
    PictureTooLarge,  // the declared size is over the caps (for a JPEG, even reduced)
    Damaged,          // the decoder gave up, or the data ends early
    OutOfMemory,      // the pixels could not be allocated
    FetchFailed,      // a lesson server did not deliver the file
};

// A short English phrase for the problem, for tools ("not a regular file").
const char* describeProblem(LoadProblem problem);

// Opens path for reading if, and only if, it is a regular file, without ever
// blocking (a FIFO without a writer, a device, a socket). Returns the open
// descriptor, which the caller closes, or -1 with problem set to Missing,
// Unreadable or NotRegularFile. size receives the file's size in bytes.
int openRegularFile(const std::string& path, LoadProblem& problem, std::uint64_t& size);

// Reads the whole regular file at path into bytes. A file of more than
// maxBytes bytes is FileTooLarge and nothing of it is read; a file that grows
// while it is read is cut at maxBytes + 1 bytes and is FileTooLarge too.
// Returns LoadProblem::None on success; bytes is empty on any failure.
LoadProblem readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes);

}  // namespace platform
