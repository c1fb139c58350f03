// The wrapping label: line breaking, trimming, alignment, tips and their
// stacking order, the focus colour and the preferred size.
#include "korvane/label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvane/inputfield.h"
#include "korvane/textbutton.h"
#include "tests/platform/headless.h"

namespace korvane {
namespace {

using platform::Color;
using platform::Dimension;
using platform::Font;
using platform::FontMetrics;
using platform::Frame;
using platform::Rectangle;
using platform::Surface;
using platform::testing::HeadlessTest;
using platform::testing::Probe;
using Lines = std::vector<std::string>;

// Every character 10 pixels wide, line height 16, ascent 12. A character
// other than the blank inks a block from x + 1 to x + 8, from 10 rows above
// the baseline to the row above it.
const Font kFixed(platform::kFixedTestFamily, Font::PLAIN, 12);

// One row of the table. The text is wrapped to width pixels in the fixed font, so a line holds
// width / 10 characters, and expected lists the resulting lines in order.
struct WrapCase {
    const char* what;
    std::string text;
    int width;
    // A negative limit stands for no limit in these rows, while 0 gives no lines at all. With a
    // positive limit the last line takes the unwrapped rest of its paragraph.
    int maxLines;
    Lines expected;
};

// At width 100 ten characters fit. "abcdefghijklmnop" has no blank to break at, so nine characters
// and a hyphen fill the first line. In "ab cdefghijklmnop" the blank lies eight characters before
// the tenth, which is out of reach, so a hyphen is used there too. At width 10 only one character
// fits; giving it up for the hyphen would leave nothing, and the result is empty.
TEST(WrapText, BreaksTrimsAndHyphenatesInTheFixedFont) {
    const FontMetrics fm(kFixed);
    // Blanks are dropped only where a line was broken for width. "aaaa   bbbb cccc" breaks inside
    // its three blanks, and both the end of "aaaa" and the start of "bbbb cccc" lose theirs. In "
    // ab \n cd " the newline makes the break, so each blank stays.
    const std::vector<WrapCase> cases = {
        {"the guess fits exactly; the blank before it ends the line", "aaaa bbbb cccc", 100, 2, {"aaaa bbbb", "cccc"}},
        {"no blank within reach: hyphen, one character given up", "abcdefghijklmnop", 100, -1, {"abcdefghi-", "jklmnop"}},
        {"a blank further back than six characters is not used", "ab cdefghijklmnop", 100, -1, {"ab cdefgh-", "ijklmnop"}},
        {"one character fits and is no blank: nothing at all", "abc", 10, -1, {}},
        {"a break right at a blank; the next line loses it", "aaaaaaaaaa bbb", 100, -1, {"aaaaaaaaaa", "bbb"}},
        {"blanks at a wrap point vanish", "aaaa   bbbb cccc", 100, -1, {"aaaa", "bbbb cccc"}},
        {"the last permitted line takes the rest however wide", "aaaa bbbb cccc dddd eeee", 100, 2,
         {"aaaa bbbb", "cccc dddd eeee"}},
        {"one line (the default) shows the first paragraph only", "First\nSecond", 100, 1, {"First"}},
        {"newlines always start a new line", "First\nSecond", 100, 3, {"First", "Second"}},
        {"empty paragraphs give empty lines", "\n\nText", 100, 3, {"", "", "Text"}},
        {"blanks around newlines and at the ends stay", "  ab \n cd ", 100, -1, {"  ab ", " cd "}},
        {"a final newline adds no line", "abc\n", 100, -1, {"abc"}},
        {"a paragraph that wraps, then one that fits", "aaaa bbbb cccc\ndd", 100, -1, {"aaaa bbbb", "cccc", "dd"}},
        {"no lines asked for", "abc", 100, 0, {}},
        {"no text", "", 100, 5, {}},
        {"a width of nothing fits nothing", "abc", 0, -1, {}},
        {"a negative width is no worse than nothing", "abc", -50, -1, {}},
    };
    // The rows are independent of each other, and EXPECT lets the remaining ones run after a
    // failure; the text in what tells which row it was.
    for (const WrapCase& c : cases) {
        EXPECT_EQ(BackLabel::wrapText(c.text, c.width, c.maxLines, fm), c.expected) << c.what;
    }
}

// In a proportional font the first guess (width / width of "o") is moved
// right for narrow characters and left for wide ones.
TEST(WrapText, TheFirstGuessMovesToTheWidestFitInAProportionalFont) {
    // The two assertions below are preconditions. If "i" or "W" were as wide as "o", the first
    // guess would already be right and the test would show nothing about moving it.
    const FontMetrics fm(Font("Dialog", Font::PLAIN, 12));
    ASSERT_LT(fm.charWidth('i'), fm.charWidth('o'));
    ASSERT_GT(fm.charWidth('W'), fm.charWidth('o'));
    // Integer division, so the guess is the number of whole "o" that fit into 100 pixels.
    const int guess = 100 / fm.stringWidth("o");

    // Right: the break stops at the most characters still narrower than 100.
    int narrow = 0;
    while (fm.stringWidth(std::string(std::size_t(narrow + 1), 'i')) < 100) ++narrow;
    // Compared with narrow - 1, the count left after the hyphen has taken its place, so the
    // expected line is longer than the guess even without that character.
    ASSERT_GT(narrow - 1, guess);
    // The run must be longer than one line, otherwise it would come back whole and without a
    // hyphen.
    Lines is = BackLabel::wrapText(std::string(60, 'i'), 100, -1, fm);
    ASSERT_FALSE(is.empty());
    // There is no blank to break at, so one character of the widest fit is given up for the
    // hyphen, as in the fixed font.
    EXPECT_EQ(is[0], std::string(std::size_t(narrow - 1), 'i') + "-");

    // Left: it stops at the most characters no wider than 100.
    int wide = 0;
    while (fm.stringWidth(std::string(std::size_t(wide + 1), 'W')) <= 100) ++wide;
    // Makes sure that the guess is too large and has to move left. The loop above uses <= where
    // the one for "i" uses <: a run of exactly 100 pixels is accepted when coming from the right,
    // but not when coming from the left.
    ASSERT_LT(wide, guess);
    Lines ws = BackLabel::wrapText(std::string(40, 'W'), 100, -1, fm);
    ASSERT_FALSE(ws.empty());
    EXPECT_EQ(ws[0], std::string(std::size_t(wide - 1), 'W') + "-");
    // Checks every line including its hyphen, not just the first, so a wrong start for a later
    // line would show here.
    for (const std::string& line : ws) EXPECT_LE(fm.stringWidth(line), 100) << line;
}

// trimBegin stops once two characters are left, even if the first is still a blank: "  x" becomes
// " x" and four blanks become two. trimEnd stops at one character, so four blanks become one. The
// empty string passes through both unchanged.
TEST(Trim, KeepsTheLastTwoOrTheFirstCharacter) {
    // Both expectations start from the same input: begin is what trimBegin gives, end what trimEnd
    // gives. Neither is applied to the result of the other.
    struct Case {
        std::string in, begin, end;
    };
    const std::vector<Case> cases = {
        {"  x", " x", "  x"},   {"   abc", "abc", "   abc"}, {"abc  ", "abc  ", "abc"},
        {"  ", "  ", " "},      {" ", " ", " "},            {"", "", ""},
        {"    ", "  ", " "},    {" a b ", "a b ", " a b"},  {"ab", "ab", "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackLabel::trimBegin(c.in), c.begin) << "trimBegin of [" << c.in << "]";
        EXPECT_EQ(BackLabel::trimEnd(c.in), c.end) << "trimEnd of [" << c.in << "]";
    }
}

// With a column count the size is columns times lines: 20 x 10 = 200 wide and 2 x 16 = 32 high.
// Without one the whole text is measured as a single run: "abc\ndef" has seven characters counting
// the newline, so 70 by one line of 16.
TEST(PreferredSize, ColumnsOrTheWholeTextUnlessSetFromOutside) {
    BackLabel cols("abc", BackLabel::LEFT | BackLabel::TOP, 20);
    cols.setFont(kFixed);
    cols.setNumLines(2);
    EXPECT_EQ(cols.getPreferredSize(), (Dimension{200, 32}));

    BackLabel text("abc\ndef");  // the newline is measured too, and nothing wraps
    text.setFont(kFixed);
    EXPECT_EQ(text.getPreferredSize(), (Dimension{70, 16}));
    // A size set from outside replaces the computed one in both getters, and a later setText does
    // not bring the computed one back.
    text.setPrefSize(300, 40);
    EXPECT_EQ(text.getPreferredSize(), (Dimension{300, 40}));
    EXPECT_EQ(text.preferredSize(), (Dimension{300, 40}));
    text.setText("a much longer text than before");
    EXPECT_EQ(text.getPreferredSize(), (Dimension{300, 40}));
}

// The bounding box of the pixels of one colour inside area, relative to
// area; empty if there are none.
Rectangle inkBox(const Surface& s, Rectangle area, Color ink) {
    // The start values lie just outside the area on the opposite sides, so the first matching
    // pixel sets all four edges. If right is still -1 after the loops, nothing matched.
    int left = area.width, top = area.height, right = -1, bottom = -1;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) {
            // The colour must match exactly; a pixel of a blended shade does not count as ink.
            if (s.pixel(x, y) != ink.argb()) continue;
            left = std::min(left, x - area.x);
            top = std::min(top, y - area.y);
            right = std::max(right, x - area.x);
            bottom = std::max(bottom, y - area.y);
        }
    }
    if (right < 0) return {};
    // All four edges are inclusive, hence the + 1: a single pixel gives a box of 1 x 1.
    return {left, top, right - left + 1, bottom - top + 1};
}

// what also becomes the name of the test instance through the generator at the end of the suite,
// so it has to be unique and may hold only letters, digits and underscores.
struct AlignCase {
    const char* what;
    std::string text;
    // Passed to setNumLines. It has to cover the lines of the text, since a smaller number would
    // change the height of the block that is being aligned.
    int rows;
    int align;
    int inkLeft;  // the first line's first inked column
    int inkTop;   // the first line's top ink row: the block's top + 2
};

class LabelFace : public HeadlessTest, public ::testing::WithParamInterface<AlignCase> {};

// The odd size makes halving visible: (99 - 48) / 2 is 25 and (61 - 20) / 2 is 20, both cut off.
// Seven lines are 112 high and "abcdefgh" is 80 wide, both more than the label has, and the block
// then starts at 0 instead of at a negative offset. The ink begins one column and two rows inside
// the block, two being the ascent of 12 less the 10 inked rows.
TEST_P(LabelFace, PlacesTheBlockAsAligned) {
    const AlignCase& c = GetParam();
    Frame frame;
    // The frame is as large as the label and the label sits at its origin, so positions on the
    // screen surface are positions in the label.
    frame.reshape(0, 0, 61, 99);
    auto* label = frame.add(std::make_unique<BackLabel>(c.text, c.align));
    label->setFont(kFixed);
    label->setBackground(Color::white);
    label->setForeground(Color::black);
    label->setNumLines(c.rows);
    label->reshape(0, 0, 61, 99);
    frame.show();
    // Painting is carried out by the flush; the pixels must not be read before it.
    tk().flush();
    // The box spans the ink of all lines. Its left and top edges are those of the first line
    // because the lines within each case are equally long.
    Rectangle ink = inkBox(*tk().screenPixels(frame), Rectangle{0, 0, 61, 99}, Color::black);
    EXPECT_EQ(ink.x, c.inkLeft);
    EXPECT_EQ(ink.y, c.inkTop);
}

// The label is 61 x 99; three lines are 48 high, a line "ab" 20 wide.
INSTANTIATE_TEST_SUITE_P(
    Alignments, LabelFace,
    ::testing::Values(
        AlignCase{"Top", "a\nb\nc", 3, BackLabel::LEFT | BackLabel::TOP, 1, 2},
        AlignCase{"VCenterTruncates", "a\nb\nc", 3, BackLabel::LEFT | BackLabel::VCENTER, 1, 25 + 2},
        AlignCase{"Bottom", "a\nb\nc", 3, BackLabel::LEFT | BackLabel::BOTTOM, 1, 51 + 2},
        AlignCase{"BottomWinsOverVCenter", "a\nb\nc", 3, BackLabel::VCENTER | BackLabel::BOTTOM, 1, 51 + 2},
        AlignCase{"TooManyLinesClampBottom", "a\nb\nc\nd\ne\nf\ng", 7, BackLabel::BOTTOM, 1, 2},
        AlignCase{"TooManyLinesClampVCenter", "a\nb\nc\nd\ne\nf\ng", 7, BackLabel::VCENTER, 1, 2},
        AlignCase{"Right", "ab", 1, BackLabel::RIGHT | BackLabel::TOP, 41 + 1, 2},
        AlignCase{"CenterTruncates", "ab", 1, BackLabel::CENTER | BackLabel::TOP, 20 + 1, 2},
        AlignCase{"CenterWinsOverRight", "ab", 1, BackLabel::CENTER | BackLabel::RIGHT, 20 + 1, 2},
        AlignCase{"TooWideStartsAtTheLeftEdge", "abcdefgh", 1, BackLabel::RIGHT, 1, 2}),
    [](const auto& info) { return std::string(info.param.what); });

// A focus and mouse caster standing in for the components that send those
// notifications (text buttons); it forwards what reaches it.
class CasterProbe : public platform::Canvas, public xFocusCaster, public xMouseCaster {
public:
    void addxFocusListener(xFocusListener* l) override { focusSnoops.add(l); }
    void removexFocusListener(xFocusListener* l) override { focusSnoops.remove(l); }
    void addxMouseListener(xMouseListener* l) override { mouseSnoops.add(l); }
    void removexMouseListener(xMouseListener* l) override { mouseSnoops.remove(l); }
    // Turns the four focus and pointer events into listener calls and reports them as handled;
    // every other event is left to the caller. A test that moves the focus or the pointer thus
    // reaches the label through the same listener interfaces as with a real button.
    bool handleEvent(Event& e) override {
        switch (e.id) {
            case Event::GOT_FOCUS: focusSnoops.broadcast([&](xFocusListener* l) { l->focusGained(e); }); return true;
            case Event::LOST_FOCUS: focusSnoops.broadcast([&](xFocusListener* l) { l->focusLost(e); }); return true;
            case Event::MOUSE_ENTER: mouseSnoops.broadcast([&](xMouseListener* l) { l->mouseEntered(e); }); return true;
            case Event::MOUSE_EXIT: mouseSnoops.broadcast([&](xMouseListener* l) { l->mouseExited(e); }); return true;
            default: return false;
        }
    }
    // Public so that the tests can read the number of registrations with size(). The lists hold
    // plain pointers, so a listener has to remove itself before it is destroyed.
    SnoopList<xFocusListener> focusSnoops;
    SnoopList<xMouseListener> mouseSnoops;
};

// A 300 x 100 window: the label along the top, then a focus source (a
// canvas), a pointer source, and a plain component to move the focus to.
struct TipScene {
    Frame frame{"tips"};
    // The frame owns these four components; add hands back a plain pointer, which is valid only as
    // long as the component lives.
    BackLabel* label;
    BackImage* focusSource;
    CasterProbe* pointerSource;
    Probe* elsewhere;

