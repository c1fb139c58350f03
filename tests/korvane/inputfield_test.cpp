// The text input field, driven through injected input on a headless display.
#include "korvane/inputfield.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/threads.h"
#include "platform/toolkit.h"
#include "platform/window.h"

namespace korvane {
namespace {

using platform::Canvas;
using platform::Clock;
using platform::Font;
using platform::Frame;
using platform::Toolkit;

// The modifier masks are joined with the or operator into one int that travels beside a key code
// or a mouse point, so C | S means control and shift held together.
constexpr int S = Event::SHIFT_MASK;
constexpr int C = Event::CTRL_MASK;
constexpr int M = Event::META_MASK;
// Mouse points and screen pixels are counted from the frame's corner, so kX and kY are added to
// field coordinates before use: field pixel (4, 8) is read at frame pixel (14, 18).
constexpr int kX = 10;  // where the field sits in its window
constexpr int kY = 10;
// A caret interval this long keeps blinks out of the pixel comparisons; the tests that watch the
// caret blink set a short interval themselves.
constexpr int kNoBlink = 1000000;

using RGB = std::tuple<int, int, int>;
constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlack{0, 0, 0};
constexpr RGB kBlue{0, 0, 255};

// A clock moved by hand, so that focus skips and multiple clicks are exact.
struct HandClock : Clock {
    // Atomic, so that another thread may read the time while the test moves it on.
    std::atomic<std::int64_t> now{5000000};
    std::int64_t nowMillis() override { return now.load(); }
    void advance(std::int64_t ms) { now += ms; }
};

struct TextLog : xTextListener {
    // Events are stored by value, so they can be inspected after the notifying call has returned.
    std::vector<Event> got;
    void textValueChanged(Event& e) override { got.push_back(e); }
};

// Several of these can write into one shared list, which makes the order between listeners visible
// as well as the order of the calls. The list is borrowed and must outlive the listener.
struct KeyLog : xKeyListener {
    std::string name;
    std::vector<std::string>* out;
    KeyLog(std::string n, std::vector<std::string>* o) : name(std::move(n)), out(o) {}
    // One call becomes one line of listener name, callback, event id and key code, such as "1
    // pressed 401 97" for the letter a.
    void record(const char* what, const Event& e) {
        out->push_back(name + " " + what + " " + std::to_string(e.id) + " " + std::to_string(e.key));
    }
    void keyPressed(Event& e) override { record("pressed", e); }
    void keyReleased(Event& e) override { record("released", e); }
    void keyTyped(Event& e) override { record("typed", e); }
};

struct FocusLog : xFocusListener {
    // Gains and losses go into one list in order of arrival, so a missing, doubled or swapped
    // event shows up in a single comparison.
    std::vector<int> ids;
    void focusGained(Event& e) override { ids.push_back(e.id); }
    void focusLost(Event& e) override { ids.push_back(e.id); }
};

// The threads of this process, as the kernel counts them.
int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string word;
    // The status text is read word by word, and the number wanted is the word right after
    // "Threads:".
    while (status >> word) {
        if (word == "Threads:") {
            int n = 0;
            status >> n;
            return n;
        }
    }
    // Reached when the file can't be opened or has no such entry. Callers compare two counts, so
    // they depend on a system that provides this file.
    return -1;
}

// A key press in the tables below. Because mods defaults to 0, {'x'} is a plain key and {'c', C}
// the same kind of entry with control.
struct K {
    int code;
    int mods = 0;
};

// Each test gets a 300 by 80 frame with the field under test and a canvas that gives the focus
// somewhere else to go. Input is injected through the toolkit, and the outcome is read back from
// the field, its listeners and the screen pixels.
class InputFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body, but
        // TearDown still runs.
        ASSERT_TRUE(Toolkit::start(Toolkit::Display::Headless));
        // The hand clock is installed before the field exists, so focus and click times are taken
        // from it from the start.
        platform::setClock(clock);
        // The cell height is shared by all fields and fixed by the first that
        // gets text; other suites may have made fields in other fonts.
        FieldChar::setHeight(0);
        FieldChar::setBaseline(0);
        frame = std::make_unique<Frame>("field");
        frame->reshape(0, 0, 300, 80);
        other = frame->add(std::make_unique<Canvas>());
        other->reshape(250, 0, 40, 40);
        field = addField(108, 24);
        frame->show();
        // Pending work is finished here, so each test begins with a field that has already been
        // drawn.
        tk().flush();
    }
    void TearDown() override {
        // The frame owns the field, and the field holds a pointer to texts, so both go while the
        // fixture and the toolkit still exist. The clock is put back last because it is global and
        // would otherwise leak into later tests.
        frame.reset();
        tk().flush();
        Toolkit::stop();
        platform::setClock(nullptr);
    }
    static Toolkit& tk() { return Toolkit::get(); }

    // The frame takes ownership and the returned pointer only borrows, so it is good until the
    // field is removed. The fixed test font at size 10 gives cells 10 pixels wide, on which the
    // coordinates in these tests rest.
    InputField* addField(int width, int height) {
        auto f = std::make_unique<InputField>(10);
        f->setFont(Font(platform::kFixedTestFamily, Font::PLAIN, 10));
        f->setCaretBlink(kNoBlink);
        f->reshape(kX, kY, width, height);
        f->addxTextListener(&texts);
        return frame->add(std::move(f));
    }
    // The old pointer must not be used after the removal, so field is set to the new one straight
    // away. The new field comes without text, focus or extra listeners; texts is registered again
    // by addField.
    void replaceField(int width, int height) {
        frame->remove(field);
        field = addField(width, height);
        tk().flush();
    }

    // Focus, then let the focus skip pass.
    void focusField() {
        field->requestFocus();
        tk().flush();
        // 1000 ms is beyond both the 200 ms in which presses after a focus gain are ignored and
        // the 400 ms in which clicks add up, so the next click counts as a fresh single one.
        clock->advance(1000);
    }
    void focusOther() {
        other->requestFocus();
        tk().flush();
    }
    void type(const std::string& s) {
        // Going through unsigned char keeps characters above 127 from turning into negative key
        // codes where char is signed.
        for (char c : s) tk().keyType(*frame, static_cast<unsigned char>(c));
    }
    void keys(const std::vector<K>& ks) {
        for (const K& k : ks) tk().keyType(*frame, k.code, k.mods);
    }
    // A point of the field that maps to caret position pos.
    static int xAt(int pos) { return 4 + 10 * pos + 2; }
    // No time passes between press and release, so the gap between two clicks is exactly what the
    // test adds to the clock. Row 12 is the middle of a field 24 high.
    void click(int x, int mods = 0) {
        tk().mousePress(*frame, kX + x, kY + 12, mods);
        tk().mouseRelease(*frame, kX + x, kY + 12, mods);
    }
    // Takes field coordinates and drops the alpha value, so expected colours need just red, green
    // and blue.
    RGB rgb(int x, int y) const {
        const platform::Surface* s = tk().screenPixels(*frame);
        platform::Color c = platform::Color::fromArgb(s->pixel(kX + x, kY + y));
        return {c.getRed(), c.getGreen(), c.getBlue()};
    }
    std::vector<std::uint32_t> fieldPixels() const {
        const platform::Surface* s = tk().screenPixels(*frame);
        std::vector<std::uint32_t> out;
        // Pixels are stored row by row, so index i stands for column i % width and row i / width;
        // the failure message below depends on this order.
        for (int y = 0; y < field->getHeight(); ++y) {
            for (int x = 0; x < field->getWidth(); ++x) out.push_back(s->pixel(kX + x, kY + y));
        }
        return out;
    }
    // The field as drawn piece by piece must equal the field painted afresh.
    void expectSameAsFullRepaint(const std::string& what) {
        // The screen has to be copied before the repaint is asked for, since afterwards the
        // incrementally drawn pixels are gone. Nothing is flushed first, so a caller with drawing
        // still pending must flush itself.
        std::vector<std::uint32_t> drawn = fieldPixels();
        field->repaint();
        tk().flush();
        std::vector<std::uint32_t> painted = fieldPixels();
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (drawn[i] != painted[i]) {
                ADD_FAILURE() << what << ": pixel (" << i % std::size_t(field->getWidth()) << ", "
                              << i / std::size_t(field->getWidth()) << ") is " << std::hex << drawn[i]
                              << " but a full repaint gives " << painted[i];
                // The first differing pixel is enough; going on could report thousands for one
                // fault in the drawing.
                return;
            }
        }
    }

    // Shared with the platform, which is given the same object, so advancing it here is seen by
    // the field.
    std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
    std::unique_ptr<Frame> frame;
    Canvas* other = nullptr;
    InputField* field = nullptr;
    // Registered with each field that addField makes, so it also collects notes from setup steps;
    // tests clear it right before the part they count.
    TextLog texts;
};

