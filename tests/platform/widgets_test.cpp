// The platform's plain widgets, driven through injected input on a headless
// window and checked by the reports that reach their parent and by pixels.
#include "platform/widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/threads.h"
#include "tests/platform/headless.h"

namespace platform::testing {
namespace {

// The parent of the widget under test: records everything that climbs to it.
struct Catcher : Panel {
    std::vector<Event> got;
    bool handleEvent(Event& e) override {
        got.push_back(e);
        return true;
    }
    int count(int id) const {
        int n = 0;
        for (const Event& e : got) n += e.id == id ? 1 : 0;
        return n;
    }
    // The list reports and actions as (id, index) in arrival order.
    std::vector<std::pair<int, int>> reports() const {
        std::vector<std::pair<int, int>> out;
        for (const Event& e : got) {
            if (e.id == List::LIST_SELECT || e.id == List::LIST_DESELECT || e.id == Event::ACTION_EVENT) {
                out.emplace_back(e.id, e.key);
            }
        }
        return out;
    }
};

// A 300 x 200 light grey window in the fixed test font with a recording
// panel over all of it; the widget goes into the panel.
struct Scene {
    ProbeFrame frame;
    Catcher* catcher;
    Scene() {
        frame.reshape(0, 0, 300, 200);
        frame.setFont(Font(kFixedTestFamily, Font::PLAIN, 12));
        frame.setBackground(Color::lightGray);
        catcher = frame.add(std::make_unique<Catcher>());
        catcher->reshape(0, 0, 300, 200);
        frame.show();
        Toolkit::get().flush();
    }
    template <class T>
    T* place(std::unique_ptr<T> widget, Rectangle r) {
        T* w = catcher->add(std::move(widget));
        w->setBounds(r);
        Toolkit::get().flush();
        catcher->got.clear();
        return w;
    }
    void focus(Component* c) {
        c->requestFocus();
        Toolkit::get().flush();
        catcher->got.clear();
    }
    Color at(int x, int y) const {
        const Surface* s = Toolkit::get().screenPixels(frame);
        return s != nullptr ? Color::fromArgb(s->pixel(x, y)) : Color(1, 2, 3);
    }
    void click(int x, int y) {
        Toolkit::get().mousePress(frame, x, y);
        Toolkit::get().mouseRelease(frame, x, y);
        Toolkit::get().flush();
    }
};

// A clock the test moves by hand, so multiple clicks are exact.
struct ManualClock : Clock {
    std::int64_t now = 1'000'000;
    std::int64_t nowMillis() override { return now; }
};
struct ClockGuard {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ClockGuard() { setClock(clock); }
    ~ClockGuard() { setClock(nullptr); }
};

// --- Button ---------------------------------------------------------------------

using ButtonTest = HeadlessTest;

// The button sits at (10, 10, 80, 30); its label "OK" is 20 pixels wide, so
// the "O" is a block over x 41..48, y 19..28 in the window.
constexpr Rectangle kButtonBounds{10, 10, 80, 30};

TEST_F(ButtonTest, ClickPostsOneActionThatClimbsToTheParentAndTakesTheFocus) {
    Scene s;
    auto* b = s.place(std::make_unique<Button>("OK"), kButtonBounds);
    s.click(50, 25);
    ASSERT_EQ(s.catcher->count(Event::ACTION_EVENT), 1);
    for (const Event& e : s.catcher->got) {
        if (e.id != Event::ACTION_EVENT) continue;
        EXPECT_EQ(e.target, b);
        EXPECT_EQ(e.arg, b);
    }
    EXPECT_TRUE(b->hasFocus());
    EXPECT_FALSE(b->isDrawnDown());
}

TEST_F(ButtonTest, OnlyAReleaseOverThePressedButtonFires) {
    enum Kind { Press, Move, Release };
    struct Step {
        Kind kind;
        int x, y;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int actions;
    };
    const std::vector<Case> cases = {
        {"click", {{Press, 50, 25}, {Release, 50, 25}}, 1},
        {"press, leave, release outside", {{Press, 50, 25}, {Move, 150, 100}, {Release, 150, 100}}, 0},
        {"press, leave, come back, release", {{Press, 50, 25}, {Move, 150, 100}, {Move, 60, 20}, {Release, 60, 20}}, 1},
        {"press elsewhere, release over it", {{Press, 150, 100}, {Move, 50, 25}, {Release, 50, 25}}, 0},
        {"two clicks", {{Press, 50, 25}, {Release, 50, 25}, {Press, 20, 15}, {Release, 20, 15}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.place(std::make_unique<Button>("OK"), kButtonBounds);
        for (const Step& st : c.steps) {
            if (st.kind == Press) tk().mousePress(s.frame, st.x, st.y);
            if (st.kind == Move) tk().mouseMove(s.frame, st.x, st.y);
            if (st.kind == Release) tk().mouseRelease(s.frame, st.x, st.y);
        }
        tk().flush();
        EXPECT_EQ(s.catcher->count(Event::ACTION_EVENT), c.actions);
    }
}

TEST_F(ButtonTest, SpaceAndEnterFireOtherKeysGoToTheParent) {
    Scene s;
    auto* b = s.place(std::make_unique<Button>("OK"), kButtonBounds);
    s.focus(b);
    struct Case {
        int key;
        int actions;
    };
    for (Case c : {Case{Event::SPACE, 1}, Case{Event::ENTER, 1}, Case{'a', 0}, Case{Event::TAB, 0}}) {
        SCOPED_TRACE(c.key);
        s.catcher->got.clear();
        tk().keyType(s.frame, c.key);
        EXPECT_EQ(s.catcher->count(Event::ACTION_EVENT), c.actions);
        EXPECT_EQ(s.catcher->count(Event::KEY_PRESS), 1 - c.actions) << "unused keys reach the parent";
    }
}

TEST_F(ButtonTest, DisabledButtonFiresNothingAndGreysItsLabel) {
    Scene s;
    auto* b = s.place(std::make_unique<Button>("OK"), kButtonBounds);
    EXPECT_EQ(s.at(45, 25), Color::black);
    s.focus(b);
    b->setEnabled(false);
    tk().flush();
    s.click(50, 25);
    tk().keyType(s.frame, Event::SPACE);
    tk().keyType(s.frame, Event::ENTER);
    EXPECT_EQ(s.catcher->count(Event::ACTION_EVENT), 0);
    EXPECT_EQ(s.at(45, 25), Color(96, 96, 96)) << "halfway between black and the light grey face";

    // Disabled while held down: the release fires nothing either.
    b->setEnabled(true);
    tk().mousePress(s.frame, 50, 25);
    b->setEnabled(false);
    tk().mouseRelease(s.frame, 50, 25);
    tk().flush();
    EXPECT_EQ(s.catcher->count(Event::ACTION_EVENT), 0);
}

TEST_F(ButtonTest, PressedLookIsOnTheScreenAtOnceAndFollowsThePointer) {
    Scene s;
    auto* b = s.place(std::make_unique<Button>("OK"), kButtonBounds);
    struct Look {
        Color topLeft, bottomRight, labelEdge;
    };
    // Raised: lit top-left, dark bottom-right, "O" starting at x 41.
    // Sunken: the other way round, and the label one pixel right and down.
    const Look raised{Color::white, Color::darkGray, Color::black};
    const Look sunken{Color::gray, Color::white, Color::lightGray};
    auto expectLook = [&](const Look& l, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(s.at(10, 10), l.topLeft);
        EXPECT_EQ(s.at(89, 39), l.bottomRight);
        EXPECT_EQ(s.at(41, 25), l.labelEdge);
        EXPECT_EQ(s.at(45, 25), Color::black);
        EXPECT_EQ(s.at(20, 20), Color::lightGray) << "the face is the background colour";
    };
    expectLook(raised, "at rest");
    // No flush between the steps: each look must already be on the screen.
    tk().mousePress(s.frame, 50, 25);
    expectLook(sunken, "pressed");
    EXPECT_TRUE(b->isDrawnDown());
    tk().mouseMove(s.frame, 150, 100);
    expectLook(raised, "pointer gone");
    tk().mouseMove(s.frame, 50, 25);
    expectLook(sunken, "pointer back");
    tk().mouseRelease(s.frame, 50, 25);
    expectLook(raised, "released");
}

TEST_F(ButtonTest, FocusRectangleShowsOnlyWhileFocused) {
    Scene s;
    auto* b = s.place(std::make_unique<Button>("OK"), kButtonBounds);
    auto* other = s.place(std::make_unique<Button>("No"), Rectangle{10, 100, 80, 30});
    // The dotted outline runs 4 pixels inside the edge: (14, 14) is a dot, (15, 14) a gap.
    EXPECT_EQ(s.at(14, 14), Color::lightGray);
    s.focus(b);
    EXPECT_EQ(s.at(14, 14), Color::black);
    EXPECT_EQ(s.at(15, 14), Color::lightGray);
    s.focus(other);
    EXPECT_EQ(s.at(14, 14), Color::lightGray);
    EXPECT_EQ(s.at(14, 104), Color::black);
}

TEST_F(ButtonTest, SizeAndLabel) {
    Scene s;
    auto* b = s.place(std::make_unique<Button>("Next"), kButtonBounds);
    EXPECT_EQ(b->getPreferredSize(), (Dimension{40 + 20, 16 + 12}));
    b->setLabel("Go");
    EXPECT_EQ(b->getLabel(), "Go");
    EXPECT_EQ(b->getPreferredSize(), (Dimension{20 + 20, 16 + 12}));
    tk().flush();
    // "Go" is centred: its "G" block now starts at x 41 of the window.
    EXPECT_EQ(s.at(41, 25), Color::black);
    EXPECT_EQ(s.at(39, 25), Color::lightGray);
}

// --- TextField ------------------------------------------------------------------

using TextFieldTest = HeadlessTest;

// A field at (10, 10, 200, 24): text starts at x 14 of the window, character
// i is a block over x 15 + 10i .. 22 + 10i, y 16..25; the caret spans y 14..28.
constexpr Rectangle kFieldBounds{10, 10, 200, 24};

TEST_F(TextFieldTest, KeysEditAndMoveTheCaret) {
    constexpr int L = Event::LEFT, R = Event::RIGHT, H = Event::HOME, E = Event::END, BS = Event::BACK_SPACE,
                  DEL = Event::DELETE;
    struct Case {
        std::string start;
        std::vector<int> keys;
        std::string text;
        int caret;
    };
    const std::vector<Case> cases = {
        {"", {'a', 'b', 'c'}, "abc", 3},
        {"abc", {L, L, 'X'}, "aXbc", 2},
        {"abc", {H, R, 'Z'}, "aZbc", 2},
        {"abc", {BS}, "ab", 2},
        {"abc", {L, BS}, "ac", 1},
        {"abc", {H, DEL}, "bc", 0},
        {"abc", {L, DEL}, "ab", 2},
        {"abc", {H, BS}, "abc", 0},
        {"abc", {E, DEL}, "abc", 3},
        {"abc", {H, L, L}, "abc", 0},
        {"abc", {R, R}, "abc", 3},
        {"abc", {H, E, 'd'}, "abcd", 4},
        {"", {'a', BS, BS, DEL, 'b'}, "b", 1},
        // Latin-1 letters go in; control codes, Tab and C1 controls do not.
        {"", {0xE9, ' ', 0xFF, 0xA0}, "\xE9 \xFF\xA0", 4},
        {"x", {Event::TAB, Event::ESCAPE, 0x85, 0x9F, 31, Event::F1, Event::UP}, "x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start \"" + c.start + "\" -> \"" + c.text + "\"");
        Scene s;
        auto* f = s.place(std::make_unique<TextField>(c.start, 10), kFieldBounds);
        s.focus(f);
        for (int k : c.keys) tk().keyType(s.frame, k);
        EXPECT_EQ(f->getText(), c.text);
        EXPECT_EQ(f->getCaretPosition(), c.caret);
    }
}

TEST_F(TextFieldTest, KeysItDoesNotUseReachTheParent) {
    Scene s;
    auto* f = s.place(std::make_unique<TextField>("ab", 10), kFieldBounds);
    s.focus(f);
    tk().keyType(s.frame, 'x', Event::CTRL_MASK);
    tk().keyType(s.frame, Event::TAB);
    tk().keyType(s.frame, Event::UP);
    tk().keyType(s.frame, 'c');
    tk().keyType(s.frame, Event::LEFT);
    EXPECT_EQ(f->getText(), "abc");
    std::vector<std::pair<int, int>> pressed;
    for (const Event& e : s.catcher->got) {
        if (e.id == Event::KEY_PRESS || e.id == Event::KEY_ACTION) pressed.emplace_back(e.id, e.key);
    }
    EXPECT_EQ(pressed, (std::vector<std::pair<int, int>>{
                           {Event::KEY_PRESS, 'x'}, {Event::KEY_PRESS, Event::TAB}, {Event::KEY_ACTION, Event::UP}}));
}

TEST_F(TextFieldTest, ReadOnlyFieldMovesTheCaretButKeepsItsText) {
    Scene s;
    auto* f = s.place(std::make_unique<TextField>("abc", 10), kFieldBounds);
    f->setEditable(false);
    EXPECT_FALSE(f->isEditable());
    s.focus(f);
    for (int k : {int('x'), int(Event::BACK_SPACE), int(Event::HOME), int(Event::DELETE), int(Event::RIGHT)}) {
        tk().keyType(s.frame, k);
    }
    EXPECT_EQ(f->getText(), "abc");
    EXPECT_EQ(f->getCaretPosition(), 1);
    EXPECT_EQ(s.catcher->count(Event::KEY_PRESS), 3) << "typing keys it cannot use go to the parent";
}

TEST_F(TextFieldTest, EnterPostsAnActionAndInsertsNothing) {
    Scene s;
    auto* f = s.place(std::make_unique<TextField>("abc", 10), kFieldBounds);
    s.focus(f);
    tk().keyType(s.frame, Event::ENTER);
    ASSERT_EQ(s.catcher->count(Event::ACTION_EVENT), 1);
    for (const Event& e : s.catcher->got) {
        if (e.id == Event::ACTION_EVENT) {
            EXPECT_EQ(e.target, f);
        }
    }
    EXPECT_EQ(f->getText(), "abc");
}

TEST_F(TextFieldTest, MousePressPutsTheCaretAtTheNearestBoundaryAndTakesTheFocus) {
    struct Case {
        int x;  // from the start of the text
        int caret;
    };
    for (Case c : {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{23, 2}, Case{26, 3}, Case{59, 6}, Case{150, 6},
                   Case{-3, 0}}) {
        SCOPED_TRACE(c.x);
        Scene s;
        auto* f = s.place(std::make_unique<TextField>("abcdef", 10), kFieldBounds);
        s.click(14 + c.x, 20);
        EXPECT_EQ(f->getCaretPosition(), c.caret);
        EXPECT_TRUE(f->hasFocus());
        tk().keyType(s.frame, '!');
        EXPECT_EQ(f->getText(), std::string("abcdef").insert(std::size_t(c.caret), "!"));
    }
}

TEST_F(TextFieldTest, CaretIsDrawnOnlyWhileFocused) {
    Scene s;
    auto* f = s.place(std::make_unique<TextField>("abcdef", 10), kFieldBounds);
    auto* other = s.place(std::make_unique<TextField>(10), Rectangle{10, 100, 200, 24});
    f->setCaretPosition(2);
    tk().flush();
    // x 34 lies in the gap between "b" and "c"; y 15 is above the letters.
    EXPECT_EQ(s.at(34, 20), Color::white);
    s.focus(f);
    EXPECT_EQ(s.at(34, 20), Color::black);
    EXPECT_EQ(s.at(34, 15), Color::black);
    tk().keyType(s.frame, Event::RIGHT);
    tk().flush();
    EXPECT_EQ(s.at(34, 20), Color::white) << "the caret follows";
    EXPECT_EQ(s.at(44, 20), Color::black);
    s.focus(other);
    EXPECT_EQ(s.at(44, 20), Color::white);
    // The frame is sunken: dark top-left, light bottom-right.
    EXPECT_EQ(s.at(10, 10), Color::gray);
    EXPECT_EQ(s.at(209, 33), Color::white);
}

TEST_F(TextFieldTest, EchoCharacterIsDrawnInPlaceOfTheText) {
    // Every glyph of the test font is the same block, so a blank shows the difference.
    Scene s;
    auto* f = s.place(std::make_unique<TextField>("a b", 10), kFieldBounds);
    EXPECT_EQ(s.at(28, 20), Color::white);
    f->setEchoCharacter('*');
    tk().flush();
    EXPECT_EQ(f->getEchoChar(), '*');
    EXPECT_EQ(f->getText(), "a b");
    EXPECT_EQ(s.at(28, 20), Color::black);
    f->setEchoCharacter(' ');
    tk().flush();
    EXPECT_EQ(s.at(18, 20), Color::white);
    EXPECT_EQ(s.at(38, 20), Color::white);
}

TEST_F(TextFieldTest, LongTextScrollsToKeepTheCaretInView) {
    Scene s;
    auto* f = s.place(std::make_unique<TextField>(5), Rectangle{10, 10, 58, 24});
    EXPECT_EQ(f->getPreferredSize(), (Dimension{58, 24}));
    s.focus(f);
    for (char ch : std::string("abcdefghij")) tk().keyType(s.frame, ch);
    tk().flush();
    // 100 pixels of text in a 50-pixel view: the first 50 are scrolled away,
    // the caret stands at the right end and "j" just before it.
    EXPECT_EQ(s.at(64, 15), Color::black) << "caret";
    EXPECT_EQ(s.at(58, 20), Color::black) << "last letter";
    // "e" is scrolled half out; what remains of it must not spill onto the frame.
    EXPECT_EQ(s.at(12, 20), Color::black);
    EXPECT_EQ(s.at(11, 20), Color::darkGray);
    // A press now counts from the scrolled text: 23 pixels in is after "h".
    s.click(14 + 23, 20);
    EXPECT_EQ(f->getCaretPosition(), 7);
    tk().keyType(s.frame, Event::HOME);
    tk().flush();
    EXPECT_EQ(s.at(14, 15), Color::black) << "caret at the start again";
    EXPECT_EQ(s.at(16, 20), Color::black) << "first letter in view";
    // Emptied, the text comes back to the left edge.
    tk().keyType(s.frame, Event::END);
    for (int i = 0; i < 10; ++i) tk().keyType(s.frame, Event::BACK_SPACE);
    tk().keyType(s.frame, 'z');
    tk().flush();
    EXPECT_EQ(f->getText(), "z");
    EXPECT_EQ(s.at(16, 20), Color::black);
    EXPECT_EQ(s.at(24, 15), Color::black) << "caret after the one letter";
    // Scrolled again, then widened: the whole text fits and shows from its start.
    for (char ch : std::string("bcdefghij")) tk().keyType(s.frame, ch);
    f->setBounds(kFieldBounds);
    tk().flush();
    EXPECT_EQ(s.at(16, 20), Color::black);
    EXPECT_EQ(s.at(114, 15), Color::black) << "caret after the tenth letter";
}

TEST_F(TextFieldTest, SettersKeepTheCaretInsideTheText) {
    Scene s;
    auto* f = s.place(std::make_unique<TextField>("hello", 8), kFieldBounds);
    EXPECT_EQ(f->getCaretPosition(), 5);
    EXPECT_EQ(f->getPreferredSize(), (Dimension{88, 24}));
    f->setCaretPosition(-4);
    EXPECT_EQ(f->getCaretPosition(), 0);
    f->setCaretPosition(99);
    EXPECT_EQ(f->getCaretPosition(), 5);
    f->setText("hi");
    EXPECT_EQ(f->getCaretPosition(), 2);
    f->setText("");
    s.focus(f);
    tk().keyType(s.frame, Event::BACK_SPACE);
    tk().keyType(s.frame, Event::DELETE);
    EXPECT_EQ(f->getText(), "");
    EXPECT_EQ(f->getCaretPosition(), 0);
}

// --- List -----------------------------------------------------------------------

// The clock stands still unless a test moves it, so presses on the same row
// are a double click only where a test means them to be.
class ListTest : public HeadlessTest {
protected:
    ClockGuard time;
};

// A list at (10, 10, 100, 76) shows 4 rows of 18 pixels from y 12; the
// middle of visible row r is at y 21 + 18r in the window.
constexpr Rectangle kListBounds{10, 10, 100, 76};
int rowY(int r) { return 21 + 18 * r; }

using Reports = std::vector<std::pair<int, int>>;
constexpr int SEL = List::LIST_SELECT, DESEL = List::LIST_DESELECT, ACT = Event::ACTION_EVENT;

List* placeList(Scene& s, bool multiple, int items = 6) {
    auto list = std::make_unique<List>(4, multiple);
    for (int i = 0; i < items; ++i) list->addItem(std::string(1, char('a' + i)));
    return s.place(std::move(list), kListBounds);
}

TEST_F(ListTest, SingleModeClickSelectsOnlyThatRow) {
    Scene s;
    List* l = placeList(s, false);
    EXPECT_EQ(l->getPreferredSize(), (Dimension{68, 76}));
    s.click(50, rowY(1));
    s.click(50, rowY(3));
    time.clock->now += 1000;
    s.click(50, rowY(3));  // already selected: stays so, nothing reported
    EXPECT_EQ(s.catcher->reports(), (Reports{{SEL, 1}, {DESEL, 1}, {SEL, 3}}));
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{3}));
    EXPECT_EQ(l->getSelectedIndex(), 3);
    EXPECT_EQ(l->getSelectedItem(), "d");
    EXPECT_TRUE(l->hasFocus());
    for (const Event& e : s.catcher->got) {
        if (e.id != SEL && e.id != DESEL) continue;
        EXPECT_EQ(e.target, l);
        EXPECT_EQ(e.arg, l);
        // (0, 0) in the list, which is at (10, 10) in the parent that hears it.
        EXPECT_EQ(e.x, 10);
        EXPECT_EQ(e.y, 10);
    }
    // Below the last item nothing changes.
    List* shortList = placeList(s, false, 2);
    shortList->setBounds(150, 10, 100, 76);
    tk().flush();
    s.catcher->got.clear();
    s.click(200, rowY(3));
    EXPECT_TRUE(s.catcher->reports().empty());
    EXPECT_EQ(shortList->getSelectedIndex(), -1);
}

TEST_F(ListTest, MultipleModeClicksToggle) {
    Scene s;
    List* l = placeList(s, true);
    for (int r : {3, 1, 2, 1}) {
        tk().mousePress(s.frame, 50, rowY(r));
        tk().mouseRelease(s.frame, 50, rowY(r));
        tk().flush();
    }
    EXPECT_EQ(s.catcher->reports(), (Reports{{SEL, 3}, {SEL, 1}, {SEL, 2}, {DESEL, 1}}));
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{2, 3}));
    EXPECT_EQ(l->getSelectedIndex(), -1) << "several selected";
    EXPECT_EQ(l->getSelectedItem(), "");
    EXPECT_TRUE(l->isSelected(2));
    EXPECT_FALSE(l->isSelected(1));
}

