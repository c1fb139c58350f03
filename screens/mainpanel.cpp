#include "screens/mainpanel.h"

#include <memory>
#include <string>

#include "korvane/label.h"
#include "korvane/layout.h"
#include "platform/font.h"
#include "platform/toolkit.h"
#include "screens/aboutdialog.h"
#include "screens/imagepositions.h"
#include "screens/screenbutton.h"

using korvane::BackLabel;
using korvane::TextButton;

MainPanel::MainPanel(TutorWindow* tutor, int* order) : theTutor(tutor) {
    const auto back = tutor->fixedImage(ImagePositions::MAIN_BACK_POS);
    prepareScreen(*this, back);
    BackLabel* titleLabel = addScreenTitle(*this, *tutor, back, "Pelorin", "15% 5% 85%");

    auto tips = std::make_unique<BackLabel>("Have Fun with Learning and Practicing Hieroglyphics", BackLabel::CENTER);
    tips->setNumLines(2);
    tips->setFont(platform::Font("Dialog", platform::Font::BOLD, 12));
    tips->setForeground(tutor->activeColor);
    tips->setBackImage(back, this, IMAGE_STRETCH);
    BackLabel* tipsLabel = add("10% 12% 90%", std::move(tips));

    auto addButton = [&](const char* text, const char* place) {
        return add(place, makeScreenButton(text, *tutor, back, this));
    };
    aboutButton = addButton("About", "8% 88% 24% 96%");
    closeButton = addButton(EXIT_TEXT, "76% 88% 92% 96%");
    introButton = addButton("Introduction", "35% 30% 65% 39%");
    const std::vector<DrillKind>& drills = tutor->drills();
    for (const DrillKind& d : drills) drillButtons.push_back(addButton(d.menuText, d.menuPlace));

    std::vector<TextButton*> bigButtons{introButton};
    bigButtons.insert(bigButtons.end(), drillButtons.begin(), drillButtons.end());
    for (TextButton* big : bigButtons) {
        addRingImages(*big, *tutor, RingSize::Big);
        alignRing(*big, RingSize::Big);
    }
    for (TextButton* little : {aboutButton, closeButton}) {
        addRingImages(*little, *tutor, RingSize::Little);
        alignRing(*little, RingSize::Little);
    }

    struct Tip {
        TextButton* button;
        const char* tip;
    };
    std::vector<Tip> buttonTips{
        {introButton, "Introduction: Describes the Basics of Hieroglyphics and How to Use this Tutor"}};
    // The drills' buttons in the menu's reading order, which is their focus order.
    for (const DrillKind& d : drillsBy(drills, &DrillKind::menuOrder)) {
        buttonTips.push_back({drillButtons[std::size_t(&d - drills.data())], d.menuTip});
    }
    buttonTips.push_back({aboutButton, "About: Provides Information about this Tutor Program"});
    buttonTips.push_back({closeButton, "Exit: Closes this Tutor Program"});
    for (const Tip& t : buttonTips)
        tipsLabel->addTipSource(t.button, BackLabel::TIP_ON_LIVE_ENTER, t.tip, tutor->overColor);
    for (const Tip& t : buttonTips) t.button->addxActionListener(this);

    if (tutor->statusButton() != nullptr) closeButton->addPaintListener(this);

    korvane::FocusManage& focuser = *tutor->theFocuser;
    focuser.addTarget(this, 0);
    focuser.addTarget(titleLabel, 0);
    focuser.addTarget(tipsLabel, 0);
    // Tips and focus both follow the menu's reading order.
    for (const Tip& t : buttonTips) focuser.addTarget(t.button, ++*order);
    focuser.takesEscape(closeButton, true);
}

void MainPanel::actionPerformed(platform::Event& e) {
    if (e.target == closeButton) {
        theTutor->shutDown();
    } else if (e.target == aboutButton) {
        // Modal: show() returns once the dialog has closed, and the dialog is gone with it.
        AboutDialog about(theTutor);
        about.show();
    } else if (e.target == introButton) {
        theTutor->showPanel(TutorWindow::INTRO_PANEL);
    } else {
        for (std::size_t i = 0; i < drillButtons.size(); ++i) {
            if (e.target == drillButtons[i]) theTutor->showPanel(theTutor->drills()[i].panel);
        }
    }
}

TextButton* MainPanel::getDrillButton(int panel) const {
    const std::vector<DrillKind>& drills = theTutor->drills();
    for (std::size_t i = 0; i < drills.size() && i < drillButtons.size(); ++i) {
        if (drills[i].panel == panel) return drillButtons[i];
    }
    return nullptr;
}

void MainPanel::paintComp(korvane::PaintEvent& e) {
    TextButton* status = theTutor->statusButton();
    if (e.target != closeButton || status == nullptr || status->getText() == TutorWindow::RUNNING_TEXT) return;
    std::erase_if(handOvers, [](const std::unique_ptr<platform::Thread>& t) { return !t->isAlive(); });
    handOvers.push_back(std::make_unique<platform::Thread>(this));
    handOvers.back()->start();
}

MainPanel::~MainPanel() {
    for (const std::unique_ptr<platform::Thread>& t : handOvers) t->join();
}

void MainPanel::run() {
    // Every change to the status button and the window belongs on the event
    // thread, where the screen is also destroyed; alive tells whether it
    // still is. Handed over, never waited for: the screen waits for this
    // thread when it goes.
    platform::Toolkit::invokeLater([this, alive = link()] {
        if (alive->target == nullptr) return;
        TextButton* status = theTutor->statusButton();
        if (status == nullptr || status->isActive()) return;
        status->setText(TutorWindow::RUNNING_TEXT);
        status->setActive(true);
        theTutor->toFront();
        theTutor->requestFocusWindow();
    });
}
