#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvane/events.h"
#include "korvane/label.h"
#include "korvane/loadimage.h"
#include "korvane/panels.h"
#include "korvane/textbutton.h"
#include "lesson/vocabwords.h"
#include "platform/threads.h"
#include "screens/tutorwindow.h"

// One drill: the glyphs of an entry, four answers with the right one among
// them, numbered hints, Skip, and a message for 1.3 seconds after each
// answer. The pause runs on a thread of its own; everything it changes on
// the screen is handed to the event thread, so Skip during the pause and
// answers on two drills at once never run the word store on two threads.
class VocabPanel : public korvane::BackPanel, public korvane::xActionListener, public platform::Runnable {
public:
    static constexpr int MAX_CHOICES = 4;

    VocabPanel(TutorWindow* tutor, std::shared_ptr<VocabWords> words, std::shared_ptr<korvane::LoadImage> background,
               const std::string& instruction, const std::string& title, int* order);
    // Ends the pause of a response thread and waits for it: the thread runs
    // this screen's run().
    ~VocabPanel() override;

    void actionPerformed(platform::Event& e) override;
    // The answer check of the response thread.
    void run() override;
    virtual void displayNewWord();

    // The Hint button's text while it shows the hint of that number next,
    // and the start of the instruction line that shows the hint.
    static std::string hintText(int number) { return "Hint " + std::to_string(number); }

    // What the screen shows, for the shell and for tests.
    int getDisplayedWord() const { return displayedWord; }
    int getDisplayedHint() const { return displayedHint; }
    int getNumHints() const { return numHints; }
    // An answer's message is on the screen and further answers are ignored.
    bool isShowingResponse() const { return responseThread != nullptr; }
    const std::vector<korvane::BackImage*>& getWordImages() const { return wordImages; }
    korvane::BackPanel* getGlyphPanel() const { return glyphPanel; }
    korvane::BackLabel* getInstructionLabel() const { return descriptText; }
    korvane::BackLabel* getResponseLabel() const { return responseText; }
    korvane::TextButton* getChoiceButton(int position) const { return choiceButtons.at(std::size_t(position)); }
    korvane::TextButton* getCloseButton() const { return closeButton; }
    korvane::TextButton* getMainButton() const { return mainButton; }
    korvane::TextButton* getHintButton() const { return hintButton; }
    korvane::TextButton* getSkipButton() const { return skipButton; }

private:
    // Takes the displayed glyphs away and shows those of the next word.
    void replaceGlyphs();
    void showNextHint();
    void checkAnswer(korvane::TextButton* button);

    int numHints = 0;
    int displayedHint = 0;
    int displayedWord = 0;
    // Touched only on the event thread.
    std::unique_ptr<platform::Thread> responseThread;
    std::string instructText;
    std::optional<std::string> theResponse;
    bool responseCorrect = false;  // the judgement of theResponse, kept for the end of the pause
    std::vector<korvane::BackImage*> wordImages;  // children of glyphPanel
    TutorWindow* theTutor;                        // not owned
    // Children of this panel, which owns them.
    korvane::BackPanel* glyphPanel = nullptr;
    korvane::BackLabel* descriptText = nullptr;
    korvane::BackLabel* responseText = nullptr;
    korvane::TextButton* closeButton = nullptr;
    korvane::TextButton* mainButton = nullptr;
    korvane::TextButton* hintButton = nullptr;
    korvane::TextButton* skipButton = nullptr;
    std::array<korvane::TextButton*, MAX_CHOICES> choiceButtons{};
    std::shared_ptr<korvane::LoadImage> panelImage;
    std::shared_ptr<VocabWords> wordSource;
};
