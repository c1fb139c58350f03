// Start-up of the tutor with the bundled lesson pack: from the start to the
// first frame of the main menu, headless. Stand-alone (local files, no press),
// hosted from a file URL, and hosted over loopback HTTP from a small server in
// this process that holds the pack in memory, so the HTTP figure is the
// tutor's own cost of fetching each file, one connection per file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "korvane/textbutton.h"
#include "platform/host.h"
#include "platform/toolkit.h"
#include "shell/pelorin.h"
#include "shell/tutorframe.h"
#include "tests/support/loopback_server.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPack = PELORIN_CONTENT_DIR;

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
        if (page) tk.runUntil([] { return Pelorin::statusButton->getText() == TutorWindow::RUNNING_TEXT; }, 10000);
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
    pelorintest::LoopbackServer server;
    if (server.port() == 0) {
        state.SkipWithError("no server");
        return;
    }
    server.putFolder(kPack, "/");
    timeStartUp(state, server.url("/"));
}

}  // namespace

BENCHMARK(BM_StartStandAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartHostedFileUrl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartHostedLoopbackHttp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
