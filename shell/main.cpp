// The stand-alone tutor: the lessons come from the working directory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "shell/pelorin.h"

int main(int argc, char** argv) {
    if (!platform::Toolkit::start(platform::Toolkit::Display::Screen)) {
        std::fprintf(stderr, "pelorin: cannot open the display\n");
        return 1;
    }
    // With PELORIN_ANNOUNCE_READY set, the tutor prints one line when its
    // main window first reaches the screen: start-up benchmarks and
    // end-to-end tests wait for it instead of guessing.
    if (std::getenv("PELORIN_ANNOUNCE_READY") != nullptr) Pelorin::announceProgress(nullptr, "pelorin");
    Pelorin::main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    platform::Toolkit::get().run();
    return 0;
}
