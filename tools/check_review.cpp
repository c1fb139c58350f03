#include "tools/check_review.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "korvane/loadimage.h"
#include "lesson/drillfile.h"
#include "lesson/fields.h"
#include "lesson/introtext.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/textinput.h"
#include "platform/url.h"
#include "shell/pelorin.h"
#include "tools/check_output.h"
#include "tools/slips.h"

namespace check {

namespace fs = std::filesystem;
using platform::Dimension;
using platform::Rectangle;

std::string fixedPictureRole(int position) {
    for (const DrillKind& d : drillKinds()) {
        if (d.backPosition == position) return std::string("the ") + d.title + " drill's background";
    }
    switch (position) {
        case Pelorin::BIG_RING_POS: return "the ring of the main menu's buttons";
        case Pelorin::BIG_OVER_POS: return "the main menu's button ring under the pointer";
        case Pelorin::BIG_DOWN_POS: return "the main menu's button ring while pressed";
        case Pelorin::LITTLE_RING_POS: return "the ring of the small buttons";
        case Pelorin::LITTLE_OVER_POS: return "the small button ring under the pointer";
        case Pelorin::LITTLE_DOWN_POS: return "the small button ring while pressed";
        case Pelorin::TOP_ABOUT_POS: return "the upper picture of the About box";
        case Pelorin::BOTTOM_ABOUT_POS: return "the lower picture of the About box";
        case Pelorin::MAIN_BACK_POS: return "the main menu's background";
        case Pelorin::INTRO_BACK_POS: return "the introduction's background";
        case Pelorin::ABOUT_BACK_POS: return "the About box's background";
        default: return "a picture of the tutor's";
    }
}

std::string inQuotes(std::string_view text, std::size_t limit) {
    std::string out = "\"";
    std::size_t shown = 0;
    for (char ch : text) {
        if (shown == limit) {
            out += "...";
            break;
        }
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
        ++shown;
    }
    out += '"';
    return out;
}

std::string placement(const Rectangle& r) {
    return std::to_string(r.x) + "% " + std::to_string(r.y) + "% " + std::to_string(int32::add(r.x, r.width)) + "% " +
           std::to_string(int32::add(r.y, r.height)) + "%";
}

namespace {

std::string ordinal(std::size_t n) {
    std::string suffix = "th";
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1) suffix = "st";
        if (n % 10 == 2) suffix = "nd";
        if (n % 10 == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

// Text saved as UTF-8 (with characters beyond ASCII) that the tutor will
// read byte by byte.
bool looksLikeUtf8(std::string_view s) {
    bool beyondAscii = std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return beyondAscii && isUtf8(s);
}

std::string utf8Message(std::string_view line) {
    return "this line holds characters saved as UTF-8, but the tutor reads lesson files one byte per character "
           "(Latin-1), so it shows " +
           inQuotes(line) + ". Save the file as Latin-1 (ISO 8859-1).";
}

bool isBlankText(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Nothing but blanks between the colons: the teacher sees an empty line.
bool isBlankLine(std::span<const std::string_view> fields) {
    return std::all_of(fields.begin(), fields.end(), isBlankText);
}

std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A field that would be one of the letters if it had no blanks around it,
// such as " W" in "W: house" written as " W: house".
std::optional<char> letterWithBlanks(std::string_view field, std::string_view letters) {
    std::size_t first = field.find_first_not_of(" \t");
    std::size_t last = field.find_last_not_of(" \t");
    if (first == std::string_view::npos || first != last || field.size() == 1) return std::nullopt;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(field[first])));
    if (letters.find(c) == std::string_view::npos) return std::nullopt;
    return c;
}

// ---- why a file cannot be used ----

// A size cap in the teacher's units: 16777216 bytes is "16 MB".
std::string megabytes(std::size_t bytes) {
    const std::size_t mb = 1024 * 1024;
    if (bytes % mb == 0) return std::to_string(bytes / mb) + " MB";
    return std::to_string(bytes) + " bytes";
}

// The picture caps as a teacher reads them, "at most 4096 pixels a side and
// 2048 x 2048 in all", or what a JPEG reduced by the factor may declare.
std::string pictureCaps(std::int64_t factor = 1) {
    const auto side = std::int64_t(std::llround(std::sqrt(double(platform::kMaxPicturePixels))));
    const std::string all = side * side == platform::kMaxPicturePixels
                                ? std::to_string(side * factor) + " x " + std::to_string(side * factor)
                                : std::to_string(platform::kMaxPicturePixels * factor * factor) + " pixels";
    return "at most " + std::to_string(platform::kMaxPictureSide * factor) + " pixels a side and " + all + " in all";
}

// What kind of thing a name that is no regular file leads to, such as "a
// folder". Only looked at, never opened: a FIFO or a device could block or
// never end.
std::string specialKind(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return "not an ordinary file";
    std::string kind = S_ISDIR(st.st_mode)                        ? "a folder"
                       : S_ISFIFO(st.st_mode)                     ? "a named pipe (FIFO)"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                     ? "a socket"
                                                                  : "not an ordinary file";
    struct stat link {};
    if (kind != "not an ordinary file" && ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        kind = "a link to " + kind;
    }
    return kind;
}

std::string_view stem(std::string_view file) {
    std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
}

// Files that a missing name probably meant: the same name with another
// extension ("G14.gfi" for "G14.gif"), or a name one slip away. Each folder
// is listed once, and only the first few hundred names are looked up, so
// that a list of a million missing names costs no more than a few.
class NearNames {
public:
    std::optional<std::string> of(const std::string& name) {
        if (name.find('\0') != std::string::npos || asked_ == kMostNames) return std::nullopt;
        ++asked_;
        fs::path p(name);
        const std::string file = p.filename().string();
        if (file.empty() || file == "." || file == "..") return std::nullopt;
        std::string folder = p.parent_path().string();
        const std::vector<std::string>& listing = list(folder.empty() ? "." : folder);
        const std::string* best = nullptr;
        for (const std::string& candidate : listing) {
            if (candidate == file || toLower(candidate) == toLower(file)) continue;  // case is reported on its own
            bool sameStem = stem(candidate) == stem(file) && stem(file).size() != file.size();
            if (sameStem || slips::oneSlipApart(candidate, file)) {
                if (best == nullptr || (sameStem && stem(*best) != stem(file))) best = &candidate;
            }
        }
        if (best == nullptr) return std::nullopt;
        return folder.empty() ? *best : (p.parent_path() / *best).string();
    }

private:
    static constexpr std::size_t kMostNames = 200;
    static constexpr std::size_t kMostFiles = 20000;

    const std::vector<std::string>& list(const std::string& folder) {
        auto [at, fresh] = folders_.try_emplace(folder);
        if (!fresh) return at->second;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end && at->second.size() < kMostFiles;
             it.increment(ec)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError)) at->second.push_back(it->path().filename().string());
        }
        return at->second;
    }

    std::size_t asked_ = 0;
    std::map<std::string, std::vector<std::string>> folders_;
};

// The sentence that ends a warning about a missing name, when a file that
// was probably meant is there; empty otherwise.
std::string didYouMean(const std::optional<std::string>& near) {
    return near ? " Did you mean " + inQuotes(*near) + "?" : "";
}

