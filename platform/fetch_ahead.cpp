#include "platform/fetch_ahead.h"

#include <algorithm>

namespace platform {

AheadWindow::AheadWindow(std::size_t count, Bounds bounds) : count_(count), bounds_(bounds) {}

std::vector<std::size_t> AheadWindow::toRequest() {
    std::vector<std::size_t> asked;
    while (next_ < count_ && inFlight_ < bounds_.maxInFlight && next_ - first_ < bounds_.maxAhead &&
           heldBytes_ < bounds_.maxHeldBytes) {
        window_.push_back(Entry{});
        ++inFlight_;
        asked.push_back(next_++);
    }
    return asked;
}

void AheadWindow::answered(std::size_t index, bool delivered, std::size_t bytes) {
    auto left = std::find(leftInFlight_.begin(), leftInFlight_.end(), index);
    if (left != leftInFlight_.end()) {
        leftInFlight_.erase(left);
        --inFlight_;
        return;
    }
    if (index < first_ || index >= next_) return;
    Entry& entry = window_[index - first_];
    if (entry.slot != Slot::InFlight) return;
    --inFlight_;
    entry.slot = delivered ? Slot::Arrived : Slot::Failed;
    entry.bytes = delivered ? bytes : 0;
    heldBytes_ += entry.bytes;
}

bool AheadWindow::take(std::size_t index) {
    if (index < first_) return false;
    // Everything before index is given up; index itself leaves the window too.
    auto leave = [this](std::size_t file, const Entry& entry) {
        if (entry.slot == Slot::InFlight) leftInFlight_.push_back(file);
        heldBytes_ -= entry.bytes;
    };
    const bool asked = index < next_;
    const std::size_t end = std::min(index + 1, next_);
    for (std::size_t file = first_; file < end; ++file) {
        leave(file, window_.front());
        window_.pop_front();
    }
    first_ = index + 1;
    next_ = std::max(next_, first_);
    return asked;
}

bool AheadWindow::held(std::size_t index) const {
    if (index < first_ || index >= next_) return false;
    return window_[index - first_].slot != Slot::InFlight;
}

}  // namespace platform
