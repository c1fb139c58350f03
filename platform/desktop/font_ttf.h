#pragma once
// FreeType through SDL2_ttf: the desktop's faces (font_ttf.cpp). Not for use
// outside platform/desktop/ and its tests.

#include <memory>

#include "platform/font_face.h"

namespace platform {

// Null when the file cannot be used.
std::shared_ptr<FontFace> openTtfFace(const FaceFile& file, int pixelSize);

}  // namespace platform
