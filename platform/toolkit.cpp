#include "platform/toolkit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <utility>

#include "platform/threads.h"

namespace platform {

namespace {
std::atomic<Toolkit*> current{nullptr};
std::mutex windowsLock;

// How close in time and space two presses must be to count as one multiple click.
constexpr std::int64_t kMultiClickMillis = 400;
constexpr int kMultiClickSlop = 4;

// The part of a component that its ancestors let through, in window coordinates.
Rectangle visibleRect(Component* c) {
    Point o = c->locationInWindow();
    Rectangle r{o, c->size()};
    Point p = o;
    for (Component* k = c; k->getParent() != nullptr && k->asWindow() == nullptr; k = k->getParent()) {
        p = p.translated(-k->location().x, -k->location().y);
        Container* parent = k->getParent();
        r = r.intersected(Rectangle{parent->asWindow() != nullptr ? Point{0, 0} : p, parent->size()});
    }
    return r;
}

bool isSelfOrAncestor(const Component* maybeAncestor, const Component* c) {
    for (; c != nullptr; c = c->getParent()) {
        if (c == maybeAncestor) return true;
    }
    return false;
}
}  // namespace

Toolkit::Toolkit(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), eventThread_(std::this_thread::get_id()) {
    const double scale = backend_->initialScale();
    scale_ = scale >= 1.0 && scale <= 4.0 ? scale : 1.0;
}

Toolkit::~Toolkit() = default;

bool Toolkit::start(Display display) {
    if (current.load() != nullptr) return true;
    return start(display == Display::Screen ? makeScreenBackend() : makeHeadlessBackend());
}

bool Toolkit::start(std::unique_ptr<Backend> backend) {
    if (current.load() != nullptr) return true;
    if (!backend) return false;
    current.store(new Toolkit(std::move(backend)));
    return true;
}

void Toolkit::stop() {
    // A loader or worker thread may still hold the pointer it read a moment
    // ago, so a stopped toolkit is kept, not destroyed. Only tests stop and
    // start toolkits; the program runs one for its whole life.
    static auto* retired = new std::vector<std::unique_ptr<Toolkit>>();
    if (Toolkit* tk = current.exchange(nullptr)) retired->emplace_back(tk);
}

bool Toolkit::isRunning() { return current.load(std::memory_order_acquire) != nullptr; }

Toolkit& Toolkit::get() { return *current.load(std::memory_order_acquire); }

bool Toolkit::isEventThread() {
    Toolkit* tk = current.load(std::memory_order_acquire);
    return tk != nullptr && tk->eventThread_ == std::this_thread::get_id();
}

void Toolkit::invokeLater(std::function<void()> task) {
    Toolkit* tk = current.load(std::memory_order_acquire);
    if (tk == nullptr) return;  // no event thread: there is nobody to run it for
    {
        std::lock_guard<std::mutex> lock(tk->queueLock_);
        tk->tasks_.push_back(std::move(task));
    }
    tk->wake();
}

void Toolkit::invokeAndWait(std::function<void()> task) {
    if (!isRunning() || isEventThread()) {
        task();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    invokeLater([task = std::move(task), done] {
        task();
        done->set_value();
    });
    finished.wait();
}

void Toolkit::wake() { backend_->wake(); }

bool Toolkit::runTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        // Nothing a task throws may stop the event thread.
        try {
            task();
        } catch (...) {
            reportFailure("a task of the event thread failed");
        }
    }
    return !batch.empty();
}

bool Toolkit::dispatchPending() {
    bool did = runTasks();
    did = backend_->pollInput(*this) || did;
    validateWindows();
    // The handlers that showed, hid or moved components have returned and the
    // layout is done: a still pointer is now over what the user sees.
    did = settlePointers() || did;
    paintPending();
    return did;
}

void Toolkit::flush() {
    // Bounded, so that a component that asks for work on every pass cannot
    // keep the caller here for ever.
    for (int i = 0; i < 1000 && dispatchPending(); ++i) {
    }
}

void Toolkit::run() {
    runUntil([] { return false; });
}

void Toolkit::quit() {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        quit_ = true;
    }
    wake();
}

