// Input dispatch, focus, window events and painting of the headless display.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/image.h"
#include "platform/threads.h"
#include "tests/platform/headless.h"
#include "tests/support/tempfolder.h"

namespace platform::testing {
namespace {

// A 200 x 100 window with a panel at (100, 0, 100, 100) holding a probe
// at (10, 10, 50, 50), and a second probe at (0, 0, 100, 100).
struct Scene {
    ProbeFrame frame;
    Probe* left;
    Panel* panel;
    Probe* inner;
    // The flag goes straight to the inner probe. The default suits tests that expect its events to
    // stop there, and the climbing test passes false so that the same events go on to the parent.
    explicit Scene(bool innerHandles = true) {
        frame.reshape(0, 0, 200, 100);
        left = frame.add(std::make_unique<Probe>("left"));
        left->reshape(0, 0, 100, 100);
        panel = frame.add(std::make_unique<Panel>());
        panel->reshape(100, 0, 100, 100);
        inner = panel->add(std::make_unique<Probe>("inner", innerHandles));
        inner->reshape(10, 10, 50, 50);
        frame.show();
        // Showing the window queues events such as the focus it gains. They are delivered here and
        // then dropped from the window's log, so a test can compare that whole log with exactly
        // what it caused itself.
        Toolkit::get().flush();
        frame.log.clear();
    }
};

using Dispatch = HeadlessTest;

TEST_F(Dispatch, CrossingsGiveExitThenEnter) {
    Scene s;
    tk().mouseMove(s.frame, 20, 20);
    tk().mouseMove(s.frame, 30, 20);
    // This one move crosses from the left probe into the inner one, so the exit lands in one log
    // and the enter in the other, followed by the move itself for the new component only.
    tk().mouseMove(s.frame, 120, 20);
    EXPECT_EQ(s.left->ids(), (std::vector<int>{Event::MOUSE_ENTER, Event::MOUSE_MOVE, Event::MOUSE_MOVE, Event::MOUSE_EXIT}));
    EXPECT_EQ(s.inner->ids(), (std::vector<int>{Event::MOUSE_ENTER, Event::MOUSE_MOVE}));
    // Positions are in the receiver's own coordinates, for the enter as well: window x 120 less
    // the panel's 100 and the probe's 10 gives 10, and y 20 less 0 and 10 gives 10.
    EXPECT_EQ(s.inner->log[0].x, 10);
    EXPECT_EQ(s.inner->log[0].y, 10);
    tk().mouseLeaveWindow(s.frame);
    EXPECT_EQ(s.inner->log.back().id, Event::MOUSE_EXIT);
}

TEST_F(Dispatch, PressedComponentKeepsDragAndReleaseAndAloneSeesCrossings) {
    Scene s;
    tk().mouseMove(s.frame, 20, 20);
    tk().mousePress(s.frame, 20, 20);
    tk().mouseMove(s.frame, 150, 30);  // over the inner probe, outside the pressed one
    tk().mouseMove(s.frame, 40, 30);   // back
    tk().mouseMove(s.frame, 150, 30);
    tk().mouseRelease(s.frame, 150, 30);
    // Each move across the border while the button is down gives the crossing first and the drag
    // second. The drags go on outside the probe, and the release at 150, 30 still ends here rather
    // than at the inner probe.
    EXPECT_EQ(s.left->ids(), (std::vector<int>{Event::MOUSE_ENTER, Event::MOUSE_MOVE, Event::MOUSE_DOWN, Event::MOUSE_EXIT, Event::MOUSE_DRAG,
                                               Event::MOUSE_ENTER, Event::MOUSE_DRAG, Event::MOUSE_EXIT, Event::MOUSE_DRAG,
                                               Event::MOUSE_UP}));
    const Event& up = s.left->log.back();
    EXPECT_EQ(up.target, s.left);
    // The pressed probe sits at the window's origin, so its coordinates equal the window's. An x
    // of 150 lies beyond its width of 100 and shows that positions are not clamped to the
    // component during a grab.
    EXPECT_EQ(up.x, 150);
    EXPECT_EQ(up.y, 30);
    // The component under the pointer hears of it only once the button is up.
    EXPECT_EQ(s.inner->ids(), (std::vector<int>{Event::MOUSE_ENTER}));
}

TEST_F(Dispatch, UnhandledEventsClimbToTheParentInItsCoordinates) {
    Scene s(/*innerHandles=*/false);
    struct Catcher : Panel {
        std::vector<Event> got;
        bool handleEvent(Event& e) override {
            got.push_back(e);
            return true;
        }
    };
    // Swap the panel for one that records.
    auto catcher = std::make_unique<Catcher>();
    // The plain pointer has to be taken before the unique_ptr is moved into the frame, because the
    // moved-from pointer is empty afterwards. The frame then owns the object and keeps it alive
    // for the checks.
    Catcher* c = catcher.get();
    // remove() hands ownership back, so keeping the result keeps the probe alive and s.inner valid
    // while it changes parents.
    auto inner = s.panel->remove(s.inner);
    c->add(std::move(inner));
    // The returned owner is dropped here, which destroys the old panel. From this line on s.panel
    // dangles and must not be used.
    s.frame.remove(s.panel);
    s.frame.add(std::move(catcher));
    c->reshape(100, 0, 100, 100);
    tk().flush();
    tk().mousePress(s.frame, 125, 35);
    // No move came before the press, so the dispatcher first reports that the pointer entered.
    // That is why the press sits at index 1 in both logs.
    ASSERT_EQ(s.inner->log.size(), 2u);  // enter, press
    ASSERT_EQ(c->got.size(), 2u);
    EXPECT_EQ(c->got[1].id, Event::MOUSE_DOWN);
    EXPECT_EQ(c->got[1].target, s.inner);
    // The climbing event keeps its target but is translated for each receiver: the catcher starts
    // at x 100, so window position 125, 35 becomes 25, 35 here, while for the probe inside it the
    // same point is 15, 25.
    EXPECT_EQ(c->got[1].x, 25);
    EXPECT_EQ(c->got[1].y, 35);
    // Handled events stop where they were handled.
    EXPECT_TRUE(s.frame.log.empty());
}

TEST_F(Dispatch, FocusMovesAfterTheEventWithLostBeforeGot) {
    Scene s;
    s.left->requestFocus();
    EXPECT_TRUE(s.left->log.empty()) << "focus arrives after the current event";
    tk().flush();
    EXPECT_EQ(s.left->ids(), (std::vector<int>{Event::GOT_FOCUS}));
    EXPECT_TRUE(s.left->hasFocus());

    std::vector<std::string> order;
    // Overrides the handler to note name and event id in a vector owned by the test, then passes
    // the event on so that the probe's own log and result stay as usual.
    struct Recorder : Probe {
        std::vector<std::string>* order;
        Recorder(std::string n, std::vector<std::string>* o) : Probe(std::move(n)), order(o) {}
        bool handleEvent(Event& e) override {
            order->push_back(name() + ":" + std::to_string(e.id));
            return Probe::handleEvent(e);
        }
    };
    auto* a = s.frame.add(std::make_unique<Recorder>("a", &order));
    a->reshape(0, 0, 1, 1);
    a->requestFocus();
    tk().flush();
    s.inner->requestFocus();
    tk().flush();
    EXPECT_EQ(order, (std::vector<std::string>{"a:1004", "a:1005"}));
    EXPECT_EQ(s.left->ids(), (std::vector<int>{Event::GOT_FOCUS, Event::LOST_FOCUS}));
    EXPECT_EQ(s.inner->ids(), (std::vector<int>{Event::GOT_FOCUS}));

    // Keys go to the focus owner; action keys are 403/404, characters 401/402.
    struct FixedClock : Clock {
        std::int64_t nowMillis() override { return 777; }
    };
    // The clock is replaced for the whole program, so it is put back with nullptr right after the
    // one key stroke that needs it. Otherwise later events and tests would go on reading 777.
    setClock(std::make_shared<FixedClock>());
    tk().keyType(s.frame, 'x');
    setClock(nullptr);
    EXPECT_EQ(s.inner->log[1].when, 777) << "time stamps come from the program's clock";
    tk().keyType(s.frame, Event::LEFT, Event::SHIFT_MASK);
    // One focus event, two for the character and two for the action key make five. The fatal form
    // of the check stops the test before the indexes up to 4 are read from a shorter log.
    ASSERT_EQ(s.inner->log.size(), 5u);
    EXPECT_EQ(s.inner->log[1].id, Event::KEY_PRESS);
    EXPECT_EQ(s.inner->log[1].key, 'x');
    EXPECT_EQ(s.inner->log[2].id, Event::KEY_RELEASE);
    EXPECT_EQ(s.inner->log[3].id, Event::KEY_ACTION);
    EXPECT_EQ(s.inner->log[3].key, Event::LEFT);
    EXPECT_TRUE(s.inner->log[3].shiftDown());
    EXPECT_EQ(s.inner->log[4].id, Event::KEY_ACTION_RELEASE);
}

TEST_F(Dispatch, HidingTheFocusOwnerTakesTheFocusAway) {
    Scene s;
    s.inner->requestFocus();
    tk().flush();
    // The panel is hidden, not the focus owner itself, so the loss has to reach down to
    // descendants. No flush follows, which means the lost event must be delivered by the time
    // hide() returns.
    s.panel->hide();
    EXPECT_EQ(s.inner->ids(), (std::vector<int>{Event::GOT_FOCUS, Event::LOST_FOCUS}));
    EXPECT_EQ(s.frame.getFocusOwner(), nullptr);
    // A hidden component cannot take the focus.
    s.inner->requestFocus();
    tk().flush();
    EXPECT_EQ(s.frame.getFocusOwner(), nullptr);
    // With no focus owner, keys reach the window itself.
    tk().keyType(s.frame, 'q');
    EXPECT_EQ(s.frame.ids(), (std::vector<int>{Event::KEY_PRESS, Event::KEY_RELEASE}));
}

TEST_F(Dispatch, WindowActivationAndCloseRequest) {
    ProbeFrame first("first"), second("second");
    first.reshape(0, 0, 50, 50);
    second.reshape(60, 0, 50, 50);
    first.show();
    tk().flush();
    EXPECT_EQ(first.ids(), (std::vector<int>{Event::GOT_FOCUS}));
    second.show();
    tk().flush();
    EXPECT_EQ(first.ids(), (std::vector<int>{Event::GOT_FOCUS, Event::LOST_FOCUS}));
    EXPECT_EQ(second.ids(), (std::vector<int>{Event::GOT_FOCUS}));
    EXPECT_EQ(first.log[1].target, &first);
    // Asking for the focus on a window that is already showing makes it the active one again, and
    // the other window stops being active without having been hidden.
    first.requestFocus();
    tk().flush();
    EXPECT_TRUE(first.isActive());
    EXPECT_FALSE(second.isActive());
    // The request arrives at the window it names, although the other window is the active one.
    tk().closeRequest(second);
    EXPECT_EQ(second.log.back().id, Event::WINDOW_DESTROY);
    EXPECT_EQ(second.log.back().target, &second);
}

// The headless display, except that the focus the program asks for may come
// later, as a desktop's window manager and the browser page give it: until
// settle() the windows asked for wait, and then the display reports the old
// window's loss before the new one's gain.
class FocusLater final : public Backend {
public:
    explicit FocusLater(bool later) : later_(later) {}

