// Font faces drawn with stb_truetype: the browser's, whose lines must break
// where the desktop's do. The metrics are therefore FreeType's, as SDL2_ttf
// reports them, computed here in FreeType's own 26.6 fixed-point arithmetic
// from the font's unscaled values; only the glyph masks are stb_truetype's.
//
// stb_truetype trusts the file it is given, so a font is walked here first:
// every table, cmap, loca entry and glyph outline that stb_truetype would read
// for the 256 Latin-1 characters is bounds-checked, and a file that fails any
// check is refused (the caller then uses the fixed face).
//
// Implements: openStbFace, for the systems that list the stb unit.
// Leaves out: FreeType's hinting of the glyph masks.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/stb/font_stb.h"
#include "platform/surface.h"

namespace platform {

namespace {

// --- FreeType's fixed-point arithmetic -------------------------------------

// FT_MulFix: a * b / 65536, rounded half away from zero.
std::int64_t mulFix(std::int64_t a, std::int64_t b) {
    const std::int64_t ab = a * b;
    return ab >= 0 ? (ab + 0x8000) >> 16 : -((-ab + 0x8000) >> 16);
}

// FT_DivFix: a * 65536 / b, rounded half away from zero.
std::int64_t divFix(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0x7FFFFFFF;
    const bool negative = (a < 0) != (b < 0);
    const std::int64_t q = ((a < 0 ? -a : a) * 65536 + (b < 0 ? -b : b) / 2) / (b < 0 ? -b : b);
    return negative ? -q : q;
}

// SDL_ttf's FT_CEIL and FreeType's FT_PIX_ROUND, from 26.6 to whole pixels.
int ceilPixels(std::int64_t x) { return int(((x + 63) & -64) / 64); }
int roundPixels(std::int64_t x) { return int(((x + 32) & -64) / 64); }

// --- Bounds-checked reading of the font file -------------------------------

class Bytes {
public:
    Bytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    // 64-bit, so that offset + length cannot wrap where size_t has 32 bits (the browser).
    bool has(std::uint64_t offset, std::uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
    unsigned u8(std::size_t at) const { return data_[at]; }
    unsigned u16(std::size_t at) const { return unsigned(data_[at]) << 8 | data_[at + 1]; }
    int s16(std::size_t at) const { return std::int16_t(std::uint16_t(u16(at))); }
    std::uint32_t u32(std::size_t at) const { return std::uint32_t(u16(at)) << 16 | u16(at + 2); }

private:
    const unsigned char* data_;
    std::uint64_t size_;
};

struct Table {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// What the checks found out, kept for measuring.
struct FontLayout {
    std::size_t start = 0;  // of the face within the file (collections hold several)
    Table cmap, head, hhea, hmtx, maxp, loca, glyf, os2;
    int unitsPerEm = 0;
    int numGlyphs = 0;
    bool longLoca = false;
    std::array<int, 256> glyphOf{};  // Latin-1 byte -> glyph index
};

// What a glyph's outline becomes in stb_truetype: how many points, the box
// around them (stb keeps coordinates in 16 bits), and how deep stb recurses
// into components to draw it.
struct Outline {
    std::int64_t points = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int levels = 0;
};

constexpr std::int64_t kMaxOutlinePoints = 100000;  // far beyond any letter; bounds the drawing work
constexpr int kMaxComponentDepth = 8;

class FontChecker {
public:
    FontChecker(const unsigned char* data, std::size_t size) : data_(data), b_(data, size) {}

    std::optional<FontLayout> check(long index) {
        FontLayout f;
        if (!findFace(index, f.start) || !readTables(f) || !checkTables(f) || !mapLatin1(f)) return std::nullopt;
        state_.assign(std::size_t(f.numGlyphs), State::Unseen);
        outlines_.assign(std::size_t(f.numGlyphs), Outline{});
        if (!checkGlyph(f, 0)) return std::nullopt;
        for (int c = 0; c < 256; ++c) {
            if (!isInvisible(static_cast<unsigned char>(c)) && !checkGlyph(f, f.glyphOf[std::size_t(c)])) {
                return std::nullopt;
            }
        }
        return f;
    }

private:
    enum class State : unsigned char { Unseen, Checking, Good, Bad };

