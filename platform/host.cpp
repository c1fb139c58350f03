#include "platform/host.h"

#include <algorithm>
#include <utility>

namespace platform {

HostServices::HostServices(Url codeBase, Url documentBase, FetchLimits limits)
    : codeBase_(std::move(codeBase)), documentBase_(std::move(documentBase)), limits_(limits) {}

FetchLimits HostServices::pictureLimits() const {
    FetchLimits limits = limits_;
    limits.maxBodyBytes = kMaxPictureFileBytes;
    return limits;
}

std::optional<LineReader> HostServices::openText(const std::string& name) const {
    std::optional<Url> url = codeBase_.resolve(name);
    if (!url) {
        return std::nullopt;
    }
    // A transfer that breaks off keeps what arrived, as a local file keeps
    // the lines read before a read error; the text cap holds here too.
    FetchLimits limits = limits_;
    limits.maxBodyBytes = std::min(limits.maxBodyBytes, kMaxTextFileBytes);
    std::string body;
    if (!fetchText(*url, body, limits)) {
        return std::nullopt;
    }
    return LineReader(std::move(body));
}

std::unique_ptr<FetchAhead> HostServices::fetchImagesAhead(const Url& base, std::vector<std::string> names) const {
    return std::make_unique<FetchAhead>(base, std::move(names), pictureLimits());
}

std::shared_ptr<Image> HostServices::getImage(const Url& base, const std::string& name) const {
    // Resolved now, fetched later: the source runs on the loader thread and
    // must not depend on this object still being alive.
    std::optional<Url> url = base.resolve(name);
    return Image::fromSource(name, [url, limits = pictureLimits()](std::vector<std::uint8_t>& bytes) {
        bytes.clear();
        if (!url.has_value()) return LoadProblem::Missing;  // the name leaves its base's folder
        if (fetchUrl(*url, bytes, limits)) return LoadProblem::None;
        bytes.clear();
        return LoadProblem::FetchFailed;
    });
}

}  // namespace platform
