// The desktop's font faces: FreeType through SDL2_ttf, files found by fontconfig.
//
// Implements: openFaceFile (openTtfFace), bundledFaceFolders (where Debian puts
// the tutor's face), findSystemFaceFile and releaseSystemFaceLookup
// (fontconfig).
// Leaves out: characters beyond Latin-1, which the tutor never draws.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/desktop/font_ttf.h"
#include "platform/surface.h"

namespace platform {

namespace {

// SDL_ttf keeps library-wide state and is not thread-safe, so every call into
// it goes through this object's mutex. Faces hold a reference, which keeps the
// library initialised until the last font is closed, even during static
// destruction at exit.
struct TtfLibrary {
    std::mutex mutex;
    bool ready = false;

    TtfLibrary() { ready = TTF_Init() == 0; }
    ~TtfLibrary() {
        if (ready) TTF_Quit();
    }
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;
};

std::shared_ptr<TtfLibrary> ttfLibrary() {
    static const std::shared_ptr<TtfLibrary> lib = std::make_shared<TtfLibrary>();
    return lib;
}

// A face backed by a font file through SDL_ttf. Metrics are fixed in the
// constructor; advances and glyph masks are measured on first use and kept.
class TtfFace final : public FontFace {
public:
    // Called with the library mutex held.
    TtfFace(std::shared_ptr<TtfLibrary> lib, TTF_Font* font, FontBytes bytes)
        : lib_(std::move(lib)), font_(font), bytes_(std::move(bytes)) {
        fontAscent_ = TTF_FontAscent(font_);
        ascent_ = std::max(0, fontAscent_);
        descent_ = std::abs(TTF_FontDescent(font_));
        leading_ = std::max(0, TTF_FontLineSkip(font_) - (ascent_ + descent_));
        for (auto& adv : advances_) adv.store(-1, std::memory_order_relaxed);
    }

    ~TtfFace() override {
        std::lock_guard<std::mutex> lock(lib_->mutex);
        TTF_CloseFont(font_);
    }
    TtfFace(const TtfFace&) = delete;
    TtfFace& operator=(const TtfFace&) = delete;

    int ascent() const override { return ascent_; }
    int descent() const override { return descent_; }
    int leading() const override { return leading_; }
    int advance(unsigned char c) const override {
        // Measured on first use: asking SDL_ttf for all 256 at once costs
        // more than the rest of opening a window.
        int adv = advances_[c].load(std::memory_order_acquire);
        if (adv >= 0) return adv;
        std::lock_guard<std::mutex> lock(lib_->mutex);
        return measureAdvance(c);
    }

    const GlyphMask& glyph(unsigned char c) const override {
        std::lock_guard<std::mutex> lock(lib_->mutex);
        std::unique_ptr<GlyphMask>& slot = glyphs_[c];
        if (!slot) slot = std::make_unique<GlyphMask>(render(c));
        return *slot;
    }

private:
    // Called with the library mutex held.
    int measureAdvance(unsigned char c) const {
        int adv = advances_[c].load(std::memory_order_relaxed);
        if (adv >= 0) return adv;
        adv = 0;
        if (!isInvisible(c) && TTF_GlyphMetrics(font_, Uint16(c), nullptr, nullptr, nullptr, nullptr, &adv) != 0) {
            adv = 0;
        }
        adv = std::max(0, adv);
        advances_[c].store(adv, std::memory_order_release);
        return adv;
    }

    // Called with the library mutex held.
    GlyphMask render(unsigned char c) const {
        GlyphMask mask;
        mask.advance = measureAdvance(c);
        if (isInvisible(c)) return mask;

        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        if (TTF_GlyphMetrics(font_, Uint16(c), &minx, &maxx, &miny, &maxy, &adv) != 0) return mask;
        SDL_Surface* rendered = TTF_RenderGlyph_Blended(font_, Uint16(c), SDL_Color{255, 255, 255, 255});
        if (!rendered) return mask;  // what SDL_ttf cannot render shows as nothing
        SDL_Surface* argb = rendered->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? rendered
                                : SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            // SDL_ttf puts the pen at the image's left edge unless the glyph
            // reaches left of it, and the baseline `ascent` rows down unless
            // the glyph rises above the ascent; either way the image grows by
            // the overhang. The baseline tests pin this down.
            const int penX = std::max(0, -minx);
            const int baseline = std::max(0, maxy - fontAscent_) + fontAscent_;
            extractCoverage(argb, penX, baseline, mask);
            if (argb != rendered) SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(rendered);
        return mask;
    }

