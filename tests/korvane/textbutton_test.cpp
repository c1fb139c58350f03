// The text button: look evaluation and its fall-back chains, drawing and
// sizes, pointer and key input with the click guard and keyboard activation,
// toggling, and activity that follows an input field or a list.
#include "korvane/textbutton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "korvane/inputfield.h"
#include "korvane/panels.h"
#include "platform/threads.h"
#include "platform/widgets.h"
#include "tests/platform/headless.h"

namespace korvane {
namespace {

using platform::Color;
using platform::Dimension;
using platform::Image;
using platform::Point;
using platform::Rectangle;
using platform::Surface;
using platform::testing::HeadlessTest;

const platform::Font kFixed{platform::kFixedTestFamily, platform::Font::PLAIN, 12};
constexpr Color kMagenta{255, 0, 255};

std::string rgb(Color c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "(%d, %d, %d)", c.getRed(), c.getGreen(), c.getBlue());
    return buf;
}
std::string rgb(std::uint32_t argb) { return rgb(Color::fromArgb(argb)); }
std::string rgb(int r, int g, int b) { return rgb(Color(r, g, b)); }

// A clock moved by hand; with a step, every read moves it on by that much.
struct HandClock : platform::Clock {
    std::atomic<std::int64_t> now{1000};
    std::atomic<std::int64_t> step{0};
    std::int64_t nowMillis() override { return now.fetch_add(step.load()); }
    std::int64_t peek() const { return now.load(); }
};

// Writes every notification it hears into one log, in order.
struct Recorder : xActionListener, xMouseListener, StateListener, AwakeListener, xFocusListener, xKeyListener {
    std::vector<std::string> log;
    std::vector<Event> actions;
    std::function<void()> onAction;
    TextButton* button = nullptr;

    void listenTo(TextButton* b) {
        button = b;
        b->addxActionListener(this);
        b->addxMouseListener(this);
        b->addStateListener(this);
        b->addAwakeListener(this);
        b->addxFocusListener(this);
        b->addxKeyListener(this);
    }
    void actionPerformed(Event& e) override {
        log.push_back("action");
        actions.push_back(e);
        if (onAction) onAction();
    }
    void mouseClicked(Event&) override { log.push_back("clicked"); }
    void mouseEntered(Event&) override { log.push_back("entered"); }
    void mouseExited(Event&) override { log.push_back("exited"); }
    void mousePressed(Event&) override { log.push_back("pressed"); }
    void mouseReleased(Event&) override { log.push_back("released"); }
    void stateChange(StateEvent& e) override {
        EXPECT_EQ(e.target, button);
        log.push_back("state " + std::to_string(button->getState()));
    }
    void compAwake(AwakeEvent& e) override {
        EXPECT_EQ(e.id, AwakeEvent::AWAKE_AWAKE);
        EXPECT_EQ(e.arg, button);
        log.push_back("awake");
    }
    void compAsleep(AwakeEvent& e) override {
        EXPECT_EQ(e.id, AwakeEvent::AWAKE_ASLEEP);
        EXPECT_EQ(e.target, button);
        log.push_back("asleep");
    }
    void focusGained(Event&) override { log.push_back("focus gained"); }
    void focusLost(Event&) override { log.push_back("focus lost"); }
    void keyPressed(Event&) override { log.push_back("key pressed"); }
    void keyReleased(Event&) override { log.push_back("key released"); }
    void keyTyped(Event&) override { log.push_back("key typed"); }
};

void send(TextButton& b, int id, std::int64_t when = 100000) {
    Event e(&b, when, id, 1, 1, 0, 0);
    b.handleEvent(e);
}

std::shared_ptr<LoadImage> solid(Color c, int w = 4, int h = 4) {
    return std::make_shared<LoadImage>(Image::fromSurface(Surface(w, h, c.argb())));
}

// A context to measure and draw with, on a small white picture.
struct Scratch {
    std::shared_ptr<Image> img;
    std::unique_ptr<platform::Graphics> g;
    explicit Scratch(int w = 16, int h = 16) : img(Image::createOffscreen(w, h)), g(img->getGraphics()) {
        g->setFont(kFixed);
        g->setColor(Color::white);
        g->fillRect(0, 0, w, h);
        g->setColor(Color::black);
    }
    std::set<std::pair<int, int>> black() const {
        std::set<std::pair<int, int>> out;
        const std::shared_ptr<const Surface> s = img->pixels();
        for (int y = 0; y < s->height(); ++y) {
            for (int x = 0; x < s->width(); ++x) {
                if (s->pixel(x, y) == Color::black.argb()) out.insert({x, y});
            }
        }
        return out;
    }
};

// --- look: states, fall-back chains, activity ------------------------------------

Color tag(int state) { return Color(10 + state * 15, 77, 200 - state * 10); }

TEST(TextButtonLook, FallBackChainsPickTheFirstStateThatHasAValue) {
    auto focus = [](TextButton& b) { send(b, Event::GOT_FOCUS); };
    auto enter = [](TextButton& b) { send(b, Event::MOUSE_ENTER); };
    auto press = [](TextButton& b) { send(b, Event::MOUSE_DOWN); };  // down only while over
    auto pinDown = [](TextButton& b) { b.setDownState(0, true); };
    auto def = [](TextButton& b) { b.setDefReturn(true); };
    using Setup = std::vector<std::function<void(TextButton&)>>;
    struct Case {
        const char* flags;
        Setup setup;
        std::vector<int> chain;
    };
    // Focused rows also carry default return: focus must win.
    const Case cases[] = {
        {"focused over down", {def, focus, enter, press}, {12, 10, 8, 6, 4, 1, 0}},
        {"focused over", {def, focus, enter}, {11, 9, 7, 5, 3, 0}},
        {"focused down", {def, focus, pinDown}, {10, 6, 1, 0}},
        {"focused", {def, focus}, {9, 5, 0}},
        {"default over down", {def, enter, press}, {8, 6, 4, 1, 0}},
        {"default over", {def, enter}, {7, 5, 3, 0}},
        {"default down", {def, pinDown}, {6, 1, 0}},
        {"default", {def}, {5, 0}},
        {"over down", {enter, press}, {4, 3, 1, 0}},
        {"over", {enter}, {3, 0}},
        {"down", {pinDown}, {1, 0}},
        {"pressed, pointer gone", {enter, press, [](TextButton& b) { send(b, Event::MOUSE_EXIT); }}, {0}},
        {"inactive, all else set", {def, focus, enter, pinDown, [](TextButton& b) { b.turnOff(); }}, {2, 0}},
        {"nothing", {}, {0}},
    };
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < c.chain.size(); ++k) {
            // The states before chain[k] have no value; every other state has its own.
            TextButton b("x");
            std::set<int> empty(c.chain.begin(), c.chain.begin() + std::ptrdiff_t(k));
            for (int s = 0; s < TextButton::NUM_STATES; ++s) {
                if (empty.count(s) == 0) b.addFaceColor(s, tag(s));
            }
            for (const auto& step : c.setup) step(b);
            b.refresh();
            EXPECT_EQ(rgb(b.getFaceColor()), rgb(tag(c.chain[k])))
                << c.flags << ", states before " << c.chain[k] << " empty";
        }
    }
}

