#include "tools/check_review.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "korvane/loadimage.h"
#include "lesson/introtext.h"
#include "platform/image.h"
#include "platform/textinput.h"
#include "shell/pelorin.h"
#include "tools/check_output.h"

namespace check {

namespace fs = std::filesystem;
using platform::Dimension;
using platform::Rectangle;

const std::array<FixedPicture, 15> kFixedPictures = {{
    {Pelorin::BIG_RING_POS, "the ring of the main menu's buttons"},
    {Pelorin::BIG_OVER_POS, "the main menu's button ring under the pointer"},
    {Pelorin::BIG_DOWN_POS, "the main menu's button ring while pressed"},
    {Pelorin::LITTLE_RING_POS, "the ring of the small buttons"},
    {Pelorin::LITTLE_OVER_POS, "the small button ring under the pointer"},
    {Pelorin::LITTLE_DOWN_POS, "the small button ring while pressed"},
    {Pelorin::TOP_ABOUT_POS, "the upper picture of the About box"},
    {Pelorin::BOTTOM_ABOUT_POS, "the lower picture of the About box"},
    {Pelorin::MAIN_BACK_POS, "the main menu's background"},
    {Pelorin::INTRO_BACK_POS, "the introduction's background"},
    {Pelorin::VOCAB_BACK_POS, "the Vocabulary drill's background"},
    {Pelorin::PHON_BACK_POS, "the Phonetics drill's background"},
    {Pelorin::DETER_BACK_POS, "the Determinants drill's background"},
    {Pelorin::LITER_BACK_POS, "the Transliteration drill's background"},
    {Pelorin::ABOUT_BACK_POS, "the About box's background"},
}};

const std::array<DrillFile, 4> kDrillFiles = {{
    {"Determinants", "determinants.txt"},
    {"Phonetics", "phonetics.txt"},
    {"Transliteration", "transliterate.txt"},
    {"Vocabulary", "vocabulary.txt"},
}};

std::string inQuotes(std::string_view text, std::size_t limit) {
    std::string out = "\"";
    std::size_t shown = 0;
    for (char ch : text) {
        if (shown == limit) {
            out += "...";
            break;
        }
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
        ++shown;
    }
    out += '"';
    return out;
}

std::string placement(const Rectangle& r) {
    return std::to_string(r.x) + "% " + std::to_string(r.y) + "% " + std::to_string(int32::add(r.x, r.width)) + "% " +
           std::to_string(int32::add(r.y, r.height)) + "%";
}

namespace {

std::string ordinal(std::size_t n) {
    std::string suffix = "th";
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1) suffix = "st";
        if (n % 10 == 2) suffix = "nd";
        if (n % 10 == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

// Text saved as UTF-8 (with characters beyond ASCII) that the tutor will
// read byte by byte.
bool looksLikeUtf8(std::string_view s) {
    bool beyondAscii = std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return beyondAscii && isUtf8(s);
}

std::string utf8Message(std::string_view line) {
    return "this line holds characters saved as UTF-8, but the tutor reads lesson files one byte per character "
           "(Latin-1), so it shows " +
           inQuotes(line) + ". Save the file as Latin-1 (ISO 8859-1).";
}

bool isBlankText(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Nothing but blanks between the colons: the teacher sees an empty line.
bool isBlankLine(const std::vector<std::string_view>& fields) {
    return std::all_of(fields.begin(), fields.end(), isBlankText);
}

std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A field that would be one of the letters if it had no blanks around it,
// such as " W" in "W: house" written as " W: house".
std::optional<char> letterWithBlanks(std::string_view field, std::string_view letters) {
    std::size_t first = field.find_first_not_of(" \t");
    std::size_t last = field.find_last_not_of(" \t");
    if (first == std::string_view::npos || first != last || field.size() == 1) return std::nullopt;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(field[first])));
    if (letters.find(c) == std::string_view::npos) return std::nullopt;
    return c;
}

// Why a file of the lesson folder cannot be opened, in words for the teacher.
std::string whyUnreadable(const std::string& name) {
    if (!platform::isConfinedRelativeName(name))
        return "the name " + inQuotes(name) + " leads out of the lesson folder";
    std::error_code ec;
    fs::file_status st = fs::status(name, ec);
    if (!fs::exists(st)) return "there is no file " + inQuotes(name) + " in the lesson folder";
    if (fs::is_directory(st)) return inQuotes(name) + " is a folder, not a file";
    if (!fs::is_regular_file(st)) return inQuotes(name) + " is not an ordinary file";
    return inQuotes(name) + " cannot be read (check its permissions)";
}

// A file in the same folder whose name differs only in upper and lower case.
std::optional<std::string> sameNameOtherCase(const std::string& name) {
    fs::path p(name);
    fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::string wanted = toLower(p.filename().string());
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (candidate != p.filename().string() && toLower(candidate) == wanted) {
            return p.parent_path().empty() ? candidate : (p.parent_path() / candidate).string();
        }
    }
    return std::nullopt;
}

// Why a picture did not load, with a hint at the likely slip.
std::string whyPictureFailed(const std::string& name) {
    if (name.find('\0') != std::string::npos) return "the name holds a NUL character, which no file name can hold";
    if (!platform::isConfinedRelativeName(name)) {
        return "the name leads out of the lesson folder, and the tutor only loads pictures inside it";
    }
    std::error_code ec;
    fs::file_status st = fs::status(name, ec);
    if (fs::is_regular_file(st)) {
        return "the file is not a GIF or JPEG picture the tutor can read (it may be damaged or cut short)";
    }
    if (fs::is_directory(st)) return "that is a folder, not a picture";
    std::string why = "there is no such file in the lesson folder";
    if (isBlankText(name)) {
        why += "; the line holds only blanks, which still count as a glyph";
    } else if (name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t') {
        why += "; note the blank at the start or end of the name, which the tutor keeps";
    }
    if (auto other = sameNameOtherCase(name)) {
        why += "; there is " + inQuotes(*other) + ", but upper and lower case must match";
    } else if (name.rfind("glyphs/", 0) != 0 && fs::is_regular_file(fs::path("glyphs") / name, ec)) {
        why += "; names in the glyph list are taken from the lesson folder, not from the glyphs folder, so write " +
               inQuotes("glyphs/" + name);
    }
    return why;
}

struct Loading {
    Picture* picture;
    std::shared_ptr<korvane::LoadImage> image;
};

void finishLoading(Loading& l) {
    const auto& img = l.image->getImage();
    int status = img ? img->waitUntilDone() : platform::ImageObserver::ERROR;
    l.picture->loaded = (status & platform::ImageObserver::ALLBITS) != 0;
    if (l.picture->loaded) {
        Dimension size = l.image->getSize();
        l.picture->width = size.width;
        l.picture->height = size.height;
    }
}

// ---- drill files ----

enum class Record { None, Word, Hint, Box };

// The record letters of a drill file, as its reader takes them.
Record recordLetter(std::string_view field) {
    if (field.size() != 1) return Record::None;
    switch (field.front()) {
        case 'W':
        case 'w': return Record::Word;
        case 'H':
        case 'h': return Record::Hint;
        case 'B':
        case 'b': return Record::Box;
        default: return Record::None;
    }
}

enum class NumberProblem { None, NotPlain, TooLarge };

NumberProblem numberProblem(std::string_view field) {
    std::string_view digits = field;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return NumberProblem::NotPlain;
    }
    // The reader's own rule decides what is too large: it reads such a number as 0.
    if (parsePlainInt(field) == 0 && digits.find_first_not_of('0') != std::string_view::npos) {
        return NumberProblem::TooLarge;
    }
    return NumberProblem::None;
}

