// The display backend in a web page: one canvas per top-level window, placed
// in the page relative to the embed area (the element with id "pelorin").
//
// The program runs on workers; the page (DOM, input) belongs to the
// browser's own thread. The two never wait for each other: everything this
// side asks of the page is posted to the browser thread and not waited for
// (platform/web/pelorin_lib.js), and input from the page goes into a
// fixed-size queue that takes no lock and allocates nothing (page_queue.h;
// the rule is in platform/web/README.md), then rings the event thread's bell.
//
// Implements: Backend in a web page, makeScreenBackend,
// releaseThreadDisplayState.
// Leaves out: native windows: each window is a canvas in the page.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/toolkit.h"
#include "platform/web/page_bell.h"
#include "platform/web/page_queue.h"
#include "platform/web/web_keys.h"

extern "C" {
// platform/web/pelorin_lib.js; each runs later on the browser thread. Blocks
// handed over with a pointer are malloc'd here and freed there.
void pelorin_page_start();
void pelorin_page_create(int id, int embedded);
void pelorin_page_destroy(int id);
void pelorin_page_show(int id, int visible);
void pelorin_page_raise(int id, int takeFocus);
void pelorin_page_title(int id, char* latin1, int length);
void pelorin_page_resizable(int id, int resizable);
void pelorin_page_icon(int id, int width, int height, std::uint32_t* argb);
void pelorin_page_place(int id, int x, int y, int width, int height, int deviceWidth, int deviceHeight);
void pelorin_page_present(int id, int x, int y, int width, int height, std::uint32_t* argb);
}

namespace platform {
namespace {

// What the page reports; written on the browser thread, read on the event
// thread. Plain data, copied whole into and out of the queue's slots.
struct PageInput {
    enum class Kind : std::uint8_t {
        Move, Press, Release, Leave, KeyDown, KeyUp, Close, Focus, Moved, Resized, Presented, PixelRatio
    };
    // KeyboardEvent.key and .code as UTF-8; the longest the browsers use is 20 bytes.
    static constexpr std::size_t kKeyText = 32;

    Kind kind = Kind::Move;
    int window = 0;  // 0: the active window (keys), or no window (focus)
    int x = 0;       // for Resized, the width and height asked for; for PixelRatio, thousandths
    int y = 0;
    int button = 0;
    int modifiers = 0;  // DOM bits, see toolkitModifiers
    char key[kKeyText] = {};
    char code[kKeyText] = {};
};

PageInput pageInput(PageInput::Kind kind, int window, int x = 0, int y = 0, int button = 0, int modifiers = 0) {
    PageInput in;
    in.kind = kind;
    in.window = window;
    in.x = x;
    in.y = y;
    in.button = button;
    in.modifiers = modifiers;
    return in;
}

// A key name too long to keep whole is no key the toolkit knows.
void copyKeyText(char (&to)[PageInput::kKeyText], const char* from) {
    const char* text = from == nullptr ? "" : from;
    if (std::strlen(text) >= PageInput::kKeyText) text = "Unidentified";
    std::strcpy(to, text);
}

// Page input on its way to the event thread. A push that finds the queue full
// says so and the page keeps the input to try again (pelorin_lib.js), so
// nothing is lost while the event thread is busy; its room is for the
// seconds of input a busy moment gathers.
class Inbox {
public:
    bool push(const PageInput& input) {
        if (!queue_.tryPush(input)) return false;
        bell_.ring();
        return true;
    }
    bool pop(PageInput& out) { return queue_.tryPop(out); }

    // On the event thread.
    void wait(int timeoutMillis) {
        const std::uint32_t seen = bell_.count();
        if (woken_.exchange(false) || queue_.hasWaiting()) return;
        bell_.wait(seen, std::max(timeoutMillis, 0));
    }
    void wake() {
        woken_.store(true);
        bell_.ring();
    }

