#include "korvane/decoration.h"

#include <utility>

namespace korvane {

using platform::Graphics;

namespace {

// One row of a groove from x1 to x2 inclusive. A range that runs backwards
// (a caption wider than its line, a frame narrower than its corners) covers
// no pixels, rather than drawing back past the decoration's start.
void hSegment(Graphics& g, int x1, int x2, int y) {
    if (x2 >= x1) g.drawLine(x1, y, x2, y);
}

}  // namespace

Decoration::Decoration(int type, const std::string& place) : Decoration(type, place, std::nullopt, ALIGN_LEFT) {}

Decoration::Decoration(int type, const std::string& place, std::optional<std::string> label)
    : Decoration(type, place, std::move(label), ALIGN_LEFT) {}

Decoration::Decoration(int type, const std::string& place, std::optional<std::string> label, int align)
    : CompPos(place), theLabel(std::move(label)), decoreType(type), labelAlign(align) {}

void Decoration::decorate(Graphics& g, platform::Panel* panel) const {
    g.setFont(labelFont);
    platform::Rectangle r = getPosition(panel->insets(), panel->size());
    switch (decoreType) {
        case ETCHED_HORZ_LINE:
            drawHorzLine(g, r.x, r.y, r.width, true);
            drawLabel(g, r.x, r.y, r.width);
            break;
        case ETCHED_VERT_LINE:
            drawVertLine(g, r.x, r.y, r.height);
            break;
        case ETCHED_RECT:
            drawVertLine(g, r.x, r.y, r.height);
            drawVertLine(g, r.x + r.width - 2, r.y, r.height);
            drawHorzLine(g, r.x + 1, r.y, r.width - 3, true);
            drawHorzLine(g, r.x + 2, r.y + r.height - 2, r.width - 3, false);
            drawLabel(g, r.x, r.y, r.width);
            break;
        default:
            break;
    }
}

void Decoration::drawVertLine(Graphics& g, int x, int y, int height) const {
    if (height <= 0) return;  // see hSegment
    g.setColor(darkColor);
    g.drawLine(x, y, x, y + height - 1);
    g.setColor(lightColor);
    g.drawLine(x + 1, y, x + 1, y + height - 1);
}

void Decoration::drawHorzLine(Graphics& g, int x, int y, int width, bool gap) const {
    struct Span {
        int from, to;
    };
    Span spans[2];
    int n = 0;
    if (!theLabel || !gap) {
        spans[n++] = {x, x + width - 1};
    } else {
        int lw = g.getFontMetrics().stringWidth(*theLabel);
        if (labelAlign == ALIGN_LEFT) {
            spans[n++] = {x, x + leftLength - 1};
            spans[n++] = {x + leftLength + 2 * blankGap + lw, x + width - 1};
        } else if (labelAlign == ALIGN_CENTER) {
            spans[n++] = {x, x + (width - lw) / 2 - 1 - blankGap};
            spans[n++] = {x + (width + lw) / 2 + blankGap, x + width - 1};
        }
    }
    g.setColor(darkColor);
    for (int i = 0; i < n; ++i) hSegment(g, spans[i].from, spans[i].to, y);
    g.setColor(lightColor);
    for (int i = 0; i < n; ++i) hSegment(g, spans[i].from, spans[i].to, y + 1);
}

void Decoration::drawLabel(Graphics& g, int x, int y, int width) const {
    if (!theLabel) return;
    platform::FontMetrics fm = g.getFontMetrics();
    int left = x;
    if (labelAlign == ALIGN_LEFT) {
        left = x + leftLength + blankGap;
    } else if (labelAlign == ALIGN_CENTER) {
        left = x + (width - fm.stringWidth(*theLabel)) / 2;
    }
    g.setColor(textColor);
    // Half the ascent below the line's top sets the text across the groove.
    g.drawString(*theLabel, left, y + fm.getAscent() / 2);
}

}  // namespace korvane
