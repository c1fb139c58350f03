#pragma once

// The inspections of pelorin-check, one per kind of lesson file. Each reads
// its file through the lesson layer, as the tutor does, for what the tutor
// will make of it, and reads the file's lines once more with the same rules
// to point at every line or field the tutor drops or takes unexpectedly.
// File names are relative to the working directory, which is the lesson
// folder.
#include <array>
#include <string>

#include "lesson/vocabwords.h"
#include "platform/font.h"
#include "platform/geometry.h"
#include "shell/pelorin.h"
#include "tools/check_model.h"

namespace check {

inline constexpr const char* kGlyphListFile = "glyphs/glyphs.txt";
inline constexpr const char* kIntroductionFile = "introduction.txt";
inline constexpr const char* kIconFile = Pelorin::ICON_FILE;

// The pictures the tutor loads after the glyphs, at their positions in its
// picture table.
struct FixedPicture {
    int position;
    const char* role;
};
extern const std::array<FixedPicture, 15> kFixedPictures;

// The drill files in the order the tutor reads them, with the drill names of
// the main menu.
struct DrillFile {
    const char* title;
    const char* name;
};
extern const std::array<DrillFile, 4> kDrillFiles;

// Reads the glyph list and loads every picture the tutor loads (glyphs,
// fixed pictures, icon), waiting for each. table receives the glyph pictures
// followed by the fixed ones, the order of the tutor's picture table.
GlyphSection inspectPictures(ImageTable& table);

// The introduction's stored lines and its pages for a text area of the given
// size in the given font, paged forwards as the Next button does.
IntroSection inspectIntroduction(platform::Dimension area, const platform::Font& font);

// One drill file: its entries with hints, boxes and the glyph places computed
// from the loaded pictures' sizes.
DrillSection inspectDrill(const DrillFile& drill, const GlyphSection& pictures, const ImageTable& table);

// A file name, or a piece of a file, in double quotes for a message, with
// control characters written as \xNN and long text shortened.
std::string inQuotes(std::string_view text, std::size_t limit = 60);

// A glyph's place as the drill screen's placement string: "40% 0% 58% 100%"
// for the rectangle (40, 0, 18, 100).
std::string placement(const platform::Rectangle& r);

}  // namespace check