TEST(TextButtonLook, ConstructorColoursAndTheirFallBacks) {
    struct Case {
        const char* what;
        std::function<void(TextButton&)> setup;
        Color face, text, top, bottom;
        int border;
    };
    const Color light(240, 240, 240), dark(128, 128, 128), grey(192, 192, 192), black(0, 0, 0);
    const Case cases[] = {
        {"new", [](TextButton&) {}, grey, black, light, dark, 2},
        {"over and pressed",
         [](TextButton& b) {
             send(b, Event::MOUSE_ENTER);
             send(b, Event::MOUSE_DOWN);
         },
         grey, black, dark, light, 2},
        {"focused, over and pressed",
         [](TextButton& b) {
             send(b, Event::GOT_FOCUS);
             send(b, Event::MOUSE_ENTER);
             send(b, Event::MOUSE_DOWN);
         },
         grey, black, dark, light, 2},
        {"inactive", [](TextButton& b) { b.turnOff(); }, grey, dark, light, dark, 1},
        {"inactive, pressed over it",
         [](TextButton& b) {
             b.turnOff();
             send(b, Event::MOUSE_ENTER);
             send(b, Event::MOUSE_DOWN);
         },
         grey, dark, light, dark, 1},
    };
    for (const Case& c : cases) {
        TextButton b("x");
        c.setup(b);
        EXPECT_EQ(rgb(b.getFaceColor()), rgb(c.face)) << c.what;
        EXPECT_EQ(rgb(b.getTextColor()), rgb(c.text)) << c.what;
        EXPECT_EQ(rgb(b.getTopColor()), rgb(c.top)) << c.what;
        EXPECT_EQ(rgb(b.getBottomColor()), rgb(c.bottom)) << c.what;
        EXPECT_EQ(b.getBorderSize(), c.border) << c.what;
    }
}

TEST(TextButtonLook, ImagesFollowTheChainsOfTheCurrentToggleState) {
    auto overImage = solid(Color::red);
    auto secondUp = solid(Color::blue);
    auto enter = [](TextButton& b) { send(b, Event::MOUSE_ENTER); };
    auto press = [](TextButton& b) { send(b, Event::MOUSE_DOWN); };
    auto focus = [](TextButton& b) { send(b, Event::GOT_FOCUS); };
    auto def = [](TextButton& b) { b.setDefReturn(true); };
    auto toggle1 = [](TextButton& b) { b.setState(1); };
    auto noImage = [](TextButton& b) { b.setImageAlign(TextButton::ALIGN_NONE, Dimension{10, 10}); };
    struct Case {
        const char* what;
        std::vector<std::function<void(TextButton&)>> setup;
        const std::shared_ptr<LoadImage>* shown;  // null: no image
    };
    const Case cases[] = {
        {"over", {enter}, &overImage},
        {"focused over", {focus, enter}, &overImage},
        {"default over", {def, enter}, &overImage},
        {"over and pressed", {enter, press}, &overImage},
        {"focused, over and pressed", {focus, enter, press}, nullptr},
        {"default, over and pressed", {def, enter, press}, nullptr},
        {"up", {}, nullptr},
        {"focused", {focus}, nullptr},
        {"over, second toggle state", {toggle1, enter}, &secondUp},
        {"second toggle state", {toggle1}, &secondUp},
        {"over, but no image wanted", {enter, noImage}, nullptr},
    };
    for (const Case& c : cases) {
        TextButton b("x");
        b.setNumStates(2);
        b.addImage(TextButton::STATE_OVER_UP, overImage);
        b.addImage(TextButton::STATE_UP, secondUp, 1);
        b.addImage(TextButton::STATE_UP, solid(Color::green), 3);  // no such toggle state: ignored
        b.setImageAlign(TextButton::ALIGN_CENTER, Dimension{10, 10});
        for (const auto& step : c.setup) step(b);
        EXPECT_EQ(b.getCurrImage(), c.shown ? *c.shown : nullptr) << c.what;
    }
}

TEST(TextButtonLook, ActivityBordersAndToggleNotifications) {
    TextButton b("x");
    Recorder r;
    r.listenTo(&b);
    b.turnOff();
    b.turnOff();
    EXPECT_FALSE(b.isActive());
    EXPECT_EQ(r.log, (std::vector<std::string>{"asleep"})) << "a second turnOff sends nothing";
    b.setActive(true);
    b.turnOn();
    EXPECT_EQ(r.log, (std::vector<std::string>{"asleep", "awake"}));

    struct Width {
        int set, active, inactive;
    };
    for (Width w : {Width{3, 3, 2}, Width{1, 1, 0}, Width{0, 0, 0}}) {
        TextButton t("x");
        t.setBorderWidth(w.set);
        EXPECT_EQ(t.getBorderSize(), w.active) << "setBorderWidth(" << w.set << ")";
        t.turnOff();
        EXPECT_EQ(t.getBorderSize(), w.inactive) << "setBorderWidth(" << w.set << "), inactive";
    }

    TextButton flat("x");
    flat.setActBorderDraw(false);
    EXPECT_EQ(flat.getBorderSize(), 0);
    send(flat, Event::MOUSE_ENTER);
    EXPECT_EQ(flat.getBorderSize(), 2);
    send(flat, Event::MOUSE_EXIT);
    send(flat, Event::GOT_FOCUS);
    EXPECT_EQ(flat.getBorderSize(), 2);
    flat.setInactBorderDraw(false);
    flat.turnOff();
    EXPECT_EQ(flat.getBorderSize(), 0);

    // setState notifies even without a change; out-of-range values do nothing.
    r.log.clear();
    b.setNumStates(2);
    b.setState(0);
    b.setState(2);
    b.setState(-1);
    b.setNumStates(4);
    b.setNumStates(0);
    b.setState(1);
    EXPECT_EQ(r.log, (std::vector<std::string>{"state 0", "state 1"}));
    // Lowering the number of states leaves the current one; the next click wraps.
    b.setNumStates(1);
    EXPECT_EQ(b.getState(), 1);
}

