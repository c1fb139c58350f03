#include "tools/check_output.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "tools/check_review.h"

namespace check {

namespace {

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
// Output is handed to the stream in pieces of about this size.
constexpr std::size_t kFlushBytes = 64 * 1024;

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void appendUtf8(std::string& out, std::string_view latin1) {
    for (char ch : latin1) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::string location(const Warning& w) {
    return w.line > 0 ? w.file + ":" + std::to_string(w.line) + ": " : w.file + ": ";
}

std::string pictureState(const Picture& p) {
    if (!p.loaded) return "does not load";
    return std::to_string(p.width) + " x " + std::to_string(p.height) + " pixels";
}

std::string notRead(bool unreadable) { return unreadable ? "cannot be read" : "not found"; }

std::string fontStyleName(int style) {
    switch (style) {
        case 1: return "bold";
        case 2: return "italic";
        case 3: return "bold italic";
        default: return "plain";
    }
}

// The report is written as it is made, but read top-down: the problems go
// to one scratch file and the items to another, and the two are copied out
// behind the summary at the end, so a report of any size costs no memory.
// Without scratch files it falls back to one stream, each section's warnings
// after its items.
class PlainWriter : public ReportWriter {
public:
    PlainWriter(std::FILE* to, bool problemsOnly) : to_(to), problemsOnly_(problemsOnly) {
        problems_ = std::tmpfile();
        if (!problemsOnly_) items_ = problems_ != nullptr ? std::tmpfile() : nullptr;
        if (!problemsOnly_ && items_ == nullptr && problems_ != nullptr) {
            std::fclose(problems_);
            problems_ = nullptr;
        }
    }
    ~PlainWriter() override {
        if (problems_ != nullptr) std::fclose(problems_);
        if (items_ != nullptr) std::fclose(items_);
    }

    void begin(const std::string& folder) override {
        header_ = "Lesson folder " + systemText(folder) + "\n\n";  // already UTF-8
        if (problems_ == nullptr) {
            out_ += header_;
            if (problemsOnly_) problemsOnly_ = false;  // nothing to hold the problems apart in
        }
        current_ = items_ != nullptr ? items_ : problems_ != nullptr ? nullptr : to_;
    }

    void glyphsBegin(const GlyphListHeader& h) override {
        put("Glyph list " + h.file + ": " +
            (h.found ? plural(h.count, "glyph", "glyphs") + "\n" : notRead(h.unreadable) + ", so no glyphs\n"));
    }

    void glyph(std::size_t number, const Picture& p) override {
        put("  glyph " + std::to_string(number) + " (line " + std::to_string(p.line) +
            "): " + inQuotes(p.name, kWhole) + ", " + pictureState(p) + "\n");
    }

    void ownPictures(const std::vector<Picture>& fixed, const Picture& icon) override {
        put("  The tutor's own pictures:\n");
        for (const Picture& p : fixed)
            put("    " + inQuotes(p.name, kWhole) + ", " + pictureState(p) + ", " + p.role + "\n");
        put("    " + inQuotes(icon.name, kWhole) + ", " + pictureState(icon) + ", " + icon.role + "\n");
    }

    void introBegin(const IntroHeader& s) override {
        page_ = 0;
        if (!s.found) {
            put("\nIntroduction " + s.file + ": " + notRead(s.unreadable) + ", so the introduction is empty\n");
            return;
        }
        put("\nIntroduction " + s.file + ": " +
            plural(std::size_t(s.storedLines), "stored line", "stored lines") + ", " +
            plural(std::size_t(s.paragraphBreaks), "paragraph break", "paragraph breaks") + "\n");
        put("  " + plural(s.pages, "page", "pages") + " for a text area of " + std::to_string(s.area.width) + " x " +
            std::to_string(s.area.height) + " pixels in " + s.fontFamily + " " + fontStyleName(s.fontStyle) + " " +
            std::to_string(s.fontSize) + " (letter o " + std::to_string(s.letter.width) + " pixels wide, lines " +
            std::to_string(s.letter.height) + " pixels high)\n");
    }

    // A page's text as it would read on screen, each of its lines marked so
    // that blanks at either end show.
    void introPage(std::string_view page) override {
        put("  Page " + std::to_string(++page_) + ":\n");
        std::size_t pos = 0;
        for (;;) {
            std::size_t end = page.find('\n', pos);
            std::string_view line =
                page.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            std::string shown = inQuotes(line, kWhole);
            put("    | " + shown.substr(1, shown.size() - 2) + "\n");
            if (end == std::string_view::npos) break;
            pos = end + 1;
        }
    }

    void drillBegin(const DrillHeader& d) override {
        put("\n" + d.title + " drill " + d.file + ": " +
            (d.found ? plural(d.count, "word", "words") + "\n" : notRead(d.unreadable) + ", so no words\n"));
    }

    void entry(std::size_t number, const Entry& e) override {
        std::string out = "  Word " + std::to_string(number);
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
                if (g.picture != nullptr) out += " (" + inQuotes(*g.picture, kWhole) + ")";
                out += " in the box at left " + std::to_string(g.left) + ", top " + std::to_string(g.top) + ", right " +
                       std::to_string(g.right) + ", bottom " + std::to_string(g.bottom);
                if (k < e.places.size()) out += "; on screen " + placement(e.places[k]);
                out += "\n";
                ++k;
            }
        }
        put(out);
    }

