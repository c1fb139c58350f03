#pragma once

// Engraved-looking grooves and frames, with an optional caption set into
// them, that a background panel draws on its face. A decoration is placed by
// a placement string like a child component, but has no component.
#include <optional>
#include <string>

#include "korvane/layout.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/font.h"
#include "platform/graphics.h"

namespace korvane {

class Decoration : public CompPos {
public:
    static constexpr int ETCHED_RECT = 1;
    static constexpr int ETCHED_HORZ_LINE = 2;
    static constexpr int ETCHED_VERT_LINE = 3;
    static constexpr int ALIGN_LEFT = 1;
    static constexpr int ALIGN_CENTER = 2;

    // The placement string is parsed as for a child and throws the same way.
    Decoration(int type, const std::string& place);
    Decoration(int type, const std::string& place, std::optional<std::string> label);
    Decoration(int type, const std::string& place, std::optional<std::string> label, int align);

    void setFont(const platform::Font& f) { labelFont = f; }

    // Draws on the panel's face; g is the panel's own drawing context.
    void decorate(platform::Graphics& g, platform::Panel* panel) const;

private:
    void drawVertLine(platform::Graphics& g, int x, int y, int height) const;
    void drawHorzLine(platform::Graphics& g, int x, int y, int width, bool gap) const;
    void drawLabel(platform::Graphics& g, int x, int y, int width) const;

    platform::Font labelFont{"Arial", platform::Font::PLAIN, 12};
    std::optional<std::string> theLabel;
    int decoreType;
    int labelAlign = ALIGN_LEFT;
    platform::Color textColor{0, 0, 0};
    platform::Color lightColor{255, 255, 255};
    platform::Color darkColor{128, 128, 128};
    int leftLength = 5;
    int blankGap = 3;
};

}  // namespace korvane