bool Toolkit::runUntil(const std::function<bool()>& done, std::int64_t timeoutMillis) {
    // The timeout is real time, not the program's clock: a test that stops
    // or steps that clock must still see its wait end.
    auto steadyMillis = [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
    std::int64_t deadline = timeoutMillis >= 0 ? steadyMillis() + timeoutMillis : -1;
    for (;;) {
        if (done()) return true;
        {
            std::lock_guard<std::mutex> lock(queueLock_);
            if (quit_) return false;
        }
        bool did = true;
        try {
            did = dispatchPending();
        } catch (...) {
            // Input, layout and painting run here; whatever fails among them
            // (a window's pixels that do not fit in memory, say) is given up
            // and the loop goes on, as a handler's failure is.
            reportFailure("the event loop");
        }
        if (done()) return true;
        int wait = 50;
        if (deadline >= 0) {
            std::int64_t left = deadline - steadyMillis();
            if (left <= 0) return done();
            wait = int(std::min<std::int64_t>(left, wait));
        }
        if (did) continue;
        backend_->waitInput(wait);
    }
}

// --- windows ---------------------------------------------------------------

void Toolkit::windowCreated(Window* w) {
    std::lock_guard<std::mutex> lock(windowsLock);
    windows_.push_back(w);
}

void Toolkit::windowDestroyed(Window* w) {
    {
        std::lock_guard<std::mutex> lock(windowsLock);
        windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
    }
    if (active_ == w) {
        active_ = nullptr;
        if (focusHandedTo_ == nullptr) focusOutside_ = true;
    }
    if (focusHandedTo_ == w) focusHandedTo_ = nullptr;
    modal_.erase(std::remove(modal_.begin(), modal_.end(), w), modal_.end());
}

void Toolkit::beginModal(Window& dialog) { modal_.push_back(&dialog); }

void Toolkit::endModal(Window& dialog) {
    modal_.erase(std::remove(modal_.begin(), modal_.end(), &dialog), modal_.end());
}

void Toolkit::raiseNewestModal() {
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
        if ((*it)->isVisible()) {
            raise(**it, true);
            return;
        }
    }
}

bool Toolkit::isBlockedByModal(Window& w) {
    // Only the newest visible modal dialog takes input; pressing elsewhere
    // brings it back to the front, as users expect.
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
        if ((*it)->isVisible()) return *it != &w;
    }
    return false;
}

void Toolkit::windowShown(Window& w) {
    if (w.peer_ == 0) backend_->createWindow(w);
    windowChanged(w);
    backend_->showWindow(w);
    requestRepaint(&w, Rectangle{0, 0, w.getWidth(), w.getHeight()});
}

void Toolkit::windowHidden(Window& w) {
    componentHidden(&w);
    // The pointer cannot be over a window that is off the screen; whatever
    // it was over hears so at the next settling.
    w.pointerInside_ = false;
    if (w.peer_ != 0) backend_->hideWindow(w);
    if (focusHandedTo_ == &w) focusHandedTo_ = nullptr;
    if (active_ == &w) {
        // A dialog that had the focus hands it back to its owner, as window
        // managers do, so that the keyboard goes on working without a click.
        // Any other window leaves the focus to the system, which may give it
        // to another program.
        auto* dialog = dynamic_cast<Dialog*>(&w);
        Frame* owner = dialog != nullptr ? dialog->getOwner() : nullptr;
        if (owner != nullptr && !owner->isVisible()) owner = nullptr;
        if (owner == nullptr && focusHandedTo_ == nullptr) focusOutside_ = true;
        loseFocus(w);
        if (owner != nullptr) raise(*owner, true);
    }
}

void Toolkit::windowDisposed(Window& w) {
    if (w.peer_ != 0) backend_->destroyWindow(w);
    w.peer_ = 0;
}

void Toolkit::windowChanged(Window& w) {
    if (w.peer_ == 0) return;
    std::shared_ptr<const Surface> icon;
    std::shared_ptr<Image> img = w.nativeIcon();
    if (img && (img->status() & ImageObserver::ALLBITS) != 0) icon = img->pixels();
    backend_->updateWindow(w, w.nativeTitle(), w.nativeResizable(), icon.get());
    backend_->moveResizeWindow(w);
}

void Toolkit::raise(Window& w, bool takeFocus) {
    if (w.peer_ == 0) return;
    // Set first: the display may report the focus before it returns.
    if (takeFocus && active_ != &w) focusHandedTo_ = &w;
    backend_->raiseWindow(w, takeFocus);
}

