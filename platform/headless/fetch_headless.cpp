// The headless system's fetching.
// Implements: fetchUrl, fetchText and FetchAhead, as a system with no way to
// fetch: every fetch fails with an empty body, and nothing is fetched ahead.
// Leaves out: http, https and file URLs alike, so the hosted start finds no
// lesson; the stand-alone tutor reads its folder without fetching.
#include "platform/fetch_ahead.h"
#include "platform/url.h"

namespace platform {

bool fetchText(const Url&, std::string& body, const FetchLimits&) {
    body.clear();
    return false;
}

bool fetchUrl(const Url&, std::string& body, const FetchLimits&) {
    body.clear();
    return false;
}

bool fetchUrl(const Url&, std::vector<std::uint8_t>& body, const FetchLimits&) {
    body.clear();
    return false;
}

// Nothing to fetch, so nothing to ask for ahead.
struct FetchAhead::State {};

FetchAhead::FetchAhead(Url, std::vector<std::string>, const FetchLimits& limits) : budget_(limits.budget) {}

FetchAhead::~FetchAhead() = default;

}  // namespace platform