TEST_F(ListTest, DoubleClickPostsAnActionAfterTheSelection) {
    Scene s;
    placeList(s, false);
    s.click(50, rowY(2));
    time.clock->now += 100;
    s.click(50, rowY(2));
    time.clock->now += 1000;
    s.click(50, rowY(2));  // too late to be a double click
    EXPECT_EQ(s.catcher->reports(), (Reports{{SEL, 2}, {ACT, 2}}));
}

TEST_F(ListTest, UpAndDownMoveTheSelectionInSingleModeOnly) {
    Scene s;
    List* l = placeList(s, false);
    s.focus(l);
    l->select(1);
    EXPECT_TRUE(s.catcher->reports().empty()) << "changes made by the program are not reported";
    tk().keyType(s.frame, Event::DOWN);
    for (int i = 0; i < 3; ++i) tk().keyType(s.frame, Event::UP);  // the last one stops at the top
    EXPECT_EQ(s.catcher->reports(), (Reports{{DESEL, 1}, {SEL, 2}, {DESEL, 2}, {SEL, 1}, {DESEL, 1}, {SEL, 0}}));
    EXPECT_EQ(l->getSelectedIndex(), 0);
    EXPECT_EQ(s.catcher->count(Event::KEY_ACTION), 0) << "the list used them all";

    // With Control the arrows are for someone else.
    s.catcher->got.clear();
    tk().keyType(s.frame, Event::DOWN, Event::CTRL_MASK);
    EXPECT_EQ(l->getSelectedIndex(), 0);
    EXPECT_EQ(s.catcher->count(Event::KEY_ACTION), 1);

    // Enter acts on the selected item.
    tk().keyType(s.frame, Event::ENTER);
    EXPECT_EQ(s.catcher->reports(), (Reports{{ACT, 0}}));

    // In multiple mode the arrows move nothing and pass on.
    s.catcher->got.clear();
    l->setMultipleSelections(true);
    tk().keyType(s.frame, Event::DOWN);
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{0}));
    EXPECT_TRUE(s.catcher->reports().empty());
    EXPECT_EQ(s.catcher->count(Event::KEY_ACTION), 1);
}

