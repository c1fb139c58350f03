#include "platform/picture_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/locallesson.h"

namespace platform {

// The list, the pictures between the reader's place and the furthest one
// begun, and the thread. Guarded by activeLock.
struct PicturesAhead::State {
    enum class Step { Waiting, InHand, Ready };
    struct Slot {
        Step step = Step::Waiting;
        LoadedPicture picture;
        std::size_t heldBytes = 0;
    };

    std::vector<PicturesAhead::Planned> pictures;
    std::size_t first = 0;    // the reader has moved past the pictures before it
    std::size_t next = 0;     // no picture from here on is begun
    std::deque<Slot> slots;   // pictures first .. next-1
    std::size_t heldBytes = 0;
    bool stopping = false;
    // Kept apart so that a picture made ready wakes only the reader, and the
    // reader moving on wakes only the threads waiting for room.
    std::condition_variable ready;  // the reader waits for a picture in hand
    std::condition_variable room;   // the threads wait for a picture to claim
    std::vector<std::thread> workers;

    // Drops the slots of the pictures before index (the reader passed them).
    void dropBefore(std::size_t index) {
        while (first < index && first < next) {
            heldBytes -= slots.front().heldBytes;
            slots.pop_front();
            ++first;
        }
        first = std::max(first, index);
        next = std::max(next, first);
    }

    // Claims the first picture nobody has begun, within the bounds: its
    // index, or nothing.
    std::optional<std::size_t> claim() {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].step == Step::Waiting) {
                slots[i].step = Step::InHand;
                return first + i;
            }
        }
        if (next >= pictures.size() || next - first >= kMaxAhead || heldBytes >= kMaxHeldBytes) return std::nullopt;
        slots.emplace_back().step = Step::InHand;
        return next++;
    }

    // Reads and decodes a claimed picture with the lock released, and keeps
    // it for the reader unless the reader has passed it meanwhile.
    void prepare(std::size_t index, std::unique_lock<std::mutex>& guard) {
        const ImageSource source = pictures[index].source;
        guard.unlock();
        LoadedPicture picture = loadPicture(source);
        guard.lock();
        if (index < first) return;
        Slot& slot = slots[index - first];
        slot.heldBytes = sizeOf(picture);
        slot.picture = std::move(picture);
        slot.step = Step::Ready;
        heldBytes += slot.heldBytes;
        ready.notify_all();
    }

    // What a prepared picture holds on to until the reader takes it.
    static std::size_t sizeOf(const LoadedPicture& p) {
        std::size_t bytes = p.bytes.capacity();
        if (p.decoded.indexed) bytes += p.decoded.indexed->indices.size();
        if (p.decoded.pixels) {
            bytes += std::size_t(p.decoded.pixels->width()) * std::size_t(p.decoded.pixels->height()) * 4;
        }
        return bytes;
    }
};

namespace {

std::mutex activeLock;
// The list being prepared; at most one at a time.
std::shared_ptr<PicturesAhead::State> active;

void prepareAll(const std::shared_ptr<PicturesAhead::State>& state) {
    std::unique_lock<std::mutex> guard(activeLock);
    for (;;) {
        std::optional<std::size_t> index;
        state->room.wait(guard, [&] { return state->stopping || (index = state->claim()).has_value(); });
        if (state->stopping) return;
        state->prepare(*index, guard);
    }
}

}  // namespace

namespace {

std::vector<PicturesAhead::Planned> localFiles(const std::vector<std::string>& names) {
    std::vector<PicturesAhead::Planned> files;
    files.reserve(names.size());
    const std::shared_ptr<LocalLesson> lesson = LocalLesson::workingDirectory();
    for (const std::string& name : names) files.push_back({name, lesson->pictureSource(name)});
    return files;
}

}  // namespace

PicturesAhead::PicturesAhead(const std::vector<std::string>& names) : PicturesAhead(localFiles(names)) {}

PicturesAhead::PicturesAhead(std::vector<Planned> pictures) {
    std::lock_guard<std::mutex> guard(activeLock);
    if (active || pictures.empty()) return;
    state_ = std::make_shared<State>();
    state_->pictures = std::move(pictures);
    active = state_;
    // A machine without a thread to spare loads every picture on the
    // reader's; one that can start only some of them prepares with those.
    const std::size_t wanted = threadsFor(state_->pictures.size());
    try {
        while (state_->workers.size() < wanted) state_->workers.emplace_back(prepareAll, state_);
    } catch (const std::system_error&) {
    }
    if (state_->workers.empty()) {
        active.reset();
        state_.reset();
    }
}

std::size_t PicturesAhead::threadsFor(std::size_t pictures) {
    // The reader prepares too, so one core is left to it; a short list is
    // not worth a thread a picture.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(std::min(cores - 1, pictures), 1, kMaxThreads);
}

PicturesAhead::~PicturesAhead() {
    if (!state_) return;
    {
        std::lock_guard<std::mutex> guard(activeLock);
        state_->stopping = true;
        if (active == state_) active.reset();
    }
    state_->room.notify_all();
    state_->ready.notify_all();
    for (std::thread& worker : state_->workers) worker.join();
}

std::optional<LoadedPicture> PicturesAhead::take(const std::string& key) {
    std::unique_lock<std::mutex> guard(activeLock);
    const std::shared_ptr<State> state = active;
    for (;;) {
        if (!state || state->stopping) return std::nullopt;
        // The key's place in the list, looked for a short way past the
        // reader's: a reader that asks for pictures out of order gets no help.
        const std::size_t end = std::min(state->pictures.size(), state->first + 2 * kMaxAhead);
        std::size_t index = state->first;
        while (index < end && state->pictures[index].key != key) ++index;
        if (index == end) return std::nullopt;
        if (index >= state->next || state->slots[index - state->first].step == State::Step::Waiting) {
            // Not begun: the reader loads this one itself, and the preparing
            // goes on after it.
            state->dropBefore(index + 1);
            state->room.notify_all();
            return std::nullopt;
        }
        state->dropBefore(index);
        if (state->slots.front().step == State::Step::Ready) {
            LoadedPicture picture = std::move(state->slots.front().picture);
            state->dropBefore(index + 1);
            state->room.notify_all();
            return picture;
        }
        // A thread has it in hand. With one thread only, rather than wait
        // idle, the reader prepares a picture further on, if one is free;
        // with more, the cores are busy already and the reader would only
        // come back late for its picture.
        std::optional<std::size_t> further;
        if (state->workers.size() == 1 && (further = state->claim())) {
            state->prepare(*further, guard);
        } else {
            state->ready.wait(guard);
        }
    }
}

}  // namespace platform