    static constexpr std::size_t kCapacity = 1024;

private:
    PageQueue<PageInput, kCapacity> queue_;
    PageBell bell_;
    std::atomic<bool> woken_{false};
};

Inbox& inbox() {
    static Inbox box;
    return box;
}

// The page sends these bits (pelorin_lib.js, domModifiers).
constexpr int kDomShift = 1, kDomCtrl = 2, kDomMeta = 4, kDomAlt = 8;

int toolkitModifiers(int dom) {
    int mods = 0;
    if ((dom & kDomShift) != 0) mods |= Event::SHIFT_MASK;
    if ((dom & kDomCtrl) != 0) mods |= Event::CTRL_MASK;
    if ((dom & kDomMeta) != 0) mods |= Event::META_MASK;
    if ((dom & kDomAlt) != 0) mods |= Event::ALT_MASK;
    return mods;
}

class WebBackend final : public Backend {
public:
    WebBackend() { pelorin_page_start(); }
    ~WebBackend() override {
        for (auto& [id, page] : windows_) pelorin_page_destroy(id);
    }

    void createWindow(Window& w) override {
        const int id = nextId_++;
        windows_[id].window = &w;
        w.setPeer(std::uintptr_t(id));
        pelorin_page_create(id, w.isEmbedded() ? 1 : 0);
        moveResizeWindow(w);
    }

    void destroyWindow(Window& w) override {
        const int id = int(w.peer());
        if (id == 0) return;
        pelorin_page_destroy(id);
        windows_.erase(id);
        w.setPeer(0);
    }

    void showWindow(Window& w) override {
        if (int id = int(w.peer())) pelorin_page_show(id, 1);
    }
    void hideWindow(Window& w) override {
        if (int id = int(w.peer())) pelorin_page_show(id, 0);
    }

    void raiseWindow(Window& w, bool takeFocus) override {
        const int id = int(w.peer());
        if (id == 0) return;
        pelorin_page_raise(id, takeFocus ? 1 : 0);
        // As a window manager would, the page answers with the focus; it
        // comes after the input already on its way, like any other input.
        if (takeFocus) own_.push_back(pageInput(PageInput::Kind::Focus, id));
    }

    // Called for every move and resize too; the page hears only of what changed.
    void updateWindow(Window& w, const std::string& title, bool resizable, const Surface* icon) override {
        const int id = int(w.peer());
        auto it = windows_.find(id);
        if (it == windows_.end()) return;
        PageWindow& page = it->second;
        if (!page.titleSent || page.title != title) {
            auto* copy = static_cast<char*>(std::malloc(title.size() + 1));
            if (copy != nullptr) {
                std::memcpy(copy, title.data(), title.size());
                pelorin_page_title(id, copy, int(title.size()));
                page.title = title;
                page.titleSent = true;
            }
        }
        // An embedded window has no frame to show these.
        if (w.isEmbedded()) return;
        if (page.resizable != int(resizable)) {
            page.resizable = int(resizable);
            pelorin_page_resizable(id, page.resizable);
        }
        sendIcon(id, page, icon != nullptr && !icon->isEmpty() ? icon : nullptr);
    }

    // The canvas holds the window's device pixels at the toolkit's scale.
    void moveResizeWindow(Window& w) override {
        const double scale = Toolkit::get().scale();
        if (int id = int(w.peer())) {
            pelorin_page_place(id, w.getX(), w.getY(), w.getWidth(), w.getHeight(), toDevice(w.getWidth(), scale),
                               toDevice(w.getHeight(), scale));
        }
    }

    // One copy of a window's pixels is on its way to the page at a time: what
    // changes meanwhile is gathered and sent when the page has drawn that
    // copy. The program can paint far faster than the page draws (a loading
    // window naming ten thousand pictures), and copies waiting for the page
    // would otherwise pile up in the program's memory.
    void present(Window& w, const Rectangle& area) override {
        const int id = int(w.peer());
        auto it = windows_.find(id);
        if (it == windows_.end()) return;
        PageWindow& page = it->second;
        if (page.presenting) {
            page.pending = page.pending.united(area);
            return;
        }
        const Surface& src = w.pixels();
        Rectangle r = src.deviceRect(area);
        if (r.isEmpty()) return;
        // The browser thread reads this copy when it gets to it; by then the
        // window's own pixels may have moved on.
        auto* copy = static_cast<std::uint32_t*>(std::malloc(std::size_t(r.width) * std::size_t(r.height) * 4));
        if (copy == nullptr) return;
        for (int y = 0; y < r.height; ++y) {
            std::memcpy(copy + std::size_t(y) * std::size_t(r.width), src.row(r.y + y) + r.x, std::size_t(r.width) * 4);
        }
        page.presenting = true;
        pelorin_page_present(id, r.x, r.y, r.width, r.height, copy);
    }