TEST_F(InputFieldTest, PreferredAndMinimumSizeFollowTheFont) {
    struct Case {
        int chars;
        platform::Dimension size;
    };
    // The width is 10 per character plus 8, the height the 16 of a cell plus 8: 3 characters give
    // 38 by 24. With 0 characters just the 8 remain.
    for (const Case& c : {Case{10, {108, 24}}, Case{3, {38, 24}}, Case{0, {8, 24}}}) {
        InputField f(c.chars);
        f.setFont(Font(platform::kFixedTestFamily, Font::PLAIN, 10));
        EXPECT_EQ(f.getPreferredSize(), c.size) << c.chars;
        EXPECT_EQ(f.getMinimumSize(), c.size) << c.chars;
    }
}

TEST_F(InputFieldTest, TheFirstFieldWithTextFixesTheCellHeightForAll) {
    field->setText("a");
    EXPECT_EQ(FieldChar::getHeight(), 16);
    EXPECT_EQ(FieldChar::getBaseline(), 13);
    // Size 40 would need a much taller cell, so unchanged values show that a later field adopts
    // the height already fixed instead of replacing it.
    InputField big(5);
    big.setFont(Font("Dialog", Font::PLAIN, 40));
    big.setText("a");
    EXPECT_EQ(FieldChar::getHeight(), 16);
    EXPECT_EQ(FieldChar::getBaseline(), 13);
}

