#pragma once

#include <string>

#include "platform/surface.h"

namespace lessonmaker {

// Writes the surface as a GIF89a file. Pixels whose alpha is below 128 become
// the transparent colour; the others are reduced to at most 255 colours. The
// same surface always gives the same bytes. False when the file cannot be written.
bool writeGif(const platform::Surface& picture, const std::string& path);

// Writes the surface as a baseline JPEG (alpha ignored) at the given quality
// (1 to 100). The same surface always gives the same bytes.
bool writeJpeg(const platform::Surface& picture, const std::string& path, int quality);

}  // namespace lessonmaker
