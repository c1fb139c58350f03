#include "platform/url.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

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

// Loopback hosts skip the proxy, so a name that only looks like one must not.
TEST(UrlParse, LoopbackIsThisComputerOnly) {
    const struct {
        const char* text;
        bool loopback;
    } cases[] = {
        {"http://localhost:8080/", true},     {"http://127.0.0.1/", true},
        {"http://127.255.3.9:81/", true},     {"http://[::1]/", true},
        {"http://127.example.org/", false},   {"http://127.0.0.1.example.org/", false},
        {"http://127.0.0/", false},           {"http://127.0.0.256/", false},
        {"http://128.0.0.1/", false},         {"http://localhost.example.org/", false},
        {"http://127..0.1/", false},          {"http://1270.0.0.1/", false},
    };
    for (const auto& c : cases) {
        std::optional<Url> url = Url::parse(c.text);
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->isLoopback(), c.loopback) << c.text;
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

std::string bigBody() { return std::string(5000, 'b'); }
std::string okBody() { return std::string("line one\r\nline two\n\xE9\0end", 23); }

class Fetch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server_.port(), 0) << "test server did not start";
        server_.put("/ok.txt", okBody());
        server_.put("/empty", "");
        server_.putRaw("/moved",
                       "HTTP/1.1 302 Found\r\nLocation: /ok.txt\r\nContent-Length: 0\r\n"
                       "Connection: close\r\n\r\n");
        server_.put("/big", bigBody());
        // No length: the body ends when the connection closes.
        server_.putRaw("/big-unsized", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + bigBody());
        server_.put("/my%20file.txt", "blank name");
        server_.stall("/stall");
    }

    Url at(const std::string& path) {
        std::optional<Url> url = Url::parse(server_.url(path));
        EXPECT_TRUE(url.has_value());
        return url.value_or(*Url::parse("http://127.0.0.1/"));
    }

    pelorintest::LoopbackServer server_;
};

// The shared time of many files: an end of its own, and the strikes' grace,
// whichever comes first; a spent budget allows nothing.
TEST(FetchBudget, AllowsNoMoreThanItsEarliestEnd) {
    using Clock = platform::FetchBudget::Clock;
    const auto far = Clock::now() + std::chrono::hours(1);
    platform::FetchBudget endless(2, 500);
    EXPECT_EQ(endless.allow(20000), 20000);
    EXPECT_FALSE(endless.deadline().has_value());
    endless.timedOut();
    EXPECT_EQ(endless.allow(20000), 20000) << "one strike of two";
    endless.timedOut();
    EXPECT_LE(endless.allow(20000), 500);
    ASSERT_TRUE(endless.deadline().has_value());
    EXPECT_LE(*endless.deadline(), Clock::now() + std::chrono::milliseconds(500));

    platform::FetchBudget ending(1, 3600000, far);
    EXPECT_EQ(ending.allow(20000), 20000);
    EXPECT_EQ(ending.deadline(), far);
    ending.timedOut();  // the grace ends after the end: the end holds
    EXPECT_EQ(ending.deadline(), far);

    platform::FetchBudget spent(3, 1000, Clock::now());
    EXPECT_EQ(spent.allow(20000), 0);
    spent.timedOut();
    EXPECT_EQ(spent.allow(20000), 0);
}

TEST_F(Fetch, SuccessGivesTheBodyByteForByte) {
    std::string body;
    EXPECT_TRUE(platform::fetchUrl(at("/ok.txt"), body));
    EXPECT_EQ(body, okBody());

    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::fetchUrl(at("/ok.txt"), bytes));
    const std::string ok = okBody();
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
    EXPECT_EQ(body, bigBody());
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

TEST_F(Fetch, TextThatBreaksOffKeepsWhatArrived) {
    const std::string head = "W:one:first\nW:two:second\nW:thr";
    server_.putRaw("/cut.txt", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n" + head);
    server_.sendThenStall("/slow.txt", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + head);
    server_.putRaw("/gone.txt", "HTTP/1.1 404 Not Found\r\nContent-Length: 500\r\nConnection: close\r\n\r\n" + head);
    FetchLimits shortWait;
    shortWait.lowSpeedTimeSec = 1;
    FetchLimits small;
    small.maxBodyBytes = 1000;
    struct Case {
        std::string path;
        FetchLimits limits;
        bool delivered;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"/cut.txt", FetchLimits{}, true, head},             // the connection closed early
        {"/slow.txt", shortWait, true, head},                // the server stopped sending
        {"/big", small, true, bigBody().substr(0, 1000)},    // longer than the cap: its first bytes
        {"/big-unsized", small, true, bigBody().substr(0, 1000)},
        {"/ok.txt", FetchLimits{}, true, okBody()},
        {"/gone.txt", FetchLimits{}, false, ""},             // an error page is never a lesson
        {"/moved", FetchLimits{}, false, ""},
        {"/stall", shortWait, false, ""},                    // no answer at all
    };
    for (const Case& c : cases) {
        std::string body = "old";
        EXPECT_EQ(platform::fetchText(at(c.path), body, c.limits), c.delivered) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
        // Pictures are all or nothing.
        if (c.body != okBody()) {
            EXPECT_FALSE(platform::fetchUrl(at(c.path), body, c.limits)) << c.path;
        }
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
