#pragma once

#include <array>
#include <memory>
#include <vector>

#include "korvane/loadimage.h"
#include "lesson/introtext.h"
#include "lesson/vocabwords.h"
#include "platform/applet.h"

namespace korvane {
class TextButton;
}
class LoadFrame;
class TutorFrame;

// The program's entry class and the registry of everything it loads. Hosted,
// a host creates one Pelorin panel; stand-alone, no object is made and only
// the static members are used. The loading thread writes the registry before
// the main window exists; afterwards it is only read, except for the two
// window references.
class Pelorin : public platform::Applet {
public:
    // Positions of the fixed pictures after the glyphs in theImages: the
    // picture at position p is theImages[numGlyphs + p].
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

    // The loading window while it exists, and the main window.
    static LoadFrame* loadFrame;
    static TutorFrame* tutorFrame;
    // The hosted panel and its status button; both null when stand-alone.
    // The readers of files and pictures tell the mode by thisApplet.
    static Pelorin* thisApplet;
    static korvane::TextButton* statusButton;

    static std::shared_ptr<VocabWords> theVocabulary;
    static std::shared_ptr<VocabWords> thePhonetics;
    static std::shared_ptr<VocabWords> theDeterminants;
    static std::shared_ptr<VocabWords> theTransliterate;
    static std::shared_ptr<IntroText> theIntroduction;

    static std::shared_ptr<korvane::LoadImage> iconImage;
    // The glyph pictures in the order of the glyph list, then the
    // NUM_FIXED_IMAGES fixed pictures.
    static ImageTable theImages;
    static int numGlyphs;
};