    void settle(Toolkit& tk) {
        for (Window* w : std::exchange(asked_, {})) {
            Window* old = tk.activeWindow();
            if (old != nullptr && old != w) tk.deactivate(*old);
            tk.activate(*w);
        }
    }

    void raiseWindow(Window& w, bool takeFocus) override {
        if (later_ && takeFocus) {
            asked_.push_back(&w);
        } else {
            display_->raiseWindow(w, takeFocus);
        }
    }
    void createWindow(Window& w) override { display_->createWindow(w); }
    void destroyWindow(Window& w) override { display_->destroyWindow(w); }
    void showWindow(Window& w) override { display_->showWindow(w); }
    void hideWindow(Window& w) override { display_->hideWindow(w); }
    void updateWindow(Window& w, const std::string& title, bool resizable, const Surface* icon) override {
        display_->updateWindow(w, title, resizable, icon);
    }
    void moveResizeWindow(Window& w) override { display_->moveResizeWindow(w); }
    void present(Window& w, const Rectangle& area) override { display_->present(w, area); }
    const Surface* shownPixels(const Window& w) const override { return display_->shownPixels(w); }
    bool pollInput(Toolkit& tk) override { return display_->pollInput(tk); }
    void waitInput(int timeoutMillis) override { display_->waitInput(timeoutMillis); }
    void wake() override { display_->wake(); }

private:
    std::unique_ptr<Backend> display_ = makeHeadlessBackend();
    bool later_;
    std::vector<Window*> asked_;
};

class ProbeDialog : public Dialog {
public:
    explicit ProbeDialog(Frame* owner) : Dialog(owner, "dialog", false) {}
    bool handleEvent(Event& e) override {
        log.push_back(e);
        return true;
    }
    std::vector<Event> log;
};

// A key held while the focus passes between the program's own windows stays
// held: its next press is a repeat, so Escape held on a dialog that it closes
// does not go on to act in the window behind. Once the focus was elsewhere
// (another program had it, or no window of ours was given it), the key was
// released there, and its next press is a press. Each way is tried with the
// focus given at once and given later.
TEST(HeldKeys, StayHeldWhileTheFocusPassesBetweenOurWindowsOnly) {
    struct Windows {
        ProbeFrame main{"main"};
        ProbeFrame other{"other"};
        ProbeDialog dialog{&main};
        FocusLater* display;
    };
    const struct {
        const char* how;
        bool dialogFirst;  // the key goes down on the dialog, else on the main window
        std::function<void(Toolkit&, Windows&)> move;
        bool stillHeld;
    } cases[] = {
        {"a dialog closing hands the focus to its owner", true,
         [](Toolkit& tk, Windows& w) {
             w.dialog.hide();
             w.display->settle(tk);
         },
         true},
        {"a dialog shown takes the focus", false,
         [](Toolkit& tk, Windows& w) {
             w.dialog.show();
             w.display->settle(tk);
         },
         true},
        {"another program takes the focus and gives it back", false,
         [](Toolkit& tk, Windows& w) {
             tk.deactivate(w.main);
             tk.activate(w.main);
         },
         false},
        {"the focus goes to another program, then the program shows a dialog", false,
         [](Toolkit& tk, Windows& w) {
             tk.deactivate(w.main);
             w.dialog.show();
             w.display->settle(tk);
         },
         false},
        {"a window hidden leaves the focus to the system, which gives it to another of ours", false,
         [](Toolkit& tk, Windows& w) {
             w.main.hide();
             w.display->settle(tk);
             tk.activate(w.other);
         },
         false},
    };
    for (const bool later : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.how) + (later ? ", the focus given later" : ", the focus given at once"));
            auto display = std::make_unique<FocusLater>(later);
            FocusLater* shown = display.get();
            ASSERT_TRUE(Toolkit::start(std::move(display)));
            Toolkit& tk = Toolkit::get();
            [&] {
                Windows w;
                w.display = shown;
                w.other.show();
                w.main.show();
                if (c.dialogFirst) w.dialog.show();
                shown->settle(tk);
                tk.flush();
                Window* first = tk.activeWindow();
                ASSERT_EQ(first, c.dialogFirst ? static_cast<Window*>(&w.dialog) : &w.main);
                tk.keyPress(*first, Event::ESCAPE);

                c.move(tk, w);
                tk.flush();
                Window* next = tk.activeWindow();
                ASSERT_NE(next, nullptr);
                const std::vector<Event>& log = next == &w.dialog ? w.dialog.log
                                                : next == &w.main ? w.main.log
                                                                  : w.other.log;
                tk.keyPress(*next, Event::ESCAPE);
                ASSERT_FALSE(log.empty());
                EXPECT_EQ(log.back().id, Event::KEY_PRESS);
                EXPECT_EQ(log.back().repeat, c.stillHeld);
                tk.keyRelease(*next, Event::ESCAPE);
                // Let go, the key's next press is a press wherever the focus is.
                tk.keyPress(*next, Event::ESCAPE);
                EXPECT_FALSE(log.back().repeat);
                tk.keyRelease(*next, Event::ESCAPE);
                tk.flush();
            }();
            Toolkit::stop();
        }
    }
}

