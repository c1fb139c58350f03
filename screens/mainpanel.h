#pragma once

#include <memory>
#include <vector>

#include "korvane/events.h"
#include "korvane/panels.h"
#include "korvane/textbutton.h"
#include "platform/threads.h"
#include "screens/tutorwindow.h"

// The main menu: a title, a line of tips that explains the button under the
// pointer, and the buttons to the introduction, every drill of the table, About and
// Exit. Hosted, it also tells the host's status button that the tutor is up
// once its Exit button has painted.
class MainPanel : public korvane::BackPanel,
                  public korvane::xActionListener,
                  public korvane::PaintListener,
                  public platform::Runnable {
public:
    // order: the window's focus order counter, which numbers the buttons.
    MainPanel(TutorWindow* tutor, int* order);
    // Waits for the hand-over threads, which run this screen's run().
    ~MainPanel() override;

    void actionPerformed(platform::Event& e) override;
    void paintComp(korvane::PaintEvent& e) override;
    using korvane::BackPanel::paintComp;
    // The hand-over to the status button, on a short thread of its own.
    void run() override;

    korvane::TextButton* getCloseButton() const { return closeButton; }
    korvane::TextButton* getAboutButton() const { return aboutButton; }
    korvane::TextButton* getIntroButton() const { return introButton; }
    // The button to the drill screen of an identifier, or null.
    korvane::TextButton* getDrillButton(int panel) const;

private:
    TutorWindow* theTutor;  // not owned
    // Children of this panel, which owns them.
    korvane::TextButton* closeButton = nullptr;
    korvane::TextButton* aboutButton = nullptr;
    korvane::TextButton* introButton = nullptr;
    // One button per drill of the window, in the order of its table.
    std::vector<korvane::TextButton*> drillButtons;
    // The hand-over threads not yet seen to end; touched on the event thread.
    std::vector<std::unique_ptr<platform::Thread>> handOvers;
};
