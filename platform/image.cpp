#include "platform/image.h"

#include <condition_variable>
#include <deque>
#include <new>
#include <thread>

#include "platform/graphics.h"
#include "platform/locallesson.h"
#include "platform/picture_ahead.h"
#include "platform/picture_cache.h"
#include "platform/toolkit.h"

namespace platform {

ImageObserver::ImageObserver() : link_(std::make_shared<Link>(Link{this})) {}
ImageObserver::~ImageObserver() { link_->target = nullptr; }

// Decodes pictures in the background, in the order they were asked for.
// It lives for the whole process, so threads still decoding at exit never
// meet a destroyed queue.
class ImageLoader {
public:
    static ImageLoader& get() {
        static ImageLoader* loader = new ImageLoader();
        return *loader;
    }

    void enqueue(std::shared_ptr<Image> img) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            queue_.push_back(std::move(img));
            if (workers_ < kMaxWorkers && idle_ == 0) {
                ++workers_;
                std::thread([this] { work(); }).detach();
            }
        }
        signal_.notify_one();
    }

private:
    static constexpr int kMaxWorkers = 2;

    void work() {
        for (;;) {
            std::shared_ptr<Image> img;
            {
                std::unique_lock<std::mutex> guard(lock_);
                ++idle_;
                signal_.wait(guard, [this] { return !queue_.empty(); });
                --idle_;
                img = std::move(queue_.front());
                queue_.pop_front();
            }
            img->load();
        }
    }

    std::mutex lock_;
    std::condition_variable signal_;
    std::deque<std::shared_ptr<Image>> queue_;
    int workers_ = 0;
    int idle_ = 0;
};

Image::Image(std::string name, ImageSource source) : name_(std::move(name)), source_(std::move(source)) {}
Image::~Image() {
    if (cached_.load()) PictureCache::shared().forget(this);
}

std::shared_ptr<Image> Image::fromFile(std::string path) {
    ImageSource source = localPictureFile(path);
    return std::shared_ptr<Image>(new Image(std::move(path), std::move(source)));
}

std::shared_ptr<Image> Image::fromContentName(std::string name) {
    // Names are used as the lesson writes them; readRegularFile refuses an
    // empty name or one with a NUL byte as Missing. The folder's lesson pack
    // stands in for the pictures the folder lacks.
    ImageSource source = LocalLesson::workingDirectory()->pictureSource(name);
    std::string key = name;
    return fromSource(std::move(name), std::move(source), std::move(key));
}

std::shared_ptr<Image> Image::fromSource(std::string name, ImageSource source, std::string aheadKey) {
    std::shared_ptr<Image> image(new Image(std::move(name), std::move(source)));
    image->aheadKey_ = std::move(aheadKey);
    return image;
}

std::shared_ptr<Image> Image::createOffscreen(int width, int height, double scale) {
    if (width <= 0 || height <= 0) return nullptr;
    auto img = std::shared_ptr<Image>(new Image("offscreen", nullptr));
    img->offscreen_ = std::make_shared<Surface>(width, height, scale, 0xFFFFFFFFu);
    img->width_ = width;
    img->height_ = height;
    img->started_ = true;
    img->status_ = ImageObserver::WIDTH | ImageObserver::HEIGHT | ImageObserver::ALLBITS;
    return img;
}

std::shared_ptr<Image> Image::fromSurface(Surface pixels) {
    auto img = std::shared_ptr<Image>(new Image("pixels", nullptr));
    img->width_ = pixels.width();
    img->height_ = pixels.height();
    img->surface_ = std::make_shared<const Surface>(std::move(pixels));
    img->started_ = true;
    img->status_ = ImageObserver::WIDTH | ImageObserver::HEIGHT | ImageObserver::ALLBITS;
    return img;
}

std::shared_ptr<const Surface> Image::pixels() const {
    if ((status() & ImageObserver::ALLBITS) == 0) return nullptr;
    if (offscreen_) return offscreen_;
    if (!keptEncoded_) return surface_;
    const PictureCache::Key key{this};
    PictureCache& cache = PictureCache::shared();
    if (auto kept = cache.find(key)) return kept;
    cache.makeRoom(std::size_t(width_.load()) * std::size_t(height_.load()) * sizeof(std::uint32_t));
    // The same bytes decoded the same way: only running out of memory can
    // fail now, and then the picture draws nothing.
    std::unique_ptr<Surface> colours;
    try {
        colours = decodePicture(encoded_.data(), encoded_.size()).pixels;
    } catch (const std::bad_alloc&) {
    }
    if (!colours) return nullptr;
    cached_.store(true);
    return cache.keep(key, std::move(colours));
}