// For a text file that is missing, the file that was probably meant: one
// whose name differs only in case, or by one slip or its extension. A
// sentence to end the warning with, or nothing.
std::string textLookalike(const std::string& name) {
    const fs::path p(name);
    const std::string file = p.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string other = it->path().filename().string();
        if (other != file && toLower(other) == toLower(file)) {
            return " There is " + inQuotes((p.parent_path() / other).string()) +
                   ", but upper and lower case must match.";
        }
    }
    NearNames near;
    return didYouMean(near.of(name));
}

// Why a lesson text file cannot be opened, in words for the teacher.
std::string whyTextUnreadable(const std::string& name, platform::LoadProblem problem) {
    using platform::LoadProblem;
    switch (problem) {
        case LoadProblem::Missing: return "there is no file " + inQuotes(name) + " in the lesson folder";
        case LoadProblem::NotRegularFile: {
            std::string kind = specialKind(name);
            if (kind == "a folder") return inQuotes(name) + " is a folder, not a file";
            if (kind == "not an ordinary file") return inQuotes(name) + " is not an ordinary file";
            return inQuotes(name) + " is " + kind + ", not an ordinary file";
        }
        case LoadProblem::Unreadable: return inQuotes(name) + " cannot be read (check its permissions)";
        default: return inQuotes(name) + " cannot be read (" + platform::describeProblem(problem) + ")";
    }
}

// For a text file that is missing, the sentence naming the file probably meant.
std::string missingText(const std::string& name, platform::LoadProblem problem) {
    return problem == platform::LoadProblem::Missing ? textLookalike(name) : std::string();
}

// The tutor reads a text file only up to the cap; the warning goes on the
// last line it reads, which the cap may have cut.
Warning textCutWarning(const std::string& file, int lastLine) {
    const std::string cap = megabytes(platform::kMaxTextFileBytes);
    return {file, lastLine,
            "the file is larger than " + cap + "; only the first " + cap +
                " are read, so the tutor stops at this line (which may be cut short) and leaves out the rest."};
}

