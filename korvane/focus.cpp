#include "korvane/focus.h"

#include <cstdint>
#include <unordered_map>

#include "korvane/inputfield.h"
#include "korvane/textbutton.h"
#include "platform/widgets.h"

namespace korvane {

namespace {

// Registration with a component that does not offer the caster, or whose
// caster fails, is simply skipped.
template <class Caster, class Call>
bool tryRegister(Component* comp, Call&& call) {
    auto* caster = dynamic_cast<Caster*>(comp);
    if (caster == nullptr) return false;
    try {
        call(caster);
        return true;
    } catch (...) {
        return false;
    }
}

struct Spot {
    std::int64_t x;
    std::int64_t y;
};

// Where the component sits in the coordinates of `top` (or of the root when
// `top` is not one of its ancestors). Wide integers, so that absurd
// coordinates cannot overflow the sums and scores below.
Spot positionIn(Component* comp, Component* top) {
    Spot p{0, 0};
    for (Component* c = comp; c != nullptr && c != top; c = c->getParent()) {
        p.x += c->location().x;
        p.y += c->location().y;
    }
    return p;
}

// The corner or edge of the component that faces the direction of travel.
Spot referencePoint(Component* comp, Component* top, int direction) {
    Spot p = positionIn(comp, top);
    if (direction == FocusManage::DIR_RIGHT) p.x += comp->getWidth();
    if (direction == FocusManage::DIR_DOWN) p.y += comp->getHeight();
    return p;
}

std::int64_t distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

// --- FocusTarget ---------------------------------------------------------------------

FocusTarget::FocusTarget(Component* comp, int order)
    : tabOrder(order),
      theTarget(comp),
      // A text input field leaves Enter to the window's default target.
      returnEater(dynamic_cast<InputField*>(comp) == nullptr),
      alive(comp != nullptr ? comp->link() : nullptr) {}

bool FocusTarget::targetAlive() const {
    Component* comp = getTarget();
    if (comp == nullptr || !comp->isShowing()) return false;
    if (auto* b = dynamic_cast<TextButton*>(comp)) return b->isActive();
    return comp->isEnabled();
}

// --- FocusManage ----------------------------------------------------------------------

FocusManage::FocusManage(Component* all) : containsAll(all) {}

FocusManage::~FocusManage() {
    for (auto& t : focusItems) {
        if (!t->isGone()) unregister(*t);
    }
}

void FocusManage::unregister(FocusTarget& t) {
    Component* comp = t.getTarget();
    if (comp == nullptr) return;
    tryRegister<xFocusCaster>(comp, [this](xFocusCaster* c) { c->removexFocusListener(this); });
    if (t.keyRegistered) {
        tryRegister<xKeyCaster>(comp, [this](xKeyCaster* c) { c->removexKeyListener(this); });
        t.keyRegistered = false;
    }
    for (; t.awakeRegistrations > 0; --t.awakeRegistrations) {
        tryRegister<AwakeCaster>(comp, [this](AwakeCaster* c) { c->removeAwakeListener(this); });
    }
}

template <class Drop>
void FocusManage::eraseWhere(Drop&& drop) {
    std::size_t kept = 0;
    int current = -1;
    for (std::size_t i = 0; i < focusItems.size(); ++i) {
        std::unique_ptr<FocusTarget>& t = focusItems[i];
        if (t->isGone() || drop(*t)) continue;
        if (int(i) == currentFocus) current = int(kept);
        if (kept != i) focusItems[kept] = std::move(t);
        ++kept;
    }
    if (kept == focusItems.size()) return;
    focusItems.resize(kept);
    currentFocus = current;
}

void FocusManage::forgetGone() {
    eraseWhere([](const FocusTarget&) { return false; });
}

void FocusManage::eraseAt(int index) {
    focusItems.erase(focusItems.begin() + index);
    if (currentFocus == index) {
        currentFocus = -1;
    } else if (currentFocus > index) {
        --currentFocus;
    }
}

FocusTarget* FocusManage::current() {
    if (currentFocus < 0 || currentFocus >= size()) return nullptr;
    return focusItems[std::size_t(currentFocus)].get();
}

int FocusManage::getCurrentFocus() {
    forgetGone();
    return currentFocus;
}

int FocusManage::countTargets() {
    forgetGone();
    return size();
}

FocusTarget* FocusManage::getTargetAt(int index) {
    forgetGone();
    if (index < 0 || index >= size()) return nullptr;
    return focusItems[std::size_t(index)].get();
}

void FocusManage::addTarget(Component* comp, int order) {
    if (comp == nullptr) return;
    // Appending moves no index, so entries of destroyed components can wait
    // for the next call that reads the list; sweeping them here would make
    // registering n targets cost n * n.
    focusItems.push_back(std::make_unique<FocusTarget>(comp, order));
    FocusTarget& t = *focusItems.back();
    tryRegister<xFocusCaster>(comp, [this](xFocusCaster* c) { c->addxFocusListener(this); });
    if (order > 0) {
        t.keyRegistered = tryRegister<xKeyCaster>(comp, [this](xKeyCaster* c) { c->addxKeyListener(this); });
    }
}

void FocusManage::release(FocusTarget& t) {
    Component* comp = t.getTarget();
    unregister(t);
    // Nobody would clear the default look of a button the manager lets go.
    if (auto* b = dynamic_cast<TextButton*>(comp); b != nullptr && t.takesReturn() && b->isDefReturn()) {
        b->setDefReturn(false);
    }
}

void FocusManage::removeTarget(Component* comp) {
    forgetGone();
    int pos = findTargetPos(comp);
    if (pos < 0) return;
    release(*focusItems[std::size_t(pos)]);
    eraseAt(pos);
}

void FocusManage::removeTargets(const std::vector<Component*>& comps) {
    // Removing one at a time takes each component's first entry still
    // listed, so a component named k times loses its first k entries.
    std::unordered_map<Component*, int> pending;
    pending.reserve(comps.size());
    for (Component* comp : comps) {
        if (comp != nullptr) ++pending[comp];
    }
    if (pending.empty()) return;
    eraseWhere([&](FocusTarget& t) {
        auto it = pending.find(t.getTarget());
        if (it == pending.end() || it->second == 0) return false;
        --it->second;
        release(t);
        return true;
    });
}

int FocusManage::findTargetPos(Component* comp) {
    if (comp == nullptr) return -1;
    forgetGone();
    for (int i = 0; i < size(); ++i) {
        if (focusItems[std::size_t(i)]->getTarget() == comp) return i;
    }
    return -1;
}

FocusTarget* FocusManage::findTarget(Component* comp) {
    const int pos = findTargetPos(comp);
    return pos < 0 ? nullptr : focusItems[std::size_t(pos)].get();
}

FocusTarget* FocusManage::findDefReturn() {
    forgetGone();
    FocusTarget* best = nullptr;
    for (auto& t : focusItems) {
        if (t->takesReturn() && t->targetAlive() && (best == nullptr || t->getOrder() < best->getOrder())) {
            best = t.get();
        }
    }
    return best;
}

FocusTarget* FocusManage::findEscape() {
    forgetGone();
    FocusTarget* best = nullptr;
    for (auto& t : focusItems) {
        if (t->takesEscape() && t->targetAlive() && (best == nullptr || t->getOrder() < best->getOrder())) {
            best = t.get();
        }
    }
    return best;
}

void FocusManage::reorderTarget(Component* comp, int order) {
    if (FocusTarget* t = findTarget(comp)) t->setOrder(order);
}

void FocusManage::wantsReturn(Component* comp, bool on) {
    if (FocusTarget* t = findTarget(comp)) t->setWantsReturn(on);
}

void FocusManage::takesReturn(Component* comp, bool on) {
    FocusTarget* t = findTarget(comp);
    if (t == nullptr) return;
    const bool was = t->takesReturn();
    t->setTakesReturn(on);
    auto* b = dynamic_cast<TextButton*>(comp);
    if (b == nullptr) return;
    if (on) {
        if (tryRegister<AwakeCaster>(b, [this](AwakeCaster* c) { c->addAwakeListener(this); })) {
            ++t->awakeRegistrations;
        }
    } else {
        tryRegister<AwakeCaster>(b, [this](AwakeCaster* c) { c->removeAwakeListener(this); });
        if (t->awakeRegistrations > 0) --t->awakeRegistrations;
        // Its default look would otherwise outlive the role.
        if (was && b->isDefReturn()) b->setDefReturn(false);
    }
}

void FocusManage::takesEscape(Component* comp, bool on) {
    if (FocusTarget* t = findTarget(comp)) t->setTakesEscape(on);
}

void FocusManage::setDefaultFocus() { setNewFocus(getInOrder(ORDER_MIN), false); }

void FocusManage::setFocus(Component* comp) {
    int pos = findTargetPos(comp);
    if (pos >= 0 && focusItems[std::size_t(pos)]->targetAlive()) setNewFocus(pos, false);
}

void FocusManage::focusLost(Event&) {}

void FocusManage::focusGained(Event& e) {
    int pos = findTargetPos(e.target);
    if (pos >= 0 && live(*focusItems[std::size_t(pos)])) {
        setNewFocus(pos, true);
        return;
    }
    // The focus never rests on an order-0, hidden or inactive target.
    FocusTarget* cur = current();
    if (cur != nullptr && cur->targetAlive()) {
        cur->getTarget()->requestFocus();
    } else {
        setDefaultFocus();
    }
}

void FocusManage::setNewFocus(int index, bool hasFocus) {
    forgetGone();
    if (index < -1 || index >= size()) index = -1;
    currentFocus = index;
    if (index > -1 && !hasFocus) focusItems[std::size_t(index)]->getTarget()->requestFocus();
    setDefaultReturn();
}

void FocusManage::setDefaultReturn() {
    forgetGone();
    FocusTarget* cur = current();
    const bool enterUsed = cur == nullptr || cur->wantsReturn();
    bool marked = false;
    for (auto& t : focusItems) {
        if (!t->takesReturn()) continue;
        auto* b = dynamic_cast<TextButton*>(t->getTarget());
        if (b == nullptr) continue;
        if (!enterUsed && !marked && t->targetAlive()) {
            marked = true;
            if (!b->isDefReturn()) b->setDefReturn(true);
        } else if (b->isDefReturn()) {
            b->setDefReturn(false);
        }
    }
}

int FocusManage::getInOrder(int which) {
    forgetGone();
    int found = -1;
    for (int i = 0; i < size(); ++i) {
        const FocusTarget& t = *focusItems[std::size_t(i)];
        if (!live(t)) continue;
        if (found < 0) {
            found = i;
            continue;
        }
        const int best = focusItems[std::size_t(found)]->getOrder();
        if (which == ORDER_MIN ? t.getOrder() < best : t.getOrder() > best) found = i;
    }
    return found;
}

int FocusManage::moveInOrder(int direction) {
    forgetGone();
    const bool down = direction == DIR_ORDER_DOWN;
    FocusTarget* cur = current();
    const std::int64_t reference = cur != nullptr ? cur->getOrder() : (down ? 0 : 50000);
    int found = -1;
    std::int64_t bestDistance = 0;
    for (int i = 0; i < size(); ++i) {
        const FocusTarget& t = *focusItems[std::size_t(i)];
        if (!live(t)) continue;
        const std::int64_t d = down ? t.getOrder() - reference : reference - t.getOrder();
        if (d > 0 && (found < 0 || d < bestDistance)) {
            found = i;
            bestDistance = d;
        }
    }
    if (found < 0) {
        // Wrap round, but a lone live target does not move to itself.
        int wrap = getInOrder(down ? ORDER_MIN : ORDER_MAX);
        if (wrap != -1 && wrap != currentFocus) found = wrap;
    }
    return found;
}

int FocusManage::moveOnScreen(int direction) {
    if (direction < DIR_UP || direction > DIR_LEFT) return -1;
    forgetGone();
    FocusTarget* cur = current();
    Spot p{0, 0};
    std::int64_t refOrder = 0;
    if (cur != nullptr) {
        p = referencePoint(cur->getTarget(), containsAll, direction);
        refOrder = cur->getOrder();
    } else {
        switch (direction) {
            case DIR_RIGHT: p = {-1, 0}; break;
            case DIR_LEFT: p = {50000, 0}; break;
            case DIR_DOWN: p = {0, -1}; break;
            default: p = {0, 50000}; break;
        }
    }

    int found = -1;
    std::int64_t bestScore = 0;
    std::int64_t bestCloseness = 0;
    for (int i = 0; i < size(); ++i) {
        const FocusTarget& t = *focusItems[std::size_t(i)];
        if (!live(t)) continue;
        const Spot q = referencePoint(t.getTarget(), containsAll, direction);
        bool ahead = false;
        std::int64_t score = 0;
        switch (direction) {
            case DIR_RIGHT: ahead = q.x > p.x; break;
            case DIR_LEFT: ahead = q.x < p.x; break;
            case DIR_DOWN: ahead = q.y > p.y; break;
            default: ahead = q.y < p.y; break;
        }
        if (!ahead) continue;
        // Along the way counts once, across it five times.
        if (direction == DIR_RIGHT || direction == DIR_LEFT) {
            score = distance(q.x, p.x) + 5 * distance(q.y, p.y);
        } else {
            score = distance(q.y, p.y) + 5 * distance(q.x, p.x);
        }
        if (score <= 0) continue;
        const std::int64_t closeness = distance(t.getOrder(), refOrder);
        if (found < 0 || score < bestScore || (score == bestScore && closeness < bestCloseness)) {
            found = i;
            bestScore = score;
            bestCloseness = closeness;
        }
    }
    return found;
}

void FocusManage::navigate(int direction) {
    const int index =
        direction == DIR_ORDER_UP || direction == DIR_ORDER_DOWN ? moveInOrder(direction) : moveOnScreen(direction);
    if (index > -1) setNewFocus(index, false);
}

// --- keys ----------------------------------------------------------------------------

void FocusManage::keyPressed(Event& e) {
    if (!isEscape(e) && !isDefReturn(e)) isNavigation(e);
}

void FocusManage::keyReleased(Event&) {}

void FocusManage::keyTyped(Event&) {}

bool FocusManage::isEscape(Event& e) {
    if (e.key != Event::ESCAPE) return false;
    return pressFoundTarget(findEscape(), e);
}

bool FocusManage::isDefReturn(Event& e) {
    if (e.key != Event::ENTER || e.metaDown()) return false;
    // Enter from a component the manager does not know is left to it.
    FocusTarget* source = findTarget(e.target);
    if (source == nullptr || source->wantsReturn()) return false;
    return pressFoundTarget(findDefReturn(), e);
}

bool FocusManage::pressFoundTarget(FocusTarget* t, const Event& e) {
    if (t == nullptr) return false;
    // A held key acts once per press, not once per repeat.
    if (e.repeat) return true;
    Component* comp = t->getTarget();
    comp->requestFocus();
    // The action may remove targets; nothing of the list is used after it.
    if (auto* b = dynamic_cast<TextButton*>(comp)) b->doAction();
    return true;
}

bool FocusManage::isNavigation(Event& e) {
    if (e.metaDown()) return false;
    Component* source = e.target;
    bool isButton = false, isField = false, isList = false;
    if (dynamic_cast<platform::Button*>(source) != nullptr || dynamic_cast<TextButton*>(source) != nullptr) {
        isButton = true;
    } else if (dynamic_cast<platform::TextField*>(source) != nullptr || dynamic_cast<InputField*>(source) != nullptr) {
        isField = true;
    } else if (dynamic_cast<platform::List*>(source) != nullptr) {
        isList = true;
    }

    const bool shift = e.shiftDown();
    const bool control = e.controlDown();
    int move;
    switch (e.key) {
        case Event::TAB:
            move = shift ? DIR_ORDER_UP : DIR_ORDER_DOWN;
            break;
        case Event::ENTER: {
            if (isButton || isList) return false;
            FocusTarget* entry = findTarget(source);
            if (entry == nullptr || entry->wantsReturn()) return false;
            move = shift ? DIR_ORDER_UP : DIR_ORDER_DOWN;
            break;
        }
        case Event::UP:
            if (isList && !control) return false;
            move = shift ? DIR_DOWN : DIR_UP;
            break;
        case Event::DOWN:
            if (isList && !control) return false;
            move = shift ? DIR_UP : DIR_DOWN;
            break;
        case Event::LEFT:
            if (isField && !control) return false;
            move = shift ? DIR_RIGHT : DIR_LEFT;
            break;
        case Event::RIGHT:
            if (isField && !control) return false;
            move = shift ? DIR_LEFT : DIR_RIGHT;
            break;
        default:
            return false;
    }
    navigate(move);
    return true;
}

void FocusManage::compAwake(AwakeEvent& e) {
    FocusTarget* t = findTarget(e.target);
    if (t != nullptr && t->takesReturn()) setDefaultReturn();
}

void FocusManage::compAsleep(AwakeEvent& e) {
    FocusTarget* t = findTarget(e.target);
    if (t != nullptr && t->takesReturn()) setDefaultReturn();
}

}  // namespace korvane