    // One input at a time, since handling one may run a nested event loop (a
    // modal dialog) that takes the next ones; at most a queue's worth per
    // call, so that a flood of pointer moves still lets the loop paint.
    bool pollInput(Toolkit& tk) override {
        bool any = false;
        PageInput in;
        for (std::size_t n = 0; n < Inbox::kCapacity && inbox().pop(in); ++n) {
            handle(tk, in);
            any = true;
        }
        while (!own_.empty()) {
            in = own_.front();
            own_.pop_front();
            handle(tk, in);
            any = true;
        }
        return any;
    }

    void waitInput(int timeoutMillis) override { inbox().wait(timeoutMillis); }
    void wake() override { inbox().wake(); }

private:
    // What the page was last told about a window.
    struct PageWindow {
        Window* window = nullptr;
        std::string title;
        bool titleSent = false;
        int resizable = -1;  // -1: not told yet
        bool presenting = false;  // a copy of the pixels is on its way to the page
        Rectangle pending;        // what changed since, to send once it has arrived
        int iconWidth = 0;   // 0: no icon
        int iconHeight = 0;
        std::vector<std::uint32_t> icon;
    };

    Window* window(int id) const {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second.window;
    }

    void sendIcon(int id, PageWindow& page, const Surface* icon) {
        if (icon == nullptr) {
            if (page.iconWidth == 0) return;
            page.iconWidth = page.iconHeight = 0;
            page.icon.clear();
            pelorin_page_icon(id, 0, 0, nullptr);
            return;
        }
        const std::size_t count = std::size_t(icon->width()) * std::size_t(icon->height());
        if (page.iconWidth == icon->width() && page.iconHeight == icon->height() &&
            std::equal(page.icon.begin(), page.icon.end(), icon->data())) {
            return;
        }
        auto* copy = static_cast<std::uint32_t*>(std::malloc(count * 4));
        if (copy == nullptr) return;
        std::memcpy(copy, icon->data(), count * 4);
        page.icon.assign(icon->data(), icon->data() + count);
        page.iconWidth = icon->width();
        page.iconHeight = icon->height();
        pelorin_page_icon(id, page.iconWidth, page.iconHeight, copy);
    }

    void handle(Toolkit& tk, const PageInput& in) {
        using Kind = PageInput::Kind;
        const int mods = toolkitModifiers(in.modifiers);
        if (in.kind == Kind::Focus) {
            if (Window* w = window(in.window)) {
                tk.activate(*w);
            } else if (Window* active = tk.activeWindow()) {
                tk.deactivate(*active);
            }
            return;
        }
        if (in.kind == Kind::PixelRatio) {
            tk.setScale(in.x / 1000.0);
            return;
        }
        if (in.kind == Kind::KeyDown || in.kind == Kind::KeyUp) {
            if (Window* w = tk.activeWindow()) key(tk, *w, in, mods);
            return;
        }
        Window* w = window(in.window);
        if (w == nullptr) return;  // gone while the input was on its way
        switch (in.kind) {
            case Kind::Move: tk.mouseMove(*w, in.x, in.y, mods); break;
            case Kind::Press:
            case Kind::Release: {
                // As on classic toolkits, the other buttons arrive as modifier bits.
                int m = mods;
                if (in.button == 2) m |= Event::META_MASK;
                if (in.button == 1) m |= Event::ALT_MASK;
                if (in.kind == Kind::Press) {
                    tk.mousePress(*w, in.x, in.y, m);
                } else {
                    tk.mouseRelease(*w, in.x, in.y, m);
                }
                break;
            }
            case Kind::Leave: tk.mouseLeaveWindow(*w); break;
            case Kind::Close: tk.closeRequest(*w); break;
            case Kind::Moved: tk.windowMoved(*w, in.x, in.y); break;
            case Kind::Resized: resized(tk, *w, in.x, in.y); break;
            case Kind::Presented: {
                PageWindow& page = windows_[in.window];
                page.presenting = false;
                const Rectangle pending = page.pending;
                page.pending = Rectangle{};
                if (!pending.isEmpty()) present(*w, pending);
                break;
            }
            default: break;
        }
    }