void Toolkit::activate(Window& w) {
    if (active_ == &w) return;
    // A key held while the focus passes between our own windows stays
    // held, so that its repeats stay repeats (Escape held on a dialog closes
    // it and does nothing more). Coming back from elsewhere, the keys held
    // when it left were released there: their next press is a press.
    if (focusOutside_) keysDown_.clear();
    focusOutside_ = false;
    focusHandedTo_ = nullptr;
    // A window behind a modal dialog does not take the focus: the dialog
    // comes back to the front and takes it, however the window was brought
    // forward (a press on it, a drag of its title bar).
    if (isBlockedByModal(w)) {
        raiseNewestModal();
        return;
    }
    if (active_ != nullptr) loseFocus(*active_);
    active_ = &w;
    w.active_ = true;
    Event e(&w, currentTimeMillis(), Event::GOT_FOCUS, 0, 0, 0, 0);
    deliverEvent(&w, e);
}

void Toolkit::deactivate(Window& w) {
    if (!w.active_) return;
    // Unless the program is handing the focus to another of its windows,
    // the display took it for another program.
    if (focusHandedTo_ == nullptr) focusOutside_ = true;
    loseFocus(w);
}

void Toolkit::loseFocus(Window& w) {
    if (!w.active_) return;
    w.active_ = false;
    if (active_ == &w) active_ = nullptr;
    Event e(&w, currentTimeMillis(), Event::LOST_FOCUS, 0, 0, 0, 0);
    deliverEvent(&w, e);
}

void Toolkit::windowResized(Window& w, int width, int height) {
    if (w.getWidth() == width && w.getHeight() == height) return;
    w.Container::reshape(w.getX(), w.getY(), width, height);
    w.ensureSurfaceSize();
    requestRepaint(&w, Rectangle{0, 0, width, height});
}

void Toolkit::windowMoved(Window& w, int x, int y) {
    w.Container::reshape(x, y, w.getWidth(), w.getHeight());
}

void Toolkit::exposed(Window& w) {
    present(w, Rectangle{0, 0, w.getWidth(), w.getHeight()});
}

std::optional<double> parseScale(std::string_view text) {
    // Digits with at most one point, nothing else: no signs, exponents,
    // blanks or words, which strtod would take or half take.
    if (text.empty() || text.size() > 16) return std::nullopt;
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    if (points > 1 || text == ".") return std::nullopt;
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!(value >= 1.0 && value <= 4.0)) return std::nullopt;
    return value;
}

void Toolkit::setScale(double scale) {
    scale = scale >= 1.0 && scale <= 4.0 ? scale : 1.0;
    if (scale == scale_) return;
    scale_ = scale;
    std::vector<Window*> all;
    {
        std::lock_guard<std::mutex> lock(windowsLock);
        all = windows_;
    }
    for (Window* w : all) {
        if (w->peer_ != 0) backend_->moveResizeWindow(*w);
        if (!w->isVisible()) continue;
        w->ensureSurfaceSize();
        requestRepaint(w, Rectangle{0, 0, w->getWidth(), w->getHeight()});
    }
}

void Toolkit::present(Window& w, const Rectangle& area) {
    if (!w.isVisible()) return;
    Rectangle r = area.intersected(w.surface_->logicalBounds());
    if (r.isEmpty()) return;
    backend_->present(w, r);
    if (presentHook_) {
        const Surface* shown = backend_->shownPixels(w);
        presentHook_(w, shown != nullptr ? *shown : *w.surface_);
    }
}

const Surface* Toolkit::screenPixels(const Window& w) const { return backend_->shownPixels(w); }

void Toolkit::setPresentHook(std::function<void(const Window&, const Surface&)> hook) {
    presentHook_ = std::move(hook);
}

// --- components --------------------------------------------------------------

void Toolkit::componentGone(Component* c) {
    // Only components on the screen can be referred to below, and those are
    // destroyed on the event thread.
    if (!isEventThread()) return;
    repaints_.forget(c);
    for (RepaintList* pass : paintPasses_) pass->forget(c);
    std::vector<Window*> all;
    {
        std::lock_guard<std::mutex> lock(windowsLock);
        all = windows_;
    }
    for (Window* w : all) {
        if (w->focusOwner_ == c) w->focusOwner_ = nullptr;
        if (w->pressed_ == c) w->pressed_ = nullptr;
        if (w->pointerOver_ == c) {
            // Nothing is delivered to it any more; what it uncovers is found later.
            w->pointerOver_ = nullptr;
            pointerMayHaveChanged(*w);
        }
    }
}

