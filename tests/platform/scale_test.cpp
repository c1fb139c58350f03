// Drawing at a screen scale above 1: the same logical shapes in device
// pixels, sharper text and smoothly scaled pictures; and where the scale
// comes from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/toolkit.h"
#include "platform/window.h"

namespace platform {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

// A logical w x h area at a scale, with a context drawing black into it.
struct Scaled {
    std::shared_ptr<Surface> surface;
    Graphics g;
    Scaled(int w, int h, double scale)
        : surface(std::make_shared<Surface>(w, h, scale, kWhite)), g(surface, Point{0, 0}, Rectangle{0, 0, w, h}) {
        g.setColor(Color::black);
    }
};

// Every device pixel of `big` is the pixel of `small` it lies over, `factor` times enlarged.
void expectEnlarged(const Surface& small, const Surface& big, int factor) {
    ASSERT_EQ(big.width(), small.width() * factor);
    ASSERT_EQ(big.height(), small.height() * factor);
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x) {
            ASSERT_EQ(big.pixel(x, y), small.pixel(x / factor, y / factor)) << x << "," << y;
        }
    }
}

// Shapes and the fixed-metrics face have no finer detail to show: at an
// integral scale they are exactly the scale-1 drawing enlarged, clip,
// translation and all, so every line keeps its width and nothing moves.
TEST(ScaledGraphics, ShapesAndFixedFaceAreTheScaleOneDrawingEnlarged) {
    auto draw = [](Graphics& g) {
        g.translate(3, 2);
        g.clipRect(0, 0, 30, 14);
        g.fillRect(1, 1, 5, 3);
        g.drawRect(8, 1, 6, 4);
        g.drawLine(0, 12, 20, 6);
        g.setFont(Font(kFixedTestFamily, Font::PLAIN, 12));
        g.drawString("ab c", 16, 13);
    };
    Scaled one(40, 20, 1.0);
    draw(one.g);
    for (int factor : {2, 3}) {
        Scaled scaled(40, 20, double(factor));
        draw(scaled.g);
        expectEnlarged(*one.surface, *scaled.surface, factor);
    }
}

// At a fractional scale the device areas of logical areas side by side
// meet: no gap, no overlap, and together exactly the whole.
TEST(ScaledGraphics, AdjacentFillsTileAtFractionalScales) {
    for (double scale : {1.25, 1.5, 2.625}) {
        Scaled s(17, 5, scale);
        int covered = 0;
        for (int x = 0; x < 17; ++x) {
            s.g.setColor(x % 2 == 0 ? Color::black : Color(255, 0, 0));
            s.g.fillRect(x, 0, 1, 5);
        }
        for (int y = 0; y < s.surface->height(); ++y) {
            for (int x = 0; x < s.surface->width(); ++x) covered += s.surface->pixel(x, y) != kWhite;
        }
        EXPECT_EQ(covered, s.surface->width() * s.surface->height()) << scale;
        EXPECT_EQ(s.surface->width(), toDevice(17, scale)) << scale;
    }
}

// Text keeps its logical pen positions (where the layout measured it) and is
// drawn from the face at the device size: at scale 2 the ink sits inside the
// doubled box of the scale-1 ink, and holds more distinct shades along its
// edges than the scale-1 text enlarged, which only repeats its pixels.
TEST(ScaledGraphics, TextIsRasterisedAtTheDeviceSizeInItsLogicalPlace) {
    const Font font("Dialog", Font::PLAIN, 14);
    auto draw = [&font](Graphics& g) {
        g.setFont(font);
        g.drawString("Vocabulary", 6, 20);
    };
    Scaled one(100, 30, 1.0), two(100, 30, 2.0);
    draw(one.g);
    draw(two.g);
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    auto inkBox = [](const Surface& s) {
        Box b;
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) {
                if (s.pixel(x, y) == kWhite) continue;
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
        }
        return b;
    };
    const Box small = inkBox(*one.surface), big = inkBox(*two.surface);
    ASSERT_GE(small.right, 0);
    EXPECT_NEAR(big.left, 2 * small.left, 2);
    EXPECT_NEAR(big.right, 2 * small.right + 1, 3);
    EXPECT_NEAR(big.top, 2 * small.top, 3);
    EXPECT_NEAR(big.bottom, 2 * small.bottom + 1, 3);
    // Edge pixels: neither the background nor full ink. Enlarging the scale-1
    // text repeats each of its edge pixels four times.
    auto edges = [](const Surface& s) {
        int n = 0;
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) n += s.pixel(x, y) != kWhite && s.pixel(x, y) != kBlack;
        }
        return n;
    };
    EXPECT_LT(edges(*two.surface), 4 * edges(*one.surface));
    EXPECT_GT(edges(*two.surface), edges(*one.surface));
}

