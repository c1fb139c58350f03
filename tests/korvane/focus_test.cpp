// The keyboard focus manager: tab order with wrapping, arrow moves by score,
// which keys each kind of component keeps, Escape and Enter routing, taking
// the focus back, removal, live targets only, the default-return marking,
// and registrations that outlive neither side.
#include "korvane/focus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korvane/inputfield.h"
#include "korvane/textbutton.h"
#include "platform/threads.h"
#include "platform/widgets.h"
#include "tests/platform/headless.h"

namespace korvane {
namespace {

using platform::Rectangle;
using platform::testing::HeadlessTest;

constexpr int SHIFT = Event::SHIFT_MASK;
constexpr int CTRL = Event::CTRL_MASK;
constexpr int META = Event::META_MASK;

const platform::Font kFixed{platform::kFixedTestFamily, platform::Font::PLAIN, 12};

// Every read moves the clock on a second, so a keyboard activation does not
// wait and no press falls within a button's click guard.
struct SteppingClock : platform::Clock {
    // In milliseconds. fetch_add returns the value before the step, so the first read gives 1000
    // and the second 2000; being atomic, it gives two threads that read at once different times.
    std::atomic<std::int64_t> now{1000};
    std::int64_t nowMillis() override { return now.fetch_add(1000); }
};

// A platform component that passes its key and focus events to toolkit
// listeners, as the toolkit's own components do.
template <class Base>
class Casting : public Base, public xKeyCaster, public xFocusCaster {
public:
    using Base::Base;
    void addxKeyListener(xKeyListener* l) override { keys.add(l); }
    void removexKeyListener(xKeyListener* l) override { keys.remove(l); }
    void addxFocusListener(xFocusListener* l) override { focus.add(l); }
    void removexFocusListener(xFocusListener* l) override { focus.remove(l); }

    // The base class handles the event first, so listeners see the component after its own
    // reaction. Key and focus events then count as used whatever the base answered; for other
    // events the base's answer stands.
    bool handleEvent(Event& e) override {
        const bool used = Base::handleEvent(e);
        switch (e.id) {
            case Event::KEY_PRESS:
            case Event::KEY_ACTION:
                keys.broadcast([&e](xKeyListener* l) { l->keyPressed(e); });
                return true;
            case Event::KEY_RELEASE:
            case Event::KEY_ACTION_RELEASE:
                // One release makes two passes over the list: each listener hears keyReleased
                // before any of them hears keyTyped.
                keys.broadcast([&e](xKeyListener* l) { l->keyReleased(e); });
                keys.broadcast([&e](xKeyListener* l) { l->keyTyped(e); });
                return true;
            case Event::GOT_FOCUS:
                focus.broadcast([&e](xFocusListener* l) { l->focusGained(e); });
                return true;
            case Event::LOST_FOCUS:
                focus.broadcast([&e](xFocusListener* l) { l->focusLost(e); });
                return true;
            default:
                return used;
        }
    }

private:
    SnoopList<xKeyListener> keys;
    SnoopList<xFocusListener> focus;
};

// Counts activations, so a test can tell a button that was pressed from one that merely got the
// focus.
struct ActionCount : xActionListener {
    int count = 0;
    void actionPerformed(Event&) override { ++count; }
};

// Common ground for the focus tests: a 400 by 300 window, a manager attached to it, and a name for
// each placed component so that results can be compared as text. A test places its targets, shows
// the window, sends keys or focus requests through the helpers, and then compares owner(), which
// asks the platform, with current(), which asks the manager. The two can differ, and several tests
// depend on that.
class FocusGui : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        clock = std::make_shared<SteppingClock>();
        // The stepping clock goes in before any component exists, so the buttons created later
        // read their times from it.
        platform::setClock(clock);
        frame = std::make_unique<Casting<platform::Frame>>("focus");
        frame->reshape(0, 0, 400, 300);
        frame->setFont(kFixed);
        fm = std::make_unique<FocusManage>(frame.get());
    }
    // The order matters. The manager holds a pointer to the frame, so it goes first; the frame
    // owns the buttons, which have the counters registered as listeners, so the counters go after
    // it. The stepping clock is taken out last, when no component is left to read it.
    void TearDown() override {
        fm.reset();
        frame.reset();
        counters.clear();
        HeadlessTest::TearDown();
        platform::setClock(nullptr);
    }

    // A new, empty screen with a new manager, for the next row of a table.
    void fresh() {
        // The old manager goes while its targets still exist, and only then is the frame emptied.
        // The names are dropped with the components they point to. The counters stay, so
        // references handed out by actions() remain valid until TearDown.
        fm.reset();
        frame->removeAll();
        named.clear();
        fm = std::make_unique<FocusManage>(frame.get());
        tk().flush();
    }

    // Adds the component to the given container, or to the frame if there is none, and registers
    // it with the manager under the given tab order. The container takes ownership; the returned
    // pointer is good until the component is removed. Targets are listed in the order of these
    // calls, which several tests use as the target index. An order of 0 or less registers a target
    // that Tab never reaches.
    template <class T>
    T* place(const std::string& name, std::unique_ptr<T> comp, Rectangle r, int order,
             platform::Container* in = nullptr) {
        T* c = (in != nullptr ? in : frame.get())->add(std::move(comp));
        c->setBounds(r);
        fm->addTarget(c, order);
        named[name] = c;
        return c;
    }
    TextButton* button(const std::string& name, Rectangle r, int order, platform::Container* in = nullptr) {
        return place(name, std::make_unique<TextButton>(name), r, order, in);
    }
    // Each counter is a separate heap object, so the returned reference stays valid when the
    // vector grows. The counter must outlive the button it listens to, which is why the fixture
    // keeps it.
    ActionCount& actions(TextButton* b) {
        counters.push_back(std::make_unique<ActionCount>());
        b->addxActionListener(counters.back().get());
        return *counters.back();
    }

