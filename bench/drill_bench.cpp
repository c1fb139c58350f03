// A drill word with very many glyphs, as a hostile or careless lesson file
// can give: the bundled pack with a vocabulary of one word whose one box
// holds n glyphs, run headless.
//
// BM_StartUp/n: from the start to the first frame of the main menu; every
// drill screen shows its first word while the tutor starts.
// BM_NextWord/n: the Vocabulary drill on the screen changes to its next word
// (the same one again), as after a right answer or Skip: the old glyphs go,
// the new ones are made, registered and laid out. The screen's repaint that
// follows is measured apart, as paint_ms. Both must grow in proportion to n;
// the fitted complexity is printed after the runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/toolkit.h"
#include "screens/vocabpanel.h"
#include "shell/pelorin.h"
#include "shell/tutorframe.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A copy of the bundled pack for this run, removed at exit.
struct PackCopy {
    pelorintest::TempFolder dir{"pelorin-drill-bench"};
    PackCopy() { fs::copy(PELORIN_CONTENT_DIR, dir.path(), fs::copy_options::recursive); }
};

// The pack with a vocabulary of one word of `glyphs` glyphs in one box.
fs::path lessonFolder(long glyphs) {
    static const PackCopy pack;
    const fs::path& folder = pack.dir.path();
    std::ofstream out(folder / "vocabulary.txt", std::ios::binary | std::ios::trunc);
    out << "W:many\nH:a hint\nB";
    for (long i = 0; i < glyphs; ++i) out << ":1:0:0:100:100";
    out << "\n";
    return folder;
}

// Starts the tutor in the folder, headless, and stops it when it goes.
class Tutor {
public:
    explicit Tutor(const fs::path& folder) : startDir(fs::current_path()) {
        fs::current_path(folder);
        ok = platform::Toolkit::start(platform::Toolkit::Display::Headless);
        if (!ok) return;
        tk().setPresentHook([this](const platform::Window& w, const platform::Surface&) {
            if (Pelorin::tutorFrame != nullptr && &w == Pelorin::tutorFrame) menuShown = true;
        });
        const Clock::time_point start = Clock::now();
        Pelorin::main({});
        ok = tk().runUntil([this] { return menuShown; }, 600000);
        startSeconds = secondsSince(start);
        tk().setPresentHook(nullptr);
    }
    ~Tutor() {
        if (platform::Toolkit::isRunning()) {
            Pelorin::closeAll();
            tk().flush();
            platform::Toolkit::stop();
        }
        fs::current_path(startDir);
    }
    Tutor(const Tutor&) = delete;
    Tutor& operator=(const Tutor&) = delete;

    static platform::Toolkit& tk() { return platform::Toolkit::get(); }

    bool ok = false;
    bool menuShown = false;
    double startSeconds = 0;

private:
    fs::path startDir;
};

void BM_StartUp(benchmark::State& state) {
    const fs::path folder = lessonFolder(state.range(0));
    for (auto _ : state) {
        Tutor tutor(folder);
        if (!tutor.ok) {
            state.SkipWithError("the main menu never appeared");
            break;
        }
        state.SetIterationTime(tutor.startSeconds);
    }
    state.SetComplexityN(state.range(0));
}

void BM_NextWord(benchmark::State& state) {
    Tutor tutor(lessonFolder(state.range(0)));
    if (!tutor.ok) {
        state.SkipWithError("the main menu never appeared");
        return;
    }
    Pelorin::tutorFrame->showPanel(TutorWindow::VOCAB_PANEL);
    Tutor::tk().flush();
    VocabPanel* drill = Pelorin::tutorFrame->getVocab();
    if (drill == nullptr || std::ptrdiff_t(drill->getWordImages().size()) != state.range(0)) {
        state.SkipWithError("the drill does not show the long word");
        return;
    }
    double paintSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        drill->displayNewWord();
        state.SetIterationTime(secondsSince(start));
        const Clock::time_point painting = Clock::now();
        Tutor::tk().flush();
        paintSeconds += secondsSince(painting);
    }
    state.counters["paint_ms"] = benchmark::Counter(paintSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_StartUp)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_NextWord)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