void Toolkit::componentHidden(Component* c) {
    if (!isEventThread()) return;
    Window* w = c->getWindow();
    if (w == nullptr) return;
    // A hidden component no longer holds the mouse: the grab ends with it.
    if (w->pressed_ != nullptr && isSelfOrAncestor(c, w->pressed_)) w->pressed_ = nullptr;
    // The component under the pointer keeps its place in pointerOver_ until
    // the pointer is settled again: screens are switched by showing one and
    // hiding the other inside a single handler, and only once that handler
    // has returned is it known what is under the pointer. Then the hidden
    // component gets its exit and the one now beneath its enter.
    pointerMayHaveChanged(*w);
    Component* owner = w->focusOwner_;
    if (owner != nullptr && isSelfOrAncestor(c, owner)) {
        w->focusOwner_ = nullptr;
        Event e(owner, currentTimeMillis(), Event::LOST_FOCUS, 0, 0, 0, 0);
        deliverEvent(owner, e);
    }
}

void Toolkit::componentShown(Component* c) {
    if (!isEventThread() || c->asWindow() != nullptr || !c->isShowing()) return;
    if (Window* w = c->getWindow()) pointerMayHaveChanged(*w);
}

void Toolkit::componentMoved(Component* c) { componentShown(c); }

void Toolkit::pointerMayHaveChanged(Window& w) {
    if (!w.pointerInside_ && w.pointerOver_ == nullptr) return;
    w.pointerStale_ = true;
    pointerStale_ = true;
}

bool Toolkit::isWindowAlive(const Window* w) {
    std::lock_guard<std::mutex> lock(windowsLock);
    return std::find(windows_.begin(), windows_.end(), w) != windows_.end();
}

bool Toolkit::settlePointers() {
    if (!pointerStale_) return false;
    pointerStale_ = false;
    std::vector<Window*> all;
    {
        std::lock_guard<std::mutex> lock(windowsLock);
        all = windows_;
    }
    bool sent = false;
    for (Window* w : all) {
        // A handler called below may have destroyed a later window.
        if (!isWindowAlive(w) || !w->pointerStale_) continue;
        if (!w->isVisible() || !w->pointerInside_) {
            w->pointerStale_ = false;
            if (Component* old = std::exchange(w->pointerOver_, nullptr)) {
                deliverMouse(*w, old, Event::MOUSE_EXIT, -1, -1, 0);
                sent = true;
            }
            continue;
        }
        // While a button is down the pressed component has the mouse and the
        // release settles the pointer; a window behind a modal dialog takes
        // no input until the dialog has gone.
        if (w->pressed_ != nullptr || isBlockedByModal(*w)) {
            pointerStale_ = true;
            continue;
        }
        validateWindow(*w);
        Component* before = w->pointerOver_;
        updatePointer(*w, w->pointerAt_.x, w->pointerAt_.y, 0);
        sent = sent || w->pointerOver_ != before;
    }
    return sent;
}

void Toolkit::RepaintList::forget(const Component* c) {
    auto it = index.find(c);
    if (it == index.end()) return;
    entries[it->second].comp = nullptr;
    index.erase(it);
}

void Toolkit::requestRepaint(Component* c, const Rectangle& area) {
    if (!c->isShowing()) return;
    auto [it, added] = repaints_.index.try_emplace(c, repaints_.entries.size());
    if (!added) {
        PendingRepaint& p = repaints_.entries[it->second];
        p.area = p.area.united(area);
        return;
    }
    repaints_.entries.push_back({c, area});
    wake();
}

void Toolkit::requestFocus(Component* c) {
    if (Window* w = c->asWindow()) {
        w->requestFocusWindow();
        return;
    }
    // Focus moves after the event being handled, as on classic toolkits: the
    // component first finishes what it is doing, then hears of the focus.
    std::weak_ptr<ImageObserver::Link> alive = c->link();
    invokeLater([this, alive] {
        auto l = alive.lock();
        if (!l || l->target == nullptr) return;
        auto* comp = static_cast<Component*>(l->target);
        if (!comp->isShowing()) return;
        Window* w = comp->getWindow();
        if (w == nullptr || w->focusOwner_ == comp) return;
        Component* old = w->focusOwner_;
        w->focusOwner_ = comp;
        if (old != nullptr) {
            Event lost(old, currentTimeMillis(), Event::LOST_FOCUS, 0, 0, 0, 0);
            deliverEvent(old, lost);
        }
        if (l->target == nullptr || w->focusOwner_ != comp) return;
        Event got(comp, currentTimeMillis(), Event::GOT_FOCUS, 0, 0, 0, 0);
        deliverEvent(comp, got);
    });
}

