#include "shell/pelorin.h"

#include <cstdio>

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

std::shared_ptr<korvane::LoadImage> Pelorin::iconImage;
ImageTable Pelorin::theImages;
int Pelorin::numGlyphs = 0;

namespace {
// The loading window after startTutor has let go of it.
LoadFrame* retiredLoadFrame = nullptr;

constexpr const char* kStartText = "Start Pelorin";
constexpr const char* kLoadingText = "Pelorin is Loading";
constexpr const char* kRunningText = "Pelorin is Running";
}  // namespace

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

        auto button = std::make_unique<TextButton>(kStartText);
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
    if (text == kStartText) {
        status->setText(kLoadingText);
        // Inactive, the button fires nothing until the main menu has painted.
        status->setActive(false);
        // Detached: the thread ends once the loading window is up.
        platform::Thread(this).start();
        return;
    }
    if (tutorFrame == nullptr) return;
    if (text == kRunningText) {
        tutorFrame->toFront();
        tutorFrame->requestFocusWindow();
        return;
    }
    // The window was closed: it was only hidden, on the main menu.
    tutorFrame->show();
    tutorFrame->toFront();
    tutorFrame->requestFocusWindow();
    status->setText(kRunningText);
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
        tutorFrame = new TutorFrame("Pelorin");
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
