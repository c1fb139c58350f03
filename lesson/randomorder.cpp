#include "lesson/randomorder.h"

#include <array>
#include <cstdint>

#include "platform/threads.h"

namespace {

// Filled once, in index order, before the first draw.
std::array<double, RandomIntGenerator::BUFFER_SIZE>& buffer() {
    static std::array<double, RandomIntGenerator::BUFFER_SIZE> values = [] {
        std::array<double, RandomIntGenerator::BUFFER_SIZE> v{};
        for (double& d : v) d = platform::randomDouble();
        return v;
    }();
    return values;
}

}  // namespace

double RandomIntGenerator::nextRandom() {
    auto& values = buffer();
    int i = static_cast<int>(platform::randomDouble() * double(BUFFER_SIZE));
    if (i >= BUFFER_SIZE) i = BUFFER_SIZE - 1;
    if (i < 0) i = 0;
    double picked = values[std::size_t(i)];
    values[std::size_t(i)] = platform::randomDouble();
    return picked;
}

// The range is counted in 64 bits: a range wider than 2^31 (low negative,
// high positive) must not wrap round and give numbers outside it.
int RandomIntGenerator::draw() const {
    std::int64_t n = std::int64_t(high) - std::int64_t(low) + 1;
    auto k = static_cast<std::int64_t>(nextRandom() * double(n));
    std::int64_t r = low + k;
    if (r > high) r = high;
    return static_cast<int>(r);
}
