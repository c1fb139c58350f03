#include "shell/pelorin.h"

#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "korvane/layout.h"
#include "korvane/textbutton.h"
#include "platform/toolkit.h"
#include "shell/loadframe.h"
#include "shell/tutorframe.h"

LoadFrame* Pelorin::loadFrame = nullptr;
TutorFrame* Pelorin::tutorFrame = nullptr;
Pelorin* Pelorin::thisApplet = nullptr;
korvane::TextButton* Pelorin::statusButton = nullptr;

std::array<std::shared_ptr<VocabWords>, drilltable::kNumDrills> Pelorin::theDrillWords;
std::shared_ptr<VocabWords>& Pelorin::theVocabulary = theDrillWords[drilltable::rowOf("vocabulary.txt")];
std::shared_ptr<VocabWords>& Pelorin::thePhonetics = theDrillWords[drilltable::rowOf("phonetics.txt")];
std::shared_ptr<VocabWords>& Pelorin::theDeterminants = theDrillWords[drilltable::rowOf("determinants.txt")];
std::shared_ptr<VocabWords>& Pelorin::theTransliterate = theDrillWords[drilltable::rowOf("transliterate.txt")];
std::shared_ptr<IntroText> Pelorin::theIntroduction;
std::vector<DrillKind> Pelorin::theDrills = Pelorin::builtInDrills();

std::shared_ptr<korvane::LoadImage> Pelorin::iconImage;
ImageTable Pelorin::theImages;
int Pelorin::numGlyphs = 0;

namespace {
// The loading window after startTutor has let go of it.
LoadFrame* retiredLoadFrame = nullptr;
}  // namespace

const std::vector<DrillKind>& Pelorin::builtInDrills() {
    static const std::vector<DrillKind> drills = [] {
        using namespace drilltable;
        // The texts stay in the compiled-in table; each field is copied out
        // once, so that the rows can hand them on as plain strings.
        static std::deque<std::string> texts;
        auto text = [](std::string_view line, Field f) { return texts.emplace_back(field(line, f)).c_str(); };
        std::vector<DrillKind> rows;
        for (std::size_t n = 0; n < kNumDrills; ++n) {
            const std::string_view line = row(n);
            rows.push_back({number(field(line, PANEL)), text(line, TITLE), text(line, INSTRUCTION),
                            number(field(line, BACK_POSITION)), text(line, MENU_TEXT), text(line, MENU_PLACE),
                            text(line, MENU_TIP), number(field(line, MENU_ORDER)), text(line, DATA_FILE),
                            text(line, LOADING_TEXT), number(field(line, LOAD_ORDER)), &theDrillWords[n],
                            text(line, TABLE)});
        }
        return rows;
    }();
    return drills;
}

Pelorin::~Pelorin() {
    if (thisApplet == this) {
        thisApplet = nullptr;
        statusButton = nullptr;
    }
}

void Pelorin::init() {
    // The host may call from its own thread; components change only on the event thread.
    platform::Toolkit::invokeAndWait([this] {
        using korvane::TextButton;
        using platform::Color;
        thisApplet = this;
        setLayout(std::make_unique<korvane::PortionLayout>());
        setBackground(Color(214, 191, 167));

        auto button = std::make_unique<TextButton>(TutorWindow::START_TEXT);
        button->addxActionListener(this);
        button->setDrawFocusRing(TextButton::FOCUS_RING_NONE);
        button->setDrawDefRing(false);
        button->addFaceColor(TextButton::STATE_UP, Color(202, 178, 154));
        button->addTextColor(TextButton::STATE_UP, Color(68, 44, 20));
        button->addTextColor(TextButton::STATE_INACTIVE, Color(138, 114, 90));
        button->addTopBorderColor(TextButton::STATE_UP, Color(255, 242, 218));
        button->addTopBorderColor(TextButton::STATE_DOWN, Color(138, 114, 90));
        button->addBottomBorderColor(TextButton::STATE_UP, Color(138, 114, 90));
        button->addBottomBorderColor(TextButton::STATE_DOWN, Color(255, 242, 218));
        button->refresh();
        statusButton = add("0% 0% 100% 100%", std::move(button));
    });
}

void Pelorin::actionPerformed(platform::Event&) {
    korvane::TextButton* status = statusButton;
    if (status == nullptr) return;
    const std::string text = status->getText();
    if (text == TutorWindow::START_TEXT) {
        status->setText(TutorWindow::LOADING_TEXT);
        // Inactive, the button fires nothing until the main menu has painted.
        status->setActive(false);
        // Detached: the thread ends once the loading window is up.
        platform::Thread(this).start();
        return;
    }
    if (tutorFrame == nullptr) return;
    if (text == TutorWindow::RUNNING_TEXT) {
        tutorFrame->toFront();
        tutorFrame->requestFocusWindow();
        return;
    }
    // The window was closed: it was only hidden, on the main menu.
    tutorFrame->show();
    tutorFrame->toFront();
    tutorFrame->requestFocusWindow();
    status->setText(TutorWindow::RUNNING_TEXT);
}

void Pelorin::run() { main({}); }

void Pelorin::main(const std::vector<std::string>&) {
    // Windows are made and shown on the event thread; hosted, main runs on
    // a thread of its own.
    platform::Toolkit::invokeAndWait([] {
        loadFrame = new LoadFrame("Preparing");
        loadFrame->show();
        loadFrame->toFront();
        loadFrame->requestFocusWindow();
    });
}

void Pelorin::startTutor() {
    platform::Toolkit::invokeAndWait([] {
        tutorFrame = new TutorFrame("Pelorin", theDrills);
        tutorFrame->show();
        if (loadFrame != nullptr) loadFrame->hide();
        // The loading window is hidden, not destroyed: its thread is still returning.
        retiredLoadFrame = loadFrame;
        loadFrame = nullptr;
    });
}

void Pelorin::announceProgress(const platform::Window* statusWindow, const std::string& program) {
    platform::Toolkit::get().setPresentHook([statusWindow, program, shown = std::string(), menuShown = false](
                                                const platform::Window& w, const platform::Surface&) mutable {
        if (statusWindow != nullptr && &w == statusWindow && statusButton != nullptr &&
            statusButton->getText() != shown) {
            shown = statusButton->getText();
            std::printf("%s: status %s\n", program.c_str(), shown.c_str());
            std::fflush(stdout);
        } else if (!menuShown && tutorFrame != nullptr && &w == tutorFrame) {
            menuShown = true;
            std::printf("%s: main menu shown\n", program.c_str());
            std::fflush(stdout);
        }
    });
}

void Pelorin::closeAll() {
    // The main window goes on the event thread, where it is painted. The
    // loading windows go afterwards on this thread: each waits for its
    // loading thread, which may itself be waiting for the event thread.
    platform::Toolkit::invokeAndWait([] {
        delete tutorFrame;
        tutorFrame = nullptr;
    });
    for (LoadFrame* frame : {loadFrame, retiredLoadFrame}) delete frame;
    loadFrame = nullptr;
    retiredLoadFrame = nullptr;
    thisApplet = nullptr;
    statusButton = nullptr;
    for (const std::vector<DrillKind>* table : {&std::as_const(theDrills), &builtInDrills()}) {
        for (const DrillKind& d : *table) d.words->reset();
    }
    theIntroduction.reset();
    iconImage.reset();
    theImages.clear();
    numGlyphs = 0;
}
