#pragma once

#include <memory>

#include "korvane/events.h"
#include "korvane/panels.h"
#include "korvane/textbutton.h"
#include "platform/threads.h"
#include "screens/tutorwindow.h"

// The main menu: a title, a line of tips that explains the button under the
// pointer, and the buttons to the introduction, the four drills, About and
// Exit. Hosted, it also tells the host's status button that the tutor is up
// once its Exit button has painted.
class MainPanel : public korvane::BackPanel,
                  public korvane::xActionListener,
                  public korvane::PaintListener,
                  public platform::Runnable {
public:
    // order: the window's focus order counter, which numbers the buttons.
    MainPanel(TutorWindow* tutor, int* order);

    void actionPerformed(platform::Event& e) override;
    void paintComp(korvane::PaintEvent& e) override;
    using korvane::BackPanel::paintComp;
    // The hand-over to the status button, on a short thread of its own.
    void run() override;

    korvane::TextButton* getCloseButton() const { return closeButton; }
    korvane::TextButton* getAboutButton() const { return aboutButton; }
    korvane::TextButton* getIntroButton() const { return introButton; }
    korvane::TextButton* getVocabButton() const { return vocabButton; }
    korvane::TextButton* getPhonButton() const { return phonButton; }
    korvane::TextButton* getDeterButton() const { return deterButton; }
    korvane::TextButton* getLiterButton() const { return literButton; }

private:
    void handOver(const std::shared_ptr<platform::ImageObserver::Link>& alive);

    TutorWindow* theTutor;  // not owned
    // Children of this panel, which owns them.
    korvane::TextButton* closeButton = nullptr;
    korvane::TextButton* aboutButton = nullptr;
    korvane::TextButton* introButton = nullptr;
    korvane::TextButton* vocabButton = nullptr;
    korvane::TextButton* phonButton = nullptr;
    korvane::TextButton* deterButton = nullptr;
    korvane::TextButton* literButton = nullptr;
};
