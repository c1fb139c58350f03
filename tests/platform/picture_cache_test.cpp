// The pixels drawing makes from pictures, kept within a byte budget: the
// least recently used given up first, and made again, the same, on demand.
#include <gtest/gtest.h>

#include <memory>

#include "platform/image.h"
#include "platform/picture_cache.h"

namespace platform::testing {
namespace {

const std::string kData = PELORIN_TEST_DATA;

// A 10 x 10 surface of one colour: 400 bytes.
std::shared_ptr<const Surface> tile(std::uint32_t colour) { return std::make_shared<Surface>(10, 10, colour); }
constexpr std::size_t kTile = 400;

// Three pictures' keys; the addresses only name them.
const int pictures[3] = {};
PictureCache::Key key(int n, int width = 0) { return {&pictures[n], width, width, false}; }

TEST(PictureCache, GivesUpTheLeastRecentlyUsedFirst) {
    PictureCache cache(2 * kTile);
    cache.keep(key(0), tile(0xFF000000u));
    cache.keep(key(1), tile(0xFF111111u));
    ASSERT_NE(cache.find(key(0)), nullptr);  // 0 is now the most recent
    cache.keep(key(2), tile(0xFF222222u));
    EXPECT_NE(cache.find(key(0)), nullptr);
    EXPECT_EQ(cache.find(key(1)), nullptr) << "the least recently used stayed";
    EXPECT_NE(cache.find(key(2)), nullptr);
    EXPECT_EQ(cache.keptBytes(), 2 * kTile);
}

TEST(PictureCache, KeysDifferBySizeAndScaling) {
    PictureCache cache(8 * kTile);
    const auto colours = cache.keep(key(0), tile(1));
    const auto scaled = cache.keep(key(0, 10), tile(2));
    const auto smooth = cache.keep({&pictures[0], 10, 10, true}, tile(3));
    EXPECT_EQ(cache.find(key(0)), colours);
    EXPECT_EQ(cache.find(key(0, 10)), scaled);
    EXPECT_EQ(cache.find({&pictures[0], 10, 10, true}), smooth);
    EXPECT_EQ(cache.find(key(1)), nullptr);
}

TEST(PictureCache, MakesRoomBeforeNewPixelsAreMade) {
    PictureCache cache(3 * kTile);
    for (int n = 0; n < 3; ++n) cache.keep(key(n), tile(0xFF000000u));
    cache.makeRoom(2 * kTile);
    EXPECT_EQ(cache.keptBytes(), kTile);
    EXPECT_NE(cache.find(key(2)), nullptr) << "the most recent went";
    // Room for something the cache would not keep gives nothing up.
    cache.makeRoom(4 * kTile);
    EXPECT_EQ(cache.keptBytes(), kTile);
}

TEST(PictureCache, PixelsLargerThanTheBudgetAreReturnedButNotKept) {
    PictureCache cache(kTile);
    cache.keep(key(0), tile(1));
    const auto large = std::make_shared<const Surface>(20, 20, 0u);
    EXPECT_EQ(cache.keep(key(1), large), large);
    EXPECT_EQ(cache.find(key(1)), nullptr);
    EXPECT_NE(cache.find(key(0)), nullptr) << "nothing was given up for pixels that are not kept";
}

TEST(PictureCache, TheFirstPixelsKeptForAKeyAreTheOnesEveryoneGets) {
    PictureCache cache(4 * kTile);
    const auto first = cache.keep(key(0), tile(1));
    EXPECT_EQ(cache.keep(key(0), tile(2)), first);
    EXPECT_EQ(cache.keptBytes(), kTile);
}

TEST(PictureCache, PixelsGivenUpStayWholeForWhoeverHoldsThem) {
    PictureCache cache(kTile);
    const auto held = cache.keep(key(0), tile(0xFF123456u));
    cache.keep(key(1), tile(0u));
    ASSERT_EQ(cache.find(key(0)), nullptr);
    EXPECT_EQ(held->pixel(9, 9), 0xFF123456u);
    EXPECT_EQ(cache.keptBytes(), kTile);
}

TEST(PictureCache, ForgetsAllOfOnePictureAndNothingElse) {
    PictureCache cache(8 * kTile);
    cache.keep(key(0), tile(1));
    cache.keep(key(0, 10), tile(2));
    cache.keep(key(1), tile(3));
    cache.forget(&pictures[0]);
    EXPECT_EQ(cache.find(key(0)), nullptr);
    EXPECT_EQ(cache.find(key(0, 10)), nullptr);
    EXPECT_NE(cache.find(key(1)), nullptr);
    EXPECT_EQ(cache.keptBytes(), kTile);
}

TEST(PictureCache, ASmallerBudgetGivesUpAtOnce) {
    PictureCache cache(4 * kTile);
    for (int n = 0; n < 3; ++n) cache.keep(key(n), tile(0u));
    cache.setBudget(kTile);
    EXPECT_EQ(cache.keptBytes(), kTile);
    EXPECT_NE(cache.find(key(2)), nullptr);
    EXPECT_EQ(cache.budget(), kTile);
}

// Images draw through the shared cache; each test gives it a budget of its
// own and puts the usual one back.
class ImagesInTheCache : public ::testing::Test {
protected:
    void SetUp() override { cache.setBudget(0); }
    void TearDown() override { cache.setBudget(PictureCache::kDefaultBudgetBytes); }
    static std::shared_ptr<Image> loaded(const std::string& file) {
        auto image = Image::fromFile(kData + "/" + file);
        image->loadOnThisThread();
        return image;
    }
    PictureCache& cache = PictureCache::shared();
};

// Colours and scaled copies given up are made again from the picture's file,
// pixel for pixel the same, and never more than the budget is kept.
TEST_F(ImagesInTheCache, WhatIsGivenUpComesBackTheSame) {
    auto gif = loaded("good.gif"), jpg = loaded("good.jpg");
    ASSERT_NE(gif->status() & ImageObserver::ALLBITS, 0);
    ASSERT_NE(jpg->status() & ImageObserver::ALLBITS, 0);
    const auto copy = [](const std::shared_ptr<const Surface>& s) {
        EXPECT_NE(s, nullptr);
        return s ? std::vector<std::uint32_t>(s->data(), s->data() + s->width() * s->height())
                 : std::vector<std::uint32_t>{};
    };
    const int sizes[][2] = {{60, 40}, {7, 3}, {120, 90}};
    cache.setBudget(std::size_t{1} << 20);
    std::vector<std::vector<std::uint32_t>> first;
    for (auto* image : {gif.get(), jpg.get()}) {
        first.push_back(copy(image->pixels()));
        for (const auto& s : sizes) first.push_back(copy(image->scaledPixels(s[0], s[1], true)));
    }
    // A budget for one 120 x 90 copy at most: every call gives something up.
    cache.setBudget(120 * 90 * 4);
    for (int round = 0; round < 2; ++round) {
        std::size_t n = 0;
        for (auto* image : {gif.get(), jpg.get()}) {
            EXPECT_EQ(copy(image->pixels()), first[n++]) << image->name();
            for (const auto& s : sizes) {
                EXPECT_EQ(copy(image->scaledPixels(s[0], s[1], true)), first[n++]) << image->name() << " " << s[0];
                EXPECT_LE(cache.keptBytes(), cache.budget());
            }
        }
    }
}

TEST_F(ImagesInTheCache, AnImageThatGoesTakesItsPixelsWithIt) {
    cache.setBudget(std::size_t{1} << 20);
    auto stays = loaded("good.gif");
    ASSERT_NE(stays->scaledPixels(30, 30, true), nullptr);
    const std::size_t before = cache.keptBytes();
    {
        auto goes = loaded("good.jpg");
        ASSERT_NE(goes->scaledPixels(50, 50, true), nullptr);
        ASSERT_NE(goes->pixels(), nullptr);
        EXPECT_GT(cache.keptBytes(), before);
    }
    EXPECT_EQ(cache.keptBytes(), before);
}

// Off-screen images change under their users, and pictures held as colours
// already have them: neither puts anything in the cache.
TEST_F(ImagesInTheCache, OffscreenAndColourPicturesKeepTheirOwn) {
    cache.setBudget(std::size_t{1} << 20);
    auto offscreen = Image::createOffscreen(20, 20, 3.0);
    EXPECT_EQ(offscreen->scaledPixels(10, 10, true), nullptr);
    EXPECT_EQ(offscreen->pixels()->width(), 60);
    auto pixels = Image::fromSurface(Surface(8, 8, 0xFF00FF00u));
    EXPECT_EQ(pixels->pixels(), pixels->pixels());
    EXPECT_EQ(cache.keptBytes(), 0u);
}

}  // namespace
}  // namespace platform::testing
