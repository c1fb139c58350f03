#include "shell/pelorin.h"

#include <cstdio>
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

std::shared_ptr<VocabWords> Pelorin::theVocabulary;
std::shared_ptr<VocabWords> Pelorin::thePhonetics;
std::shared_ptr<VocabWords> Pelorin::theDeterminants;
std::shared_ptr<VocabWords> Pelorin::theTransliterate;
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
    // In the order the main window builds the screens. menuOrder is the main
    // menu's reading order (left to right, top to bottom), loadOrder the
    // order in which the files are read.
    static const std::vector<DrillKind> drills = {
        {TutorWindow::DETER_PANEL, "Determinants", "Select the Meaning of the Displayed Glyph", DETER_BACK_POS,
         "Determinants", "57% 47% 87% 56%", "Determinants: Tests one's Knowledge of Determinative Glyphs", 1,
         "determinants.txt", "Loading Determinants", 0, &theDeterminants},
        {TutorWindow::PHON_PANEL, "Phonetics", "Select the Sound Value of the Displayed Glyph", PHON_BACK_POS,
         "Phonetics", "13% 47% 43% 56%", "Phonetics: Tests one's Knowledge of the Phonetic Glyphs", 0,
         "phonetics.txt", "Loading Phonetics", 1, &thePhonetics},
        {TutorWindow::VOCAB_PANEL, "Vocabulary", "Select the Definition of the Displayed Hieroglyphic Word",
         VOCAB_BACK_POS, "Vocabulary", "57% 64% 87% 73%",
         "Vocabulary: Tests one's Ability to Translate Hieroglyphic Words", 2, "vocabulary.txt", "Loading Vocabulary",
         3, &theVocabulary},
        {TutorWindow::LITER_PANEL, "Transliteration", "Select the Best Transliteration of the Displayed Glyphs",
         LITER_BACK_POS, "Transliterate", "13% 64% 43% 73%",
         "Transliterate: Tests one's Ability to Transliterate Hieroglyphs", 3, "transliterate.txt",
         "Loading Transliterations", 2, &theTransliterate},
    };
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
