#include "tools/lessonmaker/artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <numbers>
#include <vector>

#include "tools/lessonmaker/imagewrite.h"

namespace lessonmaker {

namespace {

using platform::Surface;

// ---------------------------------------------------------------------------
// Colours

constexpr std::uint32_t argb(int r, int g, int b, int a = 255) {
    return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

double channelOf(std::uint32_t c, int shift) { return double((c >> shift) & 0xFFu); }

int toByte(double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); }

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t) {
    auto m = [&](int shift) { return toByte(channelOf(a, shift) + (channelOf(b, shift) - channelOf(a, shift)) * t); };
    return argb(m(16), m(8), m(0), m(24));
}

// Straight-alpha "over", the source weakened by strength (0 to 1).
std::uint32_t over(std::uint32_t dst, std::uint32_t src, double strength = 1.0) {
    const double sa = channelOf(src, 24) / 255.0 * strength;
    if (sa <= 0.0) return dst;
    const double da = channelOf(dst, 24) / 255.0;
    const double oa = sa + da * (1.0 - sa);
    auto c = [&](int shift) { return toByte((channelOf(src, shift) * sa + channelOf(dst, shift) * da * (1.0 - sa)) / oa); };
    return argb(c(16), c(8), c(0), toByte(oa * 255.0));
}

// WCAG relative luminance of an sRGB colour.
double luminance(std::uint32_t c) {
    auto linear = [&](int shift) {
        const double v = channelOf(c, shift) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(16) + 0.7152 * linear(8) + 0.0722 * linear(0);
}

constexpr std::uint32_t kGround = 0xFF000000u | kPapyrus;

// ---------------------------------------------------------------------------
// Deterministic randomness: splitmix64, so the pictures never depend on the
// standard library's generators or on the platform.

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53); }

private:
    std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Shapes: closed contours filled with anti-aliasing. A point is inside when
// the contours wind around it a positive number of times, so contours made
// with positive area add to a shape and reversed ones cut holes.

struct Vec {
    double x, y;
};
using Contour = std::vector<Vec>;
using Shape = std::vector<Contour>;

double signedArea(const Contour& c) {
    double sum = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const Vec& a = c[i];
        const Vec& b = c[(i + 1) % c.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

Contour positive(Contour c) {
    if (signedArea(c) < 0) std::reverse(c.begin(), c.end());
    return c;
}

Contour hole(Contour c) {
    if (signedArea(c) > 0) std::reverse(c.begin(), c.end());
    return c;
}

Contour ellipse(Vec centre, double rx, double ry) {
    const int steps = std::max(12, int(std::max(rx, ry) * 1.5));
    Contour c;
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * std::numbers::pi * i / steps;
        c.push_back({centre.x + rx * std::cos(t), centre.y + ry * std::sin(t)});
    }
    return positive(std::move(c));
}

Contour circle(Vec centre, double r) { return ellipse(centre, r, r); }

Contour roundedRect(double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    const int steps = std::max(3, int(r));
    Contour c;
    const Vec corners[] = {{x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= steps; ++i) {
            const double t = std::numbers::pi / 2 * (k - 1 + double(i) / steps);
            c.push_back({corners[k].x + r * std::cos(t), corners[k].y + r * std::sin(t)});
        }
    }
    return positive(std::move(c));
}

Contour polygon(std::initializer_list<Vec> points) { return positive(Contour(points)); }

// Points along a cubic Bezier curve, its start left out so curves chain.
void appendCubic(Contour& out, Vec a, Vec b, Vec c, Vec d, int steps = 16) {
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        out.push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                       u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y});
    }
}

Contour cubic(Vec a, Vec b, Vec c, Vec d, int steps = 16) {
    Contour out{a};
    appendCubic(out, a, b, c, d, steps);
    return out;
}

// A line of the given width with round ends and joints.
Shape stroke(const Contour& line, double width) {
    Shape s;
    const double r = width / 2;
    for (std::size_t i = 0; i < line.size(); ++i) {
        s.push_back(circle(line[i], r));
        if (i + 1 == line.size()) break;
        const Vec a = line[i], b = line[i + 1];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len == 0) continue;
        const double nx = -(b.y - a.y) / len * r, ny = (b.x - a.x) / len * r;
        s.push_back(polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}));
    }
    return s;
}

