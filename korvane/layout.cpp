#include "korvane/layout.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace korvane {

using platform::Component;
using platform::Container;
using platform::Dimension;
using platform::Insets;
using platform::Rectangle;

namespace {

// Placement values come from outside (content files, screens), so the
// arithmetic wraps like 32-bit machine integers instead of overflowing.
int wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
// The operands are widened before the operation, so INT_MAX + 1 is computed exactly and then wraps
// to INT_MIN.
int add(int a, int b) { return wrap(std::int64_t{a} + b); }
int sub(int a, int b) { return wrap(std::int64_t{a} - b); }
int mul(int a, int b) { return wrap(std::int64_t{a} * b); }
// Truncating division; done in 64 bits so that INT_MIN / -1 wraps too.
int quot(int a, int b) { return wrap(std::int64_t{a} / b); }
// A percentage of an extent, multiplication first.
int percentOf(int value, int extent) { return mul(value, extent) / 100; }

// The kind of one edge as the geometry tables tell them apart.
enum class Kind { PixelsFromNear, PixelsFromFar, Percent, Open, Other };

// The sign is part of the kind: pixel 0 counts from the near edge, and a percentage still negative
// after parsing, such as -150% stored as -50, becomes Other and is reported as unhandled.
Kind kindOf(int type, int value) {
    switch (type) {
        case CompPos::IN_PIXELS: return value >= 0 ? Kind::PixelsFromNear : Kind::PixelsFromFar;
        case CompPos::IN_PERCENT: return value >= 0 ? Kind::Percent : Kind::Other;
        case CompPos::FLEXIBLE: return Kind::Open;
        default: return Kind::Other;
    }
}

// An optional minus sign and one or more digits that fit in 32 bits.
int parseDecimal(const std::string& text, const std::string& token) {
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Catches a lone minus sign, and the empty text left when the whole token is "%".
    if (i == text.size()) throw std::invalid_argument("bad number in placement: \"" + token + "\"");
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') throw std::invalid_argument("bad number in placement: \"" + token + "\"");
        v = v * 10 + (c - '0');
        // Checked at each digit so that v cannot overflow 64 bits however long the token is. The
        // extra 1 lets 2147483648 through, which is valid only after a minus sign; the check after
        // the loop refuses it without one.
        if (v > std::int64_t{INT32_MAX} + 1) throw std::invalid_argument("number too large in placement: \"" + token + "\"");
    }
    if (text[0] == '-') v = -v;
    if (v > INT32_MAX) throw std::invalid_argument("number too large in placement: \"" + token + "\"");
    return static_cast<int>(v);
}

}  // namespace

// The list holds views, not copies, so in Once mode a message must outlive the report. The string
// literals passed in this code do.
void LayoutReport::write(std::string_view message) {
    if (repeat == Repeat::Once) {
        if (std::find(written.begin(), written.end(), message) != written.end()) return;
        written.push_back(message);
    }
    std::cerr << message << '\n';
}

CompPos::CompPos(const std::string& place) : CompPos(place, nullptr) {}

// Edges the string leaves out keep their defaults, pixel 0 for left and top and open for right and
// bottom. So "10 20" puts the child at (10, 20) with its own size, and an empty string puts it at
// the origin.
CompPos::CompPos(const std::string& place, Component* comp) : theComp(comp) {
    std::string tokens[4];
    int count = 0;
    // The added space closes the last token, so the loop needs no separate step after it.
    std::string padded = place + ' ';
    std::size_t start = 0;
    for (std::size_t i = 0; i < padded.size(); ++i) {
        if (padded[i] != ' ') continue;
        // Runs of spaces yield no token, which also guarantees that t.back() below has a character
        // to read. Only the space separates; a tab stays in its token and makes it a bad number.
        if (i > start) {
            if (count == 4) throw std::out_of_range("more than four edges in placement: \"" + place + "\"");
            tokens[count++] = padded.substr(start, i - start);
        }
        start = i + 1;
    }
    for (int k = 0; k < count; ++k) {
        const std::string& t = tokens[k];
        if (t == "x" || t == "X") {
            typeLoc[k] = FLEXIBLE;
        } else if (t.back() == '%') {
            typeLoc[k] = IN_PERCENT;
            int v = parseDecimal(t.substr(0, t.size() - 1), t);
            // Counting back from the far edge: -25% is 75%.
            valueLoc[k] = v < 0 ? v + 100 : v;
        } else {
            typeLoc[k] = IN_PIXELS;
            valueLoc[k] = parseDecimal(t, t);
        }
    }
}

