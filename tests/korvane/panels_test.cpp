// Background panels and image canvases: buffered painting, backgrounds that
// children continue without a seam, decorations, focus re-broadcast.
#include "korvane/panels.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvane/inputfield.h"
#include "korvane/label.h"
#include "korvane/paintbuffer.h"
#include "korvane/textbutton.h"
#include "tests/platform/headless.h"

namespace korvane {
namespace {

using platform::Color;
using platform::Frame;
using platform::Image;
using platform::ImageObserver;
using platform::Insets;
using platform::Rectangle;
using platform::Surface;
using platform::Toolkit;
using platform::testing::HeadlessTest;
using platform::testing::Probe;
using platform::testing::ProbeFrame;

constexpr Color kMagenta{255, 0, 255};

// A picture whose every pixel tells where it came from: (x, y, 90).
std::shared_ptr<Image> telltale(int w, int h) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) s.setPixel(x, y, Color(x, y, 90).argb());
    }
    return Image::fromSurface(std::move(s));
}

std::shared_ptr<LoadImage> loaded(std::shared_ptr<Image> img) { return std::make_shared<LoadImage>(std::move(img)); }

std::shared_ptr<LoadImage> broken() {
    auto img = Image::fromFile(PELORIN_TEST_DATA "/notanimage.gif");
    img->waitUntilDone();
    return loaded(img);
}

// A screen with insets, as a window with a frame or a bordered panel has.
class InsetPanel : public BackPanel {
public:
    explicit InsetPanel(Insets in) : in_(in) {}
    Insets insets() override { return in_; }

private:
    Insets in_;
};

