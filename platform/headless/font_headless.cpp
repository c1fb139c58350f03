// The headless system's font services.
// Implements: openFaceFile (stb_truetype), bundledFaceFolders,
// findSystemFaceFile, releaseSystemFaceLookup.
// Leaves out: font files and a font lookup: with no folder and no lookup,
// every font is the fixed face, whose metrics are the same on every machine.
#include "platform/stb/font_stb.h"

namespace platform {

const std::vector<std::string>& bundledFaceFolders() {
    static const std::vector<std::string> none;
    return none;
}

std::shared_ptr<FontFace> openFaceFile(const FaceFile& file, int pixelSize) { return openStbFace(file, pixelSize); }

bool findSystemFaceFile(std::string_view, int, int, FaceFile&) { return false; }

void releaseSystemFaceLookup() {}

}  // namespace platform