TEST_F(ListTest, SelectedRowIsBlueWithWhiteTextAndScrollsIntoView) {
    Scene s;
    List* l = placeList(s, false);
    // Row r's text block covers x 15..22, y 15 + 18r .. 24 + 18r; x 105 is empty row.
    EXPECT_EQ(s.at(18, 20), Color::black);
    EXPECT_EQ(s.at(105, 20), Color::white);
    s.click(50, rowY(0));
    EXPECT_EQ(s.at(18, 20), Color::white);
    EXPECT_EQ(s.at(105, 20), Color::blue);
    EXPECT_EQ(s.at(105, rowY(1)), Color::white) << "the next row is not marked";

    // Down to the last of 6 items with 4 in view: the view moves by 2.
    for (int i = 0; i < 5; ++i) tk().keyType(s.frame, Event::DOWN);
    tk().flush();
    EXPECT_EQ(l->getSelectedIndex(), 5);
    EXPECT_EQ(l->getVisibleIndex(), 2);
    EXPECT_EQ(s.at(105, rowY(3)), Color::blue);
    EXPECT_EQ(s.at(105, rowY(0)), Color::white);
    // A click on the top visible row means item 2 now.
    s.click(50, rowY(0));
    EXPECT_EQ(l->getSelectedIndex(), 2);
    EXPECT_EQ(s.at(105, rowY(0)), Color::blue);
}