TEST_F(Dispatch, ComponentRemovedWhileHandlingItsOwnEventIsSafe) {
    struct SelfRemover : Canvas {
        bool handleEvent(Event& e) override {
            // The owner returned by remove() is dropped at once, so the object is gone before the
            // handler returns. Nothing after this statement may touch a member, and the dispatcher
            // must not use the component again either.
            if (e.id == Event::MOUSE_DOWN) getParent()->remove(this);  // destroys this
            return false;
        }
    };
    ProbeFrame f;
    f.reshape(0, 0, 50, 50);
    auto* victim = f.add(std::make_unique<SelfRemover>());
    victim->reshape(0, 0, 10, 10);
    f.show();
    tk().flush();
    f.log.clear();
    tk().mousePress(f, 5, 5);
    // The press left no grab behind because its component is gone, so this reaches the window as a
    // plain move, not a drag, after an enter of its own.
    tk().mouseMove(f, 6, 6);
    tk().mouseRelease(f, 6, 6);
    tk().flush();
    EXPECT_EQ(f.countComponents(), 0);
    // The victim's unhandled enter climbed to the window; its press died
    // with it; afterwards the pointer is over the window itself.
    EXPECT_EQ(f.ids(), (std::vector<int>{Event::MOUSE_ENTER, Event::MOUSE_ENTER, Event::MOUSE_MOVE, Event::MOUSE_UP}));
    // The first entry is the victim's own enter that climbed, so its target is a component that no
    // longer exists. Only the targets of later entries are compared with the window.
    EXPECT_EQ(f.log[1].target, &f);
    EXPECT_EQ(f.log[3].target, &f);
}