// --- painting ------------------------------------------------------------------

void Toolkit::validateWindow(Window& w) {
    if (!w.isVisible()) return;
    w.ensureSurfaceSize();
    if (!w.isValid()) {
        w.validate();
        requestRepaint(&w, Rectangle{0, 0, w.getWidth(), w.getHeight()});
    }
}

void Toolkit::validateWindows() {
    std::vector<Window*> all;
    {
        std::lock_guard<std::mutex> lock(windowsLock);
        all = windows_;
    }
    for (Window* w : all) validateWindow(*w);
}

void Toolkit::paintPending() {
    if (repaints_.entries.empty()) return;
    // Requests made while painting wait for the next pass.
    RepaintList pass = std::move(repaints_);
    repaints_ = RepaintList{};
    paintPasses_.push_back(&pass);
    struct Done {
        std::vector<RepaintList*>& passes;
        ~Done() { passes.pop_back(); }
    } done{paintPasses_};
    std::vector<std::pair<Window*, Rectangle>> damage;
    for (std::size_t i = 0; i < pass.entries.size(); ++i) {
        // An earlier paint in this pass may have destroyed or hidden it.
        Component* c = pass.entries[i].comp;
        if (c == nullptr || !c->isShowing()) continue;
        const PendingRepaint p = pass.entries[i];
        Window* w = c->getWindow();
        if (w == nullptr) continue;
        Rectangle r = p.area.translated(c->locationInWindow()).intersected(visibleRect(c));
        if (r.isEmpty()) continue;
        paintArea(*w, c, r);
        auto it = std::find_if(damage.begin(), damage.end(), [w](const auto& d) { return d.first == w; });
        if (it == damage.end()) {
            damage.emplace_back(w, r);
        } else {
            it->second = it->second.united(r);
        }
    }
    for (auto& [w, r] : damage) present(*w, r);
}

void Toolkit::paintArea(Window& w, Component* c, const Rectangle& area) {
    Graphics g(w.surface_, c->locationInWindow(), area);
    paintTree(c, g, area);
    // Whatever lies above the component (siblings added before it, at every
    // level up to the window) is painted again over the same area.
    for (Component* k = c; k != &w && k->getParent() != nullptr; k = k->getParent()) {
        Container* parent = k->getParent();
        int index = -1;
        for (int i = 0; i < parent->countComponents(); ++i) {
            if (parent->getComponent(i) == k) index = i;
        }
        for (int i = index - 1; i >= 0; --i) {
            Component* sib = parent->getComponent(i);
            if (sib == nullptr || !sib->isVisible()) continue;
            Rectangle r = visibleRect(sib).intersected(area);
            if (r.isEmpty()) continue;
            Graphics gs(w.surface_, sib->locationInWindow(), r);
            paintTree(sib, gs, r);
        }
    }
}

namespace {
// Whether a visible opaque child hides the whole clip of the context.
bool hiddenByOpaqueChild(Container* cc, const Graphics& g) {
    Rectangle clip = g.getClipRect();
    for (int i = 0; i < cc->countComponents(); ++i) {
        Component* child = cc->getComponent(i);
        if (child != nullptr && child->isVisible() && child->isOpaque() &&
            child->bounds().intersected(clip) == clip) {
            return true;
        }
    }
    return false;
}

// For each child, whether an opaque sibling above it (earlier in the list)
// covers all of it that lies within clip, so that painting it would change
// nothing on the screen. A lesson can stack thousands of glyph canvases on one
// spot. Only the few largest opaque siblings seen so far are compared, which
// keeps this linear and finds every cover that matters in practice.
std::vector<bool> coveredChildren(Container* cc, const Rectangle& clip) {
    const int n = cc->countComponents();
    std::vector<bool> covered(std::size_t(std::max(n, 0)), false);
    constexpr int kCovers = 4;
    std::array<Rectangle, kCovers> covers{};
    int held = 0;
    auto area = [](const Rectangle& r) { return std::int64_t(r.width) * r.height; };
    for (int i = 0; i < n; ++i) {
        Component* child = cc->getComponent(i);
        if (child == nullptr || !child->isVisible()) continue;
        const Rectangle within = child->bounds().intersected(clip);
        if (within.isEmpty()) continue;
        for (int k = 0; k < held; ++k) {
            if (covers[k].intersected(within) == within) {
                covered[std::size_t(i)] = true;
                break;
            }
        }
        if (!child->isOpaque()) continue;
        if (held < kCovers) {
            covers[held++] = within;
            continue;
        }
        auto smallest = std::min_element(covers.begin(), covers.end(),
                                         [&](const Rectangle& a, const Rectangle& b) { return area(a) < area(b); });
        if (area(within) > area(*smallest)) *smallest = within;
    }
    return covered;
}
}  // namespace

