#pragma once

#include <algorithm>

namespace platform {

struct Point {
    int x = 0;
    int y = 0;

    constexpr Point translated(int dx, int dy) const { return {x + dx, y + dy}; }
    constexpr Point translated(Point d) const { return {x + d.x, y + d.y}; }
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
    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }

    constexpr bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    constexpr bool contains(Point p) const { return contains(p.x, p.y); }

    constexpr Rectangle translated(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
    constexpr Rectangle translated(Point d) const { return translated(d.x, d.y); }

    // The common part; empty (0 x 0 at the larger corner) when they do not meet.
    constexpr Rectangle intersected(const Rectangle& o) const {
        int l = std::max(x, o.x), t = std::max(y, o.y);
        int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        if (r <= l || b <= t) return {l, t, 0, 0};
        return {l, t, r - l, b - t};
    }
    constexpr bool intersects(const Rectangle& o) const { return !intersected(o).isEmpty(); }

    // The smallest rectangle holding both; an empty side is ignored.
    constexpr Rectangle united(const Rectangle& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        int l = std::min(x, o.x), t = std::min(y, o.y);
        int r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }

    friend constexpr bool operator==(const Rectangle&, const Rectangle&) = default;
};

}  // namespace platform
