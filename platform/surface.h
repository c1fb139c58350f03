#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace platform {

// A rectangle of 0xAARRGGBB pixels in rows, top row first. Window contents,
// off-screen images and decoded pictures are all surfaces; the software
// renderer in Graphics draws into them.
class Surface {
public:
    Surface() = default;
    Surface(int width, int height, std::uint32_t fill = 0xFF000000u);

    int width() const { return width_; }
    int height() const { return height_; }
    Rectangle bounds() const { return {0, 0, width_, height_}; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    std::uint32_t pixel(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
    void setPixel(int x, int y, std::uint32_t p) { pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = p; }
    std::uint32_t* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    const std::uint32_t* row(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }

    // Resizes, keeping the pixels that still fit; new pixels get the fill.
    void resize(int width, int height, std::uint32_t fill = 0xFF000000u);

    // True when any pixel is not fully opaque, so drawing must blend.
    bool hasAlpha() const { return hasAlpha_; }
    void setHasAlpha(bool a) { hasAlpha_ = a; }

private:
    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = false;
    std::vector<std::uint32_t> pixels_;
};

// Writes the surface as a PNG file; false when the file cannot be written.
bool savePng(const Surface& s, const std::string& path);
// Reads a PNG file such as savePng writes, for tests and tools that check
// what was saved (pictures of lessons are never PNG); null when the file
// cannot be read or is not a PNG within the picture caps.
std::unique_ptr<Surface> loadPng(const std::string& path);

}  // namespace platform
