// Reads arbitrary bytes as a drill file and asks every question a drill
// screen can ask of every entry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "korvane/loadimage.h"
#include "lesson/vocabwords.h"
#include "platform/image.h"
#include "platform/threads.h"
#include "tests/support/tempfolder.h"

namespace {

// The reader opens names inside the working directory only, so the fuzzer
// works in a folder of its own, made once.
struct Workspace {
    pelorintest::TempFolder folder{"pelorin-drillfuzz"};
    ImageTable images;
    Workspace() {
        if (::chdir(folder.path().c_str()) != 0) std::abort();
        // Glyph pictures of assorted shapes, and one whose size never comes.
        for (auto [w, h] : std::vector<std::pair<int, int>>{{40, 50}, {80, 60}, {1, 300}, {300, 1}, {7, 7}}) {
            images.push_back(std::make_shared<korvane::LoadImage>(platform::Image::fromSurface(platform::Surface(w, h))));
        }
        images.push_back(std::make_shared<korvane::LoadImage>(platform::Image::fromSource(
            "never", [](std::vector<std::uint8_t>&) { return platform::LoadProblem::Missing; })));
    }
};

// Repeatable draws, so a crash found once can be replayed.
struct StepSource : platform::RandomSource {
    std::uint64_t state = 1;
    double nextDouble() override {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) * 0x1.0p-53;
    }
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace workspace;
    static auto source = [] {
        auto s = std::make_shared<StepSource>();
        platform::setRandomSource(s);
        return s;
    }();
    source->state = 1;

    // A new file each time: rewriting one in place makes ext4 flush it to
    // disk on close, which would slow every run down to the disk's pace.
    std::remove("drill.txt");
    std::FILE* f = std::fopen("drill.txt", "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const int numGlyphs = static_cast<int>(workspace.images.size());
    VocabWords store("drill.txt", numGlyphs);
    const int n = store.getNumStored();
    for (int w = 0; w <= n + 1; ++w) {
        auto pictures = store.fetchImages(w, workspace.images);
        auto places = store.fetchPlaces(w, workspace.images);
        check(pictures.size() == places.size());
        for (const auto& r : places) {
            check(r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0);
            check(r.x + r.width <= 100 && r.y + r.height <= 100);
        }
        auto define = store.getDefinition(w);
        check(define.has_value() == (w >= 1 && w <= n));
        int hints = store.getNumHints(w);
        for (int h = -1; h <= hints; ++h) check(store.getHint(w, h).has_value() == (h >= 0 && h < hints));
        auto choices = store.getChoices(w, 4);
        check(choices.size() == (define ? 4u : 0u));
        if (define) {
            bool found = false;
            for (const auto& c : choices) found = found || c == *define;
            check(found);
        }
    }
    std::vector<bool> seen(std::size_t(n) + 1, false);
    for (int i = 0; i < n; ++i) {
        int w = store.getNewWord();
        check(w >= 1 && w <= n && !seen[std::size_t(w)]);
        seen[std::size_t(w)] = true;
    }
    check(n > 0 || store.getNewWord() == 0);
    return 0;
}
