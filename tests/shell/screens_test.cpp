// The tutor's screens, started from a small lesson folder and driven by
// injected pointer and key input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "screens/aboutdialog.h"
#include "screens/imagepositions.h"
#include "tests/shell/tutorfixture.h"

using korvane::TextButton;
using platform::Event;

namespace tutortest {
namespace {

const std::string kTipsText = "Have Fun with Learning and Practicing Hieroglyphics";

// The main menu's tips line.
korvane::BackLabel* tipsLabel(MainPanel* menu) {
    for (int i = 0; i < menu->countComponents(); ++i) {
        auto* label = dynamic_cast<korvane::BackLabel*>(menu->getComponent(i));
        if (label != nullptr && label->getText() == kTipsText) return label;
    }
    return nullptr;
}

class MainMenuTest : public TutorTest {};

TEST_F(MainMenuTest, TipsFollowThePointer) {
    MainPanel* menu = tutor().getMain();
    korvane::BackLabel* tips = tipsLabel(menu);
    ASSERT_NE(tips, nullptr);

    const struct {
        TextButton* button;
        const char* tip;
    } cases[] = {
        {menu->getIntroButton(), "Introduction: Describes the Basics of Hieroglyphics and How to Use this Tutor"},
        {menu->getAboutButton(), "About: Provides Information about this Tutor Program"},
        {menu->getCloseButton(), "Exit: Closes this Tutor Program"},
    };
    // Each drill's button shows the tip its row of the drill table gives.
    std::vector<std::pair<TextButton*, std::string>> tipped;
    for (const DrillKind& d : tutor().drills()) tipped.emplace_back(menu->getDrillButton(d.panel), d.menuTip);
    for (const auto& c : cases) tipped.emplace_back(c.button, c.tip);
    for (const auto& c : tipped) {
        ASSERT_NE(c.first, nullptr) << c.second;
        pointAt(c.first);
        EXPECT_EQ(tips->shownText(), c.second);
        ASSERT_TRUE(tips->shownTipColor().has_value());
        EXPECT_EQ(*tips->shownTipColor(), tutor().overColor);
    }
    // Off every button the label shows its own text again, in the normal colour.
    tk().mouseMove(tutor(), 5, 5);
    tk().flush();
    EXPECT_EQ(tips->shownText(), kTipsText);
    EXPECT_EQ(tips->getForeground(), tutor().activeColor);
}

// On a screen with a pixel ratio of 2 the main menu is the same menu: the
// window holds twice the pixels each way, and wherever the scale-1 frame is
// flat (backgrounds, faces, rings away from their edges) the scale-2 frame
// shows the same colour in the pixels that stand for it.
TEST_F(MainMenuTest, AtScaleTwoTheMenuKeepsItsLayout) {
    tk().mouseMove(tutor(), 5, 5);
    tk().flush();
    const platform::Surface one = *tk().screenPixels(tutor());
    tk().setScale(2.0);
    tk().flush();
    const platform::Surface* two = tk().screenPixels(tutor());
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->width(), 2 * one.width());
    ASSERT_EQ(two->height(), 2 * one.height());
    auto close = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
        }
        return true;
    };
    int flat = 0, same = 0;
    for (int y = 1; y + 1 < one.height(); ++y) {
        for (int x = 1; x + 1 < one.width(); ++x) {
            const std::uint32_t p = one.pixel(x, y);
            bool uniform = true;
            for (int dy = -1; dy <= 1 && uniform; ++dy) {
                for (int dx = -1; dx <= 1 && uniform; ++dx) uniform = one.pixel(x + dx, y + dy) == p;
            }
            if (!uniform) continue;
            ++flat;
            same += close(p, two->pixel(2 * x, 2 * y)) && close(p, two->pixel(2 * x + 1, 2 * y + 1));
        }
    }
    ASSERT_GT(flat, one.width() * one.height() / 4);
    EXPECT_GT(same, flat - flat / 100) << same << " of " << flat << " flat pixels kept their colour";
    tk().setScale(1.0);
    tk().flush();
    EXPECT_EQ(tk().screenPixels(tutor())->width(), one.width());
}

// A button that a screen switch hides under the pointer must lose its
// pointed-at look and its tip, and the button the switch puts under the
// pointer gains them, as if the pointer had moved.
class PointerTest : public TutorTest {
protected:
    static bool looksPointedAt(TextButton* b, int overRing) {
        return b->hasMouse() || b->getCurrImage() == tutor().fixedImage(overRing);
    }
};

