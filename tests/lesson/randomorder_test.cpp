#include "lesson/randomorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lesson/vocabwords.h"
#include "platform/threads.h"
#include "tests/lesson/lessonfiles.h"

namespace {

using lessontest::LessonFolder;

struct ConstantSource : platform::RandomSource {
    explicit ConstantSource(double v) : value(v) {}
    double nextDouble() override { return value; }
    double value;
};

// The given values in turn, then 0.
struct ScriptedSource : platform::RandomSource {
    explicit ScriptedSource(std::vector<double> v) : values(std::move(v)) {}
    double nextDouble() override { return next < values.size() ? values[next++] : 0.0; }
    std::vector<double> values;
    std::size_t next = 0;
};

struct SeededSource : platform::RandomSource {
    explicit SeededSource(std::uint64_t seed) : engine(seed) {}
    double nextDouble() override { return double(engine() >> 11) * 0x1.0p-53; }
    std::mt19937_64 engine;
};

struct CountingSource : platform::RandomSource {
    double nextDouble() override {
        ++calls;
        return 0.5;
    }
    int calls = 0;
};

// Each test installs its own uniform source. The generators' buffer outlives
// the tests, so each source first replaces what earlier tests left in it.
class RandomOrder : public LessonFolder {
protected:
    void TearDown() override {
        platform::setRandomSource(nullptr);
        LessonFolder::TearDown();
    }
    // A constant source always picks the same buffer slot; one draw puts the
    // constant there, and from then on every draw returns it.
    static void useConstant(double c) {
        platform::setRandomSource(std::make_shared<ConstantSource>(c));
        RandomIntGenerator(0, 0).draw();
    }
    // Enough draws that every slot has been replaced by the seeded sequence,
    // so results depend on the seed alone and not on the order of the tests.
    static void useSeeded(std::uint64_t seed) {
        platform::setRandomSource(std::make_shared<SeededSource>(seed));
        for (int i = 0; i < 5000; ++i) RandomIntGenerator(0, 0).draw();
    }
    std::unique_ptr<VocabWords> store(const std::vector<std::string>& definitions) {
        std::string file;
        for (const std::string& d : definitions) file += "W:" + d + "\n";
        write("drill.txt", file);
        return std::make_unique<VocabWords>("drill.txt", 0);
    }
    static std::vector<std::string> numbered(int n, const std::string& prefix = "d") {
        std::vector<std::string> out;
        for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
        return out;
    }
};

TEST_F(RandomOrder, DrawMapsTheBufferedValueOntoTheRange) {
    struct Case {
        double value;
        int low, high, expected;
    };
    const Case cases[] = {
        {0.0, 5, 5, 5},        {0.999, 5, 5, 5},       {0.0, 1, 0, 0},         {0.999, 1, 0, 0},
        {0.0, INT_MAX, INT_MIN, INT_MIN},               {0.0, 1, 10, 1},        {0.5, 1, 10, 6},
        {0.999, 1, 10, 10},    {0.5, -3, 3, 0},        {0.0, INT_MIN, INT_MAX, INT_MIN},
        {0.5, INT_MIN, INT_MAX, 0},                     {0.9999999999, INT_MIN, INT_MAX, INT_MAX},
        {0.999, 0, INT_MAX, 2145336164},
    };
    for (const Case& c : cases) {
        useConstant(c.value);
        EXPECT_EQ(RandomIntGenerator(c.low, c.high).draw(), c.expected)
            << c.value << " on " << c.low << ".." << c.high;
    }
}

TEST_F(RandomOrder, DrawsReturnAnEarlierValueOfTheChosenSlot) {
    useConstant(0.0);
    // Pairs of (slot chooser, fresh value): slot 0 three times, then the last slot.
    auto script = std::make_shared<ScriptedSource>(
        std::vector<double>{0.0, 0.25, 0.0, 0.75, 0.0, 0.1, 0.995, 0.5, 0.995, 0.0});
    platform::setRandomSource(script);
    RandomIntGenerator percent(0, 99);
    EXPECT_EQ(percent.draw(), 0) << "slot 0 held the constant put there before";
    EXPECT_EQ(percent.draw(), 25);
    EXPECT_EQ(percent.draw(), 75);
    percent.draw();  // the last slot's old value
    EXPECT_EQ(percent.draw(), 50);
    EXPECT_EQ(script->next, script->values.size()) << "two values of the source per draw";
}

// The order a constant source must give: each position takes the r-th of the
// numbers left, r = 1 + floor(c * left).
std::vector<int> expectedOrder(double c, int n) {
    std::vector<int> pool, order;
    for (int i = 1; i <= n; ++i) pool.push_back(i);
    while (pool.size() > 1) {
        auto left = static_cast<std::int64_t>(pool.size());
        std::int64_t r = std::min<std::int64_t>(1 + static_cast<std::int64_t>(c * double(left)), left);
        order.push_back(pool[std::size_t(r - 1)]);
        pool.erase(pool.begin() + (r - 1));
    }
    if (!pool.empty()) order.push_back(pool.front());
    return order;
}

TEST_F(RandomOrder, EachPositionTakesTheDrawnOneOfTheNumbersLeft) {
    EXPECT_EQ(expectedOrder(0.5, 5), (std::vector<int>{3, 4, 2, 5, 1}));  // the reference itself, by hand
    for (double c : {0.0, 0.5, 0.999, 0.3, 0.77}) {
        for (int n : {1, 2, 5, 63, 64, 65, 1000}) {
            auto words = store(numbered(n));
            useConstant(c);
            std::vector<int> expected = expectedOrder(c, n);
            for (int cycle = 0; cycle < 2; ++cycle) {
                std::vector<int> got;
                for (int i = 0; i < n; ++i) got.push_back(words->getNewWord());
                ASSERT_EQ(got, expected) << "constant " << c << ", " << n << " entries, cycle " << cycle;
            }
        }
    }
}

TEST_F(RandomOrder, EveryCycleIsAPermutation) {
    useSeeded(7);
    for (int n : {1, 2, 3, 7, 64, 100}) {
        auto words = store(numbered(n));
        for (int cycle = 0; cycle < 4; ++cycle) {
            std::vector<int> got;
            for (int i = 0; i < n; ++i) got.push_back(words->getNewWord());
            std::sort(got.begin(), got.end());
            std::vector<int> all(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) all[std::size_t(i)] = i + 1;
            EXPECT_EQ(got, all) << n << " entries, cycle " << cycle;
        }
    }
}

TEST_F(RandomOrder, EmptyStoreGivesNoWordAndDrawsNothing) {
    auto words = store({});
    auto counter = std::make_shared<CountingSource>();
    platform::setRandomSource(counter);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(words->getNewWord(), 0);
    EXPECT_EQ(counter->calls, 0);
    EXPECT_TRUE(words->getChoices(0, 4).empty());
    EXPECT_TRUE(words->getChoices(1, 4).empty());
}

TEST_F(RandomOrder, StoreOfOneEntry) {
    useSeeded(1);
    auto words = store({"only"});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(words->getNewWord(), 1);
    EXPECT_EQ(words->getChoices(1, 4), (std::vector<std::string>{"only", "only", "only", "only"}));
}

TEST_F(RandomOrder, ChoicesWithConstantSources) {
    struct Case {
        double value;
        int word, count;
        std::vector<std::string> choices;
    };
    const Case cases[] = {
        // The right answer last; every other position draws entry 5, and
        // after ten rejected candidates the tenth is taken anyway.
        {0.999, 1, 4, {"d5", "d5", "d5", "d1"}},
        {0.0, 2, 4, {"d2", "d1", "d1", "d1"}},
        // pickRandomWord gives up after ten draws of the word itself.
        {0.0, 1, 4, {"d1", "d1", "d1", "d1"}},
        {0.5, 3, 1, {"d3"}},
        {0.5, 3, 0, {}},
        {0.5, 3, -5, {}},
        {0.5, 3, INT_MIN, {}},
        {0.5, 6, 4, {}},
    };
    auto words = store(numbered(5));
    for (const Case& c : cases) {
        useConstant(c.value);
        EXPECT_EQ(words->getChoices(c.word, c.count), c.choices) << c.value << ", word " << c.word;
    }
}

TEST_F(RandomOrder, FourDifferentChoicesWhenTheStoreHasThem) {
    useSeeded(11);
    auto words = store(numbered(20));
    std::set<int> rightPositions;
    for (int i = 0; i < 300; ++i) {
        int word = 1 + i % 20;
        std::string define = *words->getDefinition(word);
        auto choices = words->getChoices(word, 4);
        ASSERT_EQ(choices.size(), 4u);
        EXPECT_EQ(std::set<std::string>(choices.begin(), choices.end()).size(), 4u);
        auto at = std::find(choices.begin(), choices.end(), define);
        ASSERT_NE(at, choices.end());
        rightPositions.insert(int(at - choices.begin()));
    }
    EXPECT_EQ(rightPositions, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(RandomOrder, FewerThanFourDifferentDefinitionsRepeat) {
    useSeeded(3);
    auto two = store({"a", "b"});
    for (int i = 0; i < 20; ++i) {
        auto choices = two->getChoices(1, 4);
        ASSERT_EQ(choices.size(), 4u);
        EXPECT_EQ(std::count(choices.begin(), choices.end(), "a"), 1);
        EXPECT_EQ(std::count(choices.begin(), choices.end(), "b"), 3);
    }
    auto three = store({"a", "b", "c"});
    for (int i = 0; i < 20; ++i) {
        auto choices = three->getChoices(2, 4);
        ASSERT_EQ(choices.size(), 4u);
        EXPECT_EQ(std::count(choices.begin(), choices.end(), "b"), 1);
        EXPECT_EQ(std::set<std::string>(choices.begin(), choices.end()), (std::set<std::string>{"a", "b", "c"}));
    }
}

TEST_F(RandomOrder, EqualDefinitionsAreNotOfferedSideBySide) {
    useSeeded(5);
    std::vector<std::string> defs = numbered(18, "other");
    defs.insert(defs.begin(), {"same", "same"});
    auto words = store(defs);
    for (int i = 0; i < 200; ++i) {
        auto choices = words->getChoices(1 + i % 2, 4);
        EXPECT_EQ(std::count(choices.begin(), choices.end(), "same"), 1);
    }
}

}  // namespace
