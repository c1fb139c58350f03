#include "tools/check_output.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "tools/check_review.h"

namespace check {

namespace {

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Every warning of the report, section by section.
std::vector<const Warning*> allWarnings(const Report& r) {
    std::vector<const Warning*> out;
    for (const Warning& w : r.glyphs.warnings) out.push_back(&w);
    for (const Warning& w : r.intro.warnings) out.push_back(&w);
    for (const DrillSection& d : r.drills) {
        for (const Warning& w : d.warnings) out.push_back(&w);
    }
    return out;
}

std::string location(const Warning& w) {
    return w.line > 0 ? w.file + ":" + std::to_string(w.line) + ": " : w.file + ": ";
}

void warningList(std::string& out, const std::vector<Warning>& warnings) {
    if (warnings.empty()) return;
    out += "  Warnings:\n";
    for (const Warning& w : warnings) out += "    " + location(w) + w.message + "\n";
}

std::string pictureState(const Picture& p) {
    if (!p.loaded) return "does not load";
    return std::to_string(p.width) + " x " + std::to_string(p.height) + " pixels";
}

std::string fontStyleName(int style) {
    switch (style) {
        case 1: return "bold";
        case 2: return "italic";
        case 3: return "bold italic";
        default: return "plain";
    }
}

// A page's text as it would read on screen, each of its lines marked so
// that blanks at either end show.
void pageLines(std::string& out, const std::string& page) {
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = page.find('\n', pos);
        std::string_view line =
            std::string_view(page).substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        std::string shown = inQuotes(line, kWhole);
        out += "    | " + shown.substr(1, shown.size() - 2) + "\n";
        if (end == std::string::npos) break;
        pos = end + 1;
    }
}

void plainPictures(std::string& out, const GlyphSection& s) {
    out += "Glyph list " + s.file + ": ";
    out += s.found ? plural(s.glyphs.size(), "glyph", "glyphs") + "\n" : "not found, so no glyphs\n";
    for (std::size_t i = 0; i < s.glyphs.size(); ++i) {
        const Picture& p = s.glyphs[i];
        out += "  glyph " + std::to_string(i + 1) + " (line " + std::to_string(p.line) +
               "): " + inQuotes(p.name, kWhole) + ", " + pictureState(p) + "\n";
    }
    out += "  The tutor's own pictures:\n";
    for (const Picture& p : s.fixed)
        out += "    " + inQuotes(p.name, kWhole) + ", " + pictureState(p) + ", " + p.role + "\n";
    out += "    " + inQuotes(s.icon.name, kWhole) + ", " + pictureState(s.icon) + ", " + s.icon.role + "\n";
    warningList(out, s.warnings);
}

void plainIntro(std::string& out, const IntroSection& s) {
    out += "\nIntroduction " + s.file + ": ";
    if (!s.found) {
        out += "not found, so the introduction is empty\n";
    } else {
        out += plural(std::size_t(s.storedLines), "stored line", "stored lines") + ", " +
               plural(std::size_t(s.paragraphBreaks), "paragraph break", "paragraph breaks") + "\n";
        out += "  " + plural(s.pages.size(), "page", "pages") + " for a text area of " + std::to_string(s.area.width) +
               " x " + std::to_string(s.area.height) + " pixels in " + s.fontFamily + " " + fontStyleName(s.fontStyle) +
               " " + std::to_string(s.fontSize) + " (letter o " + std::to_string(s.letter.width) +
               " pixels wide, lines " + std::to_string(s.letter.height) + " pixels high)\n";
        for (std::size_t i = 0; i < s.pages.size(); ++i) {
            out += "  Page " + std::to_string(i + 1) + ":\n";
            pageLines(out, s.pages[i]);
        }
    }
    warningList(out, s.warnings);
}

void plainDrill(std::string& out, const DrillSection& d, const GlyphSection& pictures) {
    out += "\n" + d.title + " drill " + d.file + ": ";
    out += d.found ? plural(d.entries.size(), "word", "words") + "\n" : "not found, so no words\n";
    for (std::size_t n = 0; n < d.entries.size(); ++n) {
        const Entry& e = d.entries[n];
        out += "  Word " + std::to_string(n + 1);
        if (e.line > 0) out += " (line " + std::to_string(e.line) + ")";
        out += ": " + inQuotes(e.definition, kWhole) + "\n";
        for (std::size_t h = 0; h < e.hints.size(); ++h) {
            out += "    hint " + std::to_string(h + 1) + ": " + inQuotes(e.hints[h], kWhole) + "\n";
        }
        std::size_t k = 0;  // index into places, which list every glyph of every box in order
        for (std::size_t b = 0; b < e.boxes.size(); ++b) {
            const Box& box = e.boxes[b];
            out += "    box " + std::to_string(b + 1);
            if (box.line > 0) out += " (line " + std::to_string(box.line) + ")";
            out += box.glyphs.empty() ? ": empty\n" : ":\n";
            for (const BoxGlyph& g : box.glyphs) {
                out += "      glyph " + std::to_string(g.glyph);
                if (g.glyph >= 1 && std::size_t(g.glyph) <= pictures.glyphs.size()) {
                    out += " (" + inQuotes(pictures.glyphs[std::size_t(g.glyph - 1)].name, kWhole) + ")";
                }
                out += " in the box at left " + std::to_string(g.left) + ", top " + std::to_string(g.top) + ", right " +
                       std::to_string(g.right) + ", bottom " + std::to_string(g.bottom);
                if (k < e.places.size()) out += "; on screen " + placement(e.places[k]);
                out += "\n";
                ++k;
            }
        }
    }
    warningList(out, d.warnings);
}

// ---- JSON ----

// Writes JSON with two-space indentation; the caller keeps keys and values
// in the right order.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(std::string_view k) {
        separate();
        out_ += jsonString(k) + ": ";
        afterKey_ = true;
    }
    void value(std::string_view s) { scalar(jsonString(s)); }
    void utf8Value(std::string_view s) { scalar(jsonString(s, true)); }
    void value(const char* s) { value(std::string_view(s)); }
    void value(int n) { scalar(std::to_string(n)); }
    void value(bool b) { scalar(b ? "true" : "false"); }
    void null() { scalar("null"); }
    // A number that is null while unknown (-1).
    void size(int n) { n < 0 ? null() : value(n); }

    template <class T>
    void field(std::string_view k, const T& v) {
        key(k);
        value(v);
    }