TEST(TextButtonLook, SetPropertyReplacesInPlace) {
    PropertyList<Color> list;
    TextButton::setProperty(4, Color(1, 1, 1), list);
    TextButton::setProperty(7, Color(2, 2, 2), list);
    TextButton::setProperty(4, Color(3, 3, 3), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].getID(), 4);
    EXPECT_EQ(rgb(list[0].getObject()), rgb(3, 3, 3));
    EXPECT_EQ(TextButton::getPropPos(list, 7), 1);
    EXPECT_EQ(TextButton::getPropPos(list, 5), -1);
    EXPECT_EQ(TextButton::getProperty(list, 5), nullptr);
    // States outside 0 to 12 are kept but never looked up, and never crash.
    TextButton::setProperty(40, Color(9, 9, 9), list);
    TextButton::setProperty(-3, Color(9, 9, 9), list);
    auto table = TextButton::expandProps(list);
    EXPECT_EQ(rgb(*table[4]), rgb(3, 3, 3));
    EXPECT_EQ(table[0], nullptr);
}

// --- geometry: dotted lines, rectangles, sizes -----------------------------------

TEST(TextButtonDraw, DottedRectanglesAndLinesSetExactlyTheirPixels) {
    using Pixels = std::set<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::function<void(platform::Graphics&)> draw;
        Pixels expected;
    };
    const Case cases[] = {
        {"rect 5 x 4", [](platform::Graphics& g) { TextButton::drawDottedRect(g, {0, 0, 5, 4}, 1, 1); },
         {{0, 0}, {2, 0}, {4, 0}, {4, 1}, {4, 3}, {3, 3}, {1, 3}, {0, 1}}},
        {"rect 4 x 4", [](platform::Graphics& g) { TextButton::drawDottedRect(g, {0, 0, 4, 4}, 1, 1); },
         {{0, 0}, {2, 0}, {3, 0}, {3, 2}, {1, 3}, {0, 1}}},
        {"right, dot 2 gap 1",
         [](platform::Graphics& g) { TextButton::drawDottedLine(g, 0, 0, 7, TextButton::DOTTED_RIGHT, 2, 1, 0); },
         {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {6, 0}}},
        {"right, phase 1",
         [](platform::Graphics& g) { TextButton::drawDottedLine(g, 0, 0, 7, TextButton::DOTTED_RIGHT, 2, 1, 1); },
         {{0, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}}},
        {"left is laid from the far side of each period",
         [](platform::Graphics& g) { TextButton::drawDottedLine(g, 6, 0, 7, TextButton::DOTTED_LEFT, 2, 1, 0); },
         {{0, 0}, {1, 0}, {3, 0}, {4, 0}}},
        {"up",
         [](platform::Graphics& g) { TextButton::drawDottedLine(g, 2, 6, 7, TextButton::DOTTED_UP, 2, 1, 0); },
         {{2, 0}, {2, 1}, {2, 3}, {2, 4}}},
        {"dot 0, no period, unknown direction, no length: nothing",
         [](platform::Graphics& g) {
             TextButton::drawDottedRect(g, {0, 0, 5, 4}, 0, 1);
             TextButton::drawDottedRect(g, {0, 0, 5, 4}, 1, -1);
             TextButton::drawDottedLine(g, 0, 0, 5, 9, 1, 1, 0);
             TextButton::drawDottedLine(g, 0, 0, -5, TextButton::DOTTED_RIGHT, 1, 1, 0);
         },
         {}},
    };
    for (const Case& c : cases) {
        Scratch s(10, 10);
        c.draw(*s.g);
        EXPECT_EQ(s.black(), c.expected) << c.what;
    }
}

TEST(TextButtonDraw, TextBlockIsCentredAndMovesWithTheDepression) {
    struct Case {
        int w, h;
        Dimension depression;
        const char* label;
        Point up, down;
    };
    const Case cases[] = {
        {150, 40, {2, 2}, "abcde", {49, 11}, {51, 13}},
        {100, 30, {2, 2}, "abc", {34, 6}, {36, 8}},
        {100, 30, {3, 3}, "abc", {34, 6}, {36, 8}},
        {100, 30, {0, 0}, "abc", {35, 7}, {35, 7}},
        {100, 30, {4, 0}, "abc", {33, 7}, {37, 7}},
    };
    Scratch s;
    for (const Case& c : cases) {
        TextButton b(c.label);
        b.reshape(0, 0, c.w, c.h);
        b.setDepression(c.depression.width, c.depression.height);
        EXPECT_EQ(b.getTextRect(*s.g), (Rectangle{c.up, {int(std::string(c.label).size()) * 10, 16}})) << c.label;
        b.setDownState(0, true);
        EXPECT_EQ(b.getTextRect(*s.g).location(), c.down) << c.label << " down";
    }
}

TEST(TextButtonDraw, ImageAndTextRectanglesByAlignment) {
    // A 100 x 60 button, border 2, spacing 5, depression 2 (one pixel up and
    // left when up), text "ab" (20 x 16), image area 30 x 10.
    struct Case {
        const char* what;
        int align;
        Rectangle image, text;
    };
    const Case cases[] = {
        {"top", TextButton::ALIGN_TOP, {34, 13, 30, 10}, {39, 28, 20, 16}},
        {"bottom", TextButton::ALIGN_BOTTOM, {34, 34, 30, 10}, {39, 13, 20, 16}},
        {"left", TextButton::ALIGN_LEFT, {21, 24, 30, 10}, {56, 21, 20, 16}},
        {"right", TextButton::ALIGN_RIGHT, {46, 24, 30, 10}, {21, 21, 20, 16}},
        {"center", TextButton::ALIGN_CENTER, {34, 24, 30, 10}, {39, 21, 20, 16}},
        {"alone, centred", TextButton::ALIGN_ALONE | TextButton::ALIGN_CENTER, {34, 24, 30, 10}, {39, 21, 20, 16}},
        {"centred and stretched", TextButton::ALIGN_CENTER | TextButton::ALIGN_STRETCH, {7, 7, 84, 44},
         {39, 21, 20, 16}},
        {"left and stretched", TextButton::ALIGN_LEFT | TextButton::ALIGN_STRETCH, {21, 7, 30, 44}, {56, 21, 20, 16}},
    };
    Scratch s;
    for (const Case& c : cases) {
        TextButton b("ab");
        b.reshape(0, 0, 100, 60);
        b.setImageAlign(c.align, Dimension{30, 10});
        EXPECT_EQ(b.getImageRect(*s.g), c.image) << c.what;
        EXPECT_EQ(b.getTextRect(*s.g), c.text) << c.what;
    }
}

