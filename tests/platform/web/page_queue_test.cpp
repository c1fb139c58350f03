// The queue between the page's thread and the program's: it never waits, so
// a full queue must say so and lose nothing, and values from several threads
// must come out whole, each thread's in the order it put them in.
#include "platform/web/page_queue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Input {
    int from = 0;
    int serial = 0;
    char text[24] = {};
};

TEST(PageQueue, FullSaysSoAndLapsKeepTheOrder) {
    platform::PageQueue<int, 8> queue;
    int out = -1;
    EXPECT_FALSE(queue.tryPop(out));
    EXPECT_FALSE(queue.hasWaiting());
    int next = 0, expected = 0;
    // Several laps of the ring, filling it each time and emptying it by halves.
    for (int lap = 0; lap < 5; ++lap) {
        while (queue.tryPush(next)) ++next;
        EXPECT_EQ(next - expected, 8) << "lap " << lap;
        EXPECT_FALSE(queue.tryPush(-1)) << "a full queue took a value";
        for (int n = 0; n < 4; ++n) {
            ASSERT_TRUE(queue.hasWaiting());
            ASSERT_TRUE(queue.tryPop(out));
            EXPECT_EQ(out, expected++);
        }
    }
    while (queue.tryPop(out)) EXPECT_EQ(out, expected++);
    EXPECT_EQ(expected, next);
    EXPECT_FALSE(queue.hasWaiting());
}

// The page's thread and the event thread both put input in while the event
// thread takes it out; a pusher that finds the queue full tries again, as
// the page does.
TEST(PageQueue, ThreadsLoseNothingAndKeepTheirOrder) {
    constexpr int kPushers = 3;
    constexpr int kEach = 20000;
    platform::PageQueue<Input, 64> queue;
    std::vector<std::thread> pushers;
    for (int from = 0; from < kPushers; ++from) {
        pushers.emplace_back([&queue, from] {
            for (int serial = 0; serial < kEach; ++serial) {
                Input in;
                in.from = from;
                in.serial = serial;
                std::snprintf(in.text, sizeof in.text, "%d:%d", from, serial);
                while (!queue.tryPush(in)) std::this_thread::yield();
            }
        });
    }
    std::vector<int> nextOf(kPushers, 0);
    int taken = 0;
    Input in;
    while (taken < kPushers * kEach) {
        if (!queue.tryPop(in)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_GE(in.from, 0);
        ASSERT_LT(in.from, kPushers);
        ASSERT_EQ(in.serial, nextOf[in.from]) << "from pusher " << in.from;
        char expected[24];
        std::snprintf(expected, sizeof expected, "%d:%d", in.from, in.serial);
        ASSERT_STREQ(in.text, expected);
        ++nextOf[in.from];
        ++taken;
    }
    for (std::thread& t : pushers) t.join();
    EXPECT_FALSE(queue.tryPop(in));
}

}  // namespace
