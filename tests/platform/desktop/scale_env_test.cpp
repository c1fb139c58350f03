// The desktop's scale setting, read from the environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/scale_env.h"

namespace platform {
namespace {

TEST(ScaleSetting, PelorinScaleComesBeforeGdkScaleAndBadValuesMeanOne) {
    struct Case {
        const char* pelorin;  // null: unset
        const char* gdk;
        double scale;
    };
    // A bad PELORIN_SCALE does not fall through to GDK_SCALE: "big" beside "2" must give 1.0, not
    // 2.0.
    const Case cases[] = {
        {nullptr, nullptr, 1.0}, {"2", nullptr, 2.0}, {nullptr, "2", 2.0},
        {"1.5", "2", 1.5},       {"big", "2", 1.0},   {"", "3", 3.0},
    };
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* value) {
            // Null goes to unsetenv, since setenv needs a real string; this also clears what the
            // previous case left behind.
            if (value != nullptr) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        };
        set("PELORIN_SCALE", c.pelorin);
        set("GDK_SCALE", c.gdk);
        EXPECT_EQ(scaleFromEnvironment(), c.scale) << (c.pelorin ? c.pelorin : "-") << " " << (c.gdk ? c.gdk : "-");
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // case's values.
    unsetenv("PELORIN_SCALE");
    unsetenv("GDK_SCALE");
}

}  // namespace
}  // namespace platform