// Components stacked under a pointer that stands at (20, 20) of a 100 x 100
// window: `cover` (0, 0, 40, 40, hidden at first) on top of `top`
// (0, 0, 50, 50) on top of `beneath` (0, 0, 100, 100). Each writes
// "name:id" of what it gets into one log, so that the order across them shows.
struct Stack {
    struct Recorder : Canvas {
        Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
        bool handleEvent(Event& e) override {
            log->push_back(name + ":" + std::to_string(e.id));
            return true;
        }
        std::string name;
        std::vector<std::string>* log;
    };
    // Declared before the frame, so it is built earlier and destroyed later. The recorders belong
    // to the frame and hold a pointer to this vector, which therefore stays valid for as long as
    // they can write to it.
    std::vector<std::string> log;
    ProbeFrame frame;
    Recorder* cover;
    Recorder* top;
    Recorder* beneath;
    Stack() {
        frame.reshape(0, 0, 100, 100);
        // The component added first lies on top, so the order of the three add() calls is the
        // stacking order the expectations depend on.
        cover = frame.add(std::make_unique<Recorder>("cover", &log));
        cover->reshape(0, 0, 40, 40);
        cover->hide();
        top = frame.add(std::make_unique<Recorder>("top", &log));
        top->reshape(0, 0, 50, 50);
        beneath = frame.add(std::make_unique<Recorder>("beneath", &log));
        beneath->reshape(0, 0, 100, 100);
        frame.show();
        Toolkit::get().flush();
        // Puts the pointer over `top` before a test begins. The enter and the move this causes are
        // cleared from the log, so the first crossing a test sees is one it brought about.
        Toolkit::get().mouseMove(frame, 20, 20);
        Toolkit::get().flush();
        log.clear();
    }
};

using PointerFollowsChanges = HeadlessTest;

// What is shown, hidden, moved or removed under a still pointer gives the
// crossings a move would, once the change is complete: a component hidden and
// another shown in the same handler (a screen switch) give one exit and one enter.
TEST_F(PointerFollowsChanges, ChangesUnderAStillPointerGiveExitThenEnter) {
    const struct {
        const char* change;
        // Makes the change and returns a component that must outlive it, or nullptr. Only the
        // "removed and kept" case returns one, which is what separates it from the case where the
        // removed component is destroyed on the spot.
        std::function<std::unique_ptr<Component>(Stack&)> make;
        std::vector<std::string> expected;
    } cases[] = {
        {"hidden", [](Stack& s) { s.top->hide(); return nullptr; }, {"top:505", "beneath:504"}},
        {"switched", [](Stack& s) { s.cover->show(); s.top->hide(); return nullptr; }, {"top:505", "cover:504"}},
        {"switched the other way", [](Stack& s) { s.top->hide(); s.cover->show(); return nullptr; },
         {"top:505", "cover:504"}},
        {"shown on top", [](Stack& s) { s.cover->show(); return nullptr; }, {"top:505", "cover:504"}},
        {"moved away", [](Stack& s) { s.top->move(60, 60); return nullptr; }, {"top:505", "beneath:504"}},
        {"removed and kept", [](Stack& s) { return s.frame.remove(s.top); }, {"top:505", "beneath:504"}},
        // A destroyed component hears nothing more.
        {"removed and destroyed", [](Stack& s) { s.frame.remove(s.top); return nullptr; }, {"beneath:504"}},
        {"hidden and shown again", [](Stack& s) { s.top->hide(); s.top->show(); return nullptr; }, {}},
        {"resized beneath", [](Stack& s) { s.beneath->resize(100, 90); return nullptr; }, {}},
    };
    for (const auto& c : cases) {
        Stack s;
        // Holding the result until the end of the round keeps a removed component alive through
        // the flush, so it can still receive its exit. In the destroyed case there is no such
        // owner and only the enter below it remains.
        std::unique_ptr<Component> kept = c.make(s);
        EXPECT_TRUE(s.log.empty()) << c.change << ": crossings wait until the change is complete";
        tk().flush();
        // The result depends on where the pointer was and where it ends up, not on the steps
        // between. Moving `top` to 60, 60 takes it off 20, 20 and exposes `beneath`, while hiding
        // and showing it again leaves the same component there and logs nothing.
        EXPECT_EQ(s.log, c.expected) << c.change;
    }
}