    TipScene() {
        frame.reshape(0, 0, 300, 100);
        label = frame.add(std::make_unique<BackLabel>("own"));
        label->setFont(kFixed);
        label->setBackground(Color::white);
        label->setForeground(Color::black);
        label->reshape(0, 0, 300, 20);
        focusSource = frame.add(std::make_unique<BackImage>(nullptr));
        focusSource->reshape(0, 40, 40, 40);
        pointerSource = frame.add(std::make_unique<CasterProbe>());
        // Covers x 100 to 139 and y 40 to 79. The tests move the pointer to (120, 60) to be on it
        // and to (250, 90) to be off every component of this scene.
        pointerSource->reshape(100, 40, 40, 40);
        elsewhere = frame.add(std::make_unique<Probe>());
        elsewhere->reshape(200, 40, 40, 40);
        frame.show();
        platform::Toolkit::get().flush();
    }

    // The text's ink on the screen: its width tells the texts apart (n
    // characters ink 10n - 2 columns), its colour is checked by the search.
    int inkWidth(Color ink) {
        // Tip and colour changes reach the screen only with the flush, so each measurement does
        // its own. The result is 0 when nothing is drawn in the given colour.
        platform::Toolkit::get().flush();
        return inkBox(*platform::Toolkit::get().screenPixels(frame), Rectangle{0, 0, 300, 20}, ink).width;
    }
};

// The first character inks from column 1 and the last, starting at 10(n - 1), to 8 columns
// further, which makes 10n - 2: 28 for "own". Blanks inside do not matter, but the text must not
// begin or end with one.
int inkOf(const std::string& text) { return int(text.size()) * 10 - 2; }

using Tips = HeadlessTest;

// Tips are addressed by index in the order they were added and are switched by hand here, without
// any focus event. All three texts are equally wide, so it is shownText and the colour that tell
// them apart.
TEST_F(Tips, TheTipSwitchedOnLastIsShownAndTheOneBeforeReturns) {
    TipScene s;
    // Declared after the scene and therefore destroyed before it: the label outlives the sources
    // registered with it.
    BackImage a(nullptr), b(nullptr), c(nullptr);
    s.label->addTipSource(&a, BackLabel::TIP_ON_FOCUS, "tip A", Color::red);
    s.label->addTipSource(&b, BackLabel::TIP_ON_FOCUS, "tip B");
    s.label->addTipSource(&c, BackLabel::TIP_ON_FOCUS, "tip C", Color::blue);
    EXPECT_EQ(s.label->getActiveTips(), 0);
    s.label->tipOn(0);
    s.label->tipOn(1);
    s.label->tipOn(2);
    EXPECT_EQ(s.label->shownText(), "tip C");
    EXPECT_EQ(s.inkWidth(Color::blue), inkOf("tip C"));

    s.label->tipOff(1);  // C closes the gap and stays shown
    // The order of a tip is its place among those that are on, from 1 for the oldest up to
    // getActiveTips() for the one shown. C was third; with B gone it is second, and A keeps 1.
    EXPECT_EQ(s.label->getTip(2).getOrder(), 2);
    EXPECT_EQ(s.label->getTip(0).getOrder(), 1);
    EXPECT_EQ(s.label->getActiveTips(), 2);
    EXPECT_EQ(s.label->shownText(), "tip C");

    s.label->tipOff(2);
    EXPECT_EQ(s.label->shownText(), "tip A");
    EXPECT_EQ(s.inkWidth(Color::red), inkOf("tip A"));

    s.label->tipOff(1);  // already off: nothing changes
    s.label->tipOn(7);   // no such tip
    EXPECT_EQ(s.label->getActiveTips(), 1);
    EXPECT_EQ(s.label->shownText(), "tip A");

    s.label->tipOff(0);
    EXPECT_EQ(s.label->getActiveTips(), 0);
    EXPECT_EQ(s.label->shownText(), "own");
    EXPECT_FALSE(s.label->shownTipColor().has_value());
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("own"));
    // The earlier tip has to be painted over as well, not merely followed by the new text.
    EXPECT_EQ(s.inkWidth(Color::red), 0);

