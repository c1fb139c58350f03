#include "tools/lessonmaker/tables.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "shell/pelorin.h"
#include "tools/lessonmaker/checks.h"
#include "tools/lessonmaker/signnames.h"
#include "tools/slips.h"

namespace lessonmaker {

const std::vector<DrillFiles>& drillFiles() {
    static const std::vector<DrillFiles> files = [] {
        std::vector<DrillFiles> inOrder;
        for (const DrillKind& d : drillsBy(Pelorin::builtInDrills(), &DrillKind::menuOrder)) {
            inOrder.push_back({d.table, d.dataFile});
        }
        return inOrder;
    }();
    return files;
}

namespace {

std::string hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
    return buffer;
}

// Decodes one UTF-8 sequence at text[i], advancing i; nullopt for a byte
// sequence that is not UTF-8 (including overlong forms and surrogates).
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t follow = 0;
    char32_t c = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3, c = lead & 0x07;
    } else if (lead >= 0x80) {
        return std::nullopt;
    }
    if (text.size() - i <= follow) return std::nullopt;
    for (std::size_t k = 1; k <= follow; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[follow] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += follow + 1;
    return c;
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (!decodeUtf8(text, i)) return false;
    }
    return true;
}

}  // namespace

bool toLatin1(std::string_view utf8, std::string& out, std::string& why) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        std::optional<char32_t> c = decodeUtf8(utf8, i);
        if (!c) {
            why = "is not valid UTF-8";
            return false;
        }
        if (*c > 0xFF) {
            why = "holds " + hex(*c) + ", which is outside Latin-1";
            return false;
        }
        if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) {
            why = "holds the control character " + hex(*c);
            return false;
        }
        out.push_back(static_cast<char>(static_cast<unsigned char>(*c)));
    }
    return true;
}

namespace {

std::string at(const std::string& path, int line) { return path + ":" + std::to_string(line); }

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Windows-1252 as UTF-8: Latin-1, but for the printable characters Windows
// puts where Latin-1 has controls (curly quotes, the dash, the euro). The
// five bytes it leaves unused stay the controls, which are then refused.
std::string fromWindows1252(std::string_view bytes) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    for (char byte : bytes) {
        unsigned char b = static_cast<unsigned char>(byte);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? char32_t(kHigh[b - 0x80]) : char32_t(b));
    }
    return out;
}

// Whether the bytes hold a character UTF-8 writes in two bytes or more.
bool holdsUtf8Sequence(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0xC2) continue;
        std::size_t at = i;
        if (decodeUtf8(text, at)) return true;
    }
    return false;
}

// The file's lines without line ends, as UTF-8; nullopt, with a message, when
// it cannot be read. Notepad on Windows writes a byte-order mark before UTF-8,
// or, saving as "ANSI", Windows-1252: the mark is skipped, and a file that is
// not UTF-8 is read as Windows-1252 with a note, unless it holds UTF-8 too,
// which no one file of Windows-1252 does.
std::optional<std::vector<std::string>> readLines(const std::string& path, Diagnostics& problems, Diagnostics* notes) {
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        problems.push_back(path + ": cannot be opened: it is not a file");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.push_back(path + ": cannot be opened");
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    if (!isUtf8(bytes)) {
        if (holdsUtf8Sequence(bytes)) {
            std::size_t bad = 0;
            while (bad < bytes.size() && decodeUtf8(bytes, bad)) {}
            const int line = 1 + int(std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(bad), '\n'));
            problems.push_back(at(path, line) +
                               ": is not valid UTF-8, though other characters of the file are; save the file as UTF-8");
            return std::nullopt;
        }
        bytes = fromWindows1252(bytes);
        if (notes != nullptr) {
            notes->push_back(path + ": note: not UTF-8, so read as Windows-1252 (Latin-1, what Notepad calls "
                                    "\"ANSI\"); save it as UTF-8 if its accented letters come out wrong");
        }
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Files saved on Windows end lines with CR LF; the CR is not text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool isComment(const std::string& line) { return line.starts_with("#"); }

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> columns;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        columns.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return columns;
        start = tab + 1;
    }
}

using Columns = std::vector<std::string_view>;