void Toolkit::paintTree(Component* c, Graphics& g, const Rectangle& areaInWindow) {
    Container* cc = c->asContainer();
    if (cc == nullptr || !hiddenByOpaqueChild(cc, g)) {
        Graphics::StateSaver saved(g);
        g.setColor(c->getForeground());
        g.setFont(c->getFont());
        try {
            c->update(g);
        } catch (...) {
            reportFailure("painting failed");
        }
    }
    if (cc == nullptr) return;
    const std::vector<bool> covered = coveredChildren(cc, g.getClipRect());
    // The last child is at the bottom, so it is painted first.
    for (int i = cc->countComponents() - 1; i >= 0; --i) {
        Component* child = cc->getComponent(i);
        if (child == nullptr || !child->isVisible()) continue;
        if (std::size_t(i) < covered.size() && covered[std::size_t(i)]) continue;
        Graphics::StateSaver saved(g);
        g.translate(child->location().x, child->location().y);
        g.clipRect(0, 0, child->getWidth(), child->getHeight());
        if (g.getClipRect().isEmpty()) continue;
        paintTree(child, g, areaInWindow);
    }
}

// --- input ------------------------------------------------------------------------

void Toolkit::deliverEvent(Component* c, Event& e) {
    while (c != nullptr) {
        std::shared_ptr<ImageObserver::Link> alive = c->link();
        bool handled = false;
        try {
            handled = c->handleEvent(e);
        } catch (...) {
            reportFailure("an event handler failed");
            handled = true;
        }
        if (handled || alive->target == nullptr || c->asWindow() != nullptr) return;
        e.translate(c->location().x, c->location().y);
        c = c->getParent();
    }
}

void Toolkit::deliverMouse(Window&, Component* c, int id, int x, int y, int modifiers) {
    if (c == nullptr) return;
    Point o = c->locationInWindow();
    Event e(c, currentTimeMillis(), id, x - o.x, y - o.y, 0, modifiers);
    e.clickCount = 1;
    deliverEvent(c, e);
}

void Toolkit::updatePointer(Window& w, int x, int y, int modifiers) {
    w.pointerAt_ = {x, y};
    w.pointerInside_ = true;
    // Cleared before the crossings go out, so that a change their handlers
    // make is looked at again.
    w.pointerStale_ = false;
    Component* now = w.getComponentAt(x, y);
    if (now == w.pointerOver_) return;
    Component* old = w.pointerOver_;
    w.pointerOver_ = now;
    if (old != nullptr) {
        std::shared_ptr<ImageObserver::Link> nowAlive = now != nullptr ? now->link() : nullptr;
        deliverMouse(w, old, Event::MOUSE_EXIT, x, y, modifiers);
        if (nowAlive && nowAlive->target == nullptr) return;
    }
    if (now != nullptr && w.pointerOver_ == now) deliverMouse(w, now, Event::MOUSE_ENTER, x, y, modifiers);
}

void Toolkit::mouseMove(Window& w, int x, int y, int modifiers) {
    // Changes made since the last input are settled first, in their order.
    if (settlePointers() && !isWindowAlive(&w)) return;
    if (!w.isVisible() || isBlockedByModal(w)) return;
    if (Component* grab = w.pressed_) {
        w.pointerAt_ = {x, y};
        w.pointerInside_ = true;
        // While a button is down the pressed component has the mouse: it
        // alone hears of leaving and coming back, and gets the drags.
        bool inside = visibleRect(grab).contains(x, y);
        if (inside != w.pressedInside_) {
            w.pressedInside_ = inside;
            w.pointerOver_ = inside ? grab : nullptr;
            deliverMouse(w, grab, inside ? Event::MOUSE_ENTER : Event::MOUSE_EXIT, x, y, modifiers);
        }
        if (w.pressed_ != nullptr) deliverMouse(w, w.pressed_, Event::MOUSE_DRAG, x, y, modifiers);
        return;
    }
    updatePointer(w, x, y, modifiers);
    if (Component* c = w.getComponentAt(x, y); c != nullptr && c->isEnabled()) {
        deliverMouse(w, c, Event::MOUSE_MOVE, x, y, modifiers);
    }
}