TEST_F(PointerFollowsChanges, TheEventLoopSettlesTheChangeBeforeTheNextInput) {
    Stack s;
    // A task switches, as a key's handler or a worker's hand-over would.
    Toolkit::invokeLater([&s] {
        s.top->hide();
        s.cover->show();
    });
    tk().dispatchPending();
    // The crossings come ahead of this move, and the move itself adds only cover:503. The pointer
    // stays within the 40 x 40 cover, so no second enter is due.
    tk().mouseMove(s.frame, 21, 21);
    EXPECT_EQ(s.log, (std::vector<std::string>{"top:505", "cover:504", "cover:503"}));

    // Injected input settles what changed before it, even without the loop.
    s.log.clear();
    s.top->show();
    s.cover->hide();
    // The key serves only as input that forces the settling. None of the recorders has the focus,
    // so the key events themselves do not show up in this log.
    tk().keyType(s.frame, 'k');
    EXPECT_EQ(s.log, (std::vector<std::string>{"cover:505", "top:504"}));

    // With the pointer out of the window nothing is under it.
    s.log.clear();
    // The exit is given here. The switch that follows changes what lies at the old position, but
    // with no pointer in the window it adds neither an exit nor an enter.
    tk().mouseLeaveWindow(s.frame);
    s.top->hide();
    s.cover->show();
    tk().flush();
    EXPECT_EQ(s.log, (std::vector<std::string>{"top:505"}));

    // A window that is hidden takes the pointer's crossing with it.
    s.log.clear();
    tk().mouseMove(s.frame, 20, 20);
    s.frame.hide();
    tk().flush();
    EXPECT_EQ(s.log, (std::vector<std::string>{"cover:504", "cover:503", "cover:505"}));
}

TEST_F(PointerFollowsChanges, APressedGrabHoldsTheCrossingsBackUntilTheRelease) {
    Stack s;
    tk().mousePress(s.frame, 20, 20);
    s.cover->show();
    tk().flush();
    tk().mouseMove(s.frame, 22, 22);
    EXPECT_EQ(s.log, (std::vector<std::string>{"top:501", "top:506"})) << "the pressed component keeps the mouse";
    // The release still belongs to `top`, although `cover` has been above it since before the
    // drag. Only after it do the withheld exit and enter come, in that order.
    tk().mouseRelease(s.frame, 22, 22);
    tk().flush();
    EXPECT_EQ(s.log, (std::vector<std::string>{"top:501", "top:506", "top:502", "top:505", "cover:504"}));

    // Hiding the pressed component ends the grab: it hears that the pointer
    // left, and the release goes to what is now under the pointer.
    s.log.clear();
    // The pointer already stands over `cover`, which heard its enter after the last release, so
    // this press comes without another one and the log starts with cover:501.
    tk().mousePress(s.frame, 22, 22);
    s.cover->hide();
    tk().flush();
    tk().mouseRelease(s.frame, 22, 22);
    EXPECT_EQ(s.log, (std::vector<std::string>{"cover:501", "cover:505", "top:504", "top:502"}));
}

using Painting = HeadlessTest;

TEST_F(Painting, RepaintsAreMergedAndServedThroughUpdate) {
    Scene s;
    // The scene has been painted once already, so the test counts from the present value instead
    // of from zero.
    int before = s.inner->updates;
    s.inner->repaint(0, 0, 5, 5);
    s.inner->repaint(20, 20, 5, 5);
    s.inner->repaint();
    EXPECT_EQ(s.inner->updates, before);
    tk().flush();
    EXPECT_EQ(s.inner->updates, before + 1);
    // The three requests become one update whose clip covers them all. The last one asks for the
    // whole 50 x 50 probe and so swallows the two small ones. The clip is in the probe's own
    // coordinates.
    EXPECT_EQ(s.inner->lastClip, (Rectangle{0, 0, 50, 50}));

    s.inner->repaint(20, 20, 5, 5);
    tk().flush();
    // Served areas are forgotten: the clip is just the new 5 x 5 request, not joined with the full
    // repaint before it.
    EXPECT_EQ(s.inner->lastClip, (Rectangle{20, 20, 5, 5}));
}

TEST_F(Painting, FirstChildIsOnTopAndContainersPaintBeneathTheirChildren) {
    ProbeFrame f;
    f.reshape(0, 0, 40, 40);
    f.setBackground(Color::white);
    auto* top = f.add(std::make_unique<Probe>("top"));
    auto* bottom = f.add(std::make_unique<Probe>("bottom"));
    top->fill = Color::red;
    bottom->fill = Color::blue;
    top->reshape(0, 0, 20, 20);
    bottom->reshape(10, 10, 20, 20);
    f.show();
    tk().flush();
    const Surface* screen = tk().screenPixels(f);
    ASSERT_NE(screen, nullptr);
    // The probes span 0 to 20 and 10 to 30 on both axes. So 15, 15 lies in the overlap and shows
    // the upper one, 25, 25 lies in the lower one only, and 35, 35 lies outside both and shows the
    // window's background.
    EXPECT_EQ(screen->pixel(15, 15), Color::red.argb());
    EXPECT_EQ(screen->pixel(25, 25), Color::blue.argb());
    EXPECT_EQ(screen->pixel(35, 35), Color::white.argb());
    // Repainting the lower one alone must not cover the one above it.
    bottom->repaint();
    tk().flush();
    EXPECT_EQ(screen->pixel(15, 15), Color::red.argb());
    // Hit testing follows the same order.
    EXPECT_EQ(f.getComponentAt(15, 15), top);
}

