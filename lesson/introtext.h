#pragma once
// The grammar of the introduction file, in one place. The tutor's text is
// built from what the reader reports, and pelorin-check listens to the same
// reports to tell a teacher what becomes of every line.
//
// A line is cut into fields at colons (splitFields); its first field, a
// letter standing alone, decides the line:
//   L:text   one stored line of running text; the text ends at its next
//            colon, so later fields are dropped, and without a text the
//            line adds nothing
//   B        a paragraph break, stored as an empty line; later fields are
//            ignored
// Lines of any other kind are skipped.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/applet.h"
#include "platform/geometry.h"
#include "platform/textinput.h"

// What the reader makes of each line, in line order. Every call is made while
// the line is at hand: the views point into it and last until the next line.
class IntroTextSink {
public:
    virtual ~IntroTextSink() = default;

    // A line begins; fields are its fields (splitFields).
    virtual void lineRead(int /*lineNo*/, std::string_view /*line*/, std::span<const std::string_view> /*fields*/) {}
    // The line does not begin with L or B, so nothing of it is read.
    virtual void noRecordLetter() {}
    // The line's letter (upper case) and the fields after it, said before
    // what the line stores.
    virtual void record(char /*letter*/, std::span<const std::string_view> /*rest*/) {}
    // A stored line: an L line's text, or the empty line of a break.
    virtual void storedLine(std::string_view /*text*/) {}
};

// Reads the introduction's lines to the end (or the reader's cap), telling
// the sink. May throw std::bad_alloc, after which what was reported stands.
void readIntroText(platform::LineReader& reader, IntroTextSink& sink);

// The introduction: stored lines of running text and paragraph breaks, cut
// into screens on demand. A screen is estimated, not measured: it takes whole
// stored lines while their characters fit into three quarters of the letter
// cells of the area, and the label that shows it does the wrapping.
class IntroText {
public:
    // Reads the introduction file, opened by the content rule of the host
    // (null: stand-alone). A file that cannot be read gives an empty text.
    explicit IntroText(const std::string& fileName, const platform::Applet* host = nullptr);

    // Each takes the size of the area that shows the text and the size of one
    // letter of its font, and returns the text of the screen.
    std::string getFirstScreen(platform::Dimension area, platform::Dimension letter);
    std::string getNextScreen(platform::Dimension area, platform::Dimension letter);
    std::string getPrevScreen(platform::Dimension area, platform::Dimension letter);

    bool hasPreviousText() const { return currLine != 0; }
    bool hasMoreText() const { return std::size_t(currLine) + std::size_t(numShowing) < storedText.size(); }

    // The stored lines; a paragraph break is an empty line.
    const std::vector<std::string>& lines() const { return storedText; }

private:
    static std::vector<std::string> readSource(const std::string& fileName, const platform::Applet* host);
    std::string getThisScreen(platform::Dimension area, platform::Dimension letter, bool forward);

    std::vector<std::string> storedText;
    int currLine = 0;    // first stored line of the current screen
    int numShowing = 0;  // stored lines the current screen covers
};
