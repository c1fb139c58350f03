#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/surface.h"

namespace platform {

class Image;
struct DecodedPicture;
struct LoadedPicture;
class Graphics;

// Receives news about an image as it loads. Notifications are delivered on
// the event thread, and only while the observer is alive: an observer that is
// destroyed simply stops hearing about it.
class ImageObserver {
public:
    // Status bits of imageUpdate and checkImage.
    static constexpr int WIDTH = 1;
    static constexpr int HEIGHT = 2;
    static constexpr int PROPERTIES = 4;
    static constexpr int SOMEBITS = 8;
    static constexpr int FRAMEBITS = 16;
    static constexpr int ALLBITS = 32;
    static constexpr int ERROR = 64;
    static constexpr int ABORT = 128;

    ImageObserver();
    ImageObserver(const ImageObserver&) = delete;
    ImageObserver& operator=(const ImageObserver&) = delete;
    virtual ~ImageObserver();

    // Returns false when the observer wants no further notifications.
    virtual bool imageUpdate(Image& img, int infoflags, int x, int y, int width, int height) = 0;

    // A handle that outlives the observer and tells whether it is still there.
    struct Link {
        ImageObserver* target;
    };
    std::shared_ptr<Link> link() const { return link_; }

private:
    std::shared_ptr<Link> link_;
};

// Where the bytes of an image come from: a function that fills bytes with the
// whole file and returns LoadProblem::None, or returns why it cannot be had.
// Called on the loader thread.
using ImageSource = std::function<LoadProblem(std::vector<std::uint8_t>& bytes)>;

// A picture that is decoded in the background. Width and height answer -1
// until known. A missing or undecodable picture ends with the ERROR bit and
// never reaches ALLBITS. Off-screen images (createImage) are complete at once
// and can be drawn into through getGraphics().
class Image : public std::enable_shared_from_this<Image> {
public:
    // A picture loaded from a local file, relative to the working directory.
    // Only a regular file of at most kMaxPictureFileBytes is read.
    static std::shared_ptr<Image> fromFile(std::string path);
    // A picture of a stand-alone lesson, by its name exactly as the lesson
    // files write it: relative to the working directory, or absolute, or
    // leading to a shared folder beside it ("../shared/A1.gif"). Only an
    // empty name or one holding a NUL byte is refused (Missing).
    static std::shared_ptr<Image> fromContentName(std::string name);
    // A picture whose bytes come from the given source (network, memory, ...).
    // With a key, a PicturesAhead that prepares a picture of that key gives
    // its result instead (the same source read and decoded ahead).
    static std::shared_ptr<Image> fromSource(std::string name, ImageSource source, std::string aheadKey = {});
    // A complete, writable off-screen image (opaque white until drawn on),
    // width x height logical pixels held at the scale (see Surface).
    static std::shared_ptr<Image> createOffscreen(int width, int height, double scale = 1.0);
    // A complete image holding the given pixels.
    static std::shared_ptr<Image> fromSurface(Surface pixels);

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    const std::string& name() const { return name_; }
    int getWidth(ImageObserver* observer = nullptr);
    int getHeight(ImageObserver* observer = nullptr);

    // Starts loading if it has not started; true when the image is complete.
    bool prepare(ImageObserver* observer);
    // The status bits so far; registers the observer for later news.
    int check(ImageObserver* observer);
    int status() const { return status_.load(std::memory_order_acquire); }
    // Why the picture failed; None while it loads and once it is complete.
    LoadProblem problem() const;
    // For a complete JPEG shown at a reduced size to fit the caps: the size
    // its file declares; -1 otherwise.
    int fileWidth() const { return fileWidth_.load(std::memory_order_acquire); }
    int fileHeight() const { return fileHeight_.load(std::memory_order_acquire); }

    // The decoded pixels once ALLBITS is set; null before. The colours of a
    // picture kept as its file are made on demand and kept in the
    // PictureCache, which may give them up while the caller holds them.
    std::shared_ptr<const Surface> pixels() const;
    // The picture scaled to width x height, kept in the PictureCache for the
    // next call with the same size (screens and their children stretch the
    // same background over and over). Null for off-screen images, whose
    // pixels may change, for images that are not complete, and for sizes too
    // large to make. Smooth scaling (smoothScaled) is for device pixels at a
    // scale above 1; the plain one takes the nearest source pixel.
    std::shared_ptr<const Surface> scaledPixels(int width, int height, bool smooth = false);
    // Drawing into an off-screen image; null for decoded pictures.
    std::unique_ptr<Graphics> getGraphics();

    // Loads the picture on the calling thread, unless its loading has
    // started: for a thread that has nothing to do but wait for it, which
    // saves handing it to a loader thread and being woken again. Returns
    // when the picture is complete or has failed.
    void loadOnThisThread();

    // Calls fn once the image is complete or has failed: on the thread that
    // finishes it, or at once when it already has. For threads that wait for
    // a picture without serving an event loop; fn must be quick.
    void whenDone(std::function<void()> fn);
    // Waits (without an event loop) until the image is complete or failed;
    // for tools and tests. Returns the final status bits.
    int waitUntilDone();

private:
    Image(std::string name, ImageSource source);
    void addObserver(ImageObserver* o);
    void startLoading();
    void load();
    void finishLoading(LoadedPicture loaded);
    void notifyObservers(int flags);
    friend class ImageLoader;

