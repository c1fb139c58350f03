#pragma once
// The display a toolkit runs on: what each system supplies for windows and
// input (README.md beside this file lists the rest of a system's part).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace platform {

class Toolkit;
class Window;

// Native windows that show the toolkit's pixels, and input fed back into the
// toolkit. Every call comes on the event thread except wake().
class Backend {
public:
    virtual ~Backend() = default;
    // Gives the window a native counterpart (Window::setPeer with a non-zero
    // value); it starts hidden.
    virtual void createWindow(Window& w) = 0;
    // Lets go of the counterpart and sets the peer back to 0.
    virtual void destroyWindow(Window& w) = 0;
    virtual void showWindow(Window& w) = 0;
    virtual void hideWindow(Window& w) = 0;
    // Puts the window above the others; with takeFocus it also becomes the
    // active window, which the display reports through Toolkit::activate.
    virtual void raiseWindow(Window& w, bool takeFocus) = 0;
    virtual void updateWindow(Window& w, const std::string& title, bool resizable, const Surface* icon) = 0;
    // Follows the window's position and size (Window::bounds).
    virtual void moveResizeWindow(Window& w) = 0;
    // Shows the area (window coordinates) of the window's pixels.
    virtual void present(Window& w, const Rectangle& area) = 0;
    // What the display shows of the window, for a display that keeps its own
    // copy (the headless one); null for a real screen.
    virtual const Surface* shownPixels(const Window&) const { return nullptr; }
    // Feeds waiting display input into the toolkit; true if there was some.
    virtual bool pollInput(Toolkit& tk) = 0;
    // Blocks until input arrives, wake() is called or the time passes.
    virtual void waitInput(int timeoutMillis) = 0;
    // Ends a waitInput early; called from any thread.
    virtual void wake() = 0;
    // Device pixels per logical pixel when the toolkit starts; a display
    // whose ratio changes later tells the toolkit (Toolkit::setScale).
    virtual double initialScale() const { return 1.0; }
};

// The scale a text names ("2", "1.5"): a number from 1 to 4, else nothing.
std::optional<double> parseScale(std::string_view text);

// The display of this system, from the per-system backend file that the build
// picks (SDL on the desktop, the page in a browser, the headless display for
// the headless system); null when it cannot be
// opened.
std::unique_ptr<Backend> makeScreenBackend();
// Windows in memory, with input injected through the toolkit (tests, tools),
// drawn at the given scale.
std::unique_ptr<Backend> makeHeadlessBackend(double scale = 1.0);
// Lets go of what the display keeps for the calling thread; every thread the
// platform starts calls it as it ends.
void releaseThreadDisplayState();

}  // namespace platform