TEST(TextButtonDraw, PreferredSizes) {
    struct Case {
        const char* what;
        std::function<void(TextButton&)> setup;
        Dimension expected;
    };
    const Case cases[] = {
        {"text only", [](TextButton&) {}, {66, 32}},
        {"text only, inactive (thinner border)", [](TextButton& b) { b.turnOff(); }, {64, 30}},
        {"image alone", [](TextButton& b) { b.setImageAlign(TextButton::ALIGN_ALONE, {30, 10}); }, {46, 26}},
        {"image above", [](TextButton& b) { b.setImageAlign(TextButton::ALIGN_TOP, {30, 10}); }, {66, 47}},
        {"image left", [](TextButton& b) { b.setImageAlign(TextButton::ALIGN_LEFT, {30, 10}); }, {101, 32}},
        {"image centred, larger than the text", [](TextButton& b) { b.setImageAlign(TextButton::ALIGN_CENTER, {80, 20}); },
         {96, 36}},
        {"menu recipe, short text",
         [](TextButton& b) {
             b.setBorderWidth(0);
             b.setSpacing(0, 0);
             b.setDepression(0, 0);
             b.setImageAlign(TextButton::ALIGN_CENTER | TextButton::ALIGN_STRETCH, {138, 43});
         },
         {138, 43}},
        {"menu recipe, long text",
         [](TextButton& b) {
             b.setText("Transliterate exercise");
             b.setBorderWidth(0);
             b.setSpacing(0, 0);
             b.setDepression(0, 0);
             b.setImageAlign(TextButton::ALIGN_CENTER | TextButton::ALIGN_STRETCH, {138, 10});
         },
         {220, 16}},
        {"fixed", [](TextButton& b) { b.setPrefSize(80, 24); }, {80, 24}},
        {"fixed, then computed again",
         [](TextButton& b) {
             b.setPrefSize(80, 24);
             b.setPrefSize(-1, 0);
         },
         {66, 32}},
    };
    for (const Case& c : cases) {
        TextButton b("abcde");
        b.setFont(kFixed);
        c.setup(b);
        EXPECT_EQ(b.getPreferredSize(), c.expected) << c.what;
        EXPECT_EQ(b.preferredSize(), c.expected) << c.what;
    }
}

// --- on the screen ----------------------------------------------------------------

class TextButtonGui : public HeadlessTest {
public:
    void SetUp() override {
        HeadlessTest::SetUp();
        clock = std::make_shared<HandClock>();
        platform::setClock(clock);
        frame = std::make_unique<platform::Frame>("buttons");
        frame->reshape(0, 0, 200, 100);
        frame->setBackground(kMagenta);
        frame->setFont(kFixed);
    }
    void TearDown() override {
        tk().setPresentHook(nullptr);
        frame.reset();
        recorders.clear();  // the buttons may call them until they are gone
        HeadlessTest::TearDown();
        platform::setClock(nullptr);
    }

    TextButton* add(const std::string& label, Rectangle r, platform::Container* in = nullptr) {
        if (in == nullptr) in = frame.get();
        auto* b = in->add(std::make_unique<TextButton>(label));
        b->setBounds(r);
        return b;
    }
    void show() {
        frame->show();
        frame->repaint();
        tk().flush();
    }
    // What the screen shows at a point of the component.
    std::string px(platform::Component* c, int x, int y) const {
        const Surface* s = tk().screenPixels(*frame);
        if (s == nullptr) return "no screen";
        Point o = c->locationInWindow();
        return rgb(s->pixel(o.x + x, o.y + y));
    }
    Point at(platform::Component* c, int x, int y) const {
        Point o = c->locationInWindow();
        return {o.x + x, o.y + y};
    }
    void moveTo(platform::Component* c, int x, int y) { tk().mouseMove(*frame, at(c, x, y).x, at(c, x, y).y); }
    void press(platform::Component* c, int x, int y) { tk().mousePress(*frame, at(c, x, y).x, at(c, x, y).y); }
    void release(platform::Component* c, int x, int y) { tk().mouseRelease(*frame, at(c, x, y).x, at(c, x, y).y); }
    void click(platform::Component* c) {
        moveTo(c, 10, 10);
        press(c, 10, 10);
        release(c, 10, 10);
    }

    // A recorder that lives as long as the window.
    Recorder& recorder(TextButton* b) {
        recorders.push_back(std::make_unique<Recorder>());
        recorders.back()->listenTo(b);
        return *recorders.back();
    }

    std::shared_ptr<HandClock> clock;
    std::unique_ptr<platform::Frame> frame;
    std::vector<std::unique_ptr<Recorder>> recorders;
};

TEST_F(TextButtonGui, DefaultButtonBevelUpDownThenReturnAndFocusRings) {
    TextButton* b = add("abcde", {20, 30, 150, 40});
    show();
    // Up: rings darken outwards.
    EXPECT_EQ(px(b, 10, 0), rgb(190, 190, 190));
    EXPECT_EQ(px(b, 0, 10), rgb(190, 190, 190));
    EXPECT_EQ(px(b, 149, 0), rgb(190, 190, 190)) << "top-right corner takes the top colour";
    EXPECT_EQ(px(b, 0, 39), rgb(190, 190, 190)) << "bottom-left corner takes the top colour";
    EXPECT_EQ(px(b, 10, 39), rgb(78, 78, 78));
    EXPECT_EQ(px(b, 149, 10), rgb(78, 78, 78));
    EXPECT_EQ(px(b, 149, 39), rgb(78, 78, 78)) << "bottom-right corner takes the bottom colour";
    EXPECT_EQ(px(b, 10, 1), rgb(240, 240, 240));
    EXPECT_EQ(px(b, 1, 10), rgb(240, 240, 240));
    EXPECT_EQ(px(b, 10, 38), rgb(128, 128, 128));
    EXPECT_EQ(px(b, 148, 10), rgb(128, 128, 128));
    EXPECT_EQ(px(b, 2, 2), rgb(192, 192, 192));
    // Text rectangle at (49, 11): the first glyph fills columns 50..57, rows 14..23.
    EXPECT_EQ(px(b, 50, 14), rgb(0, 0, 0));
    EXPECT_EQ(px(b, 52, 24), rgb(192, 192, 192));

    moveTo(b, 60, 20);
    press(b, 60, 20);  // drawn down at once, before anything else is handled
    EXPECT_EQ(px(b, 10, 0), rgb(128, 128, 128));
    EXPECT_EQ(px(b, 0, 10), rgb(128, 128, 128));
    EXPECT_EQ(px(b, 10, 39), rgb(240, 240, 240));
    EXPECT_EQ(px(b, 149, 10), rgb(240, 240, 240));
    EXPECT_EQ(px(b, 10, 1), rgb(78, 78, 78));
    EXPECT_EQ(px(b, 10, 38), rgb(190, 190, 190));
    EXPECT_EQ(px(b, 148, 10), rgb(190, 190, 190));
    // The text moved to (51, 13).
    EXPECT_EQ(px(b, 50, 14), rgb(192, 192, 192));
    EXPECT_EQ(px(b, 52, 16), rgb(0, 0, 0));

    release(b, 60, 20);
    EXPECT_EQ(px(b, 10, 0), rgb(190, 190, 190));
    EXPECT_FALSE(b->hasFocus()) << "the focus arrives after the event";
    tk().flush();
    ASSERT_TRUE(b->hasFocus());
    // Focused: ring 0 of both passes is the return ring; inner ring unchanged.
    EXPECT_EQ(px(b, 10, 0), rgb(0, 0, 0));
    EXPECT_EQ(px(b, 0, 10), rgb(0, 0, 0));
    EXPECT_EQ(px(b, 10, 39), rgb(0, 0, 0));
    EXPECT_EQ(px(b, 149, 10), rgb(0, 0, 0));
    EXPECT_EQ(px(b, 10, 1), rgb(240, 240, 240));
    EXPECT_EQ(px(b, 10, 38), rgb(128, 128, 128));
    // Dotted focus ring on (4, 4, 142, 32).
    EXPECT_EQ(px(b, 4, 4), rgb(0, 0, 0));
    EXPECT_EQ(px(b, 5, 4), rgb(192, 192, 192));
    EXPECT_EQ(px(b, 6, 4), rgb(0, 0, 0));
    EXPECT_EQ(px(b, 145, 4), rgb(0, 0, 0)) << "the right side starts at the corner";
    EXPECT_EQ(px(b, 3, 4), rgb(192, 192, 192));
}

