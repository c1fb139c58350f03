#include "platform/locallesson.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/lessonpack.h"

namespace platform {

namespace {

// What tells one pack file from another, or from itself rewritten: a pack
// put in place by rename is a new file, one written over keeps its inode but
// not its time.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{st.st_dev, st.st_ino, st.st_size, std::int64_t(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

}  // namespace

struct LocalLesson::Pack {
    Identity identity;
    std::optional<LessonPack> archive;
    std::unordered_map<std::string, std::string_view> byName;  // into archive's bytes
};

std::shared_ptr<LocalLesson> LocalLesson::inFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return std::shared_ptr<LocalLesson>(new LocalLesson(std::move(folder)));
}

std::shared_ptr<LocalLesson> LocalLesson::workingDirectory() {
    // One for the process: the pack it has read is what keeps it from
    // reading the pack again.
    static const std::shared_ptr<LocalLesson> lesson = inFolder({});
    return lesson;
}

std::optional<std::string> LocalLesson::insideName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> below;
    bool namesFolder = false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        const bool last = end == std::string_view::npos;
        const std::string_view segment = name.substr(start, last ? std::string_view::npos : end - start);
        namesFolder = segment.empty() || segment == "." || segment == "..";
        if (segment == "..") {
            if (below.empty()) return std::nullopt;
            below.pop_back();
        } else if (!namesFolder) {
            below.push_back(segment);
        }
        if (last) break;
        start = end + 1;
    }
    if (namesFolder || below.empty()) return std::nullopt;
    std::string inside;
    for (std::string_view segment : below) {
        if (!inside.empty()) inside += '/';
        inside += segment;
    }
    return inside;
}

std::string LocalLesson::loosePath(const std::string& name) const {
    if (folder_.empty() || name.empty() || name.front() == '/') return name;
    return folder_ + name;
}

std::shared_ptr<const LocalLesson::Pack> LocalLesson::pack() const {
    const std::string path = loosePath(kLessonPackFile);
    const std::optional<Identity> now = identityOf(path);
    std::lock_guard<std::mutex> guard(lock_);
    if (!now) {
        pack_.reset();
        return nullptr;
    }
    if (pack_ && pack_->identity == *now) return pack_;
    // Read under the lock: the threads that want a file meanwhile want it
    // from this pack, and wait for it rather than read it too.
    auto fresh = std::make_shared<Pack>();
    fresh->identity = *now;
    try {
        std::vector<std::uint8_t> bytes;
        // A pack over the cap is not read at all, as a picture over its cap.
        if (readRegularFile(path, kMaxLessonPackBytes, bytes) == LoadProblem::None) {
            std::string archive(bytes.begin(), bytes.end());
            std::vector<std::uint8_t>().swap(bytes);
            fresh->archive = LessonPack::read(std::move(archive));
        }
        if (fresh->archive) {
            for (const LessonPack::File& file : fresh->archive->files()) {
                if (std::optional<std::string> inside = insideName(file.name)) {
                    fresh->byName[std::move(*inside)] = fresh->archive->contents(file);
                }
            }
        }
    } catch (const std::exception&) {
        // Out of memory for an enormous pack: as if there were none, until
        // the file changes.
        fresh->byName.clear();
        fresh->archive.reset();
    }
    pack_ = std::move(fresh);
    return pack_;
}

LoadProblem LocalLesson::packed(const std::string& name, std::size_t maxBytes, std::string_view& contents,
                                std::shared_ptr<const Pack>& holder) const {
    const std::optional<std::string> inside = insideName(name);
    if (!inside) return LoadProblem::Missing;  // the pack answers only for the folder's own files
    holder = pack();
    if (!holder) return LoadProblem::Missing;
    const auto held = holder->byName.find(*inside);
    if (held == holder->byName.end()) return LoadProblem::Missing;
    if (held->second.size() > maxBytes) return LoadProblem::FileTooLarge;
    contents = held->second;
    return LoadProblem::None;
}

std::optional<LineReader> LocalLesson::openText(const std::string& name) const {
    LoadProblem problem = LoadProblem::None;
    std::optional<LineReader> loose =
        LineReader::openFile(loosePath(name), LineReader::kDefaultChunk, kMaxTextFileBytes, &problem);
    if (loose || problem != LoadProblem::Missing) return loose;
    std::string_view contents;
    std::shared_ptr<const Pack> holder;
    // A longer text keeps the lines before the cap, as a loose one does.
    if (packed(name, SIZE_MAX, contents, holder) != LoadProblem::None) return std::nullopt;
    return LineReader(std::string(contents.substr(0, kMaxTextFileBytes)));
}

ImageSource LocalLesson::pictureSource(const std::string& name) const {
    return [lesson = shared_from_this(), name](std::vector<std::uint8_t>& bytes) {
        const LoadProblem loose = readRegularFile(lesson->loosePath(name), kMaxPictureFileBytes, bytes);
        if (loose != LoadProblem::Missing) return loose;
        std::string_view contents;
        std::shared_ptr<const Pack> holder;
        const LoadProblem problem = lesson->packed(name, kMaxPictureFileBytes, contents, holder);
        if (problem == LoadProblem::None) bytes.assign(contents.begin(), contents.end());
        return problem;
    };
}

}  // namespace platform
