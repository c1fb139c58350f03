// The display without a screen: windows keep what was last presented of them
// in memory, where tests read it back, and input comes only from calls that
// tests make on the toolkit, through the same dispatch as real input.
//
// Implements: makeHeadlessBackend, the display of every build.
// Leaves out: a screen, and input other than what a program injects.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "platform/toolkit.h"

namespace platform {

namespace {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(double scale) : scale_(scale) {}

    double initialScale() const override { return scale_; }

    void createWindow(Window& w) override { w.setPeer(nextPeer_++); }

    void destroyWindow(Window& w) override {
        screens_.erase(&w);
        w.setPeer(0);
    }

    // A window shown anew starts from its background, as a fresh native window would.
    void showWindow(Window& w) override {
        screens_[&w] = Surface(w.getWidth(), w.getHeight(), Toolkit::get().scale(), w.getBackground().argb());
    }
    void hideWindow(Window&) override {}

    // There is no window manager to ask: raising with the focus activates at once.
    void raiseWindow(Window& w, bool takeFocus) override {
        if (takeFocus) Toolkit::get().activate(w);
    }

    void updateWindow(Window&, const std::string&, bool, const Surface*) override {}
    void moveResizeWindow(Window&) override {}

    void present(Window& w, const Rectangle& area) override {
        const Surface& src = w.pixels();
        Surface& screen = screens_[&w];
        if (screen.width() != src.width() || screen.height() != src.height()) {
            screen = src;
            return;
        }
        Rectangle r = src.deviceRect(area);
        for (int y = r.y; y < r.bottom(); ++y) {
            std::copy(src.row(y) + r.x, src.row(y) + r.right(), screen.row(y) + r.x);
        }
    }

    const Surface* shownPixels(const Window& w) const override {
        auto it = screens_.find(&w);
        return it == screens_.end() ? nullptr : &it->second;
    }

    bool pollInput(Toolkit&) override { return false; }

    void waitInput(int timeoutMillis) override {
        std::unique_lock<std::mutex> lock(wakeLock_);
        wakeSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMillis), [this] { return woken_; });
        woken_ = false;
    }

    void wake() override {
        {
            std::lock_guard<std::mutex> lock(wakeLock_);
            woken_ = true;
        }
        wakeSignal_.notify_all();
    }

private:
    double scale_;
    std::uintptr_t nextPeer_ = 1;
    std::unordered_map<const Window*, Surface> screens_;
    std::mutex wakeLock_;
    std::condition_variable wakeSignal_;
    bool woken_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend(double scale) { return std::make_unique<HeadlessBackend>(scale); }

}  // namespace platform
