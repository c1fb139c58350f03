#include "tools/lessonmaker/signnames.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "tools/lessonmaker/quadrat.h"

namespace lessonmaker {

namespace {

struct Named {
    char32_t codePoint;
    const char* name;
};

// Generated from UnicodeData.txt at build time, in code point order.
constexpr Named kNames[] = {
#include "hieroglyph_names.inc"
};

}  // namespace

std::string unicodeSpelling(std::string_view code) {
    if (!isGardinerCode(code)) return {};
    std::size_t digits = code.find_first_of("0123456789");
    std::size_t end = code.find_first_not_of("0123456789", digits);
    std::string out(code.substr(0, digits));
    for (char& c : out) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string number(code.substr(digits, end == std::string_view::npos ? std::string_view::npos : end - digits));
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    out += number;
    if (end != std::string_view::npos) out += char(code[end] - 'a' + 'A');
    return out;
}

std::string_view hieroglyphName(char32_t codePoint) {
    auto found = std::lower_bound(std::begin(kNames), std::end(kNames), codePoint,
                                  [](const Named& n, char32_t c) { return n.codePoint < c; });
    if (found == std::end(kNames) || found->codePoint != codePoint) return {};
    return found->name;
}

char32_t hieroglyphCodePoint(std::string_view code) {
    std::string spelled = unicodeSpelling(code);
    if (spelled.empty()) return 0;
    for (const Named& n : kNames) {
        if (spelled == n.name) return n.codePoint;
    }
    return 0;
}

std::vector<std::string> hieroglyphCodes() {
    std::vector<std::string> codes;
    for (const Named& n : kNames) {
        // The name's letters, its number without the leading zeros, its variant: "AA032A" -> "Aa32a".
        std::string_view name = n.name;
        const std::size_t digits = name.find_first_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos) continue;
        const std::size_t variant = std::min(name.find_first_not_of("0123456789", digits), name.size());
        std::string code(1, name[0]);
        for (char c : name.substr(1, digits - 1)) code += char(c - 'A' + 'a');
        std::size_t first = digits;
        while (first + 1 < variant && name[first] == '0') ++first;
        code += name.substr(first, variant - first);
        for (char c : name.substr(variant)) code += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // Only names that spell a code back are codes.
        if (isGardinerCode(code) && unicodeSpelling(code) == name) codes.push_back(std::move(code));
    }
    return codes;
}

}  // namespace lessonmaker
