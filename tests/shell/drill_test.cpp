// The drill screens: answers, the 1.3 second message, hints, Skip, Main and
// the empty drill, on the small lesson folder of the screen tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "tests/shell/tutorfixture.h"

using korvane::TextButton;

namespace tutortest {
namespace {

const platform::Color kGreen(0, 140, 80);
const platform::Color kRed(200, 0, 0);

class DrillTest : public TutorTest {
protected:
    VocabPanel* open(int panel) {
        tutor().showPanel(panel);
        tk().flush();
        return static_cast<VocabPanel*>(tutor().getCurrentPanel());
    }
    static std::string definitionShown(VocabPanel* d, const VocabWords& store) {
        return store.getDefinition(d->getDisplayedWord()).value_or("");
    }
    static TextButton* answerButton(VocabPanel* d, const VocabWords& store, bool right) {
        const std::string definition = definitionShown(d, store);
        for (int k = 0; k < VocabPanel::MAX_CHOICES; ++k) {
            TextButton* b = d->getChoiceButton(k);
            if ((b->getText() == definition) == right) return b;
        }
        return nullptr;
    }
    // Presses Skip until the shown word has the number of hints asked for.
    static bool skipToHints(VocabPanel* d, int hints) {
        for (int i = 0; i < 60 && d->getNumHints() != hints; ++i) click(d->getSkipButton());
        return d->getNumHints() == hints;
    }
    static std::vector<std::string> choiceTexts(VocabPanel* d) {
        std::vector<std::string> texts;
        for (int k = 0; k < VocabPanel::MAX_CHOICES; ++k) texts.push_back(d->getChoiceButton(k)->getText());
        return texts;
    }
};

TEST_F(DrillTest, FirstWordIsShownWithItsGlyphsAndChoices) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    ASSERT_GT(d->getDisplayedWord(), 0);
    const VocabWords& store = *Pelorin::theVocabulary;
    EXPECT_EQ(d->getWordImages().size(), store.fetchImages(d->getDisplayedWord(), Pelorin::theImages).size());
    const std::vector<std::string> choices = choiceTexts(d);
    EXPECT_NE(std::find(choices.begin(), choices.end(), definitionShown(d, store)), choices.end());
    // Every glyph canvas lies inside the glyph panel and has a size.
    for (korvane::BackImage* glyph : d->getWordImages()) {
        const platform::Rectangle r = glyph->getBounds();
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
        const platform::Rectangle panel{0, 0, d->getGlyphPanel()->getWidth(), d->getGlyphPanel()->getHeight()};
        EXPECT_EQ(panel.intersected(r), r)
            << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
}

TEST_F(DrillTest, CorrectAnswerShowsGreenThenTheNextWordWithTheInstructionBack) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    const VocabWords& store = *Pelorin::theVocabulary;
    ASSERT_TRUE(skipToHints(d, 3));
    click(d->getHintButton());
    ASSERT_EQ(d->getDisplayedHint(), 1);

    TextButton* right = answerButton(d, store, true);
    ASSERT_NE(right, nullptr);
    const std::string answer = right->getText();
    click(right);
    ASSERT_TRUE(tk().runUntil([d] { return !d->getResponseLabel()->getText().empty(); }, 3000));
    EXPECT_EQ(d->getResponseLabel()->getText(), "\"" + answer + "\" is correct.  Loading next word...");
    EXPECT_EQ(d->getResponseLabel()->getForeground(), kGreen);
    EXPECT_TRUE(d->isShowingResponse());

    // A second answer during the pause is not taken, not even later.
    TextButton* other = answerButton(d, store, false);
    ASSERT_NE(other, nullptr);
    click(other);
    EXPECT_EQ(d->getResponseLabel()->getText(), "\"" + answer + "\" is correct.  Loading next word...");