// "http", "c": what a web address can start with before its colon.
bool looksLikeScheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front()))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Hosted lessons are fetched from a web address, and there a name must stay
// under the lessons' folder. The tutor's own rule decides; the words only
// explain it.
std::optional<std::string> hostedProblem(const std::string& name) {
    if (name.empty() || platform::Url::staysInFolder(name)) return std::nullopt;
    std::string why;
    const std::size_t colon = name.find(':');
    const auto control = std::find_if(name.begin(), name.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
    if (name.front() == '/') {
        why = "there a name cannot start with \"/\"; write it relative to the lesson folder";
    } else if (control != name.end()) {
        why = "there a name cannot hold a control character";
    } else if (name.find('\\') != std::string::npos) {
        why = "there \"\\\" does not separate folders; write \"/\"";
    } else if (std::size_t at = name.find_first_of("?#"); at != std::string::npos) {
        why = "there the character \"" + std::string(1, name[at]) + "\" ends the file name of a web address";
    } else if (colon != std::string::npos && colon < name.find('/') && looksLikeScheme(name.substr(0, colon))) {
        why = "there " + inQuotes(name.substr(0, colon + 1)) + " at the start makes it read as a web address";
    } else {
        why = "there names must stay inside the lesson folder, and \"..\" leads out of it";
    }
    return "the name " + inQuotes(name) + " works on this computer, but not when the lessons are put on a web "
           "server: " + why + ".";
}

std::string pictureTooLarge(const std::string& name) {
    // The decoder names the size it refused; it reads only the headers before
    // refusing, so asking it again costs no pixel memory.
    std::vector<std::uint8_t> bytes;
    if (platform::readRegularFile(name, platform::kMaxPictureFileBytes, bytes) == platform::LoadProblem::None) {
        platform::DecodedPicture refused = platform::decodePicture(bytes.data(), bytes.size());
        if (refused.problem == platform::LoadProblem::PictureTooLarge && refused.refusedWidth > 0) {
            const int w = refused.refusedWidth, h = refused.refusedHeight;
            const std::string size = "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
            const bool jpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
            if (!jpeg) return size + ", larger than the tutor shows: save it smaller than that, " + pictureCaps();
            if (platform::jpegReduction(w, h) != 0) {
                return size + ", larger than the tutor keeps (" + pictureCaps() +
                       "), and it is saved in several scans (a progressive JPEG), which the tutor does not "
                       "shrink: save it as a baseline (not progressive) JPEG, or smaller than that";
            }
            const int most = platform::kMaxJpegReduction;
            return size + ", larger than the tutor shows even at 1/" + std::to_string(most) +
                   " of its size: save it smaller than that, " + pictureCaps(most);
        }
    }
    return "the picture is larger than the tutor shows: " + pictureCaps();
}

// Files whose names differ only in case from names that were not found, and
// names written relative to the lesson folder that are found in the glyphs
// folder. Each folder is listed once for all the names, however many, and
// what is kept per name is a few numbers: a glyph list may name a million
// missing files, and a folder may hold millions.
class Lookalikes {
public:
    // Names are asked for by number; nameOf gives the name of a number and
    // must answer until the last question.
    using NameOf = std::function<const std::string&(std::uint32_t)>;
    explicit Lookalikes(NameOf nameOf) : nameOf_(std::move(nameOf)) {}

    void want(std::uint32_t id) {
        const std::string& name = nameOf_(id);
        if (name.find('\0') != std::string::npos) return;
        if (std::optional<Place> place = placeOf(name, false))
            wants_.push_back({hash(place->folder), hash(place->file), id, false});
        if (std::optional<Place> place = placeOf(name, true))
            wants_.push_back({hash(place->folder), hash(place->file), id, true});
    }

    void search() {
        auto byHashes = [](const Want& a, const Want& b) {
            return std::tie(a.folder, a.file, a.id, a.exact) < std::tie(b.folder, b.file, b.id, b.exact);
        };
        std::sort(wants_.begin(), wants_.end(), byHashes);
        for (auto run = wants_.begin(); run != wants_.end();) {
            auto end = std::find_if(run, wants_.end(), [&](const Want& w) { return w.folder != run->folder; });
            // Different folders whose names hash alike share a run; each is listed.
            std::vector<std::string> folders;
            for (auto w = run; w != end; ++w) {
                std::string folder = placeOf(nameOf_(w->id), w->exact)->folder;
                if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
            }
            for (const std::string& folder : folders)
                searchFolder(folder, std::span<const Want>(&*run, std::size_t(end - run)));
            run = end;
        }
        wants_ = {};
        // The first file found for a name is the one named.
        std::stable_sort(otherCase_.begin(), otherCase_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        otherCase_.erase(std::unique(otherCase_.begin(), otherCase_.end(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; }),
                         otherCase_.end());
        std::sort(inGlyphs_.begin(), inGlyphs_.end());
    }

    // The other file's name, written as the name asked about writes its folder.
    std::optional<std::string> otherCase(std::uint32_t id) const {
        auto found = std::lower_bound(otherCase_.begin(), otherCase_.end(), std::make_pair(id, std::uint32_t(0)));
        if (found == otherCase_.end() || found->first != id) return std::nullopt;
        std::string file(found_.c_str() + found->second);
        fs::path parent = fs::path(nameOf_(id)).parent_path();
        return parent.empty() ? file : (parent / file).string();
    }
    bool inGlyphsFolder(std::uint32_t id) const { return std::binary_search(inGlyphs_.begin(), inGlyphs_.end(), id); }

private:
    // Where to look for a name: the folder to list, and the file name to
    // find there, in lower case unless it must match exactly.
    struct Place {
        std::string folder;
        std::string file;
    };
    static std::optional<Place> placeOf(const std::string& name, bool underGlyphs) {
        fs::path p(name);
        std::string file = p.filename().string();
        if (file.empty() || file == "." || file == "..") return std::nullopt;
        fs::path folder = p.parent_path();
        if (underGlyphs) {
            if (name.rfind("glyphs/", 0) == 0 || !p.is_relative()) return std::nullopt;
            folder = fs::path("glyphs") / folder;
        }
        std::string key = folder.lexically_normal().string();
        if (key.empty()) key = ".";
        return Place{std::move(key), underGlyphs ? std::move(file) : toLower(file)};
    }
    static std::uint32_t hash(std::string_view s) { return std::uint32_t(std::hash<std::string_view>()(s)); }

    struct Want {
        std::uint32_t folder;  // hashes of the place's folder and file name
        std::uint32_t file;
        std::uint32_t id;
        bool exact;  // looked for under glyphs/, by its exact name
    };

    void searchFolder(const std::string& folder, std::span<const Want> wants) {
        auto byFile = [](const Want& a, std::uint32_t h) { return a.file < h; };
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string candidate = it->path().filename().string();
            const std::string lower = toLower(candidate);
            for (const std::string* key : {&lower, &candidate}) {
                const std::uint32_t h = hash(*key);
                for (auto w = std::lower_bound(wants.begin(), wants.end(), h, byFile); w != wants.end() && w->file == h;
                     ++w) {
                    if (w->exact != (key == &candidate)) continue;
                    const std::string& name = nameOf_(w->id);
                    std::optional<Place> place = placeOf(name, w->exact);
                    if (!place || place->folder != folder || place->file != *key) continue;
                    if (!w->exact && candidate != fs::path(name).filename().string()) {
                        otherCase_.emplace_back(w->id, std::uint32_t(found_.size()));
                        found_ += candidate;
                        found_ += '\0';  // no file name holds a NUL
                    }
                    std::error_code typeError;
                    if (w->exact && it->is_regular_file(typeError)) inGlyphs_.push_back(w->id);
                }
            }
        }
    }

    NameOf nameOf_;
    std::vector<Want> wants_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> otherCase_;  // name number, offset into found_
    std::string found_;
    std::vector<std::uint32_t> inGlyphs_;
};

// Why a picture did not load, with a hint at the likely slip when there is
// no such file. id is the name's number in lookalikes.
std::string whyPictureFailed(const std::string& name, platform::LoadProblem problem, const Lookalikes& lookalikes,
                             std::uint32_t id, NearNames& near, std::string& meant) {
    using platform::LoadProblem;
    switch (problem) {
        case LoadProblem::Missing: break;
        case LoadProblem::Unreadable: return "the file cannot be read (check its permissions)";
        case LoadProblem::NotRegularFile: {
            std::string kind = specialKind(name);
            if (kind == "not an ordinary file") return "it is not an ordinary file";
            return "it is " + kind + ", not a picture file";
        }
        case LoadProblem::FileTooLarge:
            return "the file is larger than " + megabytes(platform::kMaxPictureFileBytes) +
                   ", and the tutor reads no larger picture";
        case LoadProblem::NotGifOrJpeg: return "the file is not a GIF or JPEG picture, the only kinds the tutor reads";
        case LoadProblem::PictureTooLarge: return pictureTooLarge(name);
        case LoadProblem::Damaged: return "the file is damaged or cut short, so the picture cannot be decoded";
        case LoadProblem::OutOfMemory: return "there was not enough memory to decode it";
        case LoadProblem::FetchFailed: return "the file could not be fetched";
        case LoadProblem::None: return "the picture could not be read";
    }
    if (name.find('\0') != std::string::npos) return "the name holds a NUL character, which no file name can hold";
    std::string why = "there is no such file";
    if (platform::isConfinedRelativeName(name)) why += " in the lesson folder";
    if (isBlankText(name)) {
        why += "; the line holds only blanks, which still count as a glyph";
    } else if (name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t') {
        why += "; note the blank at the start or end of the name, which the tutor keeps";
    }
    if (auto other = lookalikes.otherCase(id)) {
        why += "; there is " + inQuotes(*other) + ", but upper and lower case must match";
    } else if (lookalikes.inGlyphsFolder(id)) {
        why += "; names in the glyph list are taken from the lesson folder, not from the glyphs folder, so write " +
               inQuotes("glyphs/" + name);
    } else if (!isBlankText(name)) {
        meant = didYouMean(near.of(name));
    }
    return why;
}

bool pictureLoaded(const korvane::LoadImage& l) {
    const auto& img = l.getImage();
    int status = img ? img->waitUntilDone() : platform::ImageObserver::ERROR;
    return (status & platform::ImageObserver::ALLBITS) != 0;
}

// The note for a JPEG the tutor shows at a reduced size, or nothing.
std::optional<std::string> shownReduced(const korvane::LoadImage& l) {
    const auto& img = l.getImage();
    if (!img || !pictureLoaded(l) || img->fileWidth() <= 0) return std::nullopt;
    const int shownWidth = img->getWidth(), shownHeight = img->getHeight();
    const int reduction = img->fileWidth() / std::max(shownWidth, 1);
    const std::string fraction = reduction <= 2 ? "half" : reduction <= 4 ? "a quarter of" : "an eighth of";
    return "the picture " + inQuotes(img->name()) + " is " + std::to_string(img->fileWidth()) + " x " +
           std::to_string(img->fileHeight()) + " pixels, more than the tutor keeps (" + pictureCaps() +
           "), so it is shown at " + fraction + " its size, " + std::to_string(shownWidth) + " x " +
           std::to_string(shownHeight) + " pixels; save it at that size to make the lesson smaller.";
}

// Waits for the picture and fills in what became of it.
Picture finishLoading(korvane::LoadImage& l, Picture p) {
    p.loaded = pictureLoaded(l);
    if (p.loaded) {
        Dimension size = l.getSize();
        p.width = size.width;
        p.height = size.height;
    }
    return p;
}

platform::LoadProblem problemOf(const korvane::LoadImage& l) {
    const auto& img = l.getImage();
    return img ? img->problem() : platform::LoadProblem::Missing;
}

// ---- drill files ----

enum class NumberProblem { None, NotPlain, TooLarge };

NumberProblem numberProblem(std::string_view field) {
    std::string_view digits = field;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return NumberProblem::NotPlain;
    }
    // The reader's own rule decides what is too large: it reads such a number as 0.
    if (parsePlainInt(field) == 0 && digits.find_first_not_of('0') != std::string_view::npos) {
        return NumberProblem::TooLarge;
    }
    return NumberProblem::None;
}

