#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lessonmaker {

// The names Unicode gives the signs of the Egyptian Hieroglyphs block, from
// Unicode's character database when the program is built: a sign code is held
// to its code point's name, so that a code point off by one cannot quietly draw
// another sign.

// How Unicode writes a sign code in a name: the category in capitals, the
// number in three digits, the variant letter in capitals ("N35a" -> "N035A").
// Empty for text that is no sign code.
std::string unicodeSpelling(std::string_view code);

// The name of a code point without "EGYPTIAN HIEROGLYPH " ("G017" for
// U+13153); empty when Unicode names no sign there.
std::string_view hieroglyphName(char32_t codePoint);

// The code point whose name spells the code, or 0 when Unicode has no such sign.
char32_t hieroglyphCodePoint(std::string_view code);

// The code of every sign Unicode names, in code point order ("A1", "Aa1", "N35a").
std::vector<std::string> hieroglyphCodes();

}  // namespace lessonmaker