TEST_F(InputFieldTest, EditingKeys) {
    const K BS{Event::BACK_SPACE}, DEL{Event::DELETE}, HOME{Event::HOME}, END{Event::END}, LEFT{Event::LEFT},
        RIGHT{Event::RIGHT};
    struct Case {
        const char* what;
        std::string typed;
        std::vector<K> steps;
        std::string text;
        int caret;
        std::string selected;
        int notes;  // text notifications during the steps
    };
    // The last number counts notifications, not characters. Typing over a selection gives 2, a
    // removal and an insertion, while control+backspace takes two characters in one go and gives
    // 1. Keys that change no text give 0.
    const std::vector<Case> cases = {
        {"typing replaces the selection", "ab", {HOME, {Event::RIGHT, S}, {'x'}}, "xb", 1, "", 2},
        {"typing in the middle", "ac", {LEFT, {'b'}}, "abc", 2, "", 1},
        {"backspace", "abc", {BS}, "ab", 2, "", 1},
        {"backspace at the start", "abc", {HOME, BS}, "abc", 0, "", 0},
        {"delete", "abc", {HOME, DEL}, "bc", 0, "", 1},
        {"delete at the end", "abc", {DEL}, "abc", 3, "", 0},
        {"shift makes backspace delete", "abc", {LEFT, {Event::BACK_SPACE, S}}, "ab", 2, "", 1},
        {"shift makes delete backspace", "abc", {LEFT, {Event::DELETE, S}}, "ac", 1, "", 1},
        {"control+backspace", "abcd", {LEFT, LEFT, {Event::BACK_SPACE, C}}, "cd", 0, "", 1},
        {"control+shift+backspace", "abcd", {LEFT, LEFT, {Event::BACK_SPACE, C | S}}, "ab", 2, "", 1},
        {"control+delete", "abcd", {LEFT, LEFT, {Event::DELETE, C}}, "ab", 2, "", 1},
        {"control+shift+delete", "abcd", {LEFT, LEFT, {Event::DELETE, C | S}}, "cd", 0, "", 1},
        {"control+backspace at the start", "abcd", {HOME, {Event::BACK_SPACE, C}}, "abcd", 0, "", 0},
        {"control+delete at the end", "abcd", {{Event::DELETE, C}}, "abcd", 4, "", 0},
        {"backspace takes the selection", "abcd", {{Event::LEFT, S}, {Event::LEFT, S}, BS}, "ab", 2, "", 1},
        {"delete takes the selection", "abcd", {HOME, {Event::RIGHT, S}, {Event::RIGHT, S}, DEL}, "cd", 0, "", 1},
        {"shift+arrows grow and shrink", "abcd", {{Event::LEFT, S}, {Event::LEFT, S}, {Event::RIGHT, S}}, "abcd", 3, "d", 0},
        {"shift+home then shift+end", "abcd", {LEFT, {Event::HOME, S}, {Event::END, S}}, "abcd", 4, "d", 0},
        {"a plain move clears the selection", "abcd", {{Event::HOME, S}, RIGHT}, "abcd", 1, "", 0},
        {"left at the start clears the selection", "abc", {{Event::HOME, S}, LEFT}, "abc", 0, "", 0},
        {"shift+left at the start keeps it", "abc", {{Event::HOME, S}, {Event::LEFT, S}}, "abc", 0, "abc", 0},
        {"right at the end", "abc", {RIGHT}, "abc", 3, "", 0},
        {"end", "abc", {HOME, END}, "abc", 3, "", 0},
        {"control+right to the next word", "ab  cd ef", {HOME, {Event::RIGHT, C}}, "ab  cd ef", 4, "", 0},
        {"control+right twice", "ab  cd ef", {HOME, {Event::RIGHT, C}, {Event::RIGHT, C}}, "ab  cd ef", 7, "", 0},
        {"control+right to the end", "ab  cd ef", {HOME, {Event::RIGHT, C}, {Event::RIGHT, C}, {Event::RIGHT, C}}, "ab  cd ef", 9, "", 0},
        {"control+left", "ab  cd ef", {{Event::LEFT, C}}, "ab  cd ef", 7, "", 0},
        {"control+left over the spaces", "ab  cd ef", {{Event::LEFT, C}, {Event::LEFT, C}, {Event::LEFT, C}}, "ab  cd ef", 0, "", 0},
        {"shift+control+left selects a word", "ab  cd ef", {{Event::LEFT, C | S}}, "ab  cd ef", 7, "ef", 0},
        {"control, meta and other codes type nothing", "ab", {{'c', C}, {Event::BACK_SPACE, M}, {'d', M}, {200}, {Event::TAB}, {'~'}}, "ab~", 3, "", 1},
        {"keys the field does not use", "abc", {{Event::LEFT, S}, {Event::UP}, {Event::DOWN}, {Event::PGUP}, {Event::F1}}, "abc", 2, "c", 0},
    };
    focusField();
    for (const Case& c : cases) {
        // One field serves all cases, so its text is emptied and then typed anew, which leaves the
        // caret at the end and nothing selected. The assertion stops the test if that start is not
        // reached, since the later checks would mean nothing.
        field->setText("");
        type(c.typed);
        ASSERT_EQ(field->getText(), c.typed) << c.what;
        // The notes from emptying and typing are dropped here so that c.notes covers the steps
        // alone.
        texts.got.clear();
        keys(c.steps);
        EXPECT_EQ(field->getText(), c.text) << c.what;
        EXPECT_EQ(field->getCaretPos(), c.caret) << c.what;
        EXPECT_EQ(field->getSelectedText(), c.selected) << c.what;
        EXPECT_EQ(int(texts.got.size()), c.notes) << c.what;
        // Run for each case, because every editing path draws its own part of the field and could
        // leave stale cells or a stale caret.
        expectSameAsFullRepaint(c.what);
    }
}

