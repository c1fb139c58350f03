// Fetching over libcurl (the desktop): http, https and file URLs.
//
// Implements: fetchUrl and fetchText for http, https and file URLs; FetchAhead,
// which asks for nothing ahead.
// Leaves out: redirects, which are never followed.
#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/fetch_ahead.h"
#include "platform/url.h"

namespace platform {
namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool curlReady() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

struct Sink {
    std::string* body;
    std::size_t limit;
    bool keepPartial;
    bool (*acceptsStart)(std::string_view) = nullptr;
    std::size_t startBytes = 0;
    bool overflow = false;
    bool refused = false;  // its first bytes failed acceptsStart
};

// Judges the body's first bytes once they are in (or the whole body, at its
// end): a file of the wrong kind is given up there, not read whole.
bool startRefused(Sink& sink, bool atEnd) {
    if (sink.acceptsStart == nullptr || (sink.body->size() < sink.startBytes && !atEnd)) return false;
    const bool refused = !sink.acceptsStart(*sink.body);
    sink.acceptsStart = nullptr;
    sink.refused = refused;
    return refused;
}

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    if (n > sink->limit - sink->body->size()) {
        sink->overflow = true;
        if (sink->keepPartial) {
            try {
                sink->body->append(data, sink->limit - sink->body->size());
            } catch (...) {
            }
        }
        return 0;  // makes curl give up the transfer
    }
    try {
        sink->body->append(data, n);
    } catch (...) {
        return 0;
    }
    // A piece of curl's (16 KB at most) past the bytes the check needs.
    return startRefused(*sink, false) ? 0 : n;
}

// A file URL must name a regular file: reading a FIFO or a device could
// block for ever or never end.
bool isRegularFile(const Url& url) {
    std::string path;
    const std::string& p = url.path();
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 2 < p.size() && isHexDigit(p[i + 1]) && isHexDigit(p[i + 2])) {
            path += static_cast<char>(hexValue(p[i + 1]) * 16 + hexValue(p[i + 2]));
            i += 2;
        } else {
            path += p[i];
        }
    }
    if (path.find('\0') != std::string::npos) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// keepPartial: what arrived after a successful answer is kept when the
// transfer breaks off (text files); otherwise any failure empties the body.
bool fetchInto(const Url& url, std::string& body, const FetchLimits& limits, bool keepPartial) {
    body.clear();
    if (!curlReady()) return false;
    if (url.isFile() && !isRegularFile(url)) return false;
    const long allowed = limits.allowedMs();
    if (allowed <= 0) return false;  // the set's time is spent

    CURL* curl = curl_easy_init();
    if (curl == nullptr) return false;
    std::string address = url.toString();
    Sink sink{&body, limits.maxBodyBytes, keepPartial, limits.acceptsStart, limits.startBytes};

    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS | CURLPROTO_FILE);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    // curl reads 0 as "no limit"; every fetch here must end.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::clamp(limits.connectTimeoutMs, 1L, allowed));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, allowed);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, limits.lowSpeedBytesPerSec));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, limits.lowSpeedTimeSec));
    if (!keepPartial) {
        // Refused before a byte of the body is read; a text file instead
        // keeps its first maxBodyBytes bytes, which the sink cuts off.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(
                             std::min<std::size_t>(limits.maxBodyBytes, std::numeric_limits<curl_off_t>::max())));
    }
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Pelorin");
    if (url.isLoopback()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");  // this machine is never reached through a proxy
    }

    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // Connecting, stalling or the whole transfer: each counts against the set.
    if (rc == CURLE_OPERATION_TIMEDOUT && limits.budget) limits.budget->timedOut();

    bool answered = url.isFile() ? (rc == CURLE_OK || sink.overflow) : (status >= 200 && status < 300);
    if (answered && startRefused(sink, true)) answered = false;
    bool ok = answered && !sink.refused && ((rc == CURLE_OK && !sink.overflow) || keepPartial);
    if (!ok) body.clear();
    return ok;
}

}  // namespace

bool fetchText(const Url& url, std::string& body, const FetchLimits& limits) {
    try {
        return fetchInto(url, body, limits, true);
    } catch (...) {
        body.clear();
        return false;
    }
}

bool fetchUrl(const Url& url, std::string& body, const FetchLimits& limits) {
    try {
        return fetchInto(url, body, limits, false);
    } catch (...) {
        body.clear();
        return false;
    }
}

bool fetchUrl(const Url& url, std::vector<std::uint8_t>& body, const FetchLimits& limits) {
    body.clear();
    try {
        std::string bytes;
        if (!fetchInto(url, bytes, limits, false)) return false;
        body.assign(bytes.begin(), bytes.end());
        return true;
    } catch (...) {
        body.clear();
        return false;
    }
}

// A request over curl costs about as much as its bytes: nothing to gain from
// asking ahead, and every file is read when it is needed.
struct FetchAhead::State {};

FetchAhead::FetchAhead(Url, std::vector<std::string>, const FetchLimits& limits) : budget_(limits.budget) {}

FetchAhead::~FetchAhead() = default;

}  // namespace platform
