#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform {

// Coordinates and sizes are 32-bit, but what feeds them is not always tame:
// the width of a very long text, a placement from a lesson file. Sums are
// therefore taken in 64 bits and saturate at the ends of int, so that
// something far off stays far off instead of wrapping round into view.
constexpr int saturated(std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<int>::min();
    constexpr std::int64_t hi = std::numeric_limits<int>::max();
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}
constexpr int saturatedAdd(int a, int b) { return saturated(std::int64_t{a} + b); }

struct Point {
    int x = 0;
    int y = 0;

    constexpr Point translated(int dx, int dy) const { return {saturatedAdd(x, dx), saturatedAdd(y, dy)}; }
    constexpr Point translated(Point d) const { return translated(d.x, d.y); }
    friend constexpr bool operator==(Point, Point) = default;
};

struct Dimension {
    int width = 0;
    int height = 0;

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    friend constexpr bool operator==(Dimension, Dimension) = default;
};

struct Insets {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    friend constexpr bool operator==(Insets, Insets) = default;
};

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr Rectangle() = default;
    constexpr Rectangle(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}
    constexpr Rectangle(Point p, Dimension d) : x(p.x), y(p.y), width(d.width), height(d.height) {}

    constexpr Point location() const { return {x, y}; }
    constexpr Dimension size() const { return {width, height}; }
    // Saturated; the exact edges are x + width and y + height in 64 bits.
    constexpr int right() const { return saturated(exactRight()); }
    constexpr int bottom() const { return saturated(exactBottom()); }
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }

    constexpr bool contains(int px, int py) const {
        return px >= x && py >= y && px < exactRight() && py < exactBottom();
    }
    constexpr bool contains(Point p) const { return contains(p.x, p.y); }

    constexpr Rectangle translated(int dx, int dy) const {
        return {saturatedAdd(x, dx), saturatedAdd(y, dy), width, height};
    }
    constexpr Rectangle translated(Point d) const { return translated(d.x, d.y); }

    // The common part; empty (0 x 0 at the larger corner) when they do not meet.
    constexpr Rectangle intersected(const Rectangle& o) const {
        int l = std::max(x, o.x), t = std::max(y, o.y);
        std::int64_t r = std::min(exactRight(), o.exactRight()), b = std::min(exactBottom(), o.exactBottom());
        if (r <= l || b <= t) return {l, t, 0, 0};
        return {l, t, saturated(r - l), saturated(b - t)};
    }
    constexpr bool intersects(const Rectangle& o) const { return !intersected(o).isEmpty(); }

    // The smallest rectangle holding both; an empty side is ignored.
    constexpr Rectangle united(const Rectangle& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        int l = std::min(x, o.x), t = std::min(y, o.y);
        std::int64_t r = std::max(exactRight(), o.exactRight()), b = std::max(exactBottom(), o.exactBottom());
        return {l, t, saturated(r - l), saturated(b - t)};
    }

    friend constexpr bool operator==(const Rectangle&, const Rectangle&) = default;

private:
    constexpr std::int64_t exactRight() const { return std::int64_t{x} + width; }
    constexpr std::int64_t exactBottom() const { return std::int64_t{y} + height; }
};

}  // namespace platform