    void show() {
        frame->show();
        tk().flush();
    }
    // Asks the component and not the manager, as a mouse click would. The manager learns of the
    // move from the focus event, so for a component that is not registered its current target
    // stays as it was.
    void focus(platform::Component* c) {
        c->requestFocus();
        tk().flush();
    }
    // Types the key into the window, so it reaches whichever component has the focus. The flush
    // runs the events that follow from it, including the focus change, before the test looks at
    // the result.
    void key(int k, int mods = 0) {
        tk().keyType(*frame, k, mods);
        tk().flush();
    }
    // Clicks 2 pixels inside the component's top left corner, with its position taken relative to
    // the window so that components inside panels work too. The move comes first, so the pointer
    // is already over the component when the button goes down.
    void click(platform::Component* c) {
        platform::Point p = c->locationInWindow();
        tk().mouseMove(*frame, p.x + 2, p.y + 2);
        tk().mousePress(*frame, p.x + 2, p.y + 2);
        tk().mouseRelease(*frame, p.x + 2, p.y + 2);
        tk().flush();
    }
    // The name of the focus owner; "none" when nobody has it.
    std::string owner() const {
        platform::Component* o = frame->getFocusOwner();
        if (o == nullptr) return "none";
        for (const auto& [name, c] : named) {
            if (c == o) return name;
        }
        return "unnamed";
    }
    // The manager's own idea of the current target, which stays put when the platform takes the
    // focus away. A negative index means that there is none, and must not be passed on to
    // getTargetAt's result.
    std::string current() {
        const int i = fm->getCurrentFocus();
        if (i < 0) return "none";
        return owned(fm->getTargetAt(i)->getTarget());
    }
    // Compares addresses without following them. A component registered twice gives the same name
    // for both of its entries.
    std::string owned(platform::Component* c) const {
        for (const auto& [name, comp] : named) {
            if (comp == c) return name;
        }
        return "unnamed";
    }

    std::shared_ptr<SteppingClock> clock;
    std::unique_ptr<Casting<platform::Frame>> frame;
    std::unique_ptr<FocusManage> fm;
    // Pointers to components owned by the frame. An entry goes stale when its component is
    // removed; after that it may be compared but not used.
    std::map<std::string, platform::Component*> named;
    // Grows over a whole test, since fresh() leaves it alone, and is emptied after the frame is
    // gone.
    std::vector<std::unique_ptr<ActionCount>> counters;
};

// --- tab order -------------------------------------------------------------------------

using FocusOrder = FocusGui;

// Tab goes to the smallest order above the current one and Shift+Tab to the largest below it, and
// among equal orders the first in the list is taken. With orders 1, 2, 2, 3, Tab from either 2
// looks for something above 2 and lands on 3, so the second 2 is never reached by Tab. When
// nothing lies further on, the search starts again from the other end: from 3 with orders 1, -4, 3
// it wraps to 1 and not to -4.
TEST_F(FocusOrder, TabAndShiftTabFollowTheOrdersAndWrap) {
    struct Case {
        std::vector<int> orders;  // buttons b0, b1, ... in the order they are added
        int from;
        int mods;
        int to;
    };
    const Case cases[] = {
        {{1, 2, 3}, 0, 0, 1},
        {{1, 2, 3}, 2, 0, 0},          // Tab from 3 wraps to 1
        {{1, 2, 3}, 0, SHIFT, 2},      // Shift+Tab from 1 wraps to 3
        {{1, 2, 3}, 1, SHIFT, 0},
        {{1, 2, 2, 3}, 0, 0, 1},       // to the first of the two 2s
        {{1, 2, 2, 3}, 1, 0, 3},       // and from there past the second
        {{1, 2, 2, 3}, 2, 0, 3},       // the second 2, reached otherwise, goes on to 3
        {{1, 2, 2, 3}, 3, SHIFT, 1},   // back to the first 2
        {{1, 2, 2, 3}, 2, SHIFT, 0},   // the other 2 is never the next
        {{30, 10, 20}, 1, 0, 2},       // the list is not sorted
        {{30, 10, 20}, 0, 0, 1},
        {{30, 10, 20}, 1, SHIFT, 0},
        {{1, 0, 3}, 0, 0, 2},          // order 0 takes no part
        {{1, -4, 3}, 2, 0, 0},
    };
    show();
    for (const Case& c : cases) {
        fresh();
        std::vector<TextButton*> b;
        for (std::size_t i = 0; i < c.orders.size(); ++i) {
            // The buttons stand 60 pixels apart in one row, so four of them end at x = 240, well
            // inside the window.
            b.push_back(button("b" + std::to_string(i), {10 + 60 * int(i), 10, 50, 20}, c.orders[i]));
        }
        focus(b[std::size_t(c.from)]);
        key(Event::TAB, c.mods);
        const std::string want = "b" + std::to_string(c.to);
        SCOPED_TRACE("from b" + std::to_string(c.from) + (c.mods ? " Shift+Tab" : " Tab"));
        // Both views are checked: the platform must have moved the focus and the manager must have
        // followed.
        EXPECT_EQ(owner(), want);
        EXPECT_EQ(current(), want);
    }
}

// Going down starts at the lowest order and going up at the highest. The orders 2, 1, 3 put the
// lowest in the middle of the list, so a search that just took the first entry would give b0 and
// fail. The frame is not registered as a target here, so showing the window leaves the manager
// without a current target.
TEST_F(FocusOrder, WithoutACurrentTargetTabStartsAtEitherEnd) {
    button("b0", {10, 10, 50, 20}, 2);
    button("b1", {70, 10, 50, 20}, 1);
    button("b2", {130, 10, 50, 20}, 3);
    show();
    fm->navigate(FocusManage::DIR_ORDER_DOWN);
    tk().flush();
    EXPECT_EQ(owner(), "b1");
    // A new manager is needed for the other direction, because the first move has already set a
    // current target.
    fresh();
    button("b0", {10, 10, 50, 20}, 2);
    button("b1", {70, 10, 50, 20}, 1);
    button("b2", {130, 10, 50, 20}, 3);
    fm->navigate(FocusManage::DIR_ORDER_UP);
    tk().flush();
    EXPECT_EQ(owner(), "b2");
}

// A hidden target and one that was turned off are both passed over, which leaves nowhere to go for
// Tab or for any arrow.
TEST_F(FocusOrder, ALoneLiveTargetKeepsTheFocusAndTheKeysAreStillHandled) {
    TextButton* one = button("one", {10, 10, 50, 20}, 1);
    button("hidden", {70, 10, 50, 20}, 2)->hide();
    button("asleep", {130, 10, 50, 20}, 3)->turnOff();
    show();
    focus(one);
    for (int k : {Event::TAB, Event::RIGHT, Event::DOWN, Event::LEFT, Event::UP}) {
        for (int mods : {0, SHIFT}) {
            key(k, mods);
            EXPECT_EQ(owner(), "one") << "key " << k << " mods " << mods;
        }
    }
    // Handled, but moving nowhere: the wrap does not come back to itself.
    Event tab(one, 0, Event::KEY_PRESS, 0, 0, Event::TAB, 0);
    // Being a navigation key depends on the key and the component it came from, not on whether a
    // move is possible. The two searches below answer -1 because they leave out the target they
    // start from.
    EXPECT_TRUE(fm->isNavigation(tab));
    EXPECT_EQ(fm->moveInOrder(FocusManage::DIR_ORDER_DOWN), -1);
    EXPECT_EQ(fm->moveInOrder(FocusManage::DIR_ORDER_UP), -1);
    EXPECT_EQ(current(), "one");
}

