#pragma once

// The keyboard focus manager of a window: Tab and Shift+Tab in tab order,
// the arrow keys to the nearest target on the screen, Escape to a chosen
// target, Enter to a default target, and the default-return marking of text
// buttons.
#include <memory>
#include <vector>

#include "korvane/events.h"
#include "platform/component.h"
#include "platform/image.h"

namespace korvane {

// The manager's record of one registered component.
class FocusTarget {
public:
    FocusTarget(Component* comp, int order);

    // The component, or null once it has been destroyed.
    Component* getTarget() const { return isGone() ? nullptr : theTarget; }
    int getOrder() const { return tabOrder; }
    void setOrder(int order) { tabOrder = order; }
    bool wantsReturn() const { return returnEater; }
    bool takesReturn() const { return returnTaker; }
    bool takesEscape() const { return escapeTaker; }
    void setWantsReturn(bool on) { returnEater = on; }
    void setTakesReturn(bool on) { returnTaker = on; }
    void setTakesEscape(bool on) { escapeTaker = on; }
    // Showing and, for a text button, active; for anything else, enabled.
    bool targetAlive() const;
    // The component was destroyed while still registered.
    bool isGone() const { return theTarget == nullptr || !alive || alive->target == nullptr; }

private:
    friend class FocusManage;

    int tabOrder;
    Component* theTarget;  // not owned
    bool returnEater;
    bool returnTaker = false;
    bool escapeTaker = false;
    std::shared_ptr<platform::ImageObserver::Link> alive;
    // What the manager registered with the component through this entry, so
    // that exactly that is undone when the entry goes.
    bool keyRegistered = false;
    int awakeRegistrations = 0;
};

// Owned by its window. Registers itself with its targets as focus, key and
// awake listener; removeTarget and the destructor undo that, so the manager
// may go before or after its targets.
class FocusManage : public xFocusListener, public xKeyListener, public AwakeListener {
public:
    static constexpr int ORDER_MIN = 1;
    static constexpr int ORDER_MAX = 2;
    static constexpr int DIR_UP = 1;
    static constexpr int DIR_DOWN = 2;
    static constexpr int DIR_RIGHT = 3;
    static constexpr int DIR_LEFT = 4;
    static constexpr int DIR_ORDER_UP = 5;
    static constexpr int DIR_ORDER_DOWN = 6;

    // containsAll: the window whose coordinates positions are measured in
    // (not owned; may be null, then positions run up to the root).
    explicit FocusManage(Component* containsAll);
    ~FocusManage() override;
    FocusManage(const FocusManage&) = delete;
    FocusManage& operator=(const FocusManage&) = delete;

    virtual void addTarget(Component* comp, int order);
    virtual void removeTarget(Component* comp);
    // The same as removeTarget for each component in turn, in one pass over
    // the list: a screen that drops thousands of targets at once must not
    // search the whole list for each.
    virtual void removeTargets(const std::vector<Component*>& comps);
    virtual int findTargetPos(Component* comp);
    virtual FocusTarget* findTarget(Component* comp);
    virtual FocusTarget* findDefReturn();
    virtual FocusTarget* findEscape();
    virtual void reorderTarget(Component* comp, int order);
    virtual void wantsReturn(Component* comp, bool on);
    virtual void takesReturn(Component* comp, bool on);
    virtual void takesEscape(Component* comp, bool on);
    virtual void setDefaultFocus();
    virtual void setFocus(Component* comp);

    void focusLost(Event& e) override;
    void focusGained(Event& e) override;

    virtual int moveOnScreen(int direction);
    virtual void setDefaultReturn();
    virtual void setNewFocus(int index, bool hasFocus);
    virtual int moveInOrder(int direction);
    virtual int getInOrder(int which);
    virtual void navigate(int direction);

    void keyPressed(Event& e) override;
    void keyReleased(Event& e) override;
    void keyTyped(Event& e) override;
    virtual bool isEscape(Event& e);
    virtual bool isDefReturn(Event& e);
    virtual bool isNavigation(Event& e);

    void compAwake(AwakeEvent& e) override;
    void compAsleep(AwakeEvent& e) override;

    // Index of the target that has the focus; -1 when none.
    int getCurrentFocus();
    int countTargets();
    // The entry at an index, or null.
    FocusTarget* getTargetAt(int index);

private:
    // The key of e presses the target found for it (Escape's or Enter's):
    // focus to it and its action, once per press. False when there is none.
    static bool pressFoundTarget(FocusTarget* t, const Event& e);
    // Entries whose component was destroyed are dropped, as removeTarget
    // would, but without touching the dead component.
    void forgetGone();
    void eraseAt(int index);
    // Drops, in one pass, the entries of destroyed components and those for
    // which drop(entry) says so, and corrects currentFocus as removeTarget does.
    template <class Drop>
    void eraseWhere(Drop&& drop);
    // Undoes what the manager did to a component it lets go.
    void release(FocusTarget& t);
    void unregister(FocusTarget& t);
    FocusTarget* current();
    int size() const { return int(focusItems.size()); }
    bool live(const FocusTarget& t) const { return t.tabOrder > 0 && t.targetAlive(); }

    int currentFocus = -1;
    Component* containsAll;  // not owned
    std::vector<std::unique_ptr<FocusTarget>> focusItems;
};

}  // namespace korvane
