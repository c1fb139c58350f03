// The tutor's screens, started from a small lesson folder and driven by
// injected pointer and key input.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "screens/aboutdialog.h"
#include "tests/shell/tutorfixture.h"

using korvane::TextButton;
using platform::Event;

namespace tutortest {
namespace {

class MainMenuTest : public TutorTest {};

TEST_F(MainMenuTest, TipsFollowThePointer) {
    MainPanel* menu = tutor().getMain();
    korvane::BackLabel* tips = nullptr;
    for (int i = 0; i < menu->countComponents(); ++i) {
        auto* label = dynamic_cast<korvane::BackLabel*>(menu->getComponent(i));
        if (label != nullptr && label->getText() == "Have Fun with Learning and Practicing Hieroglyphics") tips = label;
    }
    ASSERT_NE(tips, nullptr);

    const struct {
        TextButton* button;
        const char* tip;
    } cases[] = {
        {menu->getIntroButton(), "Introduction: Describes the Basics of Hieroglyphics and How to Use this Tutor"},
        {menu->getVocabButton(), "Vocabulary: Tests one's Ability to Translate Hieroglyphic Words"},
        {menu->getLiterButton(), "Transliterate: Tests one's Ability to Transliterate Hieroglyphs"},
        {menu->getPhonButton(), "Phonetics: Tests one's Knowledge of the Phonetic Glyphs"},
        {menu->getDeterButton(), "Determinants: Tests one's Knowledge of Determinative Glyphs"},
        {menu->getAboutButton(), "About: Provides Information about this Tutor Program"},
        {menu->getCloseButton(), "Exit: Closes this Tutor Program"},
    };
    for (const auto& c : cases) {
        pointAt(c.button);
        EXPECT_EQ(tips->shownText(), c.tip);
        ASSERT_TRUE(tips->shownTipColor().has_value());
        EXPECT_EQ(*tips->shownTipColor(), tutor().overColor);
    }
    // Off every button the label shows its own text again, in the normal colour.
    tk().mouseMove(tutor(), 5, 5);
    tk().flush();
    EXPECT_EQ(tips->shownText(), "Have Fun with Learning and Practicing Hieroglyphics");
    EXPECT_EQ(tips->getForeground(), tutor().activeColor);
}

TEST_F(MainMenuTest, TabWalksTheButtonsRowByRow) {
    MainPanel* menu = tutor().getMain();
    const std::vector<platform::Component*> order = {menu->getIntroButton(), menu->getPhonButton(),
                                                     menu->getDeterButton(), menu->getVocabButton(),
                                                     menu->getLiterButton(), menu->getAboutButton(),
                                                     menu->getCloseButton(), menu->getIntroButton()};
    EXPECT_EQ(focusOwner(), order[0]);
    for (std::size_t i = 1; i < order.size(); ++i) {
        key(Event::TAB);
        EXPECT_EQ(focusOwner(), order[i]) << "after " << i << " Tab presses";
    }
    key(Event::TAB, Event::SHIFT_MASK);
    EXPECT_EQ(focusOwner(), menu->getCloseButton());
}

TEST_F(MainMenuTest, EnterAndSpaceDoNotPressTheFocusedButton) {
    ASSERT_EQ(focusOwner(), tutor().getMain()->getIntroButton());
    key(Event::ENTER);
    key(Event::SPACE);
    EXPECT_EQ(tutor().getCurrentPanel(), tutor().getMain());
}

TEST_F(MainMenuTest, EachButtonOpensItsScreenWithTheFocusOnItsFirstButton) {
    const struct {
        TextButton* (MainPanel::*button)() const;
        korvane::BackPanel* (*screen)();
        platform::Component* (*firstFocus)();
    } cases[] = {
        {&MainPanel::getIntroButton, []() -> korvane::BackPanel* { return tutor().getIntro(); },
         []() -> platform::Component* { return tutor().getIntro()->getMainButton(); }},
        {&MainPanel::getDeterButton, []() -> korvane::BackPanel* { return tutor().getDeter(); },
         []() -> platform::Component* { return tutor().getDeter()->getChoiceButton(0); }},
        {&MainPanel::getPhonButton, []() -> korvane::BackPanel* { return tutor().getPhon(); },
         []() -> platform::Component* { return tutor().getPhon()->getChoiceButton(0); }},
        {&MainPanel::getVocabButton, []() -> korvane::BackPanel* { return tutor().getVocab(); },
         []() -> platform::Component* { return tutor().getVocab()->getChoiceButton(0); }},
        {&MainPanel::getLiterButton, []() -> korvane::BackPanel* { return tutor().getLiter(); },
         []() -> platform::Component* { return tutor().getLiter()->getChoiceButton(0); }},
    };
    for (const auto& c : cases) {
        click((tutor().getMain()->*c.button)());
        EXPECT_EQ(tutor().getCurrentPanel(), c.screen());
        EXPECT_TRUE(c.screen()->isShowing());
        EXPECT_FALSE(tutor().getMain()->isVisible());
        EXPECT_EQ(focusOwner(), c.firstFocus());
        tutor().showPanel(TutorWindow::MAIN_PANEL);
        tk().flush();
        EXPECT_EQ(focusOwner(), tutor().getMain()->getIntroButton());
    }
}

// Every way out of the stand-alone tutor ends the process with status 0.
class ShutDownTest : public TutorTest {};

TEST_F(ShutDownTest, EscapeAndTheCloseBoxEndTheProgramFromEveryScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int panel = TutorWindow::MAIN_PANEL; panel <= TutorWindow::DETER_PANEL; ++panel) {
        EXPECT_EXIT(
            {
                tutor().showPanel(panel);
                tk().flush();
                key(Event::ESCAPE);
            },
            ::testing::ExitedWithCode(0), "")
            << "Escape on screen " << panel;
        EXPECT_EXIT(
            {
                tutor().showPanel(panel);
                tk().flush();
                tk().closeRequest(tutor());
                tk().flush();
            },
            ::testing::ExitedWithCode(0), "")
            << "close box on screen " << panel;
    }
}

TEST_F(ShutDownTest, ExitButtonsEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(click(tutor().getMain()->getCloseButton()), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            tutor().showPanel(TutorWindow::INTRO_PANEL);
            tk().flush();
            click(tutor().getIntro()->getCloseButton());
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            tutor().showPanel(TutorWindow::VOCAB_PANEL);
            tk().flush();
            click(tutor().getVocab()->getCloseButton());
        },
        ::testing::ExitedWithCode(0), "");
}

