// What the tutor keeps in memory through long use at a screen ratio of 3, as
// on a phone: the bundled pack run headless, every screen visited and every
// drill taken through many words with Skip, over and over. After each round
// it prints what the picture cache holds (colours and scaled copies of
// pictures), what the paint buffers hold, and the heap in use with its peak;
// the budgets are the usual ones unless given (in MB; -1 for none, which
// keeps everything ever drawn).
//
//     memory_bench [ROUNDS] [WORDS] [PICTURE_CACHE_MB] [PAINT_BUFFERS_MB]
//     (ROUNDS: 3; WORDS per drill and round: 40)
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "korvane/paintbuffer.h"
#include "platform/picture_cache.h"
#include "platform/threads.h"
#include "platform/toolkit.h"
#include "screens/intropanel.h"
#include "screens/mainpanel.h"
#include "screens/vocabpanel.h"
#include "shell/pelorin.h"
#include "shell/tutorframe.h"
#include "tests/support/steppedclock.h"

namespace {

constexpr double kPhoneRatio = 3.0;

using pelorintest::SteppedClock;

platform::Toolkit& tk() { return platform::Toolkit::get(); }

double megabytes(std::size_t bytes) { return double(bytes) / (1 << 20); }

struct Heap {
    std::size_t peak = 0;
    std::size_t now() {
        const struct mallinfo2 m = mallinfo2();
        const std::size_t used = m.uordblks + m.hblkhd;
        peak = std::max(peak, used);
        return used;
    }
};

class Run {
public:
    explicit Run(std::shared_ptr<SteppedClock> clock) : clock(std::move(clock)) {}

    void click(platform::Component* c) {
        clock->advance(1000);
        platform::Window* w = c->getWindow();
        const platform::Point at = c->locationInWindow();
        const int x = at.x + c->getWidth() / 2, y = at.y + c->getHeight() / 2;
        tk().mouseMove(*w, x, y);
        tk().mousePress(*w, x, y);
        tk().mouseRelease(*w, x, y);
        tk().flush();
        heap.now();
    }

    void report(const char* what) {
        const std::size_t used = heap.now();
        std::printf("  %-26s picture cache %6.1f MB   paint buffers %6.1f MB   heap %6.1f MB (peak %6.1f MB)\n", what,
                    megabytes(platform::PictureCache::shared().keptBytes()), megabytes(korvane::PaintBuffer::keptBytes()),
                    megabytes(used), megabytes(heap.peak));
        std::fflush(stdout);
    }

    void round(int words) {
        TutorFrame& tutor = *Pelorin::tutorFrame;
        MainPanel* menu = tutor.getMain();
        for (int panel : {TutorWindow::VOCAB_PANEL, TutorWindow::LITER_PANEL, TutorWindow::PHON_PANEL,
                          TutorWindow::DETER_PANEL}) {
            click(menu->getDrillButton(panel));
            VocabPanel* drill = dynamic_cast<VocabPanel*>(tutor.getCurrentPanel());
            if (drill == nullptr) continue;
            for (int i = 0; i < words; ++i) {
                click(drill->getHintButton());
                click(drill->getSkipButton());
            }
            click(drill->getMainButton());
        }
        click(menu->getIntroButton());
        IntroPanel* intro = tutor.getIntro();
        for (int i = 0; i < 6; ++i) click(intro->getNextButton());
        click(intro->getMainButton());
    }

    Heap heap;

private:
    std::shared_ptr<SteppedClock> clock;
};

// A budget in megabytes from the command line: none (-1) keeps everything.
std::size_t budgetFrom(const char* arg, std::size_t usual) {
    if (arg == nullptr) return usual;
    const long mb = std::atol(arg);
    return mb < 0 ? std::size_t(-1) >> 1 : std::size_t(mb) << 20;
}

std::string describe(std::size_t budget) {
    return budget == std::size_t(-1) >> 1 ? "none" : std::to_string(budget >> 20) + " MB";
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int words = argc > 2 ? std::atoi(argv[2]) : 40;
    const std::size_t pictures = budgetFrom(argc > 3 ? argv[3] : nullptr, platform::PictureCache::kDefaultBudgetBytes);
    const std::size_t buffers = budgetFrom(argc > 4 ? argv[4] : nullptr, korvane::PaintBuffer::kDefaultBudgetBytes);
    platform::PictureCache::shared().setBudget(pictures);
    korvane::PaintBuffer::setBudget(buffers);
    std::printf("ratio %.0f, budgets: picture cache %s, paint buffers %s\n", kPhoneRatio, describe(pictures).c_str(),
                describe(buffers).c_str());
    std::filesystem::current_path(PELORIN_CONTENT_DIR);
    auto clock = std::make_shared<SteppedClock>();
    platform::setClock(clock);
    if (!platform::Toolkit::start(platform::Toolkit::Display::Headless)) return 1;
    tk().setScale(kPhoneRatio);
    Run run(clock);
    Pelorin::main({});
    if (!tk().runUntil([] { return Pelorin::tutorFrame != nullptr && Pelorin::loadFrame == nullptr; }, 600000)) {
        std::fprintf(stderr, "memory_bench: the tutor did not start\n");
        return 1;
    }
    tk().flush();
    run.report("first main menu");
    const std::size_t menu = run.heap.now();
    for (int r = 1; r <= rounds; ++r) {
        run.round(words);
        run.report(("after round " + std::to_string(r)).c_str());
    }
    if (menu > 0) {
        std::printf("heap peak %.2fx the first main menu's\n", double(run.heap.peak) / double(menu));
    } else {
        std::printf("heap not measured: the allocator is not the C library's (a sanitizer build)\n");
    }
    Pelorin::closeAll();
    tk().flush();
    platform::Toolkit::stop();
    platform::setClock(nullptr);
    return 0;
}