Shape rotated(Shape shape, Vec centre, double degrees) {
    const double t = degrees * std::numbers::pi / 180, cs = std::cos(t), sn = std::sin(t);
    for (Contour& c : shape) {
        for (Vec& p : c) {
            const double dx = p.x - centre.x, dy = p.y - centre.y;
            p = {centre.x + dx * cs - dy * sn, centre.y + dx * sn + dy * cs};
        }
    }
    return shape;
}

// How much of each pixel of a rectangle the shape covers, 0 to 1.
struct Coverage {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<float> amount;
};

// Sixteen sub-scanlines per row, each span counted exactly across its pixels.
Coverage rasterise(const Shape& shape, int surfaceWidth, int surfaceHeight) {
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Contour& c : shape) {
        for (const Vec& p : c) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    Coverage cov;
    cov.x0 = std::max(0, int(std::floor(minX)));
    cov.y0 = std::max(0, int(std::floor(minY)));
    const int x1 = std::min(surfaceWidth, int(std::ceil(maxX)) + 1);
    const int y1 = std::min(surfaceHeight, int(std::ceil(maxY)) + 1);
    if (x1 <= cov.x0 || y1 <= cov.y0) return cov;
    cov.width = x1 - cov.x0;
    cov.height = y1 - cov.y0;
    cov.amount.assign(std::size_t(cov.width) * std::size_t(cov.height), 0.0f);

    constexpr int kSub = 16;
    constexpr double kWeight = 1.0 / kSub;
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> crossings;
    auto addSpan = [&](float* row, double a, double b) {
        a = std::max(a, double(cov.x0)) - cov.x0;
        b = std::min(b, double(x1)) - cov.x0;
        if (a >= b) return;
        const int ia = int(a), ib = int(b);
        if (ia == ib) {
            row[ia] += float((b - a) * kWeight);
            return;
        }
        row[ia] += float((ia + 1 - a) * kWeight);
        for (int i = ia + 1; i < ib; ++i) row[i] += float(kWeight);
        if (ib < cov.width) row[ib] += float((b - ib) * kWeight);
    };
    for (int y = cov.y0; y < y1; ++y) {
        float* row = cov.amount.data() + std::size_t(y - cov.y0) * std::size_t(cov.width);
        for (int s = 0; s < kSub; ++s) {
            const double sy = y + (s + 0.5) / kSub;
            crossings.clear();
            for (const Contour& c : shape) {
                for (std::size_t i = 0; i < c.size(); ++i) {
                    const Vec& a = c[i];
                    const Vec& b = c[(i + 1) % c.size()];
                    if ((a.y <= sy) == (b.y <= sy)) continue;
                    crossings.push_back({a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y), b.y < a.y ? 1 : -1});
                }
            }
            std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
            int winding = 0;
            double start = 0;
            for (const Crossing& k : crossings) {
                const int before = winding;
                winding += k.dir;
                if (before <= 0 && winding > 0) start = k.x;
                if (before > 0 && winding <= 0) addSpan(row, start, k.x);
            }
        }
    }
    return cov;
}

using Paint = std::function<std::uint32_t(int x, int y)>;

void fill(Surface& target, const Shape& shape, const Paint& paint) {
    const Coverage cov = rasterise(shape, target.width(), target.height());
    for (int y = 0; y < cov.height; ++y) {
        for (int x = 0; x < cov.width; ++x) {
            const float a = std::min(1.0f, cov.amount[std::size_t(y) * std::size_t(cov.width) + std::size_t(x)]);
            if (a <= 0.0f) continue;
            const int px = cov.x0 + x, py = cov.y0 + y;
            target.setPixel(px, py, over(target.pixel(px, py), paint(px, py), a));
        }
    }
    target.setHasAlpha(true);
}

void fill(Surface& target, const Shape& shape, std::uint32_t colour) {
    fill(target, shape, [colour](int, int) { return colour; });
}

void fill(Surface& target, const Contour& contour, std::uint32_t colour) { fill(target, Shape{contour}, colour); }

// Lays src over dst with its top left corner at (left, top).
void drawOver(Surface& dst, const Surface& src, int left, int top) {
    for (int y = 0; y < src.height(); ++y) {
        const int dy = top + y;
        if (dy < 0 || dy >= dst.height()) continue;
        for (int x = 0; x < src.width(); ++x) {
            const int dx = left + x;
            if (dx < 0 || dx >= dst.width()) continue;
            dst.setPixel(dx, dy, over(dst.pixel(dx, dy), src.pixel(x, y)));
        }
    }
}