    // Crops the surface's alpha to the inked rectangle and places it relative
    // to the pen (penX, baseline) in surface coordinates.
    static void extractCoverage(SDL_Surface* s, int penX, int baseline, GlyphMask& mask) {
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
        auto alpha = [s](int x, int y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                      std::size_t(y) * std::size_t(s->pitch));
            return std::uint8_t(row[x] >> 24);
        };
        const Rectangle ink = inkBounds(s->w, s->h, alpha);
        if (!ink.isEmpty()) {
            mask.width = ink.width;
            mask.height = ink.height;
            mask.left = ink.x - penX;
            mask.top = ink.y - baseline;
            mask.coverage.reserve(std::size_t(mask.width) * std::size_t(mask.height));
            for (int y = ink.y; y < ink.y + ink.height; ++y) {
                for (int x = ink.x; x < ink.x + ink.width; ++x) mask.coverage.push_back(alpha(x, y));
            }
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    }

    std::shared_ptr<TtfLibrary> lib_;
    TTF_Font* font_;
    int fontAscent_ = 0;
    int ascent_ = 0;
    int descent_ = 0;
    int leading_ = 0;
    // The file the font reads from; SDL_ttf keeps reading it while the font is open.
    FontBytes bytes_;
    mutable std::array<std::atomic<int>, 256> advances_;  // -1 until measured
    mutable std::array<std::unique_ptr<GlyphMask>, 256> glyphs_;  // guarded by lib_->mutex
};

}  // namespace

std::shared_ptr<FontFace> openTtfFace(const FaceFile& file, int pixelSize) {
    FontBytes bytes = readFontFile(file.path);
    if (!bytes) return nullptr;
    std::shared_ptr<TtfLibrary> lib = ttfLibrary();
    std::lock_guard<std::mutex> lock(lib->mutex);
    if (!lib->ready) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
    TTF_Font* font = stream ? TTF_OpenFontIndexRW(stream, 1, pixelSize, file.index) : nullptr;
    if (!font) return nullptr;
    int ttfStyle = TTF_STYLE_NORMAL;
    if (file.synthesiseBold) ttfStyle |= TTF_STYLE_BOLD;
    if (file.synthesiseItalic) ttfStyle |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(font, ttfStyle);
    return std::make_shared<TtfFace>(std::move(lib), font, std::move(bytes));
}

// Where Debian's fonts-noto-core puts the tutor's face.
const std::vector<std::string>& bundledFaceFolders() {
    static const std::vector<std::string> folders = {"/usr/share/fonts/truetype/noto"};
    return folders;
}

std::shared_ptr<FontFace> openFaceFile(const FaceFile& file, int pixelSize) { return openTtfFace(file, pixelSize); }

namespace {
// Whether fontconfig has been started; it is only wound up again if so.
std::atomic<bool> fontconfigUsed{false};
}  // namespace

bool findSystemFaceFile(std::string_view family, int style, int pixelSize, FaceFile& out) {
    fontconfigUsed.store(true);
    // fontconfig keeps parser state that only FcFini hands back. The font
    // registry winds it up when it goes, but a lookup made without the
    // registry (tools, tests) must not leave it behind either.
    static const struct WindUpAtExit {
        ~WindUpAtExit() { releaseSystemFaceLookup(); }
    } windUp;
    const std::string request(family);
    const bool bold = (style & Font::BOLD) != 0;
    const bool italic = (style & Font::ITALIC) != 0;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, double(pixelSize));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;

    bool found = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file && *file) {
        out.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
        // When the family has no bold or italic member, draw the plain one
        // emboldened or slanted rather than silently ignoring the style.
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        out.synthesiseBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        out.synthesiseItalic = italic && slant == FC_SLANT_ROMAN;
        found = true;
    }
    FcPatternDestroy(match);
    return found;
}

void releaseSystemFaceLookup() {
    if (fontconfigUsed.exchange(false)) FcFini();
}

}  // namespace platform
