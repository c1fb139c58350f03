#include "screens/vocabpanel.h"

#include <utility>

#include "korvane/layout.h"
#include "platform/font.h"
#include "platform/toolkit.h"
#include "screens/screenbutton.h"

using korvane::BackImage;
using korvane::BackLabel;
using korvane::TextButton;

namespace {

constexpr std::int64_t kResponseMillis = 1300;
const platform::Color kCorrectColor(0, 140, 80);
const platform::Color kWrongColor(200, 0, 0);

// "40% 0% 58% 100%" for the place (40, 0, 18, 100).
std::string placementOf(const platform::Rectangle& place) {
    return std::to_string(place.x) + "% " + std::to_string(place.y) + "% " + std::to_string(place.x + place.width) +
           "% " + std::to_string(place.y + place.height) + "%";
}

}  // namespace

VocabPanel::VocabPanel(TutorWindow* tutor, std::shared_ptr<VocabWords> words,
                       std::shared_ptr<korvane::LoadImage> background, const std::string& instruction,
                       const std::string& title, int* order)
    : instructText(instruction), theTutor(tutor), panelImage(std::move(background)), wordSource(std::move(words)) {
    prepareScreen(*this, panelImage);

    auto glyphs = std::make_unique<korvane::BackPanel>();
    glyphs->setBackImage(panelImage, this, IMAGE_STRETCH);
    glyphs->setLayout(std::make_unique<korvane::PortionLayout>());
    glyphPanel = add("2% 23% 98% 49%", std::move(glyphs));

    auto makeLabel = [&](const std::string& text, int align, int points) {
        auto label = std::make_unique<BackLabel>(text, align);
        label->setBackImage(panelImage, this, IMAGE_STRETCH);
        label->setFont(platform::Font("Dialog", platform::Font::BOLD, points));
        return label;
    };
    BackLabel* titleRef = addScreenTitle(*this, *tutor, panelImage, title, "15% 3% 85%");

    auto instructionLabel = makeLabel(instruction, BackLabel::CENTER, 12);
    instructionLabel->setNumLines(2);
    instructionLabel->setForeground(tutor->activeColor);
    descriptText = add("10% 10% 90%", std::move(instructionLabel));

    auto response = makeLabel("", BackLabel::CENTER | BackLabel::VCENTER, 12);
    response->setForeground(kWrongColor);
    responseText = add("10% 49% 90% 59%", std::move(response));

    skipButton = add("30% 88% 47% 96%", makeScreenButton("Skip", *tutor, panelImage, this));
    hintButton = add("53% 88% 70% 96%", makeScreenButton(hintText(1), *tutor, panelImage, this));
    mainButton = add(MAIN_PLACE, makeScreenButton(MAIN_TEXT, *tutor, panelImage, this));
    closeButton = add(EXIT_PLACE, makeScreenButton(EXIT_TEXT, *tutor, panelImage, this));

    const char* choicePlaces[MAX_CHOICES] = {"7% 61% 47% 69%", "53% 61% 93% 69%", "7% 71% 47% 79%",
                                             "53% 71% 93% 79%"};
    std::array<std::unique_ptr<TextButton>, MAX_CHOICES> choices;
    for (auto& choice : choices) choice = makeScreenButton("", *tutor, panelImage, this);
    for (int k = 0; k < MAX_CHOICES; ++k) choiceButtons[std::size_t(k)] = add(choicePlaces[k], std::move(choices[std::size_t(k)]));

    korvane::FocusManage& focuser = *tutor->theFocuser;
    for (TextButton* choice : choiceButtons) {
        addRingImages(*choice, *tutor, RingSize::Big);
        alignRing(*choice, RingSize::Big);
        choice->addxActionListener(this);
        focuser.addTarget(choice, ++*order);
    }
    for (TextButton* b : {hintButton, skipButton, mainButton, closeButton}) {
        addRingImages(*b, *tutor, RingSize::Little);
        alignRing(*b, RingSize::Little);
    }
    for (TextButton* b : {hintButton, skipButton, mainButton, closeButton}) b->addxActionListener(this);

    focuser.addTarget(this, 0);
    focuser.addTarget(titleRef, 0);
    focuser.addTarget(descriptText, 0);
    focuser.addTarget(responseText, 0);
    for (TextButton* b : {mainButton, skipButton, hintButton, closeButton}) focuser.addTarget(b, ++*order);
    focuser.takesEscape(closeButton, true);

    displayNewWord();
}

