#include "platform/font.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/font_face.h"

namespace platform {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
        return lower(x) == lower(y);
    });
}

// The test face: fixed metrics whatever the size or style, so layout tests
// can predict every pixel.
class FixedFace final : public FontFace {
public:
    FixedFace() {
        for (int c = 0; c < 256; ++c) {
            GlyphMask& g = glyphs_[std::size_t(c)];
            g.advance = kAdvance;
            if (c == ' ' || isControl(static_cast<unsigned char>(c))) continue;
            g.left = 1;
            g.top = -10;
            g.width = 8;
            g.height = 10;
            g.coverage.assign(std::size_t(g.width * g.height), std::uint8_t{255});
        }
    }

    int ascent() const override { return 12; }
    int descent() const override { return 3; }
    int leading() const override { return 1; }
    int advance(unsigned char) const override { return kAdvance; }
    const GlyphMask& glyph(unsigned char c) const override { return glyphs_[c]; }

private:
    static constexpr int kAdvance = 10;
    std::array<GlyphMask, 256> glyphs_;
};

// The screens are laid out with this face, in these four files; the lesson
// pack's colours are contrast-tested with it too.
constexpr std::array<const char*, 4> kTutorFaceFiles = {
    "NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSans-Italic.ttf", "NotoSans-BoldItalic.ttf"};

bool isReadableFile(const std::string& path) { return std::ifstream(path, std::ios::binary).is_open(); }

constexpr int kMaxPixelSize = 1024;

std::shared_ptr<FontFace> resolve(const std::string& family, int style, int size) {
    if (equalsIgnoringCase(family, kFixedTestFamily)) return fixedFace();
    // Points are pixels at 72 dpi. Absurd sizes are held to what a screen can
    // show, so rendering a glyph never asks for gigabytes.
    const int pixelSize = std::clamp(size, 1, kMaxPixelSize);
    return openFirstFace(faceFileCandidates(family, style, pixelSize), pixelSize, openFaceFile);
}

// The faces resolved so far. The system's font lookup is only used from here,
// under the lock, so the registry can hand its memory back when the program
// ends (fontconfig keeps parser state that nothing else frees).
class FontRegistry {
public:
    FontRegistry() = default;
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;
    ~FontRegistry() {
        std::lock_guard<std::mutex> lock(mutex_);
        faces_.clear();
        releaseSystemFaceLookup();
    }

    std::shared_ptr<FontFace> face(const std::string& family, int style, int size) {
        // Resolving under the lock means two threads asking for the same
        // font get the same face rather than opening the file twice.
        std::lock_guard<std::mutex> lock(mutex_);
        std::shared_ptr<FontFace>& slot = faces_[Key(family, style, size)];
        if (!slot) slot = resolve(family, style, size);
        return slot;
    }

private:
    using Key = std::tuple<std::string, int, int>;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<FontFace>> faces_;
};

}  // namespace

// One face serves every fixed font and every font that could not be opened;
// it never changes after construction, so sharing it across threads is safe.
std::shared_ptr<FontFace> fixedFace() {
    static const std::shared_ptr<FontFace> face = std::make_shared<FixedFace>();
    return face;
}

FontBytes readFontFile(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, FontBytes> files;
    std::lock_guard<std::mutex> lock(mutex);
    auto known = files.find(path);
    if (known != files.end()) return known->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
    // Faces index the file with int, as the font libraries do.
    if (bytes->empty() || bytes->size() > std::size_t(std::numeric_limits<int>::max())) return nullptr;
    files.emplace(path, bytes);
    return bytes;
}

std::vector<FaceFile> faceFileCandidates(std::string_view family, int style, int pixelSize,
                                         const std::vector<std::string>& folders) {
    std::vector<FaceFile> candidates;
    const bool tutorFace = equalsIgnoringCase(family, "Dialog") || equalsIgnoringCase(family, "Arial");
    if (tutorFace) {
        // Named by path rather than asked of fontconfig by family: a Noto Sans
        // of another version among the user's own fonts would win that match
        // and break lines where the screens were not laid out to break.
        const char* name = kTutorFaceFiles[std::size_t(style & (Font::BOLD | Font::ITALIC))];
        for (const std::string& folder : folders) {
            FaceFile file;
            file.path = folder + "/" + name;
            if (isReadableFile(file.path)) {
                candidates.push_back(std::move(file));
                return candidates;
            }
        }
    }
    // Without the tutor's face the program still runs, in the system's
    // ordinary sans face (lines may then break elsewhere).
    FaceFile system;
    if (findSystemFaceFile(tutorFace ? std::string_view("sans-serif") : family, style, pixelSize, system)) {
        candidates.push_back(std::move(system));
    }
    return candidates;
}

std::shared_ptr<FontFace> openFirstFace(const std::vector<FaceFile>& candidates, int pixelSize, FaceOpener open) {
    for (const FaceFile& file : candidates) {
        if (auto face = open(file, pixelSize)) return face;
    }
    return fixedFace();
}

Font::Font(std::string family, int style, int size) : family_(std::move(family)), style_(style), size_(size) {}

std::shared_ptr<FontFace> Font::face() const {
    static FontRegistry registry;
    return registry.face(family_, style_, size_);
}

int FontMetrics::stringWidth(std::string_view s) const {
    // 64 bits hold the width of any string that fits in memory; the sum
    // stops once the answer is known to be the largest int.
    std::int64_t width = 0;
    if (s.size() <= 256) {
        for (char c : s) width += face_->advance(static_cast<unsigned char>(c));
        return int(std::min<std::int64_t>(width, INT_MAX));
    }
    // A long text asks the face once per distinct character.
    std::array<int, 256> advances;
    advances.fill(-1);
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (advances[c] < 0) advances[c] = face_->advance(c);
        width += advances[c];
        if (width >= INT_MAX) return INT_MAX;
    }
    return int(width);
}

}  // namespace platform
