// The exclusive pick group: one member picked once any is, with two and
// three toggle states, members added already picked, removal, and members or
// groups that go away first.
#include "korvane/pick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "korvane/textbutton.h"
#include "platform/threads.h"
#include "tests/platform/headless.h"

namespace korvane {
namespace {

using platform::testing::HeadlessTest;

const platform::Font kFixed{platform::kFixedTestFamily, platform::Font::PLAIN, 12};

// Every read moves the clock on a second, so no click falls within a
// button's click guard of the one before.
struct SteppingClock : platform::Clock {
    std::atomic<std::int64_t> now{1000};
    std::int64_t nowMillis() override { return now.fetch_add(1000); }
};

// What one button's state and action listeners hear, with the toggle state
// the button has at that moment.
struct Ear : StateListener, xActionListener {
    std::vector<std::string> log;
    void stateChange(StateEvent& e) override {
        log.push_back("state " + std::to_string(static_cast<TextButton*>(e.target)->getState()));
    }
    void actionPerformed(Event& e) override {
        log.push_back("action " + std::to_string(static_cast<TextButton*>(e.target)->getState()));
    }
};

class PickGui : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        clock = std::make_shared<SteppingClock>();
        platform::setClock(clock);
        frame = std::make_unique<platform::Frame>("picks");
        frame->reshape(0, 0, 400, 100);
        frame->setFont(kFixed);
    }
    void TearDown() override {
        group.reset();
        frame.reset();
        HeadlessTest::TearDown();
        platform::setClock(nullptr);
    }

    // n buttons with the given number of toggle states, in a row.
    std::vector<TextButton*> buttons(int n, int states) {
        std::vector<TextButton*> out;
        for (int i = 0; i < n; ++i) {
            auto* b = frame->add(std::make_unique<TextButton>("b" + std::to_string(i)));
            b->setBounds(10 + 70 * i, 10, 60, 30);
            b->setNumStates(states);
            out.push_back(b);
        }
        frame->show();
        tk().flush();
        return out;
    }
    void click(TextButton* b) {
        platform::Point p = b->locationInWindow();
        tk().mouseMove(*frame, p.x + 5, p.y + 5);
        tk().mousePress(*frame, p.x + 5, p.y + 5);
        tk().mouseRelease(*frame, p.x + 5, p.y + 5);
        tk().flush();
    }
    static std::string states(const std::vector<TextButton*>& bs) {
        std::string s;
        for (TextButton* b : bs) s += std::to_string(b->getState());
        return s;
    }

    std::shared_ptr<SteppingClock> clock;
    std::unique_ptr<platform::Frame> frame;
    std::unique_ptr<ExclusivePick> group = std::make_unique<ExclusivePick>();
};

using ExclusivePickGui = PickGui;

TEST_F(ExclusivePickGui, ClicksKeepExactlyOneMemberPicked) {
    struct Step {
        int click;
        const char* after;
        int selected;
    };
    struct Case {
        int numStates;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {2,
         {
             {1, "010", 1},
             {2, "001", 2},
             {2, "001", 2},  // the picked one cannot be unpicked by a click
             {0, "100", 0},
         }},
        {3,
         {
             {1, "010", 1},
             {1, "020", 1},  // 1 to 2: still picked
             {1, "010", 1},  // 2 wraps to 0, and the group picks it again
             {2, "001", 2},
             {2, "002", 2},
             {0, "100", 0},  // state 2 counts as picked and is cleared
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numStates) + " toggle states");
        group = std::make_unique<ExclusivePick>();
        frame->removeAll();
        std::vector<TextButton*> b = buttons(3, c.numStates);
        for (TextButton* m : b) group->addPick(m);
        EXPECT_EQ(group->getSelectedIndex(), -1) << "nothing is picked until a click";
        for (const Step& s : c.steps) {
            click(b[std::size_t(s.click)]);
            EXPECT_EQ(states(b), s.after) << "after a click on b" << s.click;
            EXPECT_EQ(group->getSelectedIndex(), s.selected);
        }
    }
}