// The first pixel of area (window coordinates) where the screen differs from expected.
::testing::AssertionResult matches(const Surface& screen, const Surface& expected, Rectangle area) {
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) {
            if (screen.pixel(x, y) != expected.pixel(x, y)) {
                return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") the screen has " << std::hex
                                                     << screen.pixel(x, y) << ", expected " << expected.pixel(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Paints the whole window magenta straight onto the screen, so that only what
// is painted afterwards can hide it.
void smear(Frame& frame) {
    auto g = frame.getGraphics();
    ASSERT_TRUE(g);
    g->setColor(kMagenta);
    g->fillRect(0, 0, frame.getWidth(), frame.getHeight());
}

Rectangle inWindow(const platform::Component* c) { return {c->locationInWindow(), c->size()}; }

// A 400 x 300 screen filling its window, with children that continue its
// background: a canvas and a label on the screen, and a nested panel whose
// own children continue the screen (not the nested panel) as well.
struct ContinuedScreen {
    Frame frame{"screen"};
    BackPanel* screen;
    std::vector<platform::Component*> continuing;  // every component that must look transparent

    ContinuedScreen(std::shared_ptr<LoadImage> pic, int style, Insets screenInsets, Insets nestedInsets,
                    Rectangle canvasAt) {
        frame.reshape(0, 0, 400, 300);
        frame.setBackground(Color::white);
        screen = frame.add(std::make_unique<InsetPanel>(screenInsets));
        screen->reshape(0, 0, 400, 300);
        screen->setBackground(Color(10, 20, 30));
        screen->setBackImage(pic, nullptr, style);

        auto* canvas = screen->add(std::make_unique<BackImage>(nullptr));
        canvas->reshape(canvasAt.x, canvasAt.y, canvasAt.width, canvasAt.height);
        canvas->setBackImage(pic, screen, style);
        auto* label = screen->add(std::make_unique<BackLabel>(""));
        label->reshape(255, 130, 138, 43);
        label->setBackImage(pic, screen, style);
        auto* nested = screen->add(std::make_unique<InsetPanel>(nestedInsets));
        nested->reshape(24, 150, 220, 130);
        nested->setBackImage(pic, screen, style);
        auto* inner = nested->add(std::make_unique<BackLabel>(""));
        inner->reshape(13, 17, 71, 32);
        inner->setBackImage(pic, screen, style);
        // An image set without a style is stretched, like every style but tiling.
        auto* unstyled = nested->add(std::make_unique<BackImage>(nullptr));
        unstyled->reshape(120, 60, 60, 60);
        unstyled->setBackImage(pic, screen, style == BackPanel::IMAGE_TILE ? style : BackPanel::IMAGE_NONE);
        continuing = {canvas, label, nested, inner, unstyled};

        frame.show();
        Toolkit::get().flush();
    }

    // Each continuing component, repainted alone over a smeared screen, must
    // show exactly what the screen would show behind it.
    void expectEachContinues(const Surface& expected) {
        const Surface* shown = Toolkit::get().screenPixels(frame);
        for (platform::Component* c : continuing) {
            smear(frame);
            c->repaint();
            Toolkit::get().flush();
            EXPECT_TRUE(matches(*shown, expected, inWindow(c))) << "component at " << inWindow(c).x << ", " << inWindow(c).y;
        }
    }
};

struct ScreenCase {
    const char* name;
    Insets screen;
    Insets nested;
};

class StretchedBackground : public HeadlessTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(StretchedBackground, FillsTheInnerAreaAndChildrenContinueItWithoutASeam) {
    const ScreenCase& c = GetParam();
    auto pic = telltale(100, 60);
    ContinuedScreen s(loaded(pic), BackPanel::IMAGE_STRETCH, c.screen, c.nested, Rectangle{50, 40, 120, 80});

    // The picture scaled to the screen's inner area; the margins keep the
    // screen's background colour.
    auto expected = std::make_shared<Surface>(400, 300, Color(10, 20, 30).argb());
    platform::Graphics g(expected, {0, 0}, expected->bounds());
    g.drawImage(pic, c.screen.left, c.screen.top, 400 - c.screen.left - c.screen.right,
                300 - c.screen.top - c.screen.bottom, nullptr);

    const Surface* shown = tk().screenPixels(s.frame);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(matches(*shown, *expected, expected->bounds()));
    s.expectEachContinues(*expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, StretchedBackground,
                         ::testing::Values(ScreenCase{"WithoutInsets", {}, {}},
                                           ScreenCase{"WithInsets", {12, 20, 8, 16}, {5, 7, 9, 11}}),
                         [](const auto& info) { return std::string(info.param.name); });

class TiledBackground : public HeadlessTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(TiledBackground, ChildrenLineUpWithTheScreensTileGrid) {
    const ScreenCase& c = GetParam();
    auto pic = telltale(64, 64);
    // The canvas at (100, 10) of a screen without insets has phase (36, 10):
    // its first tile of every row starts at x = -36, its first row at y = -10.
    ContinuedScreen s(loaded(pic), BackPanel::IMAGE_TILE, c.screen, {}, Rectangle{100, 10, 150, 100});

    // Tiles start at the inner top-left corner and run on past the inner area
    // to the screen's edges; the top and left margins keep the colour.
    Surface expected(400, 300, Color(10, 20, 30).argb());
    for (int y = c.screen.top; y < 300; ++y) {
        for (int x = c.screen.left; x < 400; ++x) {
            expected.setPixel(x, y, Color((x - c.screen.left) % 64, (y - c.screen.top) % 64, 90).argb());
        }
    }

    const Surface* shown = tk().screenPixels(s.frame);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(matches(*shown, expected, expected.bounds()));
    if (c.screen == Insets{}) {
        EXPECT_EQ(shown->pixel(100, 10), Color(36, 10, 90).argb());
    }
    s.expectEachContinues(expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, TiledBackground,
                         ::testing::Values(ScreenCase{"WithoutInsets", {}, {}},
                                           ScreenCase{"WithInsets", {8, 20, 6, 16}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

using Panels = HeadlessTest;

// Counts the faces drawn and remembers the size of the buffer drawn into.
class CountingPanel : public BackPanel {
public:
    void paintComp(platform::Graphics& g) override {
        ++faces;
        bufferArea = g.getClipRect();
        BackPanel::paintComp(g);
    }
    int faces = 0;
    Rectangle bufferArea;
};

TEST_F(Panels, BufferFollowsTheSizeAndZeroSizePaintsNothing) {
    Frame frame;
    frame.reshape(0, 0, 100, 80);
    frame.setBackground(Color::white);
    auto* panel = frame.add(std::make_unique<CountingPanel>());
    panel->setBackground(Color(200, 100, 0));
    panel->reshape(0, 0, 40, 30);
    frame.show();
    tk().flush();
    ASSERT_EQ(panel->faces, 1);
    EXPECT_EQ(panel->bufferArea, (Rectangle{0, 0, 40, 30}));

    // Not showing, zero width, zero height: no face, no buffer, nothing drawn.
    auto probe = std::make_shared<Surface>(100, 80, kMagenta.argb());
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Step> nothing = {
        {"hidden", [&] { panel->hide(); }},
        {"zero width", [&] { panel->show(); panel->reshape(0, 0, 0, 30); }},
        {"zero height", [&] { panel->reshape(0, 0, 40, 0); }},
        {"zero size", [&] { panel->reshape(0, 0, 0, 0); }},
    };
    for (const Step& step : nothing) {
        step.apply();
        platform::Graphics g(probe, {0, 0}, probe->bounds());
        panel->paint(g);
        EXPECT_EQ(panel->faces, 1) << step.what;
        EXPECT_EQ(probe->pixel(0, 0), kMagenta.argb()) << step.what;
    }

    // Growing again makes a fresh buffer of the new size, which covers the
    // whole panel.
    panel->reshape(0, 0, 60, 50);
    tk().flush();
    EXPECT_EQ(panel->bufferArea, (Rectangle{0, 0, 60, 50}));
    EXPECT_EQ(tk().screenPixels(frame)->pixel(59, 49), Color(200, 100, 0).argb());
    EXPECT_EQ(tk().screenPixels(frame)->pixel(60, 50), Color::white.argb());
}

// Sets the buffer budget for one test and puts the old one back.
struct BudgetForTest {
    explicit BudgetForTest(std::size_t bytes) { PaintBuffer::setBudget(bytes); }
    ~BudgetForTest() { PaintBuffer::setBudget(old); }
    std::size_t old = PaintBuffer::budget();
};

// A screen with one of each buffered component over a picture background,
// shown and painted; returns what the screen shows.
Surface paintedScene(Frame& frame) {
    frame.reshape(0, 0, 240, 120);
    auto* screen = frame.add(std::make_unique<BackPanel>());
    screen->reshape(0, 0, 240, 120);
    auto back = loaded(telltale(60, 30));
    screen->setBackImage(back, nullptr, BackPanel::IMAGE_STRETCH);
    Surface dot(2, 2, 0x00000000u);
    dot.setPixel(0, 0, Color::red.argb());
    dot.setHasAlpha(true);
    auto* canvas = screen->add(std::make_unique<BackImage>(loaded(Image::fromSurface(std::move(dot)))));
    canvas->reshape(10, 10, 40, 40);
    canvas->setBackImage(back, screen, BackPanel::IMAGE_STRETCH);
    auto* label = screen->add(std::make_unique<BackLabel>("Words wrap over the background"));
    label->reshape(60, 10, 80, 50);
    label->setBackImage(back, screen, BackPanel::IMAGE_STRETCH);
    auto* button = screen->add(std::make_unique<TextButton>("Skip"));
    button->reshape(150, 10, 70, 30);
    auto* field = screen->add(std::make_unique<InputField>(10));
    field->setText("ankh");
    field->reshape(10, 70, 120, 28);
    frame.show();
    Toolkit::get().flush();
    const Surface* shown = Toolkit::get().screenPixels(frame);
    return shown != nullptr ? *shown : Surface(1, 1);
}

TEST_F(Panels, PastTheBufferBudgetComponentsPaintTheSameWithoutKeepingABuffer) {
    const std::size_t before = PaintBuffer::keptBytes();
    Surface withBuffers(1, 1);
    {
        Frame frame;
        withBuffers = paintedScene(frame);
        EXPECT_GT(PaintBuffer::keptBytes(), before);
    }
    EXPECT_EQ(PaintBuffer::keptBytes(), before) << "a component gives its buffer's bytes back when it goes";

    BudgetForTest none(0);
    Frame frame;
    const Surface scratch = paintedScene(frame);
    EXPECT_EQ(PaintBuffer::keptBytes(), before);
    ASSERT_EQ(scratch.width(), withBuffers.width());
    EXPECT_TRUE(matches(scratch, withBuffers, Rectangle{0, 0, 240, 120}));

    // A partial repaint (a caret blink, a repaint of part of the screen)
    // leaves the rest as it was.
    frame.getComponent(0)->repaint(100, 50, 30, 30);
    tk().flush();
    EXPECT_TRUE(matches(*tk().screenPixels(frame), withBuffers, Rectangle{0, 0, 240, 120}));
}

TEST_F(Panels, DecorationsAreDrawnOverTheBackgroundInListOrderAndRemovedOneAtATime) {
    Frame frame;
    frame.reshape(0, 0, 200, 100);
    auto* panel = frame.add(std::make_unique<BackPanel>());
    panel->reshape(0, 0, 200, 100);
    const Color face(30, 60, 90);
    panel->setBackground(face);
    auto groove = std::make_shared<Decoration>(Decoration::ETCHED_HORZ_LINE, "10 40 -10");
    panel->addDecoration(groove);
    panel->addDecoration(groove);
    frame.show();
    tk().flush();

    const Surface* shown = tk().screenPixels(frame);
    const Rectangle r = groove->getPosition(panel->insets(), panel->size());
    ASSERT_GT(r.width, 2);
    auto grooveShown = [&] {
        return shown->pixel(r.x, r.y) == Color(128, 128, 128).argb() &&
               shown->pixel(r.right() - 1, r.y) == Color(128, 128, 128).argb() &&
               shown->pixel(r.x, r.y + 1) == Color::white.argb();
    };
    EXPECT_TRUE(grooveShown());
    EXPECT_EQ(shown->pixel(r.x, r.y + 2), face.argb()) << "the rest of the panel is its background colour";
    EXPECT_EQ(shown->pixel(0, 0), face.argb());
    EXPECT_EQ(shown->pixel(199, 99), face.argb());

    // Added twice, so one removal leaves one entry that still draws.
    panel->removeDecoration(groove.get());
    panel->repaint();
    tk().flush();
    EXPECT_TRUE(grooveShown());
    panel->removeDecoration(groove.get());
    panel->removeDecoration(groove.get());  // no longer there: nothing happens
    panel->repaint();
    tk().flush();
    EXPECT_EQ(shown->pixel(r.x, r.y), face.argb());

    // Over a picture, the decoration still comes last.
    panel->setBackImage(loaded(telltale(20, 20)), nullptr, BackPanel::IMAGE_TILE);
    panel->addDecoration(groove);
    panel->repaint();
    tk().flush();
    EXPECT_TRUE(grooveShown());
    EXPECT_EQ(shown->pixel(r.x, r.y + 2), Color(r.x % 20, (r.y + 2) % 20, 90).argb());
}

TEST_F(Panels, PicturesThatFailOrAreMissingLeaveTheBackgroundColour) {
    Frame frame;
    frame.reshape(0, 0, 120, 60);
    auto* panel = frame.add(std::make_unique<BackPanel>());
    panel->reshape(0, 0, 120, 60);
    panel->setBackground(Color(0, 90, 0));
    panel->setBackImage(broken(), nullptr, BackPanel::IMAGE_TILE);
    auto* canvas = panel->add(std::make_unique<BackImage>(broken()));
    canvas->reshape(60, 0, 60, 60);
    canvas->setBackground(Color(90, 0, 0));
    canvas->setBackImage(broken(), panel, BackPanel::IMAGE_STRETCH);
    frame.show();
    tk().flush();
    const Surface* shown = tk().screenPixels(frame);
    EXPECT_EQ(shown->pixel(10, 10), Color(0, 90, 0).argb());
    EXPECT_EQ(shown->pixel(119, 59), Color(90, 0, 0).argb());

    // Called directly with a picture of unknown size, the shared routines
    // draw nothing (tiling would otherwise never end its rows).
    auto probe = std::make_shared<Surface>(30, 30, kMagenta.argb());
    platform::Graphics g(probe, {0, 0}, probe->bounds());
    auto badPicture = broken();
    Image* bad = badPicture->getImage().get();
    BackPanel::tilePaint(g, bad, canvas, {}, panel);
    BackPanel::tilePaint(g, bad, canvas, {}, nullptr);
    BackPanel::stretchPaint(g, bad, canvas, {}, panel);
    BackPanel::backPaint(g, nullptr, canvas, {}, nullptr, BackPanel::IMAGE_TILE);
    EXPECT_EQ(probe->pixel(0, 0), kMagenta.argb());
    EXPECT_EQ(probe->pixel(29, 29), kMagenta.argb());
}

TEST_F(Panels, CanvasShowsItsPictureScaledOverTheContinuedBackground) {
    Frame frame;
    frame.reshape(0, 0, 200, 100);
    auto* screen = frame.add(std::make_unique<BackPanel>());
    screen->reshape(0, 0, 200, 100);
    auto back = telltale(50, 25);
    screen->setBackImage(loaded(back), nullptr, BackPanel::IMAGE_STRETCH);

    // 2 x 2 picture: opaque red top-left, the rest transparent.
    Surface dot(2, 2, 0x00000000u);
    dot.setPixel(0, 0, Color::red.argb());
    dot.setHasAlpha(true);
    auto* canvas = screen->add(std::make_unique<BackImage>(loaded(Image::fromSurface(std::move(dot)))));
    canvas->reshape(60, 20, 40, 40);
    canvas->setBackImage(loaded(back), screen, BackPanel::IMAGE_STRETCH);
    EXPECT_EQ(canvas->getPreferredSize(), (platform::Dimension{10, 10})) << "the picture's size plays no part";
    EXPECT_EQ(canvas->preferredSize(), (platform::Dimension{10, 10}));
    canvas->setPrefSize(33, 44);
    EXPECT_EQ(canvas->getPreferredSize(), (platform::Dimension{33, 44}));
    frame.show();
    tk().flush();

    const Surface* shown = tk().screenPixels(frame);
    auto behind = [&](int x, int y) { return Color(x * 50 / 200, y * 25 / 100, 90).argb(); };
    EXPECT_EQ(shown->pixel(60, 20), Color::red.argb());
    EXPECT_EQ(shown->pixel(79, 39), Color::red.argb());
    EXPECT_EQ(shown->pixel(80, 20), behind(80, 20));
    EXPECT_EQ(shown->pixel(99, 59), behind(99, 59));
    EXPECT_EQ(shown->pixel(60, 40), behind(60, 40));

    // A new picture is shown at once; none leaves the background alone.
    canvas->setImage(loaded(telltale(4, 4)));
    tk().flush();
    EXPECT_EQ(shown->pixel(99, 59), Color(3, 3, 90).argb());
    canvas->setImage(nullptr);
    tk().flush();
    EXPECT_EQ(shown->pixel(60, 20), behind(60, 20));
}

TEST_F(Panels, PictureThatArrivesLaterIsShownByTheNextRepaint) {
    Frame frame;
    frame.reshape(0, 0, 24, 16);
    frame.setBackground(Color(0, 0, 120));
    // 12 x 8: red on the left half, transparent on the right.
    auto gif = loaded(Image::fromFile(PELORIN_TEST_DATA "/good.gif"));
    auto* canvas = frame.add(std::make_unique<BackImage>(gif));
    canvas->reshape(0, 0, 24, 16);
    frame.show();
    tk().flush();  // starts the loading
    ASSERT_TRUE(tk().runUntil([&] { return (gif->getImage()->status() & ImageObserver::ALLBITS) != 0; }, 5000));
    tk().flush();  // the picture's arrival asks for a repaint
    const Surface* shown = tk().screenPixels(frame);
    EXPECT_EQ(shown->pixel(2, 2), Color::red.argb());
    EXPECT_EQ(shown->pixel(20, 12), Color(0, 0, 120).argb());
}

// Records the focus notifications it hears.
struct FocusLog : xFocusListener {
    std::string name;
    std::vector<std::string>* log;
    std::vector<platform::Component*> targets;
    FocusLog(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void focusGained(Event& e) override {
        log->push_back(name + "+");
        targets.push_back(e.target);
    }
    void focusLost(Event& e) override {
        log->push_back(name + "-");
        targets.push_back(e.target);
    }
};

struct FocusCase {
    const char* name;
    std::function<std::unique_ptr<platform::Component>()> make;
};

class FocusRebroadcast : public HeadlessTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusRebroadcast, FocusGoesToTheListenersAndEverythingElseToTheParent) {
    ProbeFrame frame;
    frame.reshape(0, 0, 100, 50);
    auto made = GetParam().make();
    platform::Component* comp = frame.add(std::move(made));
    comp->reshape(0, 0, 50, 50);
    auto* caster = dynamic_cast<xFocusCaster*>(comp);
    ASSERT_NE(caster, nullptr);
    auto* elsewhere = frame.add(std::make_unique<Probe>());
    elsewhere->reshape(50, 0, 50, 50);
    frame.show();
    tk().flush();
    frame.log.clear();
    auto reachedFrame = [&](int id) {
        for (const Event& e : frame.log) {
            if (e.id == id && e.target == comp) return true;
        }
        return false;
    };

    // Focus events are handled even with no listener: the frame never sees them.
    comp->requestFocus();
    tk().flush();
    elsewhere->requestFocus();
    tk().flush();
    EXPECT_FALSE(reachedFrame(Event::GOT_FOCUS));
    EXPECT_FALSE(reachedFrame(Event::LOST_FOCUS));

    std::vector<std::string> log;
    FocusLog a("a", &log), b("b", &log), stranger("x", &log);
    caster->addxFocusListener(&a);
    caster->addxFocusListener(&b);
    caster->addxFocusListener(&a);
    caster->removexFocusListener(&stranger);
    comp->requestFocus();
    tk().flush();
    elsewhere->requestFocus();
    tk().flush();
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "b+", "a+", "a-", "b-", "a-"}));
    for (platform::Component* t : a.targets) EXPECT_EQ(t, comp) << "the very event received is passed on";

    log.clear();
    caster->removexFocusListener(&a);  // the first registration only
    comp->requestFocus();
    tk().flush();
    EXPECT_EQ(log, (std::vector<std::string>{"b+", "a+"}));

    // Anything else is not handled, so it climbs to the parent.
    tk().mousePress(frame, 10, 10);
    tk().mouseRelease(frame, 10, 10);
    EXPECT_TRUE(reachedFrame(Event::MOUSE_DOWN));
    EXPECT_TRUE(reachedFrame(Event::MOUSE_UP));
    Event click(comp, 0, Event::MOUSE_DOWN, 1, 1, 0, 0);
    EXPECT_FALSE(comp->handleEvent(click));
    Event focus(comp, Event::GOT_FOCUS, comp);
    caster->removexFocusListener(&a);
    caster->removexFocusListener(&b);
    EXPECT_TRUE(comp->handleEvent(focus));
}

INSTANTIATE_TEST_SUITE_P(
    Components, FocusRebroadcast,
    ::testing::Values(FocusCase{"BackPanel", [] { return std::unique_ptr<platform::Component>(new BackPanel()); }},
                      FocusCase{"BackImage", [] { return std::unique_ptr<platform::Component>(new BackImage(nullptr)); }},
                      FocusCase{"BackLabel", [] { return std::unique_ptr<platform::Component>(new BackLabel("x")); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