    // A plain font has one face; a collection names where each begins.
    bool findFace(long index, std::size_t& start) const {
        if (!b_.has(0, 12)) return false;
        const int count = stbtt_GetNumberOfFonts(data());
        if (count <= 0 || index < 0 || index >= count) return false;
        if (b_.u32(0) == 0x74746366) {  // 'ttcf'
            if (!b_.has(12, 4 * std::uint64_t(count))) return false;
        }
        const int offset = stbtt_GetFontOffsetForIndex(data(), int(index));
        if (offset < 0) return false;
        start = std::size_t(offset);
        return b_.has(start, 12);
    }

    bool readTables(FontLayout& f) const {
        const std::size_t numTables = b_.u16(f.start + 4);
        if (!b_.has(std::uint64_t(f.start) + 12, 16 * std::uint64_t(numTables))) return false;
        struct Wanted {
            std::uint32_t tag;
            Table* table;
        };
        const Wanted wanted[] = {{0x636D6170, &f.cmap}, {0x68656164, &f.head}, {0x68686561, &f.hhea},
                                 {0x686D7478, &f.hmtx}, {0x6D617870, &f.maxp}, {0x6C6F6361, &f.loca},
                                 {0x676C7966, &f.glyf}, {0x4F532F32, &f.os2}};
        std::array<bool, std::size(wanted)> seen{};
        for (std::size_t i = 0; i < numTables; ++i) {
            const std::size_t record = f.start + 12 + 16 * i;
            const std::uint32_t tag = b_.u32(record);
            const std::size_t offset = b_.u32(record + 8);
            const std::size_t length = b_.u32(record + 12);
            if (!b_.has(offset, length)) return false;
            for (std::size_t k = 0; k < std::size(wanted); ++k) {
                // stb_truetype takes a tag's first record, so this does too.
                if (wanted[k].tag != tag || seen[k]) continue;
                seen[k] = true;
                *wanted[k].table = Table{offset, length};
            }
        }
        return true;
    }

    bool checkTables(FontLayout& f) const {
        // Outlines in `glyf` only: the CFF path of stb_truetype reads past
        // its tables on malformed input, and the tutor ships TrueType.
        // stb_truetype takes a table at offset 0 for a missing one.
        for (const Table* t : {&f.cmap, &f.head, &f.hhea, &f.hmtx, &f.maxp, &f.loca, &f.glyf}) {
            if (t->offset == 0) return false;
        }
        if (f.head.length < 54 || f.hhea.length < 36 || f.maxp.length < 6 || f.cmap.length < 4) return false;
        f.unitsPerEm = int(b_.u16(f.head.offset + 18));
        if (f.unitsPerEm < 16 || f.unitsPerEm > 16384) return false;  // FreeType's limits
        const int locaFormat = b_.s16(f.head.offset + 50);
        if (locaFormat != 0 && locaFormat != 1) return false;
        f.longLoca = locaFormat == 1;
        f.numGlyphs = int(b_.u16(f.maxp.offset + 4));
        if (f.numGlyphs == 0) return false;
        if (f.loca.length / (f.longLoca ? 4 : 2) < std::size_t(f.numGlyphs) + 1) return false;
        const int numLong = int(b_.u16(f.hhea.offset + 34));
        if (numLong == 0) return false;
        const std::size_t hmtxNeeded = 4 * std::size_t(std::min(numLong, f.numGlyphs)) +
                                       2 * std::size_t(std::max(0, f.numGlyphs - numLong));
        if (f.hmtx.length < hmtxNeeded) return false;
        const std::size_t numSubtables = b_.u16(f.cmap.offset + 2);
        if (f.cmap.length < 4 + 8 * numSubtables) return false;
        if (f.os2.offset != 0 && f.os2.length < 78) f.os2 = Table{};  // too short to hold the metrics
        return true;
    }