TEST_F(ExclusivePickGui, ThePickedMembersListenersHearBothChangesAndTheActionLast) {
    std::vector<TextButton*> b = buttons(3, 2);
    Ear ear;
    // Registered before the group, so it hears each change as it happens.
    b[2]->addStateListener(&ear);
    b[2]->addxActionListener(&ear);
    for (TextButton* m : b) group->addPick(m);

    click(b[2]);
    EXPECT_EQ(ear.log, (std::vector<std::string>{"state 1", "action 1"}));
    ear.log.clear();
    click(b[2]);
    EXPECT_EQ(ear.log, (std::vector<std::string>{"state 0", "state 1", "action 1"}));
    ear.log.clear();
    click(b[0]);
    EXPECT_EQ(ear.log, (std::vector<std::string>{"state 0"})) << "unpicked by the group, no action";
    b[2]->removeStateListener(&ear);
    b[2]->removexActionListener(&ear);
}

TEST_F(ExclusivePickGui, AddingAPickedMemberUnpicksTheOthers) {
    std::vector<TextButton*> b = buttons(3, 2);
    b[0]->setState(1);
    group->addPick(b[0]);
    EXPECT_EQ(states(b), "100");
    b[1]->setState(1);  // not yet a member: the group does not hear it
    EXPECT_EQ(states(b), "110");
    group->addPick(b[1]);
    EXPECT_EQ(states(b), "010");
    group->addPick(b[2]);
    EXPECT_EQ(states(b), "010") << "an unpicked newcomer changes nothing";
    EXPECT_EQ(group->getSelectedIndex(), 1);
    // Picked from outside: the group follows.
    b[2]->setState(1);
    EXPECT_EQ(states(b), "001");
    // Unpicked from outside: picked again, as the last one standing.
    b[2]->setState(0);
    EXPECT_EQ(states(b), "001");
}

TEST_F(ExclusivePickGui, RemovePickLeavesTheButtonAloneAndUnregistersEvenAStranger) {
    std::vector<TextButton*> b = buttons(4, 2);
    for (int i = 0; i < 3; ++i) group->addPick(b[std::size_t(i)]);
    b[0]->setState(1);
    ASSERT_EQ(states(b), "1000");

    // b3 was never added, but the group listens to it (registered by hand).
    // Were it still listening, b0 would be unpicked and picked again.
    Ear ear;
    b[0]->addStateListener(&ear);
    b[3]->addStateListener(group.get());
    group->removePick(b[3]);
    EXPECT_EQ(group->countPicks(), 3);
    b[3]->setState(1);
    EXPECT_EQ(states(b), "1001");
    EXPECT_TRUE(ear.log.empty()) << "the group no longer listens to the stranger";
    b[0]->removeStateListener(&ear);

    group->removePick(b[1]);
    EXPECT_EQ(group->countPicks(), 2);
    EXPECT_EQ(group->getPick(1), b[2]);
    click(b[1]);
    EXPECT_EQ(states(b), "1101") << "a former member picks alone";
    click(b[2]);
    EXPECT_EQ(states(b), "0111");
    EXPECT_EQ(group->getSelectedIndex(), 1);
}

TEST_F(ExclusivePickGui, MembersAndGroupsMayGoInEitherOrder) {
    std::vector<TextButton*> b = buttons(3, 2);
    for (TextButton* m : b) group->addPick(m);
    group->addPick(nullptr);
    group->removePick(nullptr);
    EXPECT_EQ(group->countPicks(), 3);

    click(b[1]);
    frame->remove(b[1]);  // the picked member is destroyed
    EXPECT_EQ(group->countPicks(), 2);
    EXPECT_EQ(group->getSelectedIndex(), -1);
    click(b[2]);
    EXPECT_EQ(group->getSelectedIndex(), 1);
    EXPECT_EQ(b[0]->getState(), 0);

    // The group goes first; its members go on toggling alone.
    group.reset();
    click(b[2]);
    click(b[0]);
    EXPECT_EQ(b[2]->getState(), 0);
    EXPECT_EQ(b[0]->getState(), 1);
}

}  // namespace
}  // namespace korvane