TEST_F(TextButtonGui, FocusRingModes) {
    const Color blue(0, 0, 255);
    struct Case {
        const char* what;
        int mode;
        std::vector<Point> ring, notRing;
    };
    // A 30 x 30 button whose 30-pixel text touches its left edge: the text
    // ring is cut to the button, starting at x = 0.
    const Case cases[] = {
        {"text", TextButton::FOCUS_RING_TEXT, {{0, 5}, {2, 5}, {28, 5}, {0, 20}, {29, 7}}, {{1, 5}, {4, 4}}},
        {"border", TextButton::FOCUS_RING_BORDER, {{4, 4}, {6, 4}, {25, 4}, {25, 6}}, {{0, 5}, {5, 4}}},
        {"none", TextButton::FOCUS_RING_NONE, {}, {{0, 5}, {4, 4}, {6, 4}}},
    };
    for (const Case& c : cases) {
        TextButton* b = add("abc", {20, 30, 30, 30});
        b->setDrawFocusRing(c.mode, blue);
        b->setDrawDefRing(false);
        show();
        b->requestFocus();
        tk().flush();
        ASSERT_TRUE(b->hasFocus()) << c.what;
        for (Point p : c.ring) EXPECT_EQ(px(b, p.x, p.y), rgb(blue)) << c.what << " at " << p.x << ", " << p.y;
        for (Point p : c.notRing) EXPECT_NE(px(b, p.x, p.y), rgb(blue)) << c.what << " at " << p.x << ", " << p.y;
        // An inactive button shows no focus ring.
        b->turnOff();
        tk().flush();
        for (Point p : c.ring) EXPECT_NE(px(b, p.x, p.y), rgb(blue)) << c.what << " inactive";
        frame->remove(b);
    }
}

TEST_F(TextButtonGui, PaintsOnlyWhenTheLookChangesAndLetsPaintListenersDrawOnTop) {
    TextButton* b = add("abc", {20, 30, 100, 30});
    show();
    int presents = 0;
    tk().setPresentHook([&](const platform::Window&, const Surface&) { ++presents; });

    // A colour added to a shown button waits for the next change of look.
    b->addFaceColor(TextButton::STATE_UP, Color(200, 0, 0));
    tk().flush();
    EXPECT_EQ(presents, 0);
    EXPECT_EQ(px(b, 3, 3), rgb(192, 192, 192));
    moveTo(b, 50, 15);  // entering changes nothing else, but the look is evaluated again
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(px(b, 3, 3), rgb(200, 0, 0));
    moveTo(b, 51, 16);
    moveTo(b, 60, 16);
    Event drag(b, 0, Event::MOUSE_DRAG, 3, 3, 0, 0);
    EXPECT_FALSE(b->handleEvent(drag));
    Event move(b, 0, Event::MOUSE_MOVE, 3, 3, 0, 0);
    EXPECT_FALSE(b->handleEvent(move));
    tk().flush();
    EXPECT_EQ(presents, 1) << "moving within the button draws nothing";
    tk().mouseMove(*frame, 5, 5);  // leaving is evaluated, but the look stays the same
    b->drawState();
    b->refresh();
    tk().flush();
    EXPECT_EQ(presents, 1) << "an evaluation that changes nothing draws nothing";

    struct Painter : PaintListener {
        std::vector<PaintEvent*> seen;
        Color ink;
        explicit Painter(Color c) : ink(c) {}
        void paintComp(PaintEvent& e) override {
            seen.push_back(&e);
            e.paintPort->setColor(ink);
            e.paintPort->fillRect(40, 10, 5, 5);
        }
    };
    Painter first(Color(0, 200, 0)), second(Color(0, 0, 200));
    b->addPaintListener(&first);
    b->addPaintListener(&second);
    b->repaint();
    tk().flush();
    EXPECT_EQ(presents, 2);
    EXPECT_EQ(px(b, 42, 12), rgb(0, 0, 200)) << "listeners draw over the button, in order, in the same update";
    ASSERT_EQ(first.seen.size(), 1u);
    ASSERT_EQ(second.seen.size(), 1u);
    EXPECT_EQ(first.seen[0], second.seen[0]) << "one event per paint pass";
    b->removePaintListener(&first);
    b->removePaintListener(&second);
}

TEST_F(TextButtonGui, ImmediateLookChangeOffTheEventThreadIsRepaintedLater) {
    TextButton* b = add("abc", {20, 30, 100, 30});
    show();
    b->addFaceColor(TextButton::STATE_UP, Color(0, 120, 0));
    std::thread([b] { b->drawState(); }).join();
    EXPECT_EQ(px(b, 3, 3), rgb(192, 192, 192)) << "no drawing from another thread";
    tk().flush();
    EXPECT_EQ(px(b, 3, 3), rgb(0, 120, 0));
}

