#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "screens/drillkind.h"
#include "tools/lessonmaker/signrender.h"
#include "tools/lessonmaker/tables.h"

namespace lessonmaker {

// Signs are measured for their proportions at this em (one quadrat) in
// pixels, and drawn in a dark brown-black ink.
inline constexpr int kSignEm = 96;
inline constexpr std::uint32_t kSignInk = 0x2A2018;

// The font draws signs in fine lines, which vanish at the sizes the drills
// show them. Each picture of a sign is drawn as large as a drill shows it,
// with its strokes at least this many pixels wide there...
inline constexpr double kSignStrokePixels = 3.0;
// ...and at least this many wherever a drill shows it smaller, besides the
// pixel of the picture that the tutor's nearest-pixel scaling may drop.
inline constexpr double kSignThinnest = 2.25;
// One picture of a sign serves the drills down to this many times smaller
// than the largest size it is shown at; smaller showings get their own.
inline constexpr double kSignSizeRange = 1.5;
// No picture is drawn larger than this many pixels to the em.
inline constexpr double kSignMostPixelsPerEm = 1000;
// The smoothed edge of a sign picture is kept from this alpha up, blended
// over the papyrus the pictures stand on.
inline constexpr int kSignEdgeAlpha = 48;

// Where Debian's fonts-noto-core keeps the font's copyright and licence.
inline constexpr const char* kFontCopyrightFile = "/usr/share/doc/fonts-noto-core/copyright";

inline constexpr const char* kGlyphFolder = "glyphs";
inline constexpr const char* kGlyphList = "glyphs/glyphs.txt";
inline constexpr const char* kFontLicenceFile = "glyphs/FONT-LICENSE.txt";

// The text of the font licence file beside the sign pictures: the attribution,
// then the licence as Debian's copyright file (DEP-5) gives it, or only the
// licence's name and address when that file does not hold its text.
std::string fontLicence(const std::string& copyrightFile);

// The date of every file in the lessons.tar pelorin-make writes: the same
// tables give the same bytes, and the bundled lesson can be held to its tables.
inline constexpr long long kLessonPackTime = 0;

// The tutor's drill that reads a lesson file (Drill::packFile); null for none.
const DrillKind* tutorDrill(const std::string& packFile);

// Whether writePack writes the printable word list (wordlist.h) too.
enum class WordList { No, Yes };

// Writes the whole pack into outDir: the pictures of the signs the spellings
// use and their list, the drill files, the introduction, the fixed pictures
// and the font licence, and removes sign pictures no spelling uses any more;
// then lessons.tar of the files the tutor reads, as pelorin-pack makes it,
// and, when asked, the word list of the Vocabulary and Transliteration
// drills beside them (not in lessons.tar: the tutor never reads it).
// Everything is drawn and laid out before the first file is written, so a
// sign the font lacks or a box that cannot be laid out leaves the old pack as
// it was. False, with messages in problems, on any failure; notes receive
// files the lessons.tar leaves out; signsDrawn, when given, receives the
// number of sign pictures.
bool writePack(const LessonSources& sources, const SignRenderer& renderer, const std::string& outDir,
               const std::string& copyrightFile, Diagnostics& problems, Diagnostics& notes,
               std::size_t* signsDrawn = nullptr, WordList wordList = WordList::No);

// The program pelorin-make; args without the program's name. Returns the exit
// status: 0 done, 1 problems in the tables, the spelling to show or while
// writing, 2 bad usage or no font.
int runMake(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lessonmaker