// Area-averaged resampling, in premultiplied alpha so that the transparent
// ground does not darken the edges.
Surface resized(const Surface& src, int width, int height) {
    Surface out(width, height, 0);
    const double fx = double(src.width()) / width, fy = double(src.height()) / height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum[4] = {0, 0, 0, 0}, area = 0;
            const double sx0 = x * fx, sx1 = (x + 1) * fx, sy0 = y * fy, sy1 = (y + 1) * fy;
            for (int sy = int(sy0); sy < std::min(src.height(), int(std::ceil(sy1))); ++sy) {
                const double wy = std::min(sy1, sy + 1.0) - std::max(sy0, double(sy));
                for (int sx = int(sx0); sx < std::min(src.width(), int(std::ceil(sx1))); ++sx) {
                    const double w = wy * (std::min(sx1, sx + 1.0) - std::max(sx0, double(sx)));
                    const std::uint32_t p = src.pixel(sx, sy);
                    const double a = channelOf(p, 24) / 255.0;
                    sum[0] += w * a * channelOf(p, 16);
                    sum[1] += w * a * channelOf(p, 8);
                    sum[2] += w * a * channelOf(p, 0);
                    sum[3] += w * a;
                    area += w;
                }
            }
            if (sum[3] <= 0) continue;
            out.setPixel(x, y, argb(toByte(sum[0] / sum[3]), toByte(sum[1] / sum[3]), toByte(sum[2] / sum[3]), toByte(sum[3] / area * 255)));
        }
    }
    out.setHasAlpha(true);
    return out;
}

// ---------------------------------------------------------------------------
// Papyrus backgrounds

// A sheet of papyrus is two layers of pith strips, one across and one down,
// pressed together: seen from the front, broad strips of slightly different
// tone with fine fibres running along them. The result is how much darker
// (negative) or lighter each pixel is than the plain sheet.
std::vector<double> fibreTone(int width, int height, std::uint64_t seed) {
    Random random(seed);
    std::vector<double> tone(std::size_t(width) * std::size_t(height), 0.0);
    auto at = [&](int x, int y) -> double& { return tone[std::size_t(y) * std::size_t(width) + std::size_t(x)]; };

    auto strips = [&](int length, int across, bool horizontal, double depth) {
        for (int start = 0; start < length;) {
            const int size = int(random.uniform(9, 19));
            const double shade = random.uniform(-depth, depth);
            for (int i = start; i < std::min(length, start + size); ++i) {
                // The strips' edges, where they overlap, are a touch darker.
                const double edge = (i == start || i == start + size - 1) ? -depth * 0.6 : 0.0;
                for (int j = 0; j < across; ++j) (horizontal ? at(j, i) : at(i, j)) += shade + edge;
            }
            start += size;
        }
    };
    strips(height, width, true, 2.0);
    strips(width, height, false, 1.2);

    auto fibres = [&](int count, bool horizontal) {
        for (int n = 0; n < count; ++n) {
            const int length = int(random.uniform(20, 140));
            const double depth = random.uniform(1.5, 4.0) * (random.uniform(0, 1) < 0.2 ? -0.7 : 1.0);
            const int along0 = int(random.uniform(-20, horizontal ? width : height));
            const int across = int(random.uniform(0, horizontal ? height : width));
            for (int i = 0; i < length; ++i) {
                const int along = along0 + i;
                if (along < 0 || along >= (horizontal ? width : height)) continue;
                // Fibres fade in and out rather than stopping sharply.
                const double fade = std::sin(std::numbers::pi * (i + 0.5) / length);
                (horizontal ? at(along, across) : at(across, along)) -= depth * fade;
            }
        }
    };
    fibres(width * height / 90, true);
    fibres(width * height / 400, false);

    // A soft darkening towards the edges keeps the eye on the middle.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
            at(x, y) -= 10.0 * (dx * dx + dy * dy);
        }
    }
    return tone;
}

// Text in (148, 115, 99) is drawn over every background; a luminance of at
// least 0.70 gives it a contrast of 3:1. Aim a little higher so that JPEG's
// rounding cannot push a pixel below.
constexpr double kReadableLuminance = 0.735;