    // A tip without a colour is shown in the foreground colour.
    s.label->tipOn(1);
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("tip B"));
    s.label->tipOff(1);
}

// The focus tip comes on first and the pointer tip second, so the pointer tip covers it. When the
// pointer leaves, the focus tip, which was on all the time, shows again.
TEST_F(Tips, FocusAndPointerOfTheSourcesSwitchTipsOnAndOff) {
    TipScene s;
    s.label->addTipSource(s.focusSource, BackLabel::TIP_ON_FOCUS, "focus", Color::red);
    s.label->addTipSource(s.pointerSource, BackLabel::TIP_ON_LIVE_ENTER, "pointer tip", Color::blue);
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("own"));

    s.focusSource->requestFocus();
    EXPECT_EQ(s.inkWidth(Color::red), inkOf("focus"));
    tk().mouseMove(s.frame, 120, 60);  // onto the pointer source
    EXPECT_EQ(s.inkWidth(Color::blue), inkOf("pointer tip"));
    tk().mouseMove(s.frame, 250, 90);  // off it: the focus tip returns
    EXPECT_EQ(s.inkWidth(Color::red), inkOf("focus"));
    s.elsewhere->requestFocus();
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("own"));
    EXPECT_EQ(s.label->getActiveTips(), 0);

    // Removing a tip that is on turns it off first.
    tk().mouseMove(s.frame, 120, 60);
    EXPECT_EQ(s.label->shownText(), "pointer tip");
    s.label->removeTipSource(s.pointerSource, BackLabel::TIP_ON_LIVE_ENTER);
    EXPECT_EQ(s.label->getActiveTips(), 0);
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("own"));
    // The pointer is still on the source, so it has to leave first for the next move to count as
    // entering.
    tk().mouseMove(s.frame, 250, 90);
    tk().mouseMove(s.frame, 120, 60);
    EXPECT_EQ(s.label->shownText(), "own") << "the label no longer listens";
}