private:
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) out_ += ',';
            first_.back() = false;
            out_ += '\n';
            out_.append(first_.size() * 2, ' ');
        }
    }
    void scalar(const std::string& text) {
        separate();
        out_ += text;
    }
    void open(char c) {
        separate();
        out_ += c;
        first_.push_back(true);
    }
    void close(char c) {
        bool empty = first_.back();
        first_.pop_back();
        if (!empty) {
            out_ += '\n';
            out_.append(first_.size() * 2, ' ');
        }
        out_ += c;
    }

    std::string& out_;
    std::vector<bool> first_;  // per open level: nothing written in it yet
    bool afterKey_ = false;
};

void jsonWarning(JsonWriter& j, const Warning& w) {
    j.beginObject();
    j.field("file", w.file);
    j.key("line");
    w.line > 0 ? j.value(w.line) : j.null();
    j.field("message", w.message);
    j.endObject();
}

void jsonPicture(JsonWriter& j, const Picture& p) {
    j.field("image", p.name);
    j.field("loaded", p.loaded);
    j.key("width");
    j.size(p.width);
    j.key("height");
    j.size(p.height);
}

void jsonPictures(JsonWriter& j, const GlyphSection& s) {
    j.beginObject();
    j.field("file", s.file);
    j.field("found", s.found);
    j.field("count", int(s.glyphs.size()));
    j.key("list");
    j.beginArray();
    for (std::size_t i = 0; i < s.glyphs.size(); ++i) {
        j.beginObject();
        j.field("number", int(i + 1));
        j.field("line", s.glyphs[i].line);
        jsonPicture(j, s.glyphs[i]);
        j.endObject();
    }
    j.endArray();
    j.key("fixed");
    j.beginArray();
    for (std::size_t p = 0; p < s.fixed.size(); ++p) {
        j.beginObject();
        j.field("position", int(p));
        j.field("role", s.fixed[p].role);
        jsonPicture(j, s.fixed[p]);
        j.endObject();
    }
    j.endArray();
    j.key("icon");
    j.beginObject();
    jsonPicture(j, s.icon);
    j.endObject();
    j.endObject();
}

