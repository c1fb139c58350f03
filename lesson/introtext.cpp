#include "lesson/introtext.h"

#include <cstdint>
#include <exception>
#include <optional>

#include "lesson/fields.h"

using platform::Dimension;

IntroText::IntroText(const std::string& fileName, const platform::Applet* host)
    : storedText(readSource(fileName, host)) {}

void readIntroText(platform::LineReader& reader, IntroTextSink& sink) {
    std::string line;
    int lineNo = 0;
    while (reader.readLine(line)) {
        ++lineNo;
        const std::vector<std::string_view> fields = splitFields(line);
        sink.lineRead(lineNo, line, fields);
        char letter = 0;
        if (!fields.empty() && fields[0].size() == 1) {
            switch (fields[0].front()) {
                case 'L': case 'l': letter = 'L'; break;
                case 'B': case 'b': letter = 'B'; break;
                default: break;
            }
        }
        if (letter == 0) {
            sink.noRecordLetter();
            continue;
        }
        const std::span<const std::string_view> rest = std::span<const std::string_view>(fields).subspan(1);
        sink.record(letter, rest);
        if (letter == 'B') {
            sink.storedLine({});
        } else if (!rest.empty()) {
            sink.storedLine(rest.front());
        }
    }
}

std::vector<std::string> IntroText::readSource(const std::string& fileName, const platform::Applet* host) {
    struct Keeper : IntroTextSink {
        std::vector<std::string> lines;
        void storedLine(std::string_view text) override { lines.emplace_back(text); }
    } keeper;
    try {
        std::optional<platform::LineReader> reader = platform::openContentText(host, fileName);
        if (!reader) return {};
        readIntroText(*reader, keeper);
    } catch (const std::exception&) {
        // Running out of memory on a huge file ends the reading; what was read stays.
    }
    return std::move(keeper.lines);
}

std::string IntroText::getFirstScreen(Dimension area, Dimension letter) {
    currLine = 0;
    return getThisScreen(area, letter, true);
}

std::string IntroText::getNextScreen(Dimension area, Dimension letter) {
    currLine += numShowing;
    return getThisScreen(area, letter, true);
}

std::string IntroText::getPrevScreen(Dimension area, Dimension letter) {
    return getThisScreen(area, letter, false);
}

std::string IntroText::getThisScreen(Dimension area, Dimension letter, bool forward) {
    numShowing = 0;
    std::int32_t capacity = 0;
    if (letter.width > 0 && letter.height > 0) {
        std::int32_t rows = int32::div(area.height, letter.height);
        std::int32_t columns = int32::div(area.width, letter.width);
        capacity = int32::div(int32::mul(int32::mul(rows, columns), 3), 4);
    }

    // The screen is kept as the stored lines it takes, in the order taken, and
    // put together at the end: going backward each line goes in front, and
    // prepending to a growing text would cost quadratic time.
    enum class Kind { Plain, Spaced, Feed };
    struct Piece {
        std::size_t line;
        Kind kind;
    };
    std::vector<Piece> pieces;
    std::int64_t count = 0;  // characters used, line feeds not counted
    const std::int64_t stored = static_cast<std::int64_t>(storedText.size());
    const std::int64_t start = forward ? currLine : std::int64_t(currLine) - 1;

    for (;;) {
        std::int64_t index = forward ? start + numShowing : start - numShowing;
        if (index < 0 || index >= stored) break;
        const std::string& line = storedText[std::size_t(index)];
        if (count == 0) {
            // The first characters of a screen go in whatever their length;
            // blank lines before them are covered but show nothing.
            pieces.assign(1, Piece{std::size_t(index), Kind::Plain});
            count = static_cast<std::int64_t>(line.size());
        } else {
            Kind kind = Kind::Feed;
            std::int64_t length = 0;
            if (!line.empty()) {
                // The neighbouring text is the end of the screen going forward
                // and its beginning going backward: the piece taken last.
                bool besideFeed = pieces.back().kind == Kind::Feed;
                kind = besideFeed ? Kind::Plain : Kind::Spaced;
                length = static_cast<std::int64_t>(line.size()) + (besideFeed ? 0 : 2);
            }
            if (length + count > capacity) break;
            pieces.push_back(Piece{std::size_t(index), kind});
            count += length;
        }
        ++numShowing;
        if (!forward) --currLine;
    }

    // No line feeds at the far end of the screen.
    while (!pieces.empty() && pieces.back().kind == Kind::Feed) pieces.pop_back();

    std::size_t total = 0;
    for (const Piece& p : pieces) {
        total += p.kind == Kind::Feed ? 1 : storedText[p.line].size() + (p.kind == Kind::Spaced ? 2 : 0);
    }
    std::string text;
    text.reserve(total);
    auto put = [&](const Piece& p) {
        const std::string& line = storedText[p.line];
        switch (p.kind) {
            case Kind::Feed: text += '\n'; break;
            case Kind::Plain: text += line; break;
            case Kind::Spaced:
                if (forward) text += "  ";
                text += line;
                if (!forward) text += "  ";
                break;
        }
    };
    if (forward) {
        for (const Piece& p : pieces) put(p);
    } else {
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) put(*it);
    }
    return text;
}
