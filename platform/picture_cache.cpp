/*
 * Keeps drawn pixels in a list ordered by use, with a hash index from each key to its list node;
 * kept_ is the sum of the entries' bytes. On a miss in find, a caller can use makeRoom before
 * making the pixels and keep afterwards. The lock is not held between those calls, so keep looks
 * the key up again.
 */
#include "platform/picture_cache.h"

#include <functional>

namespace platform {

PictureCache& PictureCache::shared() {
    // Never destroyed: images may still be drawn or destroyed by threads
    // that outlive the end of main.
    static PictureCache* cache = new PictureCache();
    return *cache;
}

std::size_t PictureCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>()(k.picture);
    // The height is shifted up one bit to leave the lowest for smooth: a height of 10 adds 20, or
    // 21 when smooth.
    h ^= (std::size_t(unsigned(k.width)) * 0x9E3779B1u) + (std::size_t(unsigned(k.height)) << 1) + k.smooth;
    return h;
}

std::shared_ptr<const Surface> PictureCache::find(const Key& key) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // splice relinks the node without copying it, so the iterator stored in index_ stays valid.
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->pixels;
}

void PictureCache::trimFor(std::size_t bytes, Released& released) {
    // With a budget of 16, 14 kept and 5 wanted, entries go from the back until at most 11 remain.
    // A request above the budget would empty the list, so callers test for that first.
    while (!recent_.empty() && (kept_ + bytes > budget_ || kept_ > budget_)) {
        Entry& last = recent_.back();
        kept_ -= last.bytes;
        // last refers into the list node, so its key and pixels must be used before pop_back
        // destroys it.
        index_.erase(last.key);
        released.push_back(std::move(last.pixels));
        recent_.pop_back();
    }
}

void PictureCache::makeRoom(std::size_t bytes) {
    Released released;  // freed after the lock is let go
    std::lock_guard<std::mutex> guard(lock_);
    // keep would not store pixels larger than the budget, so nothing is given up for them.
    if (bytes <= budget_) trimFor(bytes, released);
}

std::shared_ptr<const Surface> PictureCache::keep(const Key& key, std::shared_ptr<const Surface> pixels) {
    if (!pixels) return pixels;
    const std::size_t bytes = bytesOf(*pixels);
    Released released;
    std::lock_guard<std::mutex> guard(lock_);
    auto it = index_.find(key);
    if (it != index_.end()) {
        recent_.splice(recent_.begin(), recent_, it->second);
        // The copy kept first wins, so both threads go on sharing one surface.
        return it->second->pixels;
    }
    if (bytes > budget_) return pixels;
    trimFor(bytes, released);
    recent_.push_front(Entry{key, pixels, bytes});
    index_.emplace(key, recent_.begin());
    kept_ += bytes;
    return pixels;
}

void PictureCache::forget(const void* picture) {
    Released released;
    std::lock_guard<std::mutex> guard(lock_);
    // One picture may have entries at several sizes and the index needs a full key, so the whole
    // list is walked.
    for (auto it = recent_.begin(); it != recent_.end();) {
        if (it->key.picture == picture) {
            kept_ -= it->bytes;
            released.push_back(std::move(it->pixels));
            index_.erase(it->key);
            it = recent_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t PictureCache::keptBytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return kept_;
}

std::size_t PictureCache::budget() const {
    std::lock_guard<std::mutex> guard(lock_);
    return budget_;
}

void PictureCache::setBudget(std::size_t bytes) {
    Released released;
    std::lock_guard<std::mutex> guard(lock_);
    budget_ = bytes;
    // No new bytes are asked for, so a raised budget gives up nothing.
    trimFor(0, released);
}

}  // namespace platform