std::array<int, 2> CompPos::getBeginEnd(int a, int s, int beginType, int b, int endType, int e) const {
    LayoutReport report(LayoutReport::Repeat::EveryTime);
    return getBeginEnd(a, s, beginType, b, endType, e, report);
}

// The end is worked out first because an open begin is measured back from it. With a = 200 and s =
// 50, an open begin and an end of -10 give last = 200 - 10 - 1 = 189 and first = 189 - 50 + 1 =
// 140. When both edges are fixed, s plays no part, and the pair is returned as computed, without
// being ordered or clamped to the extent.
std::array<int, 2> CompPos::getBeginEnd(int a, int s, int beginType, int b, int endType, int e,
                                        LayoutReport& report) const {
    Kind bk = kindOf(beginType, b);
    Kind ek = kindOf(endType, e);
    if (bk == Kind::Other || ek == Kind::Other) {
        report.write("PortionLayout: Unhandled case.");
        // Both pixels are inclusive, so getPosition turns this pair into an extent of 1, not 0.
        return {0, 0};
    }
    // A pixel end is the last pixel covered; a percentage end is the first
    // pixel not covered, so neighbours sharing a percentage neither overlap
    // nor leave a gap.
    int last = 0;
    switch (ek) {
        case Kind::PixelsFromNear: last = e; break;
        case Kind::PixelsFromFar: last = sub(add(a, e), 1); break;
        case Kind::Percent: last = sub(percentOf(e, a), 1); break;
        default: break;
    }
    int first = 0;
    switch (bk) {
        case Kind::PixelsFromNear: first = b; break;
        case Kind::PixelsFromFar: first = sub(add(a, b), 1); break;
        case Kind::Percent: first = percentOf(b, a); break;
        case Kind::Open: first = ek == Kind::Open ? 0 : add(sub(last, s), 1); break;
        default: break;
    }
    // An open end could not be set in the first switch, since it depends on first. With both edges
    // open the child covers 0 to s - 1.
    if (ek == Kind::Open) last = sub(add(first, s), 1);
    return {first, last};
}

int CompPos::getDimension(int s, int beginType, int b, int endType, int e) const {
    LayoutReport report(LayoutReport::Repeat::EveryTime);
    return getDimension(s, beginType, b, endType, e, report);
}