std::string numberAdvice(NumberProblem p) {
    if (p == NumberProblem::TooLarge) return "is too large a number";
    return "is not a plain whole number (digits only, with an optional minus sign in front; no blanks, letters or "
           "plus sign)";
}

// Where a word, its boxes and its kept glyphs came from, learnt by reading
// its lines again with the reader's rules.
struct WordLines {
    int line = 0;
    std::string definition;
    std::vector<int> boxLines;
    std::vector<int> glyphLines;     // one per glyph the store keeps, in its order
    std::vector<bool> placeFlagged;  // that glyph's place in its box already drew a warning
};

// What a group of five numbers of a B line tells a teacher: why the tutor
// leaves its glyph out or does not show it. The group counts as kept as the
// reader decided. Records the kept glyph's line in word.
template <class Warn>
void reviewBoxGroup(const DrillFileSink::Group& group, int numGlyphs, int lineNo, WordLines& word, const Warn& warn,
                    bool messages) {
    static const char* const edgeNames[] = {"glyph number", "left edge", "top edge", "right edge", "bottom edge"};
    std::span<const std::string_view> f = group.fields;
    const std::int32_t* v = group.values;
    NumberProblem problem[5];
    for (int k = 0; k < 5; ++k) problem[k] = numberProblem(f[std::size_t(k)]);
    const std::string where =
        messages && group.count > 1 ? " in the " + ordinal(group.index + 1) + " group of five numbers" : "";
    if (problem[0] != NumberProblem::None) {
        if (messages) {
            warn("the glyph number " + inQuotes(f[0]) + where + " " + numberAdvice(problem[0]) +
                 ", so the tutor reads it as 0 and leaves this glyph out.");
        }
        return;
    }
    const int glyph = v[0];
    if (!group.kept) {
        if (!messages) return;
        std::string list = numGlyphs == 0 ? "the glyph list has no glyphs"
                                          : "the glyph list has glyphs 1 to " + std::to_string(numGlyphs);
        warn("glyph number " + std::to_string(glyph) + where + " names no glyph (" + list +
             "), so the tutor leaves it out.");
        return;
    }
    word.glyphLines.push_back(lineNo);
    bool malformed = false;
    for (int k = 1; k < 5; ++k) {
        if (problem[k] == NumberProblem::None) continue;
        malformed = true;
        if (messages) {
            warn("the " + std::string(edgeNames[k]) + " " + inQuotes(f[std::size_t(k)]) + " of glyph " +
                 std::to_string(glyph) + where + " " + numberAdvice(problem[k]) + ", so the tutor reads it as 0.");
        }
    }
    const std::int32_t width = int32::sub(v[3], v[1]);
    const std::int32_t height = int32::sub(v[4], v[2]);
    const bool empty = width <= 0 || height <= 0;
    word.placeFlagged.push_back(empty);
    if (malformed || !messages) return;  // the consequence follows from the number read as 0
    const std::string who = "glyph " + std::to_string(glyph) + where;
    if (width == 0) {
        warn(who + " has no width in its box (left and right edge are both " + std::to_string(v[1]) +
             "), so the tutor does not show it.");
    } else if (width < 0) {
        warn(who + " has its right edge (" + std::to_string(v[3]) + ") left of its left edge (" +
             std::to_string(v[1]) + "), so the tutor does not show it.");
    } else if (height == 0) {
        warn(who + " has no height in its box (top and bottom edge are both " + std::to_string(v[2]) +
             "), so the tutor does not show it.");
    } else if (height < 0) {
        warn(who + " has its bottom edge (" + std::to_string(v[4]) + ") above its top edge (" +
             std::to_string(v[2]) + "), so the tutor does not show it.");
    } else if (std::any_of(v + 1, v + 5, [](std::int32_t e) { return e < 0 || e > 100; })) {
        warn(who + " reaches out of its box: the edges are percentages of the box, from 0 to 100.");
    }
}

// What a drill's first reading learns for its second: which words' lines
// the re-reading agrees on.
struct DrillLineFacts {
    // The re-reading is the reader's own, but the store was read before it:
    // had memory run short then, the store would hold fewer words than the
    // file, and from there on line numbers are left out rather than
    // misplaced. Words 1 to agreeing have their lines.
    std::size_t agreeing = 0;
    // Per word: the re-reading found as many glyphs as the store kept, so
    // each glyph's line is known.
    std::vector<bool> glyphLinesMatch;
    // Per word: a glyph takes no room on screen.
    std::vector<bool> glyphWithoutRoom;
};

// Hears the tutor's reader go through a drill file again, beside the store
// it made of the file, in one of two passes. The first writes each word's
// entry as soon as its lines are read; the second writes the warnings in
// line order, those about a line's fields first, then those about its words
// and glyphs. Where a word, its boxes and its glyphs came from is only kept
// for the word at hand.
class DrillReview : public DrillFileSink {
public:
    enum class Pass { Entries, Warnings };

    DrillReview(Pass pass, const std::string& file, const VocabWords& store, int numGlyphs, const ImageTable& table,
                DrillLineFacts& facts, ReportWriter& out)
        : pass_(pass), file_(file), store_(store), numGlyphs_(numGlyphs), table_(table), facts_(facts), out_(out) {}

    void lineRead(int lineNo, std::string_view line, std::span<const std::string_view> fields) override;
    void noRecordLetter() override;
    void record(char letter, std::size_t skipped, std::span<const std::string_view> rest) override;
    void word(std::string_view definition) override { startWord(definition); }
    void group(const Group& g) override;
    void leftOver(std::size_t fields) override;
    void lineDone() override;
    // After the last line.
    void finish();
    int lastLine() const { return lineNo_; }
    // Warnings about the words whose lines are not known: they go on the
    // file as a whole, ahead of the others.
    void writeWordsWithoutLines();

private:
    std::size_t count() const { return std::size_t(store_.getNumStored()); }
    void warn(std::string message) {
        if (pass_ == Pass::Warnings) out_.warning({file_, lineNo_, std::move(message)});
    }
    void startWord(std::string_view definition);
    void endWord();
    // Returns whether a glyph of the word takes no room on screen.
    bool writeEntry(std::size_t n, const WordLines* from);
    // The store's glyph numbers of word n, boxes in order.
    std::vector<int> glyphOrder(std::size_t n) const;
    std::string noGlyphs(std::size_t n) const {
        return "the word " + inQuotes(store_.words()[n - 1].definition()) +
               " has no glyphs, so the drill shows it with an empty glyph area.";
    }
    // The warning for a glyph that takes no room on screen, or nothing when it does.
    std::optional<std::string> noRoom(std::size_t n, std::size_t k, const std::vector<Rectangle>& places,
                                      const std::vector<int>& glyphs) const;
    // Writes the warnings about the word at hand held back for the end of its line.
    void flushHeld();

    const Pass pass_;
    const std::string& file_;
    const VocabWords& store_;
    const int numGlyphs_;
    const ImageTable& table_;
    DrillLineFacts& facts_;
    ReportWriter& out_;

