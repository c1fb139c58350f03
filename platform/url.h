#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An absolute http, https or file URL. Scheme and host are kept in lower
// case, the port is explicit (the scheme's default when none is written) and
// the path is absolute, free of "." and ".." segments and percent-encoded
// where it needs to be. A file URL has an empty host and port 0.
class Url {
public:
    static std::optional<Url> parse(const std::string& text);

    // Resolves a relative file name against this URL the way a browser
    // resolves a plain relative path, but only inside this URL's folder (its
    // path up to the last '/'): the result keeps scheme, host and port and
    // lies at or below that folder. Refused (nullopt): empty names, absolute
    // URLs, names starting with '/', ".." segments that climb out of the
    // folder, and names containing '?', '#', '\\' or a control byte. The name
    // is a file name, not a URL: every byte that a path cannot carry as it is,
    // '%' included, is percent-encoded, so a blank or a Latin-1 letter names
    // exactly that file.
    std::optional<Url> resolve(const std::string& relativeName) const;
    // Whether resolve takes the name under any folder address: the rule a
    // lesson file name must meet for a tutor served from a web address.
    static bool staysInFolder(const std::string& relativeName);

    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& path() const { return path_; }
    // The query without its '?', kept from parsing; empty when there is none.
    const std::string& query() const { return query_; }
    bool isFile() const { return scheme_ == "file"; }
    // The host is this computer by name or address: "localhost", an IPv4
    // address in 127.0.0.0/8 written as four decimal numbers, or [::1]. A
    // name that merely starts with "127." is somebody else's host.
    bool isLoopback() const;

    // The port is written only when it differs from the scheme's default.
    std::string toString() const;

    friend bool operator==(const Url&, const Url&) = default;

private:
    Url() = default;

    std::string scheme_;
    std::string host_;
    int port_ = 0;
    std::string path_;
    std::string query_;
};

// Time shared by the requests of many files, so that their waits are bounded
// in total and not only one by one: a server that never answers would
// otherwise cost the longest wait for one file once for every file. Each
// request that runs out of time is a strike; once `strikes` of them have
// happened, the requests still to come share `graceMs` more in all. With an
// `end`, the requests also end then at the latest, strikes or not. Past either end they fail without being made. A file
// that arrives is never a strike, and a request already on its way keeps the
// time it was given (which never reaches past an end already set). Safe to
// use from any thread.
class FetchBudget {
public:
    using Clock = std::chrono::steady_clock;

    FetchBudget(int strikes, long graceMs, std::optional<Clock::time_point> end = std::nullopt)
        : strikes_(strikes), graceMs_(graceMs), end_(end) {}

    // How long a request made now may take, at most limitMs; 0 when the
    // budget is spent and the request is not to be made.
    long allow(long limitMs) const;
    // When the requests must end: the earlier of the total's end and the
    // grace's end once it has begun.
    std::optional<Clock::time_point> deadline() const;
    // A request ran out of time.
    void timedOut();

private:
    std::optional<Clock::time_point> endLocked() const;

    mutable std::mutex lock_;
    int strikes_;
    long graceMs_;
    int timeouts_ = 0;
    std::optional<Clock::time_point> end_;    // of the total
    std::optional<Clock::time_point> grace_;  // of the grace, once begun
};

// Bounds on one fetch. Every fetch ends: a server that does not connect, does
// not answer or sends too slowly fails within these times.
struct FetchLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 20000;
    long lowSpeedBytesPerSec = 1;  // a transfer slower than this ...
    long lowSpeedTimeSec = 10;     // ... for this long fails
    std::size_t maxBodyBytes = 64u * 1024u * 1024u;
    // The longest all the files of one loading may take together (a hosted
    // tutor's HostServices::beginLoading).
    long loadTimeoutMs = 45000;
    // Shared with the other files of a set, or null: see FetchBudget.
    std::shared_ptr<FetchBudget> budget;
    // For a file of a known format: its first startBytes bytes (or the whole
    // body, if shorter) must pass this check, or the transfer fails, on the
    // desktop as soon as they have arrived rather than after the whole body
    // (the browser's page reads the one such file, the lesson pack, itself
    // and checks it as it streams).
    bool (*acceptsStart)(std::string_view start) = nullptr;
    std::size_t startBytes = 0;

    // The time a request made now may take: totalTimeoutMs, held within the
    // budget; 0 when the budget is spent.
    long allowedMs() const {
        const long own = std::max(1L, totalTimeoutMs);
        return budget ? budget->allow(own) : own;
    }

    // The defaults with the longest wait for one file set to `seconds`, and
    // the other waits held within it.
    static FetchLimits withTimeout(long seconds) {
        FetchLimits limits;
        limits.totalTimeoutMs = seconds * 1000;
        limits.connectTimeoutMs = std::min(limits.connectTimeoutMs, limits.totalTimeoutMs);
        limits.lowSpeedTimeSec = std::min(limits.lowSpeedTimeSec, seconds);
        return limits;
    }
};

// Fetches the whole resource at url into body. Redirects are not followed; a
// status outside 2xx, a timeout, a body larger than maxBodyBytes or any other
// failure gives false and an empty body. Safe to call from any thread; never
// throws.
bool fetchUrl(const Url& url, std::string& body, const FetchLimits& limits = {});
bool fetchUrl(const Url& url, std::vector<std::uint8_t>& body, const FetchLimits& limits = {});

// Fetches a text file, which, like a local file whose reading fails half-way,
// keeps what was read: once the server has answered with a 2xx status (or a
// file URL has been opened), a transfer that breaks off, times out or runs
// past maxBodyBytes leaves in body what arrived, at most maxBodyBytes bytes,
// and counts as delivered. False, with an empty body, only when nothing was
// delivered: no connection, no answer, a status outside 2xx, a redirect.
bool fetchText(const Url& url, std::string& body, const FetchLimits& limits = {});

}  // namespace platform