    // The user dragged the frame's edge; the window takes the size as a
    // desktop window takes it from the window manager, lays itself out and
    // repaints. The canvas then gets the size the window really has, which
    // is also how a drag on a window that stopped being resizable, or a
    // size beyond reason, is taken back.
    void resized(Toolkit& tk, Window& w, int width, int height) {
        if (w.isResizableNative() && width > 0 && height > 0) {
            tk.windowResized(w, std::min(width, kMaxSide), std::min(height, kMaxSide));
        }
        moveResizeWindow(w);
    }

    void key(Toolkit& tk, Window& w, const PageInput& in, int mods) {
        const bool down = in.kind == PageInput::Kind::KeyDown;
        for (const KeyStroke& s : down ? keys_.keyDown(in.key, in.code, mods) : keys_.keyUp(in.key, in.code, mods)) {
            if (s.press) {
                tk.keyPress(w, s.key, s.modifiers);
            } else {
                tk.keyRelease(w, s.key, s.modifiers);
            }
        }
    }

    // The largest side a window takes from a drag on its grip: more than a
    // large screen, and a window of this size still fits in the program's
    // memory with its pixels, its paint buffers and a background scaled to it.
    static constexpr int kMaxSide = 2560;

    int nextId_ = 1;
    std::unordered_map<int, PageWindow> windows_;
    WebKeys keys_;
    std::deque<PageInput> own_;  // input the event thread gives itself
};

}  // namespace

std::unique_ptr<Backend> makeScreenBackend() { return std::make_unique<WebBackend>(); }

// Browser threads keep nothing of the display.
void releaseThreadDisplayState() {}

}  // namespace platform

// Called by the page on the browser thread; they only put the input into the
// inbox, and answer 0 when it is full: the page then keeps it and tries again.
extern "C" {

EMSCRIPTEN_KEEPALIVE int pelorin_web_pointer(int window, int kind, int x, int y, int button, int modifiers) {
    using Kind = platform::PageInput::Kind;
    static constexpr Kind kinds[] = {Kind::Move, Kind::Press, Kind::Release, Kind::Leave};
    if (kind < 0 || kind > 3) return 1;
    return platform::inbox().push(platform::pageInput(kinds[kind], window, x, y, button, modifiers)) ? 1 : 0;
}

// key and code are UTF-8 text that the page keeps (on its stack).
EMSCRIPTEN_KEEPALIVE int pelorin_web_key(int down, const char* key, const char* code, int modifiers) {
    platform::PageInput in = platform::pageInput(
        down != 0 ? platform::PageInput::Kind::KeyDown : platform::PageInput::Kind::KeyUp, 0, 0, 0, 0, modifiers);
    platform::copyKeyText(in.key, key);
    platform::copyKeyText(in.code, code);
    return platform::inbox().push(in) ? 1 : 0;
}

// kind 0: the close box; 1: the focus went to window (0: to no window of
// ours); 2: the window was dragged to x, y; 3: its edge was dragged to make
// it x wide and y high; 4: the page has drawn the pixels last sent; 5: the
// screen's pixel ratio is now x thousandths (window 0).
EMSCRIPTEN_KEEPALIVE int pelorin_web_window(int window, int kind, int x, int y) {
    using Kind = platform::PageInput::Kind;
    static constexpr Kind kinds[] = {Kind::Close, Kind::Focus, Kind::Moved, Kind::Resized, Kind::Presented,
                                     Kind::PixelRatio};
    if (kind < 0 || kind > 5) return 1;
    return platform::inbox().push(platform::pageInput(kinds[kind], window, x, y)) ? 1 : 0;
}

}  // extern "C"
