#pragma once

#include <memory>
#include <string>
#include <vector>

#include "korvane/focus.h"
#include "korvane/loadimage.h"
#include "lesson/introtext.h"
#include "lesson/vocabwords.h"
#include "platform/color.h"
#include "platform/window.h"
#include "screens/drillkind.h"

namespace korvane {
class TextButton;
}

// The main window as its screens see it: the text colours and the focus
// manager they share, the loaded pictures and introduction they show, and
// the way to switch screens or leave. The shell's main window implements it,
// so the screens never reach up into the shell.
class TutorWindow : public platform::Frame {
public:
    // Screen identifiers for showPanel; the drills' come from the drill table.
    static constexpr int MAIN_PANEL = 1;
    static constexpr int INTRO_PANEL = 2;
    static constexpr int VOCAB_PANEL = drilltable::panelOf("vocabulary.txt");
    static constexpr int LITER_PANEL = drilltable::panelOf("transliterate.txt");
    static constexpr int PHON_PANEL = drilltable::panelOf("phonetics.txt");
    static constexpr int DETER_PANEL = drilltable::panelOf("determinants.txt");

    explicit TutorWindow(std::string title) : platform::Frame(std::move(title)) {}

    virtual void showPanel(int panel) = 0;
    // The drills the window offers, one screen and one main menu button each.
    virtual const std::vector<DrillKind>& drills() const = 0;
    virtual void shutDown() = 0;

    // Every loaded picture: the glyphs in the order of the glyph list, then
    // the fixed pictures.
    virtual const ImageTable& images() const = 0;
    // The fixed picture at a position after the glyphs (ImagePositions).
    virtual std::shared_ptr<korvane::LoadImage> fixedImage(int position) const = 0;
    virtual IntroText& introduction() const = 0;
    // The hosted panel's status button; null when the tutor runs stand-alone.
    virtual korvane::TextButton* statusButton() const = 0;

    // The hosted panel's status button: its text is the hosted start's state,
    // so whoever changes the state compares and sets these.
    static constexpr const char* START_TEXT = "Start Pelorin";
    static constexpr const char* LOADING_TEXT = "Pelorin is Loading";
    static constexpr const char* RUNNING_TEXT = "Pelorin is Running";
    static constexpr const char* REDISPLAY_TEXT = "Redisplay Pelorin";

    // The ground of the window, its screens and the About dialog, where no
    // picture covers it.
    static constexpr platform::Color backColor{183, 172, 174};

    // Text of every label and button, of a button under the pointer (and of
    // the main menu's tips), and of a pressed button.
    const platform::Color activeColor{148, 115, 99};
    const platform::Color overColor{188, 135, 99};
    const platform::Color downColor{255, 0, 0};

    // The window's keyboard focus manager; every screen registers with it.
    std::unique_ptr<korvane::FocusManage> theFocuser;
};