void VocabPanel::displayNewWord() {
    // A word may have any number of glyphs, so exchanging them must cost
    // time in proportion to their number. While the glyph panel is hidden,
    // adding a canvas asks for no repaint of its own; the panel asks for one
    // when it shows again.
    const bool panelShown = glyphPanel->isVisible();
    if (panelShown) glyphPanel->hide();
    replaceGlyphs();
    if (panelShown) glyphPanel->show();
    if (displayedWord == 0) return;

    const std::vector<std::string> choices = wordSource->getChoices(displayedWord, MAX_CHOICES);
    for (std::size_t k = 0; k < choiceButtons.size() && k < choices.size(); ++k) choiceButtons[k]->setText(choices[k]);

    numHints = wordSource->getNumHints(displayedWord);
    if (displayedHint > 0) {
        descriptText->setText(instructText);
        displayedHint = 0;
    }
    if (numHints == 0) {
        if (hintButton->isVisible()) hintButton->hide();
    } else {
        if (!hintButton->isVisible()) hintButton->show();
        hintButton->setText(hintText(1));
    }
}

void VocabPanel::replaceGlyphs() {
    korvane::FocusManage& focuser = *theTutor->theFocuser;
    // Last first, so that each canvas leaves from the end of the panel's
    // children and of its layout; the focus manager lets them all go in one
    // pass; only then are they destroyed.
    std::vector<std::unique_ptr<Component>> removed;
    removed.reserve(wordImages.size());
    for (auto canvas = wordImages.rbegin(); canvas != wordImages.rend(); ++canvas) {
        (*canvas)->hide();
        removed.push_back(glyphPanel->remove(*canvas));
    }
    focuser.removeTargets(std::vector<Component*>(wordImages.begin(), wordImages.end()));
    removed.clear();
    wordImages.clear();

    displayedWord = wordSource->getNewWord();
    if (displayedWord == 0) {
        if (hintButton->isVisible()) hintButton->hide();
        return;
    }

    const ImageTable& images = theTutor->images();
    const auto glyphs = wordSource->fetchImages(displayedWord, images);
    const auto places = wordSource->fetchPlaces(displayedWord, images);
    for (std::size_t i = 0; i < glyphs.size() && i < places.size(); ++i) {
        auto canvas = std::make_unique<BackImage>(glyphs[i]);
        canvas->setBackImage(panelImage, this, IMAGE_STRETCH);
        BackImage* shown = glyphPanel->add(placementOf(places[i]), std::move(canvas));
        focuser.addTarget(shown, 0);
        wordImages.push_back(shown);
    }
    glyphPanel->layout();
}

void VocabPanel::actionPerformed(platform::Event& e) {
    if (e.target == closeButton) {
        theTutor->shutDown();
    } else if (e.target == mainButton) {
        theTutor->showPanel(TutorWindow::MAIN_PANEL);
    } else if (e.target == skipButton) {
        displayNewWord();
    } else if (e.target == hintButton) {
        showNextHint();
    } else {
        for (TextButton* choice : choiceButtons) {
            if (e.target == choice) checkAnswer(choice);
        }
    }
}

void VocabPanel::showNextHint() {
    int h = displayedHint + 1;
    if (h > numHints) h = 1;
    descriptText->setText(hintText(h) + ": " + wordSource->getHint(displayedWord, h - 1).value_or(""));
    displayedHint = h;
    int next = h + 1;
    if (next > numHints) next = 1;
    if (next != h) hintButton->setText(hintText(next));
}

void VocabPanel::checkAnswer(TextButton* button) {
    if (responseThread) return;
    theResponse = button->getText();
    responseThread = std::make_unique<platform::Thread>(this);
    responseThread->start();
}

VocabPanel::~VocabPanel() {
    if (!responseThread) return;
    responseThread->interrupt();
    responseThread->join();
}

void VocabPanel::run() {
    // Only the pause happens on this thread. Judging the answer and every
    // change of the screen are handed to the event thread, in order and in
    // turn with the learner's own presses. Handed over, never waited for:
    // the screen waits for this thread when it goes, on the event thread.
    const std::shared_ptr<platform::ImageObserver::Link> alive = link();
    platform::Toolkit::invokeLater([this, alive] {
        if (alive->target == nullptr) return;
        const std::optional<std::string> definition = wordSource->getDefinition(displayedWord);
        const std::string answer = theResponse.value_or("");
        responseCorrect = theResponse.has_value() && definition.has_value() && answer == *definition;
        responseText->setForeground(responseCorrect ? kCorrectColor : kWrongColor);
        responseText->setText("\"" + answer + "\"" +
                              (responseCorrect ? " is correct.  Loading next word..." : " is incorrect.  Try again."));
    });
    platform::Thread::sleep(kResponseMillis);
    platform::Toolkit::invokeLater([this, alive] {
        if (alive->target == nullptr) return;
        responseText->setText("");
        if (responseCorrect) displayNewWord();
        theResponse.reset();
        // This thread may still be returning from run(); its object may go.
        responseThread.reset();
    });
}
