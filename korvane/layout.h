#pragma once

// The proportional layout: every child gets a rectangle described by a short
// placement string of up to four edges (left, top, right, bottom), each a
// pixel offset, a percentage of the container's inner extent, or open.
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/component.h"
#include "platform/geometry.h"

namespace korvane {

// Where the layout's diagnostics go: one line each on std::cerr. The layout
// makes one report per pass over a container's children that writes each
// message once, so thousands of children sharing a fault give one line per
// pass, not one each; a placement asked on its own reports every problem.
class LayoutReport {
public:
    enum class Repeat { Once, EveryTime };
    explicit LayoutReport(Repeat mode = Repeat::Once) : repeat(mode) {}
    void write(std::string_view message);

private:
    Repeat repeat;
    std::vector<std::string_view> written;  // the layout's own literals
};

// One parsed placement string, optionally tied to the child it positions.
// It never changes after construction.
//
// A malformed placement string makes the constructor throw:
// std::out_of_range for more than four tokens, std::invalid_argument for a
// token that is neither "x" nor a decimal integer (with an optional final "%").
class CompPos {
public:
    static constexpr int IN_PIXELS = 1;
    static constexpr int IN_PERCENT = 2;
    static constexpr int FLEXIBLE = 3;

    // A placement without a component; it counts as 2 x 2 pixels.
    explicit CompPos(const std::string& place);
    // The component is not owned; it belongs to its container.
    CompPos(const std::string& place, platform::Component* comp);
    virtual ~CompPos() = default;

    platform::Component* getComponent() const { return theComp; }

    // The child's rectangle in the container's coordinates.
    platform::Rectangle getPosition(platform::Insets in, platform::Dimension containerSize) const;
    // The container size this placement needs for the child's minimum or
    // preferred size, insets included. Problems are reported on std::cerr.
    platform::Dimension getMin(platform::Insets in) const;
    platform::Dimension getPreferred(platform::Insets in) const;
    // The same, with problems going to a report shared by a whole pass.
    platform::Rectangle getPosition(platform::Insets in, platform::Dimension containerSize,
                                    LayoutReport& report) const;
    platform::Dimension getMin(platform::Insets in, LayoutReport& report) const;
    platform::Dimension getPreferred(platform::Insets in, LayoutReport& report) const;

    int typeAt(int edge) const { return typeLoc[edge]; }
    int valueAt(int edge) const { return valueLoc[edge]; }

protected:
    // Inner extent one axis needs so that a child of extent s fits.
    int getDimension(int s, int beginType, int beginValue, int endType, int endValue) const;
    int getDimension(int s, int beginType, int beginValue, int endType, int endValue, LayoutReport& report) const;
    // First and last pixel (both inclusive) the child covers on one axis of
    // inner extent a.
    std::array<int, 2> getBeginEnd(int a, int s, int beginType, int beginValue, int endType,
                                   int endValue) const;
    std::array<int, 2> getBeginEnd(int a, int s, int beginType, int beginValue, int endType, int endValue,
                                   LayoutReport& report) const;

private:
    platform::Dimension sizeFrom(platform::Dimension compSize) const;
    platform::Dimension neededSize(platform::Insets in, platform::Dimension s, LayoutReport& report) const;

    platform::Component* theComp = nullptr;  // not owned
    std::array<int, 4> valueLoc{0, 0, 0, 0};
    std::array<int, 4> typeLoc{IN_PIXELS, IN_PIXELS, FLEXIBLE, FLEXIBLE};
};

// Places each child by its placement string, in the order the children were
// added; a child added twice is placed by both entries, the later one winning.
class PortionLayout : public platform::LayoutManager {
public:
    PortionLayout() = default;

    // Throws as CompPos does; nothing is kept then.
    void addLayoutComponent(const std::string& name, platform::Component* comp) override;
    // Drops the first entry for comp, if any. Children are usually removed
    // last first (a container empties itself from the back), which costs
    // nothing to find when a child has one entry only.
    void removeLayoutComponent(platform::Component* comp) override;
    platform::Dimension preferredLayoutSize(platform::Container* parent) override;
    platform::Dimension minimumLayoutSize(platform::Container* parent) override;
    void layoutContainer(platform::Container* parent) override;

    const std::vector<CompPos>& entries() const { return positions; }

private:
    // The largest of the entries' sizes, each asked of its entry by size:
    // the body of preferredLayoutSize and minimumLayoutSize.
    platform::Dimension largestSize(platform::Container* parent,
                                    platform::Dimension (CompPos::*size)(platform::Insets, LayoutReport&) const);

    std::vector<CompPos> positions;
    // How many entries of positions each component has.
    std::unordered_map<platform::Component*, int> entryCount;
};

}  // namespace korvane
