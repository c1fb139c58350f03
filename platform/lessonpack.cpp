#include "platform/lessonpack.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kBlock = LessonPack::kHeaderBytes;
// A long name (GNU 'L' entry or pax "path" record) longer than this is no
// lesson file name: the entry it names is passed over.
constexpr std::size_t kMaxLongName = 4096;

// The header's fields: offset and width.
struct Field {
    std::size_t at;
    std::size_t width;
};
constexpr Field kName{0, 100};
constexpr Field kMode{100, 8};
constexpr Field kUid{108, 8};
constexpr Field kGid{116, 8};
constexpr Field kSize{124, 12};
constexpr Field kMtime{136, 12};
constexpr Field kChecksum{148, 8};
constexpr std::size_t kType = 156;
constexpr Field kMagic{257, 6};
constexpr Field kVersion{263, 2};
constexpr Field kPrefix{345, 155};

std::string_view field(std::string_view header, Field f) { return header.substr(f.at, f.width); }

// A NUL-terminated text field.
std::string_view text(std::string_view header, Field f) {
    std::string_view value = field(header, f);
    return value.substr(0, std::min(value.size(), value.find('\0')));
}

// An octal number as tar writes it: optional leading blanks, digits, then a
// blank or NUL. nullopt for anything else (base-256 sizes included: no lesson
// file comes near the 8 GB they are for).
std::optional<std::uint64_t> octal(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && value[i] == ' ') ++i;
    std::uint64_t number = 0;
    bool digits = false;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ' ' || c == '\0') break;
        if (c < '0' || c > '7' || number > (UINT64_MAX >> 3)) return std::nullopt;
        number = number * 8 + std::uint64_t(c - '0');
        digits = true;
    }
    if (!digits) return std::nullopt;
    return number;
}

bool allZero(std::string_view block) {
    for (char c : block) {
        if (c != '\0') return false;
    }
    return true;
}

// The sum of the header's bytes with the checksum field counted as blanks,
// as unsigned bytes (POSIX) and as signed ones (some old writers).
std::pair<std::int64_t, std::int64_t> checksums(std::string_view header) {
    std::int64_t asUnsigned = 0;
    std::int64_t asSigned = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        const bool inField = i >= kChecksum.at && i < kChecksum.at + kChecksum.width;
        const char c = inField ? ' ' : header[i];
        asUnsigned += static_cast<unsigned char>(c);
        asSigned += static_cast<signed char>(c);
    }
    return {asUnsigned, asSigned};
}

bool isHeader(std::string_view header) {
    std::optional<std::uint64_t> stored = octal(field(header, kChecksum));
    if (!stored) return false;
    auto [asUnsigned, asSigned] = checksums(header);
    return std::int64_t(*stored) == asUnsigned || std::int64_t(*stored) == asSigned;
}

// The "path" of a pax extended header: records "LENGTH KEY=VALUE\n".
std::optional<std::string> paxPath(std::string_view records) {
    std::optional<std::string> path;
    while (!records.empty()) {
        std::size_t space = records.find(' ');
        if (space == std::string_view::npos || space == 0 || space > 10) break;
        std::size_t length = 0;
        for (char c : records.substr(0, space)) {
            if (c < '0' || c > '9') return path;
            length = length * 10 + std::size_t(c - '0');
        }
        if (length <= space + 1 || length > records.size() || records[length - 1] != '\n') break;
        std::string_view record = records.substr(space + 1, length - space - 2);
        if (record.starts_with("path=")) path = std::string(record.substr(5));
        records.remove_prefix(length);
    }
    return path;
}

// The name as the tutor looks it up: without leading "./"; empty for a name
// that names no file (a folder's "dir/", ".").
std::string lessonName(std::string name) {
    while (name.starts_with("./")) name.erase(0, 2);
    if (name == "." || name.ends_with('/')) return {};
    return name;
}

}  // namespace

bool LessonPack::beginsArchive(std::string_view bytes) {
    if (bytes.size() < kBlock) return false;
    const std::string_view first = bytes.substr(0, kBlock);
    return allZero(first) || isHeader(first);
}

