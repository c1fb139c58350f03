#pragma once

// A group of toggling text buttons of which exactly one is picked once any
// is: picking one unpicks the others, and clicking the picked one again
// leaves it picked.
#include <memory>
#include <vector>

#include "korvane/events.h"
#include "platform/image.h"

namespace korvane {

class TextButton;

// A button counts as picked while its toggle state is above 0. The group
// does not own its members; it unregisters from those still there when it
// goes, and forgets members that are destroyed.
class ExclusivePick : public StateListener {
public:
    ExclusivePick() = default;
    ~ExclusivePick() override;
    ExclusivePick(const ExclusivePick&) = delete;
    ExclusivePick& operator=(const ExclusivePick&) = delete;

    virtual void addPick(TextButton* b);
    virtual void removePick(TextButton* b);
    void stateChange(StateEvent& e) override;
    // Position of the first picked member; -1 when none is picked.
    virtual int getSelectedIndex();
    // Unpicks every member but `keep`.
    virtual void clearSelection(TextButton* keep);

    int countPicks();
    // The member at a position, or null.
    TextButton* getPick(int index);

private:
    struct Member {
        TextButton* button;  // not owned
        std::shared_ptr<platform::ImageObserver::Link> alive;
        bool gone() const { return !alive || alive->target == nullptr; }
    };
    void forgetGone();

    std::vector<Member> thePicks;
};

}  // namespace korvane
