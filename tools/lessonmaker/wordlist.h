#pragma once

#include <string>
#include <vector>

#include "platform/geometry.h"

namespace lessonmaker {

// The printable word list pelorin-make writes into the lesson folder on request.
inline constexpr const char* kWordListFile = "word-list.html";

// One sign of a word as the drill places it: its picture, relative to the
// lesson folder, and its rectangle in percent of the glyph area.
struct WordListSign {
    std::string file;
    std::string code;  // said where the picture is not shown
    platform::Rectangle place;
};

// Texts are Latin-1, as the lesson files hold them.
struct WordListEntry {
    std::vector<WordListSign> signs;
    std::string transliteration;  // may be empty
    std::string meaning;
};

struct WordListSection {
    std::string title;  // the drill's name
    std::vector<WordListEntry> entries;
};

// The word list as one HTML page, to be placed in the lesson folder (the
// pictures are named relative to it): a title naming the lesson, an optional
// line below it, then each section as a table of its entries in order. Every
// text is escaped and written in UTF-8; the page's style sheet prints on A4
// in black on white with no entry cut by a page break. The same lists give
// the same bytes.
std::string wordListHtml(const std::string& lessonName, const std::string& subtitle,
                         const std::vector<WordListSection>& sections);

}  // namespace lessonmaker