TEST_F(ListTest, IndexesOutOfRangeAreIgnored) {
    Scene s;
    List* l = placeList(s, true, 3);
    for (int i : {-1, 3, 100, -100}) {
        l->select(i);
        l->deselect(i);
        l->delItem(i);
        l->makeVisible(i);
        EXPECT_FALSE(l->isSelected(i));
        EXPECT_EQ(l->getItem(i), "");
    }
    EXPECT_EQ(l->getItemCount(), 3);
    EXPECT_TRUE(l->getSelectedIndexes().empty());
    // Insertion past either end appends; inside it shifts what follows.
    l->select(0);
    l->addItem("z", 99);
    l->addItem("y", -5);
    l->addItem("x", 0);
    EXPECT_EQ(l->countItems(), 6);
    EXPECT_EQ(l->getItem(0), "x");
    EXPECT_EQ(l->getItem(5), "y");
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{1}));
    EXPECT_EQ(l->getSelectedItem(), "a");
    l->clear();
    EXPECT_EQ(l->countItems(), 0);
    EXPECT_EQ(l->getSelectedIndex(), -1);
    s.click(50, rowY(0));
    tk().keyType(s.frame, Event::DOWN);
    EXPECT_TRUE(s.catcher->reports().empty());
}

TEST_F(ListTest, DeletingItemsKeepsTheSelectionOnTheSameItems) {
    Scene s;
    List* l = placeList(s, true);
    for (int i : {1, 3, 5}) l->select(i);
    l->delItem(3);
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{1, 4}));
    l->delItem(0);
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{0, 3}));
    EXPECT_EQ(l->getItem(3), "f");
    l->delItem(0);
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{2}));
    EXPECT_EQ(l->getSelectedItem(), "f");
    l->delItem(2);
    EXPECT_EQ(l->getSelectedIndex(), -1);
    EXPECT_EQ(l->countItems(), 2);
}