std::string numberAdvice(NumberProblem p) {
    if (p == NumberProblem::TooLarge) return "is too large a number";
    return "is not a plain whole number (digits only, with an optional minus sign in front; no blanks, letters or "
           "plus sign)";
}

// Where each entry, box and kept glyph of a drill file came from, learnt by
// reading its lines again with the reader's rules.
struct DrillLines {
    struct Word {
        int line = 0;
        std::string definition;
        std::vector<int> boxLines;
        std::vector<int> glyphLines;     // one per glyph the store keeps, in its order
        std::vector<bool> placeFlagged;  // that glyph's place in its box already drew a warning
    };
    std::vector<Word> words;
};

template <class Warn>
void scanBoxGroups(std::span<const std::string_view> fields, int numGlyphs, int lineNo, DrillLines::Word& word,
                   const Warn& warn) {
    static const char* const edgeNames[] = {"glyph number", "left edge", "top edge", "right edge", "bottom edge"};
    const std::size_t groups = fields.size() / 5;
    for (std::size_t g = 0; g < groups; ++g) {
        std::span<const std::string_view> f = fields.subspan(g * 5, 5);
        std::int32_t v[5];
        NumberProblem problem[5];
        for (int k = 0; k < 5; ++k) {
            v[k] = parsePlainInt(f[k]);
            problem[k] = numberProblem(f[k]);
        }
        const std::string where = groups > 1 ? " in the " + ordinal(g + 1) + " group of five numbers" : "";
        if (problem[0] != NumberProblem::None) {
            warn("the glyph number " + inQuotes(f[0]) + where + " " + numberAdvice(problem[0]) +
                 ", so the tutor reads it as 0 and leaves this glyph out.");
            continue;
        }
        const int glyph = v[0];
        if (glyph < 1 || glyph > numGlyphs) {
            std::string list = numGlyphs == 0 ? "the glyph list has no glyphs"
                                              : "the glyph list has glyphs 1 to " + std::to_string(numGlyphs);
            warn("glyph number " + std::to_string(glyph) + where + " names no glyph (" + list +
                 "), so the tutor leaves it out.");
            continue;
        }
        word.glyphLines.push_back(lineNo);
        bool malformed = false;
        for (int k = 1; k < 5; ++k) {
            if (problem[k] == NumberProblem::None) continue;
            malformed = true;
            warn("the " + std::string(edgeNames[k]) + " " + inQuotes(f[k]) + " of glyph " + std::to_string(glyph) +
                 where + " " + numberAdvice(problem[k]) + ", so the tutor reads it as 0.");
        }
        const std::int32_t width = int32::sub(v[3], v[1]);
        const std::int32_t height = int32::sub(v[4], v[2]);
        const bool empty = width <= 0 || height <= 0;
        word.placeFlagged.push_back(empty);
        if (malformed) continue;  // the consequence follows from the number read as 0
        const std::string who = "glyph " + std::to_string(glyph) + where;
        if (width == 0) {
            warn(who + " has no width in its box (left and right edge are both " + std::to_string(v[1]) +
                 "), so the tutor does not show it.");
        } else if (width < 0) {
            warn(who + " has its right edge (" + std::to_string(v[3]) + ") left of its left edge (" +
                 std::to_string(v[1]) + "), so the tutor does not show it.");
        } else if (height == 0) {
            warn(who + " has no height in its box (top and bottom edge are both " + std::to_string(v[2]) +
                 "), so the tutor does not show it.");
        } else if (height < 0) {
            warn(who + " has its bottom edge (" + std::to_string(v[4]) + ") above its top edge (" +
                 std::to_string(v[2]) + "), so the tutor does not show it.");
        } else if (std::any_of(v + 1, v + 5, [](std::int32_t e) { return e < 0 || e > 100; })) {
            warn(who + " reaches out of its box: the edges are percentages of the box, from 0 to 100.");
        }
    }
    if (std::size_t leftOver = fields.size() % 5; leftOver != 0) {
        warn("the last group of this line has only " + std::to_string(leftOver) +
             " of its five numbers (glyph, left, top, right, bottom), so the tutor drops it.");
    }
}

