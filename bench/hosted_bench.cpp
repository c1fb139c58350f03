// Start-up of the tutor with the bundled lesson pack: from the start to the
// first frame of the main menu, headless. Stand-alone (local files, no press),
// hosted from a file URL, and hosted over loopback HTTP from a small static
// file server in this process, so the HTTP figure is the tutor's own cost of
// fetching each file, one connection per file.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "korvane/textbutton.h"
#include "platform/host.h"
#include "platform/toolkit.h"
#include "shell/pelorin.h"
#include "shell/tutorframe.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPack = PELORIN_CONTENT_DIR;

// Serves the files of a folder, one request at a time (the tutor loads one
// file after the other), reading each from disk as a static server would.
class FolderServer {
public:
    explicit FolderServer(fs::path root) : root_(std::move(root)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FolderServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    int port() const { return port_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            send(fd, respond(readPath(fd)));
            ::close(fd);
        }
    }

    std::string respond(const std::string& path) const {
        std::string body;
        bool found = false;
        if (!path.empty() && path[0] == '/' && path.find("..") == std::string::npos && path.find('%') == std::string::npos) {
            std::ifstream in(root_ / path.substr(1), std::ios::binary);
            if (in) {
                std::ostringstream bytes;
                bytes << in.rdbuf();
                body = bytes.str();
                found = true;
            }
        }
        return std::string("HTTP/1.1 ") + (found ? "200 OK" : "404 Not Found") +
               "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    static std::string readPath(int fd) {
        std::string request;
        char buf[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, std::size_t(n));
        }
        const std::size_t sp1 = request.find(' ');
        const std::size_t sp2 = request.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return "";
        return request.substr(sp1 + 1, sp2 - sp1 - 1);
    }

    static void send(int fd, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += std::size_t(n);
        }
    }

    fs::path root_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

using Clock = std::chrono::steady_clock;

// Runs one start-up per iteration and times it up to the first frame the
// main window puts on the screen. base: the hosted page's URL, or empty for
// the stand-alone start from the pack folder.
void timeStartUp(benchmark::State& state, const std::string& base) {
    const fs::path startDir = fs::current_path();
    fs::current_path(kPack);
    if (!platform::Toolkit::start(platform::Toolkit::Display::Headless)) {
        state.SkipWithError("no toolkit");
        return;
    }
    platform::Toolkit& tk = platform::Toolkit::get();
    bool menuShown = false;
    tk.setPresentHook([&menuShown](const platform::Window& w, const platform::Surface&) {
        if (Pelorin::tutorFrame != nullptr && &w == Pelorin::tutorFrame) menuShown = true;
    });

    for (auto _ : state) {
        menuShown = false;
        std::unique_ptr<platform::Frame> page;
        Clock::time_point start;
        if (base.empty()) {
            start = Clock::now();
            Pelorin::main({});
        } else {
            page = std::make_unique<platform::Frame>("page");
            page->reshape(0, 0, 200, 60);
            Pelorin* applet = page->add(std::make_unique<Pelorin>());
            applet->reshape(0, 0, 200, 60);
            const platform::Url url = *platform::Url::parse(base);
            applet->setHostServices(std::make_shared<platform::HostServices>(url, url));
            applet->init();
            page->show();
            tk.flush();
            start = Clock::now();
            tk.mouseMove(*page, 100, 30);
            tk.mousePress(*page, 100, 30);
            tk.mouseRelease(*page, 100, 30);
        }
        const bool up = tk.runUntil([&menuShown] { return menuShown; }, 120000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!up) {
            state.SkipWithError("the main menu never appeared");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["glyphs"] = Pelorin::numGlyphs;
        // The hand-over to the status button and the loading thread finish first.
        if (page) tk.runUntil([] { return Pelorin::statusButton->getText() == "Pelorin is Running"; }, 10000);
        tk.runUntil([] { return false; }, 50);
        Pelorin::closeAll();
        page.reset();
        tk.flush();
    }
    tk.setPresentHook(nullptr);
    platform::Toolkit::stop();
    fs::current_path(startDir);
}

void BM_StartStandAlone(benchmark::State& state) { timeStartUp(state, ""); }

void BM_StartHostedFileUrl(benchmark::State& state) {
    timeStartUp(state, "file://" + fs::absolute(kPack).string() + "/");
}

void BM_StartHostedLoopbackHttp(benchmark::State& state) {
    FolderServer server(kPack);
    if (server.port() == 0) {
        state.SkipWithError("no server");
        return;
    }
    timeStartUp(state, "http://127.0.0.1:" + std::to_string(server.port()) + "/");
}

}  // namespace

BENCHMARK(BM_StartStandAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartHostedFileUrl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartHostedLoopbackHttp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