TEST_F(ListTest, GoingToSingleModeKeepsTheLatestSelection) {
    Scene s;
    List* l = placeList(s, true);
    for (int i : {1, 4, 2}) l->select(i);
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{1, 2, 4}));
    l->setMultipleSelections(false);
    EXPECT_FALSE(l->allowsMultipleSelections());
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{2}));
    l->select(5);
    EXPECT_EQ(l->getSelectedIndexes(), (std::vector<int>{5}));
}

TEST_F(ListTest, ParentMayDestroyTheListWhileHearingOfIt) {
    struct Remover : Panel {
        List* victim = nullptr;
        std::vector<int> heard;
        bool handleEvent(Event& e) override {
            if (e.id == List::LIST_DESELECT || e.id == List::LIST_SELECT) {
                heard.push_back(e.id);
                if (victim != nullptr) remove(std::exchange(victim, nullptr));  // destroys it
            }
            return true;
        }
    };
    Scene s;
    auto* remover = s.place(std::make_unique<Remover>(), Rectangle{0, 0, 300, 200});
    auto list = std::make_unique<List>(4);
    for (const char* item : {"a", "b", "c", "d"}) list->addItem(item);
    list->select(1);
    remover->victim = remover->add(std::move(list));
    remover->victim->setBounds(kListBounds);
    tk().flush();
    s.click(50, rowY(3));
    EXPECT_EQ(remover->heard, (std::vector<int>{DESEL})) << "nothing more comes from a list that is gone";
    EXPECT_EQ(remover->countComponents(), 0);
}

}  // namespace
}  // namespace platform::testing
