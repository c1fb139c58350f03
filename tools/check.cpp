// pelorin-check: shows what the tutor will make of a lesson folder, and
// points at every line of its files that the tutor would drop or take in an
// unexpected way. Teachers run it after editing the lesson files.
//
// Usage: pelorin-check [--json] [--problems] [--width N] [--height N]
//                      [--font-size N] [--can-open] [--version] [--help] [FOLDER]
// Exit status: 0 when the folder is clean (notes aside), 1 when there are
// warnings, 2 when the folder cannot be read, holds lesson tables rather than
// a lesson, or the command line is wrong.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "korvane/layout.h"
#include "platform/font.h"
#include "platform/files.h"
#include "platform/lessonpack.h"
#include "platform/locallesson.h"
#include "screens/intropanel.h"
#include "tools/check_review.h"
#include "tools/check_output.h"
#include "tools/pack/lessonfiles.h"

#ifndef PELORIN_VERSION
#define PELORIN_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kExitClean = 0;
constexpr int kExitWarnings = 1;
constexpr int kExitUnreadable = 2;

// The tutor's introduction text: the page label of the introduction screen,
// which fills the 450 x 400 main window, in Dialog bold.
constexpr int kWindowWidth = 450;
constexpr int kWindowHeight = 400;
constexpr const char* kIntroLabelPlace = IntroPanel::PAGE_PLACEMENT;
constexpr int kIntroFontSize = IntroPanel::PAGE_FONT_SIZE;

// A count as the usage text says it: in words while it is small.
std::string countInWords(std::size_t n) {
    constexpr const char* kWords[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    return n < std::size(kWords) ? kWords[n] : std::to_string(n);
}

std::string usage(platform::Dimension area) {
    return "Usage: pelorin-check [--json] [--problems] [--width N] [--height N] [--font-size N] [--can-open] [--version] "
           "[--help] [FOLDER]\n"
           "\n"
           "Checks the lesson files in FOLDER (default: the current folder) as the tutor reads them. The\n"
           "report starts with a summary and lists, with file name and line number, every line or field\n"
           "that the tutor would skip or read differently from what was probably meant, naming the words\n"
           "that lose something; then notes about drills left out on purpose; then what the tutor makes of\n"
           "each file: the glyph list and its pictures, the introduction's pages, and every word of the\n" +
           countInWords(check::drillKinds().size()) + " drills with its hints, boxes and glyph places.\n"
           "\n"
           "  --problems       write only the summary, the problems and the notes\n"
           "  --json           write the report as JSON instead of plain text\n"
           "  --width N        width of the introduction's text area in pixels (default: the tutor's, " +
           std::to_string(area.width) +
           ")\n"
           "  --height N       height of the introduction's text area in pixels (default: the tutor's, " +
           std::to_string(area.height) +
           ")\n"
           "  --font-size N    point size of the introduction's font, Dialog bold (default " +
           std::to_string(kIntroFontSize) +
           ")\n"
           "  --can-open       only say whether the tutor can open FOLDER, which may also be a lesson pack\n"
           "                   file, as pelorin opens it: nothing and status 0 when it can, else why not\n"
           "                   and status 2\n"
           "  --version        show the version and stop\n"
           "  --help           show this help and stop\n"
           "\n"
           "Exit status: 0 when no problems were found (notes do not count), 1 when there are warnings,\n"
           "2 when the folder cannot be read, is no lesson folder, or the command line is wrong.\n";
}

struct Options {
    bool json = false;
    bool problemsOnly = false;
    bool help = false;
    bool version = false;
    bool canOpen = false;
    std::optional<int> width;
    std::optional<int> height;
    int fontSize = kIntroFontSize;
    std::string folder = ".";
};

std::optional<int> positiveNumber(std::string_view text, int most) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > most) return std::nullopt;
    return value;
}

// Parses the command line; on a mistake returns the message for the user.
std::optional<std::string> parseOptions(int argc, char** argv, Options& opt) {
    bool folderGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            std::string name = arg;
            std::optional<std::string> value;
            if (std::size_t eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
            if (name == "--json" || name == "--problems" || name == "--help" || name == "-h" || name == "--version" ||
                name == "--can-open") {
                if (value) return "the option " + name + " takes no value";
                if (name == "--json") opt.json = true;
                if (name == "--problems") opt.problemsOnly = true;
                if (name == "--help" || name == "-h") opt.help = true;
                if (name == "--version") opt.version = true;
                if (name == "--can-open") opt.canOpen = true;
                continue;
            }
            if (name == "--width" || name == "--height" || name == "--font-size") {
                if (!value) {
                    if (i + 1 >= argc) return "the option " + name + " needs a number";
                    value = argv[++i];
                }
                const int most = name == "--font-size" ? 1000 : 100000;
                std::optional<int> n = positiveNumber(*value, most);
                if (!n) {
                    return "the option " + name + " needs a whole number from 1 to " + std::to_string(most) +
                           ", not \"" + *value + "\"";
                }
                if (name == "--width") opt.width = n;
                if (name == "--height") opt.height = n;
                if (name == "--font-size") opt.fontSize = *n;
                continue;
            }
            return "unknown option " + arg;
        }
        if (folderGiven) return "only one lesson folder can be checked at a time";
        opt.folder = arg;
        folderGiven = true;
    }
    return std::nullopt;
}

