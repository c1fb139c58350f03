#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/surface.h"

namespace platform {

// What drawing makes from decoded pictures, kept for the next paint: their
// colours, and copies scaled to the device pixels they cover. All of it
// together stays within a byte budget; the least recently used pixels are
// given up first and made again when next drawn. At a screen ratio of 3 a
// background stretched over a window is 6.5 MB and a sign 100 KB, so keeping
// everything ever drawn grows with every screen and sign a learner meets.
//
// A caller that holds pixels keeps them alive after the cache gives them up;
// only what the cache holds counts against the budget. Safe on any thread.
class PictureCache {
public:
    // Two screens' backgrounds at ratio 3 and the signs of a few words.
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{16} << 20;

    // Which pixels: a picture, by its address, with a size (0 x 0 for its
    // colours at its own size) and how they were scaled.
    struct Key {
        const void* picture = nullptr;
        int width = 0;
        int height = 0;
        bool smooth = false;
        bool operator==(const Key&) const = default;
    };

    explicit PictureCache(std::size_t budgetBytes = kDefaultBudgetBytes) : budget_(budgetBytes) {}
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The one cache that images draw through.
    static PictureCache& shared();

    // The pixels kept for the key, now the most recently used; null if none.
    std::shared_ptr<const Surface> find(const Key& key);
    // Gives up the least recently used pixels until bytes more would fit, so
    // that what is about to be made can take the memory given up.
    void makeRoom(std::size_t bytes);
    // Keeps the pixels for the key and returns them, or returns the ones kept
    // for it meanwhile (made by another thread at the same time). Pixels
    // larger than the whole budget are returned and not kept.
    std::shared_ptr<const Surface> keep(const Key& key, std::shared_ptr<const Surface> pixels);
    // Gives up everything kept for the picture: it is going away, and another
    // one may come to its address.
    void forget(const void* picture);

    std::size_t keptBytes() const;
    std::size_t budget() const;
    // Gives up at once what no longer fits.
    void setBudget(std::size_t bytes);

    static std::size_t bytesOf(const Surface& s) {
        return std::size_t(s.width()) * std::size_t(s.height()) * sizeof(std::uint32_t);
    }

private:
    struct Entry {
        Key key;
        std::shared_ptr<const Surface> pixels;
        std::size_t bytes;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    // Pixels given up, to be freed once lock_ is let go (declared before
    // the guard, so destroyed after it).
    using Released = std::vector<std::shared_ptr<const Surface>>;
    // Gives up the least recently used until kept + bytes fits; under lock_.
    void trimFor(std::size_t bytes, Released& released);

    mutable std::mutex lock_;
    std::size_t budget_;
    std::size_t kept_ = 0;
    std::list<Entry> recent_;  // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};

}  // namespace platform