    void sectionEnd() override { warned_ = false; }

    void finish(int) override {
        if (problems_ == nullptr) {
            put("\n" + summaryLine() + "\n");
            writeNotes();
            flush();
            return;
        }
        flush();
        std::string top = header_ + summaryLine() + "\n";
        if (warningCount() > 0) top += "\nProblems, in the order of the files:\n";
        std::fwrite(top.data(), 1, top.size(), to_);
        copy(problems_);
        current_ = to_;
        writeNotes();
        if (items_ != nullptr) {
            put("\nWhat the tutor makes of each file:\n\n");
            flush();
            copy(items_);
        }
        flush();
    }

    bool warningsLast() const override { return false; }

protected:
    void writeWarning(const Warning& w) override {
        if (problems_ != nullptr) {
            std::FILE* was = current_;
            flush();
            current_ = problems_;
            put("    " + location(w) + w.message + "\n");
            flush();
            current_ = was;
            return;
        }
        if (!warned_) put("  Warnings:\n");
        warned_ = true;
        put("    " + location(w) + w.message + "\n");
    }

private:
    void writeNotes() {
        if (notes().empty()) return;
        put("\nNotes (no problems):\n");
        for (const Warning& n : notes()) put("    " + location(n) + n.message + "\n");
    }

    // Latin-1 text of the report, written as UTF-8.
    void put(std::string_view latin1) {
        appendUtf8(out_, latin1);
        if (out_.size() >= kFlushBytes) flush();
    }
    // Hands what is written to where it goes now; items of a problems-only
    // report go nowhere.
    void flush() {
        if (current_ != nullptr) std::fwrite(out_.data(), 1, out_.size(), current_);
        out_.clear();
    }
    void copy(std::FILE* from) {
        std::rewind(from);
        char buffer[64 * 1024];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;) std::fwrite(buffer, 1, n, to_);
    }

    std::FILE* to_;
    bool problemsOnly_;
    std::FILE* problems_ = nullptr;  // scratch files, or null
    std::FILE* items_ = nullptr;
    std::FILE* current_ = nullptr;   // where put's text goes
    std::string header_;
    std::string out_;
    bool warned_ = false;  // this section's warnings have begun
    std::size_t page_ = 0;
};

// ---- JSON ----

// Writes JSON with two-space indentation; the caller keeps keys and values
// in the right order. What is written goes to the stream in pieces.
class JsonWriter {
public:
    explicit JsonWriter(std::FILE* to) : to_(to) {}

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
    void value(std::size_t n) { scalar(std::to_string(n)); }
    void value(bool b) { scalar(b ? "true" : "false"); }
    void null() { scalar("null"); }
    // A number that is null while unknown (-1).
    void size(int n) { n < 0 ? null() : value(n); }
    // A line number that is null for the file as a whole (0).
    void line(int n) { n > 0 ? value(n) : null(); }