TEST_F(InputFieldTest, TextListenersHearEveryChangeAsAnAction) {
    TextLog second;
    field->addxTextListener(&second);
    field->setText("ab");
    // The field was empty before, so there is one note for the addition and none for a removal.
    ASSERT_EQ(texts.got.size(), 1u);
    ASSERT_EQ(second.got.size(), 1u);
    EXPECT_EQ(texts.got[0].id, Event::ACTION_EVENT);
    EXPECT_EQ(texts.got[0].target, field);
    EXPECT_EQ(texts.got[0].arg, field);

    // Replacing a text is a removal and an addition; an empty field has
    // nothing to remove, but the addition is told even when it adds nothing.
    struct Case {
        bool focused;
        std::string before, after;
        int notes;
        int caret;
        std::string selected;
    };
    // With the focus, a new text ends up fully selected with the caret behind it; without the
    // focus the caret goes to the same place but nothing is selected. Going from "abc" to "" still
    // gives 2 notes, the second for the empty addition.
    for (const Case& c : {Case{true, "abc", "xy", 2, 2, "xy"}, Case{true, "", "xy", 1, 2, "xy"},
                          Case{true, "abc", "", 2, 0, ""}, Case{false, "abc", "xy", 2, 2, ""}}) {
        c.focused ? focusField() : focusOther();
        field->setText(c.before);
        texts.got.clear();
        field->setText(c.after);
        EXPECT_EQ(field->getText(), c.after);
        EXPECT_EQ(int(texts.got.size()), c.notes) << c.before << " -> " << c.after;
        EXPECT_EQ(field->getCaretPos(), c.caret) << c.before << " -> " << c.after;
        EXPECT_EQ(field->getSelectedText(), c.selected) << c.before << " -> " << c.after;
    }

    // second is a local that the field would outlive, so it has to be taken off before the test
    // ends; the silence afterwards shows that removal works for both listeners.
    field->removexTextListener(&texts);
    field->removexTextListener(&second);
    texts.got.clear();
    second.got.clear();
    field->setText("quiet");
    EXPECT_EQ(texts.got.size(), 0u);
    EXPECT_EQ(second.got.size(), 0u);
}

TEST_F(InputFieldTest, IsEmptyMeansNothingButSpaces) {
    struct Case {
        std::string text;
        bool empty;
    };
    // The question is not whether the length is zero: three spaces count as empty, while " a "
    // does not because of its one letter.
    for (const Case& c : {Case{"", true}, Case{" ", true}, Case{"   ", true}, Case{" a ", false}, Case{"a", false}}) {
        field->setText(c.text);
        EXPECT_EQ(field->isEmpty(), c.empty) << '"' << c.text << '"';
    }
}

TEST_F(InputFieldTest, KeyListenersHearEveryKeyUsedOrNot) {
    std::vector<std::string> log;
    KeyLog one("1", &log), two("2", &log);
    field->addxKeyListener(&one);
    field->addxKeyListener(&two);
    focusField();
    tk().keyType(*frame, 'a');
    tk().keyType(*frame, Event::F1);
    // With meta held, the letter is reported to the listeners like the others but is not inserted,
    // which is why the text stays "a".
    tk().keyType(*frame, 'b', M);
    EXPECT_EQ(field->getText(), "a");
    // Each key gives pressed, released and typed in that order, and both listeners hear one call
    // before the next is made: 3 keys, 3 calls and 2 listeners make 18 lines. The typed call
    // carries the id of the release, 402 for a letter and 404 for F1.
    const std::vector<std::string> want = {
        "1 pressed 401 97",   "2 pressed 401 97",   "1 released 402 97",   "2 released 402 97",
        "1 typed 402 97",     "2 typed 402 97",     "1 pressed 403 1008",  "2 pressed 403 1008",
        "1 released 404 1008", "2 released 404 1008", "1 typed 404 1008",    "2 typed 404 1008",
        "1 pressed 401 98",   "2 pressed 401 98",   "1 released 402 98",   "2 released 402 98",
        "1 typed 402 98",     "2 typed 402 98",
    };
    EXPECT_EQ(log, want);
    // Both listeners and the log are locals, while the field lives on until TearDown, so they are
    // taken off here.
    field->removexKeyListener(&one);
    field->removexKeyListener(&two);
}