// The button a is visible and active, but its order 0 keeps it out; b has a proper order but is
// turned off. Neither can be the default, and moves by order or by arrow must cope with an empty
// choice.
TEST_F(FocusOrder, NoLiveTargetLeavesNoCurrentTarget) {
    button("a", {10, 10, 50, 20}, 0);
    button("b", {70, 10, 50, 20}, 2)->turnOff();
    show();
    fm->setDefaultFocus();
    tk().flush();
    EXPECT_EQ(fm->getCurrentFocus(), -1);
    EXPECT_EQ(owner(), "none");
    fm->navigate(FocusManage::DIR_ORDER_DOWN);
    fm->navigate(FocusManage::DIR_RIGHT);
    tk().flush();
    EXPECT_EQ(owner(), "none");
}

TEST_F(FocusOrder, AHiddenCurrentTargetStillGivesTheStartingPointButIsNeverChosen) {
    button("a", {10, 10, 50, 20}, 1);
    TextButton* b = button("b", {70, 10, 50, 20}, 2);
    button("c", {130, 10, 50, 20}, 3);
    show();
    focus(b);
    b->hide();
    tk().flush();
    ASSERT_EQ(owner(), "none");  // the platform took the focus away
    EXPECT_EQ(current(), "b");   // the manager did not move it by itself
    // The searches return a list index and move nothing, so all four can be asked from the same
    // starting point. They still measure from b, with order 2 and its place between a and c,
    // although b itself is hidden.
    EXPECT_EQ(fm->moveInOrder(FocusManage::DIR_ORDER_DOWN), fm->findTargetPos(named["c"]));
    EXPECT_EQ(fm->moveInOrder(FocusManage::DIR_ORDER_UP), fm->findTargetPos(named["a"]));
    EXPECT_EQ(fm->moveOnScreen(FocusManage::DIR_LEFT), fm->findTargetPos(named["a"]));
    EXPECT_EQ(fm->moveOnScreen(FocusManage::DIR_RIGHT), fm->findTargetPos(named["c"]));
    // Now the move is really made. From c, with order 3, Tab wraps to a, and from a it passes over
    // order 2 and returns to c.
    fm->navigate(FocusManage::DIR_ORDER_DOWN);
    tk().flush();
    EXPECT_EQ(owner(), "c");
    key(Event::TAB);
    EXPECT_EQ(owner(), "a");
    key(Event::TAB);
    EXPECT_EQ(owner(), "c") << "the hidden target is skipped";
}

// --- moves on the screen ----------------------------------------------------------------

using FocusScreen = FocusGui;

TEST_F(FocusScreen, RightArrowFromTheWorkedExample) {
    // From (20, 50), 80 wide: the start is its right edge, (100, 50).
    TextButton* from = button("from", {20, 50, 80, 20}, 1);
    // Right edge 200, top 50: score 100. Inside a panel, to check that
    // positions add up through the parents.
    auto* panel = frame->add(std::make_unique<platform::Panel>());
    // The button near lies at (50, 10) in this panel, so its place in the window is (150, 50), in
    // line with the start.
    panel->setBounds(100, 40, 150, 60);
    TextButton* near = button("near", {50, 10, 50, 20}, 2, panel);
    // Right edge 150, top 70: 50 + 5 * 20 = 150.
    TextButton* low = button("low", {100, 70, 50, 20}, 3);
    // Right edge 100: not ahead at all, however else it scores.
    button("behind", {0, 100, 100, 20}, 4);
    show();

    // The lower score wins, so near with 100 beats low with 150. Low is closer along the row, 50
    // pixels against 100, but each pixel of sideways offset counts five times.
    focus(from);
    key(Event::RIGHT);
    EXPECT_EQ(owner(), "near");

    // Hiding the winner leaves the next best score. The focus is put back on the start so that
    // both moves are measured from the same edge.
    near->hide();
    focus(from);
    key(Event::RIGHT);
    EXPECT_EQ(owner(), "low");

    low->hide();
    focus(from);
    // With near and low hidden, behind is the one target left. Its right edge is at 100, the same
    // as the start's, and a target must lie beyond that edge to be a candidate, so there is no
    // move and the focus stays.
    EXPECT_EQ(fm->moveOnScreen(FocusManage::DIR_RIGHT), -1);
    key(Event::RIGHT);
    EXPECT_EQ(owner(), "from");
}

// The start's right edge is 120 and both candidates end at 150, which gives the 30; their tops lie
// 10 below and 10 above, which gives the same 50. The tie goes to the smaller distance in order:
// with 9 and 3 seen from order 5 these are 4 and 2, so the second wins. If that is equal too, the
// place in the list decides.
TEST_F(FocusScreen, EqualScoresGoToTheCloserOrderThenToTheEarlierTarget) {
    struct Case {
        int orderFirst;   // added first, 10 below the start
        int orderSecond;  // added second, 10 above it
        const char* want;
    };
    // From order 5; both candidates score 30 + 5 * 10 = 80.
    const Case cases[] = {
        {9, 3, "second"},  // 2 away beats 4 away
        {3, 9, "first"},
        {7, 3, "first"},   // 2 and 2: the earlier
        {4, 6, "first"},
        {6, 4, "first"},
        {5, 5, "first"},
    };
    show();
    for (const Case& c : cases) {
        fresh();
        TextButton* start = button("start", {100, 100, 20, 20}, 5);
        button("first", {130, 110, 20, 20}, c.orderFirst);
        button("second", {130, 90, 20, 20}, c.orderSecond);
        focus(start);
        key(Event::RIGHT);
        EXPECT_EQ(owner(), c.want) << "orders " << c.orderFirst << " and " << c.orderSecond;
    }
}

TEST_F(FocusScreen, EveryMoveAndShiftReversingIt) {
    // A cross: centre C (order 1), up U (2), left L (3), right R (4), down D (5).
    struct Case {
        // The rows share one screen, so each starts by putting the focus back on C.
        int key;
        int mods;
        const char* want;
    };
    // Shift turns an arrow round, Ctrl makes no difference on a button, and Meta leaves the key
    // alone. For the right arrow only R qualifies: C, U and D have their right edge at 140 and R
    // at 200. Tab goes by order, from 1 to 2, and Shift+Tab wraps from 1 to 5.
    const Case cases[] = {
        {Event::UP, 0, "U"},          {Event::DOWN, 0, "D"},          {Event::LEFT, 0, "L"},
        {Event::RIGHT, 0, "R"},       {Event::UP, SHIFT, "D"},        {Event::DOWN, SHIFT, "U"},
        {Event::LEFT, SHIFT, "R"},    {Event::RIGHT, SHIFT, "L"},     {Event::UP, CTRL, "U"},
        {Event::TAB, 0, "U"},         {Event::TAB, SHIFT, "D"},       {Event::RIGHT, META, "C"},
        {Event::TAB, META, "C"},      {'x', 0, "C"},                  {Event::F1, 0, "C"},
        {Event::HOME, 0, "C"},        {Event::PGDN, 0, "C"},
    };
    TextButton* centre = button("C", {100, 100, 40, 20}, 1);
    button("U", {100, 40, 40, 20}, 2);
    button("L", {40, 100, 40, 20}, 3);
    button("R", {160, 100, 40, 20}, 4);
    button("D", {100, 160, 40, 20}, 5);
    show();
    for (const Case& c : cases) {
        focus(centre);
        key(c.key, c.mods);
        EXPECT_EQ(owner(), c.want) << "key " << c.key << " mods " << c.mods;
    }
}