DrillLines scanDrillFile(const std::string& file, int numGlyphs, std::vector<Warning>& warnings) {
    DrillLines result;
    std::optional<platform::LineReader> reader = platform::openLocalText(file);
    if (!reader) return result;
    std::string line;
    int lineNo = 0;
    auto warn = [&](std::string message) { warnings.push_back({file, lineNo, std::move(message)}); };
    while (reader->readLine(line)) {
        ++lineNo;
        std::vector<std::string_view> fields = splitFields(line);
        if (isBlankLine(fields)) continue;

        std::size_t at = 0;
        Record record = Record::None;
        for (; at < fields.size(); ++at) {
            record = recordLetter(fields[at]);
            if (record != Record::None) break;
        }
        if (record == Record::None) {
            std::string message = "this line has no record letter (W, H or B between colons), so the tutor skips it.";
            for (std::string_view f : fields) {
                if (auto c = letterWithBlanks(f, "WHB")) {
                    message += " The field " + inQuotes(f) + " has a blank next to its letter " + std::string(1, *c) +
                               "; the letter must stand alone.";
                    break;
                }
            }
            warn(std::move(message));
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[at].front())));
        if (at > 0) {
            std::string skipped(fields[0].data(),
                                std::size_t(fields[at - 1].data() + fields[at - 1].size() - fields[0].data()));
            warn("the text " + inQuotes(skipped) + " before the record letter " + std::string(1, letter) +
                 " is skipped by the tutor.");
        }
        std::span<const std::string_view> rest = std::span<const std::string_view>(fields).subspan(at + 1);
        if (looksLikeUtf8(line)) warn(utf8Message(line));

        switch (record) {
            case Record::None: break;
            case Record::Word:
                if (rest.empty()) {
                    warn("this W line has no definition after the letter, so it makes no word.");
                    break;
                }
                if (rest.size() > 1) {
                    std::string list;
                    for (std::size_t i = 0; i < rest.size(); ++i) list += (i ? ", " : "") + inQuotes(rest[i]);
                    warn("the colons in this line make " + std::to_string(rest.size()) + " words (" + list +
                         "); the hints and boxes that follow belong to the last one only.");
                }
                for (std::string_view d : rest) result.words.push_back({lineNo, std::string(d), {}, {}, {}});
                break;
            case Record::Hint:
                if (result.words.empty()) {
                    warn("this hint comes before the first word (W line) of the file, so the tutor ignores it.");
                } else if (rest.empty()) {
                    warn("this H line has no hint text after the letter, so it adds nothing.");
                } else if (rest.size() > 1) {
                    warn("the colons in this line make " + std::to_string(rest.size()) + " separate hints for " +
                         inQuotes(result.words.back().definition) + "; a hint cannot hold a colon.");
                }
                break;
            case Record::Box: {
                if (result.words.empty()) {
                    warn("this box comes before the first word (W line) of the file, so the tutor ignores it.");
                    break;
                }
                DrillLines::Word& word = result.words.back();
                word.boxLines.push_back(lineNo);
                if (rest.empty()) {
                    warn("this B line has no glyphs, so it makes an empty box for " + inQuotes(word.definition) + ".");
                    break;
                }
                scanBoxGroups(rest, numGlyphs, lineNo, word, warn);
                break;
            }
        }
    }
    return result;
}

