#include "platform/surface.h"

#include <SDL.h>
#include <SDL_image.h>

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

bool savePng(const Surface& s, const std::string& path) {
    if (s.isEmpty()) return false;
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(s.data()), s.width(),
                                                           s.height(), 32, s.width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (view == nullptr) return false;
    bool ok = IMG_SavePNG(view, path.c_str()) == 0;
    SDL_FreeSurface(view);
    return ok;
}

}  // namespace platform
