#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/image.h"
#include "tests/platform/headless.h"

namespace platform::testing {
namespace {

const std::string kData = PELORIN_TEST_DATA;

TEST(ImageLoading, StatusBitsForGoodMissingAndBrokenFiles) {
    struct Case {
        std::string file;
        int width, height;  // -1 when the picture must fail
    };
    const Case cases[] = {
        {"good.gif", 12, 8},   {"good.jpg", 16, 10},        {"missing.gif", -1, -1},
        {"truncated.gif", -1, -1}, {"truncated.jpg", -1, -1}, {"notanimage.gif", -1, -1},
    };
    for (const Case& c : cases) {
        auto img = Image::fromFile(kData + "/" + c.file);
        EXPECT_EQ(img->status(), 0) << c.file << ": nothing is read until someone asks";
        int status = img->waitUntilDone();
        if (c.width > 0) {
            EXPECT_EQ(status & ImageObserver::ALLBITS, ImageObserver::ALLBITS) << c.file;
            EXPECT_EQ(status & (ImageObserver::ERROR | ImageObserver::ABORT), 0) << c.file;
            EXPECT_EQ(img->getWidth(), c.width) << c.file;
            EXPECT_EQ(img->getHeight(), c.height) << c.file;
            EXPECT_TRUE(img->prepare(nullptr));
        } else {
            EXPECT_EQ(status & ImageObserver::ALLBITS, 0) << c.file;
            EXPECT_NE(status & ImageObserver::ERROR, 0) << c.file;
            EXPECT_EQ(img->getWidth(), -1) << c.file;
            EXPECT_FALSE(img->prepare(nullptr)) << c.file;
            EXPECT_EQ(img->pixels(), nullptr);
        }
    }
}

TEST(ImageLoading, GifTransparencyAndJpegColours) {
    auto gif = Image::fromFile(kData + "/good.gif");
    ASSERT_NE(gif->waitUntilDone() & ImageObserver::ALLBITS, 0);
    const Surface* g = gif->pixels();
    EXPECT_EQ(g->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(g->pixel(11, 7) >> 24, 0u) << "the right half is transparent";
    EXPECT_TRUE(g->hasAlpha());

    auto jpg = Image::fromFile(kData + "/good.jpg");
    ASSERT_NE(jpg->waitUntilDone() & ImageObserver::ALLBITS, 0);
    Color c = Color::fromArgb(jpg->pixels()->pixel(8, 5));
    EXPECT_LE(c.getRed(), 2);
    EXPECT_LE(c.getGreen(), 2);
    EXPECT_GE(c.getBlue(), 250);  // JPEG cannot hold pure blue exactly
    EXPECT_FALSE(jpg->pixels()->hasAlpha());
}

TEST(ImageLoading, SizeIsUnknownUntilThePictureArrives) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto img = Image::fromSource("slow", [gate](std::vector<std::uint8_t>& bytes) {
        gate.wait();
        std::ifstream in(kData + "/good.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    });
    EXPECT_EQ(img->getWidth(), -1);
    EXPECT_EQ(img->getHeight(), -1);
    EXPECT_FALSE(img->prepare(nullptr));
    EXPECT_EQ(img->check(nullptr) & ImageObserver::ALLBITS, 0);
    release.set_value();
    EXPECT_NE(img->waitUntilDone() & ImageObserver::ALLBITS, 0);
    EXPECT_EQ(img->getWidth(), 16);
    EXPECT_EQ(img->getHeight(), 10);
}

TEST(ImageLoading, ContentNamesStayInTheLessonFolder) {
    // Run from the fixture folder so that relative names find the pictures.
    struct Cwd {
        std::string saved = std::filesystem::current_path();
        explicit Cwd(const std::string& to) { std::filesystem::current_path(to); }
        ~Cwd() { std::filesystem::current_path(saved); }
    } cwd(kData);
    EXPECT_NE(Image::fromContentName("good.gif")->waitUntilDone() & ImageObserver::ALLBITS, 0);
    for (const std::string& name : {kData + "/good.gif", std::string("../data/good.gif"), std::string("")}) {
        int status = Image::fromContentName(name)->waitUntilDone();
        EXPECT_NE(status & ImageObserver::ERROR, 0) << "'" << name << "' must be refused";
    }
}

TEST(ImageLoading, SourceThatFailsOrThrowsEndsWithError) {
    auto failing = Image::fromSource("net", [](std::vector<std::uint8_t>&) { return false; });
    auto throwing = Image::fromSource("net", [](std::vector<std::uint8_t>&) -> bool { throw std::runtime_error("x"); });
    EXPECT_NE(failing->waitUntilDone() & ImageObserver::ERROR, 0);
    EXPECT_NE(throwing->waitUntilDone() & ImageObserver::ERROR, 0);
}

using ImageObservers = HeadlessTest;

TEST_F(ImageObservers, ComponentIsRepaintedOnTheEventThreadWhenItsImageArrives) {
    struct Viewer : Probe {
        std::shared_ptr<Image> img;
        bool drewIt = false;
        std::vector<bool> onEventThread;
        void update(Graphics& g) override {
            Probe::update(g);
            drewIt = g.drawImage(img, 0, 0, this);
        }
        bool imageUpdate(Image& i, int flags, int x, int y, int w, int h) override {
            onEventThread.push_back(Toolkit::isEventThread());
            return Probe::imageUpdate(i, flags, x, y, w, h);
        }
    };
    ProbeFrame f;
    f.reshape(0, 0, 40, 40);
    auto* v = f.add(std::make_unique<Viewer>());
    v->img = Image::fromFile(kData + "/good.gif");
    v->reshape(0, 0, 40, 40);
    f.show();
    tk().flush();
    ASSERT_TRUE(tk().runUntil([&] { return v->drewIt; }, 5000));
    tk().flush();
    ASSERT_FALSE(v->onEventThread.empty());
    for (bool b : v->onEventThread) EXPECT_TRUE(b);
    const Surface* screen = tk().screenPixels(f);
    EXPECT_EQ(screen->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(screen->pixel(11, 0), Color::gray.argb()) << "transparent pixels show what lies beneath";
}

TEST_F(ImageObservers, ObserverDestroyedBeforeTheImageArrivesIsNotCalled) {
    struct Counter : ImageObserver {
        std::shared_ptr<int> calls;
        explicit Counter(std::shared_ptr<int> c) : calls(std::move(c)) {}
        bool imageUpdate(Image&, int, int, int, int, int) override {
            ++*calls;
            return false;
        }
    };
    auto img = Image::fromSource("slow", [](std::vector<std::uint8_t>& bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(kData + "/good.gif", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    });
    auto goneCalls = std::make_shared<int>(0), liveCalls = std::make_shared<int>(0);
    auto gone = std::make_unique<Counter>(goneCalls);
    Counter live(liveCalls);
    img->prepare(gone.get());
    img->prepare(&live);
    gone.reset();
    img->waitUntilDone();
    tk().flush();
    EXPECT_EQ(*liveCalls, 1);
    EXPECT_EQ(*goneCalls, 0);
}

}  // namespace
}  // namespace platform::testing
