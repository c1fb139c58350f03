#include "tools/lessonmaker/signrender.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

#include "tools/lessonmaker/distance.h"

namespace lessonmaker {

struct SignRenderer::Font {
    TTF_Font* handle = nullptr;
    // A second handle whose size changes from sign to sign, for renderBold.
    TTF_Font* sized = nullptr;
    std::mutex sizing;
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

// Signs are drawn this many times larger, then averaged down.
constexpr int kSupersample = 4;

platform::Surface crop(const platform::Surface& s, const platform::Rectangle& r) {
    platform::Surface out(r.width, r.height, 0);
    for (int y = 0; y < r.height; ++y) {
        const std::uint32_t* src = s.row(r.y + y) + r.x;
        std::copy(src, src + r.width, out.row(y));
    }
    out.setHasAlpha(true);
    return out;
}

// Widens every stroke of the inked cells that is narrower than `least`
// cells to about that width, returning the cells it inks. A stroke is
// widened from its middle line: the cells whose largest inked disc (centred
// on the cell, reaching to the nearest blank cell) lies inside no
// neighbour's. At each such cell whose disc is too small, a disc `least`
// across is inked, so thin lines grow evenly on both sides, sharp points end
// in a round end that wide, and what is wide enough keeps its shape: the
// spaces between strokes close no more than they must. A disc counts as
// inside a neighbour's with half a cell to spare, so that the steps of a
// slanting edge do not pass for the ends of strokes.
std::vector<bool> widenThinStrokes(std::vector<bool>& inked, int width, int height, double least) {
    std::vector<bool> ground(inked.size());
    for (std::size_t i = 0; i < inked.size(); ++i) ground[i] = !inked[i];
    const std::vector<double> toGround = squaredDistanceTo(ground, width, height);
    const double radius = least / 2;
    std::vector<bool> middle(inked.size(), false);
    bool any = false;
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (!inked[at]) continue;
            const double own = std::sqrt(toGround[at]);
            if (own >= radius) continue;
            bool inside = false;
            for (int dy = -1; dy <= 1 && !inside; ++dy) {
                for (int dx = -1; dx <= 1 && !inside; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const std::size_t next = std::size_t(y + dy) * std::size_t(width) + std::size_t(x + dx);
                    const double apart = (dx != 0 && dy != 0) ? std::numbers::sqrt2 : 1.0;
                    inside = std::sqrt(toGround[next]) >= own + apart - 0.5;
                }
            }
            middle[at] = !inside;
            any = any || !inside;
        }
    }
    std::vector<bool> grown(inked.size(), false);
    if (!any) return grown;
    const std::vector<double> toMiddle = squaredDistanceTo(middle, width, height);
    for (std::size_t i = 0; i < inked.size(); ++i) {
        if (!inked[i] && toMiddle[i] <= radius * radius) inked[i] = grown[i] = true;
    }
    return grown;
}

}  // namespace

SignRenderer::SignRenderer(const std::string& fontFile, int emPixels) : fontFile_(fontFile), font_(std::make_unique<Font>()) {
    if (!ttfReady() || emPixels <= 0) return;
    font_->handle = TTF_OpenFont(fontFile.c_str(), emPixels);
    font_->sized = TTF_OpenFont(fontFile.c_str(), emPixels);
}

SignRenderer::~SignRenderer() {
    if (font_->handle != nullptr) TTF_CloseFont(font_->handle);
    if (font_->sized != nullptr) TTF_CloseFont(font_->sized);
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
    const platform::Rectangle box = platform::inkBounds(whole);
    if (box.width == 0) return {};
    return crop(whole, box);
}

platform::Surface SignRenderer::renderBold(char32_t codePoint, std::uint32_t ink, double pixelsPerEm, double stroke) const {
    if (!hasSign(codePoint) || font_->sized == nullptr || !(pixelsPerEm >= 1) || !(stroke >= 0)) return {};
    const int em = int(std::lround(pixelsPerEm * kSupersample));
    // The glyph comes on a surface as large as the font's line, mostly empty
    // at these sizes: only the alpha of its ink is taken from it.
    SDL_Surface* rendered = nullptr;
    {
        std::lock_guard<std::mutex> guard(font_->sizing);
        if (TTF_SetFontSize(font_->sized, em) != 0) return {};
        rendered = TTF_RenderGlyph32_Blended(font_->sized, std::uint32_t(codePoint), SDL_Color{0, 0, 0, 0xFF});
    }
    if (rendered != nullptr && rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        rendered = converted;
    }
    if (rendered == nullptr) return {};
    SDL_LockSurface(rendered);
    auto alphaAt = [rendered](int x, int y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(rendered->pixels) +
                                                                 std::size_t(y) * std::size_t(rendered->pitch));
        return row[x] >> 24;
    };
    const platform::Rectangle box = platform::inkBounds(rendered->w, rendered->h, alphaAt);
    if (box.isEmpty()) {
        SDL_UnlockSurface(rendered);
        SDL_FreeSurface(rendered);
        return {};
    }

    // The ink's coverage with room all round for what it may grow, on a grid
    // whose sides are whole multiples of the supersampling.
    const double least = stroke * em;  // in large pixels
    const int margin = int(std::ceil(least / 2)) + 2 * kSupersample;
    auto roundUp = [](int v) { return (v + kSupersample - 1) / kSupersample * kSupersample; };
    const int width = roundUp(box.width + 2 * margin), height = roundUp(box.height + 2 * margin);
    std::vector<double> cover(std::size_t(width) * std::size_t(height), 0.0);
    std::vector<bool> inked(cover.size(), false);
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            const std::size_t at = std::size_t(y + margin) * std::size_t(width) + std::size_t(x + margin);
            cover[at] = double(alphaAt(box.x + x, box.y + y)) / 255.0;
            inked[at] = cover[at] >= 0.5;
        }
    }
    SDL_UnlockSurface(rendered);
    SDL_FreeSurface(rendered);
    if (least > 0) {
        const std::vector<bool> grown = widenThinStrokes(inked, width, height, least);
        for (std::size_t i = 0; i < cover.size(); ++i) {
            if (grown[i]) cover[i] = 1.0;
        }
    }

    // Averaging each square of large pixels smooths the edges.
    platform::Surface out(width / kSupersample, height / kSupersample, 0);
    constexpr double kCells = kSupersample * kSupersample;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            double sum = 0;
            for (int j = 0; j < kSupersample; ++j) {
                const double* cells = cover.data() + std::size_t(y * kSupersample + j) * std::size_t(width) + std::size_t(x * kSupersample);
                for (int i = 0; i < kSupersample; ++i) sum += cells[i];
            }
            const auto alpha = std::uint32_t(std::lround(sum / kCells * 255.0));
            if (alpha > 0) out.setPixel(x, y, alpha << 24 | (ink & 0xFFFFFFu));
        }
    }
    out.setHasAlpha(true);
    return croppedToInk(out);
}

platform::Surface croppedToInk(const platform::Surface& picture) {
    const platform::Rectangle box = platform::inkBounds(picture);
    if (box.width == 0) return {};
    return crop(picture, box);
}

}  // namespace lessonmaker
