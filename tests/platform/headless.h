#pragma once

// Shared pieces of the platform tests: a headless toolkit per test and a
// component that records what reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/window.h"

namespace platform::testing {

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Toolkit::start(Toolkit::Display::Headless)); }
    void TearDown() override {
        Toolkit::get().flush();
        Toolkit::stop();
    }
    static Toolkit& tk() { return Toolkit::get(); }
};

// Records every event it gets; handles them unless told not to.
class Probe : public Canvas {
public:
    explicit Probe(std::string name = {}, bool handles = true) : name_(std::move(name)), handles_(handles) {}
    bool handleEvent(Event& e) override {
        log.push_back(e);
        return handles_;
    }
    void update(Graphics& g) override {
        ++updates;
        lastClip = g.getClipRect();
        g.setColor(fill);
        g.fillRect(0, 0, getWidth(), getHeight());
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Event& e : log) out.push_back(e.id);
        return out;
    }
    std::vector<Event> log;
    int updates = 0;
    Rectangle lastClip;
    Color fill = Color::gray;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    bool handles_;
};

// A window that records its own events and can refuse to handle them.
class ProbeFrame : public Frame {
public:
    explicit ProbeFrame(std::string title = "probe") : Frame(std::move(title)) {}
    bool handleEvent(Event& e) override {
        log.push_back(e);
        return true;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Event& e : log) out.push_back(e.id);
        return out;
    }
    std::vector<Event> log;
};

}  // namespace platform::testing
