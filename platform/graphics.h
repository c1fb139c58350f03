#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/color.h"
#include "platform/font.h"
#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/surface.h"

namespace platform {

// A drawing context: a target surface, an origin, a clip rectangle, a colour
// and a font. All drawing is done in software and never leaves the clip.
// A context from Component::getGraphics() draws straight into its window and
// puts what it drew on the screen when it is released.
//
// Coordinates are logical. On a surface at a scale above 1 (a high-density
// screen) every operation draws the same logical shapes with the device
// pixels: rectangles and lines cover their scaled area, text keeps its
// logical pen positions but is rasterised at the scaled size, and pictures
// are scaled smoothly. At scale 1 the pixels are exactly those of a plain
// software renderer.
class Graphics {
public:
    // Draws into `target` with the origin at `origin` (logical surface
    // coordinates) and never outside `clip` (the same; cut to the surface).
    Graphics(std::shared_ptr<Surface> target, Point origin, Rectangle clip);
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    ~Graphics();

    // A copy with the same state that can be changed on its own.
    std::unique_ptr<Graphics> create() const { return std::make_unique<Graphics>(*this); }

    void setColor(Color c) { color_ = c; }
    Color getColor() const { return color_; }
    void setFont(const Font& f) { font_ = f; }
    const Font& getFont() const { return font_; }
    FontMetrics getFontMetrics() const { return FontMetrics(font_); }
    FontMetrics getFontMetrics(const Font& f) const { return FontMetrics(f); }

    // Device pixels per logical pixel of the target.
    double scale() const { return scale_; }

    void translate(int dx, int dy) { origin_ = origin_.translated(dx, dy); }
    Point origin() const { return origin_; }
    // Narrows the clip to the given rectangle.
    void clipRect(int x, int y, int width, int height);
    // The clip in this context's coordinates.
    Rectangle getClipRect() const { return clip_.translated(-origin_.x, -origin_.y); }

    // A line that includes both end pixels.
    void drawLine(int x1, int y1, int x2, int y2);
    // Fills width x height pixels; nothing when either is 0 or less.
    void fillRect(int x, int y, int width, int height);
    // The outline of a (width + 1) x (height + 1) area, as classic toolkits draw it.
    void drawRect(int x, int y, int width, int height);
    // Text with its baseline at y; bytes are Latin-1 characters.
    void drawString(std::string_view text, int x, int y);

    // Draws the image at its natural size, or scaled to width x height.
    // An image that is not complete starts loading, draws nothing and returns
    // false; the observer hears when it arrives.
    bool drawImage(Image* img, int x, int y, ImageObserver* observer);
    bool drawImage(Image* img, int x, int y, int width, int height, ImageObserver* observer);
    bool drawImage(const std::shared_ptr<Image>& img, int x, int y, ImageObserver* observer) {
        return drawImage(img.get(), x, y, observer);
    }
    bool drawImage(const std::shared_ptr<Image>& img, int x, int y, int w, int h, ImageObserver* observer) {
        return drawImage(img.get(), x, y, w, h, observer);
    }

    // Low level, for the toolkit's own blits: copies a surface at a point.
    void drawSurface(const Surface& src, int x, int y);
    void drawSurfaceScaled(const Surface& src, int x, int y, int width, int height);
    // Like drawSurfaceScaled, but writes the source pixels as they are,
    // transparency included, instead of blending them.
    void copySurfaceScaled(const Surface& src, int x, int y, int width, int height);

    // Called when the context is destroyed; on-screen contexts present here.
    void setOnRelease(std::function<void(const Rectangle& touched)> hook) { onRelease_ = std::move(hook); }

    // Restores origin, clip, colour and font when it goes out of scope.
    class StateSaver {
    public:
        explicit StateSaver(Graphics& g)
            : g_(g), origin_(g.origin_), clip_(g.clip_), color_(g.color_), font_(g.font_) {}
        StateSaver(const StateSaver&) = delete;
        StateSaver& operator=(const StateSaver&) = delete;
        ~StateSaver() {
            g_.origin_ = origin_;
            g_.clip_ = clip_;
            g_.color_ = color_;
            g_.font_ = font_;
        }

    private:
        Graphics& g_;
        Point origin_;
        Rectangle clip_;
        Color color_;
        Font font_;
    };

private:
    void touch(const Rectangle& r) { touched_ = touched_.united(r); }
    void fillClipped(Rectangle r);  // r in surface coordinates
    void scale(const Surface& src, int x, int y, int width, int height, bool blend);
    // At a scale above 1.
    void drawStringScaled(std::string_view text, int x, int y);
    // Copies or blends all of src with its corner at a device pixel, within the clip.
    void blitDevice(const Surface& src, int deviceX, int deviceY, bool blend);
    // The logical area that holds a device area, for what was touched.
    Rectangle logicalCover(const Rectangle& device) const;

    std::shared_ptr<Surface> target_;
    double scale_ = 1.0;
    Point origin_;
    Rectangle clip_;
    Color color_ = Color::black;
    Font font_;
    Rectangle touched_;
    std::function<void(const Rectangle&)> onRelease_;
};

}  // namespace platform