void sortByLine(std::vector<Warning>& warnings) {
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
}

}  // namespace

GlyphSection inspectPictures(ImageTable& table) {
    GlyphSection s;
    s.file = kGlyphListFile;
    if (std::optional<platform::LineReader> reader = platform::openLocalText(s.file)) {
        s.found = true;
        std::string line;
        int lineNo = 0;
        while (reader->readLine(line)) {
            ++lineNo;
            // An empty line does not count; a line of blanks does.
            if (!line.empty()) s.glyphs.push_back({line, lineNo, "", false, -1, -1});
        }
        if (s.glyphs.empty()) {
            s.warnings.push_back({s.file, 0, "the glyph list names no pictures, so no drill can show a glyph."});
        }
    } else {
        s.warnings.push_back(
            {s.file, 0, whyUnreadable(s.file) + ", so the tutor has no glyphs and no drill can show one."});
    }
    static_assert(kFixedPictures.size() == std::size_t(Pelorin::NUM_FIXED_IMAGES));
    s.fixed.resize(kFixedPictures.size());
    for (const FixedPicture& f : kFixedPictures) s.fixed[std::size_t(f.position)] = {Pelorin::FIXED_IMAGE_FILES[std::size_t(f.position)], 0, f.role, false, -1, -1};
    s.icon = {kIconFile, 0, "the window icon", false, -1, -1};

    // Every picture is asked for at once and then waited for in order, so
    // the decoding threads are kept busy; the result is the same as the
    // tutor's one-by-one loading.
    std::vector<Loading> loads;
    for (Picture& p : s.glyphs) loads.push_back({&p, std::make_shared<korvane::LoadImage>(p.name)});
    for (Picture& p : s.fixed) loads.push_back({&p, std::make_shared<korvane::LoadImage>(p.name)});
    loads.push_back({&s.icon, std::make_shared<korvane::LoadImage>(s.icon.name)});
    for (Loading& l : loads) l.image->isLoaded(nullptr);
    for (Loading& l : loads) finishLoading(l);

    table.clear();
    for (std::size_t i = 0; i + 1 < loads.size(); ++i) table.push_back(loads[i].image);

    for (std::size_t i = 0; i < s.glyphs.size(); ++i) {
        const Picture& p = s.glyphs[i];
        if (p.loaded) continue;
        s.warnings.push_back({s.file, p.line,
                              "the picture " + inQuotes(p.name) + " of glyph " + std::to_string(i + 1) +
                                  " does not load: " + whyPictureFailed(p.name) +
                                  ". The tutor shows nothing in its place."});
    }
    auto fixedWarning = [&](const Picture& p) {
        if (!p.loaded) {
            s.warnings.push_back({p.name, 0,
                                  "this picture, " + p.role + ", does not load: " + whyPictureFailed(p.name) +
                                      ". The tutor shows nothing in its place."});
        }
    };
    for (const Picture& p : s.fixed) fixedWarning(p);
    fixedWarning(s.icon);
    return s;
}

