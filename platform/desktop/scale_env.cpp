// Implements: scaleFromEnvironment, the scale the SDL backend starts at.
// Leaves out: a scale that changes while the program runs (SDL2 reports none).
#include "platform/desktop/scale_env.h"

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"

namespace platform {

double scaleFromEnvironment() {
    for (const char* name : {"PELORIN_SCALE", "GDK_SCALE"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        if (auto scale = parseScale(value)) return *scale;
        std::fprintf(stderr, "%s=%.40s is not a scale from 1 to 4; drawing at scale 1\n", name, value);
        return 1.0;
    }
    return 1.0;
}

}  // namespace platform
