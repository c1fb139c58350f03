#pragma once
// stb_truetype faces with FreeType's metrics (font_stb.cpp): the faces of the
// systems that list the stb unit, and built on the desktop for its tests. Not
// for use outside platform/ and its tests.

#include <memory>

#include "platform/font_face.h"

namespace platform {

// Null when the file cannot be used.
std::shared_ptr<FontFace> openStbFace(const FaceFile& file, int pixelSize);
std::shared_ptr<FontFace> openStbFace(FontBytes bytes, long index, int pixelSize);

}  // namespace platform
