#include "platform/fetch_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using platform::AheadWindow;

std::vector<std::size_t> range(std::size_t from, std::size_t to) {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(i);
    return out;
}

TEST(AheadWindow, AsksInListOrderWithinTheRequestsInFlight) {
    AheadWindow window(10, {3, 64, 1000});
    EXPECT_EQ(window.toRequest(), range(0, 3));
    EXPECT_TRUE(window.toRequest().empty());  // three in flight already
    window.answered(1, true, 10);
    EXPECT_EQ(window.toRequest(), range(3, 4));
    EXPECT_TRUE(window.take(0));  // still in flight: the reader waits for its answer
    window.answered(0, true, 10);
    EXPECT_FALSE(window.held(0));  // it goes to the reader, not into the window
    EXPECT_EQ(window.heldBytes(), 10u);
    EXPECT_EQ(window.toRequest(), range(4, 5));
}

TEST(AheadWindow, StaysWithinItsDistanceAndBytesAheadOfTheReader) {
    AheadWindow window(100, {6, 4, 1000});
    EXPECT_EQ(window.toRequest(), range(0, 4));
    for (std::size_t i = 0; i < 4; ++i) window.answered(i, true, 1);
    EXPECT_TRUE(window.toRequest().empty());  // four ahead of a reader that took nothing
    EXPECT_TRUE(window.take(0));
    EXPECT_EQ(window.toRequest(), range(4, 5));

    AheadWindow bytes(100, {6, 64, 100});
    EXPECT_EQ(bytes.toRequest(), range(0, 6));
    bytes.answered(0, true, 60);
    bytes.answered(1, true, 60);
    EXPECT_EQ(bytes.heldBytes(), 120u);
    EXPECT_TRUE(bytes.toRequest().empty());  // over the byte bound, though connections are free
    EXPECT_TRUE(bytes.take(0));
    EXPECT_EQ(bytes.heldBytes(), 60u);
    EXPECT_EQ(bytes.toRequest(), range(6, 8));  // back under the bound
}

TEST(AheadWindow, FailuresAreHeldForTheReaderWithoutBytes) {
    AheadWindow window(3, {6, 64, 1000});
    window.toRequest();
    window.answered(1, false, 500);
    EXPECT_TRUE(window.held(1));
    EXPECT_EQ(window.heldBytes(), 0u);
    EXPECT_TRUE(window.take(0));
    EXPECT_TRUE(window.take(1));
    EXPECT_FALSE(window.held(1));
}

TEST(AheadWindow, AReaderThatSkipsGivesUpWhatItPassed) {
    AheadWindow window(20, {4, 64, 1000});
    EXPECT_EQ(window.toRequest(), range(0, 4));
    window.answered(0, true, 7);
    window.answered(2, true, 5);
    EXPECT_TRUE(window.take(3));  // 0, 1 and 2 are given up
    EXPECT_EQ(window.heldBytes(), 0u);
    EXPECT_FALSE(window.held(2));
    EXPECT_EQ(window.inFlight(), 2u);  // 1 and 3 are still on their way
    window.answered(1, true, 9);       // nobody wants it any more
    EXPECT_FALSE(window.held(1));
    EXPECT_EQ(window.heldBytes(), 0u);
    EXPECT_EQ(window.inFlight(), 1u);
    EXPECT_FALSE(window.take(2));  // passed: the reader fetches it itself
    EXPECT_EQ(window.firstOpen(), 4u);
}

TEST(AheadWindow, AReaderAheadOfTheRequestsFetchesItselfAndTheRestFollowIt) {
    AheadWindow window(20, {2, 64, 1000});
    EXPECT_EQ(window.toRequest(), range(0, 2));
    EXPECT_FALSE(window.take(10));  // never asked for
    EXPECT_EQ(window.firstOpen(), 11u);
    EXPECT_EQ(window.inFlight(), 2u);  // 0 and 1 still hold their connections
    EXPECT_TRUE(window.toRequest().empty());
    window.answered(0, true, 1);
    window.answered(1, false, 0);
    EXPECT_EQ(window.heldBytes(), 0u);
    EXPECT_EQ(window.toRequest(), range(11, 13));
    EXPECT_FALSE(window.take(19));
    EXPECT_TRUE(window.toRequest().empty());  // the list is done
}

// A reader taking every file in order while answers come back in any order,
// some failing: each file reaches the reader exactly once, through the
// window, and no bound is ever broken.
TEST(AheadWindow, InOrderReaderWithAnswersInAnyOrder) {
    const AheadWindow::Bounds bounds{6, 16, 4000};
    const std::size_t files = 500;
    const std::size_t largest = 1500;
    std::mt19937 random(7);
    AheadWindow window(files, bounds);
    std::vector<std::size_t> inFlight;
    std::set<std::size_t> answeredFiles;
    auto answerOne = [&] {
        std::uniform_int_distribution<std::size_t> pick(0, inFlight.size() - 1);
        const std::size_t at = pick(random);
        const std::size_t file = inFlight[at];
        inFlight.erase(inFlight.begin() + long(at));
        window.answered(file, file % 7 != 0, file * 37 % largest);
        answeredFiles.insert(file);
    };
    for (std::size_t next = 0; next < files; ++next) {
        for (std::size_t file : window.toRequest()) inFlight.push_back(file);
        // Answers arrive until the reader's file is in, some beyond it too.
        while (answeredFiles.count(next) == 0 || (!inFlight.empty() && random() % 3 == 0)) {
            ASSERT_FALSE(inFlight.empty()) << "file " << next << " was never asked for";
            answerOne();
            for (std::size_t file : window.toRequest()) inFlight.push_back(file);
        }
        ASSERT_TRUE(window.take(next)) << next;
        EXPECT_LE(window.inFlight(), bounds.maxInFlight);
        EXPECT_LE(window.requestedEnd() - window.firstOpen(), bounds.maxAhead);
        EXPECT_LE(window.heldBytes(), bounds.maxHeldBytes + bounds.maxInFlight * largest);
    }
    EXPECT_EQ(window.heldBytes(), 0u);
    EXPECT_EQ(window.requestedEnd(), files);
}

}  // namespace