class ShowPanelTest : public TutorTest {};

TEST_F(ShowPanelTest, UnknownOrCurrentScreensChangeNothing) {
    tutor().showPanel(TutorWindow::INTRO_PANEL);
    tk().flush();
    IntroPanel* intro = tutor().getIntro();
    ASSERT_TRUE(intro->getNextButton()->isVisible());
    click(intro->getNextButton());
    const std::string secondPage = intro->getPageLabel()->getText();
    key(Event::TAB);
    platform::Component* focused = focusOwner();

    for (int id : {TutorWindow::INTRO_PANEL, 0, 7, -1}) {
        tutor().showPanel(id);
        tk().flush();
        EXPECT_EQ(tutor().getCurrentPanel(), intro) << id;
        EXPECT_EQ(intro->getPageLabel()->getText(), secondPage) << id;
        EXPECT_EQ(focusOwner(), focused) << id;
    }
}

TEST_F(ShowPanelTest, FocusOrderNumbersRunOnAcrossTheScreens) {
    korvane::FocusManage& focuser = *tutor().theFocuser;
    auto orderOf = [&](platform::Component* c) {
        korvane::FocusTarget* t = focuser.findTarget(c);
        return t == nullptr ? -1 : t->getOrder();
    };
    MainPanel* m = tutor().getMain();
    IntroPanel* in = tutor().getIntro();
    std::vector<platform::Component*> expected = {m->getIntroButton(), m->getPhonButton(), m->getDeterButton(),
                                                  m->getVocabButton(), m->getLiterButton(), m->getAboutButton(),
                                                  m->getCloseButton(), in->getMainButton(), in->getPrevButton(),
                                                  in->getNextButton(), in->getCloseButton()};
    for (VocabPanel* d : drills()) {
        for (int k = 0; k < VocabPanel::MAX_CHOICES; ++k) expected.push_back(d->getChoiceButton(k));
        for (platform::Component* b : {d->getMainButton(), d->getSkipButton(), d->getHintButton(), d->getCloseButton()}) {
            expected.push_back(b);
        }
    }
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(orderOf(expected[i]), int(i) + 1) << i;
    // Glyph canvases and labels take no part in the order.
    for (VocabPanel* d : drills()) {
        for (korvane::BackImage* glyph : d->getWordImages()) EXPECT_EQ(orderOf(glyph), 0);
    }
}