    std::string name_;
    ImageSource source_;
    std::string aheadKey_;  // empty: no PicturesAhead has it
    std::atomic<int> status_{0};
    std::atomic<bool> started_{false};
    std::atomic<int> width_{-1};
    std::atomic<int> height_{-1};
    std::atomic<int> fileWidth_{-1};  // set before ALLBITS is published
    std::atomic<int> fileHeight_{-1};
    std::atomic<LoadProblem> problem_{LoadProblem::None};  // set before the ERROR bit is published
    // A loaded picture is kept in one of two forms, written once before
    // ALLBITS is published: its colours, or, when they are smaller or were
    // never made, the bytes of its file, which were checked once to prove
    // them whole (checkPicture) and are decoded into colours whenever the
    // PictureCache holds none. A lesson's few hundred sign pictures are all
    // loaded at start-up, but a drill shows only a few of them at a time.
    std::shared_ptr<const Surface> surface_;
    std::vector<std::uint8_t> encoded_;
    bool keptEncoded_ = false;
    // Whether the PictureCache may hold pixels of this image, which it must
    // give up when the image goes.
    mutable std::atomic<bool> cached_{false};
    std::shared_ptr<Surface> offscreen_;
    std::mutex doneLock_;
    std::condition_variable doneSignal_;
    std::vector<std::function<void()>> doneCallbacks_;  // guarded by doneLock_
    std::mutex observerLock_;
    std::vector<std::weak_ptr<ImageObserver::Link>> observers_;
};

// A decoded picture, or why there is none (problem not None, no pixels).
// A decoded picture is in pixels, or, from decodePictureCompact, possibly in
// indexed instead; never in both; from checkPicture, possibly in neither.
struct DecodedPicture {
    std::unique_ptr<Surface> pixels;
    LoadProblem problem = LoadProblem::None;
    // For PictureTooLarge: the size that was refused (0 x 0 otherwise), so a
    // tool can tell a teacher how large the picture claims to be.
    int refusedWidth = 0;
    int refusedHeight = 0;
    // For a JPEG decoded at a reduced size to fit the caps: the size its
    // file declares (0 x 0 for a picture kept at its own size).
    int fullWidth = 0;
    int fullHeight = 0;
    std::unique_ptr<IndexedPixels> indexed{};
    // From checkPicture, a picture known whole whose pixels were not made:
    // the size they will have (0 x 0 otherwise).
    int checkedWidth = 0;
    int checkedHeight = 0;

    // The picture in colours: indexed, if set, turned into pixels.
    DecodedPicture inColours() &&;
};

// Decodes a GIF or JPEG picture, chosen by its first bytes and never by a
// name, into a surface with straight alpha; transparent GIF pixels get alpha
// 0, and an animation gives its first frame. Anything else is NotGifOrJpeg; a
// declared size over kMaxPictureSide or kMaxPicturePixels is PictureTooLarge
// before any pixel memory is allocated, except for a JPEG that a reduction
// brings within them (fullWidth and fullHeight then say so). Never throws.
DecodedPicture decodePicture(const std::uint8_t* data, std::size_t size);
// decodePicture, except that a GIF picture whose one frame fills it is given
// as palette indices (indexed), as an Image keeps it.
DecodedPicture decodePictureCompact(const std::uint8_t* data, std::size_t size);

// decodePictureCompact's verdict on a file, for an image that makes its
// colours when first drawn: a GIF may come checked (checkedWidth and
// checkedHeight) rather than decoded, where the system's decoder is slow
// (picture::checkGif); a JPEG is decoded, since only decoding its scans
// proves them whole. Never throws.
DecodedPicture checkPicture(const std::uint8_t* data, std::size_t size);

// How much a JPEG of the declared size is reduced so that what is kept is
// within the caps: 1 (not at all), 2, 4 or 8, the smallest that fits; 0 when
// even kMaxJpegReduction does not. A side of w pixels reduced by r keeps
// ceil(w / r), as libjpeg's DCT scaling gives it. Only a JPEG decoded in one
// scan is reduced: for a progressive or multi-scan file both decoders keep
// every coefficient of the whole picture until the last scan, which the caps
// would then no longer bound, so such a file over the caps is refused.
int jpegReduction(std::int64_t width, std::int64_t height);
inline std::int64_t reducedSide(std::int64_t side, int reduction) { return (side + reduction - 1) / reduction; }

// A picture as loading leaves it: the bytes of its file (empty when they
// could not be had) and what decoding them gave.
struct LoadedPicture {
    std::vector<std::uint8_t> bytes;
    DecodedPicture decoded;
};
// Takes the bytes from the source and checks them with checkPicture; what the source or the decoder throws becomes the
// problem (OutOfMemory, or FetchFailed for anything else). Never throws.
LoadedPicture loadPicture(const ImageSource& source);
// The source of a local picture file: only a regular file of at most
// kMaxPictureFileBytes is read.
ImageSource localPictureFile(std::string path);

// decodePicture for callers that only need the pixels: null on any failure.
std::unique_ptr<Surface> decodeImage(const std::vector<std::uint8_t>& bytes);

}  // namespace platform
