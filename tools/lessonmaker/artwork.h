#pragma once

#include <string>

#include "tools/lessonmaker/signrender.h"

namespace lessonmaker {

// Draws the pack's fixed pictures and writes them into outDir under their
// file names: the screen and About backgrounds (JPEG), the big and little
// button rings in their three looks, the two About picture bands and the
// window icon (GIF). The signs of the top band and of the ibis background
// come from the font of signs. False, with a message on the standard error
// stream, when the font is not open or a file cannot be written. The same
// inputs always give the same bytes.
bool writeFixedImages(const SignRenderer& signs, const std::string& outDir);

}  // namespace lessonmaker
