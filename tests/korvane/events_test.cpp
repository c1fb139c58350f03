/*
 * Checks the order in which a listener list calls its listeners, what happens when the list is
 * changed or destroyed in the middle of a broadcast, and which sender a toolkit event reports. The
 * list tests register listeners that append their names to a log owned by the test, send an action
 * event through fire, and compare the log with the expected sequence. A listener's onCall hook
 * runs inside the broadcast, which is how the list gets changed under its own loop.
 */
#include "korvane/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Records its calls by name into a shared log.
struct Named : xActionListener {
    std::string name;
    std::vector<std::string>* log;
    // Runs after the name is logged, so a listener that changes the list still appears in the log
    // for that call. Left empty, it does nothing.
    std::function<void()> onCall;
    Named(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void actionPerformed(Event&) override {
        log->push_back(name);
        if (onCall) onCall();
    }
};

void fire(SnoopList<xActionListener>& list) {
    list.broadcast([](xActionListener* l) {
        // Each listener gets an event of its own, so nothing one of them writes into it can reach
        // the next.
        Event e(nullptr, Event::ACTION_EVENT, nullptr);
        l->actionPerformed(e);
    });
}

TEST(SnoopList, OrderDuplicatesAndRemovalByIdentity) {
    std::vector<std::string> log;
    Named a("a", &log), b("b", &log), stranger("x", &log);
    SnoopList<xActionListener> list;
    EXPECT_FALSE(list.exists());
    list.remove(&a);  // nothing registered yet: nothing happens
    fire(list);
    EXPECT_TRUE(log.empty());

    list.add(&a);
    list.add(&b);
    list.add(&a);
    fire(list);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));

    log.clear();
    list.remove(&a);         // only the first registration goes
    list.remove(&stranger);  // never added: no change
    fire(list);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));

    list.remove(&b);
    list.remove(&a);
    EXPECT_TRUE(list.exists()) << "an emptied list stays in place";
    EXPECT_EQ(list.size(), 0u);
}

TEST(SnoopList, ChangesDuringABroadcastAreSafe) {
    struct Case {
        std::string what;
        std::function<void(SnoopList<xActionListener>&, Named&, Named&, Named&)> during;  // run in b's call
        std::vector<std::string> first, second;
    };
    const std::vector<Case> cases = {
        {"b removes itself", [](auto& l, auto&, auto& b, auto&) { l.remove(&b); }, {"a", "b", "c"}, {"a", "c"}},
        {"b removes a later listener", [](auto& l, auto&, auto&, auto& c) { l.remove(&c); }, {"a", "b"}, {"a", "b"}},
        {"b removes an earlier one", [](auto& l, auto& a, auto&, auto&) { l.remove(&a); }, {"a", "b", "c"}, {"b", "c"}},
        {"b adds a listener: heard from the next broadcast on",
         [](auto& l, auto& a, auto&, auto&) { l.add(&a); }, {"a", "b", "c"}, {"a", "b", "c", "a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        Named a("a", &log), b("b", &log), cc("c", &log);
        SnoopList<xActionListener> list;
        list.add(&a);
        list.add(&b);
        list.add(&cc);
        // The hook changes the list in the first broadcast alone, so the second log shows the
        // lasting effect of a single change.
        bool once = true;
        b.onCall = [&] {
            if (once) c.during(list, a, b, cc);
            once = false;
        };
        fire(list);
        EXPECT_EQ(log, c.first) << c.what;
        log.clear();
        fire(list);
        EXPECT_EQ(log, c.second) << c.what;
    }
}

TEST(SnoopList, ListDestroyedByItsOwnListenerStopsTheBroadcast) {
    std::vector<std::string> log;
    auto list = std::make_unique<SnoopList<xActionListener>>();
    Named a("a", &log), b("b", &log);
    // Frees the list while its broadcast is still on the stack. The broadcast has to notice this
    // before it goes on to b.
    a.onCall = [&] { list.reset(); };
    list->add(&a);
    list->add(&b);
    fire(*list);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST(ToolkitEvents, SenderIsTargetAndArgument) {
    platform::Canvas source;
    AwakeEvent awake(&source, AwakeEvent::AWAKE_AWAKE);
    StateEvent state(&source, StateEvent::STATE_CHANGE);
    PaintEvent paint(&source, nullptr, PaintEvent::PAINT_PAINT);
    for (const Event* e : {static_cast<const Event*>(&awake), static_cast<const Event*>(&state),
                           static_cast<const Event*>(&paint)}) {
        EXPECT_EQ(e->target, &source);
        EXPECT_EQ(e->arg, &source);
    }
    // The three ids are equal, so an id tells events apart only within one event class.
    EXPECT_EQ(awake.id, 2);
    EXPECT_EQ(state.id, 2);
    EXPECT_EQ(paint.id, 2);
}

}  // namespace
}  // namespace korvane
