// What a thread of the program waits on for news from the page. Any thread,
// the page's own included, rings it without waiting (a futex wake never
// blocks); a program thread waits on it with a timeout. A wait returns once
// the bell rang after the count it was given was read, at the timeout, or
// now and then for nothing: callers look again at what they wait for.
#ifndef PELORIN_PLATFORM_WEB_PAGE_BELL_H
#define PELORIN_PLATFORM_WEB_PAGE_BELL_H

#include <emscripten/threading.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace platform {

class PageBell {
public:
    std::uint32_t count() const { return count_.load(std::memory_order_acquire); }

    void ring() {
        count_.fetch_add(1, std::memory_order_acq_rel);
        emscripten_futex_wake(address(), INT_MAX);
    }

    // Not on the page's thread: there a wait would spin.
    void wait(std::uint32_t seen, double timeoutMillis) {
        emscripten_futex_wait(address(), seen, timeoutMillis > 0 ? timeoutMillis : 0);
    }

private:
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t), "the futex word is the atomic");
    volatile void* address() { return reinterpret_cast<volatile void*>(&count_); }

    std::atomic<std::uint32_t> count_{0};
};

}  // namespace platform

#endif  // PELORIN_PLATFORM_WEB_PAGE_BELL_H
