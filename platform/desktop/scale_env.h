#pragma once
// The desktop's scale as the user set it (scale_env.cpp). Not for use outside
// platform/desktop/ and its tests.

namespace platform {

// PELORIN_SCALE, else GDK_SCALE (as GTK programs take it), else 1. A value
// that is not a scale from 1 to 4 is named on the standard error stream and
// ignored.
double scaleFromEnvironment();

}  // namespace platform
