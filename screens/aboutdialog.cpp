#include "screens/aboutdialog.h"

#include "korvane/label.h"
#include "korvane/layout.h"
#include "korvane/panels.h"
#include "korvane/textbutton.h"
#include "platform/font.h"
#include "screens/imagepositions.h"
#include "screens/screenbutton.h"

#ifndef PELORIN_CONTACT_NAME
#define PELORIN_CONTACT_NAME "the Pelorin team"
#endif
#ifndef PELORIN_CONTACT_EMAIL
#define PELORIN_CONTACT_EMAIL "pelorin@example.org"
#endif
#ifndef PELORIN_CONTACT_WEB
#define PELORIN_CONTACT_WEB "https://pelorin.example.org/"
#endif

using korvane::BackLabel;
using korvane::BackPanel;

std::string AboutDialog::aboutText() {
    return std::string("Pelorin\n") + "Last Updated Nov. 11, 1997\n" + "\n" +
           "If you have any comments or questions, please contact " + PELORIN_CONTACT_NAME + " --\n" +
           PELORIN_CONTACT_EMAIL + "\n" + PELORIN_CONTACT_WEB;
}

AboutDialog::AboutDialog(TutorWindow* tutor) : platform::Dialog(tutor, "About Tutor", true), theTutor(tutor) {
    setResizable(false);
    const auto back = tutor->fixedImage(ImagePositions::ABOUT_BACK_POS);
    setLayout(std::make_unique<korvane::PortionLayout>());
    setBackground(TutorWindow::backColor);
    reshape(250, 80, 260, 340);

    auto panel = std::make_unique<BackPanel>();
    panel->setLayout(std::make_unique<korvane::PortionLayout>());
    panel->setBackground(TutorWindow::backColor);
    panel->setBackImage(back, nullptr, BackPanel::IMAGE_STRETCH);
    BackPanel* ground = add("0 0 100% 100%", std::move(panel));

    auto text = std::make_unique<BackLabel>(aboutText(), BackLabel::CENTER | BackLabel::VCENTER);
    text->setBackImage(back, ground, BackPanel::IMAGE_STRETCH);
    text->setFont(platform::Font("Dialog", platform::Font::BOLD, 12));
    text->setNumLines(20);
    text->setForeground(tutor->activeColor);
    BackLabel* textLabel = ground->add("2% 19% 100% 68%", std::move(text));

    auto band = [&](int position, const char* place) {
        auto picture = std::make_unique<korvane::BackImage>(tutor->fixedImage(position));
        picture->setBackImage(back, ground, BackPanel::IMAGE_STRETCH);
        return ground->add(place, std::move(picture));
    };
    korvane::BackImage* top = band(ImagePositions::TOP_ABOUT_POS, "4% 2% 96% 17%");
    korvane::BackImage* bottom = band(ImagePositions::BOTTOM_ABOUT_POS, "4% 83% 96% 98%");

    // Unlike the screens' buttons, Close keeps Enter and Space, and its
    // little rings are stretched to the big size.
    auto close = makeScreenButton("Close", *tutor, back, ground, true);
    addRingImages(*close, *tutor, RingSize::Little);
    alignRing(*close, RingSize::Big);
    korvane::TextButton* closeButton = ground->add("38% 70% 62% 79%", std::move(close));
    closeButton->addxActionListener(this);

    theFocuser = std::make_unique<korvane::FocusManage>(this);
    for (Component* c : std::initializer_list<Component*>{this, ground, textLabel, top, bottom}) theFocuser->addTarget(c, 0);
    theFocuser->addTarget(closeButton, 1);
    theFocuser->takesEscape(closeButton, true);
    theFocuser->setDefaultFocus();
}

AboutDialog::~AboutDialog() {
    // The manager unregisters from the dialog's children, which go with the dialog.
    theFocuser.reset();
}

void AboutDialog::actionPerformed(platform::Event&) { closeDialog(); }

void AboutDialog::closeDialog() {
    hide();
    dispose();
}

bool AboutDialog::handleEvent(platform::Event& e) {
    if (e.id == platform::Event::WINDOW_DESTROY) {
        closeDialog();
        return true;
    }
    return korvane::detail::rebroadcastFocus(focusSnoops, e);
}