TEST_F(InputFieldTest, FocusSelectsAllAndLosingItDeselects) {
    FocusLog focus;
    field->addxFocusListener(&focus);
    field->setText("abc");
    EXPECT_FALSE(field->hasFocus());
    focusField();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->getSelectedText(), "abc");
    EXPECT_EQ(field->getCaretPos(), 3);
    keys({{Event::HOME}});
    focusOther();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->getSelectedText(), "");
    EXPECT_EQ(focus.ids, (std::vector<int>{Event::GOT_FOCUS, Event::LOST_FOCUS}));

    // A repeated focus event changes nothing and is not passed on.
    focusField();
    // The event is handed to the field directly, since asking for the focus again need not produce
    // one. It counts as handled, yet the log stays at the three ids from gain, loss and gain.
    Event again(field, platform::currentTimeMillis(), Event::GOT_FOCUS, 0, 0, 0, 0);
    EXPECT_TRUE(field->handleEvent(again));
    EXPECT_EQ(focus.ids.size(), 3u);
    field->removexFocusListener(&focus);

    // Events the field does not know go to its parent.
    Event unknown(field, 0, Event::WINDOW_DESTROY, 0, 0, 0, 0);
    // False means not handled, which is what lets the event travel on to the parent.
    EXPECT_FALSE(field->handleEvent(unknown));
}

TEST_F(InputFieldTest, MouseSelection) {
    field->setText("abcdef");
    focusField();
    // Press, drag and release select what was passed over.
    tk().mousePress(*frame, kX + xAt(1), kY + 12);
    tk().mouseMove(*frame, kX + xAt(3), kY + 12);
    tk().mouseMove(*frame, kX + xAt(4), kY + 12);
    tk().mouseRelease(*frame, kX + xAt(4), kY + 12);
    EXPECT_EQ(field->getSelectedText(), "bcd");
    EXPECT_EQ(field->getCaretPos(), 4);
    expectSameAsFullRepaint("drag");

    // A shift-click carries the selection on; a plain click drops it.
    clock->advance(1000);
    // The fixed end is still 1 from the drag, so moving the caret to 6 gives "bcdef". The clock
    // was moved on first because a press within the repeat time would count as a double click.
    click(xAt(6), S);
    EXPECT_EQ(field->getSelectedText(), "bcdef");
    EXPECT_EQ(field->getCaretPos(), 6);
    clock->advance(1000);
    click(xAt(2));
    EXPECT_EQ(field->getSelectedText(), "");
    EXPECT_EQ(field->getCaretPos(), 2);

    // Dragging back over the starting point turns the selection round.
    clock->advance(1000);
    // The fixed end is 5. With the caret at 2 the range is 2 to 5, "cde"; with the caret at 6 it
    // is 5 to 6, "f", and nothing of the first range may stay selected.
    tk().mousePress(*frame, kX + xAt(5), kY + 12);
    tk().mouseMove(*frame, kX + xAt(2), kY + 12);
    EXPECT_EQ(field->getSelectedText(), "cde");
    tk().mouseMove(*frame, kX + xAt(6), kY + 12);
    tk().mouseRelease(*frame, kX + xAt(6), kY + 12);
    EXPECT_EQ(field->getSelectedText(), "f");
    EXPECT_EQ(field->getCaretPos(), 6);
    expectSameAsFullRepaint("drag back");

    // Points left of the text and far right of it give its two ends;
    // moving without a button does nothing.
    clock->advance(1000);
    click(1);
    EXPECT_EQ(field->getCaretPos(), 0);
    tk().mouseMove(*frame, kX + 100, kY + 12);
    EXPECT_EQ(field->getCaretPos(), 0);
    clock->advance(1000);
    click(100);
    EXPECT_EQ(field->getCaretPos(), 6);

    // A position is before a character up to its middle.
    struct Case {
        int x, pos;
    };
    // The first cell covers x from 4 to 13. Up to 9 the answer is 0 and from 10 on it is 1; the
    // next change comes one cell width later, between 19 and 20.
    for (const Case& c : {Case{4, 0}, Case{9, 0}, Case{10, 1}, Case{19, 1}, Case{20, 2}}) {
        clock->advance(1000);
        click(c.x);
        EXPECT_EQ(field->getCaretPos(), c.pos) << "x " << c.x;
    }
}

TEST_F(InputFieldTest, PressesRightAfterTheFocusArrivesDoNotMoveTheCaret) {
    field->setText("abc");
    struct Case {
        int delay;
        int caret;
        std::string selected;
    };
    // The limit is inclusive: at 200 ms the press is still ignored and the selection made by the
    // focus stays, at 201 ms it sets the caret to 1 and clears the selection.
    for (const Case& c : {Case{0, 3, "abc"}, Case{200, 3, "abc"}, Case{201, 1, ""}}) {
        focusOther();
        // focusField is not used here because it would move the clock past the very delay being
        // tested.
        field->requestFocus();
        tk().flush();
        clock->advance(c.delay);
        click(xAt(1));
        EXPECT_EQ(field->getCaretPos(), c.caret) << c.delay;
        EXPECT_EQ(field->getSelectedText(), c.selected) << c.delay;
        clock->advance(1000);
    }
    // Clicking into a field without the focus gives it the focus, and the
    // focus leaves everything selected, as tabbing in would.
    focusOther();
    clock->advance(1000);
    // The press asks for the focus, which arrives with its select-all in the flush that follows.
    // So the caret ends at 3 and not at the clicked position 1.
    click(xAt(1));
    tk().flush();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->getCaretPos(), 3);
    EXPECT_EQ(field->getSelectedText(), "abc");
    expectSameAsFullRepaint("click into the field");
}

