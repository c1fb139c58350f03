// The content generator's source tables are edited by hand. Whatever bytes a
// sign table, a drill table and the introduction hold, reading them must
// either report problems or give lessons that the lesson files can carry:
// known signs only, Latin-1 text without colons or tabs, one to three hints.
//
// The input is cut into the three files at the first two lines that hold
// only "%%", so real tables serve as seeds as they are. The drill table stands
// for all four drills, so that tables which read cleanly also go through the
// checks that hold the tables to one another.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/tempfolder.h"
#include "tools/lessonmaker/tables.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// A folder of the fuzzer's own, made once.
struct Workspace {
    pelorintest::TempFolder dir{"pelorin-tablesfuzz"};
    void write(const std::string& name, std::string_view text) const {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
    }
};

// The next part of the input, up to a line "%%" or the end.
std::string_view nextPart(std::string_view& rest) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = rest.find('\n', at);
        if (end == std::string_view::npos) break;
        if (rest.substr(at, end - at) == "%%") {
            std::string_view part = rest.substr(0, at);
            rest.remove_prefix(end + 1);
            return part;
        }
        at = end + 1;
    }
    std::string_view part = rest;
    rest = {};
    return part;
}

bool noControls(const std::string& latin1) {
    for (unsigned char c : latin1) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

// Text for a field of a lesson file, where colons cut fields.
bool fitsLessonFile(const std::string& text) {
    return !text.empty() && text.find(':') == std::string::npos && noControls(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workspace workspace;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    workspace.write("signs.tsv", nextPart(rest));
    const std::string_view drillTable = nextPart(rest);
    for (const lessonmaker::DrillFiles& files : lessonmaker::drillFiles()) workspace.write(files.table, drillTable);
    workspace.write(lessonmaker::kIntroductionFile, rest);

    lessonmaker::Diagnostics problems;
    const lessonmaker::LessonSources sources = lessonmaker::readLessonSources(workspace.dir.string(), problems);
    for (const std::string& problem : problems) check(!problem.empty());

    std::set<std::string> codes;
    std::set<char32_t> points;
    for (const lessonmaker::Sign& sign : sources.signs) {
        check(lessonmaker::isGardinerCode(sign.code));
        check(codes.insert(sign.code).second);
        check(sign.codePoint >= 0x13000 && sign.codePoint <= 0x1342E);
        check(points.insert(sign.codePoint).second);
        check(noControls(sign.meaning));
    }
    for (std::size_t i = 1; i < sources.signs.size(); ++i) {
        check(!lessonmaker::gardinerLess(sources.signs[i].code, sources.signs[i - 1].code));
    }

    check(sources.drills.size() == lessonmaker::drillFiles().size());
    for (const lessonmaker::Drill& drill : sources.drills) {
        std::set<std::string> answers;
        for (const lessonmaker::DrillEntry& entry : drill.entries) {
            check(fitsLessonFile(entry.answer));
            check(answers.insert(entry.answer).second);
            check(!entry.hints.empty() && entry.hints.size() <= 3);
            for (const std::string& hint : entry.hints) check(fitsLessonFile(hint));
            check(!entry.boxes.empty());
            for (const lessonmaker::QuadratNode& box : entry.boxes) {
                for (const std::string& code : lessonmaker::signCodes(box)) check(codes.count(code) == 1);
            }
        }
    }

    for (std::size_t i = 0; i < sources.introduction.size(); ++i) {
        const std::string& sentence = sources.introduction[i];
        if (sentence.empty()) {
            // A paragraph break: never first, last or twice in a row.
            check(i > 0 && i + 1 < sources.introduction.size() && !sources.introduction[i - 1].empty());
        } else {
            check(fitsLessonFile(sentence));
        }
    }
    return 0;
}
