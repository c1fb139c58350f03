// What a full repaint of a typical screen costs, next to the least a frame
// can cost: one plain copy of the window's pixels.
//
// The screen is the tutor's usual arrangement: a backdrop picture stretched
// over the whole window, painted through the screen's own off-screen buffer,
// and a dozen double-buffered widgets that continue the backdrop behind them
// (each paints the same picture, scaled to the screen's size and shifted by
// its own offset) before drawing their frame or text. The target is a full
// repaint within ten plain copies. Both run at a screen ratio of 1 and of 3
// (a phone's), the argument: at 3 every copy and every stretch moves nine
// times the pixels, and text is rasterised at the larger size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/surface.h"
#include "platform/toolkit.h"
#include "platform/window.h"

namespace {

using namespace platform;

constexpr int kWidth = 450;
constexpr int kHeight = 400;

// CPU time of this thread: unlike the wall clock, it does not count the time
// other processes on a busy build machine take from us.
double threadCpuNanos() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// The backdrop is decoded at 450 x 400 and shrunk once to 300 x 267, so every
// repaint has to stretch it back up instead of taking the unscaled fast path.
std::shared_ptr<Image> makeSourcePicture(std::string& error) {
    auto backdrop = Image::fromFile(PELORIN_DEMO_DIR "/backdrop.jpg");
    if ((backdrop->waitUntilDone() & ImageObserver::ALLBITS) == 0) {
        error = "cannot decode " PELORIN_DEMO_DIR "/backdrop.jpg";
        return nullptr;
    }
    auto small = Image::createOffscreen(300, 267);
    small->getGraphics()->drawImage(backdrop, 0, 0, 300, 267, nullptr);
    // Backgrounds are decoded pictures, which never change; so is this one.
    return Image::fromSurface(Surface(*small->pixels()));
}

// A screen that paints its backdrop through a buffer of its own size.
class BackdropScreen : public Panel {
public:
    explicit BackdropScreen(std::shared_ptr<Image> picture) : picture_(std::move(picture)) {}

    const std::shared_ptr<Image>& picture() const { return picture_; }

    // The buffer covers every pixel, so there is nothing to clear first and
    // nothing beneath it needs painting.
    void update(Graphics& g) override { paint(g); }
    bool isOpaque() const override { return true; }

    void paint(Graphics& g) override {
        int w = getWidth(), h = getHeight();
        if (!buffer_ || buffer_->getWidth() != w || buffer_->getHeight() != h) buffer_ = createImage(w, h);
        if (!buffer_) return;
        buffer_->getGraphics()->drawImage(picture_, 0, 0, w, h, this);
        g.drawImage(buffer_, 0, 0, this);
    }

private:
    std::shared_ptr<Image> picture_;
    std::shared_ptr<Image> buffer_;
};

// A button (a coloured frame) or a label (text) whose background is the part
// of the screen's backdrop behind it.
class BackedWidget : public Canvas {
public:
    enum class Kind { Button, Label };

    BackedWidget(const BackdropScreen* screen, Kind kind, std::string text, Color ink)
        : screen_(screen), kind_(kind), text_(std::move(text)), ink_(ink) {}

    Kind kind() const { return kind_; }
    Color ink() const { return ink_; }
    // Without decoration the widget must be indistinguishable from the screen.
    void setDecorated(bool d) { decorated_ = d; }

    void update(Graphics& g) override { paint(g); }
    bool isOpaque() const override { return true; }

    void paint(Graphics& g) override {
        int w = getWidth(), h = getHeight();
        if (!buffer_ || buffer_->getWidth() != w || buffer_->getHeight() != h) buffer_ = createImage(w, h);
        if (!buffer_) return;
        auto bg = buffer_->getGraphics();
        Point mine = locationInWindow(), its = screen_->locationInWindow();
        bg->drawImage(screen_->picture(), its.x - mine.x, its.y - mine.y, screen_->getWidth(), screen_->getHeight(),
                      this);
        if (decorated_) {
            bg->setColor(ink_);
            if (kind_ == Kind::Button) {
                bg->drawRect(0, 0, w - 1, h - 1);
            } else {
                bg->setFont(getFont());
                FontMetrics fm = bg->getFontMetrics();
                bg->drawString(text_, 4, (h - fm.getHeight()) / 2 + fm.getAscent());
            }
        }
        g.drawImage(buffer_, 0, 0, this);
    }

private:
    const BackdropScreen* screen_;
    Kind kind_;
    std::string text_;
    Color ink_;
    bool decorated_ = true;
    std::shared_ptr<Image> buffer_;
};

// A drill-like screen in a 450 x 400 frame: two labels over two rows of three
// answer buttons, three small buttons and a status label at the bottom.
struct Scene {
    Frame frame{"bench"};
    BackdropScreen* screen;
    std::vector<BackedWidget*> widgets;