void jsonIntro(JsonWriter& j, const IntroSection& s) {
    j.beginObject();
    j.field("file", s.file);
    j.field("found", s.found);
    j.field("storedLines", s.storedLines);
    j.field("paragraphBreaks", s.paragraphBreaks);
    j.key("area");
    j.beginObject();
    j.field("width", s.area.width);
    j.field("height", s.area.height);
    j.endObject();
    j.key("font");
    j.beginObject();
    j.field("family", s.fontFamily);
    j.field("style", fontStyleName(s.fontStyle));
    j.field("size", s.fontSize);
    j.endObject();
    j.key("letter");
    j.beginObject();
    j.field("width", s.letter.width);
    j.field("height", s.letter.height);
    j.endObject();
    j.key("pages");
    j.beginArray();
    for (const std::string& p : s.pages) j.value(p);
    j.endArray();
    j.endObject();
}

void jsonDrill(JsonWriter& j, const DrillSection& d) {
    j.beginObject();
    j.field("name", d.title);
    j.field("file", d.file);
    j.field("found", d.found);
    j.field("count", int(d.entries.size()));
    j.key("entries");
    j.beginArray();
    for (std::size_t n = 0; n < d.entries.size(); ++n) {
        const Entry& e = d.entries[n];
        j.beginObject();
        j.field("number", int(n + 1));
        j.key("line");
        e.line > 0 ? j.value(e.line) : j.null();
        j.field("definition", e.definition);
        j.key("hints");
        j.beginArray();
        for (const std::string& h : e.hints) j.value(h);
        j.endArray();
        j.key("boxes");
        j.beginArray();
        for (const Box& b : e.boxes) {
            j.beginObject();
            j.key("line");
            b.line > 0 ? j.value(b.line) : j.null();
            j.key("glyphs");
            j.beginArray();
            for (const BoxGlyph& g : b.glyphs) {
                j.beginObject();
                j.field("glyph", g.glyph);
                j.field("left", g.left);
                j.field("top", g.top);
                j.field("right", g.right);
                j.field("bottom", g.bottom);
                j.endObject();
            }
            j.endArray();
            j.endObject();
        }
        j.endArray();
        j.key("places");
        j.beginArray();
        std::vector<int> glyphs;
        for (const Box& b : e.boxes) {
            for (const BoxGlyph& g : b.glyphs) glyphs.push_back(g.glyph);
        }
        for (std::size_t k = 0; k < e.places.size(); ++k) {
            const platform::Rectangle& r = e.places[k];
            j.beginObject();
            if (k < glyphs.size()) j.field("glyph", glyphs[k]);
            j.field("left", r.x);
            j.field("top", r.y);
            j.field("width", r.width);
            j.field("height", r.height);
            j.field("placement", placement(r));
            j.endObject();
        }
        j.endArray();
        j.endObject();
    }
    j.endArray();
    j.endObject();
}

}  // namespace

std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            code = (code << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string systemText(std::string_view text) { return isUtf8(text) ? std::string(text) : latin1ToUtf8(text); }

std::string jsonString(std::string_view text, bool utf8) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Control characters, C0 and C1 alike, are written as escapes
                // so that a reader never meets them raw.
                if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else if (utf8) {
                    out += ch;
                } else {
                    out += latin1ToUtf8(std::string_view(&ch, 1));
                }
        }
    }
    out += '"';
    return out;
}

std::string summaryLine(const Report& report) {
    std::vector<const Warning*> warnings = allWarnings(report);
    if (warnings.empty()) return "No problems found.";
    std::set<std::string> files;
    for (const Warning* w : warnings) files.insert(w->file);
    return plural(warnings.size(), "warning", "warnings") + " in " + plural(files.size(), "file", "files") + ".";
}

std::string plainReport(const Report& r) {
    std::string out;
    plainPictures(out, r.glyphs);
    plainIntro(out, r.intro);
    for (const DrillSection& d : r.drills) plainDrill(out, d, r.glyphs);
    out += "\n" + summaryLine(r) + "\n";
    return "Lesson folder " + systemText(r.folder) + "\n\n" + latin1ToUtf8(out);
}

std::string jsonReport(const Report& r) {
    std::string out;
    JsonWriter j(out);
    j.beginObject();
    j.key("folder");
    j.utf8Value(systemText(r.folder));
    j.key("glyphs");
    jsonPictures(j, r.glyphs);
    j.key("introduction");
    jsonIntro(j, r.intro);
    j.key("drills");
    j.beginArray();
    for (const DrillSection& d : r.drills) jsonDrill(j, d);
    j.endArray();
    j.key("warnings");
    j.beginArray();
    for (const Warning* w : allWarnings(r)) jsonWarning(j, *w);
    j.endArray();
    j.field("summary", summaryLine(r));
    j.field("exit", r.exitStatus);
    j.endObject();
    out += '\n';
    return out;
}

}  // namespace check
