#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/surface.h"

namespace platform {

// A top-level window. It keeps its own pixels; its components draw into them
// and the platform puts them on the screen. Windows start hidden.
class Window : public Container {
public:
    Window();
    ~Window() override;

    void show() override;
    void hide() override;
    bool isShowing() const override { return isVisible(); }
    Window* asWindow() override { return this; }
    const Window* asWindowConst() const override { return this; }
    // Raises the window above the others.
    void toFront();
    // Raising plus the keyboard: makes this the active window.
    void requestFocusWindow();
    // Hides the window and lets go of its screen resources; it can be shown again.
    void dispose();
    bool isActive() const { return active_; }

    // Screen position and size of the window's inner area.
    void reshape(int x, int y, int width, int height) override;

    // The component that receives key events while this window is active.
    Component* getFocusOwner() const { return focusOwner_; }

    // The pixels of the window (the back buffer the components draw into),
    // at the toolkit's scale.
    const Surface& pixels() const { return *surface_; }
    std::shared_ptr<Surface> surfacePtr() const { return surface_; }
    // Writes what the window shows as a PNG file.
    bool saveSnapshot(const std::string& path) const;

    // A window that its host shows inside its own page, in the page's flow,
    // instead of as a window of its own: the panel a web page embeds. Set
    // before the window is first shown. A display without a page (the
    // desktop) shows it like any other window.
    void setEmbedded(bool embedded) { embedded_ = embedded; }
    bool isEmbedded() const { return embedded_; }

    // Used by the backend and the toolkit.
    bool isResizableNative() const { return nativeResizable(); }
    std::uintptr_t peer() const { return peer_; }
    void setPeer(std::uintptr_t p) { peer_ = p; }

protected:
    virtual std::string nativeTitle() const { return {}; }
    virtual bool nativeResizable() const { return true; }
    virtual std::shared_ptr<Image> nativeIcon() const { return nullptr; }
    void updateNativeDecorations();

private:
    friend class Toolkit;
    friend class Component;
    void ensureSurfaceSize();

    std::shared_ptr<Surface> surface_;
    std::uintptr_t peer_ = 0;
    bool active_ = false;
    bool embedded_ = false;
    Component* focusOwner_ = nullptr;
    // Pointer tracking: the component under the pointer and the one that
    // holds the mouse while a button is down.
    Component* pointerOver_ = nullptr;
    Component* pressed_ = nullptr;
    bool pressedInside_ = false;
    // Where the pointer was last seen, so that what lies under it can be
    // found again when components are shown, hidden or moved beneath a
    // pointer that stands still; stale until that has been done.
    Point pointerAt_{};
    bool pointerInside_ = false;
    bool pointerStale_ = false;
};

// A window with a title, an icon and a border the user can drag.
class Frame : public Window {
public:
    explicit Frame(std::string title = {});

    void setTitle(const std::string& t);
    const std::string& getTitle() const { return title_; }
    void setIconImage(std::shared_ptr<Image> icon);
    std::shared_ptr<Image> getIconImage() const { return icon_; }
    void setResizable(bool r);
    bool isResizable() const { return resizable_; }

protected:
    std::string nativeTitle() const override { return title_; }
    bool nativeResizable() const override { return resizable_; }
    std::shared_ptr<Image> nativeIcon() const override { return icon_; }

private:
    std::string title_;
    std::shared_ptr<Image> icon_;
    bool resizable_ = true;
};

// A window that belongs to a frame. A modal dialog's show() returns only
// when the dialog is hidden again; events keep flowing meanwhile.
class Dialog : public Window {
public:
    Dialog(Frame* parent, std::string title, bool modal);

    void show() override;
    void setTitle(const std::string& t);
    const std::string& getTitle() const { return title_; }
    void setResizable(bool r);
    bool isResizable() const { return resizable_; }
    bool isModal() const { return modal_; }
    Frame* getOwner() const { return owner_; }

protected:
    std::string nativeTitle() const override { return title_; }
    bool nativeResizable() const override { return resizable_; }
    std::shared_ptr<Image> nativeIcon() const override;

private:
    Frame* owner_;
    std::string title_;
    bool modal_;
    bool resizable_ = true;
};

}  // namespace platform