// Darker papyrus is browner: blue falls faster than red. Fibres darken a
// motif's tones only as far as their distance from the readable limit allows,
// so that they run on through the motif without eating into the text's contrast.
void applyTone(Surface& s, const std::vector<double>& tone) {
    const double room = luminance(kGround) - kReadableLuminance;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const std::uint32_t p = s.pixel(x, y);
            double d = tone[std::size_t(y) * std::size_t(s.width()) + std::size_t(x)];
            if (d < 0) d *= std::clamp((luminance(p) - kReadableLuminance) / room, 0.0, 1.0);
            s.setPixel(x, y, argb(toByte(channelOf(p, 16) + d * 0.85), toByte(channelOf(p, 8) + d), toByte(channelOf(p, 0) + d * 1.3)));
        }
    }
}

// The few pixels where a deep fibre crosses the darkest motif tone are lifted.
void keepReadable(Surface& s) {
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            std::uint32_t p = s.pixel(x, y);
            for (double t = 0.02; luminance(p) < kReadableLuminance && t <= 1.0; t += 0.02) p = mix(s.pixel(x, y), kGround, t);
            s.setPixel(x, y, p);
        }
    }
}

// The papyrus tone darkened towards a brown until it reaches the luminance
// asked for: motifs are drawn in such tones, faint by construction.
std::uint32_t motifTone(std::uint32_t towards, double targetLuminance) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double t = (lo + hi) / 2;
        (luminance(mix(kGround, towards, t)) > targetLuminance ? lo : hi) = t;
    }
    return mix(kGround, towards, lo);
}

constexpr std::uint32_t kBrown = argb(118, 82, 52);
constexpr std::uint32_t kOchre = argb(200, 110, 40);
const std::uint32_t kMotifDark = motifTone(kBrown, 0.75);
const std::uint32_t kMotifMid = motifTone(kBrown, 0.77);
const std::uint32_t kMotifLight = motifTone(kBrown, 0.80);
const std::uint32_t kMotifSun = motifTone(kOchre, 0.775);

void drawGiza(Surface& sheet) {
    const double horizon = 318;
    auto pyramid = [&](double left, double right, double apexY, double ridgeShift) {
        const double apexX = (left + right) / 2;
        const Vec apex{apexX, apexY}, ridgeFoot{apexX + ridgeShift, horizon + 6};
        fill(sheet, polygon({apex, {left, horizon}, ridgeFoot}), kMotifLight);
        fill(sheet, polygon({apex, ridgeFoot, {right, horizon}}), kMotifMid);
    };
    pyramid(236, 412, 188, 30);  // Menkaure's and Khafre's stand behind
    pyramid(372, 456, 252, 12);
    pyramid(40, 296, 132, 40);
    fill(sheet, circle({356, 92}, 30), kMotifSun);
    Shape halo{circle({356, 92}, 40), hole(circle({356, 92}, 37))};
    fill(sheet, halo, kMotifSun);
    // Dunes along the horizon.
    for (int i = 0; i < 3; ++i) {
        const double y = horizon + 14 + i * 22;
        fill(sheet, stroke(cubic({-10, y + 6}, {120, y - 10}, {300, y + 16}, {460, y - 4}), 2.2), kMotifMid);
    }
}

void drawScribe(Surface& sheet) {
    // An unrolled papyrus with lines of writing, its two ends still rolled.
    fill(sheet, roundedRect(78, 96, 294, 170, 3), kMotifLight);
    for (double x : {62.0, 366.0}) {
        fill(sheet, roundedRect(x, 86, 22, 190, 8), kMotifMid);
        fill(sheet, ellipse({x + 11, 90}, 11, 5), kMotifDark);
    }
    Random random(7);
    for (double y = 118; y < 250; y += 18) {
        for (double x = 98; x < 350;) {
            const double len = random.uniform(10, 34);
            fill(sheet, stroke({{x, y}, {std::min(x + len, 352.0), y}}, 3), kMotifDark);
            x += len + random.uniform(6, 12);
        }
    }
    // The scribe's palette with its two ink wells and reed pens, laid across.
    const Vec centre{276, 334};
    Shape palette{roundedRect(150, 320, 252, 30, 6)};
    Shape wells{circle({174, 335}, 7), circle({194, 335}, 7)};
    Shape pens = stroke({{214, 332}, {396, 332}}, 3);
    for (Contour& c : stroke({{210, 339}, {384, 339}}, 3)) pens.push_back(std::move(c));
    fill(sheet, rotated(palette, centre, -14), kMotifMid);
    fill(sheet, rotated(wells, centre, -14), kMotifDark);
    fill(sheet, rotated(pens, centre, -14), kMotifDark);
}

