#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A lesson folder in one file, so that a hosted tutor asks for one file
// instead of hundreds: in a browser every request costs milliseconds however
// small the file. The format is an uncompressed tar archive (POSIX ustar, as
// `tar -cf` writes it, GNU and pax long names included), which teachers can
// open and make with ordinary tools; web servers compress it in transit.
//
// The archive is outside input like every lesson file. Only regular files
// are taken (folders, links, devices and the like are passed over), names
// lose a leading "./" and are otherwise kept as written (the caller confines
// them, as it confines every lesson file name), and a later entry of the same
// name replaces an earlier one, as when the archive is unpacked. Reading
// stops at the end marker, at a header that is not a tar header, at an entry
// that runs past the bytes at hand (an archive whose transfer broke off keeps
// the files that arrived whole), or after kMaxLessonPackEntries files.
inline constexpr const char* kLessonPackFile = "lessons.tar";
// A pack is read up to this many bytes: far above a lesson folder of ten
// thousand small pictures (the bundled pack is under 3 MB).
inline constexpr std::size_t kMaxLessonPackBytes = 64u * 1024u * 1024u;
// Files kept from one pack: the tutor reads at most 10,000 glyph pictures
// and a few dozen files of its own.
inline constexpr std::size_t kMaxLessonPackEntries = 20000;

class LessonPack {
public:
    struct File {
        std::string name;
        std::size_t offset = 0;  // into bytes()
        std::size_t size = 0;
    };

    // The files of the archive in bytes; nullopt when bytes do not begin
    // with a tar header (an HTML error page sent with status 200, say).
    static std::optional<LessonPack> read(std::string bytes);
    // Whether bytes can be the beginning of one: their first 512 bytes are a
    // tar header (its checksum right) or a zero block (an empty archive). So
    // that something else by the pack's name is given up after its first
    // bytes rather than read whole (FetchLimits::acceptsStart).
    static bool beginsArchive(std::string_view bytes);
    static constexpr std::size_t kHeaderBytes = 512;

    // Every file kept, each name once, in the order of the archive.
    const std::vector<File>& files() const { return files_; }
    std::string_view contents(const File& file) const {
        return std::string_view(bytes_).substr(file.offset, file.size);
    }
    // Whether the archive was read to its end marker rather than cut short:
    // only then is a file it lacks one the pack was made without (which
    // pelorin-check names), not one that came after the cut.
    bool complete() const { return complete_; }

    // The 512-byte header blocks of a ustar archive, for the tools that write
    // one: a header for a regular file, and the end marker (two zero blocks).
    // Names longer than 100 bytes are split at a '/' into the ustar prefix;
    // nullopt when the name cannot be written in ustar (over 255 bytes, or no
    // fitting '/').
    static std::optional<std::string> fileHeader(std::string_view name, std::size_t size, long long mtime);
    static std::string endMarker() { return std::string(1024, '\0'); }
    // Appends a regular file (its header, its bytes, the padding) to an
    // archive being written; false, with nothing appended, when fileHeader
    // cannot write the name.
    static bool appendFile(std::string& archive, std::string_view name, std::string_view data, long long mtime);
    static std::size_t paddedSize(std::size_t size) { return (size + 511) / 512 * 512; }

private:
    std::string bytes_;
    std::vector<File> files_;
    bool complete_ = false;
};

}  // namespace platform
