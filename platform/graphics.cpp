#include "platform/graphics.h"

#include <cstdlib>
#include <cstring>
#include <vector>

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
    clip_ = target_ ? clip_.intersected(target_->bounds()) : Rectangle{};
}

Graphics::Graphics(const Graphics& other)
    : target_(other.target_),
      origin_(other.origin_),
      clip_(other.clip_),
      color_(other.color_),
      font_(other.font_),
      onRelease_(other.onRelease_) {}

Graphics::~Graphics() {
    if (onRelease_ && !touched_.isEmpty()) onRelease_(touched_);
}

void Graphics::clipRect(int x, int y, int width, int height) {
    clip_ = clip_.intersected(Rectangle{x + origin_.x, y + origin_.y, width, height});
}

void Graphics::fillClipped(Rectangle r) {
    r = r.intersected(clip_);
    if (r.isEmpty()) return;
    // One row by hand, the rest by block copies, which are far faster than
    // a pixel loop per row.
    std::uint32_t* first = target_->row(r.y) + r.x;
    std::fill(first, first + r.width, color_.argb());
    for (int y = r.y + 1; y < r.bottom(); ++y) {
        std::memcpy(target_->row(y) + r.x, first, std::size_t(r.width) * sizeof(std::uint32_t));
    }
    touch(r);
}

void Graphics::fillRect(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    fillClipped(Rectangle{x + origin_.x, y + origin_.y, width, height});
}

void Graphics::clearRect(int x, int y, int width, int height, Color background) {
    Color saved = color_;
    color_ = background;
    fillRect(x, y, width, height);
    color_ = saved;
}

void Graphics::drawRect(int x, int y, int width, int height) {
    if (width < 0 || height < 0) return;
    drawLine(x, y, x + width, y);
    drawLine(x, y + height, x + width, y + height);
    drawLine(x, y, x, y + height);
    drawLine(x + width, y, x + width, y + height);
}

void Graphics::drawLine(int x1, int y1, int x2, int y2) {
    x1 += origin_.x;
    x2 += origin_.x;
    y1 += origin_.y;
    y2 += origin_.y;
    if (y1 == y2) {
        fillClipped(Rectangle{std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 1});
        return;
    }
    if (x1 == x2) {
        fillClipped(Rectangle{x1, std::min(y1, y2), 1, std::abs(y2 - y1) + 1});
        return;
    }
    // Bresenham, both end points included.
    std::uint32_t p = color_.argb();
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    Rectangle touchedNow{std::min(x1, x2), std::min(y1, y2), dx + 1, -dy + 1};
    for (;;) {
        if (clip_.contains(x1, y1)) target_->setPixel(x1, y1, p);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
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
    std::shared_ptr<FontFace> face = font_.face();
    std::uint32_t src = color_.argb();
    int penX = x + origin_.x;
    int baseY = y + origin_.y;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        const GlyphMask& m = face->glyph(c);
        if (m.width > 0 && m.height > 0) {
            Rectangle box{penX + m.left, baseY + m.top, m.width, m.height};
            Rectangle r = box.intersected(clip_);
            for (int py = r.y; py < r.bottom(); ++py) {
                const std::uint8_t* cov = m.coverage.data() + std::size_t(py - box.y) * std::size_t(m.width);
                std::uint32_t* row = target_->row(py);
                for (int px = r.x; px < r.right(); ++px) row[px] = blendCoverage(row[px], src, cov[px - box.x]);
            }
            // Accents may rise above the ascent: what changed is the ink itself.
            touch(r);
        }
        penX += face->advance(c);
    }
}

void Graphics::drawSurface(const Surface& src, int x, int y) {
    Rectangle dest{x + origin_.x, y + origin_.y, src.width(), src.height()};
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
    if (width == src.width() && height == src.height() && blend == src.hasAlpha()) {
        drawSurface(src, x, y);
        return;
    }
    Rectangle dest{x + origin_.x, y + origin_.y, width, height};
    Rectangle r = dest.intersected(clip_);
    if (r.isEmpty()) return;
    // Nearest neighbour, with every destination pixel mapped from its offset
    // in the destination rectangle alone, so that two draws of the same
    // image to the same rectangle agree pixel for pixel wherever they are clipped.
    std::vector<int> columns(std::size_t(r.width));
    for (int i = 0; i < r.width; ++i) {
        columns[std::size_t(i)] = int((std::int64_t(r.x + i - dest.x) * src.width()) / width);
    }
    int previousSy = -1;
    for (int py = r.y; py < r.bottom(); ++py) {
        int sy = int((std::int64_t(py - dest.y) * src.height()) / height);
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
    const Surface* pixels = img->pixels();
    if (pixels == nullptr) return false;
    drawSurface(*pixels, x, y);
    return true;
}

bool Graphics::drawImage(Image* img, int x, int y, int width, int height, ImageObserver* observer) {
    if (img == nullptr) return false;
    if (!img->prepare(observer)) return false;
    const Surface* pixels = img->pixels();
    if (pixels == nullptr) return false;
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