    int lineNo_ = 0;
    // The line at hand, while the reader is on it.
    std::string_view line_;
    std::span<const std::string_view> fields_;
    bool blank_ = false;
    bool boxLine_ = false;       // a B line of a word
    std::size_t keptBefore_ = 0;  // the word's glyphs kept before this line
    WordLines word_;        // the word whose lines are being read
    bool inWord_ = false;   // a word has started
    std::size_t read_ = 0;  // words the re-reading has started
    std::size_t written_ = 0;
    bool agree_ = true;
    // Second pass: the word at hand's glyphs and places, and its warnings
    // held back until its line's own warnings are written: a glyph's number
    // in the word, or kNoGlyphs.
    std::vector<int> glyphs_;
    std::vector<Rectangle> places_;
    static constexpr std::size_t kNoGlyphs = std::size_t(-1);
    std::vector<std::size_t> held_;
    int heldLine_ = 0;
};

std::vector<int> DrillReview::glyphOrder(std::size_t n) const {
    std::vector<int> out;
    for (const SingleBox& box : store_.words()[n - 1].boxes()) {
        out.insert(out.end(), box.glyphs().begin(), box.glyphs().end());
    }
    return out;
}

std::optional<std::string> DrillReview::noRoom(std::size_t n, std::size_t k, const std::vector<Rectangle>& places,
                                               const std::vector<int>& glyphs) const {
    const Rectangle& r = places[k];
    if (r.width > 0 && r.height > 0) return std::nullopt;
    const int glyph = glyphs[k];
    const korvane::LoadImage& pic = *table_[std::size_t(glyph - 1)];
    const std::string who =
        "glyph " + std::to_string(glyph) + " of " + inQuotes(store_.words()[n - 1].definition());
    if (!pictureLoaded(pic)) {
        return who + " takes no room because its picture " + inQuotes(pic.getImage()->name()) +
               " does not load, so the tutor does not show it.";
    }
    return who + " comes out too small to show: its place in the glyph area is " + placement(r) + ".";
}

void DrillReview::writeWordsWithoutLines() {
    for (std::size_t n = facts_.agreeing + 1; n <= count(); ++n) {
        const std::vector<int> glyphs = glyphOrder(n);
        if (glyphs.empty()) out_.warning({file_, 0, noGlyphs(n)});
        const std::vector<Rectangle> places = store_.fetchPlaces(int(n), table_);
        for (std::size_t k = 0; k < places.size() && k < glyphs.size(); ++k) {
            if (auto message = noRoom(n, k, places, glyphs)) out_.warning({file_, 0, std::move(*message)});
        }
    }
}

void DrillReview::startWord(std::string_view definition) {
    endWord();
    word_ = WordLines{};
    word_.line = lineNo_;
    word_.definition.assign(definition);
    inWord_ = true;
    const std::size_t n = ++read_;
    if (pass_ != Pass::Warnings || n > facts_.agreeing) return;
    glyphs_ = glyphOrder(n);
    places_.clear();
    if (facts_.glyphWithoutRoom[n - 1]) places_ = store_.fetchPlaces(int(n), table_);
    heldLine_ = lineNo_;
    if (glyphs_.empty()) held_.push_back(kNoGlyphs);
    // Without each glyph's line, every glyph's warning goes on the word's line.
    if (!facts_.glyphLinesMatch[n - 1]) {
        for (std::size_t k = 0; k < places_.size() && k < glyphs_.size(); ++k) held_.push_back(k);
    }
}

void DrillReview::endWord() {
    if (!inWord_) return;
    inWord_ = false;
    if (pass_ == Pass::Warnings) {
        flushHeld();
        return;
    }
    const std::size_t n = read_;
    if (!agree_ || n > count() || store_.words()[n - 1].definition() != word_.definition) {
        agree_ = false;
        return;
    }
    std::size_t glyphs = 0;
    for (const SingleBox& box : store_.words()[n - 1].boxes()) glyphs += box.glyphs().size();
    facts_.agreeing = n;
    facts_.glyphLinesMatch.push_back(word_.glyphLines.size() == glyphs);
    facts_.glyphWithoutRoom.push_back(writeEntry(n, &word_));
    written_ = n;
}

void DrillReview::finish() {
    endWord();
    if (pass_ == Pass::Entries) {
        for (std::size_t n = written_ + 1; n <= count(); ++n) writeEntry(n, nullptr);
    }
}

void DrillReview::flushHeld() {
    const std::size_t n = read_;
    for (std::size_t k : held_) {
        if (k == kNoGlyphs) {
            out_.warning({file_, heldLine_, noGlyphs(n)});
        } else if (auto message = noRoom(n, k, places_, glyphs_)) {
            out_.warning({file_, heldLine_, std::move(*message)});
        }
    }
    held_.clear();
}

bool DrillReview::writeEntry(std::size_t n, const WordLines* from) {
    const SingleWord& word = store_.words()[n - 1];
    Entry e;
    e.line = from ? from->line : 0;
    e.definition = word.definition();
    e.hints = word.hints();
    for (std::size_t b = 0; b < word.boxes().size(); ++b) {
        const SingleBox& box = word.boxes()[b];
        Box out;
        out.line = from && b < from->boxLines.size() ? from->boxLines[b] : 0;
        for (std::size_t g = 0; g < box.glyphs().size(); ++g) {
            const Rectangle& p = box.places()[g];
            const int glyph = box.glyphs()[g];
            const std::string* picture = nullptr;
            if (glyph >= 1 && std::size_t(glyph) <= table_.size() && table_[std::size_t(glyph - 1)]->getImage()) {
                picture = &table_[std::size_t(glyph - 1)]->getImage()->name();
            }
            out.glyphs.push_back({glyph, p.x, p.y, int32::add(p.x, p.width), int32::add(p.y, p.height), picture});
        }
        e.boxes.push_back(std::move(out));
    }
    e.places = store_.fetchPlaces(int(n), table_);
    out_.entry(n, e);
    return std::any_of(e.places.begin(), e.places.end(),
                       [](const Rectangle& r) { return r.width <= 0 || r.height <= 0; });
}

void DrillReview::lineRead(int lineNo, std::string_view line, std::span<const std::string_view> fields) {
    lineNo_ = lineNo;
    line_ = line;
    fields_ = fields;
    // Nothing but blanks between the colons: the teacher sees an empty line.
    blank_ = isBlankLine(fields);
    boxLine_ = false;
}

// A record letter followed by a blank and text, as in "H Read mwt": the
// colon after the letter was left out. The letter, or nothing.
std::optional<char> letterWithoutColon(std::string_view line) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || first + 2 >= line.size()) return std::nullopt;
    char c = line[first];
    if (c != 'W' && c != 'H' && c != 'B') return std::nullopt;
    if (line[first + 1] != ' ' && line[first + 1] != '\t') return std::nullopt;
    if (isBlankText(line.substr(first + 1))) return std::nullopt;
    return c;
}

