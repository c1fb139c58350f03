#include "tools/lessonmaker/signrender.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <mutex>

namespace lessonmaker {

struct SignRenderer::Font {
    TTF_Font* handle = nullptr;
};

namespace {

// SDL_ttf's library stays open for the whole process: renderers come and go,
// and closing it under another renderer's feet would break that one.
bool ttfReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = TTF_Init() == 0; });
    return ready;
}

// The rectangle of pixels with any ink; empty for a blank surface.
platform::Rectangle inkBounds(const platform::Surface& s) {
    int left = s.width(), top = s.height(), right = -1, bottom = -1;
    for (int y = 0; y < s.height(); ++y) {
        const std::uint32_t* row = s.row(y);
        for (int x = 0; x < s.width(); ++x) {
            if ((row[x] >> 24) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

platform::Surface copyArgb(SDL_Surface* rendered) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb == nullptr) return {};
    platform::Surface out(argb->w, argb->h, 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                                 std::size_t(y) * std::size_t(argb->pitch));
        std::copy(src, src + argb->w, out.row(y));
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    out.setHasAlpha(true);
    return out;
}

platform::Surface crop(const platform::Surface& s, const platform::Rectangle& r) {
    platform::Surface out(r.width, r.height, 0);
    for (int y = 0; y < r.height; ++y) {
        const std::uint32_t* src = s.row(r.y + y) + r.x;
        std::copy(src, src + r.width, out.row(y));
    }
    out.setHasAlpha(true);
    return out;
}

}  // namespace

SignRenderer::SignRenderer(const std::string& fontFile, int emPixels) : fontFile_(fontFile), font_(std::make_unique<Font>()) {
    if (ttfReady() && emPixels > 0) font_->handle = TTF_OpenFont(fontFile.c_str(), emPixels);
}

SignRenderer::~SignRenderer() {
    if (font_->handle != nullptr) TTF_CloseFont(font_->handle);
}

bool SignRenderer::isOpen() const { return font_->handle != nullptr; }

bool SignRenderer::hasSign(char32_t codePoint) const {
    return isOpen() && TTF_GlyphIsProvided32(font_->handle, std::uint32_t(codePoint)) != 0;
}

platform::Surface SignRenderer::render(char32_t codePoint, std::uint32_t ink) const {
    if (!hasSign(codePoint)) return {};
    const SDL_Color colour{std::uint8_t(ink >> 16), std::uint8_t(ink >> 8), std::uint8_t(ink), 0xFF};
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font_->handle, std::uint32_t(codePoint), colour);
    if (rendered == nullptr) return {};
    const platform::Surface whole = copyArgb(rendered);
    SDL_FreeSurface(rendered);
    const platform::Rectangle box = inkBounds(whole);
    if (box.width == 0) return {};
    return crop(whole, box);
}

}  // namespace lessonmaker
