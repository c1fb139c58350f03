/*
 * Checks the states a LoadImage passes through: size unknown and not loaded at first, then either
 * loaded for good or failed for good. Tests on real files run inside the data folder and poll
 * until the picture settles, while GatedPicture holds back the bytes so that the waiting state can
 * be observed without depending on timing. The last test has two threads poll one picture while it
 * arrives.
 */
#include "korvane/loadimage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "platform/component.h"
#include "platform/image.h"

namespace korvane {
namespace {

// InDataFolder changes into this folder, while GatedPicture builds a full path from it and so
// works from any directory.
const std::string kData = PELORIN_TEST_DATA;

// Polls like the loading window does, with a deadline so a fault fails the
// test instead of hanging it.
template <typename Done>
bool pollUntil(Done done) {
    // A steady clock does not jump when the system time is changed, so the limit really is 20
    // seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the deadline, so one that already holds returns true without
    // sleeping.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Stand-alone names are taken relative to the working directory.
class InDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the change, because the working directory belongs to the whole process and
        // later tests would otherwise start in the wrong place.
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(kData);
    }
    void TearDown() override { std::filesystem::current_path(saved_); }
    std::filesystem::path saved_;
};

// A picture whose bytes arrive only when the test lets them.
struct GatedPicture {
    // Calling set_value() on this lets the bytes through. If the promise is destroyed first, the
    // standard library marks its state ready with an error, so a waiting loader wakes up instead
    // of blocking forever.
    std::promise<void> release;
    std::shared_ptr<platform::Image> image;
    GatedPicture() {
        // The source function holds its own copy of this shared future, so it does not depend on
        // the struct staying alive.
        std::shared_future<void> gate = release.get_future().share();
        image = platform::Image::fromSource("gated", [gate](std::vector<std::uint8_t>& bytes) {
            gate.wait();
            // Opened as binary so that no byte of the picture is translated on the way in.
            std::ifstream in(kData + "/good.jpg", std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return platform::LoadProblem::None;
        });
    }
};

using LoadImageFiles = InDataFolder;

TEST_F(LoadImageFiles, AlreadyCompleteIsLoadedOnTheFirstCall) {
    for (const char* name : {"good.gif", "good.jpg"}) {
        LoadImage picture(name);
        // Waiting on the image itself makes it complete before LoadImage is first asked, so the
        // next line must succeed without polling.
        ASSERT_NE(picture.getImage()->waitUntilDone() & platform::ImageObserver::ALLBITS, 0) << name;
        EXPECT_TRUE(picture.isLoaded(nullptr)) << name;
    }
    platform::Canvas screen;
    LoadImage made(platform::Image::fromSurface(platform::Surface(3, 2)));
    EXPECT_TRUE(made.isLoaded(&screen));
    EXPECT_EQ(made.getSize(), (platform::Dimension{3, 2}));
}

TEST_F(LoadImageFiles, PicturesThatCannotBeReadNeverLoadAndReportFailure) {
    for (const char* name : {"missing.gif", "truncated.gif", "truncated.jpg", "notanimage.gif", "/etc/hostname", ""}) {
        LoadImage picture(name);
        EXPECT_FALSE(picture.isLoaded(nullptr)) << name;
        ASSERT_TRUE(pollUntil([&] { return picture.hasFailed(); })) << name << " must end in failure";
        // A failure is final: asking again must not turn the answer around.
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(picture.isLoaded(nullptr)) << name;
        EXPECT_EQ(picture.getSize(), (platform::Dimension{-1, -1})) << name;
    }
}

TEST_F(LoadImageFiles, NaturalSizeOnceLoaded) {
    struct Case {
        const char* name;
        platform::Dimension size;
    };
    platform::Canvas screen;
    // Names are used as the lesson writes them, a shared folder beside it included.
    for (const Case& c : {Case{"good.gif", {12, 8}}, Case{"good.jpg", {16, 10}}, Case{"../data/good.gif", {12, 8}}}) {
        LoadImage picture(c.name);
        ASSERT_TRUE(pollUntil([&] { return picture.isLoaded(&screen); })) << c.name;
        EXPECT_FALSE(picture.hasFailed());
        EXPECT_EQ(picture.getSize(), c.size) << c.name;
    }
}

TEST(LoadImageStates, SizeUnknownUntilThePictureArrives) {
    GatedPicture gated;
    LoadImage picture(gated.image);
    EXPECT_EQ(picture.getSize(), (platform::Dimension{-1, -1}));
    EXPECT_FALSE(picture.isLoaded(nullptr));
    // Asked twice, since a repeated question while the bytes are held back must not count as
    // loaded or failed.
    EXPECT_FALSE(picture.isLoaded(nullptr));
    EXPECT_FALSE(picture.hasFailed()) << "still loading is not failing";
    gated.release.set_value();
    ASSERT_TRUE(pollUntil([&] { return picture.isLoaded(nullptr); }));
    EXPECT_EQ(picture.getSize(), (platform::Dimension{16, 10}));
    EXPECT_TRUE(picture.isLoaded(nullptr)) << "loaded stays loaded";
}

TEST(LoadImageStates, GetImageIsTheSameObjectEveryTime) {
    auto image = platform::Image::fromSurface(platform::Surface(1, 1));
    LoadImage picture(image);
    EXPECT_EQ(picture.getImage(), image);
    // Asking for the state in between must not swap the image for another one.
    picture.isLoaded(nullptr);
    EXPECT_EQ(picture.getImage(), image);
    EXPECT_EQ(picture.getImage().get(), picture.getImage().get());
}

// The loading thread and the event thread ask at the same time; both must
// see the picture arrive, and once one has seen it loaded it stays loaded.
TEST(LoadImageStates, TwoThreadsAskingAtOnce) {
    // Repeated because the interleaving of the threads differs from run to run.
    for (int round = 0; round < 20; ++round) {
        GatedPicture gated;
        LoadImage picture(gated.image);
        std::atomic<bool> go{false};
        auto asker = [&] {
            while (!go.load()) std::this_thread::yield();
            bool ok = pollUntil([&] { return picture.isLoaded(nullptr); });
            // After the first success, a hundred more answers must also be true; if polling timed
            // out, ok is false and the loop is skipped.
            for (int i = 0; i < 100 && ok; ++i) ok = picture.isLoaded(nullptr);
            return ok && picture.getSize() == platform::Dimension{16, 10};
        };
        // The async policy forces a separate thread; a deferred call would run only inside get(),
        // and the two would never overlap.
        auto first = std::async(std::launch::async, asker);
        auto second = std::async(std::launch::async, asker);
        go = true;
        // Even rounds give the threads a millisecond to ask while the picture is held back; odd
        // rounds release it at once, so that arrival can coincide with the first questions.
        if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gated.release.set_value();
        EXPECT_TRUE(first.get()) << "round " << round;
        EXPECT_TRUE(second.get()) << "round " << round;
    }
}

}  // namespace
}  // namespace korvane
