#include "lesson/drillfile.h"

#include <string>
#include <vector>

#include "lesson/fields.h"

namespace {

char recordLetter(std::string_view field) {
    if (field.size() != 1) return 0;
    switch (field.front()) {
        case 'W': case 'w': return 'W';
        case 'H': case 'h': return 'H';
        case 'B': case 'b': return 'B';
        default: return 0;
    }
}

}  // namespace

void readDrillFile(platform::LineReader& reader, int numGlyphs, DrillFileSink& sink) {
    std::string line;
    int lineNo = 0;
    bool anyWord = false;
    while (reader.readLine(line)) {
        ++lineNo;
        const std::vector<std::string_view> fields = splitFields(line);
        sink.lineRead(lineNo, line, fields);
        std::size_t at = 0;
        char letter = 0;
        for (; at < fields.size() && letter == 0; ++at) letter = recordLetter(fields[at]);
        if (letter == 0) {
            sink.noRecordLetter();
            sink.lineDone();
            continue;
        }
        const std::span<const std::string_view> rest = std::span<const std::string_view>(fields).subspan(at);
        sink.record(letter, at - 1, rest);
        if (letter == 'W') {
            for (std::string_view definition : rest) sink.word(definition);
            anyWord = anyWord || !rest.empty();
        } else if (anyWord && letter == 'H') {
            for (std::string_view text : rest) sink.hint(text);
        } else if (anyWord && letter == 'B') {
            sink.box();
            const std::size_t groups = rest.size() / 5;
            for (std::size_t g = 0; g < groups; ++g) {
                DrillFileSink::Group group{rest.subspan(g * 5, 5), {}, g, groups, false};
                for (int k = 0; k < 5; ++k) group.values[k] = parsePlainInt(group.fields[std::size_t(k)]);
                group.kept = group.values[0] >= 1 && group.values[0] <= numGlyphs;
                sink.group(group);
            }
            if (rest.size() % 5 != 0) sink.leftOver(rest.size() % 5);
        }
        sink.lineDone();
    }
}