// Live and dead tips of one source share a single mouse registration, which is dropped only when
// the last of either kind is removed. The focus registration is counted separately.
TEST_F(Tips, OneMouseRegistrationServesLiveAndDeadTipsOfASource) {
    TipScene s;
    CasterProbe& p = *s.pointerSource;
    BackLabel& label = *s.label;
    struct Step {
        const char* what;
        std::function<void()> apply;
        // The sizes of the source's two listener lists after the step. The steps build on one
        // another, so their order matters.
        std::size_t mouse, focus;
    };
    const std::vector<Step> steps = {
        {"live", [&] { label.addTipSource(&p, BackLabel::TIP_ON_LIVE_ENTER, "live"); }, 1, 0},
        {"dead beside live", [&] { label.addTipSource(&p, BackLabel::TIP_ON_DEAD_ENTER, "dead"); }, 1, 0},
        {"focus", [&] { label.addTipSource(&p, BackLabel::TIP_ON_FOCUS, "focus"); }, 1, 1},
        {"live removed, dead remains", [&] { label.removeTipSource(&p, BackLabel::TIP_ON_LIVE_ENTER); }, 1, 1},
        {"live removed again: none left", [&] { label.removeTipSource(&p, BackLabel::TIP_ON_LIVE_ENTER); }, 1, 1},
        {"dead removed", [&] { label.removeTipSource(&p, BackLabel::TIP_ON_DEAD_ENTER); }, 0, 1},
        {"dead first", [&] { label.addTipSource(&p, BackLabel::TIP_ON_DEAD_ENTER, "dead"); }, 1, 1},
        {"live beside dead", [&] { label.addTipSource(&p, BackLabel::TIP_ON_LIVE_ENTER, "live"); }, 1, 1},
        {"a second live tip", [&] { label.addTipSource(&p, BackLabel::TIP_ON_LIVE_ENTER, "live 2"); }, 1, 1},
        {"focus removed", [&] { label.removeTipSource(&p, BackLabel::TIP_ON_FOCUS); }, 1, 0},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(p.mouseSnoops.size(), step.mouse) << step.what;
        EXPECT_EQ(p.focusSnoops.size(), step.focus) << step.what;
    }
    // Left over are "dead", "live" and "live 2". The first "live" and "dead" were removed along
    // the way and the indices closed up, so the later "dead" is at 0.
    EXPECT_EQ(label.countTips(), 3);
    EXPECT_EQ(label.getTip(0).getTip(), "dead");

    // A source that offers no registration takes the tip but never triggers it.
    platform::Canvas mute;
    label.addTipSource(&mute, BackLabel::TIP_ON_FOCUS, "never");
    label.addTipSource(&mute, BackLabel::TIP_ON_LIVE_ENTER, "never");
    EXPECT_EQ(label.countTips(), 5);
    label.removeTipSource(&mute, BackLabel::TIP_ON_FOCUS);
    label.removeTipSource(&mute, BackLabel::TIP_ON_LIVE_ENTER);
    EXPECT_EQ(label.countTips(), 3);
    EXPECT_EQ(label.findTip(&mute, BackLabel::TIP_ON_FOCUS), -1);
}