bool holdsDigit(std::string_view text) { return text.find_first_of("0123456789") != std::string_view::npos; }
bool holdsLetter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Calls record with the line number and columns of every line of a table
// that is neither blank nor a comment. Spreadsheets save their column names
// as the first line: a first line that isHeader takes for one is skipped,
// with a note.
void forEachRecord(const std::string& path, Diagnostics& problems, Diagnostics* notes,
                   const std::function<bool(const Columns&)>& isHeader,
                   const std::function<void(int, const Columns&)>& record) {
    std::optional<std::vector<std::string>> lines = readLines(path, problems, notes);
    if (!lines) return;
    bool first = true;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (isBlank(line) || isComment(line)) continue;
        const Columns columns = splitTabs(line);
        if (std::exchange(first, false) && isHeader(columns)) {
            std::string names;
            for (std::string_view column : columns) names += (names.empty() ? "" : ", ") + std::string(column);
            if (notes != nullptr) notes->push_back(at(path, int(i + 1)) + ": note: skipped the header row (" + names + ")");
            continue;
        }
        record(int(i + 1), columns);
    }
}

// The end of a message about a line with too few or too many columns. Editors
// often turn a tab into spaces, which no one sees; say what separates columns,
// and point at the spaces when there are some.
std::string columnAdvice(const std::vector<std::string_view>& columns) {
    std::string advice = "; columns are separated by one tab";
    for (std::string_view column : columns) {
        if (column.find("  ") != std::string_view::npos || column.find(' ') == 0 ||
            (!column.empty() && column.back() == ' ')) {
            return advice + ", and this line has spaces where a tab probably belongs";
        }
    }
    return advice;
}