TEST_F(InputFieldTest, DoubleClickSelectsAWordAndTripleClickEverything) {
    struct Click {
        int gap;  // ms since the previous press
        int pos;  // the cell clicked
        int mods = 0;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Click> clicks;
        std::string selected;
        int caret;
    };
    // The repeat time is inclusive, 400 ms joining two clicks and 401 ms not. A shift double click
    // keeps the start of the first word as the fixed end: with "cd " taken at 3, extending to the
    // word at 6 selects 3 to 8, "cd ef", and extending from 6 back to the first word selects 0 to
    // 6.
    const std::vector<Case> cases = {
        {"double click takes the word with its spaces", "ab  cd", {{1000, 0}, {100, 0}}, "ab  ", 4},
        {"at the repeat time", "ab  cd", {{1000, 0}, {400, 0}}, "ab  ", 4},
        {"beyond the repeat time", "ab  cd", {{1000, 0}, {401, 0}}, "", 0},
        {"the last word", "ab  cd", {{1000, 5}, {100, 5}}, "cd", 6},
        {"on a space", "ab  cd", {{1000, 3}, {100, 3}}, "ab  ", 4},
        {"triple click", "ab  cd", {{1000, 0}, {100, 0}, {100, 0}}, "ab  cd", 6},
        {"a late third click", "ab  cd", {{1000, 0}, {100, 0}, {401, 0}}, "", 0},
        {"a fourth click starts again", "ab  cd", {{1000, 0}, {100, 0}, {100, 0}, {100, 1}}, "", 1},
        {"shift double click extends right", "ab cd ef", {{1000, 3}, {100, 3}, {1000, 6, S}, {100, 6, S}}, "cd ef", 8},
        {"shift double click extends left", "ab cd ef", {{1000, 6}, {100, 6}, {1000, 0, S}, {100, 0, S}}, "ab cd ", 0},
        {"an empty field", "", {{1000, 0}, {100, 0}, {100, 0}}, "", 0},
    };
    for (const Case& c : cases) {
        // Leaving and regaining the focus around setText gives each case the same start,
        // everything selected and no click sequence running.
        focusOther();
        field->setText(c.text);
        focusField();
        for (const Click& k : c.clicks) {
            clock->advance(k.gap);
            // Cell k.pos is hit on its left part.
            click(4 + 10 * k.pos + 2, k.mods);
        }
        EXPECT_EQ(field->getSelectedText(), c.selected) << c.what;
        EXPECT_EQ(field->getCaretPos(), c.caret) << c.what;
        expectSameAsFullRepaint(c.what);
        clock->advance(1000);
    }
}

TEST_F(InputFieldTest, EchoCharacterHidesTheTextButNotFromTheProgram) {
    focusField();
    type("ab cd");
    field->setEchoChar('*');
    tk().flush();
    EXPECT_EQ(field->getText(), "ab cd");
    // The test font draws every character but the blank as a block: the
    // blank at cell 2 now shows as one.
    EXPECT_EQ(rgb(4 + 20 + 1, 10), kBlack);
    type("x");
    EXPECT_EQ(field->getText(), "ab cdx");
    EXPECT_EQ(rgb(4 + 50 + 1, 10), kBlack);
    // The blank is no word break any more.
    clock->advance(1000);
    // Two clicks 100 ms apart would select "ab " if the blank still separated words; here they
    // take all six characters.
    click(xAt(0));
    clock->advance(100);
    click(xAt(0));
    EXPECT_EQ(field->getSelectedText(), "ab cdx");
    expectSameAsFullRepaint("echo");
}

