// Fetching in the browser. Every request is made by the page's own thread
// with the browser's fetch API (platform/web/fetch_lib.js), which streams the
// body, so that a size cap stops a download as it passes the cap and a text
// file cut off keeps what arrived; the answer is handed to the program's
// thread that waits for it here (the loading thread or the image loader,
// never the page's thread, which never waits for the program). Files asked
// for ahead (FetchAhead) are requested several at a time before anyone waits.
//
// The page's thread takes no lock here: an answer goes into a queue that
// takes none (page_queue.h) and rings a bell; the program's threads take the
// answers out under the registry's lock whenever they come to it.
//
// Implements: fetchUrl and fetchText for http and https URLs, and FetchAhead,
// through the fetch API.
// Leaves out: file URLs, which a page cannot read.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/fetch_ahead.h"
#include "platform/threads.h"
#include "platform/url.h"
#include "platform/web/page_bell.h"
#include "platform/web/page_queue.h"

extern "C" {
// platform/web/fetch_lib.js, run later on the page's thread: one file of a set
// asked for (the url is a malloc'd string freed there), answered through
// pelorin_fetch_arrived; and a set's requests abandoned.
void pelorin_fetch_get(int set, int index, char* url, int timeoutMillis, double maxBytes, int keepPartial);
void pelorin_fetch_stop(int set);
}

namespace platform {
namespace {

long timeoutOf(const FetchLimits& limits) { return limits.totalTimeoutMs > 0 ? limits.totalTimeoutMs : 1; }

// How pelorin_fetch_arrived says a request ended.
enum ArrivedAs { kFailed = 0, kDelivered = 1, kTimedOut = 2 };

// The page's thread ends every request at its timeout; a reader waits this
// much longer for the answer before it gives up on the page, whose timers a
// browser may slow down in a background tab.
constexpr long kPageGraceMs = 5000;

// An answer that arrived: a malloc'd body (null when it failed or is empty).
struct Answer {
    bool delivered = false;
    bool timedOut = false;  // failed because its time ran out
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The files of one FetchAhead, or the single file of one fetch.
struct AheadSet {
    AheadSet(Url b, std::vector<std::string> n, const FetchLimits& l)
        : base(std::move(b)), names(std::move(n)), limits(l), window(names.size(), AheadWindow::Bounds{}) {}
    AheadSet(const Url& url, const FetchLimits& l, bool partial)
        : base(url), names{std::string()}, limits(l), single(true), keepPartial(partial), window(1, AheadWindow::Bounds{}) {}

    std::string urlAt(std::size_t index) const {
        if (single) return base.toString();
        std::optional<Url> url = base.resolve(names[index]);
        return url ? url->toString() : std::string();
    }

    Url base;
    std::vector<std::string> names;
    FetchLimits limits;
    bool single = false;       // one reader's own request, not shared with other readers
    bool keepPartial = false;  // a text file: what arrived before a break, a stall or the cap counts
    long askedMs = 0;          // single: the time its request was given
    AheadWindow window;
    std::unordered_map<std::size_t, std::string> askedUrls;  // the window's files
    std::unordered_map<std::size_t, Answer> answers;         // held, or waited for
    std::unordered_set<std::size_t> awaited;                 // taken while in flight
};

// An answer as the page hands it over: a request of a set, and its answer.
struct Arrival {
    int set = 0;
    std::size_t index = 0;
    Answer answer;
};

// Every file asked for, shared by the threads that read them. The page's
// thread only puts answers into the arrivals queue (deliver); the readers
// take them in under the lock (takeArrivals), and nothing waits for the page
// while holding it.
class FetchRegistry {
public:
    enum class Outcome { NotAhead, Delivered, Failed };

    static FetchRegistry& instance() {
        static FetchRegistry* registry = new FetchRegistry;  // lives as long as the page
        return *registry;
    }

    int open(Url base, std::vector<std::string> names, const FetchLimits& limits) {
        std::lock_guard<std::mutex> guard(lock_);
        takeArrivals();
        const int id = nextId_++;
        auto set = std::make_unique<AheadSet>(std::move(base), std::move(names), limits);
        AheadSet& added = *set;
        sets_.emplace(id, std::move(set));
        askMore(id, added);
        return id;
    }

    void close(int id) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            takeArrivals();
            auto found = sets_.find(id);
            if (found == sets_.end()) return;
            for (auto& [index, answer] : found->second->answers) std::free(answer.data);
            sets_.erase(found);
        }
        bell_.ring();
        pelorin_fetch_stop(id);
    }