    ASSERT_TRUE(waitForResponse(d));
    EXPECT_EQ(d->getResponseLabel()->getText(), "");
    EXPECT_EQ(d->getDisplayedHint(), 0);
    EXPECT_EQ(d->getInstructionLabel()->getText(), "Select the Definition of the Displayed Hieroglyphic Word");
    const std::vector<std::string> choices = choiceTexts(d);
    EXPECT_NE(std::find(choices.begin(), choices.end(), definitionShown(d, store)), choices.end());
    tk().flush();
    EXPECT_FALSE(d->isShowingResponse());
}

TEST_F(DrillTest, WrongAnswerShowsRedAndKeepsEverythingElse) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    const VocabWords& store = *Pelorin::theVocabulary;
    ASSERT_TRUE(skipToHints(d, 3));
    click(d->getHintButton());
    const int word = d->getDisplayedWord();
    const std::vector<std::string> choices = choiceTexts(d);
    const std::string hintText = d->getInstructionLabel()->getText();

    TextButton* wrong = answerButton(d, store, false);
    ASSERT_NE(wrong, nullptr);
    const std::string answer = wrong->getText();
    click(wrong);
    ASSERT_TRUE(tk().runUntil([d] { return !d->getResponseLabel()->getText().empty(); }, 3000));
    EXPECT_EQ(d->getResponseLabel()->getText(), "\"" + answer + "\" is incorrect.  Try again.");
    EXPECT_EQ(d->getResponseLabel()->getForeground(), kRed);
    ASSERT_TRUE(waitForResponse(d));
    EXPECT_EQ(d->getResponseLabel()->getText(), "");
    EXPECT_EQ(d->getDisplayedWord(), word);
    EXPECT_EQ(choiceTexts(d), choices);
    EXPECT_EQ(d->getInstructionLabel()->getText(), hintText);
    EXPECT_EQ(d->getDisplayedHint(), 1);
}

// Enter held on a drill (50 repeats): the answers are not pressed by keys,
// and the drill answers the click that follows at once.
TEST_F(DrillTest, HeldEnterLeavesTheDrillAnsweringAtOnce) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    const VocabWords& store = *Pelorin::theVocabulary;
    TextButton* wrong = answerButton(d, store, false);
    ASSERT_NE(wrong, nullptr);
    const std::string answer = wrong->getText();
    wrong->requestFocus();
    tk().flush();
    ASSERT_TRUE(wrong->hasFocus());
    for (int i = 0; i < 50; ++i) {
        platform::Toolkit::invokeLater([] { tk().keyPress(tutor(), platform::Event::ENTER); });
    }
    platform::Toolkit::invokeLater([] { tk().keyRelease(tutor(), platform::Event::ENTER); });
    const auto began = std::chrono::steady_clock::now();
    tk().flush();
    EXPECT_EQ(d->getResponseLabel()->getText(), "");
    click(wrong);
    ASSERT_TRUE(tk().runUntil([d] { return !d->getResponseLabel()->getText().empty(); }, 3000));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_EQ(d->getResponseLabel()->getText(), "\"" + answer + "\" is incorrect.  Try again.");
    ASSERT_TRUE(waitForResponse(d));
}

TEST_F(DrillTest, HintButtonNamesTheHintItShowsNext) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    const VocabWords& store = *Pelorin::theVocabulary;
    ASSERT_TRUE(skipToHints(d, 3));
    const int word = d->getDisplayedWord();
    EXPECT_EQ(d->getHintButton()->getText(), VocabPanel::hintText(1));
    const struct {
        int shown;
        int buttonAfter;
    } steps[] = {{1, 2}, {2, 3}, {3, 1}, {1, 2}};
    for (const auto& s : steps) {
        click(d->getHintButton());
        EXPECT_EQ(d->getInstructionLabel()->getText(),
                  VocabPanel::hintText(s.shown) + ": " + *store.getHint(word, s.shown - 1));
        EXPECT_EQ(d->getHintButton()->getText(), VocabPanel::hintText(s.buttonAfter));
    }
}