    // The character map SDL_ttf picks: full Unicode first, then the first of
    // the BMP, symbol, ISO and Apple Unicode maps.
    bool mapLatin1(FontLayout& f) const {
        const std::size_t numSubtables = b_.u16(f.cmap.offset + 2);
        std::optional<std::size_t> chosen;
        for (int pass = 0; pass < 2 && !chosen; ++pass) {
            for (std::size_t i = 0; i < numSubtables && !chosen; ++i) {
                const std::size_t record = f.cmap.offset + 4 + 8 * i;
                const unsigned platform = b_.u16(record), encoding = b_.u16(record + 2);
                const bool wanted = pass == 0 ? (platform == 3 && encoding == 10)
                                              : ((platform == 3 && (encoding == 1 || encoding == 0)) ||
                                                 (platform == 2 && encoding == 1) || platform == 0);
                if (wanted) chosen = b_.u32(record + 4);
            }
        }
        if (!chosen || *chosen >= f.cmap.length) return false;
        const std::size_t at = f.cmap.offset + *chosen;
        const std::size_t room = f.cmap.length - *chosen;
        f.glyphOf.fill(0);
        if (!readSubtable(at, room, f.glyphOf)) return false;
        // FreeType maps a character to the missing glyph when the table names
        // a glyph the font does not have.
        for (int& g : f.glyphOf) {
            if (g >= f.numGlyphs) g = 0;
        }
        return true;
    }

    bool readSubtable(std::size_t at, std::size_t room, std::array<int, 256>& glyphOf) const {
        if (room < 4) return false;
        const Bytes& b = b_;
        switch (b.u16(at)) {
        case 0: {
            if (room < 6 + 256) return false;
            for (std::size_t c = 0; c < 256; ++c) glyphOf[c] = int(b.u8(at + 6 + c));
            return true;
        }
        case 4: {
            if (room < 14) return false;
            const std::size_t segments = b.u16(at + 6) / 2;
            const std::size_t ends = at + 14, starts = ends + 2 * segments + 2;
            const std::size_t deltas = starts + 2 * segments, rangeOffsets = deltas + 2 * segments;
            if (room < 16 + 8 * segments) return false;
            const std::size_t tableEnd = at + room;
            for (std::size_t s = 0; s < segments; ++s) {
                const unsigned start = b.u16(starts + 2 * s), end = b.u16(ends + 2 * s);
                const unsigned delta = b.u16(deltas + 2 * s), rangeOffset = b.u16(rangeOffsets + 2 * s);
                for (unsigned c = start; c <= std::min(end, 255u); ++c) {
                    if (glyphOf[c] != 0) continue;  // the first segment holding a character wins
                    unsigned g = 0;
                    if (rangeOffset == 0) {
                        g = (c + delta) & 0xFFFF;
                    } else {
                        const std::size_t slot = rangeOffsets + 2 * s + rangeOffset + 2 * (c - start);
                        if (slot + 2 > tableEnd) return false;
                        g = b.u16(slot);
                        if (g != 0) g = (g + delta) & 0xFFFF;
                    }
                    glyphOf[c] = int(g);
                }
            }
            return true;
        }
        case 6: {
            if (room < 10) return false;
            const unsigned first = b.u16(at + 6), count = b.u16(at + 8);
            if (room < 10 + 2 * std::size_t(count)) return false;
            for (unsigned c = first; c < std::min(first + count, 256u); ++c) {
                glyphOf[c] = int(b.u16(at + 10 + 2 * (c - first)));
            }
            return true;
        }
        case 12:
        case 13: {
            if (room < 16) return false;
            const std::size_t groups = b.u32(at + 12);
            if (groups > (room - 16) / 12) return false;
            for (std::size_t i = 0; i < groups; ++i) {
                const std::size_t group = at + 16 + 12 * i;
                const std::uint32_t start = b.u32(group), end = b.u32(group + 4), glyph = b.u32(group + 8);
                for (std::uint32_t c = start; c <= std::min<std::uint32_t>(end, 255); ++c) {
                    if (glyphOf[c] != 0) continue;
                    const std::uint64_t g = b.u16(at) == 12 ? std::uint64_t(glyph) + (c - start) : glyph;
                    glyphOf[c] = g > 0xFFFF ? 0 : int(g);
                }
            }
            return true;
        }
        default:
            return false;  // stb_truetype asserts on the others
        }
    }

    // Checks one glyph and the glyphs it is made of, as stb_truetype will
    // read them.
    bool checkGlyph(const FontLayout& f, int g) {
        State& state = state_[std::size_t(g)];
        if (state == State::Good) return true;
        if (state != State::Unseen) return false;  // bad, or a composite that contains itself
        state = State::Checking;
        const bool good = checkOutline(f, g);
        state_[std::size_t(g)] = good ? State::Good : State::Bad;
        return good;
    }