// Each row solves the getBeginEnd formulas for the extent. From 25% to 50%, a child of 50 has a
// quarter of the extent, so 50 * 100 / (50 - 25) = 200, and getBeginEnd then gives pixels 50 to
// 99. The order of kinds matters only for the last two far-begin rows, where the near end must be
// tested before the general case.
int CompPos::getDimension(int s, int beginType, int b, int endType, int e, LayoutReport& report) const {
    Kind bk = kindOf(beginType, b);
    Kind ek = kindOf(endType, e);
    // A failed division writes its row's message and needs nothing.
    auto divide = [&report](int num, int den, const char* message) {
        // The divisor is zero for a begin of 100% with an open or far end, for an end of 0%, and
        // for two equal percentages. The 0 returned passes the final check, so one fault writes
        // one message.
        if (den == 0) {
            report.write(message);
            return 0;
        }
        return quot(num, den);
    };
    int need = 0;
    if (bk == Kind::PixelsFromNear && ek == Kind::Open) {
        need = add(b, s);
    } else if (bk == Kind::PixelsFromNear && ek == Kind::PixelsFromNear) {
        need = e;
    } else if (bk == Kind::PixelsFromNear && ek == Kind::PixelsFromFar) {
        // e is negative here, so subtracting it adds the far margin: 10 + 50 - (-20) = 80.
        need = sub(add(b, s), e);
    } else if (bk == Kind::PixelsFromNear && ek == Kind::Percent) {
        need = divide(mul(add(b, s), 100), e, "PortionLayout: P(+)/%(+): Bad placement parameters.");
    } else if (bk == Kind::Percent && ek == Kind::Open) {
        need = divide(mul(s, 100), sub(100, b), "PortionLayout: %(+)/F: Bad placement parameters.");
    } else if (bk == Kind::Percent && ek == Kind::PixelsFromNear) {
        need = e;
    } else if (bk == Kind::Percent && ek == Kind::PixelsFromFar) {
        need = divide(mul(sub(s, e), 100), sub(100, b), "PortionLayout: %(+)/P(-): Bad placement parameters.");
    } else if (bk == Kind::Percent && ek == Kind::Percent) {
        need = divide(mul(s, 100), sub(e, b), "PortionLayout: %(+)/%(+): Bad placement parameters.");
    } else if (bk == Kind::PixelsFromFar && ek == Kind::PixelsFromNear) {
        need = std::max(sub(0, b), e);
    } else if (bk == Kind::PixelsFromFar && ek != Kind::Other) {
        // The child's size is not used in this row. Negating INT_MIN wraps back to INT_MIN, which
        // the negative check below turns into 0.
        need = sub(0, b);
    } else if (bk == Kind::Open && ek == Kind::Open) {
        need = s;
    } else if (bk == Kind::Open && ek == Kind::PixelsFromNear) {
        need = e;
    } else if (bk == Kind::Open && ek == Kind::PixelsFromFar) {
        need = sub(s, e);
    } else if (bk == Kind::Open && ek == Kind::Percent) {
        need = divide(mul(s, 100), e, "PortionLayout: F/%(+): Bad placement parameters.");
    } else {
        report.write("PortionLayout: Unhandled case.");
        need = 0;
    }
    // Reached when the edges are crossed, as in 50% to 25% with s = 50, where 5000 / -25 = -200,
    // or when large values wrap below zero.
    if (need < 0) {
        report.write("PortionLayout: Bad math.");
        need = 0;
    }
    return need;
}

Dimension CompPos::sizeFrom(Dimension compSize) const { return theComp ? compSize : Dimension{2, 2}; }

Rectangle CompPos::getPosition(Insets in, Dimension containerSize) const {
    LayoutReport report(LayoutReport::Repeat::EveryTime);
    return getPosition(in, containerSize, report);
}

// Edges are resolved inside the insets and then shifted by them. With a width of 220 and insets of
// 10 on both sides, 25% to 50% covers inner pixels 50 to 99, so x = 60 and the width is 99 - 50 +
// 1 = 50.
Rectangle CompPos::getPosition(Insets in, Dimension containerSize, LayoutReport& report) const {
    // Placement asks for the preferred size even when the container is smaller than that requires;
    // the minimum size is not consulted here.
    Dimension s = sizeFrom(theComp ? theComp->getPreferredSize() : Dimension{});
    int aw = sub(sub(containerSize.width, in.left), in.right);
    int ah = sub(sub(containerSize.height, in.top), in.bottom);
    auto h = getBeginEnd(aw, s.width, typeLoc[0], valueLoc[0], typeLoc[2], valueLoc[2], report);
    auto v = getBeginEnd(ah, s.height, typeLoc[1], valueLoc[1], typeLoc[3], valueLoc[3], report);
    return {add(in.left, h[0]), add(in.top, v[0]), add(sub(h[1], h[0]), 1), add(sub(v[1], v[0]), 1)};
}