TEST_F(DrillTest, OneHintAlwaysReadsHintOne) {
    VocabPanel* d = open(TutorWindow::PHON_PANEL);
    ASSERT_EQ(d->getNumHints(), 1);
    const std::string hint = VocabPanel::hintText(1) + ": " + *Pelorin::thePhonetics->getHint(d->getDisplayedWord(), 0);
    for (int i = 0; i < 3; ++i) {
        click(d->getHintButton());
        EXPECT_EQ(d->getInstructionLabel()->getText(), hint);
        EXPECT_EQ(d->getHintButton()->getText(), VocabPanel::hintText(1));
    }
}

TEST_F(DrillTest, HintButtonHidesForWordsWithoutHintsAndComesBack) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    ASSERT_TRUE(skipToHints(d, 0));
    EXPECT_FALSE(d->getHintButton()->isVisible());
    ASSERT_TRUE(skipToHints(d, 2));
    EXPECT_TRUE(d->getHintButton()->isVisible());
    EXPECT_EQ(d->getHintButton()->getText(), VocabPanel::hintText(1));
    // A drill whose words have no hints never shows the button.
    VocabPanel* deter = open(TutorWindow::DETER_PANEL);
    EXPECT_FALSE(deter->getHintButton()->isVisible());
}

TEST_F(DrillTest, SkipShowsTheNextWordAndRestoresTheInstruction) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    ASSERT_TRUE(skipToHints(d, 3));
    click(d->getHintButton());
    ASSERT_NE(d->getInstructionLabel()->getText(), "Select the Definition of the Displayed Hieroglyphic Word");
    click(d->getSkipButton());
    EXPECT_EQ(d->getInstructionLabel()->getText(), "Select the Definition of the Displayed Hieroglyphic Word");
    EXPECT_EQ(d->getDisplayedHint(), 0);
    // Skip draws from rounds in which every word comes once, so three rounds'
    // worth of presses, wherever they start, show every word two to four times.
    const int stored = Pelorin::theVocabulary->getNumStored();
    std::map<int, int> seen;
    for (int i = 0; i < stored * 3; ++i) {
        ++seen[d->getDisplayedWord()];
        click(d->getSkipButton());
    }
    ASSERT_EQ(int(seen.size()), stored);
    for (const auto& [word, times] : seen) {
        EXPECT_GE(times, 2) << word;
        EXPECT_LE(times, 4) << word;
    }
}

TEST_F(DrillTest, MainAndBackKeepsTheWordAnswersAndHint) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    ASSERT_TRUE(skipToHints(d, 3));
    click(d->getHintButton());
    const int word = d->getDisplayedWord();
    const auto choices = choiceTexts(d);
    const std::string hint = d->getInstructionLabel()->getText();
    const std::size_t glyphs = d->getWordImages().size();
    click(d->getMainButton());
    EXPECT_EQ(tutor().getCurrentPanel(), tutor().getMain());
    click(tutor().getMain()->getDrillButton(TutorWindow::VOCAB_PANEL));
    EXPECT_EQ(tutor().getCurrentPanel(), d);
    EXPECT_EQ(d->getDisplayedWord(), word);
    EXPECT_EQ(choiceTexts(d), choices);
    EXPECT_EQ(d->getInstructionLabel()->getText(), hint);
    EXPECT_EQ(d->getWordImages().size(), glyphs);
}

TEST_F(DrillTest, ReplacedGlyphsLeaveTheFocusManager) {
    VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
    korvane::FocusManage& focuser = *tutor().theFocuser;
    const int before = focuser.countTargets();
    const int glyphsBefore = int(d->getWordImages().size());
    for (int i = 0; i < 12; ++i) {
        click(d->getSkipButton());
        EXPECT_EQ(focuser.countTargets() - int(d->getWordImages().size()), before - glyphsBefore);
    }
}