// Pictures are scaled smoothly: an enlarged edge between two colours gets
// the shades between them; a transparent pixel lends no colour to its
// neighbours; shrinking averages every pixel.
TEST(ScaledGraphics, PicturesAreScaledSmoothly) {
    Surface stripes(4, 1, 0u);
    for (int x = 0; x < 4; ++x) stripes.setPixel(x, 0, x < 2 ? kBlack : kWhite);
    Surface big = smoothScaled(stripes, 16, 1);
    int between = 0;
    for (int x = 1; x < 16; ++x) {
        EXPECT_GE(big.pixel(x, 0) & 0xFF, big.pixel(x - 1, 0) & 0xFF) << "not monotonic at " << x;
        between += (big.pixel(x, 0) & 0xFF) != 0 && (big.pixel(x, 0) & 0xFF) != 0xFF;
    }
    EXPECT_GE(between, 2);

    Surface half(2, 1, 0u);
    half.setPixel(0, 0, 0xFFFF0000u);
    half.setPixel(1, 0, 0x0000FF00u);  // transparent green
    half.setHasAlpha(true);
    Surface wide = smoothScaled(half, 8, 1);
    for (int x = 0; x < 8; ++x) {
        const std::uint32_t p = wide.pixel(x, 0);
        if ((p >> 24) != 0) {
            EXPECT_EQ(p & 0x00FFFFFFu, 0x00FF0000u) << "green bled into pixel " << x;
        }
    }
    EXPECT_TRUE(wide.hasAlpha());

    Surface checks(4, 4, kWhite);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            if ((x + y) % 2 == 0) checks.setPixel(x, y, kBlack);
        }
    }
    Surface grey = smoothScaled(checks, 2, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) EXPECT_NEAR(int(grey.pixel(x, y) & 0xFF), 128, 12) << x << "," << y;
    }

    // Through an image drawn at scale 2: the picture covers its doubled area.
    auto image = Image::fromSurface(stripes);
    Scaled s(10, 3, 2.0);
    ASSERT_TRUE(s.g.drawImage(image, 1, 1, nullptr));
    EXPECT_EQ(s.surface->pixel(2, 2), kBlack);
    EXPECT_EQ(s.surface->pixel(9, 3), kWhite);
    EXPECT_NE(s.surface->pixel(5, 2), kBlack);  // a shade at the edge
    EXPECT_NE(s.surface->pixel(5, 2), kWhite);
}

TEST(ScaleSetting, OnlyNumbersFromOneToFourAreScales) {
    struct Case {
        const char* text;
        std::optional<double> scale;
    };
    const Case cases[] = {
        {"1", 1.0}, {"2", 2.0}, {"1.5", 1.5}, {"4", 4.0}, {"2.", 2.0},  {"0.5", std::nullopt},
        {"5", std::nullopt}, {"0", std::nullopt}, {"", std::nullopt}, {"-2", std::nullopt}, {"2x", std::nullopt},
        {" 2", std::nullopt}, {"1e0", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1.2.3", std::nullopt}, {".", std::nullopt}, {"99999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseScale(c.text), c.scale) << '"' << c.text << '"';
}

// A window holds device pixels at the toolkit's scale, and a change of scale
// (the page moved to another screen) gives it a new surface and a repaint;
// layout and input stay logical.
TEST(ScaleSetting, WindowsFollowTheToolkitsScale) {
    ASSERT_TRUE(Toolkit::start(makeHeadlessBackend(2.0)));
    {
        Frame frame("scaled");
        frame.reshape(0, 0, 30, 20);
        frame.setBackground(Color::white);
        frame.show();
        Toolkit::get().flush();
        EXPECT_EQ(Toolkit::get().scale(), 2.0);
        EXPECT_EQ(frame.pixels().width(), 60);
        EXPECT_EQ(frame.pixels().height(), 40);
        ASSERT_NE(Toolkit::get().screenPixels(frame), nullptr);
        EXPECT_EQ(Toolkit::get().screenPixels(frame)->width(), 60);

        Toolkit::get().setScale(3.0);
        Toolkit::get().flush();
        EXPECT_EQ(frame.pixels().width(), 90);
        EXPECT_EQ(Toolkit::get().screenPixels(frame)->height(), 60);
        Toolkit::get().setScale(0.5);  // not a scale: 1
        Toolkit::get().flush();
        EXPECT_EQ(frame.pixels().width(), 30);
        EXPECT_EQ(frame.getWidth(), 30);
        frame.dispose();
        Toolkit::get().flush();
    }
    Toolkit::stop();
}

}  // namespace
}  // namespace platform