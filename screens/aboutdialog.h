#pragma once

#include <memory>
#include <string>

#include "korvane/events.h"
#include "korvane/focus.h"
#include "platform/window.h"
#include "screens/tutorwindow.h"

// The modal About box: the program's name and date and how to reach its
// author, between two picture bands. Made anew for every press of About;
// Close, Escape and the close box end it.
class AboutDialog : public platform::Dialog, public korvane::xFocusCaster, public korvane::xActionListener {
public:
    explicit AboutDialog(TutorWindow* tutor);
    ~AboutDialog() override;

    // The six lines of the box, with the contact set when the program was built.
    static std::string aboutText();

    void actionPerformed(platform::Event& e) override;
    bool handleEvent(platform::Event& e) override;
    void addxFocusListener(korvane::xFocusListener* l) override { focusSnoops.add(l); }
    void removexFocusListener(korvane::xFocusListener* l) override { focusSnoops.remove(l); }

    // The main window the box belongs to; its colours are the box's colours.
    TutorWindow* getTutor() const { return theTutor; }

private:
    void closeDialog();

    TutorWindow* theTutor;  // not owned
    std::unique_ptr<korvane::FocusManage> theFocuser;
    korvane::SnoopList<korvane::xFocusListener> focusSnoops;
};
