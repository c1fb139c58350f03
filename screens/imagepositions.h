#pragma once

#include <array>

// Where the fixed pictures sit after the glyphs in the list of loaded
// pictures: the picture at position p is picture numGlyphs + p. The shell's
// registry and the screens share these.
struct ImagePositions {
    static constexpr int NUM_FIXED_IMAGES = 15;
    static constexpr int BIG_RING_POS = 0;
    static constexpr int BIG_OVER_POS = 1;
    static constexpr int BIG_DOWN_POS = 2;
    static constexpr int LITTLE_RING_POS = 3;
    static constexpr int LITTLE_OVER_POS = 4;
    static constexpr int LITTLE_DOWN_POS = 5;
    static constexpr int TOP_ABOUT_POS = 6;
    static constexpr int BOTTOM_ABOUT_POS = 7;
    static constexpr int MAIN_BACK_POS = 8;
    static constexpr int INTRO_BACK_POS = 9;
    static constexpr int VOCAB_BACK_POS = 10;
    static constexpr int PHON_BACK_POS = 11;
    static constexpr int DETER_BACK_POS = 12;
    static constexpr int LITER_BACK_POS = 13;
    static constexpr int ABOUT_BACK_POS = 14;

    // The files of the fixed pictures, by position, and of the windows' icon;
    // names relative to where every picture of the lessons is read.
    static constexpr std::array<const char*, NUM_FIXED_IMAGES> FIXED_IMAGE_FILES = {
        "bigring.gif", "bigover.gif", "bigdown.gif", "littlering.gif", "littleover.gif",
        "littledown.gif", "sharma2.gif", "retusem2.gif", "giza2.jpg", "vizier3.jpg",
        "perfume.jpg", "hap2.jpg", "thut2.jpg", "abu3.jpg", "seat.jpg"};
    static constexpr const char* ICON_FILE = "square2.gif";
};
