#include "tools/pack/lessonfiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/files.h"
#include "platform/lessonpack.h"
#include "platform/textinput.h"
#include "platform/url.h"
#include "shell/loadframe.h"
#include "shell/pelorin.h"

namespace lessonpack {

namespace {

// Whether a tutor served from a web address takes the name.
bool servable(const std::string& name) { return platform::Url::staysInFolder(name); }

long long modified(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder == "." ? name : folder + "/" + name;
}

// Mismatches named one by one before the rest are only counted.
constexpr std::size_t kMostNamed = 10;

// The files a tutor served the pack asks for on their own all the same: the
// texts, which it takes from the server whenever the server sends them.
bool isTextFile(const std::string& name) {
    if (name == Pelorin::GLYPH_LIST_FILE || name == Pelorin::INTRODUCTION_FILE) return true;
    for (const DrillKind& d : Pelorin::builtInDrills()) {
        if (name == d.dataFile) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> lessonFileNames(const std::string& folder) {
    std::vector<std::string> names = {Pelorin::ICON_FILE, Pelorin::GLYPH_LIST_FILE};
    if (std::optional<platform::LineReader> list = platform::openLocalText(inFolder(folder, Pelorin::GLYPH_LIST_FILE))) {
        for (std::string& name : LoadFrame::readGlyphNames(*list)) names.push_back(std::move(name));
    }
    for (const char* name : Pelorin::FIXED_IMAGE_FILES) names.emplace_back(name);
    names.emplace_back(Pelorin::INTRODUCTION_FILE);
    for (const DrillKind& d : drillsBy(Pelorin::builtInDrills(), &DrillKind::loadOrder)) names.emplace_back(d.dataFile);

    std::set<std::string> seen;
    std::vector<std::string> once;
    for (std::string& name : names) {
        if (seen.insert(name).second) once.push_back(std::move(name));
    }
    return once;
}

Packed packLesson(const std::string& folder, std::optional<long long> mtime) {
    Packed packed;
    for (const std::string& name : lessonFileNames(folder)) {
        if (!servable(name)) {
            packed.leftOut.push_back({name, "served from a web address, the tutor refuses a name that leaves its folder"});
            continue;
        }
        std::vector<std::uint8_t> bytes;
        const std::string path = inFolder(folder, name);
        const platform::LoadProblem problem = platform::readRegularFile(path, platform::kMaxPictureFileBytes, bytes);
        if (problem != platform::LoadProblem::None) {
            packed.leftOut.push_back({name, platform::describeProblem(problem)});
            continue;
        }
        const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!platform::LessonPack::appendFile(packed.archive, name, data, mtime.value_or(modified(path)))) {
            packed.leftOut.push_back({name, "the name is too long for a tar archive (255 bytes, 100 after the last /)"});
            continue;
        }
        ++packed.files;
    }
    packed.archive += platform::LessonPack::endMarker();
    if (packed.archive.size() > platform::kMaxLessonPackBytes) {
        packed.failure = "the pack would hold " + std::to_string(packed.archive.size() >> 20) +
                         " MB, more than the " + std::to_string(platform::kMaxLessonPackBytes >> 20) +
                         " MB a tutor reads of one; serve the files one by one instead";
        packed.archive.clear();
    }
    return packed;
}

bool writeAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string temporary = path + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) {
        error = "cannot write " + temporary;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + temporary + " (is the disk full?)";
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot put " + path + " in place: " + ec.message();
        return false;
    }
    return true;
}

std::vector<std::string> packMismatches(const std::string& packName) {
    std::vector<std::uint8_t> raw;
    const platform::LoadProblem problem = platform::readRegularFile(packName, platform::kMaxLessonPackBytes, raw);
    if (problem == platform::LoadProblem::Missing) return {};
    if (problem != platform::LoadProblem::None) {
        return {std::string("cannot be used as the lesson's pack (") + platform::describeProblem(problem) +
                "): served from a web address, the tutor fetches the files one by one"};
    }
    std::optional<platform::LessonPack> pack = platform::LessonPack::read(std::string(raw.begin(), raw.end()));
    if (!pack) return {"is not a tar archive: served from a web address, the tutor fetches the files one by one"};

    std::vector<std::string> found;
    const std::string again = "; make it again with: pelorin-pack";
    if (!pack->complete()) found.push_back("is cut short (it has no end): the files after the cut are fetched one by one" + again);
    std::unordered_map<std::string, std::string_view> held;
    for (const platform::LessonPack::File& f : pack->files()) held[f.name] = pack->contents(f);
    const long long packTime = modified(packName);
    std::size_t more = 0;  // mismatches past the ones named
    auto mismatch = [&](std::string message) {
        if (found.size() < kMostNamed) {
            found.push_back(std::move(message) + again);
        } else {
            ++more;  // a pack made for another folder: the first few say enough
        }
    };
    for (const std::string& name : lessonFileNames()) {
        if (!servable(name)) continue;
        std::vector<std::uint8_t> bytes;
        const bool inFolder = platform::readRegularFile(name, platform::kMaxPictureFileBytes, bytes) ==
                              platform::LoadProblem::None;
        auto it = held.find(name);
        if (it == held.end()) {
            if (inFolder && pack->complete()) {
                mismatch("lacks " + quoted(name) + ", so a tutor served the pack asks for it on its own");
            }
            continue;
        }
        const std::string_view packedBytes = it->second;
        if (!inFolder) {
            mismatch("holds " + quoted(name) + ", which the folder no longer has: a tutor served the pack still shows it");
        } else if (packedBytes.size() != bytes.size() ||
                   (!bytes.empty() && std::memcmp(bytes.data(), packedBytes.data(), bytes.size()) != 0)) {
            const bool older = packTime < modified(name);
            const bool text = isTextFile(name);
            mismatch(std::string(older ? "is older than " : "differs from ") + quoted(name) +
                     (older ? " and holds another version of it" : " in the folder") +
                     (text ? ": a tutor served the pack shows the folder's, and the packed one when the server sends none"
                           : ": a tutor served the pack shows the packed one"));
        }
    }
    if (more > 0) found.push_back("differs from the folder in " + std::to_string(more) + " more files" + again);
    return found;
}

}  // namespace lessonpack