// The first word of a line that could not be read as a sign: the code it was
// meant to list, so that the drills using it are not told it is unknown.
std::string firstWord(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_first_of(" \t", start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// Text that reaches the lesson files, as Latin-1. Colons cut fields there and
// tabs are invisible, so neither may appear. False, with a message, otherwise.
bool lessonText(std::string_view text, const std::string& what, const std::string& where, Diagnostics& problems,
                std::string& out) {
    std::string why;
    if (text.empty()) {
        why = "is empty";
    } else if (text.find(':') != std::string_view::npos) {
        why = "holds a colon, which separates the fields of a lesson file";
    } else if (text.find('\t') != std::string_view::npos) {
        why = "holds a tab";
    } else if (toLatin1(text, out, why)) {
        return true;
    }
    problems.push_back(where + ": the " + what + " \"" + std::string(text) + "\" " + why);
    return false;
}

// Sign tables: code, code point, values, meaning.

constexpr char32_t kFirstHieroglyph = 0x13000;
constexpr char32_t kLastHieroglyph = 0x1342E;

std::optional<char32_t> parseCodePoint(std::string_view text) {
    if (text.size() != 7 || !text.starts_with("U+")) return std::nullopt;
    char32_t c = 0;
    for (char h : text.substr(2)) {
        int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        c = c * 16 + char32_t(digit);
    }
    return c;
}

// The end of the message about a sign code no sign table lists. A code
// Unicode has is most often a sign not yet listed; one it lacks is most often
// a slip for a listed one.
std::string unknownCodeAdvice(const std::string& code, const std::set<std::string>& listed) {
    if (hieroglyphCodePoint(code) == 0) {
        for (const std::string& other : listed) {
            if (slips::oneSlipApart(code, other)) return "; did you mean " + other + "? (Unicode has no sign " + code + ")";
        }
        return "; Unicode has no such sign either";
    }
    return "; add it to a sign table";
}

}  // namespace

void readSignTable(const std::string& path, std::vector<Sign>& known, Diagnostics& problems,
                   std::set<std::string>* unread, Diagnostics* notes) {
    std::map<std::string, std::string> codes;  // code -> where first listed
    struct First {
        std::string code, where;
    };
    std::map<char32_t, First> points;
    for (const Sign& sign : known) {
        codes.emplace(sign.code, sign.where);
        points.emplace(sign.codePoint, First{sign.code, sign.where});
    }
    // Every sign code holds a digit; a column name holds none.
    auto isHeader = [](const Columns& columns) { return holdsLetter(columns[0]) && !holdsDigit(columns[0]); };
    forEachRecord(path, problems, notes, isHeader, [&](int line, const Columns& columns) {
        std::string where = at(path, line);
        // The code point may be left out, but three columns whose second is
        // one have lost a column, most often to a tab typed as spaces.
        if (columns.size() == 3 && parseCodePoint(columns[1])) {
            problems.push_back(where + ": expected 4 columns (code, code point, values, meaning), found 3" +
                               columnAdvice(columns));
            if (unread != nullptr) unread->insert(firstWord(columns[0]));
            return;
        }
        if (columns.size() != 3 && columns.size() != 4) {
            problems.push_back(where + ": expected 3 columns (code, values, meaning), or 4 with the code point second, found " +
                               std::to_string(columns.size()) + columnAdvice(columns));
            if (unread != nullptr) unread->insert(firstWord(columns[0]));
            return;
        }
        Sign sign;
        sign.code = std::string(columns[0]);
        sign.where = where;
        bool good = true;
        if (sign.code.find_first_of(" \t") != std::string::npos && isGardinerCode(firstWord(sign.code))) {
            problems.push_back(where + ": the code column holds \"" + sign.code +
                               "\"; columns are separated by one tab, and this line has a space where a tab probably belongs");
            good = false;
        } else if (!isGardinerCode(sign.code)) {
            const std::string meant = likelyGardinerCode(sign.code);
            problems.push_back(where + ": malformed sign code \"" + sign.code + "\"" +
                               (meant.empty() ? "" : "; did you mean " + meant + "?") +
                               "; write the category, the number without leading zeros and an optional "
                               "lower-case variant letter, as in G17 or N35a");
            if (unread != nullptr && !meant.empty()) unread->insert(meant);
            good = false;
        } else if (auto first = codes.find(sign.code); first != codes.end()) {
            problems.push_back(where + ": sign " + sign.code + " is listed twice (first at " + first->second + ")");
            good = false;
        }
        std::optional<char32_t> point;
        auto listedTwice = [&](char32_t c) {
            auto first = points.find(c);
            if (first == points.end()) return false;
            problems.push_back(where + ": code point " + hex(c) + " is listed twice (first for " + first->second.code +
                               " at " + first->second.where + ")");
            return true;
        };
        if (columns.size() == 4 && !columns[1].empty()) {
            point = parseCodePoint(columns[1]);
            if (!point) {
                problems.push_back(where + ": malformed code point \"" + std::string(columns[1]) +
                                   "\"; write U+ and five hexadecimal digits, as in U+13153, or leave the column out");
                good = false;
            } else if (*point < kFirstHieroglyph || *point > kLastHieroglyph) {
                problems.push_back(where + ": code point " + hex(*point) +
                                   " is outside the Egyptian Hieroglyphs block (U+13000 to U+1342E)");
                good = false;
            } else if (listedTwice(*point)) {
                good = false;
            } else if (good && unicodeSpelling(sign.code) != hieroglyphName(*point)) {
                // The font draws whatever sign stands at the code point, so a
                // wrong one would quietly teach another sign under this code.
                std::string_view name = hieroglyphName(*point);
                std::string message = where + ": code point " + hex(*point) + " is " +
                                      (name.empty() ? "no sign in Unicode" : "EGYPTIAN HIEROGLYPH " + std::string(name)) +
                                      ", not " + sign.code + " (EGYPTIAN HIEROGLYPH " + unicodeSpelling(sign.code) + ")";
                char32_t right = hieroglyphCodePoint(sign.code);
                message += right != 0 ? "; " + sign.code + " is " + hex(right) : "; Unicode has no sign " + sign.code;
                problems.push_back(message);
                good = false;
            }
        } else if (good) {
            // Unicode names every sign it has after its code, so the code
            // alone gives the code point.
            if (char32_t found = hieroglyphCodePoint(sign.code); found != 0) {
                point = found;
                good = !listedTwice(found);
            } else {
                problems.push_back(where + ": Unicode has no sign " + sign.code + " (no EGYPTIAN HIEROGLYPH " +
                                   unicodeSpelling(sign.code) + "), so the font cannot draw it");
                good = false;
            }
        }
        // Sound values are written in the pack's transliteration, so that the
        // drills' readings can be held to them.
        sign.values = std::string(columns[columns.size() - 2]);
        if (sign.values != "-") {
            for (const std::string& value : soundValues(sign)) {
                std::string why = outsideScheme(value, "-");
                if (why.empty() && value.find_first_of(kSchemeLetters) == std::string::npos) {
                    why = "has no letter; write - alone for a sign without a sound value";
                }
                if (why.empty()) continue;
                problems.push_back(where + ": the value \"" + value + "\" " + why);
                good = false;
                break;
            }
        }
        std::string why;
        if (!toLatin1(columns.back(), sign.meaning, why)) {
            problems.push_back(where + ": the meaning \"" + std::string(columns.back()) + "\" " + why);
            good = false;
        }
        if (!good) {
            if (unread != nullptr) unread->insert(firstWord(sign.code));
            return;
        }
        sign.codePoint = *point;
        codes.emplace(sign.code, where);
        points.emplace(sign.codePoint, First{sign.code, where});
        known.push_back(std::move(sign));
    });
}

std::optional<std::vector<QuadratNode>> readSpelling(std::string_view spelling, const std::set<std::string>& codes,
                                                     const std::string& where, Diagnostics& problems,
                                                     const std::set<std::string>& unread) {
    ParsedSpelling parsed = parseSpelling(spelling);
    if (!parsed.ok()) {
        problems.push_back(where + ": spelling " + parsed.error);
        return std::nullopt;
    }
    bool known = true;
    std::set<std::string> reported;  // a sign used twice is reported once
    for (const QuadratNode& box : parsed.boxes) {
        for (const std::string& code : signCodes(box)) {
            if (codes.contains(code)) continue;
            // The spelling is refused either way; a sign whose own line could
            // not be read is reported there, not again here.
            known = false;
            if (!unread.contains(code) && reported.insert(code).second) {
                problems.push_back(where + ": unknown sign code " + code + " in spelling \"" + std::string(spelling) +
                                   "\"" + unknownCodeAdvice(code, codes));
            }
        }
    }
    if (!known) return std::nullopt;
    return std::move(parsed.boxes);
}

Drill readDrillTable(const std::string& path, const std::vector<Sign>& signs, Diagnostics& problems,
                     const std::set<std::string>& unread, Diagnostics* notes) {
    Drill drill;
    drill.table = std::filesystem::path(path).filename().string();
    std::map<std::string, int> answers;  // answer -> line first given
    std::set<std::string> codes;
    for (const Sign& sign : signs) codes.insert(sign.code);
    // Every spelling holds a digit, in its sign codes; a column name holds none.
    auto isHeader = [](const Columns& columns) {
        return columns.size() >= 2 && holdsLetter(columns[1]) && !holdsDigit(columns[1]);
    };
    forEachRecord(path, problems, notes, isHeader, [&](int line, const Columns& columns) {
        std::string where = at(path, line);
        if (columns.size() < 2) {
            problems.push_back(where + ": expected answer, spelling and one to three hints, found 1 column" +
                               columnAdvice(columns));
            return;
        }
        if (columns.size() == 2) {
            problems.push_back(where + ": no hint; give one to three after the spelling" + columnAdvice(columns));
            return;
        }
        if (columns.size() > 5) {
            problems.push_back(where + ": " + std::to_string(columns.size() - 2) + " hints; give one to three" +
                               columnAdvice(columns));
            return;
        }
        DrillEntry entry;
        entry.where = where;
        bool good = lessonText(columns[0], "answer", where, problems, entry.answer);
        if (good) {
            auto [first, fresh] = answers.emplace(entry.answer, line);
            if (!fresh) {
                problems.push_back(where + ": the answer \"" + std::string(columns[0]) + "\" is given twice (first on line " +
                                   std::to_string(first->second) + ")");
                good = false;
            }
        }
        std::optional<std::vector<QuadratNode>> boxes = readSpelling(columns[1], codes, where, problems, unread);
        if (!boxes) good = false;
        for (std::size_t h = 2; h < columns.size(); ++h) {
            std::string hint;
            good = lessonText(columns[h], "hint " + std::to_string(h - 1), where, problems, hint) && good;
            entry.hints.push_back(std::move(hint));
        }
        if (!good) return;
        entry.boxes = std::move(*boxes);
        drill.entries.push_back(std::move(entry));
    });
    return drill;
}

std::vector<std::string> readIntroduction(const std::string& path, Diagnostics& problems, Diagnostics* notes) {
    std::vector<std::string> text;
    std::optional<std::vector<std::string>> lines = readLines(path, problems, notes);
    if (!lines) return text;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (isComment(line)) continue;
        if (isBlank(line)) {
            // A run of blank lines is one break; none before the first sentence.
            if (!text.empty() && !text.back().empty()) text.emplace_back();
            continue;
        }
        std::string sentence;
        if (lessonText(line, "sentence", at(path, int(i + 1)), problems, sentence)) text.push_back(std::move(sentence));
    }
    if (!text.empty() && text.back().empty()) text.pop_back();
    return text;
}

