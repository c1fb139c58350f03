// What the text button's look evaluation costs on the event thread: most
// pointer and focus events change nothing in the look and must draw nothing;
// the others repaint the button at once. The repaint is measured on a menu
// button: 138 x 43, its face continuing the screen's stretched backdrop, its
// picture stretched over the whole button.
#include <benchmark/benchmark.h>

#include <memory>

#include "korvane/loadimage.h"
#include "korvane/panels.h"
#include "korvane/textbutton.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/surface.h"
#include "platform/toolkit.h"
#include "platform/window.h"

namespace {

using namespace platform;
using korvane::BackPanel;
using korvane::LoadImage;
using korvane::TextButton;

// A decoded-looking picture with some variation, so scaling does real work.
std::shared_ptr<LoadImage> picture(int w, int h, int seed) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) s.setPixel(x, y, Color((x * 7 + seed) & 255, (y * 5) & 255, (x + y + seed) & 255).argb());
    }
    return std::make_shared<LoadImage>(Image::fromSurface(std::move(s)));
}

// A 450 x 400 screen with a stretched backdrop and one menu button on it.
struct MenuScene {
    Frame frame{"bench"};
    BackPanel* screen;
    TextButton* button;
    int presents = 0;

    MenuScene() {
        frame.reshape(0, 0, 450, 400);
        screen = frame.add(std::make_unique<BackPanel>());
        screen->setBounds(Rectangle{0, 0, 450, 400});
        auto backdrop = picture(300, 267, 0);
        screen->setBackImage(backdrop, nullptr, BackPanel::IMAGE_STRETCH);
        button = screen->add(std::make_unique<TextButton>("Vocabulary"));
        button->setBounds(Rectangle{156, 120, 138, 43});
        button->setFont(Font("Dialog", Font::BOLD, 14));
        button->setSpacing(0, 0);
        button->setDepression(0, 0);
        button->setBorderWidth(0);
        button->setDrawFocusRing(TextButton::FOCUS_RING_NONE);
        button->setDrawDefRing(false);
        button->setBackImage(backdrop, screen, BackPanel::IMAGE_STRETCH);
        button->addTextColor(TextButton::STATE_UP, Color(148, 115, 99));
        button->addTextColor(TextButton::STATE_OVER_UP, Color(188, 135, 99));
        button->addImage(TextButton::STATE_UP, picture(69, 21, 40));
        button->addImage(TextButton::STATE_OVER_UP, picture(69, 21, 90));
        button->setImageAlign(TextButton::ALIGN_CENTER | TextButton::ALIGN_STRETCH, Dimension{138, 43});
        frame.show();
        Toolkit::get().flush();
        Toolkit::get().setPresentHook([this](const Window&, const Surface&) { ++presents; });
    }
    ~MenuScene() { Toolkit::get().setPresentHook(nullptr); }

    void send(int id) {
        Event e(button, 0, id, 5, 5, 0, 0);
        button->handleEvent(e);
    }
};

// The look is evaluated again with nothing changed: it must not draw.
void BM_LookEvaluationUnchanged(benchmark::State& state) {
    MenuScene scene;
    for (auto _ : state) scene.button->drawState(true);
    if (scene.presents != 0) state.SkipWithError("an evaluation that changed nothing reached the screen");
}
BENCHMARK(BM_LookEvaluationUnchanged);

// The pointer enters or leaves: the look changes and the button repaints at
// once through its own buffer (backdrop, picture, text), then reaches the screen.
void BM_LookEvaluationRepaint(benchmark::State& state) {
    MenuScene scene;
    bool inside = false;
    for (auto _ : state) {
        inside = !inside;
        scene.send(inside ? Event::MOUSE_ENTER : Event::MOUSE_EXIT);
    }
    if (scene.presents != int(state.iterations())) state.SkipWithError("not every change of look reached the screen");
}
BENCHMARK(BM_LookEvaluationRepaint);

}  // namespace

int main(int argc, char** argv) {
    // The button paints at once only on the event thread: this one.
    if (!Toolkit::start(Toolkit::Display::Headless)) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Toolkit::stop();
    return 0;
}
