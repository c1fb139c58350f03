#include "platform/applet.h"

#include "platform/locallesson.h"
#include "platform/picture_ahead.h"

namespace platform {

namespace {
std::shared_ptr<Image> failedImage(std::string name) {
    return Image::fromSource(std::move(name), [](std::vector<std::uint8_t>&) { return LoadProblem::Missing; });
}
}  // namespace

std::optional<Url> Applet::getCodeBase() const {
    if (!services_) return std::nullopt;
    return services_->getCodeBase();
}

std::optional<Url> Applet::getDocumentBase() const {
    if (!services_) return std::nullopt;
    return services_->getDocumentBase();
}

std::shared_ptr<Image> Applet::getImage(const Url& base, const std::string& name) const {
    if (!services_) return failedImage(name);
    return services_->getImage(base, name);
}

std::optional<LineReader> openContentText(const Applet* host, const std::string& name) {
    if (host == nullptr) return LocalLesson::workingDirectory()->openText(name);
    const HostServices* services = host->hostServices();
    if (services == nullptr) return std::nullopt;
    return services->openText(name);
}

std::shared_ptr<Image> contentImage(const Applet* host, const std::string& name) {
    if (host == nullptr) return Image::fromContentName(name);
    std::optional<Url> base = host->getDocumentBase();
    if (!base) return failedImage(name);
    return host->getImage(*base, name);
}

std::unique_ptr<ReadAhead> fetchContentImagesAhead(const Applet* host, std::vector<std::string> names) {
    if (host == nullptr) return std::make_unique<PicturesAhead>(std::move(names));
    if (host->hostServices() == nullptr) return nullptr;
    std::optional<Url> base = host->getDocumentBase();
    if (!base) return nullptr;
    return host->hostServices()->fetchImagesAhead(*base, std::move(names));
}

std::shared_ptr<FetchBudget> beginContentLoading(const Applet* host) {
    if (host == nullptr || host->hostServices() == nullptr) return nullptr;
    return host->hostServices()->beginLoading();
}

}  // namespace platform
