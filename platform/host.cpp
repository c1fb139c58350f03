#include "platform/host.h"

#include <utility>

namespace platform {

HostServices::HostServices(Url codeBase, Url documentBase, FetchLimits limits)
    : codeBase_(std::move(codeBase)), documentBase_(std::move(documentBase)), limits_(limits) {}

std::optional<LineReader> HostServices::openText(const std::string& name) const {
    std::optional<Url> url = codeBase_.resolve(name);
    if (!url) {
        return std::nullopt;
    }
    std::string body;
    if (!fetchUrl(*url, body, limits_)) {
        return std::nullopt;
    }
    return LineReader(std::move(body));
}

std::shared_ptr<Image> HostServices::getImage(const Url& base, const std::string& name) const {
    // Resolved now, fetched later: the source runs on the loader thread and
    // must not depend on this object still being alive.
    std::optional<Url> url = base.resolve(name);
    FetchLimits limits = limits_;
    return Image::fromSource(name, [url, limits](std::vector<std::uint8_t>& bytes) {
        bytes.clear();
        return url.has_value() && fetchUrl(*url, bytes, limits);
    });
}

}  // namespace platform
