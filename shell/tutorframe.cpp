#include "shell/tutorframe.h"

#include "korvane/layout.h"
#include "korvane/textbutton.h"
#include "platform/threads.h"
#include "shell/pelorin.h"

namespace {
constexpr const char* kFullWindow = "0% 0% 100% 100%";
}

TutorFrame::TutorFrame(const std::string& title, std::vector<DrillKind> drills)
    : TutorWindow(title), theDrills(std::move(drills)) {
    if (Pelorin::iconImage) setIconImage(Pelorin::iconImage->getImage());
    setLayout(std::make_unique<korvane::PortionLayout>());
    setBackground(TutorWindow::backColor);
    reshape(150, 50, 450, 400);

    int order[1] = {0};
    theFocuser = std::make_unique<korvane::FocusManage>(this);
    theFocuser->addTarget(this, 0);

    theMain = add(kFullWindow, std::make_unique<MainPanel>(this, order));
    currentPanel = theMain;
    theIntro = add(kFullWindow, std::make_unique<IntroPanel>(this, order));
    theIntro->hide();

    for (const DrillKind& d : theDrills) {
        // A store that could not be read at all still gives a working, empty drill.
        std::shared_ptr<VocabWords> words = d.words != nullptr ? *d.words : nullptr;
        if (!words) words = std::make_shared<VocabWords>(std::string(), 0);
        VocabPanel* screen = add(kFullWindow, std::make_unique<VocabPanel>(this, words, fixedImage(d.backPosition),
                                                                         d.instruction, d.title, order));
        screen->hide();
        drillScreens.push_back(screen);
    }
    theFocuser->setDefaultFocus();
}

TutorFrame::~TutorFrame() {
    // The focus manager is listening to this window's focus list, which goes first.
    theFocuser.reset();
}

VocabPanel* TutorFrame::drillScreen(int panel) const {
    for (std::size_t i = 0; i < theDrills.size(); ++i) {
        if (theDrills[i].panel == panel) return drillScreens[i];
    }
    return nullptr;
}

korvane::BackPanel* TutorFrame::panelFor(int panel) const {
    if (panel == MAIN_PANEL) return theMain;
    if (panel == INTRO_PANEL) return theIntro;
    return drillScreen(panel);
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
    if (Pelorin::statusButton != nullptr) Pelorin::statusButton->setText(REDISPLAY_TEXT);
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