    // The body of url if it was asked for ahead: the answer, as fetchUrl with
    // the set's limits would give it, once it arrives or timeoutMs has passed.
    Outcome take(const std::string& url, long timeoutMs, Answer& out) {
        std::unique_lock<std::mutex> guard(lock_);
        takeArrivals();
        int id = 0;
        std::size_t index = 0;
        if (!find(url, id, index)) return Outcome::NotAhead;
        AheadSet& set = *sets_.at(id);
        const bool asked = set.window.take(index);
        // What the reader moved past is given up.
        for (auto it = set.answers.begin(); it != set.answers.end();) {
            if (it->first < index && set.awaited.count(it->first) == 0) {
                std::free(it->second.data);
                it = set.answers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = set.askedUrls.begin(); it != set.askedUrls.end();) {
            it = it->first <= index ? set.askedUrls.erase(it) : std::next(it);
        }
        askMore(id, set);
        if (!asked) return Outcome::NotAhead;

        set.awaited.insert(index);
        return await(guard, id, index, timeoutMs, out);
    }

    // A request of the reader's own: the whole answer, or for a text file
    // what arrived, as fetchUrl and fetchText describe.
    bool fetch(const Url& url, const FetchLimits& limits, bool keepPartial, Answer& out) {
        std::unique_lock<std::mutex> guard(lock_);
        takeArrivals();
        const int id = nextId_++;
        AheadSet& set = *sets_.emplace(id, std::make_unique<AheadSet>(url, limits, keepPartial)).first->second;
        askMore(id, set);
        set.window.take(0);
        set.awaited.insert(0);
        const Outcome outcome = await(guard, id, 0, set.askedMs, out);
        guard.unlock();
        close(id);
        return outcome == Outcome::Delivered;
    }

    // On the page's thread: the answer to pelorin_fetch_get. False when the
    // queue is full; the page keeps the answer and hands it over again.
    bool deliver(const Arrival& arrival) {
        if (!arrivals_.tryPush(arrival)) return false;
        bell_.ring();
        return true;
    }

private:
    FetchRegistry() = default;

    // With the lock held: the answers the page has handed over since, each
    // where its reader looks for it (arrived).
    void takeArrivals() {
        Arrival arrival;
        while (arrivals_.tryPop(arrival)) arrived(arrival.set, arrival.index, arrival.answer);
    }

    void arrived(int id, std::size_t index, const Answer& answer) {
        auto found = sets_.find(id);
        if (found == sets_.end()) {
            std::free(answer.data);
            return;
        }
        AheadSet& set = *found->second;
        if (answer.timedOut && set.limits.budget) set.limits.budget->timedOut();
        set.window.answered(index, answer.delivered, answer.size);
        if (set.awaited.count(index) != 0 || set.window.held(index)) {
            set.answers[index] = answer;
        } else {
            std::free(answer.data);
        }
        askMore(id, set);
    }

    // Waits, with the lock held by guard, for the answer to a file the
    // reader took while it was in flight. The lock is let go while waiting
    // for the bell, and the answers that came meanwhile are taken in.
    Outcome await(std::unique_lock<std::mutex>& guard, int id, std::size_t index, long timeoutMs, Answer& out) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs + kPageGraceMs);
        // Once the set's shared time has begun to run out, nobody waits past its end.
        const std::shared_ptr<FetchBudget> budget = sets_.at(id)->limits.budget;
        if (budget) {
            if (std::optional<FetchBudget::Clock::time_point> end = budget->deadline()) deadline = std::min(deadline, *end);
        }
        bool arrived = false;
        for (;;) {
            const std::uint32_t seen = bell_.count();
            takeArrivals();
            auto open = sets_.find(id);
            if (open == sets_.end() || open->second->answers.count(index) != 0) {
                arrived = true;
                break;
            }
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) break;
            guard.unlock();
            bell_.wait(seen, std::chrono::duration<double, std::milli>(left).count());
            guard.lock();
        }
        auto open = sets_.find(id);
        if (open == sets_.end()) return Outcome::NotAhead;  // closed meanwhile: the reader asks again
        open->second->awaited.erase(index);
        if (!arrived) {
            // The page never answered in time; a late answer is dropped.
            if (budget) budget->timedOut();
            return Outcome::Failed;
        }
        auto answer = open->second->answers.find(index);
        out = answer->second;
        open->second->answers.erase(answer);
        return out.delivered ? Outcome::Delivered : Outcome::Failed;
    }

    // Where url is among the files a set has asked for, or the next one it
    // would ask for.
    bool find(const std::string& url, int& id, std::size_t& index) const {
        for (const auto& [setId, set] : sets_) {
            if (set->single) continue;
            // The first of equal names: a list may name a file twice.
            bool found = false;
            for (const auto& [place, asked] : set->askedUrls) {
                if (asked == url && (!found || place < index)) {
                    found = true;
                    index = place;
                }
            }
            if (found) {
                id = setId;
                return true;
            }
            const std::size_t next = set->window.requestedEnd();
            if (next < set->names.size() && set->urlAt(next) == url) {
                id = setId;
                index = next;
                return true;
            }
        }
        return false;
    }

    // Asks for as many files as the window allows. A name that resolves to
    // nothing is never read, so it is answered at once as a failure.
    void askMore(int id, AheadSet& set) {
        for (std::vector<std::size_t> batch = set.window.toRequest(); !batch.empty();
             batch = set.window.toRequest()) {
            for (std::size_t index : batch) {
                std::string url = set.urlAt(index);
                // Once the set's shared time is spent, the rest is not asked for.
                const long allowed = set.limits.allowedMs();
                if (set.single) set.askedMs = allowed;
                if (allowed <= 0) url.clear();
                char* copy = url.empty() ? nullptr : static_cast<char*>(std::malloc(url.size() + 1));
                if (copy == nullptr) {
                    set.window.answered(index, false, 0);
                    set.answers[index] = Answer{};
                    continue;
                }
                std::memcpy(copy, url.c_str(), url.size() + 1);
                set.askedUrls[index] = std::move(url);
                // Posted to the page's thread (this runs on a reader's); nothing waits.
                pelorin_fetch_get(id, int(index), copy, int(allowed), double(set.limits.maxBodyBytes),
                                  set.keepPartial ? 1 : 0);
            }
        }
    }

    std::mutex lock_;  // never taken on the page's thread
    PageBell bell_;    // rung for every answer handed over, and when a set closes
    // Room for every request in flight many times over; a full queue only
    // makes the page hand an answer over a little later.
    PageQueue<Arrival, 256> arrivals_;
    std::unordered_map<int, std::unique_ptr<AheadSet>> sets_;
    int nextId_ = 1;
};

