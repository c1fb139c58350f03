// What the toolkit's transparent-looking children cost.
//
// A screen is a BackPanel with a picture stretched over it; its children
// (labels and image canvases) continue that picture behind them by painting
// it again, shifted. The picture is scaled to the screen's size once and
// kept, so a child should only pay for copying the part it covers: its cost
// must grow with its own area, not with the screen's.
//
// BM_ScreenRepaint: a full repaint of a drill-like 450 x 400 screen with
// twelve children. BM_ChildRepaint/w/h: one child of the same screen
// repainted alone, for areas A, 4A and 16A; the per-pixel counter stays
// about the same when the cost follows the child's area.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "korvane/label.h"
#include "korvane/loadimage.h"
#include "korvane/panels.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/toolkit.h"
#include "platform/window.h"

namespace {

using korvane::BackImage;
using korvane::BackLabel;
using korvane::BackPanel;
using korvane::LoadImage;
using platform::Color;
using platform::Font;
using platform::Frame;
using platform::Image;
using platform::ImageObserver;
using platform::Rectangle;
using platform::Surface;
using platform::Toolkit;

constexpr int kWidth = 450;
constexpr int kHeight = 400;

struct Pictures {
    std::shared_ptr<LoadImage> backdrop;  // smaller than the screen, so it has to be stretched
    std::shared_ptr<LoadImage> glyph;
};

std::shared_ptr<Image> decoded(const std::string& path, std::string& error) {
    auto img = Image::fromFile(path);
    if ((img->waitUntilDone() & ImageObserver::ALLBITS) == 0) {
        error = "cannot decode " + path;
        return nullptr;
    }
    return img;
}

bool loadPictures(Pictures& p, std::string& error) {
    auto backdrop = decoded(PELORIN_DEMO_DIR "/backdrop.jpg", error);
    auto glyph = decoded(PELORIN_DEMO_DIR "/ankh.gif", error);
    if (!backdrop || !glyph) return false;
    auto small = Image::createOffscreen(300, 267);
    small->getGraphics()->drawImage(backdrop, 0, 0, 300, 267, nullptr);
    p.backdrop = std::make_shared<LoadImage>(Image::fromSurface(Surface(*small->pixels())));
    p.glyph = std::make_shared<LoadImage>(glyph);
    return true;
}

// The backdrop stretched over the whole screen, drawn directly: what every
// child without text or picture must reproduce exactly.
Surface reference(const Pictures& p) {
    auto img = Image::createOffscreen(kWidth, kHeight);
    img->getGraphics()->drawImage(p.backdrop->getImage(), 0, 0, kWidth, kHeight, nullptr);
    return *img->pixels();
}

struct Screen {
    Frame frame{"bench"};
    BackPanel* screen;
    const Pictures& pictures;
    std::vector<BackLabel*> labels;
    std::vector<std::string> texts;
    std::vector<BackImage*> images;

    explicit Screen(const Pictures& p) : pictures(p) {
        frame.reshape(0, 0, kWidth, kHeight);
        screen = frame.add(std::make_unique<BackPanel>());
        screen->reshape(0, 0, kWidth, kHeight);
        screen->setBackImage(p.backdrop, nullptr, BackPanel::IMAGE_STRETCH);
    }

    BackLabel* label(const std::string& text, Rectangle r, Font font, int align) {
        auto* l = screen->add(std::make_unique<BackLabel>(text, align));
        l->setFont(font);
        l->setForeground(Color(96, 64, 32));
        l->setBackImage(pictures.backdrop, screen, BackPanel::IMAGE_STRETCH);
        l->setBounds(r);
        labels.push_back(l);
        texts.push_back(text);
        return l;
    }

    BackImage* image(Rectangle r) {
        auto* i = screen->add(std::make_unique<BackImage>(pictures.glyph));
        i->setBackImage(pictures.backdrop, screen, BackPanel::IMAGE_STRETCH);
        i->setBounds(r);
        images.push_back(i);
        return i;
    }

    void show() {
        frame.show();
        Toolkit::get().flush();
    }

    void repaintAll() {
        frame.repaint();
        Toolkit::get().flush();
    }

