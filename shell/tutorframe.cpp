#include "shell/tutorframe.h"

#include "korvane/layout.h"
#include "korvane/textbutton.h"
#include "platform/threads.h"
#include "shell/pelorin.h"

namespace {
constexpr const char* kFullWindow = "0% 0% 100% 100%";
}

TutorFrame::TutorFrame(const std::string& title) : TutorWindow(title) {
    if (Pelorin::iconImage) setIconImage(Pelorin::iconImage->getImage());
    setLayout(std::make_unique<korvane::PortionLayout>());
    setBackground(platform::Color(183, 172, 174));
    reshape(150, 50, 450, 400);

    int order[1] = {0};
    theFocuser = std::make_unique<korvane::FocusManage>(this);
    theFocuser->addTarget(this, 0);

    theMain = add(kFullWindow, std::make_unique<MainPanel>(this, order));
    currentPanel = theMain;
    theIntro = add(kFullWindow, std::make_unique<IntroPanel>(this, order));
    theIntro->hide();

    struct Drill {
        VocabPanel** field;
        std::shared_ptr<VocabWords> words;
        int backPosition;
        const char* instruction;
        const char* title;
    };
    const Drill drills[] = {
        {&theDeter, Pelorin::theDeterminants, Pelorin::DETER_BACK_POS, "Select the Meaning of the Displayed Glyph",
         "Determinants"},
        {&thePhon, Pelorin::thePhonetics, Pelorin::PHON_BACK_POS, "Select the Sound Value of the Displayed Glyph",
         "Phonetics"},
        {&theVocab, Pelorin::theVocabulary, Pelorin::VOCAB_BACK_POS,
         "Select the Definition of the Displayed Hieroglyphic Word", "Vocabulary"},
        {&theLiter, Pelorin::theTransliterate, Pelorin::LITER_BACK_POS,
         "Select the Best Transliteration of the Displayed Glyphs", "Transliteration"},
    };
    for (const Drill& d : drills) {
        // A store that could not be read at all still gives a working, empty drill.
        auto words = d.words ? d.words : std::make_shared<VocabWords>(std::string(), 0);
        *d.field = add(kFullWindow, std::make_unique<VocabPanel>(this, words, fixedImage(d.backPosition),
                                                                 d.instruction, d.title, order));
        (*d.field)->hide();
    }
    theFocuser->setDefaultFocus();
}

TutorFrame::~TutorFrame() {
    // The focus manager is listening to this window's focus list, which goes first.
    theFocuser.reset();
}

korvane::BackPanel* TutorFrame::panelFor(int panel) const {
    switch (panel) {
        case MAIN_PANEL: return theMain;
        case INTRO_PANEL: return theIntro;
        case VOCAB_PANEL: return theVocab;
        case LITER_PANEL: return theLiter;
        case PHON_PANEL: return thePhon;
        case DETER_PANEL: return theDeter;
        default: return nullptr;
    }
}

void TutorFrame::switchTo(korvane::BackPanel* panel) {
    panel->show();
    currentPanel->hide();
    currentPanel = panel;
    theFocuser->setDefaultFocus();
}

void TutorFrame::showPanel(int panel) {
    korvane::BackPanel* next = panelFor(panel);
    if (next == nullptr || next == currentPanel) return;
    if (next == theIntro) theIntro->showFirstPage();
    switchTo(next);
}

void TutorFrame::shutDown() {
    if (Pelorin::thisApplet == nullptr) platform::exitProcess(0);
    if (currentPanel != theMain) switchTo(theMain);
    hide();
    if (Pelorin::statusButton != nullptr) Pelorin::statusButton->setText("Redisplay Pelorin");
}

bool TutorFrame::handleEvent(platform::Event& e) {
    if (e.id == platform::Event::WINDOW_DESTROY) {
        shutDown();
        return true;
    }
    return korvane::detail::rebroadcastFocus(focusSnoops, e);
}

const ImageTable& TutorFrame::images() const { return Pelorin::theImages; }

std::shared_ptr<korvane::LoadImage> TutorFrame::fixedImage(int position) const {
    const std::size_t index = std::size_t(Pelorin::numGlyphs) + std::size_t(position);
    return index < Pelorin::theImages.size() ? Pelorin::theImages[index] : nullptr;
}

IntroText& TutorFrame::introduction() const {
    // Loading always leaves an introduction, if only an empty one.
    static IntroText none{std::string()};
    return Pelorin::theIntroduction ? *Pelorin::theIntroduction : none;
}

korvane::TextButton* TutorFrame::statusButton() const { return Pelorin::statusButton; }
