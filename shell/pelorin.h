#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "korvane/events.h"
#include "korvane/loadimage.h"
#include "lesson/introtext.h"
#include "lesson/vocabwords.h"
#include "platform/applet.h"
#include "platform/threads.h"
#include "screens/drillkind.h"
#include "screens/imagepositions.h"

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
class Pelorin : public platform::Applet,
                public ImagePositions,
                public korvane::xActionListener,
                public platform::Runnable {
public:
    Pelorin() = default;
    // The host owns the panel; a panel that goes takes its registry entries along.
    ~Pelorin() override;

    // Hosted: the panel becomes one status button that starts the tutor. May
    // be called from the host's thread; the panel is built on the event thread.
    void init() override;
    // The status button's press. Its text is the whole state of the hosted
    // start: start loading, bring the window up, or show it again.
    void actionPerformed(platform::Event& e) override;
    // The start thread: the same start-up as stand-alone.
    void run() override;

    // Stand-alone start: opens the loading window, whose thread loads the
    // lessons and then calls startTutor. The arguments are ignored.
    static void main(const std::vector<std::string>& args);
    // Opens the main window once everything is loaded and hides the loading
    // window. Called by the loading thread; the window is built on the event thread.
    static void startTutor();
    // Destroys the windows and empties the registry, once loading has
    // finished; for tests, which start the tutor many times in one process.
    static void closeAll();
    // Prints "<program>: status <text>" on standard output each time the
    // status button shows a new text in statusWindow (when given), and
    // "<program>: main menu shown" when the main window first reaches the
    // screen: start-up measurements, end-to-end tests and page authors wait
    // for these lines. Takes the toolkit's present hook.
    static void announceProgress(const platform::Window* statusWindow, const std::string& program);

    // The loading window while it exists, and the main window.
    static LoadFrame* loadFrame;
    static TutorFrame* tutorFrame;
    // The hosted panel and its status button; both null when stand-alone.
    // The readers of files and pictures tell the mode by thisApplet.
    static Pelorin* thisApplet;
    static korvane::TextButton* statusButton;

    // The drills the tutor offers, in the order their files are read: the
    // built-in table (builtInDrills) unless a test gives another before start-up.
    static std::vector<DrillKind> theDrills;
    static const std::vector<DrillKind>& builtInDrills();

    // The stores read from the built-in drills' files, in the table's order,
    // and the four the tutor has always had, by name.
    static std::array<std::shared_ptr<VocabWords>, drilltable::kNumDrills> theDrillWords;
    static std::shared_ptr<VocabWords>& theVocabulary;
    static std::shared_ptr<VocabWords>& thePhonetics;
    static std::shared_ptr<VocabWords>& theDeterminants;
    static std::shared_ptr<VocabWords>& theTransliterate;
    static std::shared_ptr<IntroText> theIntroduction;

    static std::shared_ptr<korvane::LoadImage> iconImage;
    // The glyph pictures in the order of the glyph list, then the
    // NUM_FIXED_IMAGES fixed pictures.
    static ImageTable theImages;
    static int numGlyphs;
    // The most glyphs a glyph list gives; names after the 10,000th are
    // ignored. The largest sign lists have a few thousand signs, so this is
    // room to spare for any real list, and bounds what a list that goes on
    // for ever costs in time and memory.
    static constexpr int MAX_GLYPHS = 10000;
    // The lesson's own text files, relative to the lesson folder (the drill
    // files are named in the drill table).
    static constexpr const char* GLYPH_LIST_FILE = "glyphs/glyphs.txt";
    static constexpr const char* INTRODUCTION_FILE = "introduction.txt";
};