TEST_F(Tips, LabelsAndSourcesMayGoInEitherOrder) {
    TipScene s;
    CasterProbe& p = *s.pointerSource;
    {
        auto doomed = std::make_unique<BackLabel>("doomed");
        doomed->addTipSource(&p, BackLabel::TIP_ON_FOCUS, "f");
        doomed->addTipSource(&p, BackLabel::TIP_ON_LIVE_ENTER, "m");
        doomed->setFocusColor(&p, Color::green);
        // One focus registration for the tip and a separate one for the focus colour, but a single
        // one for the mouse.
        EXPECT_EQ(p.focusSnoops.size(), 2u);
        EXPECT_EQ(p.mouseSnoops.size(), 1u);
    }
    EXPECT_EQ(p.focusSnoops.size(), 0u) << "a label that is gone is never called";
    EXPECT_EQ(p.mouseSnoops.size(), 0u);
    // Raises the events the destroyed label had listened for; a registration left behind would now
    // call into freed memory.
    p.requestFocus();
    tk().mouseMove(s.frame, 120, 60);
    tk().flush();

    // The other way round: the source goes first; the label does not touch it again.
    auto gone = std::make_unique<CasterProbe>();
    s.label->addTipSource(gone.get(), BackLabel::TIP_ON_FOCUS, "f");
    s.label->addTipSource(gone.get(), BackLabel::TIP_ON_LIVE_ENTER, "m");
    s.label->setFocusColor(gone.get(), Color::green);
    gone.reset();
    // Changing the focus component normally means deregistering from the old one, which no longer
    // exists here. The two tips stay in the list although their source is gone.
    s.label->setFocusColor(nullptr, std::nullopt);
    EXPECT_EQ(s.label->countTips(), 2);
    // Takes the label out of the frame and destroys it, so its destructor too runs with a source
    // already gone. s.label must not be used after this.
    s.frame.remove(s.label).reset();
}

