#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface.h"

namespace lessonmaker {

// Draws single signs of a hieroglyph font. The font file is opened once and
// kept for the renderer's life.
class SignRenderer {
public:
    // emPixels: the font's pixel size (the height of one em, a full quadrat).
    SignRenderer(const std::string& fontFile, int emPixels);
    ~SignRenderer();
    SignRenderer(const SignRenderer&) = delete;
    SignRenderer& operator=(const SignRenderer&) = delete;

    // False when the font could not be opened.
    bool isOpen() const;
    bool hasSign(char32_t codePoint) const;
    // The font file it was made from, so that a renderer of another size can share it.
    const std::string& fontFile() const { return fontFile_; }

    // The sign in the ink colour (0xRRGGBB) on a transparent ground, cropped to
    // the sign's own ink, so that the picture's proportions are the sign's.
    // An empty surface when the font has no such sign.
    platform::Surface render(char32_t codePoint, std::uint32_t ink) const;

private:
    struct Font;
    std::string fontFile_;
    std::unique_ptr<Font> font_;
};

// Where Debian's fonts-noto-core puts the hieroglyph font.
inline constexpr const char* kDefaultSignFont =
    "/usr/share/fonts/truetype/noto/NotoSansEgyptianHieroglyphs-Regular.ttf";

}  // namespace lessonmaker