// An Egyptian lotus seen from the side: a fan of pointed petals.
void drawLotus(Surface& sheet, Vec base, double size, double lean) {
    Shape petals;
    for (double angle : {-52.0, -26.0, 0.0, 26.0, 52.0}) {
        Contour petal{base};
        const Vec tip{base.x, base.y - size};
        appendCubic(petal, base, {base.x - size * 0.35, base.y - size * 0.3}, {base.x - size * 0.2, base.y - size * 0.8}, tip, 10);
        appendCubic(petal, tip, {base.x + size * 0.2, base.y - size * 0.8}, {base.x + size * 0.35, base.y - size * 0.3}, base, 10);
        for (Contour& c : rotated(Shape{positive(petal)}, base, angle * 0.8 + lean)) petals.push_back(std::move(c));
    }
    fill(sheet, petals, kMotifMid);
    fill(sheet, ellipse({base.x, base.y + 2}, size * 0.28, size * 0.16), kMotifDark);
}

void drawPerfume(Surface& sheet) {
    // Unguent jars: a lip, a narrow neck, a round shoulder and a small foot.
    auto jar = [&](double cx, double bottom, double height, double width) {
        Contour right{{cx, bottom - height}};
        const double top = bottom - height, half = width / 2;
        right.push_back({cx + half * 0.55, top});
        right.push_back({cx + half * 0.55, top + height * 0.05});
        right.push_back({cx + half * 0.32, top + height * 0.09});
        appendCubic(right, {cx + half * 0.32, top + height * 0.09}, {cx + half * 0.34, top + height * 0.22},
                    {cx + half * 1.05, top + height * 0.25}, {cx + half, top + height * 0.5});
        appendCubic(right, {cx + half, top + height * 0.5}, {cx + half * 0.95, top + height * 0.8},
                    {cx + half * 0.4, top + height * 0.9}, {cx + half * 0.35, bottom - height * 0.04});
        right.push_back({cx + half * 0.48, bottom});
        right.push_back({cx, bottom});
        Contour whole = right;
        for (auto it = right.rbegin() + 1; it != right.rend() - 1; ++it) whole.push_back({2 * cx - it->x, it->y});
        fill(sheet, positive(whole), kMotifMid);
        fill(sheet, stroke({{cx - half * 0.7, top + height * 0.4}, {cx + half * 0.7, top + height * 0.4}}, 2.5), kMotifDark);
        fill(sheet, roundedRect(cx - half * 0.6, top - 4, half * 1.2, 6, 3), kMotifDark);
    };
    // Lotus stems rise between the jars.
    const Contour stems[] = {cubic({162, 352}, {150, 290}, {176, 230}, {160, 176}), cubic({290, 352}, {300, 290}, {276, 240}, {292, 196}),
                             cubic({60, 352}, {56, 300}, {74, 262}, {66, 222}), cubic({396, 352}, {404, 300}, {384, 268}, {392, 232})};
    for (const Contour& s : stems) fill(sheet, stroke(s, 3), kMotifDark);
    drawLotus(sheet, {160, 178}, 46, -4);
    drawLotus(sheet, {292, 198}, 40, 6);
    drawLotus(sheet, {66, 224}, 30, -8);
    drawLotus(sheet, {392, 234}, 30, 8);
    jar(110, 354, 132, 84);
    jar(226, 356, 158, 96);
    jar(342, 354, 120, 78);
    fill(sheet, stroke({{20, 360}, {430, 360}}, 3), kMotifDark);
}

// Rows of ripples as the sign for water draws them.
void drawWaves(Surface& sheet, double top, int rows) {
    for (int r = 0; r < rows; ++r) {
        Contour line;
        const double y = top + r * 24, phase = (r % 2) * 9;
        for (double x = -20; x <= 470; x += 9) line.push_back({x + phase, y + ((int(x / 9) % 2) ? 6 : -6)});
        fill(sheet, stroke(line, 2.6), r % 2 ? kMotifMid : kMotifDark);
    }
}

