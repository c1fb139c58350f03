#include "shell/pelorin.h"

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

std::shared_ptr<korvane::LoadImage> Pelorin::iconImage;
ImageTable Pelorin::theImages;
int Pelorin::numGlyphs = 0;

namespace {
// The loading window after startTutor has let go of it.
LoadFrame* retiredLoadFrame = nullptr;
}  // namespace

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
        tutorFrame = new TutorFrame("Pelorin");
        tutorFrame->show();
        if (loadFrame != nullptr) loadFrame->hide();
        // The loading window is hidden, not destroyed: its thread is still returning.
        retiredLoadFrame = loadFrame;
        loadFrame = nullptr;
    });
}

void Pelorin::closeAll() {
    // The loading window waits for its thread, which may still be handing
    // work to the event thread; so the windows go on the event thread.
    platform::Toolkit::invokeAndWait([] {
        delete tutorFrame;
        tutorFrame = nullptr;
    });
    for (LoadFrame* frame : {loadFrame, retiredLoadFrame}) delete frame;
    loadFrame = nullptr;
    retiredLoadFrame = nullptr;
    thisApplet = nullptr;
    statusButton = nullptr;
    theVocabulary.reset();
    thePhonetics.reset();
    theDeterminants.reset();
    theTransliterate.reset();
    theIntroduction.reset();
    iconImage.reset();
    theImages.clear();
    numGlyphs = 0;
}
