#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/font_face.h"

namespace platform {

namespace {
// Blends an opaque colour over a pixel with the given coverage (0-255).
inline std::uint32_t blendCoverage(std::uint32_t dst, std::uint32_t src, unsigned a) {
    if (a >= 255) return src;
    if (a == 0) return dst;
    unsigned inv = 255 - a;
    unsigned r = (((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * inv + 127) / 255;
    unsigned g = (((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * inv + 127) / 255;
    unsigned b = ((src & 0xFF) * a + (dst & 0xFF) * inv + 127) / 255;
    unsigned da = (dst >> 24) & 0xFF;
    unsigned outA = a + (da * inv + 127) / 255;
    return (outA << 24) | (r << 16) | (g << 8) | b;
}

// Draws a source pixel with straight alpha over a destination pixel.
inline std::uint32_t over(std::uint32_t dst, std::uint32_t src) { return blendCoverage(dst, src | 0xFF000000u, src >> 24); }
}  // namespace

Graphics::Graphics(std::shared_ptr<Surface> target, Point origin, Rectangle clip)
    : target_(std::move(target)), origin_(origin), clip_(clip) {
    clip_ = target_ ? clip_.intersected(target_->logicalBounds()) : Rectangle{};
    if (target_) scale_ = target_->scale();
}

Graphics::Graphics(const Graphics& other)
    : target_(other.target_),
      scale_(other.scale_),
      origin_(other.origin_),
      clip_(other.clip_),
      color_(other.color_),
      font_(other.font_),
      onRelease_(other.onRelease_) {}

Graphics::~Graphics() {
    if (onRelease_ && !touched_.isEmpty()) onRelease_(touched_);
}

void Graphics::clipRect(int x, int y, int width, int height) {
    clip_ = clip_.intersected(Rectangle{x, y, width, height}.translated(origin_));
}

void Graphics::fillClipped(Rectangle r) {
    r = r.intersected(clip_);
    if (r.isEmpty()) return;
    touch(r);
    if (scale_ != 1.0) {
        r = target_->deviceRect(r);
        if (r.isEmpty()) return;
    }
    // One row by hand, the rest by block copies, which are far faster than
    // a pixel loop per row.
    std::uint32_t* first = target_->row(r.y) + r.x;
    std::fill(first, first + r.width, color_.argb());
    for (int y = r.y + 1; y < r.bottom(); ++y) {
        std::memcpy(target_->row(y) + r.x, first, std::size_t(r.width) * sizeof(std::uint32_t));
    }
}

Rectangle Graphics::logicalCover(const Rectangle& device) const {
    if (scale_ == 1.0) return device;
    const int left = int(std::floor(device.x / scale_)), top = int(std::floor(device.y / scale_));
    const int right = int(std::ceil(device.right() / scale_)), bottom = int(std::ceil(device.bottom() / scale_));
    return Rectangle{left, top, right - left, bottom - top}.intersected(clip_);
}

void Graphics::fillRect(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    fillClipped(Rectangle{x, y, width, height}.translated(origin_));
}

void Graphics::drawRect(int x, int y, int width, int height) {
    if (width < 0 || height < 0) return;
    const int right = saturatedAdd(x, width), bottom = saturatedAdd(y, height);
    drawLine(x, y, right, y);
    drawLine(x, bottom, right, bottom);
    drawLine(x, y, x, bottom);
    drawLine(right, y, right, bottom);
}

void Graphics::drawLine(int x1, int y1, int x2, int y2) {
    x1 = saturatedAdd(x1, origin_.x);
    x2 = saturatedAdd(x2, origin_.x);
    y1 = saturatedAdd(y1, origin_.y);
    y2 = saturatedAdd(y2, origin_.y);
    // Spans in 64 bits: the two ends may lie at opposite ends of int.
    const std::int64_t dx = std::abs(std::int64_t{x2} - x1);
    const std::int64_t dy = -std::abs(std::int64_t{y2} - y1);
    if (y1 == y2) {
        fillClipped(Rectangle{std::min(x1, x2), y1, saturated(dx + 1), 1});
        return;
    }
    if (x1 == x2) {
        fillClipped(Rectangle{x1, std::min(y1, y2), 1, saturated(-dy + 1)});
        return;
    }
    // Bresenham, both end points included.
    std::uint32_t p = color_.argb();
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    std::int64_t err = dx + dy;
    Rectangle touchedNow{std::min(x1, x2), std::min(y1, y2), saturated(dx + 1), saturated(-dy + 1)};
    for (;;) {
        if (clip_.contains(x1, y1)) {
            if (scale_ == 1.0) {
                target_->setPixel(x1, y1, p);
            } else {
                // A logical pixel is a block of device pixels: the line keeps its width.
                const Rectangle d = target_->deviceRect(Rectangle{x1, y1, 1, 1});
                for (int py = d.y; py < d.bottom(); ++py) std::fill(target_->row(py) + d.x, target_->row(py) + d.right(), p);
            }
        }
        if (x1 == x2 && y1 == y2) break;
        std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
    touch(touchedNow.intersected(clip_));
}

void Graphics::drawString(std::string_view text, int x, int y) {
    if (text.empty() || clip_.isEmpty()) return;
    if (scale_ != 1.0) {
        drawStringScaled(text, x, y);
        return;
    }
    std::shared_ptr<FontFace> face = font_.face();
    std::uint32_t src = color_.argb();
    // The pen moves in 64 bits: a long enough text carries it past any int.
    std::int64_t penX = std::int64_t{x} + origin_.x;
    const std::int64_t baseY = std::int64_t{y} + origin_.y;
    const std::int64_t clipLeft = clip_.x;
    const std::int64_t clipRight = std::int64_t{clip_.x} + clip_.width;
    // No glyph's ink lies further from its pen than twice the line height
    // (or 64 pixels for a face that claims no height), and advances are never
    // negative: far from the clip a character only moves the pen, and once
    // the pen is that far past the clip's right edge nothing more can show.
    const std::int64_t lineHeight = std::int64_t{face->ascent()} + face->descent() + face->leading();
    const std::int64_t reach = std::max<std::int64_t>(2 * lineHeight, 64);
    for (char ch : text) {
        if (penX - reach >= clipRight) break;
        auto c = static_cast<unsigned char>(ch);
        if (penX + reach > clipLeft) {
            const GlyphMask& m = face->glyph(c);
            const std::int64_t left = penX + m.left, top = baseY + m.top;
            const std::int64_t l = std::max(left, clipLeft), r = std::min(left + m.width, clipRight);
            const std::int64_t t = std::max<std::int64_t>(top, clip_.y);
            const std::int64_t b = std::min<std::int64_t>(top + m.height, std::int64_t{clip_.y} + clip_.height);
            // Inside the clip, so within int from here on.
            if (l < r && t < b) {
                for (std::int64_t py = t; py < b; ++py) {
                    const std::uint8_t* cov = m.coverage.data() + std::size_t(py - top) * std::size_t(m.width);
                    std::uint32_t* row = target_->row(int(py));
                    for (std::int64_t px = l; px < r; ++px) row[px] = blendCoverage(row[px], src, cov[px - left]);
                }
                // Accents may rise above the ascent: what changed is the ink itself.
                touch(Rectangle{int(l), int(t), int(r - l), int(b - t)});
            }
        }
        penX += face->advance(c);
    }
}

// The pen advances by the logical face's widths, as the layout measured the
// text, and each character is drawn from the face at the scaled size at the
// device pixel where its logical pen position falls. A face that has only
// one size (the fixed test face, or a font that could not be opened) has its
// masks enlarged pixel by pixel instead.
void Graphics::drawStringScaled(std::string_view text, int x, int y) {
    std::shared_ptr<FontFace> face = font_.face();
    std::shared_ptr<FontFace> deviceFace;
    if (face != fixedFace()) {
        const int size = std::clamp(toDevice(font_.getSize(), scale_), 1, 1024);
        deviceFace = Font(font_.getFamily(), font_.getStyle(), size).face();
        if (deviceFace == fixedFace()) deviceFace = nullptr;
    }
    const std::uint32_t src = color_.argb();
    const Rectangle deviceClip = target_->deviceRect(clip_);
    std::int64_t penX = std::int64_t{x} + origin_.x;
    const std::int64_t baseY = std::int64_t{y} + origin_.y;
    const int deviceBase = toDevice(baseY, scale_);
    const std::int64_t clipLeft = clip_.x, clipRight = std::int64_t{clip_.x} + clip_.width;
    const std::int64_t lineHeight = std::int64_t{face->ascent()} + face->descent() + face->leading();
    const std::int64_t reach = std::max<std::int64_t>(2 * lineHeight, 64);
    auto blend = [&](const GlyphMask& m, int left, int top, int cell) {
        // cell: device pixels per mask pixel along each side, 0 for a mask at the device size.
        const Rectangle ink = cell == 0 ? Rectangle{left, top, m.width, m.height}
                                        : target_->deviceRect(Rectangle{left, top, m.width, m.height});
        const Rectangle r = ink.intersected(deviceClip);
        if (r.isEmpty()) return;
        for (int py = r.y; py < r.bottom(); ++py) {
            std::uint32_t* row = target_->row(py);
            const int my = cell == 0 ? py - top : std::clamp(int(std::floor((py + 0.5) / scale_)) - top, 0, m.height - 1);
            const std::uint8_t* cov = m.coverage.data() + std::size_t(my) * std::size_t(m.width);
            for (int px = r.x; px < r.right(); ++px) {
                const int mx = cell == 0 ? px - left : std::clamp(int(std::floor((px + 0.5) / scale_)) - left, 0, m.width - 1);
                row[px] = blendCoverage(row[px], src, cov[mx]);
            }
        }
        touch(logicalCover(r));
    };
    for (char ch : text) {
        if (penX - reach >= clipRight) break;
        auto c = static_cast<unsigned char>(ch);
        if (penX + reach > clipLeft) {
            if (deviceFace) {
                const GlyphMask& m = deviceFace->glyph(c);
                blend(m, toDevice(penX, scale_) + m.left, deviceBase + m.top, 0);
            } else {
                const GlyphMask& m = face->glyph(c);
                blend(m, saturated(penX + m.left), saturated(baseY + m.top), 1);
            }
        }
        penX += face->advance(c);
    }
}

void Graphics::blitDevice(const Surface& src, int deviceX, int deviceY, bool blend) {
    const Rectangle dest{deviceX, deviceY, src.width(), src.height()};
    const Rectangle r = dest.intersected(target_->deviceRect(clip_));
    if (r.isEmpty()) return;
    for (int py = r.y; py < r.bottom(); ++py) {
        const std::uint32_t* s = src.row(py - dest.y) + (r.x - dest.x);
        std::uint32_t* d = target_->row(py) + r.x;
        if (!blend) {
            std::copy(s, s + r.width, d);
        } else {
            for (int i = 0; i < r.width; ++i) d[i] = over(d[i], s[i]);
        }
    }
    touch(logicalCover(r));
}

void Graphics::drawSurface(const Surface& src, int x, int y) {
    if (scale_ != 1.0 || src.scale() != 1.0) {
        // A surface made at this scale (an off-screen buffer) is copied as it
        // is; any other is scaled to the device size of its logical size.
        const int left = toDevice(std::int64_t{x} + origin_.x, scale_), top = toDevice(std::int64_t{y} + origin_.y, scale_);
        if (src.scale() == scale_) {
            blitDevice(src, left, top, src.hasAlpha());
        } else {
            scale(src, x, y, src.logicalWidth(), src.logicalHeight(), src.hasAlpha());
        }
        return;
    }
    Rectangle dest = Rectangle{x, y, src.width(), src.height()}.translated(origin_);
    Rectangle r = dest.intersected(clip_);
    if (r.isEmpty()) return;
    for (int py = r.y; py < r.bottom(); ++py) {
        const std::uint32_t* s = src.row(py - dest.y) + (r.x - dest.x);
        std::uint32_t* d = target_->row(py) + r.x;
        if (!src.hasAlpha()) {
            std::copy(s, s + r.width, d);
        } else {
            for (int i = 0; i < r.width; ++i) d[i] = over(d[i], s[i]);
        }
    }
    touch(r);
}

void Graphics::drawSurfaceScaled(const Surface& src, int x, int y, int width, int height) {
    scale(src, x, y, width, height, src.hasAlpha());
}

void Graphics::copySurfaceScaled(const Surface& src, int x, int y, int width, int height) {
    scale(src, x, y, width, height, false);
}

void Graphics::scale(const Surface& src, int x, int y, int width, int height, bool blend) {
    if (width <= 0 || height <= 0 || src.isEmpty()) return;
    if (scale_ != 1.0 || src.scale() != 1.0) {
        const Rectangle logical = Rectangle{x, y, width, height}.translated(origin_);
        if (logical.intersected(clip_).isEmpty()) return;
        const int left = toDevice(logical.x, scale_), top = toDevice(logical.y, scale_);
        const int w = toDevice(std::int64_t{logical.x} + width, scale_) - left;
        const int h = toDevice(std::int64_t{logical.y} + height, scale_) - top;
        if (w <= 0 || h <= 0) return;
        if (w == src.width() && h == src.height()) {
            blitDevice(src, left, top, blend);
        } else {
            blitDevice(smoothScaled(src, w, h), left, top, blend);
        }
        return;
    }
    if (width == src.width() && height == src.height() && blend == src.hasAlpha()) {
        drawSurface(src, x, y);
        return;
    }
    Rectangle dest = Rectangle{x, y, width, height}.translated(origin_);
    Rectangle r = dest.intersected(clip_);
    if (r.isEmpty()) return;
    // Nearest neighbour, with every destination pixel mapped from its offset
    // in the destination rectangle alone, so that two draws of the same
    // image to the same rectangle agree pixel for pixel wherever they are clipped.
    std::vector<int> columns(std::size_t(r.width));
    for (int i = 0; i < r.width; ++i) {
        columns[std::size_t(i)] = int(((std::int64_t{r.x} + i - dest.x) * src.width()) / width);
    }
    int previousSy = -1;
    for (int py = r.y; py < r.bottom(); ++py) {
        int sy = int(((std::int64_t{py} - dest.y) * src.height()) / height);
        const std::uint32_t* s = src.row(sy);
        std::uint32_t* d = target_->row(py) + r.x;
        if (!blend) {
            // Enlarging repeats source rows; an opaque row is the same as the one above.
            if (sy == previousSy) {
                std::memcpy(d, d - target_->width(), std::size_t(r.width) * sizeof(std::uint32_t));
            } else {
                for (int i = 0; i < r.width; ++i) d[i] = s[columns[std::size_t(i)]];
            }
            previousSy = sy;
        } else {
            for (int i = 0; i < r.width; ++i) d[i] = over(d[i], s[columns[std::size_t(i)]]);
        }
    }
    touch(r);
}

bool Graphics::drawImage(Image* img, int x, int y, ImageObserver* observer) {
    if (img == nullptr) return false;
    if (!img->prepare(observer)) return false;
    const std::shared_ptr<const Surface> pixels = img->pixels();
    if (pixels == nullptr) return false;
    if (pixels->scale() != scale_) return drawImage(img, x, y, pixels->logicalWidth(), pixels->logicalHeight(), observer);
    drawSurface(*pixels, x, y);
    return true;
}

bool Graphics::drawImage(Image* img, int x, int y, int width, int height, ImageObserver* observer) {
    if (img == nullptr) return false;
    if (!img->prepare(observer)) return false;
    if (scale_ != 1.0) {
        // The picture smoothly scaled to the device pixels it covers, kept
        // for the next paint. A kept copy is drawn without the picture's
        // colours, which then need not be made again.
        const std::int64_t left = std::int64_t{x} + origin_.x, top = std::int64_t{y} + origin_.y;
        const int w = toDevice(left + width, scale_) - toDevice(left, scale_);
        const int h = toDevice(top + height, scale_) - toDevice(top, scale_);
        if (w != img->getWidth() || h != img->getHeight()) {
            if (auto scaled = img->scaledPixels(w, h, true)) {
                blitDevice(*scaled, toDevice(left, scale_), toDevice(top, scale_), scaled->hasAlpha());
                return true;
            }
        }
    }
    const std::shared_ptr<const Surface> pixels = img->pixels();
    if (pixels == nullptr) return false;
    if (scale_ != 1.0 || pixels->scale() != 1.0) {
        // Off-screen images at their own scale, pictures at their own size
        // in device pixels, and sizes too large to keep.
        drawSurfaceScaled(*pixels, x, y, width, height);
        return true;
    }
    if (width == pixels->width() && height == pixels->height()) {
        drawSurface(*pixels, x, y);
        return true;
    }
    // Scaling the whole picture once and copying the visible part gives the
    // same pixels as scaling just that part, at the cost of a copy.
    if (auto scaled = img->scaledPixels(width, height)) {
        drawSurface(*scaled, x, y);
    } else {
        drawSurfaceScaled(*pixels, x, y, width, height);
    }
    return true;
}

}  // namespace platform