TEST_F(Tips, FocusColourFollowsTheChosenComponentAndBeatsTheTipColour) {
    TipScene s;
    s.label->setFocusColor(s.focusSource, Color::green);
    EXPECT_FALSE(s.label->isShowingFocus());
    s.label->addTipSource(s.pointerSource, BackLabel::TIP_ON_LIVE_ENTER, "pointer tip", Color::blue);

    s.focusSource->requestFocus();
    EXPECT_EQ(s.inkWidth(Color::green), inkOf("own"));
    EXPECT_TRUE(s.label->isShowingFocus());
    tk().mouseMove(s.frame, 120, 60);
    // The pointer tip has its own blue, yet the focus colour is used while the component has the
    // focus; only the text comes from the tip.
    EXPECT_EQ(s.inkWidth(Color::green), inkOf("pointer tip")) << "the tip's text in the focus colour";
    tk().mouseMove(s.frame, 250, 90);
    s.elsewhere->requestFocus();
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("own"));

    // Removed while showing: the foreground returns at once and the
    // component's focus no longer matters.
    s.focusSource->requestFocus();
    EXPECT_EQ(s.inkWidth(Color::green), inkOf("own"));
    s.label->removeFocusColor();
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("own"));
    // The focus has to leave and come back to raise a new focus event, since the component already
    // has it.
    s.elsewhere->requestFocus();
    s.focusSource->requestFocus();
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("own"));

    // Moving the colour to another component lets go of the first.
    s.label->setFocusColor(s.pointerSource, Color::green);
    s.label->setFocusColor(s.focusSource, Color::red);
    // Only one component holds the focus colour at a time. Without the deregistration, focus on
    // the first would still colour the label.
    EXPECT_EQ(s.pointerSource->focusSnoops.size(), 0u);
    s.pointerSource->requestFocus();
    EXPECT_EQ(s.inkWidth(Color::black), inkOf("own"));
    s.focusSource->requestFocus();
    EXPECT_EQ(s.inkWidth(Color::red), inkOf("own"));
}

