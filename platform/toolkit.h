#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"
#include "platform/component.h"
#include "platform/window.h"

namespace platform {

// The event thread and everything it serves: the queue of tasks from other
// threads, input from the display, focus, repaint requests and presenting
// window pixels. There is one toolkit per process; the thread that starts it
// is the event thread.
class Toolkit {
public:
    enum class Display { Screen, Headless };

    // Starts the toolkit on the calling thread. Screen opens the system's
    // display; Headless keeps windows in memory (tests, tools).
    // Returns false if the display cannot be opened.
    static bool start(Display display);
    // Starts the toolkit on the calling thread with the given display.
    static bool start(std::unique_ptr<Backend> backend);
    // Ends the toolkit (tests); windows must be gone.
    static void stop();
    static bool isRunning();
    static Toolkit& get();
    static bool isEventThread();

    // Runs the task on the event thread after the work already queued.
    static void invokeLater(std::function<void()> task);
    // Runs the task on the event thread and waits for it; runs it at once
    // when called on the event thread.
    static void invokeAndWait(std::function<void()> task);

    // The event loop. run() returns after quit().
    void run();
    void quit();
    // Serves the queue and the display until the predicate holds or the
    // timeout (ms, negative = none) passes; true when the predicate held.
    bool runUntil(const std::function<bool()>& done, std::int64_t timeoutMillis = -1);
    // Handles everything that is waiting now, lays out and paints; returns
    // whether anything was done.
    bool dispatchPending();
    // dispatchPending until nothing is left.
    void flush();

    // Input, from the display or injected by tests through the same path.
    // Coordinates are in the window's inner area.
    void mouseMove(Window& w, int x, int y, int modifiers = 0);
    void mousePress(Window& w, int x, int y, int modifiers = 0);
    void mouseRelease(Window& w, int x, int y, int modifiers = 0);
    void mouseLeaveWindow(Window& w);
    // A character key (id 401/402) or an action key (403/404) is chosen by the code.
    void keyPress(Window& w, int key, int modifiers = 0);
    void keyRelease(Window& w, int key, int modifiers = 0);
    void keyType(Window& w, int key, int modifiers = 0) {
        keyPress(w, key, modifiers);
        keyRelease(w, key, modifiers);
    }
    void closeRequest(Window& w);
    // The display gave the window the focus, or took it away.
    void activate(Window& w);
    void deactivate(Window& w);
    void windowResized(Window& w, int width, int height);
    void windowMoved(Window& w, int x, int y);
    void exposed(Window& w);

    // Device pixels per logical pixel of every window (1 to 4). Layout,
    // input and drawing stay in logical pixels; windows hold device pixels.
    double scale() const { return scale_; }
    // The screen's pixel ratio changed: windows get surfaces at the new
    // scale and paint again. A value outside 1 to 4 is taken as 1.
    void setScale(double scale);

    // What the display shows of a window, where it keeps its own copy (the
    // headless display: what was last presented); null elsewhere.
    const Surface* screenPixels(const Window& w) const;
    // Called after every present of a window with what the screen now shows
    // of it (tests watch frames; the tutor tells when it is up).
    void setPresentHook(std::function<void(const Window&, const Surface&)> hook);
    static bool isActionKey(int key);

    // Used by components and windows.
    // Hands the event to the component and, while it is not handled, to
    // its parents (mouse coordinates follow into each parent's space).
    void deliverEvent(Component* c, Event& e);
    void requestRepaint(Component* c, const Rectangle& area);
    void requestFocus(Component* c);
    void componentGone(Component* c);
    void componentHidden(Component* c);
    // Shown (or added to a showing container) and moved or resized: what
    // lies under a still pointer may differ, and is looked at again later.
    void componentShown(Component* c);
    void componentMoved(Component* c);
    void windowShown(Window& w);
    void windowHidden(Window& w);
    void windowDisposed(Window& w);
    void windowChanged(Window& w);
    void raise(Window& w, bool takeFocus);
    void present(Window& w, const Rectangle& area);
    Window* activeWindow() const { return active_; }
    // While a modal dialog is up, input for the other windows is held back.
    void beginModal(Window& dialog);
    void endModal(Window& dialog);
    bool isBlockedByModal(Window& w);
    // Brings the newest visible modal dialog to the front with the focus.
    void raiseNewestModal();
    const std::vector<Window*>& windows() const { return windows_; }
    void windowCreated(Window* w);
    void windowDestroyed(Window* w);

    ~Toolkit();

private:
    explicit Toolkit(std::unique_ptr<Backend> backend);
    bool runTasks();
    void validateWindows();
    void validateWindow(Window& w);
    void paintPending();
    void pointerMayHaveChanged(Window& w);
    bool settlePointers();
    void paintArea(Window& w, Component* c, const Rectangle& area);
    void paintTree(Component* c, Graphics& g, const Rectangle& areaInWindow);
    void deliverMouse(Window& w, Component* c, int id, int x, int y, int modifiers);
    void updatePointer(Window& w, int x, int y, int modifiers);
    bool isWindowAlive(const Window* w);
    void loseFocus(Window& w);
    void wake();

    std::unique_ptr<Backend> backend_;  // never null
    double scale_ = 1.0;
    std::thread::id eventThread_;

    std::mutex queueLock_;
    std::deque<std::function<void()>> tasks_;
    bool quit_ = false;

    // Repaint requests, one per component, in the order first asked for;
    // the index finds a component's entry. A component destroyed before its
    // turn leaves its entry with a null comp, also during a paint pass.
    struct PendingRepaint {
        Component* comp;
        Rectangle area;  // in the component's coordinates
    };
    struct RepaintList {
        std::vector<PendingRepaint> entries;
        std::unordered_map<const Component*, std::size_t> index;
        void forget(const Component* c);
    };
    RepaintList repaints_;
    // The requests that paintPending is serving, innermost pass last.
    std::vector<RepaintList*> paintPasses_;
    std::vector<Window*> windows_;
    // Keys pressed and not yet released; a further press of one is a repeat.
    std::vector<int> keysDown_;
    Window* active_ = nullptr;
    // The window the program asked the display to give the focus to, until
    // one of its windows has it: meanwhile a window of ours losing the focus
    // is part of that hand-over, not the focus leaving the program.
    Window* focusHandedTo_ = nullptr;
    // The focus left the program's windows: keys held then were released
    // elsewhere, and are forgotten when one of our windows has it again.
    bool focusOutside_ = false;
    std::vector<Window*> modal_;
    // Some window's pointer is stale (see Window::pointerStale_).
    bool pointerStale_ = false;
    std::int64_t lastClickWhen_ = 0;
    Point lastClickPos_{-1000, -1000};
    int clickCount_ = 0;

    std::function<void(const Window&, const Surface&)> presentHook_;
};

}  // namespace platform