std::optional<LessonPack> LessonPack::read(std::string bytes) {
    if (bytes.size() > kMaxLessonPackBytes) bytes.resize(kMaxLessonPackBytes);
    if (!beginsArchive(bytes)) return std::nullopt;
    const std::string_view all(bytes);

    LessonPack pack;
    std::unordered_map<std::string, std::size_t> byName;
    std::optional<std::string> longName;  // from a GNU 'L' or pax 'x' entry, for the next one
    std::size_t at = 0;
    while (at + kBlock <= all.size()) {
        const std::string_view header = all.substr(at, kBlock);
        if (allZero(header)) {
            pack.complete_ = true;
            break;
        }
        if (!isHeader(header)) break;
        std::optional<std::uint64_t> size = octal(field(header, kSize));
        if (!size || *size > all.size()) break;
        const std::size_t offset = at + kBlock;
        if (*size > all.size() - offset) break;  // the transfer broke off inside this entry
        const std::string_view data = all.substr(offset, std::size_t(*size));
        at = offset + std::min(paddedSize(std::size_t(*size)), all.size() - offset);

        const char type = header[kType];
        if (type == 'L') {
            longName = data.size() <= kMaxLongName ? std::optional(std::string(text(data, {0, data.size()})))
                                                   : std::optional(std::string());
            continue;
        }
        if (type == 'x') {
            std::optional<std::string> path = paxPath(data);
            if (path) longName = path->size() <= kMaxLongName ? std::move(*path) : std::string();
            continue;
        }
        std::string name;
        if (longName) {
            name = std::move(*longName);
            longName.reset();
        } else {
            std::string_view prefix = field(header, kMagic).starts_with("ustar") ? text(header, kPrefix) : "";
            name = prefix.empty() ? std::string(text(header, kName))
                                  : std::string(prefix) + "/" + std::string(text(header, kName));
        }
        const bool regular = type == '0' || type == '\0' || type == '7';
        name = lessonName(std::move(name));
        if (!regular || name.empty()) continue;

        auto known = byName.find(name);
        if (known != byName.end()) {
            pack.files_[known->second].offset = offset;
            pack.files_[known->second].size = data.size();
            continue;
        }
        if (pack.files_.size() >= kMaxLessonPackEntries) break;
        byName.emplace(name, pack.files_.size());
        pack.files_.push_back(File{std::move(name), offset, data.size()});
    }
    pack.bytes_ = std::move(bytes);
    return pack;
}

std::optional<std::string> LessonPack::fileHeader(std::string_view name, std::size_t size, long long mtime) {
    std::string_view prefix;
    std::string_view rest = name;
    if (name.size() > kName.width) {
        // The last '/' that leaves at most 100 bytes after it and 155 before.
        const std::size_t slash = name.rfind('/', kPrefix.width);
        if (slash == std::string_view::npos || slash == 0 || name.size() - slash - 1 > kName.width) return std::nullopt;
        prefix = name.substr(0, slash);
        rest = name.substr(slash + 1);
    }
    if (rest.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    if (size > 077777777777ull) return std::nullopt;

    std::string header(kBlock, '\0');
    auto put = [&header](Field f, std::string_view value) { header.replace(f.at, value.size(), value); };
    auto number = [&header](Field f, unsigned long long value) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%0*llo", int(f.width - 1), value);
        header.replace(f.at, f.width - 1, digits);
    };
    put(kName, rest);
    number(kMode, 0644);
    number(kUid, 0);
    number(kGid, 0);
    number(kSize, size);
    number(kMtime, mtime > 0 ? static_cast<unsigned long long>(mtime) : 0ull);
    header[kType] = '0';
    put(kMagic, std::string_view("ustar\0", 6));
    put(kVersion, "00");
    put(kPrefix, prefix);
    char sum[32];
    std::snprintf(sum, sizeof sum, "%06llo", static_cast<unsigned long long>(checksums(header).first));
    header.replace(kChecksum.at, 6, sum, 6);
    header[kChecksum.at + 6] = '\0';
    header[kChecksum.at + 7] = ' ';
    return header;
}

bool LessonPack::appendFile(std::string& archive, std::string_view name, std::string_view data, long long mtime) {
    std::optional<std::string> header = fileHeader(name, data.size(), mtime);
    if (!header) return false;
    archive += *header;
    archive += data;
    archive.resize(paddedSize(archive.size()), '\0');
    return true;
}

}  // namespace platform