TEST_F(InputFieldTest, FrameCellsAndCaretPixels) {
    field->setText("ab");
    tk().flush();
    const int w = field->getWidth(), h = field->getHeight();
    struct Px {
        int x, y;
        RGB colour;
    };
    auto check = [&](const char* what, const std::vector<Px>& pixels) {
        for (const Px& p : pixels) EXPECT_EQ(rgb(p.x, p.y), p.colour) << what << " at " << p.x << "," << p.y;
    };
    // The frame is two pixels thick, and the inner line is its outer colour less 25 in each part:
    // 128 becomes 103 and 255 becomes 230.
    const RGB gray{128, 128, 128}, grayIn{103, 103, 103}, whiteIn{230, 230, 230};
    // The top and left edges share one colour and the bottom and right edges the other. The corner
    // pixels listed settle which edge owns them: (0, h - 1) belongs to the left, (w - 1, 1) to the
    // right.
    const std::vector<Px> plainFrame = {
        {0, 0, gray},          {w - 1, 0, gray},          {0, h - 1, gray},          {1, 1, grayIn},
        {w - 2, 1, grayIn},    {1, h - 2, grayIn},        {w - 1, 1, kWhite},        {w - 1, h - 1, kWhite},
        {1, h - 1, kWhite},    {w - 2, 2, whiteIn},       {2, h - 2, whiteIn},       {w - 2, h - 2, whiteIn},
        {2, 2, kWhite},
    };
    check("plain frame", plainFrame);
    // Blocks start one pixel into the cell, at x = 5 and x = 15, and end above the baseline: text
    // top 4 plus baseline 13 is 17, so row 16 is black and row 17 white. Without the focus there
    // is no caret at x = 24.
    check("plain cells", {{4, 8, kWhite}, {5, 8, kBlack}, {15, 16, kBlack}, {15, 17, kWhite}, {24, 8, kWhite}});

    focusField();
    check("focused frame", {{0, 0, {180, 180, 0}},
                            {0, h - 1, {180, 180, 0}},
                            {1, 1, {155, 155, 0}},
                            {w - 1, h - 1, {255, 255, 0}},
                            {w - 2, h - 2, {230, 230, 0}},
                            {1, h - 1, {255, 255, 0}}});
    // Everything selected, the caret after the text from top to bottom of the text area.
    check("focused cells", {{4, 8, kBlue}, {5, 8, kWhite}, {23, 19, kBlue}, {24, 4, kBlack}, {24, 19, kBlack},
                            {24, 20, kWhite}, {25, 8, kWhite}});
    expectSameAsFullRepaint("focused");

    focusOther();
    check("frame after the focus left", plainFrame);
    check("cells after the focus left", {{4, 8, kWhite}, {5, 8, kBlack}, {24, 8, kWhite}});

    // Without focus colours the frame stays as it is.
    field->setFocusBorder(std::nullopt, std::nullopt);
    focusField();
    check("focused, no focus colours", plainFrame);
    field->setFocusBorder(platform::Color(10, 20, 30), std::nullopt);
    tk().flush();
    // The inner line is limited at 0: 10 and 20 less 25 would be negative and become 0, while 30
    // gives 5. The second colour was left unset, so the bottom and right edges keep the plain
    // white.
    check("focus colour set while focused", {{0, 0, {10, 20, 30}}, {1, 1, {0, 0, 5}}, {w - 1, h - 1, kWhite}});
}

TEST_F(InputFieldTest, IncrementalDrawingMatchesAFullRepaint) {
    struct Case {
        const char* what;
        int width, height;
        std::string typed;
        std::vector<K> steps;
    };
    // A width of 108 holds exactly ten cells, while 105 is three pixels short, so the tenth cell
    // is cut by the frame. Twelve characters put the caret at x = 124, outside the field, where
    // drawing must not touch the frame or what lies beyond.
    const std::vector<Case> cases = {
        {"typing", 108, 24, "hello w", {}},
        {"typing past the frame", 105, 24, "abcdefghijklmn", {}},
        {"deleting back into view", 105, 24, "abcdefghijklmn", {{Event::HOME}, {Event::DELETE, C}}},
        {"a caret beyond the frame", 105, 24, "abcdefghijkl", {{Event::LEFT}, {Event::LEFT, S}}},
        {"selection and replace", 108, 24, "one two", {{Event::LEFT, C | S}, {'x'}}},
        {"caret moves in a tall field", 108, 40, "abc", {{Event::LEFT}, {Event::LEFT}, {Event::END}}},
        {"deleting in a tall field", 108, 40, "abc", {{Event::BACK_SPACE}, {Event::HOME}, {Event::DELETE}}},
    };
    for (const Case& c : cases) {
        replaceField(c.width, c.height);
        focusField();
        type(c.typed);
        keys(c.steps);
        expectSameAsFullRepaint(c.what);
    }
    // In a field taller than its line the caret reaches below the cells;
    // all of it goes when it moves on from a cell.
    replaceField(108, 40);
    focusField();
    type("ab");
    keys({{Event::LEFT}});
    // Cells end at row 19, so row 30 shows the caret alone. It stands at x = 14 before the second
    // character, then at x = 4, and the row at x = 14 must be white again.
    EXPECT_EQ(rgb(14, 30), kBlack);
    keys({{Event::LEFT}});
    EXPECT_EQ(rgb(14, 30), kWhite);
    EXPECT_EQ(rgb(4, 30), kBlack);
}