    bool checkOutline(const FontLayout& f, int g) {
        const std::size_t entry = f.loca.offset + std::size_t(g) * (f.longLoca ? 4 : 2);
        const std::size_t from = f.longLoca ? b_.u32(entry) : 2 * std::size_t(b_.u16(entry));
        const std::size_t to = f.longLoca ? b_.u32(entry + 4) : 2 * std::size_t(b_.u16(entry + 2));
        if (from > to || to > f.glyf.length) return false;
        if (from == to) return true;  // no outline: nothing to draw
        if (to - from < 10) return false;
        const std::size_t at = f.glyf.offset + from, length = to - from;
        const int contours = b_.s16(at);
        Outline& out = outlines_[std::size_t(g)];
        if (contours >= 0) return checkSimple(at, length, contours, out);
        return checkComposite(f, at, length, out);
    }

    bool checkSimple(std::size_t at, std::size_t length, int contours, Outline& out) const {
        if (contours == 0) return true;
        std::size_t pos = 10 + 2 * std::size_t(contours);
        if (pos + 2 > length) return false;
        // Contour ends must rise, or stb_truetype's point buffer is too small.
        int last = -1;
        for (int k = 0; k < contours; ++k) {
            const int end = int(b_.u16(at + 10 + 2 * std::size_t(k)));
            if (end <= last) return false;
            last = end;
        }
        const std::size_t points = std::size_t(last) + 1;
        pos += 2 + b_.u16(at + pos);  // skip the instructions
        std::vector<unsigned char> flags;
        flags.reserve(points);
        while (flags.size() < points) {
            if (pos >= length) return false;
            const unsigned char flag = static_cast<unsigned char>(b_.u8(at + pos++));
            std::size_t repeat = 0;
            if (flag & 8) {
                if (pos >= length) return false;
                repeat = b_.u8(at + pos++);
            }
            flags.insert(flags.end(), std::min(repeat + 1, points - flags.size()), flag);
        }
        auto decode = [&](unsigned shortBit, unsigned sameBit, int& lo, int& hi) {
            std::int32_t v = 0;
            lo = INT_MAX;
            hi = INT_MIN;
            for (unsigned char flag : flags) {
                if (flag & shortBit) {
                    if (pos + 1 > length) return false;
                    const int d = int(b_.u8(at + pos++));
                    v += (flag & sameBit) ? d : -d;
                } else if (!(flag & sameBit)) {
                    if (pos + 2 > length) return false;
                    v += b_.s16(at + pos);
                    pos += 2;
                }
                const int stored = std::int16_t(std::uint16_t(v));  // what stb_truetype keeps
                lo = std::min(lo, stored);
                hi = std::max(hi, stored);
            }
            return true;
        };
        if (!decode(2, 16, out.xMin, out.xMax) || !decode(4, 32, out.yMin, out.yMax)) return false;
        out.points = std::int64_t(points);
        return true;
    }

    bool checkComposite(const FontLayout& f, std::size_t at, std::size_t length, Outline& out) {
        std::size_t pos = 10;
        bool any = false;
        bool more = true;
        while (more) {
            if (pos + 4 > length) return false;
            const unsigned flags = b_.u16(at + pos);
            const int component = int(b_.u16(at + pos + 2));
            pos += 4;
            // Components placed by matching points are not supported by stb_truetype.
            if (!(flags & 2)) return false;
            double m[6] = {1, 0, 0, 1, 0, 0};
            const std::size_t argBytes = (flags & 1) ? 4 : 2;
            if (pos + argBytes > length) return false;
            if (flags & 1) {
                m[4] = b_.s16(at + pos);
                m[5] = b_.s16(at + pos + 2);
            } else {
                m[4] = std::int8_t(b_.u8(at + pos));
                m[5] = std::int8_t(b_.u8(at + pos + 1));
            }
            pos += argBytes;
            auto f2dot14 = [&](std::size_t p) { return b_.s16(at + p) / 16384.0; };
            if (flags & 8) {
                if (pos + 2 > length) return false;
                m[0] = m[3] = f2dot14(pos);
                pos += 2;
            } else if (flags & 64) {
                if (pos + 4 > length) return false;
                m[0] = f2dot14(pos);
                m[3] = f2dot14(pos + 2);
                pos += 4;
            } else if (flags & 128) {
                if (pos + 8 > length) return false;
                m[0] = f2dot14(pos);
                m[1] = f2dot14(pos + 2);
                m[2] = f2dot14(pos + 4);
                m[3] = f2dot14(pos + 6);
                pos += 8;
            }
            more = (flags & 32) != 0;
            // stb_truetype draws nothing for a component the font lacks.
            if (component >= f.numGlyphs) continue;
            if (!checkGlyph(f, component)) return false;
            const Outline& part = outlines_[std::size_t(component)];
            // stb_truetype draws components by recursion: keep it shallow.
            out.levels = std::max(out.levels, part.levels + 1);
            if (out.levels > kMaxComponentDepth) return false;
            if (part.points == 0) continue;
            out.points += part.points;
            if (out.points > kMaxOutlinePoints) return false;
            // stb_truetype moves the part's points into 16-bit coordinates;
            // they must fit (the map is linear, so the corners tell).
            const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
            for (int corner = 0; corner < 4; ++corner) {
                const double x = (corner & 1) ? part.xMax : part.xMin, y = (corner & 2) ? part.yMax : part.yMin;
                const double tx = sx * (m[0] * x + m[2] * y + m[4]), ty = sy * (m[1] * x + m[3] * y + m[5]);
                if (std::fabs(tx) > 32000 || std::fabs(ty) > 32000) return false;
                const int ix = int(tx), iy = int(ty);
                if (!any) {
                    out.xMin = out.xMax = ix;
                    out.yMin = out.yMax = iy;
                    any = true;
                }
                out.xMin = std::min(out.xMin, ix - 1);
                out.xMax = std::max(out.xMax, ix + 1);
                out.yMin = std::min(out.yMin, iy - 1);
                out.yMax = std::max(out.yMax, iy + 1);
            }
        }
        return true;
    }