// A papyrus plant: a stem crowned with a fan-shaped umbel.
void drawPapyrusPlant(Surface& sheet, Vec foot, Vec crown, double umbel) {
    fill(sheet, stroke(cubic(foot, {foot.x, foot.y - 60}, {crown.x, crown.y + 60}, crown), 3), kMotifDark);
    const double angle = std::atan2(crown.x - foot.x, foot.y - crown.y);
    Contour fan{crown};
    for (int i = 0; i <= 12; ++i) {
        const double t = angle - 0.62 + 1.24 * i / 12;
        fan.push_back({crown.x + umbel * std::sin(t), crown.y - umbel * std::cos(t)});
    }
    fill(sheet, positive(fan), kMotifMid);
    fill(sheet, ellipse(crown, 5, 4), kMotifDark);
}

void drawNile(Surface& sheet) {
    drawWaves(sheet, 262, 6);
    const double clump[][4] = {{40, 330, 24, 150}, {64, 330, 70, 118}, {88, 330, 104, 168}, {18, 330, 6, 196},
                               {410, 330, 426, 146}, {386, 330, 376, 112}, {362, 330, 344, 170}, {432, 330, 446, 200}};
    for (const auto& p : clump) drawPapyrusPlant(sheet, {p[0], p[1]}, {p[2], p[3]}, 30);
}

// The moon, Thoth's own, rides above the sacred ibis.
void drawThoth(Surface& sheet, const SignRenderer& signs) {
    fill(sheet, Shape{circle({225, 84}, 34), hole(circle({242, 74}, 30))}, kMotifMid);
    fill(sheet, circle({225, 84}, 18), kMotifLight);
    const SignRenderer big(signs.fontFile(), 250);
    const Surface ibis = big.render(U'\U0001315D', kMotifDark);  // G26, the ibis on its standard
    if (!ibis.isEmpty()) drawOver(sheet, ibis, 225 - ibis.width() / 2, 132);
}

// A rock-cut temple front: a sloping facade, four seated kings and the door.
void drawTemple(Surface& sheet) {
    fill(sheet, polygon({{44, 372}, {74, 72}, {376, 72}, {406, 372}}), kMotifLight);
    fill(sheet, roundedRect(70, 62, 310, 14, 2), kMotifMid);
    for (double x = 78; x < 372; x += 12) fill(sheet, stroke({{x, 80}, {x, 90}}, 3), kMotifMid);
    fill(sheet, roundedRect(202, 262, 46, 110, 2), kMotifDark);
    for (double cx : {96.0, 164.0, 286.0, 354.0}) {
        fill(sheet, roundedRect(cx - 30, 236, 60, 136, 4), kMotifMid);             // throne
        fill(sheet, polygon({{cx - 22, 150}, {cx + 22, 150}, {cx + 30, 196}, {cx - 30, 196}}), kMotifDark);  // headdress
        fill(sheet, ellipse({cx, 142}, 12, 16), kMotifMid);                         // face
        fill(sheet, polygon({{cx - 11, 126}, {cx + 11, 126}, {cx + 7, 104}, {cx - 7, 104}}), kMotifDark);  // crown
        fill(sheet, polygon({{cx - 24, 190}, {cx + 24, 190}, {cx + 20, 262}, {cx - 20, 262}}), kMotifMid);  // body
        fill(sheet, roundedRect(cx - 24, 256, 48, 18, 4), kMotifDark);              // lap and hands
        fill(sheet, roundedRect(cx - 20, 272, 16, 92, 3), kMotifMid);               // legs
        fill(sheet, roundedRect(cx + 4, 272, 16, 92, 3), kMotifMid);
        fill(sheet, roundedRect(cx - 24, 362, 48, 10, 2), kMotifDark);              // feet
    }
}

// The block throne seen from the side, with its patterned panel, and a footstool.
void drawThrone(Surface& sheet) {
    fill(sheet, polygon({{60, 110}, {100, 110}, {100, 212}, {196, 212}, {196, 290}, {60, 290}}), kMotifMid);
    fill(sheet, roundedRect(56, 102, 48, 12, 3), kMotifDark);
    fill(sheet, roundedRect(96, 206, 104, 10, 3), kMotifDark);
    fill(sheet, Shape{roundedRect(130, 236, 52, 44, 2), hole(roundedRect(136, 242, 40, 32, 2))}, kMotifDark);
    for (double y = 247; y < 272; y += 8) fill(sheet, stroke({{140, y}, {172, y}}, 2), kMotifDark);
    fill(sheet, roundedRect(56, 288, 148, 8, 2), kMotifDark);
    fill(sheet, roundedRect(200, 274, 40, 16, 3), kMotifLight);
    fill(sheet, Shape{roundedRect(20, 24, 220, 292, 10), hole(roundedRect(24, 28, 212, 284, 8))}, kMotifLight);
}