    template <class T>
    void field(std::string_view k, const T& v) {
        key(k);
        value(v);
    }

    // Hands what is written so far to the stream once there is enough of it.
    void pass() {
        if (out_.size() >= kFlushBytes) flush();
    }
    void flush() {
        std::fwrite(out_.data(), 1, out_.size(), to_);
        out_.clear();
    }
    // Ends the document with a line feed and hands over the rest.
    void endLine() {
        out_ += '\n';
        flush();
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

    std::FILE* to_;
    std::string out_;
    std::vector<bool> first_;  // per open level: nothing written in it yet
    bool afterKey_ = false;
};

class JsonReportWriter : public ReportWriter {
public:
    explicit JsonReportWriter(std::FILE* to) : j_(to) {}

    void begin(const std::string& folder) override {
        j_.beginObject();
        j_.key("folder");
        j_.utf8Value(systemText(folder));
    }

    void glyphsBegin(const GlyphListHeader& h) override {
        section_ = Section::Glyphs;
        j_.key("glyphs");
        j_.beginObject();
        j_.field("file", h.file);
        j_.field("found", h.found);
        j_.field("count", h.count);
        j_.key("list");
        j_.beginArray();
    }

    void glyph(std::size_t number, const Picture& p) override {
        j_.beginObject();
        j_.field("number", number);
        j_.field("line", p.line);
        picture(p);
        j_.endObject();
        j_.pass();
    }

    void ownPictures(const std::vector<Picture>& fixed, const Picture& icon) override {
        j_.endArray();
        j_.key("fixed");
        j_.beginArray();
        for (std::size_t p = 0; p < fixed.size(); ++p) {
            j_.beginObject();
            j_.field("position", p);
            j_.field("role", fixed[p].role);
            picture(fixed[p]);
            j_.endObject();
        }
        j_.endArray();
        j_.key("icon");
        j_.beginObject();
        picture(icon);
        j_.endObject();
        listOpen_ = false;
    }

    void introBegin(const IntroHeader& s) override {
        section_ = Section::Intro;
        j_.key("introduction");
        j_.beginObject();
        j_.field("file", s.file);
        j_.field("found", s.found);
        j_.field("storedLines", s.storedLines);
        j_.field("paragraphBreaks", s.paragraphBreaks);
        j_.key("area");
        j_.beginObject();
        j_.field("width", s.area.width);
        j_.field("height", s.area.height);
        j_.endObject();
        j_.key("font");
        j_.beginObject();
        j_.field("family", s.fontFamily);
        j_.field("style", fontStyleName(s.fontStyle));
        j_.field("size", s.fontSize);
        j_.endObject();
        j_.key("letter");
        j_.beginObject();
        j_.field("width", s.letter.width);
        j_.field("height", s.letter.height);
        j_.endObject();
        j_.key("pages");
        j_.beginArray();
    }

    void introPage(std::string_view page) override {
        j_.value(page);
        j_.pass();
    }

    void drillBegin(const DrillHeader& d) override {
        openDrills();
        section_ = Section::Drill;
        j_.beginObject();
        j_.field("name", d.title);
        j_.field("file", d.file);
        j_.field("found", d.found);
        j_.field("count", d.count);
        j_.key("entries");
        j_.beginArray();
    }

