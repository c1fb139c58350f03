#pragma once

// What pelorin-check learns about a lesson folder: for each file what the
// tutor will make of it, and the warnings for the teacher. Strings hold the
// bytes of the lesson files (one byte per character, Latin-1); the writers
// turn them into UTF-8.
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace check {

struct Warning {
    std::string file;
    int line = 0;  // 0: the file as a whole
    std::string message;
};

// One picture the tutor loads.
struct Picture {
    std::string name;
    int line = 0;      // line of the glyph list that names it; 0 for the tutor's own pictures
    std::string role;  // what the tutor uses it for (fixed pictures and the icon)
    bool loaded = false;
    int width = -1;  // -1 while unknown, as the picture reports it
    int height = -1;
};

struct GlyphSection {
    std::string file;
    bool found = false;
    std::vector<Picture> glyphs;  // glyph n at index n - 1
    std::vector<Picture> fixed;   // at their positions in the tutor's picture table
    Picture icon;
    std::vector<Warning> warnings;
};

struct IntroSection {
    std::string file;
    bool found = false;
    int storedLines = 0;
    int paragraphBreaks = 0;
    platform::Dimension area;  // the text area the pages are cut for
    std::string fontFamily;
    int fontStyle = 0;
    int fontSize = 0;
    platform::Dimension letter;  // width of 'o' and line height of that font
    std::vector<std::string> pages;
    std::vector<Warning> warnings;
};

// A glyph of a box, with its place in the box as the file gives it (percent).
struct BoxGlyph {
    int glyph = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Box {
    int line = 0;
    std::vector<BoxGlyph> glyphs;
};

struct Entry {
    int line = 0;
    std::string definition;
    std::vector<std::string> hints;
    std::vector<Box> boxes;
    // Each glyph's rectangle in percent of the glyph area (left, top, width,
    // height), boxes in order, as the drill screen will place it.
    std::vector<platform::Rectangle> places;
};

struct DrillSection {
    std::string title;  // the drill's name on the main menu
    std::string file;
    bool found = false;
    std::vector<Entry> entries;
    std::vector<Warning> warnings;
};

struct Report {
    std::string folder;
    GlyphSection glyphs;
    IntroSection intro;
    std::vector<DrillSection> drills;
    int exitStatus = 0;
};

}  // namespace check
