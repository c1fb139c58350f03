#include "korvane/panels.h"

#include <algorithm>

namespace korvane {

using platform::Container;
using platform::Dimension;
using platform::Image;
using platform::Insets;
using platform::Point;

namespace {

// Where comp's top-left corner lies in top's coordinates. Only meaningful
// while both are on the screen; otherwise the continuation starts at (0, 0).
Point offsetWithin(Component* comp, Container* top) {
    Point off{0, 0};
    if (top == nullptr || !comp->isShowing() || !top->isShowing()) return off;
    for (Component* c = comp; c != nullptr && c != top; c = c->getParent()) off = off.translated(c->location());
    return off;
}

}  // namespace

namespace detail {

bool rebroadcastFocus(SnoopList<xFocusListener>& snoops, Event& e) {
    if (e.id == Event::GOT_FOCUS) {
        snoops.broadcast([&e](xFocusListener* l) { l->focusGained(e); });
        return true;
    }
    if (e.id == Event::LOST_FOCUS) {
        snoops.broadcast([&e](xFocusListener* l) { l->focusLost(e); });
        return true;
    }
    return false;
}

}  // namespace detail

// --- BackPanel ----------------------------------------------------------------------

void BackPanel::setBackImage(std::shared_ptr<LoadImage> image, Container* top, int style) {
    backImage = std::move(image);
    topContainer = top;
    imageStyle = style;
}

void BackPanel::paintComp(Graphics& g) {
    g.setColor(getBackground());
    g.setFont(getFont());
    if (backImage && backImage->isLoaded(this)) {
        backPaint(g, backImage->getImage().get(), this, insets(), topContainer, imageStyle);
    } else {
        g.fillRect(0, 0, getWidth(), getHeight());
    }
    drawDecorations(g);
}

void BackPanel::addDecoration(std::shared_ptr<Decoration> d) { panelDecorations.push_back(std::move(d)); }

void BackPanel::removeDecoration(const Decoration* d) {
    auto it = std::find_if(panelDecorations.begin(), panelDecorations.end(),
                           [d](const std::shared_ptr<Decoration>& p) { return p.get() == d; });
    if (it != panelDecorations.end()) panelDecorations.erase(it);
}

void BackPanel::drawDecorations(Graphics& g) {
    // A copy, so that a decoration may change the list while being drawn.
    std::vector<std::shared_ptr<Decoration>> all = panelDecorations;
    for (const auto& d : all) {
        if (d) d->decorate(g, this);
    }
}

void BackPanel::paint(Graphics& g) {
    buffer.paint(*this, g, [this](Graphics& b) { paintComp(b); });
}

bool BackPanel::handleEvent(Event& e) { return detail::rebroadcastFocus(focusSnoops, e); }

void BackPanel::backPaint(Graphics& g, Image* img, Component* comp, Insets in, Container* top, int style) {
    if (style == IMAGE_TILE) {
        tilePaint(g, img, comp, in, top);
    } else {
        stretchPaint(g, img, comp, in, top);
    }
}

void BackPanel::stretchPaint(Graphics& g, Image* img, Component* comp, Insets in, Container* top) {
    if (img == nullptr || comp == nullptr) return;
    if (top == nullptr) {
        g.drawImage(img, in.left, in.top, comp->getWidth() - in.left - in.right,
                    comp->getHeight() - in.top - in.bottom, comp);
        return;
    }
    // The whole of top's picture, shifted so that the part behind comp lands on comp.
    Point off = offsetWithin(comp, top);
    Insets t = top->insets();
    Dimension ts = top->size();
    g.drawImage(img, t.left - off.x, t.top - off.y, ts.width - t.left - t.right, ts.height - t.top - t.bottom, comp);
}

void BackPanel::tilePaint(Graphics& g, Image* img, Component* comp, Insets in, Container* top) {
    if (img == nullptr || comp == nullptr) return;
    const int w = comp->getWidth() - in.left - in.right;
    const int h = comp->getHeight() - in.top - in.bottom;
    const int iw = img->getWidth(comp);
    const int ih = img->getHeight(comp);
    // A picture without a known size cannot be tiled (and would never end the rows).
    if (iw <= 0 || ih <= 0) return;
    int phaseX = 0, phaseY = 0;
    if (top != nullptr && comp->isShowing() && top->isShowing()) {
        // Line up with the grid that top starts at its own inner top-left corner.
        Point off = offsetWithin(comp, top);
        Insets t = top->insets();
        phaseX = (off.x + in.left - t.left) % iw;
        phaseY = (off.y + in.top - t.top) % ih;
    }
    for (int y = -phaseY; y < h; y += ih) {
        int x = -phaseX;
        do {
            g.drawImage(img, in.left + x, in.top + y, comp);
            x += iw;
        } while (x < w);
    }
}

// --- BackImage ------------------------------------------------------------------------

BackImage::BackImage(std::shared_ptr<LoadImage> image) : theImage(std::move(image)) {}

void BackImage::setBackImage(std::shared_ptr<LoadImage> image, Container* top, int style) {
    groundImage = std::move(image);
    topDraw = top;
    imageStyle = style;
}

void BackImage::setImage(std::shared_ptr<LoadImage> image) {
    theImage = std::move(image);
    repaint();
}

void BackImage::setPrefSize(int width, int height) {
    preferredWidth = width;
    preferredHeight = height;
}

void BackImage::paintComp(Graphics& g) {
    g.setColor(getBackground());
    g.setFont(getFont());
    if (groundImage && groundImage->isLoaded(this)) {
        BackPanel::backPaint(g, groundImage->getImage().get(), this, Insets{0, 0, 0, 0}, topDraw, imageStyle);
    } else {
        g.fillRect(0, 0, getWidth(), getHeight());
    }
    if (theImage && theImage->isLoaded(this)) g.drawImage(theImage->getImage(), 0, 0, getWidth(), getHeight(), this);
}

void BackImage::paint(Graphics& g) {
    buffer.paint(*this, g, [this](Graphics& b) { paintComp(b); });
}

bool BackImage::handleEvent(Event& e) { return detail::rebroadcastFocus(focusSnoops, e); }

}  // namespace korvane
