#include "platform/picture_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace platform::testing {
namespace {

const std::string kData = PELORIN_TEST_DATA;

// What a loaded picture came to: its status, size, reason for failing and
// colours, for comparing a load helped by PicturesAhead with one without.
struct Outcome {
    int status = 0;
    int width = -1, height = -1;
    LoadProblem problem = LoadProblem::None;
    std::vector<std::uint32_t> colours;
    bool hasAlpha = false;

    bool operator==(const Outcome&) const = default;
};

Outcome loadAlone(const std::string& name) {
    auto image = Image::fromContentName(name);
    image->loadOnThisThread();
    Outcome o{image->status(), image->getWidth(), image->getHeight(), image->problem(), {}, false};
    if (const std::shared_ptr<const Surface> s = image->pixels()) {
        o.colours.assign(s->data(), s->data() + std::size_t(s->width()) * std::size_t(s->height()));
        o.hasAlpha = s->hasAlpha();
    }
    return o;
}

// A lesson's list: pictures of both kinds, interlaced and transparent ones,
// a name listed twice, a missing file, damaged and refused files, a folder.
std::vector<std::string> lessonList() {
    std::vector<std::string> names;
    for (int round = 0; round < 6; ++round) {
        for (const char* file : {"good.gif", "interlaced.gif", "good.jpg", "missing.gif", "truncated.gif",
                                 "notanimage.gif", "progressive.jpg", "animated.gif", "good.gif"}) {
            names.push_back(kData + "/" + file);
        }
    }
    names.push_back(kData);  // a folder, not a picture
    names.push_back("");
    return names;
}

// However the reader goes through the list (in order as the loading window
// does, skipping names, going back, asking for names not in it), each
// picture comes out exactly as it does without the help.
TEST(PicturesAhead, EveryPictureLoadsAsItWouldAlone) {
    const std::vector<std::string> names = lessonList();
    std::vector<Outcome> expected;
    for (const std::string& name : names) expected.push_back(loadAlone(name));

    struct Order {
        const char* label;
        std::vector<std::size_t> indices;
    };
    std::vector<Order> orders{{"in order", {}}, {"every third", {}}, {"backwards", {}}};
    for (std::size_t i = 0; i < names.size(); ++i) orders[0].indices.push_back(i);
    for (std::size_t i = 0; i < names.size(); i += 3) orders[1].indices.push_back(i);
    for (std::size_t i = names.size(); i-- > 0;) orders[2].indices.push_back(i);

    for (const Order& order : orders) {
        SCOPED_TRACE(order.label);
        PicturesAhead ahead(names);
        for (std::size_t i : order.indices) {
            // Some time for the thread to get ahead now and then.
            if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(loadAlone(names[i]), expected[i]) << names[i] << " at " << i;
        }
        EXPECT_EQ(loadAlone(kData + "/grey.jpg"), loadAlone(kData + "/grey.jpg")) << "a name not in the list";
    }
}

// Only one list is prepared at a time, a second one's reader loads alone,
// and an object destroyed with work under way returns promptly.
TEST(PicturesAhead, OneListAtATimeAndStoppingMidway) {
    const std::vector<std::string> names = lessonList();
    const Outcome first = loadAlone(names[0]);
    const Outcome second = loadAlone(names[1]);
    auto finished = std::async(std::launch::async, [&] {
        PicturesAhead ahead(names);
        PicturesAhead another(names);
        EXPECT_EQ(loadAlone(names[0]), first);
        EXPECT_EQ(loadAlone(names[1]), second);
    });
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    finished.get();
    // Afterwards no list is prepared: a picture loads alone as ever.
    EXPECT_EQ(loadAlone(names[0]), first);
}

}  // namespace
}  // namespace platform::testing
