#include "platform/surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

namespace {

// New pixels come from memory the process has not touched yet, which costs
// a page fault for every 4 KB on first touch: for the few hundred pictures
// of a lesson, tens of thousands of faults, the largest part of the desktop's
// start-up. A buffer of more than a few pages asks the kernel for all its
// pages in one call first; where it cannot (an older kernel, the browser),
// the pages fault in one by one as before.
void fillFresh(std::vector<std::uint32_t>& pixels, std::size_t count, std::uint32_t fill) {
    pixels.reserve(count);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kWorthIt = 4 * kPage;
    const std::size_t bytes = count * sizeof(std::uint32_t);
    if (bytes >= kWorthIt) {
        const auto start = reinterpret_cast<std::uintptr_t>(pixels.data());
        const std::uintptr_t begin = (start + kPage - 1) & ~std::uintptr_t(kPage - 1);
        const std::uintptr_t end = (start + bytes) & ~std::uintptr_t(kPage - 1);
        if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#endif
    pixels.assign(count, fill);
}

}  // namespace

int toDevice(std::int64_t logical, double scale) {
    const double d = std::floor(double(logical) * scale + 0.5);
    return int(std::clamp(d, double(INT_MIN), double(INT_MAX)));
}

Surface::Surface(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      logicalWidth_(width_),
      logicalHeight_(height_) {
    fillFresh(pixels_, std::size_t(width_) * std::size_t(height_), fill);
}

Surface::Surface(int logicalWidth, int logicalHeight, double scale, std::uint32_t fill) {
    scale_ = scale >= 1.0 && scale <= 4.0 ? scale : 1.0;
    logicalWidth_ = std::max(logicalWidth, 0);
    logicalHeight_ = std::max(logicalHeight, 0);
    width_ = toDevice(logicalWidth_, scale_);
    height_ = toDevice(logicalHeight_, scale_);
    fillFresh(pixels_, std::size_t(width_) * std::size_t(height_), fill);
}

Rectangle Surface::deviceRect(const Rectangle& logical) const {
    if (scale_ == 1.0) return logical.intersected(bounds());
    const int x = toDevice(logical.x, scale_), y = toDevice(logical.y, scale_);
    const Rectangle d{x, y, saturated(std::int64_t{toDevice(std::int64_t{logical.x} + logical.width, scale_)} - x),
                      saturated(std::int64_t{toDevice(std::int64_t{logical.y} + logical.height, scale_)} - y)};
    return d.intersected(bounds());
}

void Surface::resize(int width, int height, std::uint32_t fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<std::uint32_t> fresh(std::size_t(width) * std::size_t(height), fill);
    int w = std::min(width, width_), h = std::min(height, height_);
    for (int y = 0; y < h; ++y) std::copy(row(y), row(y) + w, fresh.data() + std::size_t(y) * std::size_t(width));
    pixels_ = std::move(fresh);
    width_ = logicalWidth_ = width;
    height_ = logicalHeight_ = height;
    scale_ = 1.0;
}

Surface IndexedPixels::colours() const {
    Surface out(width, height, 0u);
    if (out.isEmpty() || indices.size() != std::size_t(width) * std::size_t(height)) return out;
    std::array<bool, 256> used{};
    std::uint32_t* dst = out.data();
    for (std::size_t i = 0; i < indices.size(); ++i) {
        used[indices[i]] = true;
        dst[i] = palette[indices[i]];
    }
    bool anyAlpha = false;
    for (std::size_t i = 0; i < palette.size(); ++i) anyAlpha = anyAlpha || (used[i] && (palette[i] >> 24) != 0xFFu);
    out.setHasAlpha(anyAlpha);
    return out;
}

namespace {

struct Tap {
    int index;
    float weight;
};

// For each destination pixel, the source pixels it is made of: a tent one
// source pixel wide on each side when enlarging, one destination step wide
// when shrinking, so that every source pixel counts.
std::vector<std::vector<Tap>> taps(int sourceCount, int destCount) {
    std::vector<std::vector<Tap>> all(static_cast<std::size_t>(destCount));
    const double ratio = double(sourceCount) / destCount;
    const double support = std::max(1.0, ratio);
    for (int i = 0; i < destCount; ++i) {
        const double centre = (i + 0.5) * ratio - 0.5;
        const int lo = int(std::ceil(centre - support)), hi = int(std::floor(centre + support));
        std::vector<Tap>& list = all[std::size_t(i)];
        double sum = 0;
        for (int k = lo; k <= hi; ++k) {
            const double w = 1.0 - std::abs(k - centre) / support;
            if (w <= 0) continue;
            list.push_back({std::clamp(k, 0, sourceCount - 1), float(w)});
            sum += w;
        }
        for (Tap& t : list) t.weight = float(t.weight / sum);
    }
    return all;
}

}  // namespace

Surface smoothScaled(const Surface& src, int width, int height) {
    Surface out(width, height, 0u);
    if (src.isEmpty() || out.isEmpty()) return out;
    const auto columns = taps(src.width(), width), rows = taps(src.height(), height);
    // One destination row at a time: the source rows blended into a row of
    // the source's width, then that row's columns blended. Colours are
    // weighted by their alpha, so a transparent pixel gives none of its own.
    std::vector<float> line(std::size_t(src.width()) * 4);
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), 0.0f);
        for (const Tap& t : rows[std::size_t(y)]) {
            const std::uint32_t* s = src.row(t.index);
            for (int x = 0; x < src.width(); ++x) {
                const std::uint32_t p = s[x];
                const float a = float(p >> 24) * t.weight;
                float* l = &line[std::size_t(x) * 4];
                l[0] += float((p >> 16) & 0xFF) * a;
                l[1] += float((p >> 8) & 0xFF) * a;
                l[2] += float(p & 0xFF) * a;
                l[3] += a;
            }
        }
        std::uint32_t* d = out.row(y);
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const Tap& t : columns[std::size_t(x)]) {
                const float* l = &line[std::size_t(t.index) * 4];
                r += l[0] * t.weight;
                g += l[1] * t.weight;
                b += l[2] * t.weight;
                a += l[3] * t.weight;
            }
            if (a <= 0.0f) {
                d[x] = 0;
                continue;
            }
            auto channel = [a](float v) { return std::uint32_t(std::clamp(v / a + 0.5f, 0.0f, 255.0f)); };
            const std::uint32_t alpha = std::uint32_t(std::clamp(a + 0.5f, 0.0f, 255.0f));
            d[x] = (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    out.setHasAlpha(src.hasAlpha());
    return out;
}

}  // namespace platform