    const unsigned char* data() const { return data_; }

    const unsigned char* data_;
    Bytes b_;
    std::vector<State> state_;
    std::vector<Outline> outlines_;
};

// FreeType's vertical metrics for a TrueType face: `hhea`, unless the font
// asks for its typographic metrics or leaves `hhea` empty.
struct VerticalMetrics {
    int ascender = 0, descender = 0, height = 0;  // font units
};

VerticalMetrics verticalMetrics(const Bytes& b, const FontLayout& f) {
    VerticalMetrics v;
    v.ascender = b.s16(f.hhea.offset + 4);
    v.descender = b.s16(f.hhea.offset + 6);
    v.height = std::int16_t(v.ascender - v.descender + b.s16(f.hhea.offset + 8));
    if (f.os2.offset == 0) return v;
    const std::size_t os2 = f.os2.offset;
    const int typoAscender = b.s16(os2 + 68), typoDescender = b.s16(os2 + 70), typoGap = b.s16(os2 + 72);
    const bool useTypoMetrics = (b.u16(os2 + 62) & 0x80) != 0;
    if (useTypoMetrics || (v.ascender == 0 && v.descender == 0 && (typoAscender != 0 || typoDescender != 0))) {
        v.ascender = typoAscender;
        v.descender = typoDescender;
        v.height = std::int16_t(typoAscender - typoDescender + typoGap);
    } else if (v.ascender == 0 && v.descender == 0) {
        v.ascender = std::int16_t(b.u16(os2 + 74));
        v.descender = -std::int16_t(b.u16(os2 + 76));
        v.height = std::int16_t(v.ascender - v.descender);
    }
    return v;
}

class StbFace final : public FontFace {
public:
    StbFace(FontBytes bytes, const FontLayout& layout, const stbtt_fontinfo& info, int pixelSize)
        : bytes_(std::move(bytes)), info_(info), layout_(layout), pixelSize_(pixelSize) {
        const Bytes b(bytes_->data(), bytes_->size());
        // The size as FreeType sets it for SDL_ttf: pixelSize points at 72
        // dpi, one scale in 16.16 for both axes.
        const std::int64_t scale = divFix(std::int64_t(pixelSize) * 64, layout.unitsPerEm);
        scale_ = float(double(scale) / (65536.0 * 64.0));

        // SDL_ttf rounds the ascent and the descent (negative) up, and the line
        // skip too; the leading is what is left of the line skip.
        const VerticalMetrics v = verticalMetrics(b, layout);
        const int fontAscent = ceilPixels(mulFix(v.ascender, scale));
        const int fontDescent = ceilPixels(mulFix(v.descender, scale));
        const int lineSkip = ceilPixels(mulFix(v.height, scale));
        ascent_ = std::max(0, fontAscent);
        descent_ = std::abs(fontDescent);
        leading_ = std::max(0, lineSkip - (ascent_ + descent_));

        // FreeType places the phantom points at xMin - lsb and there + the
        // advance width, scales them, and (hinting as SDL_ttf asks) rounds the
        // distance between them to whole pixels.
        for (int c = 0; c < 256; ++c) {
            if (isInvisible(static_cast<unsigned char>(c))) continue;
            const int g = layout.glyphOf[std::size_t(c)];
            int advanceWidth = 0, leftSideBearing = 0, xMin = 0;
            stbtt_GetGlyphHMetrics(&info_, g, &advanceWidth, &leftSideBearing);
            stbtt_GetGlyphBox(&info_, g, &xMin, nullptr, nullptr, nullptr);
            const std::int64_t pp1 = mulFix(xMin - leftSideBearing, scale);
            const std::int64_t pp2 = mulFix(std::int64_t(xMin) - leftSideBearing + advanceWidth, scale);
            advances_[std::size_t(c)] = std::max(0, roundPixels(pp2 - pp1));
        }
    }

