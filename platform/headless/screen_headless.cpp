// The headless system's display.
// Implements: makeScreenBackend (the headless display at scale 1) and
// releaseThreadDisplayState.
// Leaves out: a screen, and with it any input but what a program injects
// through the toolkit; key names (no system keys arrive).
#include "platform/backend.h"

namespace platform {

std::unique_ptr<Backend> makeScreenBackend() { return makeHeadlessBackend(); }

// Windows in memory keep nothing per thread.
void releaseThreadDisplayState() {}

}  // namespace platform
