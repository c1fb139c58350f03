#pragma once

// The inspections of pelorin-check, one per kind of lesson file. Each reads
// its file through the lesson layer, as the tutor does, for what the tutor
// will make of it, and reads the file's lines once more with the same rules
// to point at every line or field the tutor drops or takes unexpectedly.
// Each section is written to the report as it is inspected. File names are
// relative to the working directory, which is the lesson folder.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "lesson/vocabwords.h"
#include "platform/font.h"
#include "platform/geometry.h"
#include "shell/pelorin.h"
#include "tools/check_model.h"
#include "tools/check_output.h"

namespace check {

inline constexpr const char* kGlyphListFile = Pelorin::GLYPH_LIST_FILE;
inline constexpr const char* kIntroductionFile = Pelorin::INTRODUCTION_FILE;
inline constexpr const char* kIconFile = Pelorin::ICON_FILE;

// The pictures the tutor loads after the glyphs, at their positions in its
// picture table: what each is for, the drills' backgrounds named after the
// tutor's drill table.
std::string fixedPictureRole(int position);

// The drills in the order the tutor reads their files: the tutor's own table.
inline std::vector<std::reference_wrapper<const DrillKind>> drillKinds() {
    return drillsBy(Pelorin::builtInDrills(), &DrillKind::loadOrder);
}

// One section of the report: what the tutor makes of a lesson file, and
// the warnings about it. The plain report lists a section's warnings after
// its items, the JSON report every warning after every section; either way
// they are made again from the files when they are written rather than
// kept, since one file can draw millions of them.
class Inspection {
public:
    virtual ~Inspection() = default;
    virtual void writeItems(ReportWriter& out) = 0;
    virtual void writeWarnings(ReportWriter& out) = 0;
};

// The words of every drill, as the tutor stores them: for warnings that name
// the words a problem takes something from, and for telling a drill left out
// on purpose from a lesson with no words at all. The drill inspections add
// their stores as they read them, before any warning is written.
class LessonWords {
public:
    void add(const std::string& title, const VocabWords& store) { drills_.emplace_back(title, &store); }
    bool any() const;
    // The words that show glyph n, as "\"mother\" and \"wife\" in Vocabulary";
    // empty when none does. Only the first few hundred glyphs asked about are
    // looked up, since each look goes through every word.
    std::string showing(int glyph) const;

private:
    std::vector<std::pair<std::string, const VocabWords*>> drills_;
    mutable std::size_t asked_ = 0;
};

// Reads the glyph list and asks for every picture the tutor loads (glyphs,
// fixed pictures, icon); the items wait for each. table receives the glyph
// pictures followed by the fixed ones, the order of the tutor's picture
// table, and must outlive the inspection, as must words.
std::unique_ptr<Inspection> inspectPictures(ImageTable& table, const LessonWords& words);

// The introduction's stored lines and its pages for a text area of the
// given size in the given font, paged forwards as the Next button does.
std::unique_ptr<Inspection> inspectIntroduction(platform::Dimension area, const platform::Font& font);

// One drill file: its entries with hints, boxes and the glyph places
// computed from the loaded pictures' sizes. Reads the file into the tutor's
// word store at once and adds it to words; table and words must outlive the
// inspection. A drill file that is absent or empty is a note, unless no drill
// has any words.
std::unique_ptr<Inspection> inspectDrill(const DrillKind& drill, int numGlyphs, const ImageTable& table,
                                         LessonWords& words);

// A file name, or a piece of a file, in double quotes for a message, with
// control characters written as \xNN and long text shortened.
std::string inQuotes(std::string_view text, std::size_t limit = 60);

// A glyph's place as the drill screen's placement string: "40% 0% 58% 100%"
// for the rectangle (40, 0, 18, 100).
std::string placement(const platform::Rectangle& r);

}  // namespace check
