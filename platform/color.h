#pragma once

#include <cstdint>

namespace platform {

// An opaque (r, g, b) colour, 0 to 255 per component. Pixels are stored as
// 0xAARRGGBB; colours set on a Graphics are always fully opaque.
class Color {
public:
    constexpr Color() = default;
    constexpr Color(int r, int g, int b) : r_(clamp(r)), g_(clamp(g)), b_(clamp(b)) {}

    constexpr int getRed() const { return r_; }
    constexpr int getGreen() const { return g_; }
    constexpr int getBlue() const { return b_; }
    constexpr std::uint32_t argb() const {
        return 0xFF000000u | (std::uint32_t(r_) << 16) | (std::uint32_t(g_) << 8) | std::uint32_t(b_);
    }
    static constexpr Color fromArgb(std::uint32_t p) {
        return Color(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
    }

    friend constexpr bool operator==(Color, Color) = default;

    static const Color black, white, gray, lightGray, darkGray, red, green, blue, yellow;

private:
    static constexpr int clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
    std::uint8_t r_ = 0, g_ = 0, b_ = 0;
};

inline constexpr Color Color::black{0, 0, 0};
inline constexpr Color Color::white{255, 255, 255};
inline constexpr Color Color::gray{128, 128, 128};
inline constexpr Color Color::lightGray{192, 192, 192};
inline constexpr Color Color::darkGray{64, 64, 64};
inline constexpr Color Color::red{255, 0, 0};
inline constexpr Color Color::green{0, 255, 0};
inline constexpr Color Color::blue{0, 0, 255};
inline constexpr Color Color::yellow{255, 255, 0};

}  // namespace platform
