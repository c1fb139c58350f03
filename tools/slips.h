#pragma once

#include <string_view>
#include <utility>

namespace slips {

// Whether two names differ by one slip of the keyboard: one character
// changed, added, left out, or two neighbours swapped. The tools that point
// at a name a teacher probably meant share it, so that they agree.
inline bool oneSlipApart(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    if (i == a.size()) return b.size() != a.size();
    if (a.size() == b.size()) {
        if (a.substr(i + 1) == b.substr(i + 1)) return true;
        return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
    }
    return a.substr(i) == b.substr(i + 1);
}

}  // namespace slips