    int ascent() const override { return ascent_; }
    int descent() const override { return descent_; }
    int leading() const override { return leading_; }
    int advance(unsigned char c) const override { return advances_[c]; }

    const GlyphMask& glyph(unsigned char c) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::unique_ptr<GlyphMask>& slot = glyphs_[c];
        if (!slot) slot = std::make_unique<GlyphMask>(render(c));
        return *slot;
    }

private:
    GlyphMask render(unsigned char c) const {
        GlyphMask mask;
        mask.advance = advances_[c];
        if (isInvisible(c)) return mask;
        const int g = layout_.glyphOf[c];
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info_, g, scale_, scale_, &x0, &y0, &x1, &y1);
        const int width = x1 - x0, height = y1 - y0;
        // A glyph box claiming more than a few ems is a broken font, not a
        // letter; it draws nothing rather than asking for a huge mask.
        const int limit = 4 * pixelSize_ + 8;
        if (width <= 0 || height <= 0 || width > limit || height > limit) return mask;
        std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height), 0);
        stbtt_MakeGlyphBitmap(&info_, pixels.data(), width, height, width, scale_, scale_, g);

        // Cropped to the ink, as the desktop face's masks are.
        const platform::Rectangle ink = platform::inkBounds(
            width, height, [&](int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; });
        if (ink.isEmpty()) return mask;
        mask.width = ink.width;
        mask.height = ink.height;
        mask.left = x0 + ink.x;
        mask.top = y0 + ink.y;
        mask.coverage.reserve(std::size_t(mask.width) * std::size_t(mask.height));
        for (int y = ink.y; y < ink.y + ink.height; ++y) {
            const auto row = pixels.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(width));
            mask.coverage.insert(mask.coverage.end(), row + ink.x, row + ink.x + ink.width);
        }
        return mask;
    }

    FontBytes bytes_;  // stb_truetype reads the file in place
    stbtt_fontinfo info_;
    FontLayout layout_;
    int pixelSize_;
    float scale_ = 0;
    int ascent_ = 0;
    int descent_ = 0;
    int leading_ = 0;
    std::array<int, 256> advances_{};
    mutable std::mutex mutex_;
    mutable std::array<std::unique_ptr<GlyphMask>, 256> glyphs_;  // guarded by mutex_
};

constexpr int kMaxPixelSize = 1024;

}  // namespace

std::shared_ptr<FontFace> openStbFace(FontBytes bytes, long index, int pixelSize) {
    if (!bytes || bytes->empty() || bytes->size() > std::size_t(INT_MAX)) return nullptr;
    const std::optional<FontLayout> layout = FontChecker(bytes->data(), bytes->size()).check(index);
    if (!layout) return nullptr;
    stbtt_fontinfo info;
    // stb_truetype never writes to the font; its interface just is not const.
    if (!stbtt_InitFont(&info, const_cast<unsigned char*>(bytes->data()), int(layout->start))) return nullptr;
    return std::make_shared<StbFace>(std::move(bytes), *layout, info, std::clamp(pixelSize, 1, kMaxPixelSize));
}

std::shared_ptr<FontFace> openStbFace(const FaceFile& file, int pixelSize) {
    return openStbFace(readFontFile(file.path), file.index, pixelSize);
}

}  // namespace platform
