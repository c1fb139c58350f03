#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lessonmaker/quadrat.h"

namespace lessonmaker {

// Problems found while reading, each "file:line: what", in the order found.
using Diagnostics = std::vector<std::string>;

// UTF-8 text as Latin-1 bytes, the encoding of the lesson files. False, with
// out unspecified and why saying what, for bytes that are not UTF-8, a
// character beyond U+00FF or a control character.
bool toLatin1(std::string_view utf8, std::string& out, std::string& why);

struct Sign {
    std::string code;
    char32_t codePoint = 0;
    std::string values;   // in the pack's transliteration, separated by commas; "-" for none
    std::string meaning;  // Latin-1
    std::string where;    // "file:line", for messages about the sign
};

struct DrillEntry {
    std::string answer;  // Latin-1
    std::vector<QuadratNode> boxes;
    std::vector<std::string> hints;  // Latin-1, one to three
    std::string where;
};

struct Drill {
    std::string table;     // the source table's file name
    std::string packFile;  // the lesson file it becomes
    std::vector<DrillEntry> entries;
    bool absent = false;  // the source folder has no table for this drill
};

// The drills in menu order: table name and lesson file name, from the
// tutor's drill table.
struct DrillFiles {
    std::string table;
    std::string packFile;
};
const std::vector<DrillFiles>& drillFiles();
// Their tables' names as a sentence lists them: "a, b and c".
std::string drillTableNames();

inline constexpr const char* kIntroductionFile = "introduction.txt";

struct LessonSources {
    std::vector<Sign> signs;  // in Gardiner order
    std::vector<Drill> drills;
    // Introduction sentences (Latin-1); an empty string is a paragraph break,
    // never first, last or twice in a row.
    std::vector<std::string> introduction;
    // What was read otherwise than written or not read at all, each
    // "file[:line]: note: what": files passed over, header rows skipped,
    // tables read as Windows-1252. Told, but no reason to stop.
    Diagnostics notes;
};

// One sign table: code, code point, values and meaning, the code point left
// out or empty for the one Unicode gives the code. Codes and code points
// already in known (earlier tables) are reported as listed twice, and a code
// point given must be the code's. The new signs are appended to known;
// unread, when given, receives the code of each line that could not be read
// as a sign. Notes, when given, receive what was read otherwise than written
// (a header row skipped, the file read as Windows-1252).
void readSignTable(const std::string& path, std::vector<Sign>& known, Diagnostics& problems,
                   std::set<std::string>* unread = nullptr, Diagnostics* notes = nullptr);

// A spelling as the drill tables write it (quadrat notation), every sign
// held to the codes of the sign tables: its boxes, or nothing when it is
// malformed or names a sign not among codes, with each problem told as
// "where: ...". A code in unread belongs to a sign line already reported,
// and is not reported again.
std::optional<std::vector<QuadratNode>> readSpelling(std::string_view spelling, const std::set<std::string>& codes,
                                                     const std::string& where, Diagnostics& problems,
                                                     const std::set<std::string>& unread = {});

// One drill table; every sign of a spelling must be among signs. Codes in
// unread belong to sign lines already reported, and are not reported again.
Drill readDrillTable(const std::string& path, const std::vector<Sign>& signs, Diagnostics& problems,
                     const std::set<std::string>& unread = {}, Diagnostics* notes = nullptr);

std::vector<std::string> readIntroduction(const std::string& path, Diagnostics& problems, Diagnostics* notes = nullptr);

// Everything in the source folder: every signs*.tsv (by file name), the
// drills (an absent drill table gives a drill without entries, but one of
// them must give an entry) and the introduction, then, when all of it reads
// cleanly, the checks that hold the tables to one another (checks.h). Every
// other file is named: a problem when it is probably a table under a wrong
// name that would be missed, a note otherwise. The result is usable only
// when problems stays empty.
LessonSources readLessonSources(const std::string& dir, Diagnostics& problems);

}  // namespace lessonmaker