    explicit Scene(std::shared_ptr<Image> picture) {
        frame.reshape(0, 0, kWidth, kHeight);
        screen = frame.add(std::make_unique<BackdropScreen>(std::move(picture)));
        screen->reshape(0, 0, kWidth, kHeight);
        const Color brown(96, 64, 32), blue(24, 48, 160);
        addLabel("Vocabulary", Font("Dialog", Font::BOLD, 20), Rectangle{20, 16, 410, 28}, brown);
        addLabel("Which word does this sign write?", Font("Dialog", Font::PLAIN, 14), Rectangle{20, 52, 410, 22}, brown);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) addButton(Rectangle{12 + col * 144, 90 + row * 53, 138, 43}, blue);
        }
        for (int i = 0; i < 3; ++i) addButton(Rectangle{210 + i * 77, 350, 71, 32}, blue);
        addLabel("3 of 20", Font("Dialog", Font::PLAIN, 12), Rectangle{20, 355, 180, 22}, brown);
        frame.show();
        Toolkit::get().flush();
    }

    void addButton(Rectangle r, Color ink) {
        auto* b = screen->add(std::make_unique<BackedWidget>(screen, BackedWidget::Kind::Button, "", ink));
        b->setBounds(r);
        widgets.push_back(b);
    }

    void addLabel(std::string text, Font font, Rectangle r, Color ink) {
        auto* l = screen->add(std::make_unique<BackedWidget>(screen, BackedWidget::Kind::Label, std::move(text), ink));
        l->setFont(font);
        l->setBounds(r);
        widgets.push_back(l);
    }

    void repaintAll() {
        frame.repaint();
        Toolkit::get().flush();
    }
};

std::string describeMismatch(const char* what, int x, int y, std::uint32_t got, std::uint32_t want) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s at (%d, %d): 0x%08X, expected 0x%08X", what, x, y, unsigned(got), unsigned(want));
    return buf;
}

// Checks what reached the screen against the backdrop stretched over the
// whole window, in device pixels at the toolkit's scale (a logical pixel
// covers a square of them); returns a description of the first fault, empty
// if none.
std::string checkScene(Scene& s, const Surface& backdrop) {
    Toolkit& tk = Toolkit::get();
    for (BackedWidget* w : s.widgets) w->setDecorated(false);
    s.repaintAll();
    const Surface* shown = tk.screenPixels(s.frame);
    if (shown == nullptr || shown->width() != backdrop.width() || shown->height() != backdrop.height()) {
        return "the window never reached the screen at its scale";
    }
    // Undecorated, the widgets' backgrounds must join the screen's seamlessly.
    for (int y = 0; y < shown->height(); ++y) {
        for (int x = 0; x < shown->width(); ++x) {
            if (shown->pixel(x, y) != backdrop.pixel(x, y)) {
                return describeMismatch("undecorated widget differs from the backdrop", x, y, shown->pixel(x, y),
                                        backdrop.pixel(x, y));
            }
        }
    }

    for (BackedWidget* w : s.widgets) w->setDecorated(true);
    s.repaintAll();
    shown = tk.screenPixels(s.frame);
    std::vector<Rectangle> areas;
    for (BackedWidget* w : s.widgets) {
        const Rectangle r{w->locationInWindow(), w->size()};
        areas.push_back(shown->deviceRect(r));
        int changed = 0;
        for (int ly = r.y; ly < r.bottom(); ++ly) {
            for (int lx = r.x; lx < r.right(); ++lx) {
                const bool border = lx == r.x || ly == r.y || lx == r.right() - 1 || ly == r.bottom() - 1;
                const Rectangle d = shown->deviceRect(Rectangle{lx, ly, 1, 1});
                for (int y = d.y; y < d.bottom(); ++y) {
                    for (int x = d.x; x < d.right(); ++x) {
                        const std::uint32_t got = shown->pixel(x, y);
                        if (w->kind() == BackedWidget::Kind::Button) {
                            const std::uint32_t want = border ? w->ink().argb() : backdrop.pixel(x, y);
                            if (got != want) return describeMismatch("button pixel", x, y, got, want);
                        }
                        changed += got != backdrop.pixel(x, y);
                    }
                }
            }
        }
        if (changed == 0) return "a widget's decoration did not reach the screen";
    }
    // Nothing spills outside the widgets.
    for (int y = 0; y < shown->height(); ++y) {
        for (int x = 0; x < shown->width(); ++x) {
            const bool inside = std::any_of(areas.begin(), areas.end(), [&](const Rectangle& a) { return a.contains(x, y); });
            if (!inside && shown->pixel(x, y) != backdrop.pixel(x, y)) {
                return describeMismatch("screen pixel", x, y, shown->pixel(x, y), backdrop.pixel(x, y));
            }
        }
    }
    return {};
}

// The backdrop stretched over the whole window at the toolkit's scale, drawn
// straight, as the reference the screen and its widgets must reproduce.
Surface stretchedBackdrop(const std::shared_ptr<Image>& picture) {
    auto img = Image::createOffscreen(kWidth, kHeight, Toolkit::get().scale());
    img->getGraphics()->drawImage(picture, 0, 0, kWidth, kHeight, nullptr);
    return *img->pixels();
}