void DrillReview::noRecordLetter() {
    if (blank_ || pass_ == Pass::Entries) return;
    std::string message = "this line has no record letter (W, H or B between colons), so the tutor skips it. "
                          "The line reads " + inQuotes(line_) + ".";
    std::optional<char> c = fields_.empty() ? std::nullopt : letterWithoutColon(fields_[0]);
    if (c) {
        std::string_view rest = line_.substr(line_.find(*c) + 1);
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        message += " The letter " + std::string(1, *c) + " is there, but the colon after it is missing: write " +
                   inQuotes(std::string(1, *c) + ":" + std::string(rest)) + ".";
        if (inWord_ && *c == 'H') message += " Until then " + inQuotes(word_.definition) + " lacks this hint.";
        if (inWord_ && *c == 'B') message += " Until then " + inQuotes(word_.definition) + " lacks this box.";
        if (*c == 'W') {
            message += " Until then this word is missing from the drill";
            message += inWord_ ? ", and the hints and boxes after it go to " + inQuotes(word_.definition) + "." : ".";
        }
    } else {
        for (std::string_view f : fields_) {
            if (auto letter = letterWithBlanks(f, "WHB")) {
                message += " The field " + inQuotes(f) + " has a blank next to its letter " + std::string(1, *letter) +
                           "; the letter must stand alone.";
                break;
            }
        }
    }
    warn(std::move(message));
}

void DrillReview::record(char letter, std::size_t skipped, std::span<const std::string_view> rest) {
    if (skipped > 0 && pass_ == Pass::Warnings) {
        const std::string_view first = fields_[0], last = fields_[skipped - 1];
        std::string text(first.data(), std::size_t(last.data() + last.size() - first.data()));
        warn("the text " + inQuotes(text) + " before the record letter " + std::string(1, letter) +
             " is skipped by the tutor.");
    }
    if (pass_ == Pass::Warnings && looksLikeUtf8(line_)) warn(utf8Message(line_));

    switch (letter) {
        case 'W':
            if (rest.empty()) {
                warn("this W line has no definition after the letter, so it makes no word.");
            } else if (rest.size() > 1 && pass_ == Pass::Warnings) {
                std::string list;
                for (std::size_t i = 0; i < rest.size(); ++i) list += (i ? ", " : "") + inQuotes(rest[i]);
                warn("the colons in this line make " + std::to_string(rest.size()) + " words (" + list +
                     "); the hints and boxes that follow belong to the last one only.");
            }
            break;
        case 'H':
            if (!inWord_) {
                warn("this hint comes before the first word (W line) of the file, so the tutor ignores it.");
            } else if (rest.empty()) {
                warn("this H line has no hint text after the letter, so it adds nothing.");
            } else if (rest.size() > 1 && pass_ == Pass::Warnings) {
                warn("the colons in this line make " + std::to_string(rest.size()) + " separate hints for " +
                     inQuotes(word_.definition) + "; a hint cannot hold a colon.");
            }
            break;
        case 'B':
            if (!inWord_) {
                warn("this box comes before the first word (W line) of the file, so the tutor ignores it.");
                break;
            }
            word_.boxLines.push_back(lineNo_);
            boxLine_ = true;
            keptBefore_ = word_.glyphLines.size();
            if (rest.empty()) {
                warn("this B line has no glyphs, so it makes an empty box for " + inQuotes(word_.definition) + ".");
            }
            break;
        default: break;
    }
}

void DrillReview::group(const Group& g) {
    reviewBoxGroup(g, numGlyphs_, lineNo_, word_, [this](std::string m) { warn(std::move(m)); },
                   pass_ == Pass::Warnings);
}

void DrillReview::leftOver(std::size_t fields) {
    if (pass_ != Pass::Warnings) return;
    warn("the last group of this line has only " + std::to_string(fields) +
         " of its five numbers (glyph, left, top, right, bottom), so the tutor drops it.");
}

void DrillReview::lineDone() {
    if (pass_ != Pass::Warnings) return;
    // The glyphs this B line kept, whose places are explained here unless
    // their box already did.
    if (boxLine_ && read_ <= facts_.agreeing && facts_.glyphLinesMatch[read_ - 1]) {
        heldLine_ = lineNo_;
        for (std::size_t k = keptBefore_; k < word_.glyphLines.size() && k < places_.size() && k < glyphs_.size();
             ++k) {
            if (!word_.placeFlagged[k]) held_.push_back(k);
        }
    }
    flushHeld();
}

// What the tutor's introduction reader makes of the file: the lines it
// stores, and warnings about the lines it drops or cuts.
struct IntroLines {
    int storedLines = 0;
    int paragraphBreaks = 0;
    int lastLine = 0;
    bool cut = false;  // the file goes on past the cap
};

// Listens to the tutor's reader; warn is null when only the counts are wanted.
class IntroReview : public IntroTextSink {
public:
    IntroReview(const std::string& file, ReportWriter* warn) : file_(file), warn_(warn) {}

    void lineRead(int lineNo, std::string_view line, std::span<const std::string_view> fields) override {
        lineNo_ = lineNo;
        line_ = line;
        fields_ = fields;
    }

    void noRecordLetter() override {
        if (warn_ == nullptr || isBlankLine(fields_)) return;
        std::string message = "this line does not start with the letter L or B and a colon, so the tutor ignores it.";
        if (auto c = letterWithBlanks(fields_[0], "LB")) {
            message += " The letter " + std::string(1, *c) + " has a blank next to it; it must stand alone.";
        } else if (std::any_of(fields_.begin() + 1, fields_.end(),
                               [](std::string_view f) { return f == "L" || f == "l" || f == "B" || f == "b"; })) {
            message += " The letter must come first on the line.";
        }
        say(std::move(message));
    }

    void record(char letter, std::span<const std::string_view> rest) override {
        if (letter == 'B') {
            ++s_.paragraphBreaks;
            if (!rest.empty()) say("a B line only makes a paragraph break; the text after the letter is ignored.");
            return;
        }
        if (rest.empty()) {
            say("this L line has no text after the letter, so it adds nothing.");
            return;
        }
        if (warn_ == nullptr) return;
        if (looksLikeUtf8(line_)) say(utf8Message(line_));
        if (rest.size() > 1) {
            std::string_view dropped = line_.substr(std::size_t(rest[1].data() - line_.data()));
            say("the text stops at the colon after " + inQuotes(rest[0], 30) + ", so " + inQuotes(dropped) +
                " is left out; an introduction line cannot hold a colon.");
        }
    }

    void storedLine(std::string_view) override { ++s_.storedLines; }

    IntroLines finish(const platform::LineReader& reader) {
        s_.lastLine = lineNo_;
        s_.cut = reader.hitLimit();
        return s_;
    }

private:
    void say(std::string message) {
        if (warn_ != nullptr) warn_->warning({file_, lineNo_, std::move(message)});
    }

    const std::string& file_;
    ReportWriter* warn_;
    IntroLines s_;
    int lineNo_ = 0;
    std::string_view line_;
    std::span<const std::string_view> fields_;
};

IntroLines readIntroLines(platform::LineReader& reader, const std::string& file, ReportWriter* warn) {
    IntroReview review(file, warn);
    readIntroText(reader, review);
    return review.finish(reader);
}

class PictureInspection : public Inspection {
public:
    PictureInspection(ImageTable& table, const LessonWords& words);
    void writeItems(ReportWriter& out) override;
    void writeWarnings(ReportWriter& out) override;

private:
    const std::string file_ = kGlyphListFile;
    ImageTable& table_;
    const LessonWords& words_;
    bool found_ = false;
    platform::LoadProblem problem_ = platform::LoadProblem::None;
    std::vector<int> lines_;  // the line of glyph n at n - 1
    int lastLine_ = 0;
    bool cut_ = false;
    std::size_t ignored_ = 0;  // names past Pelorin::MAX_GLYPHS
    int firstIgnoredLine_ = 0;
    std::vector<Picture> fixed_;
    Picture icon_;
    korvane::LoadImage iconImage_;
};

