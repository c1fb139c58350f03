// The About box: opened from the main menu, modal, closed by Close, Escape,
// Enter, Space and the close box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "screens/aboutdialog.h"
#include "tests/shell/tutorfixture.h"

using platform::Event;

namespace tutortest {
namespace {

class AboutTest : public TutorTest {
protected:
    static AboutDialog* openDialog() {
        for (platform::Window* w : tk().windows()) {
            auto* about = dynamic_cast<AboutDialog*>(w);
            if (about != nullptr && about->isVisible()) return about;
        }
        return nullptr;
    }

    // Presses About and, once the box is up with the focus settled on Close,
    // runs act inside the box's own event loop. The press returns only when
    // the box has closed, as a modal box does. True when act ran and closed
    // the box; a box that stays open is closed by force after a while, so a
    // broken box fails the test instead of hanging it.
    bool whileOpen(const std::function<void(AboutDialog&)>& act) {
        bool ran = false;
        bool forced = false;
        int polls = 0;
        std::function<void()> poll = [&] {
            AboutDialog* about = openDialog();
            const bool settled = about != nullptr && about->getFocusOwner() != nullptr && about->isActive();
            if (!ran && settled) {
                ran = true;
                act(*about);
            } else if (about != nullptr && ++polls > 2000) {
                forced = true;
                about->hide();
                return;
            }
            if (openDialog() != nullptr) tk().invokeLater(poll);
        };
        tk().invokeLater(poll);
        click(tutor().getMain()->getAboutButton());
        return ran && !forced;
    }
};

TEST_F(AboutTest, OpensModalWithTheContactAndTheFocusOnClose) {
    std::string text;
    EXPECT_TRUE(whileOpen([&](AboutDialog& about) {
        EXPECT_EQ(about.getTitle(), "About Tutor");
        EXPECT_TRUE(about.isModal());
        EXPECT_EQ(about.getTutor(), &tutor());
        EXPECT_EQ(about.getOwner(), &tutor());
        EXPECT_FALSE(about.isResizable());
        EXPECT_EQ(about.getBounds(), platform::Rectangle(250, 80, 260, 340));
        auto* close = dynamic_cast<korvane::TextButton*>(about.getFocusOwner());
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->getText(), "Close");
        // The main window takes no input while the box is up.
        EXPECT_TRUE(tk().isBlockedByModal(tutor()));
        key(Event::TAB);  // goes to the main window, which is blocked
        tk().keyType(about, Event::ESCAPE);
    }));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(tutor().getCurrentPanel(), tutor().getMain());
    const std::string expected = AboutDialog::aboutText();
    EXPECT_EQ(expected.substr(0, expected.find('\n', expected.find('\n') + 1)), "Pelorin\nLast Updated Nov. 11, 1997");
    EXPECT_NE(expected.find("please contact "), std::string::npos);
}

TEST_F(AboutTest, EveryWayOfClosingEndsTheBox) {
    const struct {
        const char* way;
        std::function<void(AboutDialog&)> close;
    } cases[] = {
        {"Close button", [](AboutDialog& a) { click(a.getFocusOwner()); }},
        {"Escape", [](AboutDialog& a) { tk().keyType(a, Event::ESCAPE); }},
        {"Enter on Close", [](AboutDialog& a) { tk().keyType(a, Event::ENTER); }},
        {"Space on Close", [](AboutDialog& a) { tk().keyType(a, Event::SPACE); }},
        {"close box", [](AboutDialog& a) { tk().closeRequest(a); }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(whileOpen([&](AboutDialog& about) {
            c.close(about);
            tk().flush();
        })) << c.way;
        EXPECT_EQ(openDialog(), nullptr) << c.way;
        // A fresh box each time: the next press opens it again.
    }
    EXPECT_FALSE(tk().isBlockedByModal(tutor()));
}

// Escape held down on the box: the press closes it, the focus goes back to
// the main window, and the repeats that follow reach the main menu, where
// Escape means Exit. They are repeats of a key never let go, so the tutor
// stays up; once the key is let go, its next press exits. Exit ends this
// process with status 0, which would pass for a success, so each run is a
// process of its own that ends with a status of its own.
TEST_F(AboutTest, EscapeHeldOnTheBoxClosesItAndNothingMore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Returns what the learner would see once the key is up again.
    auto holdEscape = [this] {
        const bool closed = whileOpen([](AboutDialog& about) { tk().keyPress(about, Event::ESCAPE); });
        platform::Window* focused = tk().activeWindow();
        if (focused != nullptr) {
            for (int i = 0; i < 20; ++i) {
                clock->advance(33);  // the usual auto-repeat rate
                tk().keyPress(*focused, Event::ESCAPE);
                tk().flush();
            }
            tk().keyRelease(*focused, Event::ESCAPE);
            tk().flush();
        }
        char seen[160];
        std::snprintf(seen, sizeof seen, "box closed %d, box open %d, focus on the main window %d, main window up %d",
                      closed, openDialog() != nullptr, focused == &tutor(), tutor().isVisible());
        return std::string(seen);
    };
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "%s\n", holdEscape().c_str());
            std::fflush(stderr);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "box closed 1, box open 0, focus on the main window 1, main window up 1");
    EXPECT_EXIT(
        {
            holdEscape();
            key(Event::ESCAPE);
        },
        ::testing::ExitedWithCode(0), "");
}

// However the main window is brought forward while the box is up (a press
// on it, a drag of its title bar: the system activates it), the box comes
// back above it with the focus; closing the box hands the focus back to the
// main window, so the keyboard works there at once.
TEST_F(AboutTest, StaysAboveItsOwnerAndHandsTheFocusBack) {
    EXPECT_TRUE(whileOpen([&](AboutDialog& about) {
        tk().activate(tutor());
        tk().flush();
        EXPECT_TRUE(about.isActive());
        EXPECT_FALSE(tutor().isActive());
        click(about.getFocusOwner());
    }));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(tutor().isActive());
    // Tab moves the focus among the menu's buttons: keys reach the window.
    platform::Component* before = focusOwner();
    key(Event::TAB);
    EXPECT_NE(focusOwner(), before);
}

}  // namespace
}  // namespace tutortest
