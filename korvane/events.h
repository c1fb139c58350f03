#pragma once

// The toolkit's own notifications: event kinds, listener and caster
// interfaces, and the snoop list that keeps a component's listeners.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/graphics.h"

namespace korvane {

using platform::Component;
using platform::Event;
using platform::Graphics;

// A component became active (able to act) or inactive.
class AwakeEvent : public Event {
public:
    static constexpr int AWAKE_FIRST = 1;
    static constexpr int AWAKE_AWAKE = 2;
    static constexpr int AWAKE_ASLEEP = 3;
    static constexpr int AWAKE_LAST = 4;
    AwakeEvent(Component* source, int id) : Event(source, id, source) {}
};

// A button moved to another toggle state.
class StateEvent : public Event {
public:
    static constexpr int STATE_FIRST = 1;
    static constexpr int STATE_CHANGE = 2;
    static constexpr int STATE_LAST = 3;
    StateEvent(Component* source, int id) : Event(source, id, source) {}
};

// A component has drawn itself into paintPort; listeners may draw over it.
class PaintEvent : public Event {
public:
    static constexpr int PAINT_FIRST = 1;
    static constexpr int PAINT_PAINT = 2;
    static constexpr int PAINT_LAST = 3;
    PaintEvent(Component* source, Graphics* g, int id) : Event(source, id, source), paintPort(g) {}
    Graphics* paintPort;  // not owned
};

// An immutable pair of an object and a number.
class ObjectAndID {
public:
    ObjectAndID(const void* object, int id) : theID(id), theObject(object) {}
    int getID() const { return theID; }
    const void* getObject() const { return theObject; }

private:
    int theID;
    const void* theObject;
};

// An immutable record of what a button depends on: a component and a kind.
class ButtonDependency {
public:
    ButtonDependency(Component* comp, int type) : theType(type), theObject(comp) {}
    int getType() const { return theType; }
    Component* getObject() const { return theObject; }

private:
    int theType;
    Component* theObject;  // not owned
};

// --- listeners ------------------------------------------------------------------

class xActionListener {
public:
    virtual ~xActionListener() = default;
    virtual void actionPerformed(Event& e) = 0;
};

class xFocusListener {
public:
    virtual ~xFocusListener() = default;
    virtual void focusGained(Event& e) = 0;
    virtual void focusLost(Event& e) = 0;
};

class xItemListener {
public:
    virtual ~xItemListener() = default;
    virtual void itemStateChanged(Event& e) = 0;
};

class xKeyListener {
public:
    virtual ~xKeyListener() = default;
    virtual void keyPressed(Event& e) = 0;
    virtual void keyReleased(Event& e) = 0;
    virtual void keyTyped(Event& e) = 0;
};

class xMouseListener {
public:
    virtual ~xMouseListener() = default;
    virtual void mouseClicked(Event& e) = 0;
    virtual void mouseEntered(Event& e) = 0;
    virtual void mouseExited(Event& e) = 0;
    virtual void mousePressed(Event& e) = 0;
    virtual void mouseReleased(Event& e) = 0;
};

class xTextListener {
public:
    virtual ~xTextListener() = default;
    virtual void textValueChanged(Event& e) = 0;
};

class StateListener {
public:
    virtual ~StateListener() = default;
    virtual void stateChange(StateEvent& e) = 0;
};

class AwakeListener {
public:
    virtual ~AwakeListener() = default;
    virtual void compAwake(AwakeEvent& e) = 0;
    virtual void compAsleep(AwakeEvent& e) = 0;
};

class PaintListener {
public:
    virtual ~PaintListener() = default;
    virtual void paintComp(PaintEvent& e) = 0;
};

// --- casters: where listeners register ----------------------------------------------
// Listeners are not owned; a listener must be removed before it is destroyed.

class xActionCaster {
public:
    virtual ~xActionCaster() = default;
    virtual void addxActionListener(xActionListener* l) = 0;
    virtual void removexActionListener(xActionListener* l) = 0;
};

class xFocusCaster {
public:
    virtual ~xFocusCaster() = default;
    virtual void addxFocusListener(xFocusListener* l) = 0;
    virtual void removexFocusListener(xFocusListener* l) = 0;
};

class xItemCaster {
public:
    virtual ~xItemCaster() = default;
    virtual void addxItemListener(xItemListener* l) = 0;
    virtual void removexItemListener(xItemListener* l) = 0;
};

class xKeyCaster {
public:
    virtual ~xKeyCaster() = default;
    virtual void addxKeyListener(xKeyListener* l) = 0;
    virtual void removexKeyListener(xKeyListener* l) = 0;
};

class xMouseCaster {
public:
    virtual ~xMouseCaster() = default;
    virtual void addxMouseListener(xMouseListener* l) = 0;
    virtual void removexMouseListener(xMouseListener* l) = 0;
};

class xTextCaster {
public:
    virtual ~xTextCaster() = default;
    virtual void addxTextListener(xTextListener* l) = 0;
    virtual void removexTextListener(xTextListener* l) = 0;
};

class StateCaster {
public:
    virtual ~StateCaster() = default;
    virtual void addStateListener(StateListener* l) = 0;
    virtual void removeStateListener(StateListener* l) = 0;
};

class AwakeCaster {
public:
    virtual ~AwakeCaster() = default;
    virtual void addAwakeListener(AwakeListener* l) = 0;
    virtual void removeAwakeListener(AwakeListener* l) = 0;
};

class PaintCaster {
public:
    virtual ~PaintCaster() = default;
    virtual void addPaintListener(PaintListener* l) = 0;
    virtual void removePaintListener(PaintListener* l) = 0;
};

// --- the snoop list ---------------------------------------------------------------

// The listeners of one kind, in registration order. Duplicates are allowed;
// removal takes out the first entry that is the very same object. A
// broadcast calls the listeners that were there when it began, in order.
//
// Listeners may add or remove listeners, or even destroy the component
// that owns the list, while a broadcast is under way: a removed entry is
// only blanked until the outermost broadcast ends, so it is never called
// afterwards, and a destroyed list stops the broadcast at once.
template <class Listener>
class SnoopList {
public:
    SnoopList() = default;
    SnoopList(const SnoopList&) = delete;
    SnoopList& operator=(const SnoopList&) = delete;
    ~SnoopList() {
        if (state_) state_->gone = true;
    }