// --- which keys the focused component keeps -------------------------------------------------

using FocusKeys = FocusGui;

// A key the component needs stays with it, and the rest moves the focus. Text input keeps Left and
// Right, a list keeps Up and Down, and Ctrl releases them for moving. Buttons always keep Enter.
// An input field leaves Enter free from the start, while the platform text field and the plain
// canvas keep it until wantsReturn says otherwise. Ctrl and Shift work together: Ctrl+Shift+Right
// leaves an input field and, turned round by Shift, goes to L.
TEST_F(FocusKeys, EachKindOfComponentKeepsItsOwnKeys) {
    // These values index the kinds array of names below, so the two must keep the same order.
    enum Kind { kTextButton, kButton, kInputField, kTextField, kList, kPlain };
    struct Case {
        Kind kind;
        int key;
        int mods;
        const char* want;
        bool enterFree = false;  // the source's entry is told it does not want Enter
    };
    // The source S has order 1 and a neighbour on each side: U (2), L (3),
    // R (4), D (5). Enter that moves goes on as Tab does, to U.
    const Case cases[] = {
        {kTextButton, Event::ENTER, 0, "S"},
        {kTextButton, Event::ENTER, 0, "S", true},   // a button keeps Enter whatever its entry says
        {kTextButton, Event::LEFT, 0, "L"},
        {kButton, Event::ENTER, 0, "S", true},
        {kButton, Event::RIGHT, 0, "R"},
        {kButton, Event::DOWN, 0, "D"},
        {kInputField, Event::LEFT, 0, "S"},
        {kInputField, Event::RIGHT, 0, "S"},
        {kInputField, Event::RIGHT, SHIFT, "S"},
        {kInputField, Event::LEFT, CTRL, "L"},
        {kInputField, Event::RIGHT, CTRL, "R"},
        {kInputField, Event::RIGHT, CTRL | SHIFT, "L"},
        {kInputField, Event::UP, 0, "U"},
        {kInputField, Event::DOWN, 0, "D"},
        {kInputField, Event::ENTER, 0, "U"},
        {kInputField, Event::ENTER, SHIFT, "D"},
        {kInputField, Event::ENTER, META, "S"},
        {kInputField, 'a', 0, "S"},
        {kTextField, Event::LEFT, 0, "S"},
        {kTextField, Event::RIGHT, CTRL, "R"},
        {kTextField, Event::ENTER, 0, "S"},          // wants Enter unless told otherwise
        {kTextField, Event::ENTER, 0, "U", true},
        {kTextField, Event::UP, 0, "U"},
        {kList, Event::UP, 0, "S"},
        {kList, Event::DOWN, 0, "S"},
        {kList, Event::UP, CTRL, "U"},
        {kList, Event::DOWN, CTRL | SHIFT, "U"},
        {kList, Event::LEFT, 0, "L"},
        {kList, Event::ENTER, 0, "S", true},
        {kList, Event::TAB, 0, "U"},
        {kPlain, Event::ENTER, 0, "S"},
        {kPlain, Event::ENTER, 0, "U", true},
        {kPlain, Event::UP, 0, "U"},
        {kPlain, Event::LEFT, 0, "L"},
    };
    const char* kinds[] = {"TextButton", "Button", "InputField", "TextField", "List", "plain"};
    show();
    for (const Case& c : cases) {
        // wantsReturn changes the manager's entry for the source, so each row needs a new manager
        // and new components.
        fresh();
        const Rectangle at{100, 100, 60, 24};
        platform::Component* source = nullptr;
        switch (c.kind) {
            case kTextButton: source = place("S", std::make_unique<TextButton>("S"), at, 1); break;
            case kButton: source = place("S", std::make_unique<Casting<platform::Button>>("S"), at, 1); break;
            case kInputField: source = place("S", std::make_unique<InputField>(5), at, 1); break;
            case kTextField: source = place("S", std::make_unique<Casting<platform::TextField>>(5), at, 1); break;
            case kList: {
                auto list = std::make_unique<Casting<platform::List>>(3, false);
                list->addItem("one");
                list->addItem("two");
                source = place("S", std::move(list), at, 1);
                break;
            }
            case kPlain: source = place("S", std::make_unique<Casting<platform::Canvas>>(), at, 1); break;
        }
        button("U", {100, 40, 60, 24}, 2);
        button("L", {20, 100, 60, 24}, 3);
        button("R", {180, 100, 60, 24}, 4);
        button("D", {100, 160, 60, 24}, 5);
        // The setting belongs to the target's entry, so it can be made only after place() has
        // registered the source.
        if (c.enterFree) fm->wantsReturn(source, false);
        focus(source);
        // Rows that expect S to keep the key mean nothing unless S had the focus to begin with.
        ASSERT_EQ(owner(), "S");
        key(c.key, c.mods);
        EXPECT_EQ(owner(), c.want) << kinds[c.kind] << ", key " << c.key << ", mods " << c.mods
                                   << (c.enterFree ? ", Enter free" : "");
    }
}

