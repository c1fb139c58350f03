// Fetching in the browser: a synchronous XMLHttpRequest on the calling
// thread, which is always one of the program's workers (the loading thread,
// the image loader), never the page's own thread. Unlike the browser's fetch
// API in synchronous mode, it honours its timeout, so every fetch ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/url.h"

extern "C" {
// platform/web/pelorin_lib.js. On success *data is a malloc'd block of *size
// bytes that the caller frees.
int pelorin_fetch(const char* url, int timeoutMillis, double maxBytes, int keepPartial, std::uint8_t** data,
                  std::size_t* size);
}

namespace platform {
namespace {

// keepPartial: a text file keeps its first maxBodyBytes bytes; anything else
// that is larger fails. A redirect, a status outside 2xx, a timeout or a
// network failure gives false and an empty body, as on the desktop.
template <typename Body>
bool fetchInto(const Url& url, Body& body, const FetchLimits& limits, bool keepPartial) {
    body.clear();
    // The page cannot read this machine's files; only http and https.
    if (url.isFile()) return false;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const long timeout = limits.totalTimeoutMs > 0 ? limits.totalTimeoutMs : 1;
    const std::string address = url.toString();
    if (pelorin_fetch(address.c_str(), int(timeout), double(limits.maxBodyBytes), keepPartial ? 1 : 0, &data,
                      &size) == 0) {
        return false;
    }
    try {
        body.assign(data, data + size);
    } catch (...) {
        std::free(data);
        body.clear();
        return false;
    }
    std::free(data);
    return true;
}

}  // namespace

bool fetchText(const Url& url, std::string& body, const FetchLimits& limits) {
    return fetchInto(url, body, limits, true);
}

bool fetchUrl(const Url& url, std::string& body, const FetchLimits& limits) {
    return fetchInto(url, body, limits, false);
}

bool fetchUrl(const Url& url, std::vector<std::uint8_t>& body, const FetchLimits& limits) {
    return fetchInto(url, body, limits, false);
}

}  // namespace platform
