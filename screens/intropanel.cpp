#include "screens/intropanel.h"

#include <memory>

#include "korvane/layout.h"
#include "platform/font.h"
#include "screens/imagepositions.h"
#include "screens/screenbutton.h"

using korvane::BackLabel;
using korvane::TextButton;

IntroPanel::IntroPanel(TutorWindow* tutor, int* order) : theTutor(tutor) {
    const auto back = tutor->fixedImage(ImagePositions::INTRO_BACK_POS);
    prepareScreen(*this, back);
    BackLabel* titleLabel = addScreenTitle(*this, *tutor, back, "Introduction", "15% 5% 85%");

    auto page = std::make_unique<BackLabel>("Loading text...", BackLabel::LEFT | BackLabel::VCENTER);
    page->setNumLines(30);
    page->setFont(platform::Font("Dialog", platform::Font::BOLD, PAGE_FONT_SIZE));
    page->setForeground(tutor->activeColor);
    page->setBackImage(back, this, IMAGE_STRETCH);
    descriptText = add(PAGE_PLACEMENT, std::move(page));

    const platform::FontMetrics metrics = getFontMetrics(descriptText->getFont());
    letterSize = {metrics.charWidth('o'), metrics.getHeight()};

    prevButton = add("30% 88% 47% 96%", makeScreenButton("Previous", *tutor, back, this));
    prevButton->hide();
    nextButton = add("53% 88% 70% 96%", makeScreenButton("Next", *tutor, back, this));
    mainButton = add(MAIN_PLACE, makeScreenButton(MAIN_TEXT, *tutor, back, this));
    closeButton = add(EXIT_PLACE, makeScreenButton(EXIT_TEXT, *tutor, back, this));

    for (TextButton* b : {prevButton, nextButton, mainButton, closeButton}) {
        addRingImages(*b, *tutor, RingSize::Little);
        alignRing(*b, RingSize::Little);
    }
    for (TextButton* b : {nextButton, prevButton, mainButton, closeButton}) b->addxActionListener(this);

    korvane::FocusManage& focuser = *tutor->theFocuser;
    focuser.addTarget(this, 0);
    focuser.addTarget(titleLabel, 0);
    focuser.addTarget(descriptText, 0);
    for (TextButton* b : {mainButton, prevButton, nextButton, closeButton}) focuser.addTarget(b, ++*order);
    focuser.takesEscape(closeButton, true);
}

void IntroPanel::showPage(const std::string& text, bool previous, bool next) {
    descriptText->setText(text);
    // Only a real change of visibility is made, so nothing is laid out or
    // repainted for a button that already looks right.
    if (next != nextButton->isVisible()) nextButton->show(next);
    if (previous != prevButton->isVisible()) prevButton->show(previous);
}

void IntroPanel::showFirstPage() {
    IntroText& text = theTutor->introduction();
    const std::string page = text.getFirstScreen(descriptText->size(), letterSize);
    showPage(page, false, text.hasMoreText());
}

void IntroPanel::showNextPage() {
    IntroText& text = theTutor->introduction();
    const std::string page = text.getNextScreen(descriptText->size(), letterSize);
    showPage(page, true, text.hasMoreText());
}

void IntroPanel::showPrevPage() {
    IntroText& text = theTutor->introduction();
    const std::string page = text.getPrevScreen(descriptText->size(), letterSize);
    showPage(page, text.hasPreviousText(), true);
}

void IntroPanel::actionPerformed(platform::Event& e) {
    if (e.target == closeButton) {
        theTutor->shutDown();
    } else if (e.target == mainButton) {
        theTutor->showPanel(TutorWindow::MAIN_PANEL);
    } else if (e.target == nextButton) {
        showNextPage();
    } else if (e.target == prevButton) {
        showPrevPage();
    }
}