    void add(Listener* l) {
        if (!state_) state_ = std::make_shared<State>();  // made on the first registration
        state_->entries.push_back(l);
    }

    void remove(Listener* l) {
        if (!state_) return;
        auto& entries = state_->entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] != nullptr && entries[i] == l) {
                if (state_->depth > 0) {
                    entries[i] = nullptr;
                    state_->holes = true;
                } else {
                    entries.erase(entries.begin() + std::ptrdiff_t(i));
                }
                return;
            }
        }
    }

    // Calls call(listener) for each listener in order.
    template <class Call>
    void broadcast(Call&& call) {
        if (!state_) return;
        std::shared_ptr<State> state = state_;  // outlives the list if a listener destroys it
        const std::size_t count = state->entries.size();
        ++state->depth;
        for (std::size_t i = 0; i < count && !state->gone; ++i) {
            if (Listener* l = state->entries[i]) call(l);
        }
        --state->depth;
        if (state->depth == 0 && state->holes && !state->gone) {
            std::erase(state->entries, nullptr);
            state->holes = false;
        }
    }

    // Whether a listener was ever added (the list exists).
    bool exists() const { return state_ != nullptr; }
    // The listeners now registered, in order.
    std::vector<Listener*> listeners() const {
        std::vector<Listener*> out;
        if (state_) {
            for (Listener* l : state_->entries) {
                if (l != nullptr) out.push_back(l);
            }
        }
        return out;
    }
    std::size_t size() const { return listeners().size(); }

private:
    struct State {
        std::vector<Listener*> entries;
        int depth = 0;
        bool holes = false;
        bool gone = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace korvane
