#include "platform/surface.h"

#include <algorithm>

namespace platform {

Surface::Surface(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(std::size_t(width_) * std::size_t(height_), fill) {}

void Surface::resize(int width, int height, std::uint32_t fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<std::uint32_t> fresh(std::size_t(width) * std::size_t(height), fill);
    int w = std::min(width, width_), h = std::min(height, height_);
    for (int y = 0; y < h; ++y) std::copy(row(y), row(y) + w, fresh.data() + std::size_t(y) * std::size_t(width));
    pixels_ = std::move(fresh);
    width_ = width;
    height_ = height;
}

}  // namespace platform