IntroSection inspectIntroduction(Dimension area, const platform::Font& font) {
    IntroSection s;
    s.file = kIntroductionFile;
    s.area = area;
    s.fontFamily = font.getFamily();
    s.fontStyle = font.getStyle();
    s.fontSize = font.getSize();
    platform::FontMetrics metrics(font);
    s.letter = {metrics.charWidth('o'), metrics.getHeight()};

    std::optional<platform::LineReader> reader = platform::openLocalText(s.file);
    if (!reader) {
        s.warnings.push_back({s.file, 0, whyUnreadable(s.file) + ", so the tutor's introduction is empty."});
        return s;
    }
    s.found = true;
    std::string line;
    int lineNo = 0;
    auto warn = [&](std::string message) { s.warnings.push_back({s.file, lineNo, std::move(message)}); };
    while (reader->readLine(line)) {
        ++lineNo;
        std::vector<std::string_view> fields = splitFields(line);
        if (isBlankLine(fields)) continue;
        const std::string_view first = fields[0];
        const bool isL = first == "L" || first == "l";
        const bool isB = first == "B" || first == "b";
        if (isL) {
            if (fields.size() == 1) {
                warn("this L line has no text after the letter, so it adds nothing.");
                continue;
            }
            ++s.storedLines;
            if (looksLikeUtf8(line)) warn(utf8Message(line));
            if (fields.size() > 2) {
                std::string_view dropped = std::string_view(line).substr(std::size_t(fields[2].data() - line.data()));
                warn("the text stops at the colon after " + inQuotes(fields[1], 30) + ", so " + inQuotes(dropped) +
                     " is left out; an introduction line cannot hold a colon.");
            }
        } else if (isB) {
            ++s.storedLines;
            ++s.paragraphBreaks;
            if (fields.size() > 1) {
                warn("a B line only makes a paragraph break; the text after the letter is ignored.");
            }
        } else {
            std::string message =
                "this line does not start with the letter L or B and a colon, so the tutor ignores it.";
            if (auto c = letterWithBlanks(first, "LB")) {
                message += " The letter " + std::string(1, *c) + " has a blank next to it; it must stand alone.";
            } else if (std::any_of(fields.begin() + 1, fields.end(),
                                   [](std::string_view f) { return f == "L" || f == "l" || f == "B" || f == "b"; })) {
                message += " The letter must come first on the line.";
            }
            warn(std::move(message));
        }
    }

    IntroText text(s.file);
    const std::vector<std::string>& stored = text.lines();
    if (std::all_of(stored.begin(), stored.end(), [](const std::string& l) { return l.empty(); })) {
        s.warnings.push_back({s.file, 0, "the file has no text (no L lines), so the tutor's introduction is empty."});
    }
    if (stored.empty()) {
        sortByLine(s.warnings);
        return s;
    }
    // Each page covers at least one stored line, so there are never more
    // pages than stored lines; the bound only guards against a fault.
    s.pages.push_back(text.getFirstScreen(area, s.letter));
    while (text.hasMoreText() && s.pages.size() <= text.lines().size()) {
        s.pages.push_back(text.getNextScreen(area, s.letter));
    }
    sortByLine(s.warnings);
    return s;
}