    // With no text and no pictures the children must vanish into the screen;
    // returns the first difference, empty if none.
    std::string checkSeamless(const Surface& expected) {
        for (BackLabel* l : labels) l->setText("");
        for (BackImage* i : images) i->setImage(nullptr);
        repaintAll();
        std::string fault;
        const Surface* shown = Toolkit::get().screenPixels(frame);
        for (int y = 0; y < kHeight && fault.empty() && shown != nullptr; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (shown->pixel(x, y) != expected.pixel(x, y)) {
                    fault = "a child is not seamless at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                    break;
                }
            }
        }
        if (shown == nullptr) fault = "the window never reached the screen";
        for (std::size_t k = 0; k < labels.size(); ++k) labels[k]->setText(texts[k]);
        for (BackImage* i : images) i->setImage(pictures.glyph);
        repaintAll();
        return fault;
    }
};

// Two heading labels, six answer areas (three labels, three glyph canvases),
// three small buttons' worth of labels and a status label: twelve children.
void screenRepaint(benchmark::State& state, const Pictures& p) {
    Screen s(p);
    const Font heading("Dialog", Font::BOLD, 20), body("Dialog", Font::PLAIN, 14), small("Dialog", Font::PLAIN, 12);
    s.label("Vocabulary", Rectangle{20, 16, 410, 28}, heading, BackLabel::CENTER | BackLabel::TOP);
    s.label("Which word does this sign write?", Rectangle{20, 52, 410, 22}, body, BackLabel::LEFT | BackLabel::TOP);
    const char* answers[] = {"life", "water", "house"};
    for (int col = 0; col < 3; ++col) {
        s.label(answers[col], Rectangle{12 + col * 144, 90, 138, 43}, body, BackLabel::CENTER | BackLabel::VCENTER);
        s.image(Rectangle{12 + col * 144, 143, 138, 43});
    }
    const char* buttons[] = {"Hint", "Skip", "Exit"};
    for (int i = 0; i < 3; ++i) {
        s.label(buttons[i], Rectangle{210 + i * 77, 350, 71, 32}, small, BackLabel::CENTER | BackLabel::VCENTER);
    }
    s.label("3 of 20", Rectangle{20, 355, 180, 22}, small, BackLabel::LEFT | BackLabel::VCENTER);
    s.show();
    if (std::string fault = s.checkSeamless(reference(p)); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    for (auto _ : state) s.repaintAll();
    state.counters["children"] = double(s.labels.size() + s.images.size());
}

// One child of the given size repainted alone on a full screen.
void childRepaint(benchmark::State& state, const Pictures& p) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Screen s(p);
    BackLabel* child = s.label("", Rectangle{(kWidth - w) / 2, (kHeight - h) / 2, w, h}, Font(), BackLabel::LEFT);
    s.show();
    if (std::string fault = s.checkSeamless(reference(p)); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    for (auto _ : state) {
        child->repaint();
        Toolkit::get().flush();
    }
    // Time per child pixel: flat across sizes when the cost follows the child's area.
    state.counters["per_child_px"] = benchmark::Counter(double(w) * h, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
    state.counters["child_px"] = double(w) * h;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Painting happens on the event thread, the one that starts the toolkit;
    // the benchmarks run on it too.
    if (!Toolkit::start(Toolkit::Display::Headless)) {
        std::fprintf(stderr, "cannot start the headless toolkit\n");
        return 1;
    }
    auto pictures = std::make_shared<Pictures>();
    std::string error;
    if (!loadPictures(*pictures, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        Toolkit::stop();
        return 1;
    }
    benchmark::RegisterBenchmark("BM_ScreenRepaint", [pictures](benchmark::State& s) { screenRepaint(s, *pictures); })
        ->Unit(benchmark::kMicrosecond);
    // Areas A (a small button), 4A and 16A.
    benchmark::RegisterBenchmark("BM_ChildRepaint", [pictures](benchmark::State& s) { childRepaint(s, *pictures); })
        ->Args({71, 32})
        ->Args({142, 64})
        ->Args({284, 128})
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pictures.reset();
    Toolkit::get().flush();
    Toolkit::stop();
    return 0;
}
