/*
 * Turns one spelling into a PNG of the glyph panel as a drill screen draws it. It checks the
 * picture's name, gathers signs and drills from the given tables or from the built-in codes, then
 * finds the drill entry that holds the spelling or adds one. A lesson pack goes into a scratch
 * folder, its drill file is cut down to that entry, and the tutor runs there without a display so
 * that the panel's pixels can be copied out. Problems collect in one list, and a stage that fails
 * reports them and ends the run with 1. The working folder, which the whole process shares,
 * changes while the tutor runs.
 */
#include "tools/lessonmaker/show.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>

#include "platform/surface.h"
#include "platform/toolkit.h"
#include "shell/pelorin.h"
#include "shell/tutorframe.h"
#include "tools/lessonmaker/pack.h"
#include "tools/lessonmaker/signnames.h"

namespace lessonmaker {

namespace fs = std::filesystem;

namespace {

// Where the spelling's lesson is made; removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        // mkdtemp replaces the XXXXXX inside pattern itself, so pattern holds the real folder name
        // by the time path_ takes it. On failure path_ stays empty and error_ is set instead.
        std::string pattern = (fs::temp_directory_path(ec) / "pelorin-make-show-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        else error_ = pattern + ": cannot be made: " + std::strerror(errno);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // An empty path_ means no folder was made, so there is nothing to remove. The error_code
        // form keeps a failed removal from throwing out of the destructor.
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // A copy would name the same folder, and the first of the two to be destroyed would remove it
    // under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    fs::path path_;
    std::string error_;
};

// Why the picture cannot be written where it is asked for; empty when it can.
// Told before anything is drawn, and the name must end in .png, so that a
// slip in the command line never overwrites a table.
std::string pictureProblem(const std::string& picture) {
    // The ending is compared in lower case, so owl.PNG passes, while a name without an extension
    // gives an empty string and is refused.
    std::string lower = fs::path(picture).extension().string();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower != ".png") return picture + ": the picture is a PNG file; give a name that ends in .png";
    std::error_code ec;
    if (fs::is_directory(picture, ec)) return picture + ": cannot be written: it is a folder";
    // A bare name such as owl.png has an empty parent path, so it is made absolute first and the
    // check falls on the working folder.
    const fs::path folder = fs::absolute(picture, ec).parent_path();
    if (!fs::is_directory(folder, ec)) return picture + ": cannot be written: there is no folder " + folder.string();
    return {};
}

// The drill file with only its entry-th entry (from 0): the drill's entries
// are separated by an empty line.
bool keepOnlyEntry(const fs::path& drillFile, std::size_t entry, Diagnostics& problems) {
    std::ifstream in(drillFile, std::ios::binary);
    // The whole file is in memory before the same path is opened again below with trunc, which
    // empties it.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t start = 0;
    // Each turn skips one separator. With "a\n\nb\n\nc\n" and entry 1, the break is found at 1 and
    // start becomes 3; the next break is at 4, so two characters, "b\n", are kept.
    for (std::size_t e = 0; e < entry && start != std::string::npos; ++e) {
        start = text.find("\n\n", start);
        if (start != std::string::npos) start += 2;
    }
    // start equals the size when the text ends in an empty line and the entry asked for would come
    // after it.
    if (start == std::string::npos || start >= text.size()) {
        problems.push_back(drillFile.string() + ": the entry shown is missing");
        return false;
    }
    const std::size_t end = text.find("\n\n", start);
    std::ofstream out(drillFile, std::ios::binary | std::ios::trunc);
    // The + 1 keeps the newline that ends the entry's last line. The last entry has no break after
    // it and runs to the end of the text.
    out << text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    out.close();
    if (!out) problems.push_back(drillFile.string() + ": cannot be written");
    return bool(out);
}

// The tutor started without a display on the lesson folder, as a learner
// starts it there; the drill screen of the drill file shown, and its glyph
// panel's pixels as the screen shows them. The drill file should hold one
// entry, which the screen then shows.
std::optional<platform::Surface> drillGlyphPanel(const fs::path& lesson, const DrillKind& drill, std::string& why) {
    // This function starts and stops the toolkit itself, so it must not begin while one is
    // running.
    if (platform::Toolkit::isRunning()) {
        why = "the tutor's toolkit is already running in this program";
        return std::nullopt;
    }
    // The tutor reads the lesson from its working folder.
    std::error_code ec;
    const fs::path home = fs::current_path(ec);
    if (!ec) fs::current_path(lesson, ec);
    if (ec) {
        why = lesson.string() + ": cannot be entered: " + ec.message();
        return std::nullopt;
    }
    std::optional<platform::Surface> panel;
    if (!platform::Toolkit::start(platform::Toolkit::Display::Headless)) {
        why = "the tutor's toolkit cannot start";
    } else {
        platform::Toolkit& tk = platform::Toolkit::get();
        Pelorin::main({});
        // Loading always ends: a picture that cannot be read ends with an error, never a wait.
        tk.runUntil([] { return Pelorin::tutorFrame != nullptr && Pelorin::loadFrame == nullptr; });
        tk.flush();
        TutorFrame& tutor = *Pelorin::tutorFrame;
        tutor.showPanel(drill.panel);
        tk.flush();
        const VocabPanel* screen = tutor.drillScreen(drill.panel);
        const platform::Surface* shown = tk.screenPixels(tutor);
        // The null tests come first, as the last test calls through screen.
        if (screen == nullptr || shown == nullptr || screen->getDisplayedWord() == 0) {
            why = "the tutor shows no word on the " + std::string(drill.title) + " screen";
        } else {
            const korvane::BackPanel* glyphs = screen->getGlyphPanel();
            const platform::Rectangle area =
                shown->deviceRect({glyphs->locationInWindow().x, glyphs->locationInWindow().y, glyphs->getWidth(),
                                   glyphs->getHeight()});
            // shown comes from the toolkit, which is stopped before this function returns, so the
            // pixels are copied row by row into a surface that panel then owns.
            platform::Surface cut(area.width, area.height);
            for (int y = 0; y < area.height; ++y) {
                std::copy_n(shown->row(area.y + y) + area.x, area.width, cut.row(y));
            }
            panel = std::move(cut);
        }
        // This also runs when no word was shown, so a toolkit that started is stopped on both
        // branches.
        Pelorin::closeAll();
        tk.flush();
        platform::Toolkit::stop();
    }
    // Reached also when the toolkit could not start. The caller's scratch folder is removed later,
    // so the process has left it by then.
    fs::current_path(home, ec);
    return panel;
}

// Notes come first, then the problems and their count. The result is 1 whatever the lists hold, so
// runShow can return it directly.
int report(const Diagnostics& notes, const Diagnostics& problems, std::ostream& err) {
    for (const std::string& note : notes) err << note << "\n";
    for (const std::string& problem : problems) err << problem << "\n";
    err << "pelorin-make: " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
    return 1;
}

}  // namespace