using Motif = std::function<void(Surface& sheet)>;

// The motif is drawn on the plain sheet first, so the fibres run on through it
// as they would under ink.
Surface background(int width, int height, std::uint64_t seed, const Motif& motif) {
    Surface sheet(width, height, kGround);
    motif(sheet);
    applyTone(sheet, fibreTone(width, height, seed));
    keepReadable(sheet);
    return sheet;
}

// ---------------------------------------------------------------------------
// Button rings: a cartouche's rounded outline, open inside and out.

struct RingLook {
    std::uint32_t top, bottom;  // the rim shades from top to bottom
    bool pressed;               // a shadow falls inside the rim from above
};

constexpr double kRim = 3.0;

Contour stadium(double inset, int width, int height) {
    return roundedRect(inset, inset, width - 2 * inset, height - 2 * inset, (height - 2 * inset) / 2);
}

Surface ring(int width, int height, const RingLook& look) {
    Surface out(width, height, 0);
    const Shape rim{stadium(0.5, width, height), hole(stadium(0.5 + kRim, width, height))};
    fill(out, rim, [&](int, int y) { return mix(look.top, look.bottom, double(y) / (height - 1)); });
    if (look.pressed) {
        // The inside rim, less itself moved down: a crescent under the top edge.
        Contour lower = stadium(0.5 + kRim, width, height);
        for (Vec& p : lower) p.y += 3;
        const Shape shadow{stadium(0.5 + kRim, width, height), hole(std::move(lower))};
        fill(out, shadow, [&](int, int y) { return mix(look.bottom, kGround, std::min(1.0, (y - kRim) / 5.0)); });
    }
    return out;
}

// ---------------------------------------------------------------------------
// The About dialog's picture bands and the window icon.

constexpr std::uint32_t kBandBrown = argb(112, 70, 40);
constexpr std::uint32_t kBandBlue = argb(36, 96, 110);
constexpr std::uint32_t kBandRed = argb(160, 78, 50);
constexpr std::uint32_t kBandGold = argb(196, 146, 58);

// The thin double rules that hold a frieze, above and below.
void drawFriezeRules(Surface& band) {
    const double w = band.width();
    for (double y : {1.5, 4.5, band.height() - 5.5, band.height() - 2.5}) fill(band, stroke({{1.5, y}, {w - 1.5, y}}, 1.6), kBandBrown);
}

// Signs rendered large and reduced to the same height, so the row is even.
// The font draws signs in fine lines; reduced, they cover less than half of
// many pixels, which GIF would drop, so their coverage is strengthened.
Surface signAtHeight(const SignRenderer& big, char32_t sign, std::uint32_t ink, int height) {
    const Surface s = big.render(sign, ink);
    if (s.isEmpty()) return s;
    Surface out = resized(s, std::max(1, int(std::lround(double(s.width()) * height / s.height()))), height);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const std::uint32_t p = out.pixel(x, y);
            out.setPixel(x, y, (p & 0xFFFFFFu) | std::uint32_t(std::min(255.0, channelOf(p, 24) * 2.2)) << 24);
        }
    }
    return out;
}

Surface topBand(const SignRenderer& signs) {
    Surface band(239, 51, 0);
    drawFriezeRules(band);
    const SignRenderer big(signs.fontFile(), 84);
    const struct {
        char32_t sign;
        std::uint32_t ink;
    } row[] = {{U'\U000132F9', kBandBlue}, {U'\U000132BD', kBandBrown}, {U'\U00013300', kBandRed}};  // ankh, djed, was
    const int count = 9, height = 36;
    for (int i = 0; i < count; ++i) {
        const Surface s = signAtHeight(big, row[i % 3].sign, row[i % 3].ink, height);
        const double centre = (i + 0.5) * band.width() / count;
        drawOver(band, s, int(std::lround(centre - s.width() / 2.0)), (band.height() - height) / 2);
    }
    return band;
}