namespace {

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return out;
}

std::string beforeDot(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

bool isSignTableName(const std::string& name) { return name.starts_with("signs") && name.ends_with(".tsv"); }

// What a file of the tables folder that is not read was probably meant to
// be. Saved under a slightly wrong name, a table would be left out without
// a word and its drill made empty.
struct Meant {
    enum class Kind { Nothing, Table, SignTable, CopyOf } kind = Kind::Nothing;
    std::string name;  // the table meant; for SignTable, the name it would have as one
};

Meant meantTable(const std::string& file, const std::vector<std::string>& read) {
    const std::string lower = lowerCase(file), stem = beforeDot(lower);
    // An editor's or a teacher's copy of a table that is read: "vocabulary.tsv~", "signs.tsv.bak".
    for (const std::string& name : read) {
        if (file.size() > name.size() && file.starts_with(name) && (file[name.size()] == '.' || file[name.size()] == '~')) {
            return {Meant::Kind::CopyOf, name};
        }
    }
    std::vector<std::pair<std::string, std::string>> tables;  // name, another stem it may be given
    for (const DrillFiles& files : drillFiles()) tables.emplace_back(files.table, beforeDot(files.packFile));
    tables.emplace_back(kIntroductionFile, "");
    for (const auto& [table, alias] : tables) {
        const std::string tableStem = beforeDot(table);
        if (lower == table || lower.starts_with(table + ".") || lower.starts_with(table + "~") || stem == tableStem ||
            stem == alias || slips::oneSlipApart(stem, tableStem)) {
            return {Meant::Kind::Table, table};
        }
    }
    const std::size_t cut = lower.find_first_of("-_. ");
    const std::string prefix = lower.substr(0, cut);
    if (prefix == "signs" || slips::oneSlipApart(prefix, "signs")) {
        std::string rest = cut == std::string::npos ? std::string() : file.substr(cut);
        rest = rest.substr(0, rest.find('.'));
        return {Meant::Kind::SignTable, "signs" + rest + ".tsv"};
    }
    return {};
}

// The first words of a file's lines, which name signs when the file is a
// sign table under another name.
void firstWordsOf(const std::string& path, std::set<std::string>& words) {
    Diagnostics ignored;
    std::optional<std::vector<std::string>> lines = readLines(path, ignored, nullptr);
    if (!lines) return;
    for (const std::string& line : *lines) {
        if (!isBlank(line) && !isComment(line)) words.insert(firstWord(splitTabs(line)[0]));
    }
}

// Names listed as a sentence says them: "a, b and c".
std::string inWords(const std::vector<std::string>& names) {
    std::string said;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) said += i + 1 == names.size() ? " and " : ", ";
        said += names[i];
    }
    return said;
}

