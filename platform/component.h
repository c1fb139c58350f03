#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/event.h"
#include "platform/font.h"
#include "platform/geometry.h"
#include "platform/graphics.h"
#include "platform/image.h"

namespace platform {

class Container;
class Window;

// A lightweight component: a rectangle inside its parent that paints itself
// into its window's pixels and receives events through handleEvent.
//
// Components are used on the event thread. They may be built on another
// thread before they are shown; repaint() may be called from any thread.
class Component : public ImageObserver {
public:
    Component();
    ~Component() override;

    // Where it is, relative to its parent, and how big.
    Point location() const { return {bounds_.x, bounds_.y}; }
    Dimension size() const { return {bounds_.width, bounds_.height}; }
    Dimension getSize() const { return size(); }
    Rectangle bounds() const { return bounds_; }
    Rectangle getBounds() const { return bounds_; }
    int getX() const { return bounds_.x; }
    int getY() const { return bounds_.y; }
    int getWidth() const { return bounds_.width; }
    int getHeight() const { return bounds_.height; }
    virtual void reshape(int x, int y, int width, int height);
    void setBounds(int x, int y, int width, int height) { reshape(x, y, width, height); }
    void setBounds(const Rectangle& r) { reshape(r.x, r.y, r.width, r.height); }
    void move(int x, int y) { reshape(x, y, bounds_.width, bounds_.height); }
    void resize(int width, int height) { reshape(bounds_.x, bounds_.y, width, height); }
    // Position relative to the top-level window.
    Point locationInWindow() const;

    // Size hints. getPreferredSize() asks preferredSize(), so a subclass may
    // override either; the same holds for the minimum size.
    virtual Dimension preferredSize();
    virtual Dimension getPreferredSize() { return preferredSize(); }
    virtual Dimension minimumSize();
    virtual Dimension getMinimumSize() { return minimumSize(); }

    // Visibility. A component shows when it and all its ancestors are
    // visible and the top-level window is on the screen.
    virtual void show();
    virtual void hide();
    void show(bool visible) { visible ? show() : hide(); }
    bool isVisible() const { return visible_; }
    virtual bool isShowing() const;
    void setEnabled(bool enabled);
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    bool isEnabled() const { return enabled_; }

    // Colours and font; unset values come from the parent.
    void setBackground(Color c);
    Color getBackground() const;
    void setForeground(Color c);
    Color getForeground() const;
    void setFont(const Font& f);
    Font getFont() const;
    FontMetrics getFontMetrics(const Font& f) const { return FontMetrics(f); }

    Container* getParent() const { return parent_; }
    // The top-level window this component is in, or null.
    Window* getWindow();
    const Window* getWindow() const;

    // Painting. update() clears to the background and calls paint(); the
    // platform calls update() for a repaint and when the window is exposed.
    virtual void paint(Graphics& g);
    virtual void update(Graphics& g);
    // True for a component whose update() covers every pixel of its area;
    // whatever lies beneath it is then not painted at all.
    virtual bool isOpaque() const { return false; }
    // Asks for a later update; requests are merged until the event thread
    // serves them. Safe from any thread.
    void repaint();
    void repaint(int x, int y, int width, int height);
    // A context that draws into the window at once (its contents reach the
    // screen when the context is released). Null when the component is not
    // showing or when called off the event thread.
    std::unique_ptr<Graphics> getGraphics();
    // An off-screen image of the given size; null if either side is 0 or less.
    std::shared_ptr<Image> createImage(int width, int height);
    bool prepareImage(Image* img, ImageObserver* observer);
    int checkImage(Image* img, ImageObserver* observer);

    // Events. handleEvent returns true when it used the event; false passes
    // it on to the parent.
    virtual bool handleEvent(Event& e);
    // Delivers the event to this component and, while unhandled, its parents.
    bool postEvent(Event& e);
    void requestFocus();
    bool hasFocus() const;

    // Repaints when an image it draws arrives.
    bool imageUpdate(Image& img, int infoflags, int x, int y, int width, int height) override;

    // A number that identifies the component for its whole life.
    std::uint64_t serial() const { return serial_; }

    // Cheap type tests for the container machinery.
    virtual Container* asContainer() { return nullptr; }
    virtual Window* asWindow() { return nullptr; }
    virtual const Window* asWindowConst() const { return nullptr; }

    // Marks the layout of this component's containers as out of date.
    virtual void invalidate();

private:
    friend class Container;
    friend class Toolkit;

    Rectangle bounds_;
    Container* parent_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    std::optional<Color> background_;
    std::optional<Color> foreground_;
    std::optional<Font> font_;
    std::uint64_t serial_;
};

// Places the children of a container.
class LayoutManager {
public:
    virtual ~LayoutManager() = default;
    virtual void addLayoutComponent(const std::string& name, Component* comp) = 0;
    virtual void removeLayoutComponent(Component* comp) = 0;
    virtual Dimension preferredLayoutSize(Container* parent) = 0;
    virtual Dimension minimumLayoutSize(Container* parent) = 0;
    virtual void layoutContainer(Container* parent) = 0;
};

// A component that holds others. It owns its children. The first child added
// is on top: it is hit first and painted last.
class Container : public Component {
public:
    Container();
    ~Container() override;

    // Adds a child and gives it to the layout manager with its placement
    // name. If the layout manager refuses the name (it throws), the child
    // stays in the container without a place and the error reaches the caller.
    Component* add(std::unique_ptr<Component> comp);
    Component* add(const std::string& name, std::unique_ptr<Component> comp);
    template <class T>
    T* add(std::unique_ptr<T> comp) {
        T* raw = comp.get();
        add(std::unique_ptr<Component>(std::move(comp)));
        return raw;
    }
    template <class T>
    T* add(const std::string& name, std::unique_ptr<T> comp) {
        T* raw = comp.get();
        add(name, std::unique_ptr<Component>(std::move(comp)));
        return raw;
    }
    // Takes the child out and hands it back (drop the result to destroy it).
    std::unique_ptr<Component> remove(Component* comp);
    void removeAll();

    int countComponents() const { return int(children_.size()); }
    Component* getComponent(int index) const;
    // The deepest visible component at a point in this container's
    // coordinates (this container if no child is there), or null if outside.
    Component* getComponentAt(int x, int y);

    void setLayout(std::unique_ptr<LayoutManager> mgr);

    virtual Insets insets();

    // Lays out the children now.
    virtual void layout();
    // Lays out this container and every invalid container below it.
    void validate();
    void invalidate() override;
    bool isValid() const { return valid_; }

    Dimension preferredSize() override;
    Dimension minimumSize() override;
    void reshape(int x, int y, int width, int height) override;

    Container* asContainer() override { return this; }

private:
    std::vector<std::unique_ptr<Component>> children_;
    std::unique_ptr<LayoutManager> layout_;
    bool valid_ = false;
};

// A plain container.
class Panel : public Container {
public:
    Panel() = default;
};

// A plain component to paint on.
class Canvas : public Component {
public:
    Canvas() = default;
};

}  // namespace platform