// Enter is offered to the focused component first. If that component leaves it alone, the live
// default target gets the focus and is pressed; if there is none, Enter moves on as Tab does.
TEST_F(FocusKeys, EnterGoesToTheDefaultTargetOnlyFromAComponentThatLeavesEnterAlone) {
    // kAsleep is a default target that is registered but turned off, which must behave like kNone.
    enum Default { kNone, kAlive, kAsleep };
    struct Case {
        bool fromButton;  // else from an input field
        Default def;
        int mods;
        const char* want;
        int okActions;
        bool fieldWantsEnter = false;
    };
    const Case cases[] = {
        {false, kNone, 0, "next", 0},             // no default target: on as Tab
        {false, kAlive, 0, "ok", 1},              // focused and pressed
        {false, kAsleep, 0, "next", 0},           // an inactive default target does not count
        {false, kAlive, META, "source", 0},
        {false, kAlive, 0, "source", 0, true},    // the field was told it uses Enter
        {true, kAlive, 0, "source", 0},           // the button acts on Enter itself
    };
    show();
    for (const Case& c : cases) {
        fresh();
        platform::Component* source =
            c.fromButton ? static_cast<platform::Component*>(button("source", {10, 10, 60, 24}, 1))
                         : place("source", std::make_unique<InputField>(5), {10, 10, 60, 24}, 1);
        // With next at order 2 and ok at order 3, the two outcomes differ: moving on as Tab lands
        // on next, while the default target is ok.
        button("next", {80, 10, 60, 24}, 2);
        TextButton* ok = button("ok", {150, 10, 60, 24}, 3);
        ActionCount& okCount = actions(ok);
        ActionCount* sourceCount = c.fromButton ? &actions(static_cast<TextButton*>(source)) : nullptr;
        // The button is made the default target while it is active and turned off afterwards, so
        // this also covers a default that falls asleep later.
        if (c.def != kNone) fm->takesReturn(ok, true);
        if (c.def == kAsleep) ok->turnOff();
        if (c.fieldWantsEnter) fm->wantsReturn(source, true);
        focus(source);
        key(Event::ENTER, c.mods);
        SCOPED_TRACE(std::string(c.fromButton ? "button" : "field") + " default " + std::to_string(c.def) +
                     " mods " + std::to_string(c.mods));
        EXPECT_EQ(owner(), c.want);
        EXPECT_EQ(okCount.count, c.okActions);
        if (sourceCount != nullptr) {
            // The button's own action ran exactly once. Without this check, a button that kept the
            // focus but ignored Enter would pass as well.
            EXPECT_EQ(sourceCount->count, 1);
        }
    }
}

// Escape moves the focus to the chosen target and also presses it, which the action counts show.
// Of several live escape targets the one with the lowest order is taken.
TEST_F(FocusKeys, EscapeGoesToTheLowestLiveEscapeTargetWhateverTheModifiers) {
    struct Case {
        bool exitEscapes;
        bool exitActive;
        bool quitEscapes;
        bool quitActive;
        int mods;
        const char* want;
        int exitActions;
        int quitActions;
    };
    // The source S has order 1, Quit order 2, Exit order 3.
    const Case cases[] = {
        {false, true, false, true, 0, "S", 0, 0},       // no escape target: left alone
        {true, true, false, true, 0, "Exit", 1, 0},
        {true, true, false, true, META, "Exit", 1, 0},  // Meta is not looked at
        {true, false, false, true, 0, "S", 0, 0},       // an inactive one does not count
        {true, true, true, true, 0, "Quit", 0, 1},      // the lower order wins
        {true, false, true, true, SHIFT, "Quit", 0, 1},
        {true, true, true, false, 0, "Exit", 1, 0},     // but only among live ones
    };
    show();
    for (const Case& c : cases) {
        fresh();
        TextButton* s = button("S", {10, 10, 60, 24}, 1);
        // Exit is registered before Quit but has the higher order, 3 against 2. Choosing Quit
        // therefore shows that the order decides and not the place in the list.
        TextButton* exit = button("Exit", {150, 10, 60, 24}, 3);
        TextButton* quit = button("Quit", {80, 10, 60, 24}, 2);
        ActionCount& exitCount = actions(exit);
        ActionCount& quitCount = actions(quit);
        fm->takesEscape(exit, c.exitEscapes);
        fm->takesEscape(quit, c.quitEscapes);
        if (!c.exitActive) exit->turnOff();
        if (!c.quitActive) quit->turnOff();
        focus(s);
        key(Event::ESCAPE, c.mods);
        SCOPED_TRACE(::testing::Message() << "exit escapes " << c.exitEscapes << " active " << c.exitActive
                                          << ", quit escapes " << c.quitEscapes << " active " << c.quitActive
                                          << ", mods " << c.mods);
        EXPECT_EQ(owner(), c.want);
        EXPECT_EQ(exitCount.count, c.exitActions);
        EXPECT_EQ(quitCount.count, c.quitActions);
    }
}

// --- taking the focus back ----------------------------------------------------------------

TEST_F(FocusGui, FocusOnAnOrderZeroHiddenOrInactiveTargetIsTakenBack) {
    // The three states the manager can be in when the focus lands where it should not: a live
    // current target, none at all, or one that has since been hidden.
    enum Setup { kCurrentB, kNoCurrent, kCurrentBHidden };
    struct Case {
        Setup setup;
        const char* intruder;
        const char* want;
    };
    // The focus goes back to the current target if that is still live, and otherwise to the lowest
    // live order. With b current it returns to b although a has the lower order; with b hidden it
    // goes to a.
    const Case cases[] = {
        {kCurrentB, "zero", "b"},        // clicked, so it asked for the focus itself
        {kNoCurrent, "zero", "a"},       // the lowest live order
        {kCurrentBHidden, "zero", "a"},  // the current target is no longer live
        {kCurrentB, "asleep", "b"},
        {kCurrentB, "disabled", "b"},
        {kCurrentB, "window", "b"},      // the window itself, registered with order 0
        {kNoCurrent, "window", "a"},
    };
    show();
    for (const Case& c : cases) {
        fresh();
        fm->addTarget(frame.get(), 0);
        named["window"] = frame.get();
        button("b", {80, 10, 60, 24}, 2);
        button("a", {10, 10, 60, 24}, 1);
        button("zero", {150, 10, 60, 24}, 0);
        button("asleep", {220, 10, 60, 24}, 3)->turnOff();
        // Two ways of not being live are covered: turnOff on a toolkit button above, and
        // setEnabled(false) on a platform component here.
        place("disabled", std::make_unique<Casting<platform::Canvas>>(), {290, 10, 60, 24}, 4)->setEnabled(false);
        if (c.setup != kNoCurrent) focus(named["b"]);
        // The flush lets the platform finish taking the focus from b before the intruder asks for
        // it.
        if (c.setup == kCurrentBHidden) {
            named["b"]->hide();
            tk().flush();
        }
        platform::Component* intruder = named[c.intruder];
        if (intruder == frame.get()) {
            // The window cannot be clicked like a button without hitting something else, so it
            // gets the focus by being deactivated and activated again.
            tk().deactivate(*frame);
            tk().activate(*frame);
        } else if (std::string(c.intruder) == "zero") {
            click(intruder);
        } else {
            intruder->requestFocus();
        }
        tk().flush();
        SCOPED_TRACE(std::string(c.intruder) + " after setup " + std::to_string(c.setup));
        EXPECT_EQ(owner(), c.want);
        EXPECT_EQ(current(), c.want);
    }
}

// The window is registered with order 0, so the focus it receives on being shown is passed on at
// once. The target first has order 1 and wins although it was added after second.
TEST_F(FocusGui, ShowingTheWindowFocusesTheLowestOrder) {
    fm->addTarget(frame.get(), 0);
    button("second", {80, 10, 60, 24}, 2);
    button("first", {10, 10, 60, 24}, 1);
    show();
    EXPECT_EQ(owner(), "first");
}