DrillSection inspectDrill(const DrillFile& drill, const GlyphSection& pictures, const ImageTable& table) {
    DrillSection d;
    d.title = drill.title;
    d.file = drill.name;
    if (!platform::openLocalText(d.file)) {
        d.warnings.push_back({d.file, 0, whyUnreadable(d.file) + ", so the " + d.title + " drill has no words."});
        return d;
    }
    d.found = true;
    const int numGlyphs = static_cast<int>(pictures.glyphs.size());
    DrillLines lines = scanDrillFile(d.file, numGlyphs, d.warnings);
    VocabWords store(d.file, numGlyphs);

    const int count = store.getNumStored();
    // The re-reading follows the reader's rules; should it ever disagree
    // with the store, line numbers are left out rather than misplaced.
    const bool linesMatch = lines.words.size() == std::size_t(count);
    if (count == 0) {
        d.warnings.push_back(
            {d.file, 0, "the file has no words (no W lines), so the " + d.title + " drill has nothing to ask."});
    }
    for (int n = 1; n <= count; ++n) {
        const SingleWord& word = store.words()[std::size_t(n - 1)];
        const DrillLines::Word* from = linesMatch ? &lines.words[std::size_t(n - 1)] : nullptr;
        Entry e;
        e.line = from ? from->line : 0;
        e.definition = store.getDefinition(n).value_or("");
        for (int h = 0; h < store.getNumHints(n); ++h) e.hints.push_back(store.getHint(n, h).value_or(""));
        std::vector<int> glyphOrder;
        for (std::size_t b = 0; b < word.boxes().size(); ++b) {
            const SingleBox& box = word.boxes()[b];
            Box out;
            out.line = from && b < from->boxLines.size() ? from->boxLines[b] : 0;
            for (std::size_t g = 0; g < box.glyphs().size(); ++g) {
                const Rectangle& p = box.places()[g];
                out.glyphs.push_back({box.glyphs()[g], p.x, p.y, int32::add(p.x, p.width), int32::add(p.y, p.height)});
                glyphOrder.push_back(box.glyphs()[g]);
            }
            e.boxes.push_back(std::move(out));
        }
        e.places = store.fetchPlaces(n, table);

        if (glyphOrder.empty()) {
            d.warnings.push_back({d.file, e.line,
                                  "the word " + inQuotes(e.definition) +
                                      " has no glyphs, so the drill shows it with an empty glyph area."});
        }
        const bool glyphLinesMatch = from && from->glyphLines.size() == glyphOrder.size();
        for (std::size_t k = 0; k < e.places.size() && k < glyphOrder.size(); ++k) {
            const Rectangle& r = e.places[k];
            if (r.width > 0 && r.height > 0) continue;
            if (glyphLinesMatch && from->placeFlagged[k]) continue;  // already explained at its box
            const int glyph = glyphOrder[k];
            const Picture& pic = pictures.glyphs[std::size_t(glyph - 1)];
            const int line = glyphLinesMatch ? from->glyphLines[k] : e.line;
            std::string message;
            if (!pic.loaded) {
                message = "glyph " + std::to_string(glyph) + " of " + inQuotes(e.definition) +
                          " takes no room because its picture " + inQuotes(pic.name) +
                          " does not load, so the tutor does not show it.";
            } else {
                message = "glyph " + std::to_string(glyph) + " of " + inQuotes(e.definition) +
                          " comes out too small to show: its place in the glyph area is " + placement(r) + ".";
            }
            d.warnings.push_back({d.file, line, std::move(message)});
        }
        d.entries.push_back(std::move(e));
    }
    // The word-level warnings come after the reading; put them in file order.
    sortByLine(d.warnings);
    return d;
}

}  // namespace check