platform::Dimension introArea(const Options& opt) {
    korvane::CompPos label(kIntroLabelPlace);
    platform::Dimension area = label.getPosition(platform::Insets{}, {kWindowWidth, kWindowHeight}).size();
    if (opt.width) area.width = *opt.width;
    if (opt.height) area.height = *opt.height;
    return area;
}

// The lesson's text files: a folder or a pack that holds none of them is no
// lesson the tutor can show.
std::vector<std::string> lessonTextFiles() {
    std::vector<std::string> names = {check::kGlyphListFile, check::kIntroductionFile};
    for (const DrillKind& d : check::drillKinds()) names.emplace_back(d.dataFile);
    return names;
}

std::string listed(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Whether the file at path is a lesson pack the tutor reads a lesson from:
// one within the tutor's cap that holds one of the lesson's text files whole.
bool isLessonPack(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (platform::readRegularFile(path, platform::kMaxLessonPackBytes, bytes) != platform::LoadProblem::None) {
        return false;
    }
    std::optional<platform::LessonPack> pack = platform::LessonPack::read(std::string(bytes.begin(), bytes.end()));
    if (!pack) return false;
    const std::vector<std::string> names = lessonTextFiles();
    for (const platform::LessonPack::File& file : pack->files()) {
        std::optional<std::string> inside = platform::LocalLesson::insideName(file.name);
        if (inside && std::find(names.begin(), names.end(), *inside) != names.end()) return true;
    }
    return false;
}

// What the stand-alone tutor would find at a path: the files of a lesson
// folder, a folder holding only their pack, a pack file of its own (which
// the launcher opens), or nothing it can show, and then why, for the
// teacher. nextStep ends the advice for lesson tables: what to run on the
// lesson once pelorin-make has built it.
enum class LessonPlace { Folder, PackedFolder, PackFile };
struct Judgement {
    std::optional<LessonPlace> place;
    std::string problem;
};

Judgement judgeLesson(const std::string& path, bool packFiles, const std::string& nextStep) {
    const std::string shown = "\"" + check::systemText(path) + "\"";
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return {std::nullopt, (packFiles ? "there is no folder or file " : "there is no folder ") + shown};
    if (!fs::is_directory(st)) {
        if (packFiles && isLessonPack(path)) return {LessonPlace::PackFile, {}};
        return {std::nullopt, shown + (packFiles ? " is a file, not a lesson folder nor a lesson pack"
                                                  : " is a file, not a lesson folder")};
    }
    const fs::path folder(path);
    fs::directory_iterator listing(folder, ec);
    if (ec) return {std::nullopt, "cannot read the folder " + shown + ": " + ec.message()};

    // The tables a lesson is made from are no lesson the tutor can read;
    // with no glyph list beside them, say which program turns them into one.
    std::vector<std::string> tables;
    const auto drills = check::drillKinds();
    for (const fs::directory_entry& entry : listing) {
        std::string name = entry.path().filename().string();
        const bool drillTable = std::any_of(drills.begin(), drills.end(),
                                            [&](const DrillKind& d) { return name == d.table; });
        if (name.ends_with(".tsv") && (name.starts_with("signs") || drillTable)) tables.push_back(name);
    }
    if (!tables.empty() && !fs::exists(folder / check::kGlyphListFile, ec)) {
        std::sort(tables.begin(), tables.end());
        return {std::nullopt, shown + " looks like lesson tables (" + listed(tables) +
                                  "), not a lesson folder; build the lesson with: pelorin-make " + shown +
                                  " LESSON_FOLDER, then " + nextStep};
    }

    const std::vector<std::string> names = lessonTextFiles();
    for (const std::string& name : names) {
        if (fs::exists(folder / name, ec)) return {LessonPlace::Folder, {}};
    }
    if (isLessonPack((folder / platform::kLessonPackFile).string())) return {LessonPlace::PackedFolder, {}};
    return {std::nullopt, shown + " holds none of the lesson files (" + listed(names) + "); is it the lesson folder?"};
}

// Enters the lesson folder, since the tutor reads every name relative to its
// working directory. On failure returns the message for the teacher.
std::optional<std::string> enterFolder(const std::string& folder) {
    const std::string shown = "\"" + check::systemText(folder) + "\"";
    Judgement judged = judgeLesson(folder, false, "run pelorin-check LESSON_FOLDER");
    if (!judged.place) return judged.problem;
    if (*judged.place == LessonPlace::PackedFolder) {
        // The report is about the files themselves, which the pack only copies.
        return shown + " holds none of the lesson files (" + listed(lessonTextFiles()) + "), only their pack " +
               platform::kLessonPackFile + ", which pelorin opens; to check the lesson, unpack it there first: tar -xf " +
               platform::kLessonPackFile;
    }
    std::error_code ec;
    fs::current_path(folder, ec);
    if (ec) return "cannot open the folder " + shown + ": " + ec.message();
    return std::nullopt;
}

// A lesson pack beside the files (pelorin-pack) speaks for all of them when
// the lesson is served: what it holds otherwise than the folder is warned
// about with the pictures, which are most of what it holds.
class WithPackWarnings : public check::Inspection {
public:
    explicit WithPackWarnings(std::unique_ptr<check::Inspection> pictures) : pictures_(std::move(pictures)) {}
    void writeItems(check::ReportWriter& out) override { pictures_->writeItems(out); }
    void writeWarnings(check::ReportWriter& out) override {
        pictures_->writeWarnings(out);
        for (std::string& message : lessonpack::packMismatches(platform::kLessonPackFile)) {
            out.warning({platform::kLessonPackFile, 0, std::move(message)});
        }
    }

private:
    std::unique_ptr<check::Inspection> pictures_;
};

void write(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

int fail(const Options& opt, const std::string& folder, const std::string& message) {
    write(stderr, "pelorin-check: " + message + "\n");
    if (opt.json) {
        write(stdout, "{\n  \"folder\": " + check::jsonString(check::systemText(folder), true) +
                          ",\n  \"error\": " + check::jsonString(message, true) +
                          ",\n  \"exit\": " + std::to_string(kExitUnreadable) + "\n}\n");
    }
    return kExitUnreadable;
}

int run(int argc, char** argv) {
    Options opt;
    if (std::optional<std::string> mistake = parseOptions(argc, argv, opt)) {
        write(stderr, "pelorin-check: " + *mistake + "\n" + "Try pelorin-check --help.\n");
        return kExitUnreadable;
    }
    if (opt.help) {
        write(stdout, usage(introArea(Options{})));
        return kExitClean;
    }
    if (opt.version) {
        write(stdout, std::string("pelorin-check ") + PELORIN_VERSION + "\n");
        return kExitClean;
    }

    if (opt.canOpen) {
        // The launcher's question, before it starts the tutor on what it was given.
        Judgement judged = judgeLesson(opt.folder, true, "open it with: pelorin LESSON_FOLDER");
        if (judged.place) return kExitClean;
        write(stdout, judged.problem + "\n");
        return kExitUnreadable;
    }

    std::error_code ec;
    fs::path absolute = fs::absolute(opt.folder, ec);
    std::string folder = ec ? opt.folder : absolute.lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (std::optional<std::string> problem = enterFolder(opt.folder)) return fail(opt, folder, *problem);

    std::unique_ptr<check::ReportWriter> out =
        opt.json ? check::jsonReportWriter(stdout) : check::plainReportWriter(stdout, opt.problemsOnly);
    out->begin(folder);
    ImageTable table;
    // The sections are kept to the end: the JSON report lists the warnings
    // of all of them there, and every drill's words are asked about by the
    // warnings of the others.
    std::vector<std::unique_ptr<check::Inspection>> done;
    auto writeSection = [&](std::unique_ptr<check::Inspection> section) {
        section->writeItems(*out);
        if (!out->warningsLast()) section->writeWarnings(*out);
        out->sectionEnd();
        done.push_back(std::move(section));
    };
    // The drills are read before the glyph section is written, so that a
    // picture's warning can name the words that lose it.
    check::LessonWords words;
    std::unique_ptr<check::Inspection> pictures =
        std::make_unique<WithPackWarnings>(check::inspectPictures(table, words));
    const int numGlyphs = int(table.size()) - Pelorin::NUM_FIXED_IMAGES;
    std::vector<std::unique_ptr<check::Inspection>> drills;
    for (const DrillKind& d : check::drillKinds()) drills.push_back(check::inspectDrill(d, numGlyphs, table, words));
    writeSection(std::move(pictures));
    const platform::Font introFont("Dialog", platform::Font::BOLD, opt.fontSize);
    writeSection(check::inspectIntroduction(introArea(opt), introFont));
    for (auto& drill : drills) writeSection(std::move(drill));
    if (out->warningsLast()) {
        for (const auto& section : done) section->writeWarnings(*out);
    }
    const int status = out->warningCount() > 0 ? kExitWarnings : kExitClean;
    out->finish(status);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        write(stderr, "pelorin-check: the report could not be written in full\n");
        return kExitUnreadable;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // Running out of memory on an enormous lesson folder, for instance.
        write(stderr, std::string("pelorin-check: the check could not finish: ") + e.what() + "\n");
        return kExitUnreadable;
    }
}