TEST_F(PointerTest, LeavingAScreenByItsMainButtonLeavesNoPointedAtLookBehind) {
    MainPanel* menu = tutor().getMain();
    korvane::BackLabel* tips = tipsLabel(menu);
    ASSERT_NE(tips, nullptr);
    const struct {
        TextButton* button;
        const char* tip;
        korvane::BackPanel* screen;
        TextButton* mainButton;
    } cases[] = {
        {menu->getIntroButton(), "Introduction: Describes the Basics of Hieroglyphics and How to Use this Tutor",
         tutor().getIntro(), tutor().getIntro()->getMainButton()},
    };
    struct Case {
        TextButton* button;
        std::string tip;
        korvane::BackPanel* screen;
        TextButton* mainButton;
    };
    // Every drill of the table first, then the introduction.
    std::vector<Case> opened;
    for (const DrillKind& d : tutor().drills()) {
        VocabPanel* screen = tutor().drillScreen(d.panel);
        ASSERT_NE(screen, nullptr) << d.title;
        opened.push_back({menu->getDrillButton(d.panel), d.menuTip, screen, screen->getMainButton()});
    }
    for (const auto& c : cases) opened.push_back({c.button, c.tip, c.screen, c.mainButton});
    TextButton* about = menu->getAboutButton();
    std::vector<TextButton*> menuButtons = {menu->getIntroButton(), about, menu->getCloseButton()};
    for (const DrillKind& d : tutor().drills()) menuButtons.push_back(menu->getDrillButton(d.panel));
    for (const Case& c : opened) {
        click(c.button);
        ASSERT_EQ(tutor().getCurrentPanel(), c.screen) << c.tip;
        EXPECT_FALSE(looksPointedAt(c.button, ImagePositions::BIG_OVER_POS)) << c.tip;
        click(c.mainButton);
        ASSERT_EQ(tutor().getCurrentPanel(), menu) << c.tip;
        EXPECT_FALSE(looksPointedAt(c.button, ImagePositions::BIG_OVER_POS)) << c.tip;
        EXPECT_FALSE(looksPointedAt(c.mainButton, ImagePositions::LITTLE_OVER_POS)) << c.tip;
        // Main sits where About is on the menu: About is under the pointer now.
        const platform::Point at = c.mainButton->locationInWindow();
        ASSERT_EQ(tutor().getComponentAt(at.x + c.mainButton->getWidth() / 2, at.y + c.mainButton->getHeight() / 2),
                  about);
        EXPECT_TRUE(about->hasMouse()) << c.tip;
        EXPECT_EQ(tips->shownText(), "About: Provides Information about this Tutor Program") << c.tip;

        tk().mouseLeaveWindow(tutor());
        tk().flush();
        EXPECT_EQ(tips->shownText(), kTipsText) << c.tip;
        for (TextButton* b : menuButtons) {
            EXPECT_FALSE(b->hasMouse()) << c.tip << ": " << b->getText();
        }
    }
}

TEST_F(PointerTest, NextHiddenOnTheLastPageComesBackWithoutThePointedAtLook) {
    click(tutor().getMain()->getIntroButton());
    IntroPanel* intro = tutor().getIntro();
    TextButton* next = intro->getNextButton();
    for (int i = 0; i < 50 && next->isVisible(); ++i) click(next);
    ASSERT_FALSE(next->isVisible()) << "the introduction never reached its last page";
    EXPECT_FALSE(looksPointedAt(next, ImagePositions::LITTLE_OVER_POS));
    click(intro->getPrevButton());
    ASSERT_TRUE(next->isShowing());
    EXPECT_FALSE(looksPointedAt(next, ImagePositions::LITTLE_OVER_POS));
    EXPECT_EQ(next->getCurrImage(), tutor().fixedImage(ImagePositions::LITTLE_RING_POS));
    // Pointing at it again gives the look back.
    pointAt(next);
    EXPECT_TRUE(looksPointedAt(next, ImagePositions::LITTLE_OVER_POS));
}

// Every way out of the stand-alone tutor ends the process with status 0.
class ShutDownTest : public TutorTest {};

TEST_F(ShutDownTest, EscapeAndTheCloseBoxEndTheProgramFromEveryScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<int> screens = {TutorWindow::MAIN_PANEL, TutorWindow::INTRO_PANEL};
    for (const DrillKind& d : tutor().drills()) screens.push_back(d.panel);
    for (int panel : screens) {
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

    // 0 and past the largest screen of the drill table are no screens.
    int pastLast = 0;
    for (const DrillKind& d : tutor().drills()) pastLast = std::max(pastLast, d.panel + 1);
    for (int id : {int(TutorWindow::INTRO_PANEL), 0, pastLast, -1}) {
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
    // The menu's drill buttons in the order their rows of the drill table give.
    std::vector<platform::Component*> expected = {m->getIntroButton()};
    for (const DrillKind& d : drillsBy(tutor().drills(), &DrillKind::menuOrder)) {
        expected.push_back(m->getDrillButton(d.panel));
    }
    for (platform::Component* c : std::initializer_list<platform::Component*>{
             m->getAboutButton(), m->getCloseButton(), in->getMainButton(), in->getPrevButton(), in->getNextButton(),
             in->getCloseButton()}) {
        expected.push_back(c);
    }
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
