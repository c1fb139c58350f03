#pragma once

#include "korvane/events.h"
#include "korvane/label.h"
#include "korvane/panels.h"
#include "korvane/textbutton.h"
#include "platform/geometry.h"
#include "screens/tutorwindow.h"

// The introduction, a page at a time, with Previous and Next shown only
// while there is text in their direction.
class IntroPanel : public korvane::BackPanel, public korvane::xActionListener {
public:
    // Where the page label sits on the screen and the font it uses: the
    // content inspector pages the introduction the same way.
    static constexpr const char* PAGE_PLACEMENT = "10% 12% 95% 86%";
    static constexpr int PAGE_FONT_SIZE = 12;

    IntroPanel(TutorWindow* tutor, int* order);

    // Shows the first page; the main window calls it each time it switches here.
    virtual void showFirstPage();
    virtual void showNextPage();
    virtual void showPrevPage();
    void actionPerformed(platform::Event& e) override;

    korvane::BackLabel* getPageLabel() const { return descriptText; }
    korvane::TextButton* getCloseButton() const { return closeButton; }
    korvane::TextButton* getMainButton() const { return mainButton; }
    korvane::TextButton* getNextButton() const { return nextButton; }
    korvane::TextButton* getPrevButton() const { return prevButton; }

private:
    // Shows a page text and sets which of Previous and Next are visible.
    void showPage(const std::string& text, bool previous, bool next);

    TutorWindow* theTutor;  // not owned
    platform::Dimension letterSize;
    // Children of this panel, which owns them.
    korvane::BackLabel* descriptText = nullptr;
    korvane::TextButton* closeButton = nullptr;
    korvane::TextButton* mainButton = nullptr;
    korvane::TextButton* nextButton = nullptr;
    korvane::TextButton* prevButton = nullptr;
};