TEST_F(DrillTest, EmptyDrillShowsNothingAndCallsEveryAnswerWrong) {
    VocabPanel* d = open(TutorWindow::LITER_PANEL);
    EXPECT_EQ(d->getDisplayedWord(), 0);
    EXPECT_TRUE(d->getWordImages().empty());
    EXPECT_FALSE(d->getHintButton()->isVisible());
    for (const std::string& text : choiceTexts(d)) EXPECT_EQ(text, "");
    click(d->getChoiceButton(2));
    ASSERT_TRUE(tk().runUntil([d] { return !d->getResponseLabel()->getText().empty(); }, 3000));
    EXPECT_EQ(d->getResponseLabel()->getText(), "\"\" is incorrect.  Try again.");
    EXPECT_EQ(d->getResponseLabel()->getForeground(), kRed);
    click(d->getSkipButton());
    EXPECT_EQ(d->getDisplayedWord(), 0);
    ASSERT_TRUE(waitForResponse(d));
    EXPECT_EQ(d->getResponseLabel()->getText(), "");
}

// Answer checks on two drills at once, and Skip during the pause after a
// correct answer: every change of the screens happens on the event thread,
// so the shared random order is never used by two threads (ThreadSanitizer
// checks this run).
TEST_F(DrillTest, AnswersOnTwoDrillsAndSkipDuringThePause) {
    VocabPanel* vocab = open(TutorWindow::VOCAB_PANEL);
    TextButton* right = answerButton(vocab, *Pelorin::theVocabulary, true);
    ASSERT_NE(right, nullptr);
    click(right);
    click(vocab->getSkipButton());
    const int skippedTo = vocab->getDisplayedWord();
    EXPECT_GT(skippedTo, 0);

    VocabPanel* phon = open(TutorWindow::PHON_PANEL);
    TextButton* phonRight = answerButton(phon, *Pelorin::thePhonetics, true);
    ASSERT_NE(phonRight, nullptr);
    click(phonRight);
    EXPECT_TRUE(vocab->isShowingResponse());
    EXPECT_TRUE(phon->isShowingResponse());

    ASSERT_TRUE(waitForResponse(vocab));
    ASSERT_TRUE(waitForResponse(phon));
    // The end of the pause still brings its own next word after the skipped one.
    EXPECT_EQ(vocab->getResponseLabel()->getText(), "");
    EXPECT_GT(vocab->getDisplayedWord(), 0);
    EXPECT_GT(phon->getDisplayedWord(), 0);
}

// The window closed during the pause: each screen ends the pause of its
// response thread and waits for it, and the work the thread handed to the
// event thread finds the screen gone. A screen that did not wait, or work
// that did not look, would be a use after free (the sanitizer runs see it);
// a thread that waited for the event thread would hang here.
TEST_F(DrillTest, ClosingTheWindowDuringThePause) {
    for (bool messageShown : {false, true}) {
        SCOPED_TRACE(messageShown ? "message shown" : "message not yet shown");
        VocabPanel* d = open(TutorWindow::VOCAB_PANEL);
        TextButton* right = answerButton(d, *Pelorin::theVocabulary, true);
        ASSERT_NE(right, nullptr);
        click(right);
        ASSERT_TRUE(d->isShowingResponse());
        if (messageShown) {
            ASSERT_TRUE(tk().runUntil([d] { return !d->getResponseLabel()->getText().empty(); }, 3000));
        }
        Pelorin::closeAll();
        tk().flush();
        ASSERT_EQ(Pelorin::tutorFrame, nullptr);
        // A tutor started afterwards answers as usual.
        Pelorin::main({});
        ASSERT_TRUE(tk().runUntil([] { return Pelorin::tutorFrame != nullptr && Pelorin::loadFrame == nullptr; }, 20000));
        tk().flush();
        VocabPanel* again = open(TutorWindow::VOCAB_PANEL);
        EXPECT_FALSE(again->isShowingResponse());
        EXPECT_EQ(again->getResponseLabel()->getText(), "");
    }
}

}  // namespace
}  // namespace tutortest
