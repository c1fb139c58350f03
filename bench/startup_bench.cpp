// Start-up of the real tutor: the time from starting the process to its main
// menu on the screen, with the bundled lesson pack and with an empty lesson
// folder (what start-up costs before any lesson is read), and the peak memory
// of the process at that moment; beside it the same for a bare SDL2 program
// that opens and paints the tutor's two windows (bench/desktop/), the floor
// any SDL2 program pays. Needs a display: run it under Xvfb (bench/startup.sh
// does).
//
//   startup_bench PELORIN_BINARY LESSON_PACK [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/tempfolder.h"

namespace {

struct Run {
    double millis;
    long peakKiB;
};

// The "VmHWM" line of a process: the most resident memory it has had.
long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Starts the tutor in a folder and waits for its announcement that the main
// menu is on the screen; nothing when it does not come within ten seconds.
std::optional<Run> startOnce(const std::string& binary, const std::string& folder) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("PELORIN_ANNOUNCE_READY", "1", 1);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::optional<Run> result;
    std::string seen;
    pollfd reader{pipeFds[0], POLLIN, 0};
    while (poll(&reader, 1, 10000) > 0) {
        char buffer[256];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, std::size_t(n));
        if (seen.find("main menu shown") != std::string::npos) {
            const double millis =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            result = Run{millis, peakResidentKiB(pid)};
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pipeFds[0]);
    return result;
}

struct Summary {
    double median = 0, best = 0, worst = 0;
    long peakKiB = 0;
};

std::optional<Summary> measure(const std::string& binary, const std::string& folder, int runs) {
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i) {
        std::optional<Run> r = startOnce(binary, folder);
        if (!r) return std::nullopt;
        all.push_back(*r);
    }
    std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.millis < b.millis; });
    Summary s;
    s.median = all[all.size() / 2].millis;
    s.best = all.front().millis;
    s.worst = all.back().millis;
    for (const Run& r : all) s.peakKiB = std::max(s.peakKiB, r.peakKiB);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench PELORIN_BINARY LESSON_PACK [RUNS]\n");
        return 2;
    }
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    const std::string pack = std::filesystem::absolute(argv[2]).string();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "startup_bench: no DISPLAY; run it under Xvfb (bench/startup.sh)\n");
        return 2;
    }

    const pelorintest::TempFolder emptyFolder("pelorin-empty-lessons");
    const std::string empty = emptyFolder.string();

    // One start first, unmeasured, so that the files are in the page cache
    // for both folders alike.
    startOnce(binary, pack);
    const std::optional<Summary> full = measure(binary, pack, runs);
    const std::optional<Summary> none = measure(binary, empty, runs);
    startOnce(PELORIN_BARE_WINDOWS, empty);
    const std::optional<Summary> bare = measure(PELORIN_BARE_WINDOWS, empty, runs);
    if (!full || !none || !bare) {
        std::fprintf(stderr, "startup_bench: the tutor did not show its main menu\n");
        return 1;
    }

    std::printf("%-22s %10s %10s %10s %12s\n", "lesson folder", "median ms", "best ms", "worst ms", "peak RSS MiB");
    std::printf("%-22s %10.1f %10.1f %10.1f %12.1f\n", "bundled pack", full->median, full->best, full->worst,
                full->peakKiB / 1024.0);
    std::printf("%-22s %10.1f %10.1f %10.1f %12.1f\n", "empty folder", none->median, none->best, none->worst,
                none->peakKiB / 1024.0);
    std::printf("%-22s %10.1f %10.1f %10.1f %12.1f\n", "bare SDL2, two windows", bare->median, bare->best,
                bare->worst, bare->peakKiB / 1024.0);
    const bool fast = full->median < 300.0;
    const bool proportionate = full->median < 2.0 * none->median;
    const double toBare = full->median / bare->median;
    const bool nearBare = toBare <= 1.5;
    std::printf("target: bundled pack under 300 ms: %s; under twice the empty folder (%.1f ms): %s; "
                "at most 1.5x the bare SDL2 program: %.2fx %s\n",
                fast ? "met" : "MISSED", 2.0 * none->median, proportionate ? "met" : "MISSED", toBare,
                nearBare ? "met" : "MISSED");
    return fast && proportionate && nearBare ? 0 : 1;
}