int runShow(const ShowRequest& request, const SignRenderer& renderer, std::ostream& out, std::ostream& err) {
    const std::string where = "--show";
    Diagnostics problems, notes;
    // A bad picture name does not end the run yet, so problems in the tables are reported along
    // with it.
    if (std::string why = pictureProblem(request.picture); !why.empty()) problems.push_back(why);

    LessonSources sources;
    std::set<std::string> codes;
    if (request.tables) {
        sources = readLessonSources(*request.tables, problems);
        notes = sources.notes;
        for (const Sign& sign : sources.signs) codes.insert(sign.code);
    } else {
        const std::vector<std::string> all = hieroglyphCodes();
        codes.insert(all.begin(), all.end());
        // Without tables the drills carry no entries, so the search below finds no match and the
        // spelling is added as a new word.
        for (const DrillFiles& files : drillFiles()) {
            Drill drill;
            drill.table = files.table;
            drill.packFile = files.packFile;
            drill.absent = true;
            sources.drills.push_back(std::move(drill));
        }
    }
    if (!problems.empty()) return report(notes, problems, err);
    std::optional<std::vector<QuadratNode>> boxes = readSpelling(request.spelling, codes, where, problems);
    if (!boxes) return report(notes, problems, err);

    if (!request.tables) {
        // The set drops repeats, so G17-G17 gives one sign.
        std::set<std::string> used;
        for (const QuadratNode& box : *boxes) {
            for (const std::string& code : signCodes(box)) used.insert(code);
        }
        for (const std::string& code : used) sources.signs.push_back({code, hieroglyphCodePoint(code), "-", "", where});
        // The set is in plain text order, which puts G17 before G5 and Aa1 before B1; gardinerLess
        // compares category and number instead.
        std::sort(sources.signs.begin(), sources.signs.end(),
                  [](const Sign& a, const Sign& b) { return gardinerLess(a.code, b.code); });
    }

    // The entry that spells it, or a new Vocabulary word.
    std::size_t drill = sources.drills.size(), entry = 0;
    for (std::size_t k = 0; k < sources.drills.size() && drill == sources.drills.size(); ++k) {
        const std::vector<DrillEntry>& entries = sources.drills[k].entries;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (entries[e].boxes == *boxes) {
                drill = k;
                entry = e;
                break;
            }
        }
    }
    const bool added = drill == sources.drills.size();
    if (added) {
        // Finding vocabulary.txt is what ends this loop, so sources.drills must hold a drill with
        // that pack file.
        for (drill = 0; sources.drills[drill].packFile != std::string("vocabulary.txt"); ++drill) {}
        DrillEntry word;
        // Colons cut the fields of a drill file, so the spelling cannot be the answer.
        word.answer = "shown";
        word.boxes = *boxes;
        word.where = where;
        // The size before push_back is the new word's index: after three entries it is 3.
        entry = sources.drills[drill].entries.size();
        sources.drills[drill].entries.push_back(std::move(word));
    }
    const Drill& shownDrill = sources.drills[drill];
    const DrillKind* kind = tutorDrill(shownDrill.packFile);
    if (kind == nullptr) {
        problems.push_back(shownDrill.packFile + ": the tutor has no drill that reads it");
        return report(notes, problems, err);
    }

    // The folder lives until runShow returns, on the failing paths too, so it outlasts the tutor's
    // run in it.
    ScratchFolder lesson;
    if (!lesson.error().empty()) {
        problems.push_back(lesson.error());
        return report(notes, problems, err);
    }
    Diagnostics packNotes;  // about the scratch lesson's pack, which is not kept
    // The pack must be written before its drill file can be cut down. entry is an index into the
    // drill's entries, so it fits only while the file lists them in the same order.
    if (!writePack(sources, renderer, lesson.path().string(), kFontCopyrightFile, problems, packNotes) ||
        !keepOnlyEntry(lesson.path() / shownDrill.packFile, entry, problems)) {
        return report(notes, problems, err);
    }
    std::string why;
    // Made absolute before drillGlyphPanel changes the working folder, so a relative name keeps
    // the meaning it had when the command was given.
    const fs::path picture = fs::absolute(request.picture);
    std::optional<platform::Surface> panel = drillGlyphPanel(lesson.path(), *kind, why);
    if (!panel) {
        problems.push_back(where + ": " + why);
        return report(notes, problems, err);
    }
    if (!platform::savePng(*panel, picture.string())) {
        std::error_code ignored;
        // Removes what a failed save may have left, so that no partial picture stays under the
        // name asked for.
        fs::remove(picture, ignored);
        problems.push_back(request.picture + ": cannot be written");
        return report(notes, problems, err);
    }
    // Notes on the tables go to err even on success, which leaves out with the one result line.
    for (const std::string& note : notes) err << note << "\n";
    out << "pelorin-make: wrote " << request.picture << ": \"" << request.spelling << "\" as the " << kind->title
        << " drill shows it, " << panel->width() << " x " << panel->height() << " pixels"
        << (added ? "" : " (" + shownDrill.entries[entry].where + ")") << "\n";
    return 0;
}

}  // namespace lessonmaker
