#include "korvane/pick.h"

#include <algorithm>

#include "korvane/textbutton.h"

namespace korvane {

ExclusivePick::~ExclusivePick() {
    for (const Member& m : thePicks) {
        if (!m.gone()) m.button->removeStateListener(this);
    }
}

void ExclusivePick::forgetGone() {
    std::erase_if(thePicks, [](const Member& m) { return m.gone(); });
}

void ExclusivePick::addPick(TextButton* b) {
    if (b == nullptr) return;
    forgetGone();
    thePicks.push_back(Member{b, b->link()});
    if (b->getState() > 0) clearSelection(b);
    b->addStateListener(this);
}

void ExclusivePick::removePick(TextButton* b) {
    if (b == nullptr) return;
    forgetGone();
    auto it = std::find_if(thePicks.begin(), thePicks.end(), [b](const Member& m) { return m.button == b; });
    if (it != thePicks.end()) thePicks.erase(it);
    b->removeStateListener(this);
}

void ExclusivePick::stateChange(StateEvent& e) {
    auto* b = dynamic_cast<TextButton*>(e.target);
    if (b == nullptr) return;
    if (b->getState() > 0) {
        clearSelection(b);
    } else if (getSelectedIndex() == -1) {
        // The last picked button cannot be unpicked by a click.
        b->setState(1);
    }
}

int ExclusivePick::getSelectedIndex() {
    forgetGone();
    for (std::size_t i = 0; i < thePicks.size(); ++i) {
        if (thePicks[i].button->getState() > 0) return int(i);
    }
    return -1;
}

void ExclusivePick::clearSelection(TextButton* keep) {
    forgetGone();
    // By index, with a fresh look at the list each time: the members'
    // other state listeners may change the group while we go.
    for (std::size_t i = 0; i < thePicks.size(); ++i) {
        const Member& m = thePicks[i];
        if (m.gone() || m.button == keep || m.button->getState() <= 0) continue;
        m.button->setState(0);
    }
}

int ExclusivePick::countPicks() {
    forgetGone();
    return int(thePicks.size());
}

TextButton* ExclusivePick::getPick(int index) {
    forgetGone();
    if (index < 0 || index >= int(thePicks.size())) return nullptr;
    return thePicks[std::size_t(index)].button;
}

}  // namespace korvane