TEST_F(InputFieldTest, CaretBlinksWhileFocusedAndStopsWhenTheFocusGoes) {
    platform::setClock(nullptr);  // the blink runs on real time
    field->setText("ab");
    field->setCaretBlink(20);
    focusField();
    // The caret sits after the text at x = 24; it turns light and dark again.
    auto caretIs = [&](RGB colour) { return [this, colour] { return rgb(24, 10) == colour; }; };
    EXPECT_EQ(rgb(24, 10), kBlack);
    EXPECT_TRUE(tk().runUntil(caretIs(kWhite), 5000));
    EXPECT_TRUE(tk().runUntil(caretIs(kBlack), 5000));

    // Without the focus nothing is drawn any more, and the thread ends.
    const int blinking = threadCount();
    focusOther();
    EXPECT_TRUE(tk().runUntil([blinking] { return threadCount() < blinking; }, 5000));
    int presents = 0;
    // The hook refers to a local counter and must be taken off before that goes away. A condition
    // that is never true makes runUntil serve events for the full 200 ms, ample for several blinks
    // of 20 ms.
    tk().setPresentHook([&](const platform::Window&, const platform::Surface&) { ++presents; });
    tk().runUntil([] { return false; }, 200);
    tk().setPresentHook(nullptr);
    EXPECT_EQ(presents, 0);
    // If the focus left during a dark phase, the caret still has to be wiped, not just left
    // unpainted.
    EXPECT_EQ(rgb(24, 10), kWhite);

    // Focus back at once, and again after the old thread has surely ended:
    // either way it blinks.
    for (int pause : {0, 200}) {
        focusField();
        EXPECT_TRUE(tk().runUntil(caretIs(kWhite), 5000)) << pause;
        EXPECT_TRUE(tk().runUntil(caretIs(kBlack), 5000)) << pause;
        focusOther();
        // The pause follows the loss of the focus, so its effect falls on the next round: after
        // the 0 the focus returns while the previous thread may still be winding down.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

TEST_F(InputFieldTest, DestroyingABlinkingFieldLeavesNothingBehind) {
    platform::setClock(nullptr);
    // A field that goes away ends its thread at once, even in a long sleep.
    focusField();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into its first sleep
    const int blinking = threadCount();
    // The interval is still kNoBlink, far longer than the wait below, so the count can drop in
    // time only if removal wakes the sleeping thread.
    frame->remove(field);
    EXPECT_TRUE(tk().runUntil([blinking] { return threadCount() < blinking; }, 5000));

    field = addField(108, 24);
    tk().flush();
    field->setCaretBlink(1);
    focusField();
    // Let blinks pile up for the event thread, then take the field away
    // before they are served.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    frame->remove(field);
    // Cleared because the frame has destroyed the field; the run that follows serves the blinks
    // still queued for it, which must not reach the dead object.
    field = nullptr;
    tk().runUntil([] { return false; }, 50);
    // A new field in its place blinks on its own.
    field = addField(108, 24);
    field->setCaretBlink(20);
    tk().flush();
    focusField();
    // The new field is empty, so its caret stands at the left end of the text, x = 4.
    EXPECT_TRUE(tk().runUntil([this] { return rgb(4, 10) == kWhite; }, 5000));
}

TEST_F(InputFieldTest, OddInputNeverBreaksTheField) {
    replaceField(105, 24);
    focusField();
    const std::vector<int> codes = {'a',          'b',         ' ',         Event::BACK_SPACE, Event::DELETE,
                                    Event::HOME,  Event::END,  Event::LEFT, Event::RIGHT,      Event::UP,
                                    Event::PGDN,  Event::F12,  200,         0,                 Event::ENTER};
    const std::vector<int> mods = {0, 0, S, C, C | S, M};
    // A fixed seed makes each run take the same steps, so a failing step number can be reached
    // again.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        // The unsigned arithmetic wraps round by definition. The lowest 8 bits are dropped because
        // in a generator of this kind they repeat after short cycles; the 24 bits left fit an int.
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % n);
    };
    for (int step = 0; step < 3000; ++step) {
        // Of ten outcomes, six are keys and three are mouse actions; the last sets a text one time
        // in twenty, so about 15 of the 3000 steps do so and edits have time to build up in
        // between.
        const int what = next(10);
        const int m = mods[std::size_t(next(std::uint32_t(mods.size())))];
        if (what < 6) {
            tk().keyType(*frame, codes[std::size_t(next(std::uint32_t(codes.size())))], m);
        } else if (what < 9) {
            const int x = next(105), y = next(24);
            tk().mousePress(*frame, kX + x, kY + y, m);
            // Half of the mouse actions skip the move, so the release may come at another x than
            // the press without any drag in between.
            if (next(2) == 0) tk().mouseMove(*frame, kX + next(105), kY + y, m);
            tk().mouseRelease(*frame, kX + next(105), kY + y, m);
        } else if (next(20) == 0) {
            field->setText(next(2) == 0 ? "" : "one two  three");
        }
        // Steps of 0 to 499 ms fall on both sides of the 200 ms focus limit and the 400 ms repeat
        // time, so clicks are sometimes joined and sometimes not.
        clock->advance(next(500));
        const int len = int(field->getText().size());
        ASSERT_GE(field->getCaretPos(), 0) << "step " << step;
        ASSERT_LE(field->getCaretPos(), len) << "step " << step;
        // The switch comes halfway with whatever text and selection is there: the comparisons at
        // steps 499, 999 and 1499 see plain text, those at 1999, 2499 and 2999 the echo character.
        if (step == 1500) field->setEchoChar('#');
        if (step % 500 == 499) {
            // Drawing still pending from this or earlier steps has to be finished first, or the
            // snapshot would be compared too early.
            tk().flush();
            expectSameAsFullRepaint("step " + std::to_string(step));
        }
    }
}

}  // namespace
}  // namespace korvane
