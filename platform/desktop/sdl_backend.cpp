// The display backend over SDL2: one SDL window per top-level window, the
// window's pixels copied to the SDL window surface, SDL input turned into
// the toolkit's pointer and key calls.
//
// At a scale above 1 (PELORIN_SCALE for a high-density screen) an SDL window
// and its place on the screen are in device pixels, the toolkit's logical
// ones times the scale, and pointer input is divided back.
//
// Implements: Backend over SDL2, makeScreenBackend, releaseThreadDisplayState.
// Leaves out: a scale that changes while the program runs: it starts at
// scale_env.cpp's.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/desktop/scale_env.h"
#include "platform/desktop/sdl_keys.h"
#include "platform/toolkit.h"

namespace platform {

namespace {

int modifiersNow() {
    SDL_Keymod m = SDL_GetModState();
    int mods = 0;
    if ((m & KMOD_SHIFT) != 0) mods |= Event::SHIFT_MASK;
    if ((m & KMOD_CTRL) != 0) mods |= Event::CTRL_MASK;
    if ((m & KMOD_GUI) != 0) mods |= Event::META_MASK;
    if ((m & KMOD_ALT) != 0) mods |= Event::ALT_MASK;
    return mods;
}

class SdlBackend final : public Backend {
public:
    SdlBackend() : scale_(scaleFromEnvironment()) { wakeEvent_ = SDL_RegisterEvents(1); }

    double initialScale() const override { return scale_; }
    ~SdlBackend() override {
        for (auto& [id, win] : windows_) SDL_DestroyWindow(SDL_GetWindowFromID(id));
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void createWindow(Window& w) override {
        Uint32 flags = SDL_WINDOW_HIDDEN | (w.isResizableNative() ? SDL_WINDOW_RESIZABLE : 0);
        SDL_Window* sw = SDL_CreateWindow("", device(w.getX()), device(w.getY()), std::max(device(w.getWidth()), 1),
                                          std::max(device(w.getHeight()), 1), flags);
        if (sw == nullptr) return;
        Uint32 id = SDL_GetWindowID(sw);
        windows_[id] = &w;
        w.setPeer(id);
    }

    void destroyWindow(Window& w) override {
        // Another thread's wake-up is an X event sent to the window that has
        // the focus, and the X server may see it only after a destroy it
        // raced with: Xlib then ends the program over a BadWindow error. So
        // the window is hidden at once and destroyed once it has lost the
        // focus and a moment has passed.
        if (SDL_Window* sw = find(w)) {
            SDL_HideWindow(sw);
            dying_.push_back({SDL_GetWindowID(sw), SDL_GetTicks64() + kDestroyDelayMillis});
        }
        windows_.erase(Uint32(w.peer()));
        w.setPeer(0);
    }

    void showWindow(Window& w) override {
        if (SDL_Window* sw = find(w)) SDL_ShowWindow(sw);
    }
    void hideWindow(Window& w) override {
        if (SDL_Window* sw = find(w)) SDL_HideWindow(sw);
    }
    void raiseWindow(Window& w, bool takeFocus) override {
        SDL_Window* sw = find(w);
        if (sw == nullptr) return;
        SDL_RaiseWindow(sw);
        if (takeFocus) SDL_SetWindowInputFocus(sw);
    }

    void updateWindow(Window& w, const std::string& title, bool resizable, const Surface* icon) override {
        SDL_Window* sw = find(w);
        if (sw == nullptr) return;
        // Titles are 8-bit text shown as Latin-1; SDL wants UTF-8.
        std::string utf8;
        for (unsigned char c : title) {
            if (c < 0x80) {
                utf8 += char(c);
            } else {
                utf8 += char(0xC0 | (c >> 6));
                utf8 += char(0x80 | (c & 0x3F));
            }
        }
        SDL_SetWindowTitle(sw, utf8.c_str());
        SDL_SetWindowResizable(sw, resizable ? SDL_TRUE : SDL_FALSE);
        if (icon != nullptr && !icon->isEmpty()) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon->data()), icon->width(),
                                                                icon->height(), 32, icon->width() * 4,
                                                                SDL_PIXELFORMAT_ARGB8888);
            if (s != nullptr) {
                SDL_SetWindowIcon(sw, s);
                SDL_FreeSurface(s);
            }
        }
    }

    void moveResizeWindow(Window& w) override {
        SDL_Window* sw = find(w);
        if (sw == nullptr) return;
        int x, y, width, height;
        SDL_GetWindowPosition(sw, &x, &y);
        SDL_GetWindowSize(sw, &width, &height);
        const int wantX = device(w.getX()), wantY = device(w.getY());
        const int wantWidth = device(w.getWidth()), wantHeight = device(w.getHeight());
        if (x != wantX || y != wantY) SDL_SetWindowPosition(sw, wantX, wantY);
        if ((width != wantWidth || height != wantHeight) && wantWidth > 0 && wantHeight > 0) {
            SDL_SetWindowSize(sw, wantWidth, wantHeight);
        }
    }

    void present(Window& w, const Rectangle& area) override {
        SDL_Window* sw = find(w);
        if (sw == nullptr) return;
        SDL_Surface* screen = SDL_GetWindowSurface(sw);
        if (screen == nullptr) return;
        const Surface& src = w.pixels();
        Rectangle r = src.deviceRect(area).intersected(Rectangle{0, 0, screen->w, screen->h});
        if (r.isEmpty()) return;
        SDL_LockSurface(screen);
        SDL_ConvertPixels(r.width, r.height, SDL_PIXELFORMAT_ARGB8888, src.row(r.y) + r.x, src.width() * 4,
                          screen->format->format,
                          static_cast<std::uint8_t*>(screen->pixels) + std::size_t(r.y) * std::size_t(screen->pitch) +
                              std::size_t(r.x) * screen->format->BytesPerPixel,
                          screen->pitch);
        SDL_UnlockSurface(screen);
        SDL_Rect rect{r.x, r.y, r.width, r.height};
        SDL_UpdateWindowSurfaceRects(sw, &rect, 1);
    }

