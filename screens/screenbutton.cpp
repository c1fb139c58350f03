#include "screens/screenbutton.h"

#include "korvane/layout.h"
#include "platform/font.h"
#include "screens/imagepositions.h"

using korvane::TextButton;

std::unique_ptr<TextButton> makeScreenButton(const std::string& text, const TutorWindow& tutor,
                                             std::shared_ptr<korvane::LoadImage> back, platform::Container* top,
                                             bool keysPress) {
    auto button = std::make_unique<TextButton>(text);
    button->setFont(platform::Font("Dialog", platform::Font::BOLD, 14));
    button->setSpacing(0, 0);
    button->setDepression(0, 0);
    button->setBorderWidth(0);
    button->setDrawFocusRing(TextButton::FOCUS_RING_NONE);
    button->setDrawDefRing(false);
    button->setBackImage(std::move(back), top, korvane::BackPanel::IMAGE_STRETCH);
    button->addTextColor(TextButton::STATE_UP, tutor.activeColor);
    button->addTextColor(TextButton::STATE_OVER_UP, tutor.overColor);
    button->addTextColor(TextButton::STATE_DOWN, tutor.downColor);
    if (!keysPress) {
        button->actOnEnter(false);
        button->actOnSpace(false);
    }
    return button;
}

void addRingImages(TextButton& button, const TutorWindow& tutor, RingSize size) {
    const bool big = size == RingSize::Big;
    button.addImage(TextButton::STATE_UP,
                    tutor.fixedImage(big ? ImagePositions::BIG_RING_POS : ImagePositions::LITTLE_RING_POS));
    button.addImage(TextButton::STATE_OVER_UP,
                    tutor.fixedImage(big ? ImagePositions::BIG_OVER_POS : ImagePositions::LITTLE_OVER_POS));
    button.addImage(TextButton::STATE_DOWN,
                    tutor.fixedImage(big ? ImagePositions::BIG_DOWN_POS : ImagePositions::LITTLE_DOWN_POS));
}

void alignRing(TextButton& button, RingSize size) {
    const platform::Dimension ring = size == RingSize::Big ? platform::Dimension{138, 43} : platform::Dimension{71, 32};
    button.setImageAlign(TextButton::ALIGN_CENTER | TextButton::ALIGN_STRETCH, ring);
}

void prepareScreen(korvane::BackPanel& screen, std::shared_ptr<korvane::LoadImage> back) {
    screen.setLayout(std::make_unique<korvane::PortionLayout>());
    screen.setBackground(TutorWindow::backColor);
    screen.setBackImage(std::move(back), nullptr, korvane::BackPanel::IMAGE_STRETCH);
}

korvane::BackLabel* addScreenTitle(korvane::BackPanel& screen, const TutorWindow& tutor,
                                   std::shared_ptr<korvane::LoadImage> back, const std::string& text,
                                   const char* place) {
    auto title = std::make_unique<korvane::BackLabel>(text, korvane::BackLabel::CENTER);
    title->setBackImage(std::move(back), &screen, korvane::BackPanel::IMAGE_STRETCH);
    title->setFont(platform::Font("Dialog", platform::Font::BOLD, 16));
    title->setForeground(tutor.activeColor);
    return screen.add(place, std::move(title));
}
