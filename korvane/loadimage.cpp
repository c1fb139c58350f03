/*
 * Wraps a possibly null image and answers whether it is loaded, how large it is and whether it
 * failed. Loading starts with the first isLoaded call that has an image, not on construction.
 */
#include "korvane/loadimage.h"

namespace korvane {

using platform::ImageObserver;

LoadImage::LoadImage(const platform::Applet* host, const std::string& name)
    : theImage(platform::contentImage(host, name)) {}

LoadImage::LoadImage(const std::string& name) : theImage(platform::contentImage(nullptr, name)) {}

LoadImage::LoadImage(std::shared_ptr<platform::Image> image) : theImage(std::move(image)) {}

bool LoadImage::isLoaded(platform::Component* c) {
    if (hasLoaded.load()) return true;
    if (!theImage) return false;
    // exchange lets exactly one caller through, even when several threads ask at once.
    if (!loadStarted.exchange(true)) {
        // Only the first caller starts the loading; later ones just ask.
        if (c != nullptr ? c->prepareImage(theImage.get(), c) : theImage->prepare(nullptr)) hasLoaded.store(true);
    }
    // The starting caller comes here too if preparation did not finish at once. hasLoaded is never
    // reset, so later calls return early.
    if (!hasLoaded.load()) {
        int status = c != nullptr ? c->checkImage(theImage.get(), c) : theImage->check(nullptr);
        if ((status & ImageObserver::ALLBITS) != 0) hasLoaded.store(true);
    }
    return hasLoaded.load();
}

platform::Dimension LoadImage::getSize() {
    if (!theImage) return {-1, -1};
    return {theImage->getWidth(this), theImage->getHeight(this)};
}

bool LoadImage::hasFailed() const {
    return theImage == nullptr || (theImage->status() & (ImageObserver::ERROR | ImageObserver::ABORT)) != 0;
}

// Updates change no state; isLoaded asks for it instead.
bool LoadImage::imageUpdate(platform::Image&, int, int, int, int, int) { return false; }

}  // namespace korvane
