// A fixed-size queue between the page's own thread and the program's threads
// that never waits and never allocates.
//
// In a browser the page's thread cannot block: when it waits on a lock (a
// mutex, or malloc's own), Emscripten spins and meanwhile runs the calls other
// threads proxied to it, nested inside the wait. A nested call that takes a
// lock the interrupted code already holds waits for itself, for good. So what
// the page hands to the program goes through this queue: a push is a few
// atomic operations on a ring of slots made once, and says false when the
// ring is full instead of waiting for room (the page keeps the rest and tries
// again later). Any thread may push or pop.
//
// The ring is the bounded queue with a sequence number per slot: a slot's
// number tells whether it is free for the push of a given position or holds
// the value for the pop of that position, so pushes and pops claim positions
// with one compare-and-swap and never meet in the same slot.
#ifndef PELORIN_PLATFORM_WEB_PAGE_QUEUE_H
#define PELORIN_PLATFORM_WEB_PAGE_QUEUE_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform {

template <typename T, std::size_t Capacity>
class PageQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "values are copied into their slots");

public:
    PageQueue() {
        for (std::size_t i = 0; i < Capacity; ++i) slots_[i].sequence.store(i, std::memory_order_relaxed);
    }
    PageQueue(const PageQueue&) = delete;
    PageQueue& operator=(const PageQueue&) = delete;

    // False, and nothing changed, when every slot is taken.
    bool tryPush(const T& value) {
        std::size_t position = pushAt_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[position & (Capacity - 1)];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto lag = std::intptr_t(sequence) - std::intptr_t(position);
            if (lag == 0) {
                if (pushAt_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    slot.value = value;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                return false;  // the slot still holds the value of a lap ago
            } else {
                position = pushAt_.load(std::memory_order_relaxed);
            }
        }
    }

    // False when nothing is waiting. A push still being written counts as not
    // there yet; its pusher wakes the reader once it is.
    bool tryPop(T& out) {
        std::size_t position = popAt_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[position & (Capacity - 1)];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto lag = std::intptr_t(sequence) - std::intptr_t(position + 1);
            if (lag == 0) {
                if (popAt_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    out = slot.value;
                    slot.sequence.store(position + Capacity, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                return false;
            } else {
                position = popAt_.load(std::memory_order_relaxed);
            }
        }
    }

    // Whether a pop would find something now (a hint: another thread may take it first).
    bool hasWaiting() const {
        const std::size_t position = popAt_.load(std::memory_order_relaxed);
        return slots_[position & (Capacity - 1)].sequence.load(std::memory_order_acquire) == position + 1;
    }

private:
    struct Slot {
        std::atomic<std::size_t> sequence{0};
        T value{};
    };
    std::array<Slot, Capacity> slots_;
    // Apart, so that pushing and popping threads do not share a cache line.
    alignas(64) std::atomic<std::size_t> pushAt_{0};
    alignas(64) std::atomic<std::size_t> popAt_{0};
};

}  // namespace platform

#endif  // PELORIN_PLATFORM_WEB_PAGE_QUEUE_H
