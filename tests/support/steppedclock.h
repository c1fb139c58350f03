#pragma once

// A clock the tests and benchmarks move on by hand, so that presses in quick
// succession are not taken for the bounce of one press.
#include <atomic>
#include <cstdint>

#include "platform/threads.h"

namespace pelorintest {

class SteppedClock : public platform::Clock {
public:
    std::int64_t nowMillis() override { return now.load(); }
    void advance(std::int64_t millis) { now += millis; }

private:
    std::atomic<std::int64_t> now{1'000'000};
};

}  // namespace pelorintest
