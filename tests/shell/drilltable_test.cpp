// The drills the tutor offers are the rows of one table: a fifth row makes a
// fifth drill, loaded, offered by the main menu and shown as its own screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "screens/imagepositions.h"
#include "tests/shell/tutorfixture.h"

namespace {

using korvane::TextButton;
using tutortest::TutorTest;

std::shared_ptr<VocabWords> numbers;

// One more than the largest of a field over the built-in drills: the new
// row comes after every drill of the table.
int pastBuiltIn(int DrillKind::*field) {
    int largest = 0;
    for (const DrillKind& d : Pelorin::builtInDrills()) largest = std::max(largest, d.*field);
    return largest + 1;
}

const int kNumbersPanel = pastBuiltIn(&DrillKind::panel);

class FiveDrillsTest : public TutorTest {
protected:
    void SetUp() override {
        Pelorin::theDrills = Pelorin::builtInDrills();
        Pelorin::theDrills.push_back({kNumbersPanel, "Numbers", "Select the Value of the Displayed Number",
                                      ImagePositions::VOCAB_BACK_POS, "Numbers", "35% 77% 65% 85%",
                                      "Numbers: Tests one's Reading of Numbers", pastBuiltIn(&DrillKind::menuOrder),
                                      "numbers.txt", "Loading Numbers", pastBuiltIn(&DrillKind::loadOrder), &numbers});
        TutorTest::SetUp();
    }
    void TearDown() override {
        TutorTest::TearDown();
        Pelorin::theDrills = Pelorin::builtInDrills();
        EXPECT_EQ(numbers, nullptr) << "closing the tutor lets go of every drill's store";
    }
};

TEST_F(FiveDrillsTest, AFifthRowIsAFifthDrill) {
    // Loaded after the built-in drills.
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->getNumStored(), 2);

    // The main menu offers it, with its tip, last among the drills in the focus order.
    MainPanel* menu = tutor().getMain();
    TextButton* button = menu->getDrillButton(kNumbersPanel);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getText(), "Numbers");
    korvane::FocusManage& focuser = *tutor().theFocuser;
    auto orderOf = [&](platform::Component* c) { return focuser.findTarget(c)->getOrder(); };
    const DrillKind& lastBuiltIn = drillsBy(Pelorin::builtInDrills(), &DrillKind::menuOrder).back();
    EXPECT_EQ(orderOf(button), orderOf(menu->getDrillButton(lastBuiltIn.panel)) + 1);
    EXPECT_EQ(orderOf(menu->getAboutButton()), orderOf(button) + 1);

    // Its screen: its title and instruction, a word of its file, answers among its words.
    click(button);
    VocabPanel* screen = tutor().drillScreen(kNumbersPanel);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(tutor().getCurrentPanel(), screen);
    EXPECT_EQ(screen->getInstructionLabel()->getText(), "Select the Value of the Displayed Number");
    const std::optional<std::string> shown = numbers->getDefinition(screen->getDisplayedWord());
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(*shown == "one" || *shown == "two") << *shown;
    EXPECT_EQ(screen->getWordImages().size(), 1u);

    // And back to the main menu, as from every drill.
    click(screen->getMainButton());
    EXPECT_EQ(tutor().getCurrentPanel(), menu);
}

}  // namespace