PictureInspection::PictureInspection(ImageTable& table, const LessonWords& words)
    : table_(table), words_(words), icon_{kIconFile, 0, "the window icon", false, -1, -1}, iconImage_(icon_.name) {
    table_.clear();
    if (std::optional<platform::LineReader> reader = platform::openLocalText(file_, &problem_)) {
        found_ = true;
        std::string line;
        while (reader->readLine(line)) {
            ++lastLine_;
            // An empty line does not count; a line of blanks does.
            if (line.empty()) continue;
            // Past the tutor's bound the names are only counted, as it ignores them.
            if (lines_.size() == std::size_t(Pelorin::MAX_GLYPHS)) {
                if (ignored_++ == 0) firstIgnoredLine_ = lastLine_;
                continue;
            }
            lines_.push_back(lastLine_);
            table_.push_back(std::make_shared<korvane::LoadImage>(line));
        }
        cut_ = reader->hitLimit();
    }
    fixed_.resize(Pelorin::FIXED_IMAGE_FILES.size());
    for (int position = 0; position < Pelorin::NUM_FIXED_IMAGES; ++position) {
        fixed_[std::size_t(position)] = {Pelorin::FIXED_IMAGE_FILES[std::size_t(position)], 0,
                                         fixedPictureRole(position), false, -1, -1};
    }
    for (const Picture& p : fixed_) table_.push_back(std::make_shared<korvane::LoadImage>(p.name));

    // Every picture is asked for at once and then waited for in order, so
    // the decoding threads are kept busy; the result is the same as the
    // tutor's one-by-one loading.
    for (const auto& l : table_) l->isLoaded(nullptr);
    iconImage_.isLoaded(nullptr);
}

void PictureInspection::writeItems(ReportWriter& out) {
    const std::size_t numGlyphs = lines_.size();
    out.glyphsBegin({file_, found_, !found_ && problem_ != platform::LoadProblem::Missing, numGlyphs});
    for (std::size_t i = 0; i < numGlyphs; ++i) {
        korvane::LoadImage& l = *table_[i];
        out.glyph(i + 1, finishLoading(l, {l.getImage()->name(), lines_[i], "", false, -1, -1}));
    }
    for (std::size_t k = 0; k < fixed_.size(); ++k) fixed_[k] = finishLoading(*table_[numGlyphs + k], fixed_[k]);
    icon_ = finishLoading(iconImage_, icon_);
    out.ownPictures(fixed_, icon_);
}

void PictureInspection::writeWarnings(ReportWriter& out) {
    const std::size_t numGlyphs = lines_.size();
    if (!found_) {
        out.warning({file_, 0,
                     whyTextUnreadable(file_, problem_) + ", so the tutor has no glyphs and no drill can show one." +
                         missingText(file_, problem_)});
    } else if (numGlyphs == 0) {
        out.warning({file_, 0, "the glyph list names no pictures, so no drill can show a glyph."});
    }

    // The hints for names that name no file, looked up together. A name's
    // number is its place in the picture table, the icon last.
    const std::uint32_t iconId = std::uint32_t(numGlyphs + fixed_.size());
    Lookalikes lookalikes([&](std::uint32_t id) -> const std::string& {
        if (id < numGlyphs) return table_[id]->getImage()->name();
        return id < iconId ? fixed_[id - numGlyphs].name : icon_.name;
    });
    auto missing = [](const korvane::LoadImage& l) {
        return !pictureLoaded(l) && problemOf(l) == platform::LoadProblem::Missing;
    };
    for (std::uint32_t id = 0; id < iconId; ++id) {
        if (missing(*table_[id])) lookalikes.want(id);
    }
    if (missing(iconImage_)) lookalikes.want(iconId);
    lookalikes.search();
    NearNames near;

    for (std::size_t i = 0; i < numGlyphs; ++i) {
        const korvane::LoadImage& l = *table_[i];
        const std::string& name = l.getImage()->name();
        if (!pictureLoaded(l)) {
            std::string showing = words_.showing(int(i + 1));
            std::string meant;
            std::string why = whyPictureFailed(name, problemOf(l), lookalikes, std::uint32_t(i), near, meant);
            out.warning({file_, lines_[i],
                         "the picture " + inQuotes(name) + " of glyph " + std::to_string(i + 1) + " does not load: " +
                             why + ". The tutor shows nothing in its place" +
                             (showing.empty() ? "." : ", so these words lose a sign: " + showing + ".") + meant});
        }
        if (std::optional<std::string> reduced = shownReduced(l)) out.warning({file_, lines_[i], *reduced, true});
        if (name.find('\0') != std::string::npos) continue;  // already explained
        if (std::optional<std::string> hosted = hostedProblem(name)) out.warning({file_, lines_[i], *hosted});
    }
    if (ignored_ > 0) {
        out.warning({file_, firstIgnoredLine_,
                     "the tutor reads at most " + std::to_string(Pelorin::MAX_GLYPHS) + " glyphs, so the " +
                         std::to_string(ignored_) + (ignored_ == 1 ? " name" : " names") +
                         " from this line on are ignored."});
    }
    if (cut_) out.warning(textCutWarning(file_, lastLine_));
    auto fixedWarning = [&](const Picture& p, const korvane::LoadImage& l, std::uint32_t id) {
        if (!pictureLoaded(l)) {
            std::string meant;
            std::string why = whyPictureFailed(p.name, problemOf(l), lookalikes, id, near, meant);
            out.warning({p.name, 0,
                         "this picture, " + p.role + ", does not load: " + why + ". The tutor shows nothing in its place." +
                             meant});
        } else if (std::optional<std::string> reduced = shownReduced(l)) {
            out.warning({p.name, 0, *reduced, true});
        }
    };
    for (std::size_t k = 0; k < fixed_.size(); ++k) {
        fixedWarning(fixed_[k], *table_[numGlyphs + k], std::uint32_t(numGlyphs + k));
    }
    fixedWarning(icon_, iconImage_, iconId);
}

class IntroInspection : public Inspection {
public:
    IntroInspection(Dimension area, const platform::Font& font);
    void writeItems(ReportWriter& out) override;
    void writeWarnings(ReportWriter& out) override;

private:
    IntroHeader s_;
    platform::LoadProblem problem_ = platform::LoadProblem::None;
    bool noText_ = false;
};

IntroInspection::IntroInspection(Dimension area, const platform::Font& font) {
    s_.file = kIntroductionFile;
    s_.area = area;
    s_.fontFamily = font.getFamily();
    s_.fontStyle = font.getStyle();
    s_.fontSize = font.getSize();
    platform::FontMetrics metrics(font);
    s_.letter = {metrics.charWidth('o'), metrics.getHeight()};
}