// --- removal ---------------------------------------------------------------------------

TEST_F(FocusGui, RemoveTargetCorrectsTheCurrentIndex) {
    // The current target is kept as a list index, and removing an entry moves the ones behind it
    // down by one. With c current at index 2, removing a must give 1 so that the index still means
    // c. Removing c itself leaves -1 and does not pick a neighbour.
    struct Case {
        const char* removed;
        int currentAfter;
    };
    const Case cases[] = {
        {"a", 1},        // listed before the current one
        {"c", -1},       // the current one
        {"d", 2},        // after it
        {"stranger", 2},
    };
    show();
    for (const Case& c : cases) {
        fresh();
        button("a", {10, 10, 40, 20}, 1);
        button("b", {60, 10, 40, 20}, 2);
        button("c", {110, 10, 40, 20}, 3);
        button("d", {160, 10, 40, 20}, 4);
        // In the frame but never registered, so removing it must leave the list and the index
        // alone.
        auto* stranger = frame->add(std::make_unique<TextButton>("stranger"));
        named["stranger"] = stranger;
        fm->setFocus(named["c"]);
        ASSERT_EQ(fm->getCurrentFocus(), 2);
        fm->removeTarget(named[c.removed]);
        EXPECT_EQ(fm->getCurrentFocus(), c.currentAfter) << "removing " << c.removed;
    }
}

// Removal has to undo the listener registrations on the component as well as drop the list entry.
// The component itself stays on the screen and can still take the focus.
TEST_F(FocusGui, ARemovedTargetIsNoLongerHeard) {
    TextButton* a = button("a", {10, 10, 40, 20}, 1);
    TextButton* b = button("b", {60, 10, 40, 20}, 2);
    button("c", {110, 10, 40, 20}, 3);
    TextButton* ok = button("ok", {160, 10, 40, 20}, 4);
    fm->takesReturn(ok, true);
    show();
    focus(a);
    fm->removeTarget(b);
    EXPECT_EQ(fm->countTargets(), 3);
    // Neither its focus nor its keys reach the manager any more.
    focus(b);
    EXPECT_EQ(owner(), "b");
    key(Event::TAB);
    // Tab leaves b where it is because nobody listens to its keys now, and the manager still
    // believes that a is current because it never heard of b's focus.
    EXPECT_EQ(owner(), "b");
    EXPECT_EQ(current(), "a");
    // A removed default button loses its default look with its role.
    auto* field = place("field", std::make_unique<InputField>(4), {10, 50, 60, 24}, 5);
    // An input field leaves Enter free, so giving it the focus is what gets ok marked as the
    // default button.
    focus(field);
    ASSERT_TRUE(ok->isDefReturn());
    fm->removeTarget(ok);
    EXPECT_FALSE(ok->isDefReturn());
}

// Removing in one pass must leave exactly what removing one at a time leaves.
TEST_F(FocusGui, RemovingManyAtOnceEqualsRemovingEachInTurn) {
    // Each row runs twice from the same list, a:1 z1:0 b:2 c:3 a:5 z2:0 d:4 with c current, and
    // both runs must give the same text. A component named twice in the request loses two entries,
    // and named once it loses the first. Removing z2, a, z1, a and c therefore leaves b:2 d:4 and,
    // since c was current, no current target.
    struct Case {
        std::vector<std::string> removed;
        bool destroyZ1First;
        const char* after;  // name:order of each entry, then the current target
    };
    const Case cases[] = {
        {{"z1", "z2"}, false, "a:1 b:2 c:3 a:5 d:4 @c"},
        {{"a"}, false, "z1:0 b:2 c:3 a:5 z2:0 d:4 @c"},  // only the first entry of a
        {{"a", "a"}, false, "z1:0 b:2 c:3 z2:0 d:4 @c"},
        {{"c"}, false, "a:1 z1:0 b:2 a:5 z2:0 d:4 @none"},
        {{"d", "stranger", "nobody"}, false, "a:1 z1:0 b:2 c:3 a:5 z2:0 @c"},
        {{"z2", "a", "z1", "a", "c"}, false, "b:2 d:4 @none"},
        {{"b"}, true, "a:1 c:3 a:5 z2:0 d:4 @c"},  // a destroyed target goes too
        {{}, false, "a:1 z1:0 b:2 c:3 a:5 z2:0 d:4 @c"},
    };
    // Writes the list as text in its stored order, so a wrong order shows up as well as a wrong
    // content. The part after @ is the name of the current target, which checks that its index was
    // corrected.
    auto snapshot = [this] {
        std::string out;
        for (int i = 0; i < fm->countTargets(); ++i) {
            FocusTarget* t = fm->getTargetAt(i);
            out += owned(t->getTarget()) + ":" + std::to_string(t->getOrder()) + " ";
        }
        return out + "@" + current();
    };
    show();
    for (const Case& c : cases) {
        std::string results[2];
        // Run 0 removes the components one by one and run 1 hands them over together.
        for (int batch = 0; batch < 2; ++batch) {
            fresh();
            button("a", {10, 10, 40, 20}, 1);
            button("z1", {10, 40, 40, 20}, 0);
            button("b", {60, 10, 40, 20}, 2);
            button("c", {110, 10, 40, 20}, 3);
            // A second entry for the same component, with another order. It stands behind c, so
            // removing a once or twice moves c's index by the same one place.
            fm->addTarget(named["a"], 5);
            button("z2", {60, 40, 40, 20}, 0);
            button("d", {160, 10, 40, 20}, 4);
            named["stranger"] = frame->add(std::make_unique<TextButton>("stranger"));
            // A null pointer in the request must be skipped without disturbing the entries around
            // it.
            named["nobody"] = nullptr;
            fm->setFocus(named["c"]);
            // Destroys z1 without telling the manager. The pointer kept in named is stale from
            // here on, and the row does not ask for z1's removal, yet its entry must be gone in
            // both runs.
            if (c.destroyZ1First) frame->remove(named["z1"]);
            std::vector<platform::Component*> comps;
            for (const std::string& name : c.removed) comps.push_back(named[name]);
            if (batch == 1) {
                fm->removeTargets(comps);
            } else {
                for (platform::Component* comp : comps) fm->removeTarget(comp);
            }
            results[batch] = snapshot();
        }
        EXPECT_EQ(results[0], c.after);
        EXPECT_EQ(results[1], c.after);
    }
}

