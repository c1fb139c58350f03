#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/url.h"

namespace platform {

// Work done for a reader ahead of its asking, for as long as the object lives.
class ReadAhead {
public:
    virtual ~ReadAhead() = default;
};

// Asks for files before a reader fetches them one by one, in the order given,
// where each request costs far more than its bytes: in the browser a request
// takes several milliseconds however small the file, so a few hundred
// pictures fetched strictly one after the other keep the learner waiting for
// seconds. While this object lives, fetchUrl of one of these files takes the
// answer that is on its way or has arrived instead of asking again; the
// answer is the same (status, redirects, size cap and timeout are judged as
// in fetchUrl with these limits). The reader still gets each file whole, in
// its own order; only the requests overlap.
//
// A few requests are in flight at a time, and answers nobody has taken yet are
// held only a bounded distance and a bounded number of bytes ahead of the
// reader, so a list of a million names costs no more than a short one. A file
// the reader skips is given up; a file it asks for out of order is fetched
// the usual way. Destroying this object drops what was not taken.
//
// On the desktop a request costs about as much as its bytes, and this does
// nothing. Files a name does not resolve to (Url::resolve) are not asked for.
//
// The limits' budget (FetchBudget), if any, lives as long as this object:
// the files of the list share it while they are read.
class FetchAhead : public ReadAhead {
public:
    FetchAhead(Url base, std::vector<std::string> names, const FetchLimits& limits);
    ~FetchAhead() override;
    FetchAhead(const FetchAhead&) = delete;
    FetchAhead& operator=(const FetchAhead&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
    std::shared_ptr<FetchBudget> budget_;
};

// The bookkeeping of FetchAhead, apart from the fetching: which files of the
// list to ask for next, within its bounds, as the answers arrive and the
// reader takes them. Files are numbered by their place in the list.
class AheadWindow {
public:
    struct Bounds {
        // Requests handed to the browser at once: it opens at most six
        // connections to a server and queues the rest, and a short queue
        // keeps every connection busy between two answers.
        std::size_t maxInFlight = 12;
        std::size_t maxAhead = 64;             // files asked for but not yet taken
        std::size_t maxHeldBytes = 16u << 20;  // bytes arrived but not yet taken (answers
                                               // in flight may add one file each)
    };

    AheadWindow(std::size_t count, Bounds bounds);

    // The files to ask for now, in list order, as many as the bounds allow;
    // from here on they count as in flight.
    std::vector<std::size_t> toRequest();

    // The answer for a file asked for: delivered (with its size) or failed.
    // Whether it is kept for the reader is then held(index).
    void answered(std::size_t index, bool delivered, std::size_t bytes);

    // The reader wants file index. Files before it that it did not take are
    // given up (their held bytes no longer count). True when the file had been
    // asked for: the reader gets its answer. False when it had not been (or
    // was already taken or given up): the reader fetches it itself; the files
    // after it are still asked for ahead.
    bool take(std::size_t index);

    // Whether the answer for index waits here for the reader: it has arrived
    // and the reader has neither taken nor given it up. (An answer the reader
    // took while it was in flight goes to that reader, not here.)
    bool held(std::size_t index) const;

    // The files asked for so far are those before requestedEnd(); the reader
    // has moved past those before firstOpen().
    std::size_t requestedEnd() const { return next_; }
    std::size_t firstOpen() const { return first_; }
    std::size_t inFlight() const { return inFlight_; }
    std::size_t heldBytes() const { return heldBytes_; }

private:
    enum class Slot { InFlight, Arrived, Failed };
    struct Entry {
        Slot slot = Slot::InFlight;
        std::size_t bytes = 0;
    };

    std::size_t count_;
    Bounds bounds_;
    std::size_t first_ = 0;  // window_[0] is file first_
    std::size_t next_ = 0;   // files before next_ have been asked for
    std::size_t inFlight_ = 0;
    std::size_t heldBytes_ = 0;
    std::deque<Entry> window_;  // files first_ .. next_-1
    // Files given up or taken while their request was still in flight; their
    // answers still end a request.
    std::vector<std::size_t> leftInFlight_;
};

}  // namespace platform