// One opaque window-sized surface copied into another at the same scale:
// presenting a frame.
class PlainCopy {
public:
    explicit PlainCopy(const Surface& pixels)
        : source_(pixels),
          target_(std::make_shared<Surface>(kWidth, kHeight, pixels.scale(), 0xFF000000u)),
          g_(target_, Point{0, 0}, target_->logicalBounds()) {}

    void once() {
        g_.drawSurface(source_, 0, 0);
        benchmark::DoNotOptimize(target_->data());
        benchmark::ClobberMemory();
    }

    // Median over 31 batches of at least 2 ms each, in nanoseconds per copy:
    // the median shrugs off the odd batch that a context switch lands in.
    double nanosPerCopy() {
        auto batch = [this](int n) {
            double t0 = threadCpuNanos();
            for (int i = 0; i < n; ++i) once();
            return threadCpuNanos() - t0;
        };
        int n = 1;
        while (batch(n) < 2e6) n *= 2;
        std::vector<double> samples;
        for (int i = 0; i < 31; ++i) samples.push_back(batch(n) / n);
        std::nth_element(samples.begin(), samples.begin() + 15, samples.end());
        return samples[15];
    }

private:
    Surface source_;
    std::shared_ptr<Surface> target_;
    Graphics g_;
};

// The toolkit at the benchmark's screen ratio while it runs, back at 1 after.
class ScaleFor {
public:
    explicit ScaleFor(const benchmark::State& state) { Toolkit::get().setScale(double(state.range(0))); }
    ~ScaleFor() { Toolkit::get().setScale(1.0); }
    ScaleFor(const ScaleFor&) = delete;
    ScaleFor& operator=(const ScaleFor&) = delete;
};

void fullRepaint(benchmark::State& state, const std::shared_ptr<Image>& picture) {
    const ScaleFor scale(state);
    Scene scene(picture);
    Surface backdrop = stretchedBackdrop(picture);
    if (std::string fault = checkScene(scene, backdrop); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    PlainCopy copy(backdrop);
    double plainNanos = copy.nanosPerCopy();

    double t0 = threadCpuNanos();
    for (auto _ : state) {
        scene.frame.repaint();
        Toolkit::get().flush();
    }
    double repaintNanos = (threadCpuNanos() - t0) / double(state.iterations());

    // Both sides are this thread's CPU time per operation: the repaint as the
    // mean over the timed loop above, the copy as the median measured just
    // before it.
    state.counters["plain_copy_us"] = plainNanos / 1e3;
    state.counters["ratio_to_plain_copy"] = repaintNanos / plainNanos;
}

// Every picture of the bundled lesson decoded once, from bytes already in
// memory: the decoding part of the desktop's start-up, without the files.
void decodeBundledPictures(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PELORIN_CONTENT_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".gif" && ext != ".jpg") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::int64_t pixels = 0;
    for (auto _ : state) {
        pixels = 0;
        for (const auto& bytes : files) {
            DecodedPicture decoded = decodePicture(bytes.data(), bytes.size());
            if (decoded.pixels) pixels += std::int64_t(decoded.pixels->width()) * decoded.pixels->height();
            benchmark::DoNotOptimize(decoded);
        }
    }
    state.counters["pictures"] = double(files.size());
    state.counters["megapixels"] = double(pixels) / 1e6;
}

void plainCopy(benchmark::State& state, const std::shared_ptr<Image>& picture) {
    const ScaleFor scale(state);
    const Surface backdrop = stretchedBackdrop(picture);
    PlainCopy copy(backdrop);
    for (auto _ : state) copy.once();
    state.SetBytesProcessed(state.iterations() * std::int64_t(backdrop.width()) * backdrop.height() * 4);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Painting happens on the event thread, which is the one that starts the
    // toolkit; the benchmarks run on this same thread.
    if (!platform::Toolkit::start(platform::Toolkit::Display::Headless)) {
        std::fprintf(stderr, "cannot start the headless toolkit\n");
        return 1;
    }
    std::string error;
    std::shared_ptr<platform::Image> picture = makeSourcePicture(error);
    if (!picture) {
        std::fprintf(stderr, "%s\n", error.c_str());
        platform::Toolkit::stop();
        return 1;
    }
    // The argument is the screen ratio.
    benchmark::RegisterBenchmark("BM_FullRepaint", [picture](benchmark::State& s) { fullRepaint(s, picture); })
        ->ArgName("scale")
        ->Arg(1)
        ->Arg(3)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PlainCopy", [picture](benchmark::State& s) { plainCopy(s, picture); })
        ->ArgName("scale")
        ->Arg(1)
        ->Arg(3)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DecodeBundledPictures", decodeBundledPictures)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    picture.reset();
    platform::Toolkit::get().flush();
    platform::Toolkit::stop();
    return 0;
}