// A probe that says it paints every pixel of its area.
class OpaqueProbe : public Probe {
public:
    using Probe::Probe;
    bool isOpaque() const override { return true; }
};

TEST_F(Painting, ChildrenHiddenBehindAnOpaqueSiblingAreNotPainted) {
    ProbeFrame f;
    f.reshape(0, 0, 60, 40);
    f.setBackground(Color::white);
    // From the top: a see-through probe over the right half and an opaque
    // cover over the left, then the ones beneath them.
    auto* seeThrough = f.add(std::make_unique<Probe>("see-through"));
    auto* cover = f.add(std::make_unique<OpaqueProbe>("cover"));
    auto* same = f.add(std::make_unique<Probe>("same place as the cover"));
    auto* inside = f.add(std::make_unique<Probe>("inside the cover"));
    auto* sticksOut = f.add(std::make_unique<Probe>("sticks out of the cover"));
    auto* clippedInside = f.add(std::make_unique<Probe>("outside the window but for a covered part"));
    auto* underSeeThrough = f.add(std::make_unique<Probe>("under the see-through one"));
    seeThrough->reshape(30, 0, 30, 30);
    cover->reshape(0, 0, 30, 30);
    same->reshape(0, 0, 30, 30);
    inside->reshape(5, 5, 10, 10);
    // Spans x 20 to 40. The cover ends at 30, so half of it is not hidden by anything opaque and
    // the whole component must be painted.
    sticksOut->reshape(20, 20, 20, 10);
    // Starting at -50 with a size of 60, it reaches only to 10, 10 inside the window. That visible
    // corner lies wholly behind the cover, so the test for being hidden must use the clipped area,
    // not the full one.
    clippedInside->reshape(-50, -50, 60, 60);
    underSeeThrough->reshape(30, 0, 30, 30);
    sticksOut->fill = Color::blue;
    f.show();
    tk().flush();

    // The cast gives the braced list a single element type. Without it the list would mix Probe*
    // and OpaqueProbe*, and its type could not be deduced.
    for (const Probe* painted : {seeThrough, static_cast<Probe*>(cover), sticksOut, underSeeThrough}) {
        EXPECT_EQ(painted->updates, 1) << painted->name();
    }
    for (const Probe* hidden : {same, inside, clippedInside}) EXPECT_EQ(hidden->updates, 0) << hidden->name();
    const Surface* screen = tk().screenPixels(f);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->pixel(25, 35), Color::white.argb());
    EXPECT_EQ(screen->pixel(25, 25), Color::gray.argb()) << "the cover's own face";

    // Once the cover goes, what was beneath it is painted.
    cover->hide();
    tk().flush();
    EXPECT_EQ(same->updates, 1);
    EXPECT_EQ(inside->updates, 1);
    EXPECT_EQ(screen->pixel(35, 25), Color::gray.argb());
}

// Destroys another component the first time it is painted.
class Destroyer : public Probe {
public:
    void update(Graphics& g) override {
        Probe::update(g);
        // The pointer is cleared in the same step that reads it, so a later update finds nullptr
        // and does not reach for a component that is already destroyed.
        if (Component* v = std::exchange(victim, nullptr)) v->getParent()->remove(v);
    }
    Component* victim = nullptr;
};

TEST_F(Painting, AComponentDestroyedByAnEarlierPaintOfThePassIsSkipped) {
    ProbeFrame f;
    f.reshape(0, 0, 40, 40);
    auto* destroyer = f.add(std::make_unique<Destroyer>());
    auto* victim = f.add(std::make_unique<Probe>());
    destroyer->reshape(0, 0, 10, 10);
    victim->reshape(20, 20, 10, 10);
    f.show();
    tk().flush();
    // Set only after the first paint, so the pass that shows the window destroys nothing. The
    // second pass does, which accounts for the two updates expected below. The local victim
    // pointer dangles after that flush.
    destroyer->victim = victim;
    destroyer->repaint();
    victim->repaint();  // waits in the same pass, behind the destroyer
    tk().flush();
    EXPECT_EQ(f.countComponents(), 1);
    EXPECT_EQ(destroyer->updates, 2);
}

TEST_F(Painting, GetGraphicsDrawsOnTheScreenAtOnce) {
    Scene s;
    const Surface* screen = tk().screenPixels(s.frame);
    ASSERT_NE(screen, nullptr);
    {
        auto g = s.inner->getGraphics();
        ASSERT_TRUE(g);
        g->setColor(Color::yellow);
        g->fillRect(-20, -20, 500, 500);  // clipped to the component
    }
    // The probe's corner is at window position 100 + 10, 10 and it is 50 wide and high, so its
    // last pixel is 159, 59. The neighbours at 160, 60 and 109, 10 must keep their colour. No
    // flush comes before these reads.
    EXPECT_EQ(screen->pixel(110, 10), Color::yellow.argb());
    EXPECT_EQ(screen->pixel(159, 59), Color::yellow.argb());
    EXPECT_NE(screen->pixel(160, 60), Color::yellow.argb());
    EXPECT_NE(screen->pixel(109, 10), Color::yellow.argb());

    // Not showing, or off the event thread: no context.
    s.panel->hide();
    EXPECT_EQ(s.inner->getGraphics(), nullptr);
    s.panel->show();
    // Starts out non-null so that a null afterwards can only come from the call on the worker. The
    // panel is showing again by then, which leaves the thread as the reason for the refusal.
    std::unique_ptr<Graphics> fromWorker = std::make_unique<Graphics>(nullptr, Point{}, Rectangle{});
    std::thread([&] { fromWorker = s.inner->getGraphics(); }).join();
    EXPECT_EQ(fromWorker, nullptr);
}

