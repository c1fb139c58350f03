#include "platform/component.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/toolkit.h"
#include "platform/window.h"

namespace platform {

namespace {
std::atomic<std::uint64_t> nextSerial{1};
const Font kDefaultFont("Dialog", Font::PLAIN, 12);
}  // namespace

Component::Component() : serial_(nextSerial.fetch_add(1)) {}

Component::~Component() {
    if (Toolkit::isRunning()) Toolkit::get().componentGone(this);
}

void Component::reshape(int x, int y, int width, int height) {
    Rectangle old = bounds_;
    Rectangle now{x, y, width, height};
    if (old == now) return;
    bounds_ = now;
    if (old.size() != now.size()) invalidate();
    if (parent_ != nullptr && parent_->isShowing() && visible_) {
        Rectangle both = old.united(now);
        parent_->repaint(both.x, both.y, both.width, both.height);
        if (Toolkit::isRunning()) Toolkit::get().componentMoved(this);
    }
}

Point Component::locationInWindow() const {
    Point p{0, 0};
    for (const Component* c = this; c != nullptr && c->asWindowConst() == nullptr; c = c->parent_) {
        p = p.translated(c->location());
    }
    return p;
}

Dimension Component::preferredSize() { return minimumSize(); }
Dimension Component::minimumSize() { return size(); }

void Component::show() {
    if (visible_) return;
    visible_ = true;
    if (parent_ != nullptr) {
        parent_->invalidate();
        if (parent_->isShowing()) repaint();
    }
    if (Toolkit::isRunning()) Toolkit::get().componentShown(this);
}

void Component::hide() {
    if (!visible_) return;
    bool wasShowing = isShowing();
    visible_ = false;
    if (Toolkit::isRunning()) Toolkit::get().componentHidden(this);
    if (parent_ != nullptr) {
        parent_->invalidate();
        if (wasShowing) parent_->repaint(bounds_.x, bounds_.y, bounds_.width, bounds_.height);
    }
}

bool Component::isShowing() const {
    if (!visible_ || parent_ == nullptr) return false;
    return parent_->isShowing();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    repaint();
}

void Component::setBackground(Color c) {
    background_ = c;
}
Color Component::getBackground() const {
    if (background_) return *background_;
    if (parent_ != nullptr) return parent_->getBackground();
    return Color::white;
}
void Component::setForeground(Color c) {
    foreground_ = c;
}
Color Component::getForeground() const {
    if (foreground_) return *foreground_;
    if (parent_ != nullptr) return parent_->getForeground();
    return Color::black;
}
void Component::setFont(const Font& f) {
    font_ = f;
    invalidate();
}
Font Component::getFont() const {
    if (font_) return *font_;
    if (parent_ != nullptr) return parent_->getFont();
    return kDefaultFont;
}

Window* Component::getWindow() {
    Component* c = this;
    while (c != nullptr && c->asWindow() == nullptr) c = c->parent_;
    return c != nullptr ? c->asWindow() : nullptr;
}
const Window* Component::getWindow() const {
    const Component* c = this;
    while (c != nullptr && c->asWindowConst() == nullptr) c = c->parent_;
    return c != nullptr ? c->asWindowConst() : nullptr;
}

void Component::paint(Graphics&) {}

void Component::update(Graphics& g) {
    Color saved = g.getColor();
    g.setColor(getBackground());
    g.fillRect(0, 0, bounds_.width, bounds_.height);
    g.setColor(getForeground());
    g.setFont(getFont());
    paint(g);
    g.setColor(saved);
}

void Component::repaint() { repaint(0, 0, bounds_.width, bounds_.height); }

void Component::repaint(int x, int y, int width, int height) {
    if (!Toolkit::isRunning() || width <= 0 || height <= 0) return;
    Rectangle area{x, y, width, height};
    if (Toolkit::isEventThread()) {
        Toolkit::get().requestRepaint(this, area);
        return;
    }
    // From another thread: the request travels to the event thread and is
    // dropped there if the component has gone meanwhile.
    std::weak_ptr<Link> alive = link();
    Toolkit::invokeLater([alive, area] {
        if (auto l = alive.lock(); l && l->target != nullptr) {
            Toolkit::get().requestRepaint(static_cast<Component*>(l->target), area);
        }
    });
}

std::unique_ptr<Graphics> Component::getGraphics() {
    if (!Toolkit::isRunning() || !Toolkit::isEventThread() || !isShowing()) return nullptr;
    Window* w = getWindow();
    if (w == nullptr) return nullptr;
    w->ensureSurfaceSize();
    // Clip to the part of this component that its ancestors let through.
    Point origin = locationInWindow();
    Rectangle clip{origin, size()};
    Point p = origin;
    for (Component* c = this; c != nullptr && c != w; c = c->parent_) {
        p = p.translated(-c->location().x, -c->location().y);
        Container* parent = c->parent_;
        if (parent != nullptr && parent != w) clip = clip.intersected(Rectangle{p, parent->size()});
    }
    auto g = std::make_unique<Graphics>(w->surfacePtr(), origin, clip);
    g->setColor(getForeground());
    g->setFont(getFont());
    Window* win = w;
    std::weak_ptr<Link> alive = win->link();
    g->setOnRelease([alive, win](const Rectangle& touched) {
        auto l = alive.lock();
        if (l && l->target != nullptr && Toolkit::isRunning()) Toolkit::get().present(*win, touched);
    });
    return g;
}

std::shared_ptr<Image> Component::createImage(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // At the screen's scale, so that what is drawn into it stays as sharp as the window.
    auto img = Image::createOffscreen(width, height, Toolkit::isRunning() ? Toolkit::get().scale() : 1.0);
    if (auto g = img->getGraphics()) {
        g->setColor(getBackground());
        g->fillRect(0, 0, width, height);
    }
    return img;
}

bool Component::prepareImage(Image* img, ImageObserver* observer) {
    return img != nullptr && img->prepare(observer);
}

int Component::checkImage(Image* img, ImageObserver* observer) {
    return img != nullptr ? img->check(observer) : 0;
}

bool Component::handleEvent(Event&) { return false; }

bool Component::postEvent(Event& e) {
    if (!Toolkit::isRunning()) return handleEvent(e);
    Toolkit::get().deliverEvent(this, e);
    return true;
}

void Component::requestFocus() {
    if (!Toolkit::isRunning()) return;
    Toolkit::get().requestFocus(this);
}

bool Component::hasFocus() const {
    const Window* w = getWindow();
    return w != nullptr && w->getFocusOwner() == this;
}

bool Component::imageUpdate(Image&, int infoflags, int, int, int, int) {
    if ((infoflags & (ALLBITS | FRAMEBITS)) != 0) repaint();
    return (infoflags & (ALLBITS | ERROR | ABORT)) == 0;
}

void Component::invalidate() {
    if (parent_ != nullptr) parent_->invalidate();
}

// ---------------------------------------------------------------------------

Container::Container() = default;

Container::~Container() {
    // Children go first, while this container is still whole, so that they
    // can still find their window as they leave.
    while (!children_.empty()) {
        std::unique_ptr<Component> c = std::move(children_.back());
        children_.pop_back();
        if (layout_) layout_->removeLayoutComponent(c.get());
        c.reset();
    }
}

Component* Container::add(std::unique_ptr<Component> comp) { return add(std::string(), std::move(comp)); }

Component* Container::add(const std::string& name, std::unique_ptr<Component> comp) {
    if (!comp) return nullptr;
    Component* raw = comp.get();
    if (raw->parent_ != nullptr) raw->parent_->remove(raw).release();  // cannot happen with unique ownership
    raw->parent_ = this;
    children_.push_back(std::move(comp));
    invalidate();
    if (isShowing() && raw->isVisible()) raw->repaint();
    if (Toolkit::isRunning()) Toolkit::get().componentShown(raw);
    if (layout_) layout_->addLayoutComponent(name, raw);
    return raw;
}

std::unique_ptr<Component> Container::remove(Component* comp) {
    // A child is held once, so searching from the end finds the same one;
    // children removed last first (as removeAll does) are then found at once.
    auto found = std::find_if(children_.rbegin(), children_.rend(),
                              [comp](const std::unique_ptr<Component>& c) { return c.get() == comp; });
    if (found == children_.rend()) return nullptr;
    auto it = std::prev(found.base());
    bool wasShowing = comp->isShowing();
    Rectangle b = comp->bounds();
    if (layout_) layout_->removeLayoutComponent(comp);
    if (Toolkit::isRunning()) Toolkit::get().componentHidden(comp);
    std::unique_ptr<Component> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    invalidate();
    if (wasShowing) repaint(b.x, b.y, b.width, b.height);
    return owned;
}

void Container::removeAll() {
    while (!children_.empty()) remove(children_.back().get());
}

Component* Container::getComponent(int index) const {
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[std::size_t(index)].get();
}

Component* Container::getComponentAt(int x, int y) {
    if (!Rectangle{0, 0, getWidth(), getHeight()}.contains(x, y)) return nullptr;
    for (auto& child : children_) {
        if (!child->isVisible() || !child->bounds().contains(x, y)) continue;
        Point loc = child->location();
        if (Container* cc = child->asContainer()) {
            if (Component* hit = cc->getComponentAt(x - loc.x, y - loc.y)) return hit;
        }
        return child.get();
    }
    return this;
}

void Container::setLayout(std::unique_ptr<LayoutManager> mgr) {
    layout_ = std::move(mgr);
    invalidate();
}

Insets Container::insets() { return {}; }

void Container::layout() {
    if (layout_) layout_->layoutContainer(this);
}

void Container::validate() {
    if (!valid_) {
        // Children that move during the layout mark this container invalid
        // again; the layout just made has taken them into account.
        layout();
        valid_ = true;
    }
    for (auto& child : children_) {
        if (Container* cc = child->asContainer()) cc->validate();
    }
}

void Container::invalidate() {
    valid_ = false;
    Component::invalidate();
}

Dimension Container::preferredSize() {
    return layout_ ? layout_->preferredLayoutSize(this) : Component::preferredSize();
}

Dimension Container::minimumSize() {
    return layout_ ? layout_->minimumLayoutSize(this) : Component::minimumSize();
}

void Container::reshape(int x, int y, int width, int height) {
    Component::reshape(x, y, width, height);
}

}  // namespace platform
