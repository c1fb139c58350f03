#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lessonmaker {

// Sign codes as Egyptologists write them: category (A to Z without J, or Aa),
// number without leading zeros, optional lower-case variant letter: G17, Aa15, N35a.
bool isGardinerCode(std::string_view code);

// The code that text which is no code probably means: the category's case
// mended, leading zeros dropped, the variant letter in lower case ("a1" ->
// "A1", "AA1" -> "Aa1", "G017" -> "G17", "N35A" -> "N35a"). Empty when no
// such mending gives a code, or text is a code already.
std::string likelyGardinerCode(std::string_view text);

// Orders codes as Gardiner's sign list does: by category (A ... Z, then Aa),
// then number, then variant (the plain sign first). Both must be valid codes.
bool gardinerLess(std::string_view a, std::string_view b);

// A spelling in quadrat notation as a tree. A box is the tree of one quadrat;
// Row children stand side by side, Column children are stacked, top first.
struct QuadratNode {
    enum class Kind { Sign, Row, Column };
    Kind kind = Kind::Sign;
    std::string code;                   // Sign only
    std::vector<QuadratNode> children;  // Row and Column: two or more
    bool operator==(const QuadratNode&) const = default;
};

struct ParsedSpelling {
    std::vector<QuadratNode> boxes;  // left to right
    std::string error;               // empty when the spelling is well formed
    bool ok() const { return error.empty(); }
};

// How deep parentheses may nest. Each level that holds two or more signs at
// least halves their room on one side, and every sign needs a whole percent
// of the box on each side, so no box nested more than about fourteen levels
// can be laid out; the rest is headroom for redundant parentheses. The
// parser recurses once per level, so a table cannot exhaust its stack.
inline constexpr int kMaxNesting = 32;

// word := box ('-' box)*; box := column; column := row (':' row)*;
// row := item ('*' item)*; item := CODE | '(' column ')'.
// An error names the spelling and the character (counted from 1) where it
// went wrong; parentheses nested deeper than kMaxNesting are an error at the
// first one too many.
ParsedSpelling parseSpelling(std::string_view spelling);

// The box's sign codes in reading order, the order its places are given in.
std::vector<std::string> signCodes(const QuadratNode& box);

// A sign's picture size in pixels, drawn at the layout's em size.
struct SignSize {
    int width = 0;
    int height = 0;
};

// A sign's place in its box in whole percent of the box's width and height.
struct Place {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Place&) const = default;
};

struct BoxLayout {
    std::vector<Place> places;  // one per sign, in reading order
    double width = 0;           // the box's width in pixels at the em size; its height is em
    std::string error;          // empty when every sign found a place
    bool ok() const { return error.empty(); }
};

// The height the tutor gives every box, in pixels; places are fitted to it.
inline constexpr int kTutorBoxHeight = 75;

// The box width the tutor derives from one glyph: the glyph (picture
// pictureWidth x pictureHeight) keeps its proportions at its place's height
// in a box kTutorBoxHeight high. The tutor takes the widest over a box's glyphs.
int tutorBoxWidth(const Place& place, SignSize picture);

// The tutor lays a word out in an ideal glyph area kTutorAreaWidth wide and
// kTutorBoxHeight high, which a drill screen stretches over its glyph panel:
// kGlyphPanelWidth x kGlyphPanelHeight pixels in a window of its own size
// (96% of 450 by 26% of 400 pixels).
inline constexpr int kTutorAreaWidth = 330;
inline constexpr int kGlyphPanelWidth = 432;
inline constexpr int kGlyphPanelHeight = 104;

// One glyph of a word as the tutor reads it: its place in its box and the
// size of its picture.
struct PlacedGlyph {
    Place place;
    SignSize picture;
};

// The size in pixels at which a drill screen shows each glyph of a word
// (boxes in order, each box's glyphs in order): the tutor's layout of the
// word in its own whole-number arithmetic, stretched over the glyph panel.
std::vector<SignSize> shownSizes(const std::vector<std::vector<PlacedGlyph>>& boxes);

// Places the box's signs: side by side and stacked with a small gap, centred
// across; content taller than an em is scaled down to fit; the box is an em
// high and as wide as its content. sizeOf gives each sign's picture size
// (both sides positive). Places keep each picture's proportions as closely as
// whole percents allow, never overlap and are at least 1% on each side.
BoxLayout layoutBox(const QuadratNode& box, int em, const std::function<SignSize(const std::string&)>& sizeOf);

}  // namespace lessonmaker
