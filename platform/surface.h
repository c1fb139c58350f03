#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace platform {

// The device pixel where a logical coordinate falls at a scale (device
// pixels per logical pixel): rounded, so that the device areas of two logical
// areas side by side meet without a gap or an overlap. Saturates at int's ends.
int toDevice(std::int64_t logical, double scale);

// A rectangle of 0xAARRGGBB pixels in rows, top row first. Window contents,
// off-screen images and decoded pictures are all surfaces; the software
// renderer in Graphics draws into them.
//
// A surface may stand for a logical size at a scale: a window on a screen
// with a pixel ratio of 2 keeps 900 x 800 device pixels for its 450 x 400
// logical ones. Graphics draws into it in logical coordinates; width(),
// height() and the pixel accessors are in device pixels.
class Surface {
public:
    Surface() = default;
    Surface(int width, int height, std::uint32_t fill = 0xFF000000u);
    // logicalWidth x logicalHeight at the scale (1 to 4; anything else is 1).
    Surface(int logicalWidth, int logicalHeight, double scale, std::uint32_t fill);

    int width() const { return width_; }
    int height() const { return height_; }
    Rectangle bounds() const { return {0, 0, width_, height_}; }
    double scale() const { return scale_; }
    int logicalWidth() const { return logicalWidth_; }
    int logicalHeight() const { return logicalHeight_; }
    Rectangle logicalBounds() const { return {0, 0, logicalWidth_, logicalHeight_}; }
    // The device pixels of a logical area, cut to the surface.
    Rectangle deviceRect(const Rectangle& logical) const;
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    std::uint32_t pixel(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
    void setPixel(int x, int y, std::uint32_t p) { pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = p; }
    std::uint32_t* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    const std::uint32_t* row(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }

    // Resizes to width x height device pixels at scale 1, keeping the pixels
    // that still fit; new pixels get the fill.
    void resize(int width, int height, std::uint32_t fill = 0xFF000000u);

    // True when any pixel is not fully opaque, so drawing must blend.
    bool hasAlpha() const { return hasAlpha_; }
    void setHasAlpha(bool a) { hasAlpha_ = a; }

private:
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    int logicalWidth_ = 0;
    int logicalHeight_ = 0;
    bool hasAlpha_ = false;
    std::vector<std::uint32_t> pixels_;
};

// A picture of at most 256 colours as a GIF file holds it: one byte a pixel,
// an index into its palette of 0xAARRGGBB colours. Decoded GIF pictures are
// kept this way, in a quarter of the memory of their colours, until their
// colours are first wanted: a lesson's few hundred sign pictures are decoded
// at start-up, but a drill shows only a few of them at a time.
struct IndexedPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // width * height, rows top first
    std::array<std::uint32_t, 256> palette{};

    // The picture in colours; hasAlpha when any pixel is not fully opaque.
    Surface colours() const;
};

// The smallest rectangle holding every pixel of a width x height picture
// whose alpha(x, y) is not 0; 0 x 0 at the origin when nothing is inked.
// The font faces crop their glyphs to it, whatever holds their pixels.
template <class Alpha>
Rectangle inkBounds(int width, int height, Alpha&& alpha) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (alpha(x, y) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The same over a surface's own alpha.
inline Rectangle inkBounds(const Surface& s) {
    return inkBounds(s.width(), s.height(), [&s](int x, int y) { return s.pixel(x, y) >> 24; });
}

// The surface scaled smoothly to width x height device pixels at scale 1
// (linear between source pixels when enlarging, an average of every pixel
// covered when shrinking), transparent pixels leaving no colour behind.
Surface smoothScaled(const Surface& src, int width, int height);

// Writes the surface as a PNG file; false when the file cannot be written.
bool savePng(const Surface& s, const std::string& path);
// Reads a PNG file such as savePng writes, for tests and tools that check
// what was saved (pictures of lessons are never PNG); null when the file
// cannot be read or is not a PNG within the picture caps.
std::unique_ptr<Surface> loadPng(const std::string& path);

}  // namespace platform
