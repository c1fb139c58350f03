#include "platform/window.h"

#include "platform/toolkit.h"

namespace platform {

Window::Window() : surface_(std::make_shared<Surface>()) {
    Component::hide();  // windows start hidden
    if (Toolkit::isRunning()) Toolkit::get().windowCreated(this);
}

Window::~Window() {
    // Children leave first, while this object is still a whole window.
    removeAll();
    if (Toolkit::isRunning()) {
        Toolkit& tk = Toolkit::get();
        if (peer_ != 0) tk.windowDisposed(*this);
        tk.windowDestroyed(this);
    }
}

void Window::ensureSurfaceSize() {
    int w = std::max(getWidth(), 0), h = std::max(getHeight(), 0);
    const double scale = Toolkit::isRunning() ? Toolkit::get().scale() : 1.0;
    if (surface_->logicalWidth() != w || surface_->logicalHeight() != h || surface_->scale() != scale) {
        // A fresh surface, so that contexts still holding the old one cannot
        // write into the new pixels.
        auto fresh = std::make_shared<Surface>(w, h, scale, getBackground().argb());
        surface_ = std::move(fresh);
    }
}

void Window::show() {
    if (!Toolkit::isRunning()) {
        Component::show();
        return;
    }
    if (!Toolkit::isEventThread()) {
        Toolkit::invokeAndWait([this] { show(); });
        return;
    }
    Toolkit& tk = Toolkit::get();
    if (!isVisible()) {
        Component::show();
        ensureSurfaceSize();
        validate();
        tk.windowShown(*this);
    }
    tk.raise(*this, true);
}

void Window::hide() {
    if (!Toolkit::isRunning()) {
        Component::hide();
        return;
    }
    if (!Toolkit::isEventThread()) {
        Toolkit::invokeAndWait([this] { hide(); });
        return;
    }
    if (!isVisible()) return;
    Component::hide();
    Toolkit::get().windowHidden(*this);
}

void Window::toFront() {
    if (!Toolkit::isRunning()) return;
    if (!Toolkit::isEventThread()) {
        Toolkit::invokeLater([alive = std::weak_ptr<Link>(link())] {
            if (auto l = alive.lock(); l && l->target) static_cast<Window*>(l->target)->toFront();
        });
        return;
    }
    if (isVisible()) Toolkit::get().raise(*this, false);
}

void Window::requestFocusWindow() {
    if (!Toolkit::isRunning()) return;
    if (!Toolkit::isEventThread()) {
        Toolkit::invokeLater([alive = std::weak_ptr<Link>(link())] {
            if (auto l = alive.lock(); l && l->target) static_cast<Window*>(l->target)->requestFocusWindow();
        });
        return;
    }
    if (isVisible()) Toolkit::get().raise(*this, true);
}

void Window::dispose() {
    hide();
    if (Toolkit::isRunning() && Toolkit::isEventThread() && peer_ != 0) Toolkit::get().windowDisposed(*this);
}

void Window::reshape(int x, int y, int width, int height) {
    Rectangle old = bounds();
    // A window has no parent to repaint; it repaints itself.
    Container::reshape(x, y, width, height);
    if (old == bounds()) return;
    if (Toolkit::isRunning() && peer_ != 0) {
        if (Toolkit::isEventThread()) {
            Toolkit::get().windowChanged(*this);
        } else {
            Toolkit::invokeLater([alive = std::weak_ptr<Link>(link())] {
                if (auto l = alive.lock(); l && l->target) Toolkit::get().windowChanged(*static_cast<Window*>(l->target));
            });
        }
    }
    if (old.size() != bounds().size()) repaint();
}

bool Window::saveSnapshot(const std::string& path) const {
    if (Toolkit::isRunning()) {
        if (const Surface* s = Toolkit::get().screenPixels(*this)) return savePng(*s, path);
    }
    return savePng(*surface_, path);
}

void Window::updateNativeDecorations() {
    if (!Toolkit::isRunning() || peer_ == 0) return;
    auto apply = [alive = std::weak_ptr<Link>(link())] {
        if (auto l = alive.lock(); l && l->target) Toolkit::get().windowChanged(*static_cast<Window*>(l->target));
    };
    if (Toolkit::isEventThread()) {
        apply();
    } else {
        Toolkit::invokeLater(apply);
    }
}

// ---------------------------------------------------------------------------

Frame::Frame(std::string title) : title_(std::move(title)) {}

void Frame::setTitle(const std::string& t) {
    title_ = t;
    updateNativeDecorations();
}

void Frame::setIconImage(std::shared_ptr<Image> icon) {
    icon_ = std::move(icon);
    updateNativeDecorations();
}

void Frame::setResizable(bool r) {
    resizable_ = r;
    updateNativeDecorations();
}

// ---------------------------------------------------------------------------

Dialog::Dialog(Frame* parent, std::string title, bool modal)
    : owner_(parent), title_(std::move(title)), modal_(modal) {}

void Dialog::show() {
    bool wasVisible = isVisible();
    Window::show();
    if (!modal_ || wasVisible || !Toolkit::isRunning() || !Toolkit::isEventThread()) return;
    // A modal dialog keeps its caller here, serving events, until it is hidden.
    Toolkit& tk = Toolkit::get();
    tk.beginModal(*this);
    std::weak_ptr<Link> alive = link();
    tk.runUntil([alive] {
        auto l = alive.lock();
        return !l || l->target == nullptr || !static_cast<Dialog*>(l->target)->isVisible();
    });
    if (auto l = alive.lock(); l && l->target != nullptr) tk.endModal(*this);
}

void Dialog::setTitle(const std::string& t) {
    title_ = t;
    updateNativeDecorations();
}

void Dialog::setResizable(bool r) {
    resizable_ = r;
    updateNativeDecorations();
}

std::shared_ptr<Image> Dialog::nativeIcon() const { return owner_ != nullptr ? owner_->getIconImage() : nullptr; }

}  // namespace platform
