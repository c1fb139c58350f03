#include "platform/url.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::FetchLimits;
using platform::Url;

namespace {

struct ParseCase {
    std::string text;
    std::string scheme, host;
    int port;
    std::string path, shown;
};

TEST(UrlParse, AcceptsHttpHttpsAndFile) {
    const std::vector<ParseCase> cases = {
        {"http://Example.COM/Pel/index.html", "http", "example.com", 80, "/Pel/index.html",
         "http://example.com/Pel/index.html"},
        {"HTTPS://h:8443/a/", "https", "h", 8443, "/a/", "https://h:8443/a/"},
        {"http://h", "http", "h", 80, "/", "http://h/"},
        {"http://h:80/x", "http", "h", 80, "/x", "http://h/x"},
        {"https://h:80/x", "https", "h", 80, "/x", "https://h:80/x"},
        {"http://127.0.0.1:8080/a/b/../c/./d", "http", "127.0.0.1", 8080, "/a/c/d",
         "http://127.0.0.1:8080/a/c/d"},
        {"http://h/a/%2E%2e/b", "http", "h", 80, "/b", "http://h/b"},
        {"http://h/../../x", "http", "h", 80, "/x", "http://h/x"},
        {"http://[::1]:8080/x", "http", "[::1]", 8080, "/x", "http://[::1]:8080/x"},
        {"http://h/p?q=1#frag", "http", "h", 80, "/p", "http://h/p?q=1"},
        {"http://h/a b/\xE4", "http", "h", 80, "/a%20b/%E4", "http://h/a%20b/%E4"},
        {"file:///tmp/x/y.txt", "file", "", 0, "/tmp/x/y.txt", "file:///tmp/x/y.txt"},
        {"FILE://LocalHost/tmp/y", "file", "", 0, "/tmp/y", "file:///tmp/y"},
    };
    for (const ParseCase& c : cases) {
        std::optional<Url> url = Url::parse(c.text);
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->toString(), c.shown) << c.text;
        EXPECT_EQ(Url::parse(url->toString()), url) << "round trip of " << c.text;
    }
}

TEST(UrlParse, RefusesWhatIsNotAnAbsoluteContentAddress) {
    const std::vector<std::string> texts = {
        "",
        "h/x",
        "glyphs/a1.gif",
        "ftp://h/x",
        "javascript:alert(1)",
        "http:/h/x",
        "http://",
        "http:///x",
        "http://user:pw@h/",
        "http://h:0/",
        "http://h:65536/",
        "http://h:8a/",
        "http://h h/",
        "http://h\\x/",
        "http://h/x\ny",
        "file://otherhost/x",
        "file://:80/x",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(Url::parse(text).has_value()) << '"' << text << '"';
    }
}

struct ResolveCase {
    std::string base, name, result;
};

TEST(UrlResolve, StaysInsideTheBaseFolder) {
    const std::string base = "http://example.com:8080/pel/index.html";
    const std::vector<ResolveCase> cases = {
        {base, "vocabulary.txt", "http://example.com:8080/pel/vocabulary.txt"},
        {base, "glyphs/a1.gif", "http://example.com:8080/pel/glyphs/a1.gif"},
        {base, "glyphs/../introduction.txt", "http://example.com:8080/pel/introduction.txt"},
        {base, "./x.txt", "http://example.com:8080/pel/x.txt"},
        {base, "glyphs/.", "http://example.com:8080/pel/glyphs/"},
        {base, "glyphs/a1.gif/..", "http://example.com:8080/pel/glyphs/"},
        {base, "my file.txt", "http://example.com:8080/pel/my%20file.txt"},
        {base, "caf\xE9.gif", "http://example.com:8080/pel/caf%E9.gif"},
        {base, "glyphs/a:b.gif", "http://example.com:8080/pel/glyphs/a:b.gif"},
        // A name is a file name: '%' is a character of it, so no escape in
        // it can sneak a ".." or a '/' past the check.
        {base, "100%.txt", "http://example.com:8080/pel/100%25.txt"},
        {base, "%2e%2e/x", "http://example.com:8080/pel/%252e%252e/x"},
        {base, "..%2fx", "http://example.com:8080/pel/..%252fx"},
        {"http://h/pel/", "x.txt", "http://h/pel/x.txt"},
        {"http://h/pel/page?id=3", "x.txt", "http://h/pel/x.txt"},
        {"http://h", "x.txt", "http://h/x.txt"},
        {"file:///srv/pel/index.html", "glyphs/a1.gif", "file:///srv/pel/glyphs/a1.gif"},
    };
    for (const ResolveCase& c : cases) {
        std::optional<Url> b = Url::parse(c.base);
        ASSERT_TRUE(b.has_value()) << c.base;
        std::optional<Url> r = b->resolve(c.name);
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->toString(), c.result) << c.name;
    }
}