    bool pollInput(Toolkit& tk) override {
        buryDeadWindows();
        bool any = false;
        SDL_Event ev;
        // Bounded, so that a flood of motion cannot starve painting.
        for (int i = 0; i < 256 && SDL_PollEvent(&ev) != 0; ++i) {
            any = true;
            handle(tk, ev);
        }
        return any;
    }

    void waitInput(int timeoutMillis) override { SDL_WaitEventTimeout(nullptr, timeoutMillis); }

    void wake() override {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = wakeEvent_;
        SDL_PushEvent(&ev);
    }

private:
    static constexpr Uint64 kDestroyDelayMillis = 500;

    // Logical to device pixels and back, for sizes, places and the pointer.
    int device(int logical) const { return toDevice(logical, scale_); }
    int logical(int device) const { return scale_ == 1.0 ? device : int(std::floor(device / scale_)); }
    int logicalSize(int device) const { return scale_ == 1.0 ? device : int(std::lround(device / scale_)); }

    void buryDeadWindows() {
        const Uint64 now = SDL_GetTicks64();
        SDL_Window* focused = SDL_GetKeyboardFocus();
        std::erase_if(dying_, [&](const DyingWindow& d) {
            SDL_Window* sw = SDL_GetWindowFromID(d.id);
            if (sw == nullptr) return true;
            if (now < d.destroyAt || sw == focused) return false;
            SDL_DestroyWindow(sw);
            return true;
        });
    }

    SDL_Window* find(Window& w) const { return w.peer() == 0 ? nullptr : SDL_GetWindowFromID(Uint32(w.peer())); }
    Window* window(Uint32 id) const {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second;
    }

    void handle(Toolkit& tk, const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_WINDOWEVENT: {
                Window* w = window(ev.window.windowID);
                if (w == nullptr) return;
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: tk.closeRequest(*w); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: tk.activate(*w); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: tk.deactivate(*w); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        tk.windowResized(*w, logicalSize(ev.window.data1), logicalSize(ev.window.data2));
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        tk.windowMoved(*w, logicalSize(ev.window.data1), logicalSize(ev.window.data2));
                        break;
                    case SDL_WINDOWEVENT_EXPOSED: tk.exposed(*w); break;
                    case SDL_WINDOWEVENT_LEAVE: tk.mouseLeaveWindow(*w); break;
                    default: break;
                }
                return;
            }
            case SDL_MOUSEMOTION:
                if (Window* w = window(ev.motion.windowID)) {
                    tk.mouseMove(*w, logical(ev.motion.x), logical(ev.motion.y), modifiersNow());
                }
                return;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                Window* w = window(ev.button.windowID);
                if (w == nullptr) return;
                // As on classic toolkits, the other buttons arrive as modifier bits.
                int mods = modifiersNow();
                if (ev.button.button == SDL_BUTTON_RIGHT) mods |= Event::META_MASK;
                if (ev.button.button == SDL_BUTTON_MIDDLE) mods |= Event::ALT_MASK;
                if (ev.type == SDL_MOUSEBUTTONDOWN) {
                    tk.mousePress(*w, logical(ev.button.x), logical(ev.button.y), mods);
                } else {
                    tk.mouseRelease(*w, logical(ev.button.x), logical(ev.button.y), mods);
                }
                return;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Window* w = window(ev.key.windowID);
                if (w == nullptr) return;
                const int mods = modifiersNow();
                send(tk, *w, ev.type == SDL_KEYDOWN ? keys_.keyDown(ev.key, mods) : keys_.keyUp(ev.key, mods));
                return;
            }
            case SDL_TEXTINPUT: {
                Window* w = window(ev.text.windowID);
                if (w == nullptr) return;
                send(tk, *w, keys_.textInput(ev.text, modifiersNow()));
                return;
            }
            default: return;
        }
    }

    static void send(Toolkit& tk, Window& w, const KeyStrokes& strokes) {
        for (const KeyStroke& s : strokes) {
            if (s.press) {
                tk.keyPress(w, s.key, s.modifiers);
            } else {
                tk.keyRelease(w, s.key, s.modifiers);
            }
        }
    }

    double scale_;
    Uint32 wakeEvent_ = 0;
    std::unordered_map<Uint32, Window*> windows_;
    struct DyingWindow {
        Uint32 id;
        Uint64 destroyAt;
    };
    std::vector<DyingWindow> dying_;  // hidden, destroyed once that is safe
    SdlKeys keys_;
};

}  // namespace

std::unique_ptr<Backend> makeScreenBackend() {
    // Signals keep their usual meaning: Ctrl+C and kill end the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Keep the desktop compositor on; this is a tutor, not a game.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The toolkit draws in software and only copies finished pixels to the
    // window. Left to itself, SDL would put a GPU texture between them, and
    // where the GPU is emulated (llvmpipe, as under Xvfb) setting that up
    // costs about a second before the first window shows.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return nullptr;
    // With no display to reach, SDL falls back to drawing into memory, and
    // the tutor would run where nobody can see it, for good. Those drivers
    // count as a display only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_StartTextInput();
    return std::make_unique<SdlBackend>();
}

void releaseThreadDisplayState() {
    // SDL keeps per-thread error text for threads it did not create.
    SDL_TLSCleanup();
}

}  // namespace platform
