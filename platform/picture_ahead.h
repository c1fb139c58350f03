#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fetch_ahead.h"
#include "platform/image.h"

namespace platform {

// Reads and decodes the pictures of a lesson, in the order given, on threads
// of its own (one a spare core, at most kMaxThreads), ahead of a reader that
// loads them strictly one after the other (the loading window), which, rather
// than wait idle, prepares one further on itself: every core decodes. A
// picture's decoding is what the start waits for; the pictures are
// independent, so the time falls with each core up to the reader's own pace.
//
// While this object lives, an Image whose ahead key (Image::fromSource) is
// one of these keys takes its prepared result when it loads; the result is
// the one it would have reached itself (the same source, the same decoder).
// A stand-alone lesson's pictures are keyed by their names as the lesson
// writes them (Image::fromContentName). Pictures are prepared at most kMaxAhead pictures and kMaxHeldBytes
// ahead of the reader; a name the reader skips is dropped, a name it asks for
// out of order is loaded the usual way and the preparing goes on after it.
// One list is prepared at a time: a second object waits its turn by doing
// nothing (its reader loads every picture itself). Destroying the object
// stops the threads after the pictures in hand and drops what was not taken.
class PicturesAhead : public ReadAhead {
public:
    static constexpr std::size_t kMaxAhead = 16;
    static constexpr std::size_t kMaxHeldBytes = 16u << 20;
    static constexpr std::size_t kMaxThreads = 6;

    struct Planned {
        std::string key;
        ImageSource source;
    };
    explicit PicturesAhead(std::vector<Planned> pictures);
    // A stand-alone lesson's pictures by their names, read as
    // Image::fromContentName reads them (LocalLesson).
    explicit PicturesAhead(const std::vector<std::string>& names);
    ~PicturesAhead() override;
    PicturesAhead(const PicturesAhead&) = delete;
    PicturesAhead& operator=(const PicturesAhead&) = delete;

    // The prepared picture for a key of the list being prepared, waiting
    // while it is in hand; nothing when no list is being prepared or the key
    // is not next in it, and then the caller loads the picture itself.
    static std::optional<LoadedPicture> take(const std::string& key);

    // The threads that prepare a list of this many pictures on this machine.
    static std::size_t threadsFor(std::size_t pictures);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