// keepPartial: a text file keeps its first maxBodyBytes bytes, and what
// arrived before the transfer broke off; anything else that is larger or cut
// short fails. A redirect, a status outside 2xx, a timeout or a network
// failure gives false and an empty body, as on the desktop.
template <typename Body>
bool fetchInto(const Url& url, Body& body, const FetchLimits& limits, bool keepPartial) {
    body.clear();
    // The page cannot read this machine's files; only http and https.
    if (url.isFile()) return false;
    FetchRegistry& registry = FetchRegistry::instance();
    Answer answer;
    FetchRegistry::Outcome outcome = FetchRegistry::Outcome::NotAhead;
    if (!keepPartial) outcome = registry.take(url.toString(), timeoutOf(limits), answer);
    if (outcome == FetchRegistry::Outcome::Failed) return false;
    if (outcome == FetchRegistry::Outcome::NotAhead && !registry.fetch(url, limits, keepPartial, answer)) {
        return false;
    }
    // The check of a file's first bytes is made here, after it arrived: the
    // one file that has it, the lesson pack, the page reads and checks
    // itself as it streams (pelorin-start.js).
    const bool refused =
        limits.acceptsStart != nullptr &&
        !limits.acceptsStart(std::string_view(reinterpret_cast<const char*>(answer.data), answer.data ? answer.size : 0));
    if (answer.size > limits.maxBodyBytes || refused) {
        std::free(answer.data);
        return false;
    }
    try {
        if (answer.size > 0) body.assign(answer.data, answer.data + answer.size);
    } catch (...) {
        std::free(answer.data);
        body.clear();
        return false;
    }
    std::free(answer.data);
    return true;
}

}  // namespace

struct FetchAhead::State {
    int id = 0;
};

FetchAhead::FetchAhead(Url base, std::vector<std::string> names, const FetchLimits& limits)
    : state_(std::make_unique<State>()), budget_(limits.budget) {
    state_->id = FetchRegistry::instance().open(std::move(base), std::move(names), limits);
}

FetchAhead::~FetchAhead() { FetchRegistry::instance().close(state_->id); }

bool fetchText(const Url& url, std::string& body, const FetchLimits& limits) {
    return fetchInto(url, body, limits, true);
}

bool fetchUrl(const Url& url, std::string& body, const FetchLimits& limits) {
    return fetchInto(url, body, limits, false);
}

bool fetchUrl(const Url& url, std::vector<std::uint8_t>& body, const FetchLimits& limits) {
    return fetchInto(url, body, limits, false);
}

}  // namespace platform

// On the browser's own thread: 1 when the answer was taken, 0 when the page
// must hand it over again later (the queue is full).
extern "C" EMSCRIPTEN_KEEPALIVE int pelorin_fetch_arrived(int set, int index, std::uint8_t* data, double size,
                                                          int arrivedAs) {
    if (index < 0) {
        std::free(data);
        return 1;
    }
    platform::Arrival arrival;
    arrival.set = set;
    arrival.index = std::size_t(index);
    arrival.answer.delivered = arrivedAs == platform::kDelivered;
    arrival.answer.timedOut = arrivedAs == platform::kTimedOut;
    arrival.answer.data = data;
    arrival.answer.size = arrival.answer.delivered ? std::size_t(size) : 0;
    return platform::FetchRegistry::instance().deliver(arrival) ? 1 : 0;
}
