#pragma once

// Starts the whole tutor headless in a lesson folder, the way the program
// starts it, and drives it with injected pointer and key input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>

#include "korvane/textbutton.h"
#include "platform/threads.h"
#include "platform/toolkit.h"
#include "shell/pelorin.h"
#include "shell/tutorframe.h"
#include "tests/support/steppedclock.h"

namespace tutortest {

using pelorintest::SteppedClock;

inline std::string lessonFolder(const std::string& name) { return std::string(PELORIN_TEST_DATA) + "/" + name; }

class TutorTest : public ::testing::Test {
protected:
    // The folder the tutor runs in; tests may pick another before SetUp.
    virtual std::string folder() const { return lessonFolder("tutor"); }

    void SetUp() override {
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        startDir = here;
        ASSERT_EQ(chdir(folder().c_str()), 0) << folder();
        clock = std::make_shared<SteppedClock>();
        platform::setClock(clock);
        ASSERT_TRUE(platform::Toolkit::start(platform::Toolkit::Display::Headless));
        Pelorin::main({});
        ASSERT_TRUE(tk().runUntil([] { return Pelorin::tutorFrame != nullptr && Pelorin::loadFrame == nullptr; }, 20000))
            << "the tutor did not start";
        tk().flush();
    }

    void TearDown() override {
        // An answer still being shown would hand work to a toolkit that is gone.
        for (VocabPanel* drill : drills()) {
            tk().runUntil([drill] { return !drill->isShowingResponse(); }, 5000);
        }
        Pelorin::closeAll();
        tk().flush();
        platform::Toolkit::stop();
        platform::setClock(nullptr);
        ASSERT_EQ(chdir(startDir.c_str()), 0);
    }

    static platform::Toolkit& tk() { return platform::Toolkit::get(); }
    static TutorFrame& tutor() { return *Pelorin::tutorFrame; }
    static std::vector<VocabPanel*> drills() {
        if (Pelorin::tutorFrame == nullptr) return {};
        return {tutor().getDeter(), tutor().getPhon(), tutor().getVocab(), tutor().getLiter()};
    }

    // A press and release in the middle of the component, as a user clicks.
    static void click(platform::Component* c) {
        ASSERT_TRUE(c->isShowing());
        clock->advance(1000);
        platform::Window* w = c->getWindow();
        const platform::Point at = c->locationInWindow();
        const int x = at.x + c->getWidth() / 2;
        const int y = at.y + c->getHeight() / 2;
        tk().mouseMove(*w, x, y);
        tk().mousePress(*w, x, y);
        tk().mouseRelease(*w, x, y);
        tk().flush();
    }
    static void pointAt(platform::Component* c) {
        platform::Window* w = c->getWindow();
        const platform::Point at = c->locationInWindow();
        tk().mouseMove(*w, at.x + c->getWidth() / 2, at.y + c->getHeight() / 2);
        tk().flush();
    }
    static void key(int code, int modifiers = 0) {
        clock->advance(1000);
        tk().keyType(tutor(), code, modifiers);
        tk().flush();
    }
    static platform::Component* focusOwner() { return tutor().getFocusOwner(); }

    // Waits for the answer check of a drill to finish.
    static bool waitForResponse(VocabPanel* drill) {
        return tk().runUntil([drill] { return !drill->isShowingResponse(); }, 5000);
    }

    static inline std::shared_ptr<SteppedClock> clock;

private:
    std::string startDir;
};

}  // namespace tutortest
