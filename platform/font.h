#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FontFace;

// A font named by logical family ("Dialog", "Arial", ...), style and point
// size. Fonts are small values; the face behind them is resolved once per
// (family, style, size) and shared.
class Font {
public:
    static constexpr int PLAIN = 0;
    static constexpr int BOLD = 1;
    static constexpr int ITALIC = 2;

    Font() : Font("Dialog", PLAIN, 12) {}
    Font(std::string family, int style, int size);

    const std::string& getFamily() const { return family_; }
    int getStyle() const { return style_; }
    int getSize() const { return size_; }

    // The resolved face; never null (a missing font falls back to the
    // built-in fixed face so text still has metrics).
    std::shared_ptr<FontFace> face() const;

    friend bool operator==(const Font& a, const Font& b) {
        return a.family_ == b.family_ && a.style_ == b.style_ && a.size_ == b.size_;
    }

private:
    std::string family_;
    int style_;
    int size_;
};

// One rendered character: an 8-bit coverage mask placed relative to the pen
// position on the baseline.
struct GlyphMask {
    int width = 0;
    int height = 0;
    int left = 0;     // x of the mask's first column, relative to the pen
    int top = 0;      // y of the mask's first row, relative to the baseline (negative = above)
    int advance = 0;  // pen movement after the character
    std::vector<std::uint8_t> coverage;  // width * height bytes, row by row
};

// What Graphics and FontMetrics need of a concrete font. Strings are 8-bit
// and shown as Latin-1: byte b is the character U+00bb.
class FontFace {
public:
    virtual ~FontFace() = default;
    virtual int ascent() const = 0;
    virtual int descent() const = 0;
    virtual int leading() const = 0;
    // Never negative: text only ever moves the pen to the right.
    virtual int advance(unsigned char c) const = 0;
    // The mask of one character; the reference stays valid as long as the face.
    virtual const GlyphMask& glyph(unsigned char c) const = 0;
};

class FontMetrics {
public:
    explicit FontMetrics(const Font& f) : font_(f), face_(f.face()) {}

    const Font& getFont() const { return font_; }
    // Saturates at INT_MAX for a text too wide for int.
    int stringWidth(std::string_view s) const;
    int charWidth(char c) const { return face_->advance(static_cast<unsigned char>(c)); }
    int getAscent() const { return face_->ascent(); }
    int getDescent() const { return face_->descent(); }
    int getLeading() const { return face_->leading(); }
    int getHeight() const { return getAscent() + getDescent() + getLeading(); }

private:
    Font font_;
    std::shared_ptr<FontFace> face_;
};

// The test seam for text layout: every character, blank included, is exactly
// 10 pixels wide; ascent 12, descent 3, leading 1 (line height 16). Glyphs
// other than the blank draw as a solid block from x+1 to x+8, from 10 rows
// above the baseline to the row above it, so tests can find text by its pixels.
// Registered under the family name "Fixed10".
inline constexpr const char* kFixedTestFamily = "Fixed10";

}  // namespace platform