    void entry(std::size_t number, const Entry& e) override {
        j_.beginObject();
        j_.field("number", number);
        j_.key("line");
        j_.line(e.line);
        j_.field("definition", e.definition);
        j_.key("hints");
        j_.beginArray();
        for (const std::string& h : e.hints) j_.value(h);
        j_.endArray();
        j_.key("boxes");
        j_.beginArray();
        for (const Box& b : e.boxes) {
            j_.beginObject();
            j_.key("line");
            j_.line(b.line);
            j_.key("glyphs");
            j_.beginArray();
            for (const BoxGlyph& g : b.glyphs) {
                j_.beginObject();
                j_.field("glyph", g.glyph);
                j_.field("left", g.left);
                j_.field("top", g.top);
                j_.field("right", g.right);
                j_.field("bottom", g.bottom);
                j_.endObject();
            }
            j_.endArray();
            j_.endObject();
        }
        j_.endArray();
        j_.key("places");
        j_.beginArray();
        std::size_t k = 0;
        for (const Box& b : e.boxes) {
            for (const BoxGlyph& g : b.glyphs) {
                if (k >= e.places.size()) break;
                place(&g, e.places[k++]);
            }
        }
        for (; k < e.places.size(); ++k) place(nullptr, e.places[k]);
        j_.endArray();
        j_.endObject();
        j_.pass();
    }

    void sectionEnd() override {
        switch (section_) {
            case Section::None: return;
            case Section::Glyphs:
                if (listOpen_) j_.endArray();
                j_.endObject();
                break;
            case Section::Intro:
            case Section::Drill:
                j_.endArray();
                j_.endObject();
                break;
        }
        section_ = Section::None;
        listOpen_ = true;
        j_.pass();
    }

    void finish(int exitStatus) override {
        openWarnings();
        j_.endArray();
        j_.key("notes");
        j_.beginArray();
        for (const Warning& n : notes()) object(n);
        j_.endArray();
        j_.field("summary", summaryLine());
        j_.field("exit", exitStatus);
        j_.endObject();
        j_.endLine();
    }

    bool warningsLast() const override { return true; }

protected:
    // The warnings are listed together after the drills.
    void writeWarning(const Warning& w) override {
        openWarnings();
        object(w);
        j_.pass();
    }

private:
    enum class Section { None, Glyphs, Intro, Drill };

    void openDrills() {
        if (drillsOpen_) return;
        j_.key("drills");
        j_.beginArray();
        drillsOpen_ = true;
    }
    // A warning or a note: its file, line and message.
    void object(const Warning& w) {
        j_.beginObject();
        j_.field("file", w.file);
        j_.key("line");
        j_.line(w.line);
        j_.field("message", w.message);
        j_.endObject();
    }

    void openWarnings() {
        if (warningsOpen_) return;
        openDrills();
        j_.endArray();
        j_.key("warnings");
        j_.beginArray();
        warningsOpen_ = true;
    }

    void picture(const Picture& p) {
        j_.field("image", p.name);
        j_.field("loaded", p.loaded);
        j_.key("width");
        j_.size(p.width);
        j_.key("height");
        j_.size(p.height);
    }

    void place(const BoxGlyph* g, const platform::Rectangle& r) {
        j_.beginObject();
        if (g != nullptr) j_.field("glyph", g->glyph);
        j_.field("left", r.x);
        j_.field("top", r.y);
        j_.field("width", r.width);
        j_.field("height", r.height);
        j_.field("placement", placement(r));
        j_.endObject();
    }

    JsonWriter j_;
    Section section_ = Section::None;
    bool listOpen_ = true;  // the glyph list's array is still open
    bool drillsOpen_ = false;
    bool warningsOpen_ = false;
};

}  // namespace

void ReportWriter::warning(const Warning& w) {
    if (w.note) {
        notes_.push_back(w);
        return;
    }
    ++warnings_;
    files_.insert(w.file);
    writeWarning(w);
}

std::string ReportWriter::summaryLine() const {
    std::string notes = notes_.empty() ? "" : " " + plural(notes_.size(), "note", "notes") + " below.";
    if (warnings_ == 0) return "No problems found." + notes;
    return plural(warnings_, "warning", "warnings") + " in " + plural(files_.size(), "file", "files") + "." + notes;
}

std::unique_ptr<ReportWriter> plainReportWriter(std::FILE* to, bool problemsOnly) {
    return std::make_unique<PlainWriter>(to, problemsOnly);
}
std::unique_ptr<ReportWriter> jsonReportWriter(std::FILE* to) { return std::make_unique<JsonReportWriter>(to); }

std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendUtf8(out, text);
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
                    appendUtf8(out, std::string_view(&ch, 1));
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace check
