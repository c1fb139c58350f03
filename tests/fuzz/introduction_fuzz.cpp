// Reads arbitrary bytes as the introduction and pages through it forwards
// and backwards in areas of assorted sizes.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lesson/introtext.h"
#include "platform/geometry.h"
#include "tests/support/tempfolder.h"

namespace {

// The reader opens names inside the working directory only, so the fuzzer
// works in a folder of its own, made once.
struct Workspace {
    pelorintest::TempFolder folder{"pelorin-introfuzz"};
    Workspace() {
        if (::chdir(folder.path().c_str()) != 0) std::abort();
    }
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

struct Sizes {
    platform::Dimension area, letter;
};
const Sizes kSizes[] = {
    {{300, 160}, {10, 16}}, {{100, 64}, {10, 16}}, {{0, 0}, {10, 16}},          {{300, 160}, {0, 16}},
    {{-50, 160}, {10, 16}}, {{INT_MAX, INT_MAX}, {1, 1}}, {{INT_MIN, INT_MAX}, {3, 1}}, {{5000, 5000}, {1, 1}},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace workspace;
    // A new file each time: rewriting one in place makes ext4 flush it to
    // disk on close, which would slow every run down to the disk's pace.
    std::remove("intro.txt");
    std::FILE* f = std::fopen("intro.txt", "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    IntroText intro("intro.txt");
    const std::size_t lines = intro.lines().size();
    for (const Sizes& s : kSizes) {
        std::string screen = intro.getFirstScreen(s.area, s.letter);
        check(!intro.hasPreviousText());
        std::size_t screens = 1;
        while (intro.hasMoreText()) {
            screen = intro.getNextScreen(s.area, s.letter);
            check(++screens <= lines);
            check(screen.empty() || (screen.back() != '\n' && screen.find('\r') == std::string::npos));
            // Back one screen and forward again is the same screen.
            std::string back = intro.getPrevScreen(s.area, s.letter);
            check(back.empty() || back.front() != '\n');
            check(intro.getNextScreen(s.area, s.letter) == screen);
        }
        std::size_t backward = 0;
        while (intro.hasPreviousText()) {
            intro.getPrevScreen(s.area, s.letter);
            check(++backward <= lines);
        }
        // Asking beyond the ends gives nothing and breaks nothing.
        check(intro.getPrevScreen(s.area, s.letter).empty());
    }
    return 0;
}
