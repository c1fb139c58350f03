// Spellings in quadrat notation come from the content generator's tables,
// which anyone may edit. Any text must either parse into a sound tree or be
// refused with a message that names the spelling and a position in it; a
// parsed box must lay out into sound places or say why it cannot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lessonmaker/quadrat.h"

namespace {

using lessonmaker::QuadratNode;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Row and Column join two or more parts; a sign is a valid code and a leaf.
// Returns the depth of the tree.
int checkTree(const QuadratNode& node) {
    if (node.kind == QuadratNode::Kind::Sign) {
        check(node.children.empty());
        check(lessonmaker::isGardinerCode(node.code));
        check(!lessonmaker::gardinerLess(node.code, node.code));
        return 1;
    }
    check(node.children.size() >= 2);
    check(node.code.empty());
    int deepest = 0;
    for (const QuadratNode& child : node.children) deepest = std::max(deepest, checkTree(child));
    return deepest + 1;
}

// A picture size for each code, both sides positive, fixed for the code.
lessonmaker::SignSize sizeOf(const std::string& code) {
    std::uint32_t h = 2166136261u;
    for (char c : code) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return {int(1 + h % 120), int(1 + (h / 120) % 120)};
}

// Laying out costs time quadratic in a box's signs; a real box has a handful,
// and larger ones would only slow the search down.
constexpr std::size_t kMostSignsLaidOut = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view spelling(reinterpret_cast<const char*>(data), size);
    const lessonmaker::ParsedSpelling parsed = lessonmaker::parseSpelling(spelling);
    if (!parsed.ok()) {
        check(parsed.boxes.empty());
        const std::string lead = "\"" + std::string(spelling) + "\" at character ";
        check(parsed.error.compare(0, lead.size(), lead) == 0);
        const std::size_t colon = parsed.error.find(": ", lead.size());
        check(colon != std::string::npos && colon > lead.size());
        const unsigned long position = std::stoul(parsed.error.substr(lead.size(), colon - lead.size()));
        check(position >= 1 && position <= size + 1);
        return 0;
    }
    check(!parsed.boxes.empty());
    for (const QuadratNode& box : parsed.boxes) {
        // Each pair of parentheses adds at most two levels: a column holding rows.
        check(checkTree(box) <= 2 * lessonmaker::kMaxNesting + 3);
        const std::vector<std::string> codes = lessonmaker::signCodes(box);
        check(!codes.empty());
        if (codes.size() > kMostSignsLaidOut) continue;
        const lessonmaker::BoxLayout layout = lessonmaker::layoutBox(box, 96, sizeOf);
        if (!layout.ok()) continue;
        check(layout.places.size() == codes.size());
        check(layout.width > 0);
        for (std::size_t i = 0; i < layout.places.size(); ++i) {
            const lessonmaker::Place& p = layout.places[i];
            check(0 <= p.left && p.left < p.right && p.right <= 100);
            check(0 <= p.top && p.top < p.bottom && p.bottom <= 100);
            for (std::size_t j = 0; j < i; ++j) {
                const lessonmaker::Place& q = layout.places[j];
                check(!(p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom));
            }
        }
    }
    return 0;
}
