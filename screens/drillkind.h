#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "lesson/vocabwords.h"

// What the program knows about one kind of drill: one row of the drill
// table, which the loading window, the main window, its main menu,
// pelorin-check and the lesson maker all read, in the order the main window
// builds the screens (which numbers their buttons for the focus).
struct DrillKind {
    int panel;                // the screen's identifier, for TutorWindow::showPanel
    const char* title;        // the drill screen's title; pelorin-check names the drill by it
    const char* instruction;  // the line above the drill's glyphs
    int backPosition;         // the drill screen's background: a fixed picture (ImagePositions)
    const char* menuText;     // the main menu's button to the drill
    const char* menuPlace;    // where that button sits (placement string)
    const char* menuTip;      // the main menu's tip while the pointer is over the button
    int menuOrder;            // the button's place among the drills in the main menu's focus order
    const char* dataFile;     // the drill file
    const char* loadingText;  // what the loading window says while it reads the file
    int loadOrder;            // the file's place in the loading window's order
    // Where the store read from the file is kept: the registry's field. Not owned.
    std::shared_ptr<VocabWords>* words;
    const char* table = "";  // the lesson maker's table the drill file is made from
};

// The built-in drills: screens/drills.tsv, which the scripts, the page and
// the tests read as well, compiled in as it stands. One row a line, fields
// separated by tabs; lines starting with '#' explain the fields.
namespace drilltable {

inline constexpr std::string_view kText =
#include "screens/drills.inc"
    ;

// The fields of a row, by their place in the line.
enum Field : std::size_t {
    DATA_FILE, TABLE, PANEL, TITLE, INSTRUCTION, BACK_POSITION, MENU_TEXT, MENU_PLACE, MENU_TIP, MENU_ORDER,
    LOADING_TEXT, LOAD_ORDER, NUM_FIELDS
};

// The rows, each a whole line, in the file's order; at most `room` of them.
constexpr std::size_t rows(std::string_view* into, std::size_t room) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < kText.size();) {
        std::size_t end = kText.find('\n', at);
        if (end == std::string_view::npos) end = kText.size();
        std::string_view line = kText.substr(at, end - at);
        if (!line.empty() && line.front() != '#') {
            if (count < room) into[count] = line;
            ++count;
        }
        at = end + 1;
    }
    return count;
}

inline constexpr std::size_t kNumDrills = rows(nullptr, 0);

constexpr std::string_view row(std::size_t n) {
    std::string_view all[kNumDrills];
    rows(all, kNumDrills);
    return all[n];
}

constexpr std::string_view field(std::string_view line, Field f) {
    for (std::size_t skip = 0; skip < f; ++skip) line.remove_prefix(std::min(line.find('\t') + 1, line.size()));
    return line.substr(0, line.find('\t'));
}

constexpr int number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

// The row of a drill file; kNumDrills when the table has none.
constexpr std::size_t rowOf(std::string_view dataFile) {
    for (std::size_t n = 0; n < kNumDrills; ++n) {
        if (field(row(n), DATA_FILE) == dataFile) return n;
    }
    return kNumDrills;
}

// The screen identifier of a built-in drill, by its file.
constexpr int panelOf(std::string_view dataFile) { return number(field(row(rowOf(dataFile)), PANEL)); }

}  // namespace drilltable

// The rows of a table sorted by one of their order fields; rows with equal
// numbers keep the table's order.
inline std::vector<std::reference_wrapper<const DrillKind>> drillsBy(const std::vector<DrillKind>& drills,
                                                                    int DrillKind::*order) {
    std::vector<std::reference_wrapper<const DrillKind>> sorted(drills.begin(), drills.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [order](const DrillKind& a, const DrillKind& b) { return a.*order < b.*order; });
    return sorted;
}
