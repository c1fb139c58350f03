#pragma once

// Between the portable font code (font.cpp) and the per-system face files.
// Not for use outside platform/ (and its tests).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

namespace platform {

// A font file and what to do with it.
struct FaceFile {
    std::string path;
    long index = 0;  // the face within a collection
    bool synthesiseBold = false;
    bool synthesiseItalic = false;
};

using FontBytes = std::shared_ptr<const std::vector<unsigned char>>;
using FaceOpener = std::shared_ptr<FontFace> (*)(const FaceFile&, int pixelSize);

// --- The system's font services: desktop/font_ttf.cpp, web/font_web.cpp,
// headless/font_headless.cpp.

// The folders searched for the tutor's own face before any system lookup.
const std::vector<std::string>& bundledFaceFolders();
std::shared_ptr<FontFace> openFaceFile(const FaceFile& file, int pixelSize);
// What the system's font lookup picks for a family ("sans-serif" included).
bool findSystemFaceFile(std::string_view family, int style, int pixelSize, FaceFile& out);
// Hands back what the lookup holds; called once at exit if it was used.
void releaseSystemFaceLookup();

// --- Portable (font.cpp) ---------------------------------------------------

// Latin-1's two blocks of control characters (C0, and DEL with C1).
inline bool isControl(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// What a system face shows as nothing at all: the control characters and the
// soft hyphen, which text shapers drop.
inline bool isInvisible(unsigned char c) { return isControl(c) || c == 0xAD; }

// The face with fixed metrics: the test face, and the last resort for a font
// that cannot be opened.
std::shared_ptr<FontFace> fixedFace();

// A font file's bytes, read once and kept for every size of the face; null
// when it cannot be read or is empty.
FontBytes readFontFile(const std::string& path);

// The files to try for a request, best first. "Dialog" and "Arial" name one
// face everywhere: Noto Sans, looked for in `folders`, and only when it is
// missing the system's sans-serif face. Other families are left to the
// system's font lookup.
std::vector<FaceFile> faceFileCandidates(std::string_view family, int style, int pixelSize,
                                         const std::vector<std::string>& folders = bundledFaceFolders());

// The first candidate that opens, else the fixed face; never null.
std::shared_ptr<FontFace> openFirstFace(const std::vector<FaceFile>& candidates, int pixelSize, FaceOpener open);

}  // namespace platform
