// The browser's font services: faces drawn with stb_truetype from the files
// the web build ships under /fonts. A page has no font lookup of its own that
// a program could read files from, so other families get the fixed face.
//
// Implements: openFaceFile (stb_truetype), bundledFaceFolders (/fonts),
// findSystemFaceFile and releaseSystemFaceLookup.
// Leaves out: a system font lookup.
#include "platform/stb/font_stb.h"

namespace platform {

const std::vector<std::string>& bundledFaceFolders() {
    static const std::vector<std::string> folders = {"/fonts"};
    return folders;
}

std::shared_ptr<FontFace> openFaceFile(const FaceFile& file, int pixelSize) { return openStbFace(file, pixelSize); }

bool findSystemFaceFile(std::string_view, int, int, FaceFile&) { return false; }

void releaseSystemFaceLookup() {}

}  // namespace platform