TEST_F(ShowPanelTest, TabOnADrillWalksAnswersThenTheBottomRow) {
    tutor().showPanel(TutorWindow::PHON_PANEL);
    tk().flush();
    VocabPanel* d = tutor().getPhon();
    const std::vector<platform::Component*> order = {d->getChoiceButton(0), d->getChoiceButton(1),
                                                     d->getChoiceButton(2), d->getChoiceButton(3),
                                                     d->getMainButton(),    d->getSkipButton(),
                                                     d->getHintButton(),    d->getCloseButton()};
    EXPECT_EQ(focusOwner(), order[0]);
    for (std::size_t i = 1; i < order.size(); ++i) {
        key(Event::TAB);
        EXPECT_EQ(focusOwner(), order[i]) << i;
    }
    // Buttons of hidden screens never take the focus.
    key(Event::TAB);
    EXPECT_EQ(focusOwner(), order[0]);
}

class IntroTest : public TutorTest {};

TEST_F(IntroTest, PagesForwardAndBackShowingOnlyUsefulButtons) {
    click(tutor().getMain()->getIntroButton());
    IntroPanel* intro = tutor().getIntro();
    korvane::BackLabel* page = intro->getPageLabel();
    EXPECT_EQ(page->getText().rfind("Paragraph 1, sentence 1", 0), 0u) << page->getText();
    EXPECT_FALSE(intro->getPrevButton()->isVisible());
    ASSERT_TRUE(intro->getNextButton()->isVisible());

    std::vector<std::string> pages = {page->getText()};
    while (intro->getNextButton()->isVisible() && pages.size() < 50) {
        click(intro->getNextButton());
        EXPECT_TRUE(intro->getPrevButton()->isVisible());
        pages.push_back(page->getText());
    }
    ASSERT_GE(pages.size(), 3u) << "the fixture's introduction fills several pages";
    EXPECT_NE(pages.back().find("Paragraph 6, sentence 4"), std::string::npos);
    // Paging back ends on the first page with Previous hidden again.
    while (intro->getPrevButton()->isVisible() && pages.size() < 100) {
        click(intro->getPrevButton());
        EXPECT_TRUE(intro->getNextButton()->isVisible());
        pages.push_back(page->getText());
    }
    EXPECT_EQ(page->getText().rfind("Paragraph 1, sentence 1", 0), 0u);
}

TEST_F(IntroTest, LeavingAndComingBackRestartsAtPageOne) {
    click(tutor().getMain()->getIntroButton());
    IntroPanel* intro = tutor().getIntro();
    const std::string first = intro->getPageLabel()->getText();
    click(intro->getNextButton());
    ASSERT_NE(intro->getPageLabel()->getText(), first);
    click(intro->getMainButton());
    EXPECT_EQ(tutor().getCurrentPanel(), tutor().getMain());
    click(tutor().getMain()->getIntroButton());
    EXPECT_EQ(intro->getPageLabel()->getText(), first);
    EXPECT_FALSE(intro->getPrevButton()->isVisible());
}

TEST_F(IntroTest, TabSkipsTheHiddenPreviousButton) {
    click(tutor().getMain()->getIntroButton());
    IntroPanel* intro = tutor().getIntro();
    EXPECT_EQ(focusOwner(), intro->getMainButton());
    key(Event::TAB);
    EXPECT_EQ(focusOwner(), intro->getNextButton());
    key(Event::TAB);
    EXPECT_EQ(focusOwner(), intro->getCloseButton());
}

}  // namespace
}  // namespace tutortest