TEST_F(TextButtonGui, PointerSequences) {
    struct Case {
        const char* what;
        std::function<void(TextButtonGui&, TextButton*)> steps;
        std::vector<std::string> log;
        bool focused;
    };
    const Case cases[] = {
        {"click",
         [](TextButtonGui& t, TextButton* b) {
             t.moveTo(b, 10, 10);
             t.press(b, 10, 10);
             EXPECT_TRUE(b->isDrawnDown());
             t.release(b, 90, 20);  // where the release happens does not matter
         },
         {"entered", "pressed", "released", "action", "clicked"},
         true},
        {"press, leave, come back, release",
         [](TextButtonGui& t, TextButton* b) {
             t.moveTo(b, 10, 10);
             t.press(b, 10, 10);
             t.moveTo(b, 10, 50);
             EXPECT_FALSE(b->isDrawnDown());
             EXPECT_EQ(t.px(b, 10, 0), rgb(190, 190, 190));
             t.moveTo(b, 12, 10);
             EXPECT_FALSE(b->isDrawnDown()) << "coming back does not restore the press";
             t.release(b, 12, 10);
         },
         {"entered", "pressed", "exited", "entered"},
         true},
        {"inactive",
         [](TextButtonGui& t, TextButton* b) {
             b->turnOff();
             t.moveTo(b, 10, 10);
             t.press(b, 10, 10);
             EXPECT_FALSE(b->isDrawnDown());
             t.release(b, 10, 10);
         },
         {"asleep", "entered", "pressed", "released"},
         false},
    };
    for (const Case& c : cases) {
        TextButton* b = add("abc", {20, 30, 100, 30});
        Recorder& r = recorder(b);
        show();
        c.steps(*this, b);
        tk().flush();
        std::vector<std::string> log;
        for (const std::string& s : r.log) {
            if (s != "focus gained" && s != "focus lost") log.push_back(s);
        }
        EXPECT_EQ(log, c.log) << c.what;
        EXPECT_EQ(b->hasFocus(), c.focused) << c.what;
        EXPECT_FALSE(b->isDrawnDown()) << c.what;
        for (const Event& a : r.actions) {
            EXPECT_EQ(a.id, Event::ACTION_EVENT);
            EXPECT_EQ(a.target, b);
            EXPECT_EQ(a.arg, b);
        }
        tk().mouseLeaveWindow(*frame);
        frame->remove(b);
    }
}

TEST_F(TextButtonGui, ClickGuardIgnoresPressesWithin200MillisecondsOfAClick) {
    TextButton* b = add("abc", {20, 30, 100, 30});
    auto* other = frame->add(std::make_unique<platform::Canvas>());
    other->setBounds(Rectangle{150, 0, 10, 10});
    Recorder& r = recorder(b);
    show();
    auto pressed = [&] { return std::count(r.log.begin(), r.log.end(), "pressed"); };
    auto actions = [&] { return r.actions.size(); };

    clock->now = 5000;
    click(b);  // released at 5000
    ASSERT_EQ(actions(), 1u);
    tk().flush();

    clock->now = 5200;
    press(b, 10, 10);
    EXPECT_EQ(pressed(), 1) << "200 ms after the click: ignored";
    EXPECT_FALSE(b->isDrawnDown());
    EXPECT_EQ(px(b, 10, 1), rgb(240, 240, 240)) << "not drawn down";
    release(b, 10, 10);
    EXPECT_EQ(actions(), 1u);

    clock->now = 5201;
    press(b, 10, 10);
    EXPECT_EQ(pressed(), 2) << "201 ms after the click: accepted";
    EXPECT_EQ(px(b, 10, 1), rgb(78, 78, 78)) << "drawn down";
    release(b, 10, 10);  // released at 5201
    EXPECT_EQ(actions(), 2u);

    // A guarded press still asks for the focus.
    other->requestFocus();
    tk().flush();
    ASSERT_FALSE(b->hasFocus());
    clock->now = 5300;
    press(b, 10, 10);
    release(b, 10, 10);
    tk().flush();
    EXPECT_EQ(pressed(), 2);
    EXPECT_TRUE(b->hasFocus());

    // A clock that went backwards counts as too close, too.
    clock->now = 4000;
    press(b, 10, 10);
    EXPECT_EQ(pressed(), 2);
}

TEST_F(TextButtonGui, EnterAndSpaceShowThePressFor200MillisecondsAndFireOnce) {
    struct Case {
        const char* what;
        int key;
        int modifiers;
        std::function<void(TextButton*)> setup;
        bool pressReported;  // the synthetic press and release reach the mouse listeners
        bool drawnDown;
        bool fires;
    };
    const auto plain = [](TextButton*) {};
    const Case cases[] = {
        {"Enter", Event::ENTER, 0, plain, true, true, true},
        {"Space", Event::SPACE, 0, plain, true, true, true},
        {"Enter, shift", Event::ENTER, Event::SHIFT_MASK, plain, true, true, true},
        {"Enter with meta", Event::ENTER, Event::META_MASK, plain, false, false, false},
        {"Space with meta", Event::SPACE, Event::META_MASK, plain, false, false, false},
        {"Enter, not wanted", Event::ENTER, 0, [](TextButton* b) { b->actOnEnter(false); }, false, false, false},
        {"Space, not wanted", Event::SPACE, 0, [](TextButton* b) { b->actOnSpace(false); }, false, false, false},
        {"another key", 'a', 0, plain, false, false, false},
        {"Enter on an inactive button", Event::ENTER, 0, [](TextButton* b) { b->turnOff(); }, true, false, false},
    };
    for (const Case& c : cases) {
        clock->step = 0;
        clock->now = 10000;
        TextButton* b = add("abc", {20, 30, 100, 30});
        c.setup(b);
        Recorder& r = recorder(b);
        show();
        b->requestFocus();
        tk().flush();
        ASSERT_TRUE(b->hasFocus());
        r.log.clear();

        struct Shot {
            std::int64_t at;
            std::string innerRing;
        };
        std::vector<Shot> shots;
        const Point probe = at(b, 10, 1);
        tk().setPresentHook([&](const platform::Window&, const Surface& s) {
            shots.push_back({clock->peek(), rgb(s.pixel(probe.x, probe.y))});
        });
        std::int64_t firedAt = -1;
        r.onAction = [&] { firedAt = clock->peek(); };

        clock->step = 10;  // every read of the clock moves it on by 10 ms
        const std::int64_t start = clock->peek();
        tk().keyPress(*frame, c.key, c.modifiers);
        tk().keyRelease(*frame, c.key, c.modifiers);
        clock->step = 0;
        tk().setPresentHook(nullptr);

        const std::string downRing = rgb(78, 78, 78), upRing = rgb(240, 240, 240);
        std::vector<std::string> expected;
        if (c.pressReported) expected = {"pressed", "released"};
        if (c.fires) expected.insert(expected.end(), {"action", "clicked"});
        expected.insert(expected.end(), {"key pressed", "key released", "key typed"});
        EXPECT_EQ(r.log, expected) << c.what;
        EXPECT_FALSE(b->isDrawnDown()) << c.what;
        if (c.drawnDown) {
            ASSERT_GE(shots.size(), 2u) << c.what;
            EXPECT_EQ(shots[0].innerRing, downRing) << c.what << ": drawn down at once";
            EXPECT_LT(shots[0].at - start, 200) << c.what;
            for (std::size_t i = 1; i + 1 < shots.size(); ++i) EXPECT_EQ(shots[i].innerRing, downRing) << c.what;
            EXPECT_EQ(shots.back().innerRing, upRing) << c.what;
            EXPECT_GE(shots.back().at - shots[0].at, 200) << c.what << ": down for 200 ms";
        } else {
            for (const Shot& f : shots) EXPECT_NE(f.innerRing, downRing) << c.what;
        }
        if (c.fires) {
            ASSERT_EQ(r.actions.size(), 1u) << c.what;
            EXPECT_GE(firedAt - start, 200) << c.what << ": fires after the wait";
        } else {
            EXPECT_TRUE(r.actions.empty()) << c.what;
        }
        frame->remove(b);
    }
}