// The same promises as for a single removal, but through removeTargets: the listeners are taken
// off each component and the default mark is cleared. The field has the focus throughout the
// removal, so ok is marked when it goes.
TEST_F(FocusGui, TargetsRemovedAtOnceAreNoLongerHeard) {
    InputField* field = place("field", std::make_unique<InputField>(4), {10, 50, 60, 24}, 1);
    TextButton* b = button("b", {60, 10, 40, 20}, 2);
    button("c", {110, 10, 40, 20}, 3);
    TextButton* ok = button("ok", {160, 10, 40, 20}, 4);
    fm->takesReturn(ok, true);
    show();
    focus(field);
    ASSERT_TRUE(ok->isDefReturn());
    fm->removeTargets({b, ok});
    EXPECT_FALSE(ok->isDefReturn()) << "a removed default button loses its default look";
    focus(b);
    EXPECT_EQ(owner(), "b") << "its focus is not taken back";
    key(Event::TAB);
    EXPECT_EQ(owner(), "b") << "nor are its keys heard";
    // The manager did not hear that b took the focus, so its current target is still the field.
    EXPECT_EQ(current(), "field");
}

// A drill word can have thousands of glyphs, each an order-0 target among
// the buttons; dropping them all leaves the buttons' order as it was.
TEST_F(FocusGui, DroppingThousandsOfTargetsKeepsTheTabOrder) {
    TextButton* one = button("one", {10, 10, 40, 20}, 1);
    std::vector<std::unique_ptr<platform::Canvas>> glyphs;
    std::vector<platform::Component*> dropped;
    auto addGlyphs = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // The test owns these canvases and never adds them to the frame. Each is a separate
            // heap object, so the pointers collected in dropped stay valid while the vector grows.
            glyphs.push_back(std::make_unique<platform::Canvas>());
            fm->addTarget(glyphs.back().get(), 0);
            dropped.push_back(glyphs.back().get());
        }
    };
    addGlyphs(20000);
    button("two", {60, 10, 40, 20}, 2);
    addGlyphs(20000);
    button("three", {110, 10, 40, 20}, 3);
    show();
    focus(one);
    key(Event::TAB);
    // The button one is at index 0 and the first 20000 glyphs at 1 to 20000, so two is at 20001.
    // Tab passed over all of the glyphs because of their order 0.
    ASSERT_EQ(fm->getCurrentFocus(), 20001);

    // Glyphs lie on both sides of the current target, and only the 20000 before it may lower the
    // index: 20001 becomes 1. Subtracting all 40000 would give a negative index.
    fm->removeTargets(dropped);
    EXPECT_EQ(fm->countTargets(), 3);
    EXPECT_EQ(fm->getCurrentFocus(), 1);
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        key(Event::TAB);
        seen.push_back(owner());
    }
    // From two the order goes on to three, wraps to one and comes back to two.
    EXPECT_EQ(seen, (std::vector<std::string>{"three", "one", "two"}));
}

// --- live targets ---------------------------------------------------------------------------

TEST_F(FocusGui, ButtonsOfAHiddenScreenNeverTakeTheFocus) {
    // Each panel stands for one screen. Hiding a panel must rule out the buttons inside it even
    // though they have not been hidden themselves.
    auto* first = frame->add(std::make_unique<platform::Panel>());
    auto* second = frame->add(std::make_unique<platform::Panel>());
    first->setBounds(0, 0, 400, 300);
    second->setBounds(0, 0, 400, 300);
    // The second screen's buttons lie exactly where the first one's are.
    button("one", {10, 10, 60, 24}, 1, first);
    button("two", {80, 10, 60, 24}, 2, first);
    button("three", {10, 10, 60, 24}, 3, second);
    button("four", {80, 10, 60, 24}, 4, second);
    second->hide();
    show();
    fm->setDefaultFocus();
    tk().flush();
    EXPECT_EQ(owner(), "one");
    std::vector<std::string> seen;
    for (int k : {Event::TAB, Event::TAB, Event::RIGHT, Event::LEFT, Event::DOWN, Event::UP}) {
        key(k);
        seen.push_back(owner());
    }
    // Tab wraps from two to one without touching orders 3 and 4. Down and Up find nothing, since
    // both visible buttons stand in the same row, and leave the focus on one.
    EXPECT_EQ(seen, (std::vector<std::string>{"two", "one", "two", "one", "one", "one"}));
    key(Event::TAB, SHIFT);
    EXPECT_EQ(owner(), "two");
    // Asking outright for a button on the hidden screen is refused, and the focus stays where it
    // was.
    fm->setFocus(named["three"]);
    tk().flush();
    EXPECT_EQ(owner(), "two");

    // Switching screens: the new one's lowest order.
    second->show();
    first->hide();
    // The current target two is hidden by now, so the manager has to choose again. Of the live
    // orders 3 and 4 it takes 3, and two Tabs then go to four and back to three.
    fm->setDefaultFocus();
    tk().flush();
    EXPECT_EQ(owner(), "three");
    key(Event::TAB);
    key(Event::TAB);
    EXPECT_EQ(owner(), "three");
}

// --- the default-return marking -------------------------------------------------------------

TEST_F(FocusGui, TheFirstDefaultButtonIsMarkedWhileAComponentThatLeavesEnterHasTheFocus) {
    // Two rules meet here that choose differently. The mark goes to the first live default button
    // in the list, which is ok, while Enter goes to the live default button with the lowest order,
    // which is cancel with 3 against 5. The order of registration and the tab orders are set
    // against each other so that the rules cannot be confused.
    InputField* field = place("field", std::make_unique<InputField>(5), {10, 10, 60, 24}, 1);
    TextButton* ok = button("ok", {80, 10, 60, 24}, 5);
    TextButton* cancel = button("cancel", {150, 10, 60, 24}, 3);
    TextButton* plain = button("plain", {220, 10, 60, 24}, 4);
    fm->takesReturn(ok, true);
    fm->takesReturn(cancel, true);
    ActionCount& okCount = actions(ok);
    ActionCount& cancelCount = actions(cancel);
    show();
    // Gives both marks as one text: "ok -" means that ok alone is marked, "- cancel" that cancel
    // alone is.
    auto marks = [&] {
        return std::string(ok->isDefReturn() ? "ok" : "-") + (cancel->isDefReturn() ? " cancel" : " -");
    };

    EXPECT_EQ(marks(), "- -") << "no current target: nothing marked";
    focus(field);
    EXPECT_EQ(marks(), "ok -") << "the first in the list, not the lowest order";
    focus(plain);
    EXPECT_EQ(marks(), "- -");
    focus(field);
    // The marking follows activity.
    ok->turnOff();
    // Turning ok off hands the mark on at once, with no focus change needed, and turning it on
    // again brings the mark back.
    EXPECT_EQ(marks(), "- cancel");
    ok->turnOn();
    EXPECT_EQ(marks(), "ok -");
    // Enter itself goes to the lowest order.
    key(Event::ENTER);
    EXPECT_EQ(owner(), "cancel");
    EXPECT_EQ(cancelCount.count, 1);
    EXPECT_EQ(okCount.count, 0);
    EXPECT_EQ(marks(), "- -") << "a button uses Enter itself";
    // A button that no longer takes return loses the mark it had.
    focus(field);
    ASSERT_EQ(marks(), "ok -");
    // Unlike turnOff, this takes the mark away without giving it to cancel. The next candidate is
    // marked when the focus comes back to the field, which is why the focus goes to plain and back
    // before the last check.
    fm->takesReturn(ok, false);
    EXPECT_EQ(marks(), "- -");
    focus(plain);
    focus(field);
    EXPECT_EQ(marks(), "- cancel");
}