// Shared by getMin and getPreferred, which differ only in the child size they pass. The insets are
// added last because percentages apply to the inner extent alone.
Dimension CompPos::neededSize(Insets in, Dimension s, LayoutReport& report) const {
    int w = getDimension(s.width, typeLoc[0], valueLoc[0], typeLoc[2], valueLoc[2], report);
    int h = getDimension(s.height, typeLoc[1], valueLoc[1], typeLoc[3], valueLoc[3], report);
    return {add(add(w, in.left), in.right), add(add(h, in.top), in.bottom)};
}

Dimension CompPos::getMin(Insets in) const {
    LayoutReport report(LayoutReport::Repeat::EveryTime);
    return getMin(in, report);
}

Dimension CompPos::getMin(Insets in, LayoutReport& report) const {
    return neededSize(in, sizeFrom(theComp ? theComp->getMinimumSize() : Dimension{}), report);
}

Dimension CompPos::getPreferred(Insets in) const {
    LayoutReport report(LayoutReport::Repeat::EveryTime);
    return getPreferred(in, report);
}

Dimension CompPos::getPreferred(Insets in, LayoutReport& report) const {
    return neededSize(in, sizeFrom(theComp ? theComp->getPreferredSize() : Dimension{}), report);
}

void PortionLayout::addLayoutComponent(const std::string& name, Component* comp) {
    // Parse before touching the list, so a refused placement keeps nothing.
    CompPos pos(name, comp);
    positions.push_back(pos);
    // A component seen for the first time starts from 0. The count must match the entries in
    // positions, because removal picks its search direction by it.
    ++entryCount[comp];
}

void PortionLayout::removeLayoutComponent(Component* comp) {
    auto count = entryCount.find(comp);
    if (count == entryCount.end()) return;
    auto matches = [comp](const CompPos& p) { return p.getComponent() == comp; };
    auto first = positions.end();
    if (count->second == 1) {
        // Its only entry is also its first; children mostly leave last
        // first, so it is found at once from the end.
        auto last = std::find_if(positions.rbegin(), positions.rend(), matches);
        // base() points one past the element the reverse search found, hence the step back.
        if (last != positions.rend()) first = std::prev(last.base());
    } else {
        // With several entries the search must run from the front, since a backward one would find
        // the latest instead of the first.
        first = std::find_if(positions.begin(), positions.end(), matches);
    }
    if (first == positions.end()) return;
    // erase keeps the remaining entries in order, which decides who wins when a child has two.
    positions.erase(first);
    if (--count->second == 0) entryCount.erase(count);
}

Dimension PortionLayout::largestSize(Container* parent, Dimension (CompPos::*size)(Insets, LayoutReport&) const) {
    Insets in = parent->insets();
    Dimension d{0, 0};
    LayoutReport report;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        Dimension p = (positions[i].*size)(in, report);
        d.width = std::max(d.width, p.width);
        d.height = std::max(d.height, p.height);
    }
    return d;
}

Dimension PortionLayout::preferredLayoutSize(Container* parent) { return largestSize(parent, &CompPos::getPreferred); }

Dimension PortionLayout::minimumLayoutSize(Container* parent) { return largestSize(parent, &CompPos::getMin); }

void PortionLayout::layoutContainer(Container* parent) {
    Dimension size = parent->size();
    Insets in = parent->insets();
    LayoutReport report;
    // By index and against the current length, in case a child's reshape
    // leads back into this layout.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // The pointer and the rectangle are copies, so nothing refers into positions while reshape
        // runs and may change the list.
        Component* comp = positions[i].getComponent();
        if (comp == nullptr) continue;  // an entry made without a child has nothing to move
        Rectangle r = positions[i].getPosition(in, size, report);
        comp->reshape(r.x, r.y, r.width, r.height);
    }
}

}  // namespace korvane