TEST_F(TextButtonGui, NoOtherEventIsHandledDuringTheKeyboardPress) {
    TextButton* b = add("abc", {20, 30, 100, 30});
    TextButton* other = add("xyz", {20, 65, 100, 30});
    Recorder& r = recorder(b);
    Recorder& o = recorder(other);
    show();
    b->requestFocus();
    tk().flush();
    r.log.clear();
    clock->now = 10000;
    clock->step = 10;
    // Enter and a click elsewhere wait in the queue together; the click is
    // handled only once the keyboard press has been released and has fired.
    std::vector<std::string> order;
    r.onAction = [&] { order.push_back("action of abc at " + std::to_string(clock->peek() >= 10200)); };
    platform::Toolkit::invokeLater([&] { tk().keyPress(*frame, Event::ENTER, 0); });
    platform::Toolkit::invokeLater([&] {
        order.push_back("click on xyz");
        click(other);
    });
    tk().flush();
    clock->step = 0;
    EXPECT_EQ(order, (std::vector<std::string>{"action of abc at 1", "click on xyz"}));
    EXPECT_EQ(o.actions.size(), 1u);
}

// A held key repeats as presses without releases, and a hammered key sends
// presses that queue up during the 200 ms press: either way the button fires
// once for the first press, and the queued presses cost no further waits.
TEST_F(TextButtonGui, HeldOrHammeredKeysFireOnceWithoutPilingUpWaits) {
    struct Case {
        const char* what;
        int key;
        bool releaseEach;  // a release after every press: hammered, not held
    };
    const Case cases[] = {
        {"Enter held, 50 repeats", Event::ENTER, false},
        {"Space held, 50 repeats", Event::SPACE, false},
        {"Enter hammered 50 times", Event::ENTER, true},
        {"Space hammered 50 times", Event::SPACE, true},
    };
    for (const Case& c : cases) {
        clock->step = 0;
        clock->now = 10000;
        TextButton* b = add("abc", {20, 30, 100, 30});
        Recorder& r = recorder(b);
        show();
        b->requestFocus();
        tk().flush();
        // Every press is in the queue before the first is handled, as when
        // they arrive during the pressed look. The clock stands still, so
        // each press that waited would wait 200 ms of real time.
        for (int i = 0; i < 50; ++i) {
            platform::Toolkit::invokeLater([&] { tk().keyPress(*frame, c.key, 0); });
            if (c.releaseEach) platform::Toolkit::invokeLater([&] { tk().keyRelease(*frame, c.key, 0); });
        }
        if (!c.releaseEach) platform::Toolkit::invokeLater([&] { tk().keyRelease(*frame, c.key, 0); });
        const auto began = std::chrono::steady_clock::now();
        tk().flush();
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_EQ(r.actions.size(), 1u) << c.what;
        EXPECT_LT(took, std::chrono::seconds(2)) << c.what << ": the presses waited 200 ms each";
        EXPECT_FALSE(b->isDrawnDown()) << c.what;
        // Once the key is up and the guard has passed, the next press fires again.
        clock->now += 1000;
        tk().keyPress(*frame, c.key, 0);
        tk().keyRelease(*frame, c.key, 0);
        EXPECT_EQ(r.actions.size(), 2u) << c.what;
        frame->remove(b);
    }
}

TEST_F(TextButtonGui, KeyActivationWaitEndsEvenWhenTheClockStandsStill) {
    TextButton* b = add("abc", {20, 30, 100, 30});
    Recorder& r = recorder(b);
    show();
    clock->step = 0;
    b->doAction();
    EXPECT_EQ(r.actions.size(), 1u);
    // The release carried the time of the press: the next press is guarded.
    b->doAction();
    EXPECT_EQ(r.actions.size(), 1u);
}

TEST_F(TextButtonGui, ToggleStatesAdvanceBeforeTheActionAndTheClick) {
    TextButton* b = add("abc", {20, 30, 100, 30});
    b->setNumStates(2);
    Recorder& r = recorder(b);
    show();
    std::vector<std::string> all;
    for (std::int64_t t : {1000, 2000, 3000}) {
        clock->now = t;
        r.log.clear();
        click(b);
        tk().flush();
        for (const std::string& s : r.log) {
            if (s.rfind("state", 0) == 0 || s == "action" || s == "clicked") all.push_back(s);
        }
    }
    EXPECT_EQ(all, (std::vector<std::string>{"state 1", "action", "clicked", "state 0", "action", "clicked", "state 1",
                                             "action", "clicked"}));
    // Lowering the count below the current state wraps at the next click.
    b->setNumStates(3);
    b->setState(2);
    b->setNumStates(2);
    clock->now = 4000;
    click(b);
    EXPECT_EQ(b->getState(), 0);
}

TEST_F(TextButtonGui, ImageOnlyButtonShowsItsTextUntilThePictureArrives) {
    // Image area 40 x 20 centred in 100 x 30 at (29, 4) when up; the text
    // "ab" is centred over it at (39, 6), its first glyph at columns 40..47.
    auto broken = Image::fromFile(PELORIN_TEST_DATA "/notanimage.gif");
    broken->waitUntilDone();
    struct Case {
        const char* what;
        std::shared_ptr<LoadImage> image;
        std::string at40x9, at29x4;
    };
    const Case cases[] = {
        {"never loads", std::make_shared<LoadImage>(broken), rgb(0, 0, 0), rgb(192, 192, 192)},
        {"loaded", solid(Color(0, 160, 0)), rgb(0, 160, 0), rgb(0, 160, 0)},
        {"no image at all", nullptr, rgb(0, 0, 0), rgb(192, 192, 192)},
    };
    for (const Case& c : cases) {
        TextButton* b = add("ab", {20, 30, 100, 30});
        b->addImage(TextButton::STATE_UP, c.image);
        b->setImageAlign(TextButton::ALIGN_ALONE | TextButton::ALIGN_CENTER, Dimension{40, 20});
        show();
        EXPECT_EQ(px(b, 40, 9), c.at40x9) << c.what;
        EXPECT_EQ(px(b, 29, 4), c.at29x4) << c.what;
        EXPECT_EQ(px(b, 28, 4), rgb(192, 192, 192)) << c.what;
        frame->remove(b);
    }
}

