#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/lessonmaker/tables.h"

namespace lessonmaker {

// The letters of the pack's ASCII transliteration, in dictionary order. Each
// stands for one consonant; a capital is a sound of its own (A aleph, H, X, S,
// T, D), so names are written in lower case like every other word.
inline constexpr std::string_view kSchemeLetters = "AiyawbpfmnrhHxXszSqkgtTdD";

// Why text is not written in the scheme: empty when every character is a
// letter of kSchemeLetters or one of extra; otherwise names the first
// character that is not, as in: holds "I", which is not a letter of the
// transliteration scheme (...).
std::string outsideScheme(std::string_view text, std::string_view extra);

// The reading a hint "Read v, gloss" or "Read v (note)" gives of its whole
// entry: v. Empty for a hint that does not begin "Read ".
std::string_view hintReading(std::string_view hint);

// A sign's sound values as its table lists them; none for "-".
std::vector<std::string> soundValues(const Sign& sign);

// The checks that hold the tables to one another (tools/lessons/README.md,
// "Checks"): transliterations in the scheme, readings that hints and the
// Phonetics drill give agreeing with the sign tables, each determinative
// meaning one thing, and no wrong choice a drill can offer (another entry's
// answer) being also right. Appends "file:line: reason" to problems.
void checkLessonSources(const LessonSources& sources, Diagnostics& problems);

}  // namespace lessonmaker