TEST_F(Painting, WindowSavesWhatItShowsAsPng) {
    Scene s;
    s.inner->fill = Color(10, 200, 30);
    s.inner->repaint();
    tk().flush();
    const pelorintest::TempFolder folder("pelorin-snapshot");
    const std::string file = (folder / "snapshot.png").string();
    ASSERT_TRUE(s.frame.saveSnapshot(file));
    auto saved = loadPng(file);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->width(), 200);
    EXPECT_EQ(saved->height(), 100);
    EXPECT_EQ(saved->pixel(130, 40), Color(10, 200, 30).argb());
    EXPECT_EQ(saved->pixel(50, 50), Color::gray.argb());
}

TEST_F(Painting, ResizedWindowLaysOutAgainAndRepaintsEverything) {
    struct Stretch : LayoutManager {
        void addLayoutComponent(const std::string&, Component*) override {}
        void removeLayoutComponent(Component*) override {}
        Dimension preferredLayoutSize(Container*) override { return {10, 10}; }
        Dimension minimumLayoutSize(Container*) override { return {10, 10}; }
        // Counts its calls and stretches each child over the whole parent, so a child's size tells
        // whether the layout ran after the latest change of the window's size.
        void layoutContainer(Container* parent) override {
            ++layouts;
            for (int i = 0; i < parent->countComponents(); ++i) {
                parent->getComponent(i)->reshape(0, 0, parent->getWidth(), parent->getHeight());
            }
        }
        int layouts = 0;
    };
    ProbeFrame f;
    auto layout = std::make_unique<Stretch>();
    Stretch* stretch = layout.get();
    f.setLayout(std::move(layout));
    f.reshape(0, 0, 60, 40);
    auto* fill = f.add(std::make_unique<Probe>());
    f.show();
    tk().flush();
    EXPECT_EQ(fill->size(), (Dimension{60, 40}));
    tk().windowResized(f, 90, 70);
    tk().flush();
    EXPECT_EQ(fill->size(), (Dimension{90, 70}));
    EXPECT_GE(stretch->layouts, 2);
    // The last pixel of the 90 x 70 window lies outside the former 60 x 40 area, so it is grey
    // only if the surface grew, the child was laid out again and the new part was painted.
    EXPECT_EQ(tk().screenPixels(f)->pixel(89, 69), Color::gray.argb());
}

TEST_F(Painting, RepaintFromAnotherThreadIsServedOnTheEventThread) {
    Scene s;
    int before = s.inner->updates;
    // The join makes sure the request has been made before the count is read. That the count has
    // not moved shows that the worker only queued the repaint.
    std::thread([&] { s.inner->repaint(); }).join();
    EXPECT_EQ(s.inner->updates, before);
    tk().flush();
    EXPECT_EQ(s.inner->updates, before + 1);
}

using Threads = HeadlessTest;

TEST_F(Threads, InvokeAndWaitRunsOnTheEventThreadAndReturnsAfterIt) {
    std::atomic<bool> ranOnEventThread{false};
    std::atomic<bool> workerDone{false};
    Thread worker([&] {
        Toolkit::invokeAndWait([&] { ranOnEventThread = Toolkit::isEventThread(); });
        workerDone = true;
    });
    worker.start();
    // The worker is blocked until its task has run on this thread, so this thread has to process
    // events while it waits. Joining the worker here instead would leave each waiting for the
    // other.
    EXPECT_TRUE(tk().runUntil([&] { return workerDone.load(); }, 5000));
    EXPECT_TRUE(ranOnEventThread);
}

TEST_F(Threads, ModalDialogBlocksItsCallerWhileEventsFlow) {
    ProbeFrame owner;
    owner.reshape(0, 0, 100, 100);
    auto* behind = owner.add(std::make_unique<Probe>("behind"));
    behind->reshape(0, 0, 100, 100);
    owner.show();
    Dialog dialog(&owner, "About", true);
    dialog.reshape(10, 10, 50, 50);
    auto* inDialog = dialog.add(std::make_unique<Probe>("in dialog"));
    inDialog->reshape(0, 0, 50, 50);
    tk().flush();
    behind->log.clear();

    // Needs no lock: the helper only posts tasks, and those run on the event thread, the same one
    // that adds the last entry after show() returns.
    std::vector<std::string> steps;
    Thread helper([&] {
        Thread::sleep(20);
        Toolkit::invokeLater([&] {
            steps.push_back("events while modal");
            tk().mousePress(dialog, 5, 5);
            tk().mousePress(owner, 5, 5);  // held back: the dialog is modal
            inDialog->repaint();
        });
        Thread::sleep(20);
        Toolkit::invokeLater([&] {
            steps.push_back("closing");
            dialog.hide();
        });
    });
    helper.start();
    int paintsBefore = inDialog->updates;
    // Returns only after the dialog is hidden and handles events meanwhile. The posted tasks run
    // inside this call, so the order of the steps does not hang on how long the helper sleeps.
    dialog.show();
    steps.push_back("show returned");
    EXPECT_EQ(steps, (std::vector<std::string>{"events while modal", "closing", "show returned"}));
    // Hidden under the pointer, the dialog's component hears that it left.
    EXPECT_EQ(inDialog->ids(), (std::vector<int>{Event::MOUSE_ENTER, Event::MOUSE_DOWN, Event::MOUSE_EXIT}));
    EXPECT_GT(inDialog->updates, paintsBefore) << "painting goes on while the dialog is up";
    EXPECT_TRUE(behind->log.empty());
    // Once the dialog is gone the owner takes input again.
    tk().mousePress(owner, 5, 5);
    EXPECT_EQ(behind->log.back().id, Event::MOUSE_DOWN);
    helper.join();
}