void Toolkit::mousePress(Window& w, int x, int y, int modifiers) {
    if (settlePointers() && !isWindowAlive(&w)) return;
    if (!w.isVisible()) return;
    if (isBlockedByModal(w)) {
        raiseNewestModal();
        return;
    }
    updatePointer(w, x, y, modifiers);
    Component* c = w.getComponentAt(x, y);
    if (c == nullptr || !c->isEnabled()) return;
    std::int64_t now = currentTimeMillis();
    bool near = std::abs(x - lastClickPos_.x) <= kMultiClickSlop && std::abs(y - lastClickPos_.y) <= kMultiClickSlop;
    clickCount_ = (near && now - lastClickWhen_ <= kMultiClickMillis) ? clickCount_ + 1 : 1;
    lastClickWhen_ = now;
    lastClickPos_ = {x, y};
    w.pressed_ = c;
    w.pressedInside_ = true;
    Point o = c->locationInWindow();
    Event e(c, now, Event::MOUSE_DOWN, x - o.x, y - o.y, 0, modifiers);
    e.clickCount = clickCount_;
    deliverEvent(c, e);
}

void Toolkit::mouseRelease(Window& w, int x, int y, int modifiers) {
    if (settlePointers() && !isWindowAlive(&w)) return;
    if (!w.isVisible() || (isBlockedByModal(w) && w.pressed_ == nullptr)) return;
    Component* c = w.pressed_;
    w.pressed_ = nullptr;
    if (c == nullptr) {
        c = w.getComponentAt(x, y);
        if (c == nullptr || !c->isEnabled()) return;
    }
    Point o = c->locationInWindow();
    Event e(c, currentTimeMillis(), Event::MOUSE_UP, x - o.x, y - o.y, 0, modifiers);
    e.clickCount = clickCount_;
    deliverEvent(c, e);
    // Crossings that the grab held back are reported now.
    if (w.isVisible()) updatePointer(w, x, y, modifiers);
}

void Toolkit::mouseLeaveWindow(Window& w) {
    if (w.pressed_ != nullptr) return;  // the grab ends with the release
    w.pointerInside_ = false;
    w.pointerStale_ = false;
    if (Component* old = w.pointerOver_) {
        w.pointerOver_ = nullptr;
        deliverMouse(w, old, Event::MOUSE_EXIT, -1, -1, 0);
    }
}

bool Toolkit::isActionKey(int key) { return key >= 1000; }

void Toolkit::keyPress(Window& w, int key, int modifiers) {
    // Every system repeats a held key as further presses without a release.
    // Counted before anything can drop the press, so that a repeat stays one
    // whichever window hears it.
    const bool repeat = std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
    if (!repeat) keysDown_.push_back(key);
    if (settlePointers() && !isWindowAlive(&w)) return;
    if (!w.isVisible() || isBlockedByModal(w)) return;
    Component* target = w.focusOwner_ != nullptr ? w.focusOwner_ : &w;
    Event e(target, currentTimeMillis(), isActionKey(key) ? Event::KEY_ACTION : Event::KEY_PRESS, 0, 0, key, modifiers);
    e.repeat = repeat;
    deliverEvent(target, e);
}

void Toolkit::keyRelease(Window& w, int key, int modifiers) {
    std::erase(keysDown_, key);
    if (settlePointers() && !isWindowAlive(&w)) return;
    if (!w.isVisible() || isBlockedByModal(w)) return;
    Component* target = w.focusOwner_ != nullptr ? w.focusOwner_ : &w;
    Event e(target, currentTimeMillis(), isActionKey(key) ? Event::KEY_ACTION_RELEASE : Event::KEY_RELEASE, 0, 0, key,
            modifiers);
    deliverEvent(target, e);
}

void Toolkit::closeRequest(Window& w) {
    if (isBlockedByModal(w)) return;
    Event e(&w, currentTimeMillis(), Event::WINDOW_DESTROY, 0, 0, 0, 0);
    deliverEvent(&w, e);
}

}  // namespace platform