TEST(UrlResolve, RefusesNamesThatLeaveTheFolderOrAreNotPlainNames) {
    const std::optional<Url> base = Url::parse("http://example.com/pel/index.html");
    ASSERT_TRUE(base.has_value());
    const std::vector<std::string> names = {
        "",
        "../x",
        "..",
        "a/../../x",
        "../pel/x.txt",  // climbs out, even though it comes back in
        "/etc/passwd",
        "//evil/x",
        "http://evil/x",
        "HTTP://example.com/pel/x",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "c:x",
        "x?y",
        "x#y",
        "a\\b",
        "..\\x",
        "a\tb",
        "a\nb",
        std::string("a\0b", 3),
        "a\x7F",
    };
    for (const std::string& name : names) {
        EXPECT_FALSE(base->resolve(name).has_value()) << '"' << name << '"';
    }
}

// A one-connection-at-a-time HTTP server on 127.0.0.1 for the fetch tests.
// It runs on its own thread and stops when the test ends, or after a minute
// at the latest.
class TinyServer {
public:
    TinyServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    static std::string bigBody() { return std::string(5000, 'b'); }
    static std::string okBody() { return std::string("line one\r\nline two\n\xE9\0end", 23); }

private:
    void serve() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::vector<int> stalled;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string path = readRequestPath(fd);
            if (path == "/stall") {
                stalled.push_back(fd);  // never answered; closed when the server stops
                continue;
            }
            send(fd, responseFor(path));
            ::close(fd);
        }
        for (int fd : stalled) ::close(fd);
    }

    static std::string responseFor(const std::string& path) {
        if (path == "/ok.txt") return reply("200 OK", okBody(), true);
        if (path == "/empty") return reply("200 OK", "", true);
        if (path == "/moved") {
            return "HTTP/1.1 302 Found\r\nLocation: /ok.txt\r\nContent-Length: 0\r\n"
                   "Connection: close\r\n\r\n";
        }
        if (path == "/big") return reply("200 OK", bigBody(), true);
        if (path == "/big-unsized") return reply("200 OK", bigBody(), false);
        if (path == "/my%20file.txt") return reply("200 OK", "blank name", true);
        return reply("404 Not Found", "not here", true);
    }

    static std::string reply(const std::string& status, const std::string& body, bool sized) {
        std::string head = "HTTP/1.1 " + status + "\r\nConnection: close\r\n";
        if (sized) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return head + "\r\n" + body;
    }

    // The path of the request line, once the headers are in (bounded in
    // size and time).
    static std::string readRequestPath(int fd) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        std::size_t sp1 = request.find(' ');
        std::size_t sp2 = request.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return "";
        return request.substr(sp1 + 1, sp2 - sp1 - 1);
    }

    static void send(int fd, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class Fetch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server_.port(), 0) << "test server did not start"; }

    Url at(const std::string& path) {
        std::optional<Url> url = Url::parse(server_.url(path));
        EXPECT_TRUE(url.has_value());
        return url.value_or(*Url::parse("http://127.0.0.1/"));
    }

    TinyServer server_;
};

TEST_F(Fetch, SuccessGivesTheBodyByteForByte) {
    std::string body;
    EXPECT_TRUE(platform::fetchUrl(at("/ok.txt"), body));
    EXPECT_EQ(body, TinyServer::okBody());

    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::fetchUrl(at("/ok.txt"), bytes));
    const std::string ok = TinyServer::okBody();
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(ok.begin(), ok.end()));

    body = "old";
    EXPECT_TRUE(platform::fetchUrl(at("/empty"), body));
    EXPECT_EQ(body, "");
}

