// An HTTP server on 127.0.0.1 for tests and benchmarks that fetch over the
// network without leaving the machine. It answers from a table of paths
// (404 for the rest), holds the connections of the paths it is told to stall
// without ever answering them, and remembers every path asked for. One
// request at a time, on its own thread, until the server is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pelorintest {

class LoopbackServer {
public:
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;  // any free port
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // 0 when the server could not start.
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // A complete response with a Content-Length, closing the connection.
    static std::string reply(const std::string& status, const std::string& body) {
        return "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    // Answers the path with 200 and the body.
    void put(const std::string& path, const std::string& body) { putRaw(path, reply("200 OK", body)); }
    // Answers the path with exactly these bytes (status line, headers and
    // body), for redirects, bodies without a length and other odd answers.
    void putRaw(const std::string& path, std::string response) {
        std::lock_guard<std::mutex> lock(lock_);
        responses_[path] = std::move(response);
    }
    // Every file below the folder, at prefix + its relative name.
    void putFolder(const std::filesystem::path& folder, const std::string& prefix) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            put(prefix + std::filesystem::relative(entry.path(), folder).generic_string(), bytes.str());
        }
    }
    void remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(lock_);
        responses_.erase(path);
    }
    // Requests for the path are accepted and never answered while the server lives.
    void stall(const std::string& path) {
        std::lock_guard<std::mutex> lock(lock_);
        stalled_.insert(path);
    }
    // Requests for the path get these bytes, and then the connection is held
    // open without another byte: a transfer that stops half-way.
    void sendThenStall(const std::string& path, std::string response) {
        std::lock_guard<std::mutex> lock(lock_);
        beforeStall_[path] = std::move(response);
        stalled_.insert(path);
    }

    // The paths asked for, in order, as they stood in the request lines.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(lock_);
        return requests_;
    }
    // How many stalled requests the server is holding.
    int stalledNow() const { return stalledNow_.load(); }

private:
    void serve() {
        std::vector<int> held;
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const std::string path = readRequestPath(fd);
            std::string response;
            {
                std::lock_guard<std::mutex> lock(lock_);
                requests_.push_back(path);
                if (stalled_.count(path) != 0) {
                    if (auto it = beforeStall_.find(path); it != beforeStall_.end()) sendAll(fd, it->second);
                    held.push_back(fd);
                    ++stalledNow_;
                    continue;
                }
                auto it = responses_.find(path);
                response = it != responses_.end() ? it->second : reply("404 Not Found", "not here");
            }
            sendAll(fd, response);
            ::close(fd);
        }
        for (int fd : held) ::close(fd);
    }

    // The path of the request line, once the headers are in (bounded in size
    // and time, so a silent client cannot hold the server).
    static std::string readRequestPath(int fd) {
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

    static void sendAll(int fd, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += std::size_t(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> stalledNow_{0};
    std::thread thread_;
    mutable std::mutex lock_;
    std::map<std::string, std::string> responses_;
    std::set<std::string> stalled_;
    std::map<std::string, std::string> beforeStall_;
    std::vector<std::string> requests_;
};

}  // namespace pelorintest