void IntroInspection::writeItems(ReportWriter& out) {
    std::optional<platform::LineReader> reader = platform::openLocalText(s_.file, &problem_);
    if (!reader) {
        s_.unreadable = problem_ != platform::LoadProblem::Missing;
        out.introBegin(s_);
        return;
    }
    s_.found = true;
    IntroLines counted = readIntroLines(*reader, s_.file, nullptr);
    s_.storedLines = counted.storedLines;
    s_.paragraphBreaks = counted.paragraphBreaks;
    reader.reset();

    IntroText text(s_.file);
    const std::vector<std::string>& stored = text.lines();
    noText_ = std::all_of(stored.begin(), stored.end(), [](const std::string& l) { return l.empty(); });
    // Each page covers at least one stored line, so there are never more
    // pages than stored lines; the bound only guards against a fault. The
    // pages are counted first, for the header, and then made again one at a
    // time as they are written.
    auto forEachPage = [&](auto&& fn) {
        if (stored.empty()) return;
        std::size_t made = 1;
        fn(text.getFirstScreen(s_.area, s_.letter));
        while (text.hasMoreText() && made <= stored.size()) {
            fn(text.getNextScreen(s_.area, s_.letter));
            ++made;
        }
    };
    forEachPage([&](const std::string&) { ++s_.pages; });
    out.introBegin(s_);
    forEachPage([&](const std::string& page) { out.introPage(page); });
}

void IntroInspection::writeWarnings(ReportWriter& out) {
    if (!s_.found) {
        out.warning({s_.file, 0,
                     whyTextUnreadable(s_.file, problem_) + ", so the tutor's introduction is empty." +
                         missingText(s_.file, problem_)});
        return;
    }
    if (noText_) out.warning({s_.file, 0, "the file has no text (no L lines), so the tutor's introduction is empty."});
    if (std::optional<platform::LineReader> reader = platform::openLocalText(s_.file)) {
        IntroLines read = readIntroLines(*reader, s_.file, &out);
        if (read.cut) out.warning(textCutWarning(s_.file, read.lastLine));
    }
}

class DrillInspection : public Inspection {
public:
    DrillInspection(const DrillKind& drill, int numGlyphs, const ImageTable& table, LessonWords& words);
    void writeItems(ReportWriter& out) override;
    void writeWarnings(ReportWriter& out) override;

private:
    // Reads the file's lines in one of the two passes.
    void review(DrillReview::Pass pass, ReportWriter& out);

    DrillHeader d_;
    const int numGlyphs_;
    const ImageTable& table_;
    const LessonWords& words_;
    platform::LoadProblem problem_ = platform::LoadProblem::None;
    std::optional<VocabWords> store_;  // what the tutor holds: its store of the drill's words
    DrillLineFacts facts_;
};

DrillInspection::DrillInspection(const DrillKind& drill, int numGlyphs, const ImageTable& table, LessonWords& words)
    : numGlyphs_(numGlyphs), table_(table), words_(words) {
    d_.title = drill.title;
    d_.file = drill.dataFile;
    if (platform::openLocalText(d_.file, &problem_)) {
        d_.found = true;
        store_.emplace(d_.file, numGlyphs);
        d_.count = std::size_t(store_->getNumStored());
        words.add(d_.title, *store_);
    } else {
        d_.unreadable = problem_ != platform::LoadProblem::Missing;
    }
}

// Whether a file holds nothing but blank lines: a drill left empty on purpose.
bool holdsOnlyBlanks(const std::string& file) {
    std::optional<platform::LineReader> reader = platform::openLocalText(file);
    if (!reader) return false;
    std::string line;
    while (reader->readLine(line)) {
        if (!isBlankText(line)) return false;
    }
    return true;
}

void DrillInspection::review(DrillReview::Pass pass, ReportWriter& out) {
    std::optional<platform::LineReader> reader = platform::openLocalText(d_.file);
    if (!reader) return;
    DrillReview review(pass, d_.file, *store_, numGlyphs_, table_, facts_, out);
    if (pass == DrillReview::Pass::Warnings) review.writeWordsWithoutLines();
    readDrillFile(*reader, numGlyphs_, review);
    review.finish();
    if (pass == DrillReview::Pass::Warnings && reader->hitLimit()) {
        out.warning(textCutWarning(d_.file, review.lastLine()));
    }
}

void DrillInspection::writeItems(ReportWriter& out) {
    out.drillBegin(d_);
    if (d_.found) review(DrillReview::Pass::Entries, out);
}

void DrillInspection::writeWarnings(ReportWriter& out) {
    // A lesson may leave drills out, with no file or an empty one; when no
    // drill has words, though, the folder is more likely not what was meant.
    const bool others = words_.any();
    if (!d_.found) {
        const std::string meant = missingText(d_.file, problem_);
        Warning w{d_.file, 0, whyTextUnreadable(d_.file, problem_) + ", so the " + d_.title + " drill has no words." + meant};
        w.note = others && problem_ == platform::LoadProblem::Missing && meant.empty();
        if (w.note) w.message += " A lesson may leave a drill out.";
        out.warning(w);
        return;
    }
    if (d_.count == 0) {
        Warning w{d_.file, 0, "the file has no words (no W lines), so the " + d_.title + " drill has nothing to ask."};
        w.note = others && holdsOnlyBlanks(d_.file);
        if (w.note) w.message = "the file is empty, so the " + d_.title + " drill has no words. A lesson may leave a drill out.";
        out.warning(w);
    }
    review(DrillReview::Pass::Warnings, out);
}

}  // namespace

bool LessonWords::any() const {
    return std::any_of(drills_.begin(), drills_.end(), [](const auto& d) { return d.second->getNumStored() > 0; });
}

std::string LessonWords::showing(int glyph) const {
    if (asked_ == 200) return {};
    ++asked_;
    constexpr std::size_t kNamed = 3;  // words named per drill; the rest are counted
    std::string out;
    for (const auto& [title, store] : drills_) {
        std::vector<std::string> named;
        std::size_t count = 0;
        for (const SingleWord& word : store->words()) {
            bool shows = std::any_of(word.boxes().begin(), word.boxes().end(), [&](const SingleBox& box) {
                return std::find(box.glyphs().begin(), box.glyphs().end(), glyph) != box.glyphs().end();
            });
            if (!shows) continue;
            if (++count <= kNamed) named.push_back(inQuotes(word.definition()));
        }
        if (count == 0) continue;
        std::string list;
        for (std::size_t k = 0; k < named.size(); ++k) {
            list += (k == 0 ? "" : k + 1 == named.size() && count == named.size() ? " and " : ", ") + named[k];
        }
        if (count > named.size()) list += " and " + std::to_string(count - named.size()) + " more";
        out += (out.empty() ? "" : "; ") + list + " in " + title;
    }
    return out;
}

std::unique_ptr<Inspection> inspectPictures(ImageTable& table, const LessonWords& words) {
    return std::make_unique<PictureInspection>(table, words);
}

std::unique_ptr<Inspection> inspectIntroduction(Dimension area, const platform::Font& font) {
    return std::make_unique<IntroInspection>(area, font);
}

std::unique_ptr<Inspection> inspectDrill(const DrillKind& drill, int numGlyphs, const ImageTable& table,
                                         LessonWords& words) {
    return std::make_unique<DrillInspection>(drill, numGlyphs, table, words);
}

}  // namespace check