TEST_F(Fetch, ResolvedNameWithABlankReachesTheServerEncoded) {
    std::optional<Url> url = at("/index.html").resolve("my file.txt");
    ASSERT_TRUE(url.has_value());
    std::string body;
    EXPECT_TRUE(platform::fetchUrl(*url, body));
    EXPECT_EQ(body, "blank name");
}

TEST_F(Fetch, FailuresGiveFalseAndAnEmptyBody) {
    FetchLimits small;
    small.maxBodyBytes = 1000;
    struct Case {
        std::string path;
        FetchLimits limits;
    };
    const std::vector<Case> cases = {
        {"/missing", FetchLimits{}},
        {"/moved", FetchLimits{}},  // redirects are not followed
        {"/big", small},            // told by Content-Length
        {"/big-unsized", small},    // found while receiving
    };
    for (const Case& c : cases) {
        std::string body = "old";
        EXPECT_FALSE(platform::fetchUrl(at(c.path), body, c.limits)) << c.path;
        EXPECT_EQ(body, "") << c.path;
    }
    std::string body;
    EXPECT_TRUE(platform::fetchUrl(at("/big"), body)) << "the default limit allows it";
    EXPECT_EQ(body, TinyServer::bigBody());
}

TEST_F(Fetch, ServerThatNeverAnswersFailsWithinTheLimits) {
    FetchLimits shortTotal;
    shortTotal.totalTimeoutMs = 1000;
    FetchLimits shortLowSpeed;  // the total limit stays at its default here
    shortLowSpeed.lowSpeedTimeSec = 1;
    for (const FetchLimits& limits : {shortTotal, shortLowSpeed}) {
        const auto start = std::chrono::steady_clock::now();
        std::string body = "old";
        EXPECT_FALSE(platform::fetchUrl(at("/stall"), body, limits));
        EXPECT_EQ(body, "");
        // Far below the default limits, so only the shortened one can explain it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    }
}

TEST(FetchNoServer, ConnectionRefusedFails) {
    // A port that was free a moment ago; nothing listens on it now.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(fd);
    std::optional<Url> url =
        Url::parse("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x");
    ASSERT_TRUE(url.has_value());
    std::string body = "old";
    EXPECT_FALSE(platform::fetchUrl(*url, body));
    EXPECT_EQ(body, "");
}

class FileFetch : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pelorin-url-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "pel" / "glyphs");
        write(dir_ / "pel" / "glyphs" / "a1.gif", std::string("GIF89a\0\x01\xE9", 9));
        write(dir_ / "pel" / "my file.txt", "blank\n");
        write(dir_ / "pel" / "caf\xE9.txt", "latin\n");
        write(dir_ / "pel" / "100%.txt", "percent\n");
        ASSERT_EQ(::mkfifo((dir_ / "pel" / "pipe").c_str(), 0600), 0);
        std::optional<Url> base = Url::parse("file://" + (dir_ / "pel" / "index.html").string());
        ASSERT_TRUE(base.has_value());
        base_ = *base;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path dir_;
    std::optional<Url> base_;
};

TEST_F(FileFetch, ReadsLocalFilesThroughResolvedNames) {
    struct Case {
        std::string name, body;
    };
    const std::vector<Case> cases = {
        {"glyphs/a1.gif", std::string("GIF89a\0\x01\xE9", 9)},
        {"my file.txt", "blank\n"},
        {"caf\xE9.txt", "latin\n"},
        {"100%.txt", "percent\n"},
    };
    for (const Case& c : cases) {
        std::optional<Url> url = base_->resolve(c.name);
        ASSERT_TRUE(url.has_value()) << c.name;
        EXPECT_TRUE(url->isFile());
        std::string body;
        EXPECT_TRUE(platform::fetchUrl(*url, body)) << url->toString();
        EXPECT_EQ(body, c.body) << url->toString();
    }
}

TEST_F(FileFetch, MissingFilesFoldersAndPipesFail) {
    for (const std::string name : {"missing.txt", "glyphs/", "glyphs", "pipe"}) {
        std::optional<Url> url = base_->resolve(name);
        ASSERT_TRUE(url.has_value()) << name;
        std::string body = "old";
        EXPECT_FALSE(platform::fetchUrl(*url, body)) << name;
        EXPECT_EQ(body, "") << name;
    }
}

}  // namespace
