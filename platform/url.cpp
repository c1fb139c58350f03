/*
 * Turns text into normalized Url values, resolves file names against them, and keeps the time
 * budget that several requests share. Url::parse checks and splits the text, so that a Url it
 * returns has a lower-case host and a path that starts with '/'. Url::resolve relies on that path
 * when it replaces what follows the last '/', and toString joins the parts again. FetchBudget
 * stands apart: its public methods read and change the two possible ends under one mutex.
 */
#include "platform/url.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

// A scheme without a default gives 0. That matches the port of a file URL, so toString writes no
// port for one.
int defaultPort(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return 0;
}

char toLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isControl(char c) {
    // Where char is signed, a byte from 0x80 up is negative and would count as below 0x20 without
    // this cast.
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

// A scheme as browsers recognise one: a letter, then letters, digits, '+',
// '-' or '.'.
bool isSchemeName(std::string_view s) {
    if (s.empty() || !isAlpha(s.front())) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

void appendEscaped(std::string& out, unsigned char b) {
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[b >> 4];
    out += hex[b & 0x0F];
}

// Bytes a URL path carries as they are; in a file name everything else,
// '%' included, is encoded so that the name means exactly that file.
bool isPlainNameByte(unsigned char b) {
    if (isAlpha(static_cast<char>(b)) || isDigit(static_cast<char>(b))) return true;
    switch (b) {
        case '-': case '.': case '_': case '~':
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=': case ':': case '@':
            return true;
        default:
            return false;
    }
}

// Expects one segment without its slashes: a '/' in it would become "%2F". The name "100%.txt"
// becomes "100%25.txt".
std::string encodeName(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (char c : segment) {
        auto b = static_cast<unsigned char>(c);
        if (isPlainNameByte(b)) {
            out += c;
        } else {
            appendEscaped(out, b);
        }
    }
    return out;
}

// For text that is already a URL: existing escapes stay, only bytes that may
// not appear at all are encoded.
std::string encodeUrlPart(std::string_view part) {
    std::string out;
    out.reserve(part.size());
    for (char c : part) {
        auto b = static_cast<unsigned char>(c);
        // '%' is not in this list, so "a%20b" stays as it is while "a b" becomes "a%20b". Encoding
        // the result a second time changes nothing.
        if (b >= 0x80 || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`' || b == '{' ||
            b == '}') {
            appendEscaped(out, b);
        } else {
            out += c;
        }
    }
    return out;
}

bool isDotSegment(std::string_view s) {
    std::string lower;
    for (char c : s) lower += toLower(c);
    return lower == "." || lower == "%2e";
}

bool isDotDotSegment(std::string_view s) {
    std::string lower;
    for (char c : s) lower += toLower(c);
    // The escaped spellings have to be caught here, because encodeUrlPart leaves existing escapes
    // alone and would let "%2e%2e" through into the finished path.
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Removes "." and ".." segments from an absolute path the way browsers do;
// ".." at the root stays at the root.
std::string normalizePath(std::string_view path) {
    // These are views into path, not copies; the text is copied when out is built below.
    std::vector<std::string_view> segments;
    std::size_t start = 1;  // path starts with '/'
    for (;;) {
        std::size_t end = path.find('/', start);
        bool last = end == std::string_view::npos;
        std::string_view seg = path.substr(start, last ? std::string_view::npos : end - start);
        if (isDotDotSegment(seg)) {
            if (!segments.empty()) segments.pop_back();
            // The empty last segment keeps the closing slash: "/a/b/.." drops "b" and gives "/a/",
            // not "/a".
            if (last) segments.emplace_back();
        } else if (isDotSegment(seg)) {
            if (last) segments.emplace_back();
        } else {
            // Empty segments are kept, so "/a//b" stays as written and a later ".." takes back the
            // empty one first.
            segments.push_back(seg);
        }
        if (last) break;
        start = end + 1;
    }
    std::string out;
    for (std::string_view seg : segments) {
        out += '/';
        out += seg;
    }
    return out.empty() ? "/" : out;
}

bool isHostByte(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_';
}

bool validHost(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        std::string_view inner = host.substr(1, host.size() - 2);
        return !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
                   return isHexDigit(c) || c == ':' || c == '.';
               });
    }
    // An empty host passes, since all_of holds for no bytes. parse decides that case: a file URL
    // needs it empty, http and https refuse it.
    return std::all_of(host.begin(), host.end(), isHostByte);
}

}  // namespace

bool Url::isLoopback() const {
    if (host_ == "localhost" || host_ == "[::1]") return true;
    // Four dot-separated decimal numbers, each at most 255, the first 127.
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        // When no dot is left, find gives npos and min turns it into the end of the host, which
        // makes the last part end there.
        const std::size_t end = std::min(host_.find('.', start), host_.size());
        const std::string_view part(host_.data() + start, end - start);
        // The limit of three digits also keeps std::stoi from overflowing, and the digit test
        // keeps it from throwing. A doubled or trailing dot gives an empty part and is refused.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isDigit)) return false;
        const int value = std::stoi(std::string(part));
        if (value > 255 || (parts == 0 && value != 127)) return false;
        ++parts;
        if (end == host_.size()) break;
        start = end + 1;
    }
    // Shortened forms do not count: "127.1" passes each test above but has two parts.
    return parts == 4;
}

std::optional<Url> Url::parse(const std::string& text) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return isControl(c) || c == '\\'; })) {
        return std::nullopt;
    }
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || !isSchemeName(std::string_view(text).substr(0, colon))) {
        return std::nullopt;
    }
    Url url;
    for (std::size_t i = 0; i < colon; ++i) url.scheme_ += toLower(text[i]);
    if (url.scheme_ != "http" && url.scheme_ != "https" && url.scheme_ != "file") {
        return std::nullopt;
    }
    // For "http:" the position colon + 1 is the end of the text, which compare accepts; it then
    // compares an empty string and differs. Past this test authStart is at most the text's size.
    if (text.compare(colon + 1, 2, "//") != 0) {
        return std::nullopt;
    }
    std::size_t authStart = colon + 3;
    std::size_t authEnd = text.find_first_of("/?#", authStart);
    if (authEnd == std::string::npos) authEnd = text.size();
    std::string_view authority = std::string_view(text).substr(authStart, authEnd - authStart);
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;  // credentials have no place in a content address
    }

    std::string_view host = authority;
    std::string_view port;
    std::size_t portColon = authority.rfind(':');
    std::size_t bracket = authority.rfind(']');
    // A colon inside brackets belongs to the address. In "[::1]:8080" the last colon is at 5,
    // behind the bracket at 4, so the port is "8080"; in "[::1]" alone it is at 2 and nothing is
    // split off.
    if (portColon != std::string_view::npos &&
        (bracket == std::string_view::npos || portColon > bracket)) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }
    if (!validHost(host)) return std::nullopt;
    for (char c : host) url.host_ += toLower(c);

    url.port_ = defaultPort(url.scheme_);
    if (!port.empty()) {
        // Five digits give at most 99999, so the sum below cannot overflow an int.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) {
            return std::nullopt;
        }
        int value = 0;
        for (char c : port) value = value * 10 + (c - '0');
        if (value < 1 || value > 65535) return std::nullopt;
        url.port_ = value;
    }

    if (url.isFile()) {
        if (url.host_ == "localhost") url.host_.clear();
        // Comparing sizes finds a port colon even when no digits follow it: "localhost:" has 10
        // bytes and its host 9.
        if (!url.host_.empty() || host.size() != authority.size()) {
            return std::nullopt;  // only this machine's files, and files have no port
        }
        url.port_ = 0;
    } else if (url.host_.empty()) {
        return std::nullopt;
    }

    std::size_t pathEnd = text.find_first_of("?#", authEnd);
    if (pathEnd == std::string::npos) pathEnd = text.size();
    std::string_view path = std::string_view(text).substr(authEnd, pathEnd - authEnd);
    // The path is either empty or starts with '/', since the authority ended at '/', '?', '#' or
    // the end of the text; normalizePath depends on that.
    url.path_ = path.empty() ? "/" : encodeUrlPart(normalizePath(path));
    // A fragment is dropped. In "/p#a?b" the path ends at '#', so the '?' behind it starts no
    // query.
    if (pathEnd < text.size() && text[pathEnd] == '?') {
        std::size_t queryEnd = text.find('#', pathEnd);
        if (queryEnd == std::string::npos) queryEnd = text.size();
        url.query_ = encodeUrlPart(std::string_view(text).substr(pathEnd + 1, queryEnd - pathEnd - 1));
    }
    return url;
}

std::optional<Url> Url::resolve(const std::string& relativeName) const {
    const std::string& name = relativeName;
    if (name.empty() || name.front() == '/') {
        return std::nullopt;
    }
    if (std::any_of(name.begin(), name.end(), [](char c) {
            return isControl(c) || c == '?' || c == '#' || c == '\\';
        })) {
        return std::nullopt;
    }
    std::size_t colon = name.find(':');
    // A colon after the first '/' is part of a file name, as in "a/b:c", and so is one after
    // something that is no scheme, as in "1:2.txt". Without any '/', find gives npos, which is
    // larger than every position.
    if (colon != std::string::npos && colon < name.find('/') &&
        isSchemeName(std::string_view(name).substr(0, colon))) {
        return std::nullopt;  // an absolute URL such as "http:..." or "c:..."
    }

    // Segments below the base folder. A ".." may only take back one of them;
    // a trailing "." or ".." names a folder, as in a browser.
    std::vector<std::string> below;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = name.find('/', start);
        bool last = end == std::string::npos;
        std::string_view seg =
            std::string_view(name).substr(start, last ? std::string::npos : end - start);
        // Only the literal dots count here, unlike in normalizePath: encodeName turns "%2e%2e"
        // into "%252e%252e", an ordinary file name.
        if (seg == "..") {
            // The check is made at each step, not on the final result: "a/../b" gives "b", but
            // "../lesson/b" is refused even if the base folder is called "lesson".
            if (below.empty()) return std::nullopt;
            below.pop_back();
            if (last) below.emplace_back();
        } else if (seg == ".") {
            if (last) below.emplace_back();
        } else {
            below.push_back(encodeName(seg));
        }
        if (last) break;
        start = end + 1;
    }

    Url result = *this;
    result.query_.clear();
    // The path holds at least its leading '/', so rfind finds one. "/a/b.html" is cut to "/a/",
    // and the segments can follow without another slash in front.
    result.path_.erase(result.path_.rfind('/') + 1);
    for (std::size_t i = 0; i < below.size(); ++i) {
        if (i > 0) result.path_ += '/';
        result.path_ += below[i];
    }
    return result;
}

bool Url::staysInFolder(const std::string& relativeName) {
    // The rule is the same under every folder: whether the name stays at or
    // below it, whatever lies above.
    static const std::optional<Url> folder = Url::parse("http://lesson.invalid/lesson/");
    // resolve refuses a name for what the name itself contains and does not look at the base's
    // path, so one folder, parsed on the first call, can answer for the others.
    return folder && folder->resolve(relativeName).has_value();
}

std::string Url::toString() const {
    std::string out = scheme_ + "://" + host_;
    if (port_ != defaultPort(scheme_)) {
        out += ':';
        out += std::to_string(port_);
    }
    out += path_;
    if (!query_.empty()) {
        out += '?';
        out += query_;
    }
    return out;
}

// The caller must hold lock_, which is not recursive: locking it again here would block the thread
// on itself. No value means that no end is set.
std::optional<FetchBudget::Clock::time_point> FetchBudget::endLocked() const {
    if (end_ && grace_) return std::min(*end_, *grace_);
    return end_ ? end_ : grace_;
}

long FetchBudget::allow(long limitMs) const {
    std::lock_guard<std::mutex> guard(lock_);
    const std::optional<Clock::time_point> end = endLocked();
    if (!end) return limitMs;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*end - Clock::now()).count();
    // With 3000 ms left, a limit of 20000 becomes 3000. The cast above drops fractions, so less
    // than one whole millisecond counts as spent.
    return left <= 0 ? 0 : std::min<long>(limitMs, long(left));
}

std::optional<FetchBudget::Clock::time_point> FetchBudget::deadline() const {
    std::lock_guard<std::mutex> guard(lock_);
    return endLocked();
}

void FetchBudget::timedOut() {
    std::lock_guard<std::mutex> guard(lock_);
    // With strikes_ 2 and graceMs_ 5000, the second timeout sets the end five seconds ahead. A
    // third leaves it there, because grace_ is already set; without that test each further timeout
    // would push the end back.
    if (++timeouts_ >= strikes_ && !grace_) grace_ = Clock::now() + std::chrono::milliseconds(graceMs_);
}

}  // namespace platform