// Every file name pelorin-make reads, for a note about one it does not.
std::string readNames() {
    std::vector<std::string> names = {"signs*.tsv"};
    for (const DrillFiles& files : drillFiles()) names.push_back(files.table);
    names.emplace_back(kIntroductionFile);
    return inWords(names);
}

// Names of files, at most a few, for a message.
std::string someNames(const std::vector<std::string>& names) {
    constexpr std::size_t kMostNamed = 12;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kMostNamed; ++i) text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > kMostNamed) text += " and " + std::to_string(names.size() - kMostNamed) + " more";
    return text;
}

}  // namespace

LessonSources readLessonSources(const std::string& dir, Diagnostics& problems) {
    namespace fs = std::filesystem;
    LessonSources sources;
    std::vector<std::string> files;  // every file of the folder but hidden ones, by name
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        std::error_code typeError;
        // Hidden files are the system's and the editors' (locks, swap files), not the teacher's.
        if (!name.starts_with(".") && entry.is_regular_file(typeError)) files.push_back(name);
    }
    if (error) {
        problems.push_back(dir + ": cannot be read: " + error.message());
        return sources;
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> signTables, read;  // read: the files of the folder that are read
    for (const std::string& name : files) {
        bool drillTable = std::any_of(drillFiles().begin(), drillFiles().end(),
                                      [&](const DrillFiles& d) { return name == d.table; });
        if (isSignTableName(name)) signTables.push_back(name);
        if (isSignTableName(name) || drillTable || name == kIntroductionFile) read.push_back(name);
    }

    // Every file that is not read is named, with the table it was probably
    // meant to be; when that table is missing, the lesson would lose it.
    std::set<std::string> unread;
    for (const std::string& name : files) {
        if (std::find(read.begin(), read.end(), name) != read.end()) continue;
        const std::string path = (fs::path(dir) / name).string();
        const Meant meant = meantTable(name, read);
        const bool present = std::find(files.begin(), files.end(), meant.name) != files.end();
        switch (meant.kind) {
            case Meant::Kind::CopyOf:
                sources.notes.push_back(path + ": note: not read; it is taken for a copy of " + meant.name);
                break;
            case Meant::Kind::Table:
                if (present) {
                    sources.notes.push_back(path + ": note: not read; the table read is " + meant.name);
                } else {
                    problems.push_back(path + ": not read: did you mean " + meant.name +
                                       "? pelorin-make reads the tables by their names only; rename the file");
                }
                break;
            case Meant::Kind::SignTable:
                problems.push_back(path + ": not read: sign tables are named signs*.tsv; rename the file " + meant.name);
                // Its signs are reported here, not again in every spelling that uses them.
                firstWordsOf(path, unread);
                break;
            case Meant::Kind::Nothing:
                sources.notes.push_back(path + ": note: not read; pelorin-make reads " + readNames());
                break;
        }
    }

    if (signTables.empty()) problems.push_back(dir + ": no sign table (signs*.tsv)");
    for (const std::string& name : signTables) {
        readSignTable((fs::path(dir) / name).string(), sources.signs, problems, &unread, &sources.notes);
    }
    std::stable_sort(sources.signs.begin(), sources.signs.end(),
                     [](const Sign& a, const Sign& b) { return gardinerLess(a.code, b.code); });

    std::size_t entries = 0;
    for (const DrillFiles& names : drillFiles()) {
        // A lesson need not have every drill: an absent table gives an empty
        // drill file, and the tutor shows that drill without words.
        fs::path table = fs::path(dir) / names.table;
        Drill drill;
        if (fs::symlink_status(table, error).type() == fs::file_type::not_found) {
            drill.table = names.table;
            drill.absent = true;
        } else {
            drill = readDrillTable(table.string(), sources.signs, problems, unread, &sources.notes);
        }
        drill.packFile = names.packFile;
        entries += drill.entries.size();
        sources.drills.push_back(std::move(drill));
    }
    sources.introduction = readIntroduction((fs::path(dir) / kIntroductionFile).string(), problems, &sources.notes);
    // A lesson without a single word would replace a good one with an empty tutor.
    if (entries == 0) {
        problems.push_back(dir + ": no drill table gives an entry, so nothing is written; pelorin-make reads " +
                           drillTableNames() + ", and " +
                           (files.empty() ? std::string("the folder holds no file") : "the folder holds " + someNames(files)));
    }
    // Tables that did not read cleanly lack entries, and holding the rest to
    // them would only report what is missing twice.
    if (problems.empty()) checkLessonSources(sources, problems);
    return sources;
}

std::string drillTableNames() {
    std::vector<std::string> names;
    for (const DrillFiles& files : drillFiles()) names.push_back(files.table);
    return inWords(names);
}

}  // namespace lessonmaker
