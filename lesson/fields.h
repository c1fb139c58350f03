#pragma once
// The line and number rules every lesson file shares: the drill files and
// the introduction are cut into fields and read their numbers the same way.

#include <cstdint>
#include <string_view>
#include <vector>

// The fields of a line of a lesson file: cut at colons, a run of colons being
// one separator and colons at either end ignored, so no field is empty.
// Fields are not trimmed. The views point into line.
inline std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t end = line.find(':', pos);
        if (end == std::string_view::npos) end = line.size();
        if (end > pos) fields.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

// A field read as a number: an optional minus sign and decimal digits,
// nothing else, within 32 bits. Anything else counts as 0, since lesson files
// are typed by hand and a slip must not stop the reading.
inline std::int32_t parsePlainInt(std::string_view field) {
    bool negative = !field.empty() && field.front() == '-';
    if (negative) field.remove_prefix(1);
    if (field.empty()) return 0;
    std::int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // Leading zeros may make the field long; only the value must fit.
        if (value > std::int64_t(INT32_MAX) + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<std::int32_t>(value);
}

// Arithmetic of the layout rules: 32-bit integers that wrap instead of
// overflowing, and division truncating toward zero. Wild numbers in a lesson
// file then give a wild layout, never undefined behaviour.
namespace int32 {
inline std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
inline std::int32_t add(std::int32_t a, std::int32_t b) { return wrap(std::int64_t(a) + b); }
inline std::int32_t sub(std::int32_t a, std::int32_t b) { return wrap(std::int64_t(a) - b); }
inline std::int32_t mul(std::int32_t a, std::int32_t b) { return wrap(std::int64_t(a) * b); }
// b must not be 0.
inline std::int32_t div(std::int32_t a, std::int32_t b) { return wrap(std::int64_t(a) / b); }
}  // namespace int32
