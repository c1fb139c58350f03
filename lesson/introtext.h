#pragma once

#include <string>
#include <vector>

#include "platform/applet.h"
#include "platform/geometry.h"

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