Surface bottomBand() {
    Surface band(239, 51, 0);
    drawFriezeRules(band);
    const int count = 8;
    const double mid = band.height() / 2.0, step = double(band.width()) / count;
    for (int i = 0; i < count; ++i) {
        const double cx = (i + 0.5) * step;
        fill(band, circle({cx, mid}, 10.5), kBandBrown);
        fill(band, circle({cx, mid}, 8.5), kBandRed);
        fill(band, circle({cx - 2.5, mid - 2.5}, 3), kBandGold);
        // Small gold lozenges between the disks.
        const double gx = cx + step / 2;
        if (i + 1 < count) fill(band, polygon({{gx, mid - 6}, {gx + 3.5, mid}, {gx, mid + 6}, {gx - 3.5, mid}}), kBandGold);
    }
    return band;
}

// A bold ankh in gold on a faience-blue tile: it must read at title-bar size,
// where the font's fine outline drawing would vanish.
Surface icon() {
    Surface out(48, 48, 0);
    const std::uint32_t blueTop = argb(46, 110, 140), blueBottom = argb(26, 72, 96), gold = argb(236, 196, 104);
    fill(out, Shape{roundedRect(1, 1, 46, 46, 8)}, [&](int, int y) { return mix(blueTop, blueBottom, y / 47.0); });
    fill(out, Shape{roundedRect(1, 1, 46, 46, 8), hole(roundedRect(3, 3, 42, 42, 6.5))}, argb(178, 132, 52));
    fill(out, Shape{ellipse({24, 14.5}, 7.5, 9.5), hole(ellipse({24, 14.5}, 3.6, 5.8))}, gold);
    fill(out, polygon({{11, 23}, {37, 23}, {37, 28}, {11, 28}}), gold);
    fill(out, polygon({{21.5, 27}, {26.5, 27}, {28.5, 42}, {19.5, 42}}), gold);
    return out;
}

bool report(bool ok, const std::string& path) {
    if (!ok) std::cerr << "pelorin-make: cannot write " << path << "\n";
    return ok;
}

}  // namespace

bool writeFixedImages(const SignRenderer& signs, const std::string& outDir) {
    if (!signs.isOpen()) {
        std::cerr << "pelorin-make: the hieroglyph font is not open; the fixed pictures need it\n";
        return false;
    }
    constexpr int kQuality = 95;
    const struct {
        const char* name;
        int width, height;
        Motif motif;
    } backgrounds[] = {
        {"giza2.jpg", 450, 400, drawGiza},
        {"vizier3.jpg", 450, 400, drawScribe},
        {"perfume.jpg", 450, 400, drawPerfume},
        {"hap2.jpg", 450, 400, drawNile},
        {"thut2.jpg", 450, 400, [&signs](Surface& sheet) { drawThoth(sheet, signs); }},
        {"abu3.jpg", 450, 400, drawTemple},
        {"seat.jpg", 260, 340, drawThrone},
    };
    bool ok = true;
    std::uint64_t seed = 1;
    for (const auto& b : backgrounds) {
        const std::string path = outDir + "/" + b.name;
        ok = report(writeJpeg(background(b.width, b.height, seed++, b.motif), path, kQuality), path) && ok;
    }

    const RingLook normal{argb(156, 110, 64), argb(112, 74, 42), false};
    const RingLook pointed{argb(222, 172, 60), argb(176, 124, 34), false};
    const RingLook pressed{argb(128, 62, 42), argb(96, 44, 30), true};
    const struct {
        const char* name;
        int width, height;
        const RingLook& look;
    } rings[] = {
        {"bigring.gif", 138, 43, normal},    {"bigover.gif", 138, 43, pointed},    {"bigdown.gif", 138, 43, pressed},
        {"littlering.gif", 71, 32, normal}, {"littleover.gif", 71, 32, pointed}, {"littledown.gif", 71, 32, pressed},
    };
    for (const auto& r : rings) {
        const std::string path = outDir + "/" + r.name;
        ok = report(writeGif(ring(r.width, r.height, r.look), path), path) && ok;
    }

    const struct {
        const char* name;
        Surface picture;
    } others[] = {{"sharma2.gif", topBand(signs)}, {"retusem2.gif", bottomBand()}, {"square2.gif", icon()}};
    for (const auto& o : others) {
        const std::string path = outDir + "/" + o.name;
        ok = report(writeGif(o.picture, path), path) && ok;
    }
    return ok;
}

}  // namespace lessonmaker