TEST(ThreadsPlain, SleepEndsEarlyWhenInterrupted) {
    std::atomic<bool> slept{true};
    std::atomic<std::int64_t> took{0};
    Thread sleeper([&] {
        auto t0 = std::chrono::steady_clock::now();
        slept = Thread::sleep(10000);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    });
    sleeper.start();
    // Gives the sleeper time to enter its long sleep, so that the interruption cuts a running
    // sleep short.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    sleeper.interrupt();
    sleeper.join();
    EXPECT_FALSE(slept);
    EXPECT_LT(took.load(), 10000);
    EXPECT_FALSE(sleeper.isAlive());
}

// A thread waiting for a picture hears of it at once through whenDone and a
// waker, without an event loop; an interruption still counts as one.
TEST(ThreadsPlain, SleepUntilWakesForAPictureAndForAnInterruption) {
    const std::string data = PELORIN_TEST_DATA;
    // The cases end the wait in three ways: a picture that loads, one that fails, and an
    // interruption. A failed load still counts as a completed sleep, since the condition waited
    // for is that the picture is settled.
    const struct {
        std::string file;
        bool interrupt;
        bool expectSlept;
    } cases[] = {{"good.gif", false, true}, {"missing.gif", false, true}, {"good.gif", true, false}};
    for (const auto& c : cases) {
        auto img = Image::fromFile(data + "/" + c.file);
        std::atomic<bool> slept{false};
        std::atomic<std::int64_t> took{0};
        std::unique_ptr<Thread> waiter;
        // The pointer is declared first and assigned here because the body uses it to get its own
        // waker. That works since the thread runs only after start(), when the assignment is
        // complete.
        waiter = std::make_unique<Thread>([&] {
            auto t0 = std::chrono::steady_clock::now();
            const int settled = ImageObserver::ALLBITS | ImageObserver::ERROR;
            // Waits for something that never comes when told to be interrupted.
            std::function<bool()> ready = [&] { return !c.interrupt && (img->status() & settled) != 0; };
            // The waker is registered before the picture is prepared, so it is in place whenever
            // the picture settles, however quickly that happens.
            if (!c.interrupt) img->whenDone(waiter->waker());
            if (!c.interrupt) img->prepare(nullptr);
            slept = Thread::sleepUntil(10000, ready);
            took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        });
        waiter->start();
        if (c.interrupt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            waiter->interrupt();
        }
        // The body refers to the picture, the case and the two results by reference, so the thread
        // must end before this round's variables go and before the results are read.
        waiter->join();
        EXPECT_EQ(slept.load(), c.expectSlept) << c.file;
        EXPECT_LT(took.load(), 5000) << c.file << ": the sleep was not cut short";
    }
    // A picture that is already done calls at once, on the caller's thread.
    auto done = Image::fromFile(data + "/good.gif");
    done->waitUntilDone();
    bool called = false;
    done->whenDone([&] { called = true; });
    EXPECT_TRUE(called);
}

TEST(ThreadsPlain, InjectedClockAndRandomSource) {
    struct FixedClock : Clock {
        std::int64_t now = 123456;
        std::int64_t nowMillis() override { return now; }
    };
    struct Sequence : RandomSource {
        std::vector<double> values{0.25, 0.999, 1.5};
        std::size_t next = 0;
        // Walks through the values in turn and starts over after the last, so the expectations
        // below depend on the exact number of draws made before them.
        double nextDouble() override { return values[next++ % values.size()]; }
    };
    auto clock = std::make_shared<FixedClock>();
    setClock(clock);
    EXPECT_EQ(currentTimeMillis(), 123456);
    // The test shares ownership of the installed clock, so a change made here shows in the very
    // next reading without installing it again.
    clock->now = 123999;
    EXPECT_EQ(currentTimeMillis(), 123999);
    setClock(nullptr);
    EXPECT_GT(currentTimeMillis(), 1'600'000'000'000);

    setRandomSource(std::make_shared<Sequence>());
    EXPECT_EQ(randomDouble(), 0.25);
    EXPECT_EQ(randomDouble(), 0.999);
    // The third value, 1.5, comes out as 0.0 and not as the nearest number below 1, so callers can
    // rely on the half-open range even with a faulty source.
    EXPECT_EQ(randomDouble(), 0.0) << "out-of-range values are clamped into [0, 1)";
    setRandomSource(nullptr);
    for (int i = 0; i < 1000; ++i) {
        double v = randomDouble();
        ASSERT_TRUE(v >= 0.0 && v < 1.0);
    }
}

}  // namespace
}  // namespace platform::testing
