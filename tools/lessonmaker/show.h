#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "tools/lessonmaker/signrender.h"

namespace lessonmaker {

// pelorin-make --show: the glyphs of one spelling as a drill screen shows
// them, saved as a PNG picture.
struct ShowRequest {
    std::string spelling;  // in the quadrat notation of the drill tables
    // The tables folder whose lesson shows the spelling; without one, every
    // sign Unicode names can be shown, in a lesson of that spelling alone.
    std::optional<std::string> tables;
    std::string picture;  // the PNG file to write
};

// Makes the lesson the spelling is shown in, exactly as pelorin-make makes
// it, in a temporary folder: the lesson of the tables (the spelling added to
// its Vocabulary drill when no entry spells it, since every picture of a sign
// is drawn for all the sizes the drills show it at), or of the spelling
// alone. Then starts the tutor on it without a display, with the drill file
// of the entry cut down to that entry, and saves the drill screen's glyph
// panel: the screen's background behind the signs, at the drill's size.
// Returns the exit status as runMake does; nothing is written on a problem.
int runShow(const ShowRequest& request, const SignRenderer& renderer, std::ostream& out, std::ostream& err);

}  // namespace lessonmaker