// --- lifetimes and odd input ---------------------------------------------------------------------

TEST_F(FocusGui, TheManagerMayGoBeforeItsTargets) {
    // The manager is registered as a listener on its targets, so its destructor has to take it off
    // each of them, as often as it was added. A registration left behind would be called through a
    // dangling pointer in the steps after the reset.
    TextButton* a = button("a", {10, 10, 40, 20}, 1);
    TextButton* zero = button("zero", {60, 10, 40, 20}, 0);
    TextButton* ok = button("ok", {110, 10, 40, 20}, 2);
    fm->takesReturn(ok, true);
    fm->takesReturn(ok, true);  // registered twice, undone twice
    show();
    focus(a);
    fm.reset();
    // None of these may reach the destroyed manager: the order-0 button
    // keeps the focus it took, Tab on a leaves it there, and the default
    // button's activity changes are heard by nobody.
    click(zero);
    EXPECT_EQ(owner(), "zero");
    focus(a);
    key(Event::TAB);
    EXPECT_EQ(owner(), "a");
    ok->turnOff();
    ok->turnOn();
    // Turning ok on again would have marked it if a manager were still listening to its activity.
    EXPECT_FALSE(ok->isDefReturn());
}

// The list has b at index 1 between a and c. When the frame destroys b, its entry disappears
// without a call to removeTarget, and because b was current the index becomes -1 and not that of a
// neighbour.
TEST_F(FocusGui, TargetsDestroyedWhileRegisteredAreForgotten) {
    button("a", {10, 10, 40, 20}, 1);
    TextButton* b = button("b", {60, 10, 40, 20}, 2);
    TextButton* c = button("c", {110, 10, 40, 20}, 3);
    fm->takesReturn(c, true);
    show();
    focus(b);
    ASSERT_EQ(fm->getCurrentFocus(), 1);
    frame->remove(b);  // destroyed, still registered
    EXPECT_EQ(fm->countTargets(), 2);
    EXPECT_EQ(fm->getCurrentFocus(), -1);
    // The address is only compared here, and b no longer points to a component.
    EXPECT_EQ(fm->findTargetPos(b), -1);
    fm->removeTarget(b);  // a stale pointer: nothing to do
    // With no current target, a move down in order starts at the lowest one, which is a.
    fm->navigate(FocusManage::DIR_ORDER_DOWN);
    tk().flush();
    EXPECT_EQ(owner(), "a");
    frame->remove(c);
    // The default target c is gone, and the manager must answer null for it and not return the old
    // pointer.
    EXPECT_EQ(fm->findDefReturn(), nullptr);
    EXPECT_EQ(fm->countTargets(), 1);
}

// Null pointers, unknown directions and indexes outside the list must be taken without a crash.
// Calls that name no target change nothing; a request for an impossible index clears the current
// target.
TEST_F(FocusGui, OddCallsAndEventsChangeNothingOrFallBackSafely) {
    TextButton* a = button("a", {10, 10, 40, 20}, 1);
    button("b", {60, 10, 40, 20}, 2);
    show();
    fm->addTarget(nullptr, 3);
    fm->removeTarget(nullptr);
    fm->setFocus(nullptr);
    fm->takesReturn(nullptr, true);
    EXPECT_EQ(fm->countTargets(), 2);
    // With two targets the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(fm->getTargetAt(2), nullptr);
    EXPECT_EQ(fm->getTargetAt(-1), nullptr);

    fm->setFocus(a);
    for (int dir : {0, 7, -3, 1000}) fm->navigate(dir);
    EXPECT_EQ(current(), "a");
    // Index 42 does not exist, so the manager ends up with no current target and does not keep the
    // old one.
    fm->setNewFocus(42, false);
    EXPECT_EQ(fm->getCurrentFocus(), -1);
    EXPECT_EQ(fm->getInOrder(99), 1) << "any other value asks for the highest";

    // Key and focus reports from nobody in particular.
    fm->setFocus(a);
    // An event with no target component. Enter depends on what the component does with it, so
    // without one it counts neither as a default return nor as a move.
    Event stray(nullptr, 0, Event::KEY_PRESS, 0, 0, Event::ENTER, 0);
    EXPECT_FALSE(fm->isDefReturn(stray));
    EXPECT_FALSE(fm->isNavigation(stray)) << "Enter from a stranger is left alone";
    // Tab does not depend on the component, so the same event now moves on from a to b.
    stray.key = Event::TAB;
    fm->keyPressed(stray);
    EXPECT_EQ(current(), "b");
    Event nobody(nullptr, 0, Event::GOT_FOCUS, 0, 0, 0, 0);
    // Clears the current target first. A focus report with no component then has nothing to go
    // back to and falls to the lowest live order, which is a.
    fm->setNewFocus(-1, false);
    fm->focusGained(nobody);
    tk().flush();
    EXPECT_EQ(owner(), "a");
}

TEST_F(FocusScreen, FarAwayCoordinatesDoNotOverflowTheScores) {
    // Differences of about 3e9 and scores of about 1.8e10: beyond 32 bits.
    auto* far = frame->add(std::make_unique<platform::Panel>());
    // The positions add up: the button far lies at 1e9 in a panel at 1e9, so at 2e9 in the window,
    // and the start is at -1e9.
    far->setBounds(1'000'000'000, 1'000'000'000, 10, 10);
    TextButton* start = button("start", {-1'000'000'000, -1'000'000'000, 20, 20}, 1);
    button("far", {1'000'000'000, 1'000'000'000, 20, 20}, 2, far);
    button("near", {0, 0, 20, 20}, 3);
    show();
    fm->setFocus(start);
    // Near is 1e9 away in both directions, which gives 1e9 + 5 * 1e9 = 6e9 against 1.8e10 for far.
    // It must win although far stands before it in the list and has the closer order.
    EXPECT_EQ(fm->moveOnScreen(FocusManage::DIR_RIGHT), fm->findTargetPos(named["near"]));
    EXPECT_EQ(fm->moveOnScreen(FocusManage::DIR_DOWN), fm->findTargetPos(named["near"]));
}

}  // namespace
}  // namespace korvane