std::shared_ptr<const Surface> Image::scaledPixels(int width, int height, bool smooth) {
    constexpr std::int64_t kMaxScaledPixels = 4096 * 4096;
    if (offscreen_ || (status() & ImageObserver::ALLBITS) == 0 || width <= 0 || height <= 0 ||
        std::int64_t(width) * height > kMaxScaledPixels) {
        return nullptr;
    }
    const PictureCache::Key key{this, width, height, smooth};
    PictureCache& cache = PictureCache::shared();
    if (auto kept = cache.find(key)) return kept;
    cache.makeRoom(std::size_t(width) * std::size_t(height) * sizeof(std::uint32_t));
    const std::shared_ptr<const Surface> source = pixels();
    if (!source) return nullptr;
    std::shared_ptr<Surface> target;
    try {
        if (smooth) {
            target = std::make_shared<Surface>(smoothScaled(*source, width, height));
        } else {
            target = std::make_shared<Surface>(width, height, 0u);
            Graphics g(target, Point{0, 0}, target->bounds());
            g.copySurfaceScaled(*source, 0, 0, width, height);
            target->setHasAlpha(source->hasAlpha());
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    cached_.store(true);
    return cache.keep(key, std::move(target));
}

std::unique_ptr<Graphics> Image::getGraphics() {
    if (!offscreen_) return nullptr;
    return std::make_unique<Graphics>(offscreen_, Point{0, 0}, offscreen_->bounds());
}

void Image::addObserver(ImageObserver* o) {
    if (o == nullptr) return;
    std::lock_guard<std::mutex> guard(observerLock_);
    for (auto& w : observers_) {
        auto l = w.lock();
        if (l && l->target == o) return;
    }
    observers_.push_back(o->link());
}

LoadedPicture loadPicture(const ImageSource& source) {
    LoadedPicture loaded;
    // An exception leaving a loader thread would end the program; a source
    // that throws or runs out of memory is just a picture that failed.
    try {
        loaded.decoded.problem = source ? source(loaded.bytes) : LoadProblem::Missing;
        if (loaded.decoded.problem == LoadProblem::None) {
            loaded.decoded = checkPicture(loaded.bytes.data(), loaded.bytes.size());
        }
    } catch (const std::bad_alloc&) {
        loaded.decoded = {nullptr, LoadProblem::OutOfMemory};
    } catch (...) {
        loaded.decoded = {nullptr, LoadProblem::FetchFailed};
    }
    return loaded;
}

ImageSource localPictureFile(std::string path) {
    return [path = std::move(path)](std::vector<std::uint8_t>& bytes) {
        return readRegularFile(path, kMaxPictureFileBytes, bytes);
    };
}

void Image::load() {
    if (!aheadKey_.empty()) {
        if (std::optional<LoadedPicture> prepared = PicturesAhead::take(aheadKey_)) {
            finishLoading(std::move(*prepared));
            return;
        }
    }
    finishLoading(loadPicture(source_));
}

void Image::loadOnThisThread() {
    bool expected = false;
    if (started_.compare_exchange_strong(expected, true)) {
        load();
        return;
    }
    waitUntilDone();
}

void Image::startLoading() {
    bool expected = false;
    if (!started_.compare_exchange_strong(expected, true)) return;
    ImageLoader::get().enqueue(shared_from_this());
}

int Image::getWidth(ImageObserver* observer) {
    int w = width_.load();
    if (w < 0) {
        addObserver(observer);
        startLoading();
        w = width_.load();
    }
    return w;
}

int Image::getHeight(ImageObserver* observer) {
    int h = height_.load();
    if (h < 0) {
        addObserver(observer);
        startLoading();
        h = height_.load();
    }
    return h;
}

bool Image::prepare(ImageObserver* observer) {
    int s = status();
    if ((s & ImageObserver::ALLBITS) != 0) return true;
    if ((s & (ImageObserver::ERROR | ImageObserver::ABORT)) != 0) return false;
    addObserver(observer);
    startLoading();
    return (status() & ImageObserver::ALLBITS) != 0;
}

int Image::check(ImageObserver* observer) {
    int s = status();
    if ((s & (ImageObserver::ALLBITS | ImageObserver::ERROR | ImageObserver::ABORT)) == 0) addObserver(observer);
    return status();
}

LoadProblem Image::problem() const { return problem_.load(std::memory_order_acquire); }

void Image::finishLoading(LoadedPicture loaded) {
    DecodedPicture& decoded = loaded.decoded;
    std::vector<std::uint8_t>& file = loaded.bytes;
    int flags;
    const bool checked = decoded.checkedWidth > 0 && decoded.problem == LoadProblem::None;
    if (decoded.pixels || decoded.indexed || checked) {
        const int width = decoded.indexed  ? decoded.indexed->width
                          : decoded.pixels ? decoded.pixels->width()
                                           : decoded.checkedWidth;
        const int height = decoded.indexed  ? decoded.indexed->height
                           : decoded.pixels ? decoded.pixels->height()
                                            : decoded.checkedHeight;
        width_ = width;
        height_ = height;
        if (decoded.fullWidth > 0) {
            fileWidth_ = decoded.fullWidth;
            fileHeight_ = decoded.fullHeight;
        }
        if (checked || (!file.empty() && file.size() < std::size_t(width) * std::size_t(height) * 4)) {
            encoded_ = std::move(file);
            keptEncoded_ = true;
            // Colours already made are kept for the first draw, which would
            // otherwise make them again from the file.
            if (decoded.pixels) {
                cached_.store(true);
                PictureCache::shared().keep(PictureCache::Key{this},
                                            std::shared_ptr<const Surface>(std::move(decoded.pixels)));
            }
        } else {
            try {
                surface_ = std::shared_ptr<const Surface>(std::move(decoded).inColours().pixels);
            } catch (const std::bad_alloc&) {
                // No memory for its colours: the picture draws nothing.
            }
        }
        flags = ImageObserver::WIDTH | ImageObserver::HEIGHT | ImageObserver::PROPERTIES | ImageObserver::SOMEBITS |
                ImageObserver::ALLBITS;
    } else {
        const LoadProblem problem = decoded.problem;
        problem_.store(problem == LoadProblem::None ? LoadProblem::Damaged : problem, std::memory_order_release);
        flags = ImageObserver::ERROR | ImageObserver::ABORT;
    }
    // The release store publishes the pixels to every thread that sees the bits.
    status_.store(flags, std::memory_order_release);
    // Observers' news is queued before waiters wake, so a waiter that then
    // serves the event queue is sure to deliver it.
    notifyObservers(flags);
    std::vector<std::function<void()>> waiters;
    {
        std::lock_guard<std::mutex> guard(doneLock_);
        waiters.swap(doneCallbacks_);
    }
    doneSignal_.notify_all();
    for (auto& fn : waiters) fn();
}

void Image::whenDone(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> guard(doneLock_);
        // Checked under the lock that finishLoading takes after publishing
        // the bits, so a callback is either kept for it or called here.
        if ((status() & (ImageObserver::ALLBITS | ImageObserver::ERROR | ImageObserver::ABORT)) == 0) {
            doneCallbacks_.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

void Image::notifyObservers(int flags) {
    std::vector<std::weak_ptr<ImageObserver::Link>> targets;
    {
        std::lock_guard<std::mutex> guard(observerLock_);
        targets.swap(observers_);
    }
    if (targets.empty() || !Toolkit::isRunning()) return;
    // Observers are components; they hear the news on the event thread.
    std::weak_ptr<Image> self = weak_from_this();
    Toolkit::invokeLater([self, targets = std::move(targets), flags] {
        auto img = self.lock();
        if (!img) return;
        for (const auto& w : targets) {
            auto l = w.lock();
            if (l && l->target != nullptr) l->target->imageUpdate(*img, flags, 0, 0, img->width_, img->height_);
        }
    });
}

int Image::waitUntilDone() {
    int s = status();
    if ((s & (ImageObserver::ALLBITS | ImageObserver::ERROR | ImageObserver::ABORT)) != 0) return s;
    startLoading();
    std::unique_lock<std::mutex> guard(doneLock_);
    doneSignal_.wait(guard, [this] {
        return (status() & (ImageObserver::ALLBITS | ImageObserver::ERROR | ImageObserver::ABORT)) != 0;
    });
    return status();
}

}  // namespace platform