// Counts the faces the label draws.
class CountingLabel : public BackLabel {
public:
    using BackLabel::BackLabel;
    // Counts before handing on to the real painting, so the label behaves as usual.
    void paintComp(platform::Graphics& g) override {
        ++faces;
        BackLabel::paintComp(g);
    }
    int faces = 0;
};

// The label starts with one line, so setNumLines(1) changes nothing. A preferred size matters to
// layout only, and setting no picture where there was none leaves the face as it is.
TEST_F(Tips, SettersRepaintOnlyWhenWhatIsShownChanges) {
    Frame frame;
    frame.reshape(0, 0, 100, 40);
    auto* label = frame.add(std::make_unique<CountingLabel>("text"));
    label->reshape(0, 0, 100, 40);
    frame.show();
    // Gets the first painting out of the way, so that it is not counted for the first step.
    tk().flush();
    struct Step {
        const char* what;
        std::function<void()> apply;
        int faces;  // expected new faces
    };
    const std::vector<Step> steps = {
        {"same number of lines", [&] { label->setNumLines(1); }, 0},
        {"more lines", [&] { label->setNumLines(2); }, 1},
        {"new text", [&] { label->setText("other"); }, 1},
        {"preferred size", [&] { label->setPrefSize(10, 10); }, 0},
        {"background picture", [&] { label->setBackImage(nullptr, nullptr, BackPanel::IMAGE_TILE); }, 0},
    };
    for (const Step& step : steps) {
        int before = label->faces;
        step.apply();
        // Without this flush a repaint would still be pending and be charged to a later step or to
        // none.
        tk().flush();
        EXPECT_EQ(label->faces - before, step.faces) << step.what;
    }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The text button and the input field report their present state, so a tip
// added while its condition already holds shows at once, and the pointer
// over an inactive button switches the dead tip, not the live one.
TEST_F(Tips, ButtonsAndFieldsReportTheirStateToNewTips) {
    TipScene s;
    auto* button = s.frame.add(std::make_unique<TextButton>("Go"));
    button->reshape(150, 40, 40, 40);
    auto* field = s.frame.add(std::make_unique<InputField>(5));
    field->reshape(250, 0, 50, 30);
    tk().flush();

    tk().mouseMove(s.frame, 160, 60);  // the pointer rests on the active button
    // The pointer is already inside, so no further enter event will come; the tip can show only
    // because the button reports its state when the label registers.
    s.label->addTipSource(button, BackLabel::TIP_ON_LIVE_ENTER, "live", Color::blue);
    EXPECT_EQ(s.label->shownText(), "live");
    s.label->addTipSource(button, BackLabel::TIP_ON_DEAD_ENTER, "dead", Color::red);
    EXPECT_EQ(s.label->shownText(), "live") << "an active button does not show its dead tip";

    tk().mouseMove(s.frame, 250, 90);
    EXPECT_EQ(s.label->shownText(), "own");
    // Switched off while the pointer is elsewhere; the next entry then finds an inactive button
    // and brings up the dead tip.
    button->turnOff();
    tk().mouseMove(s.frame, 160, 60);
    EXPECT_EQ(s.label->shownText(), "dead");
    EXPECT_EQ(s.inkWidth(Color::red), inkOf("dead"));
    tk().mouseMove(s.frame, 250, 90);
    EXPECT_EQ(s.label->shownText(), "own");

    field->requestFocus();
    tk().flush();
    // The same for the focus: the field got it before the label began to listen, and the tip shows
    // without another focus event.
    s.label->addTipSource(field, BackLabel::TIP_ON_FOCUS, "type here", Color::blue);
    EXPECT_EQ(s.label->shownText(), "type here");
    // The field still has the focus, so this tip is removed while it is on.
    s.label->removeTipSource(field, BackLabel::TIP_ON_FOCUS);
    s.label->removeTipSource(button, BackLabel::TIP_ON_LIVE_ENTER);
    s.label->removeTipSource(button, BackLabel::TIP_ON_DEAD_ENTER);
}

}  // namespace
}  // namespace korvane