TEST_F(TextButtonGui, FaceContinuesTheStretchedBackgroundOfItsScreen) {
    // Left half red, right half blue, stretched over the 200 x 100 screen.
    Surface halves(2, 1);
    halves.setPixel(0, 0, Color(200, 0, 0).argb());
    halves.setPixel(1, 0, Color(0, 0, 200).argb());
    auto backdrop = std::make_shared<LoadImage>(Image::fromSurface(std::move(halves)));
    auto* screen = frame->add(std::make_unique<BackPanel>());
    screen->setBounds(Rectangle{0, 0, 200, 100});
    screen->setBackImage(backdrop, nullptr, BackPanel::IMAGE_STRETCH);
    // The menu's recipe: no border, spacing or depression, picture stretched over the button.
    TextButton* menu = add("", {10, 10, 138, 43}, screen);
    menu->setBorderWidth(0);
    menu->setSpacing(0, 0);
    menu->setDepression(0, 0);
    menu->addImage(TextButton::STATE_UP, solid(Color(0, 160, 0)));
    menu->setImageAlign(TextButton::ALIGN_CENTER | TextButton::ALIGN_STRETCH, Dimension{138, 43});
    // Wholly in the blue half: stretched over itself it would be half red.
    TextButton* b = add("", {110, 60, 80, 30}, screen);
    b->setBackImage(backdrop, screen, BackPanel::IMAGE_STRETCH);
    b->setBorderWidth(0);
    TextButton* own = add("", {10, 60, 80, 30}, screen);
    own->setBackImage(backdrop, nullptr, BackPanel::IMAGE_STRETCH);
    own->setBorderWidth(0);
    show();
    EXPECT_EQ(px(b, 2, 10), rgb(0, 0, 200));
    EXPECT_EQ(px(b, 77, 10), rgb(0, 0, 200));
    EXPECT_EQ(px(own, 2, 10), rgb(200, 0, 0));
    EXPECT_EQ(px(own, 77, 10), rgb(0, 0, 200));
    EXPECT_EQ(px(screen, 195, 10), rgb(0, 0, 200));
    for (Point p : {Point{0, 0}, Point{137, 0}, Point{0, 42}, Point{137, 42}, Point{70, 20}}) {
        EXPECT_EQ(px(menu, p.x, p.y), rgb(0, 160, 0)) << p.x << ", " << p.y;
    }
}

// --- dependencies ---------------------------------------------------------------

TEST_F(TextButtonGui, InputFieldDependencyTurnsTheButtonOnAndOff) {
    auto* field = frame->add(std::make_unique<InputField>(10));
    field->setBounds(Rectangle{10, 5, 150, 20});
    TextButton* b = add("Go", {20, 40, 100, 30});
    Recorder& r = recorder(b);
    show();
    // "Go" sits at (39, 6) when up; its first glyph covers (40, 9).
    EXPECT_EQ(px(b, 40, 9), rgb(0, 0, 0));

    b->addDepend(field, TextButton::DEPEND_INPUT_NOTEMPTY);
    EXPECT_FALSE(b->isActive()) << "an empty field turns the button off at once";
    tk().flush();
    EXPECT_EQ(px(b, 40, 9), rgb(128, 128, 128));

    field->requestFocus();
    tk().flush();
    tk().keyType(*frame, 'a');
    EXPECT_TRUE(b->isActive());
    tk().flush();
    EXPECT_EQ(px(b, 40, 9), rgb(0, 0, 0));
    tk().keyType(*frame, 'b');  // still not empty: nothing new
    tk().keyType(*frame, Event::BACK_SPACE);
    tk().keyType(*frame, Event::BACK_SPACE);
    EXPECT_FALSE(b->isActive());
    tk().keyType(*frame, ' ');
    EXPECT_FALSE(b->isActive()) << "blanks count as empty";
    EXPECT_EQ(r.log, (std::vector<std::string>{"asleep", "awake", "asleep"}));

    b->removeDepend(field);
    tk().keyType(*frame, 'c');
    EXPECT_FALSE(b->isActive()) << "no longer listening";
    b->checkDepend();
    EXPECT_TRUE(b->isActive()) << "without dependencies the button comes back on";

    // Either side may go first without the other calling into it.
    b->addDepend(field, TextButton::DEPEND_INPUT_NOTEMPTY);
    frame->remove(b);
    tk().keyType(*frame, 'd');
    TextButton* second = add("Go", {20, 40, 100, 30});
    second->addDepend(field, TextButton::DEPEND_INPUT_NOTEMPTY);
    EXPECT_TRUE(second->isActive());
    frame->remove(field);
    second->checkDepend();
    EXPECT_TRUE(second->isActive()) << "a field that is gone leaves the button as it is";
}

// A selection list that reports its changes, as the toolkit allows a list to.
class ReportingList : public platform::List, public xItemCaster {
public:
    void addxItemListener(xItemListener* l) override { items.add(l); }
    void removexItemListener(xItemListener* l) override { items.remove(l); }
    void pick(int i, bool on) {
        on ? select(i) : deselect(i);
        items.broadcast([this](xItemListener* l) {
            Event e(this, platform::List::LIST_SELECT, this);
            l->itemStateChanged(e);
        });
    }
    SnoopList<xItemListener> items;
};

TEST(TextButtonDepend, SelectionDependencies) {
    // The platform list offers no item caster: the button follows it only
    // when asked to check again.
    platform::List plain;
    plain.addItem("one");
    TextButton b("Open");
    b.addDepend(&plain, TextButton::DEPEND_SOME_SELECTION);
    EXPECT_FALSE(b.isActive());
    plain.select(0);
    EXPECT_FALSE(b.isActive());
    b.checkDepend();
    EXPECT_TRUE(b.isActive());

    ReportingList list;
    list.addItem("one");
    list.addItem("two");
    TextButton c("Open");
    c.addDepend(&list, TextButton::DEPEND_SOME_SELECTION);
    EXPECT_FALSE(c.isActive());
    list.pick(1, true);
    EXPECT_TRUE(c.isActive());
    list.pick(1, false);
    EXPECT_FALSE(c.isActive());

    // The first unmet dependency decides; unknown kinds are always met.
    c.addDepend(&plain, 77);
    list.pick(0, true);
    EXPECT_TRUE(c.isActive());
    plain.deselect(0);
    c.addDepend(&plain, TextButton::DEPEND_SOME_SELECTION);
    EXPECT_FALSE(c.isActive());

    c.removeDepend(&list);
    EXPECT_EQ(list.items.size(), 0u) << "removing the dependency unregisters the button";

    // A component that is not what the kind needs, or none: no crash, no change.
    TextButton d("x");
    d.addDepend(&plain, TextButton::DEPEND_INPUT_NOTEMPTY);
    d.addDepend(nullptr, TextButton::DEPEND_SOME_SELECTION);
    EXPECT_TRUE(d.isActive());
    d.removeDepend(nullptr);
    d.removeDepend(&list);
}

}  // namespace
}  // namespace korvane
