/*
 * Draws a block of wrapped text that can be replaced for a while by a tip of another component.
 * Listener calls from sources end in tipOn and tipOff, which keep the order in which tips were
 * switched on; getTipText then picks the latest one, and shownText hands it, or else the label's
 * own text, to measuring and painting alike. Focus of one chosen component separately switches the
 * text colour through showFocus. Sources are held as plain pointers, each paired with a weak link
 * that is asked before the source is called to add or remove the label as listener. wrapText does
 * the line breaking for both painting and row counting.
 */
#include "korvane/label.h"

#include "korvane/inputfield.h"
#include "korvane/textbutton.h"

#include <algorithm>
#include <string_view>

namespace korvane {

using platform::Color;
using platform::Dimension;
using platform::FontMetrics;
using platform::Insets;

namespace {

// Only the toolkit's text button and input field report their focus to a
// label, and only the text button its activity and whether the pointer is
// over it; every other source is not asked, and the label learns its state
// from its next notification.
std::optional<bool> reportedFocus(Component* c) {
    // A cast of a null component gives null, so a null source falls through to the empty answer
    // instead of failing.
    if (auto* button = dynamic_cast<TextButton*>(c)) return button->hasFocus();
    if (auto* field = dynamic_cast<InputField*>(c)) return field->hasFocus();
    return std::nullopt;
}
std::optional<bool> reportedActive(Component* c) {
    if (auto* button = dynamic_cast<TextButton*>(c)) return button->isActive();
    return std::nullopt;
}
bool reportedMouseOver(Component* c) {
    auto* button = dynamic_cast<TextButton*>(c);
    return button != nullptr && button->hasMouse();
}

}  // namespace

// --- tipContent ------------------------------------------------------------------------

tipContent::tipContent(Component* source, int event, std::string text, std::optional<Color> color)
    : tipEvent(event), tipText(std::move(text)), tipColor(color), tipSource(source) {
    // The weak link is taken while the source is certain to exist; later the plain pointer alone
    // could not tell whether its object is still there.
    if (source != nullptr) sourceLink = source->link();
}

bool tipContent::sourceAlive() const {
    // Both conditions count: the link object may be gone, or it may still be held by someone while
    // its target has already been cleared.
    auto l = sourceLink.lock();
    return l && l->target != nullptr;
}

// --- BackLabel ---------------------------------------------------------------------------

BackLabel::BackLabel(std::string text) : BackLabel(std::move(text), LEFT | TOP, -1) {}

BackLabel::BackLabel(std::string text, int align) : BackLabel(std::move(text), align, -1) {}

// A cols of -1, which the shorter constructors pass, makes getPreferredSize measure the text
// instead of counting columns.
BackLabel::BackLabel(std::string text, int align, int cols)
    : labelAlign(align), numCols(cols), labelText(std::move(text)) {}

BackLabel::~BackLabel() {
    // Sources outlive their labels only by accident of destruction order;
    // none of them may keep calling a label that is gone.
    for (const tipContent& tip : theTips) {
        // The link is checked before the cast, because dynamic_cast itself reads the object behind
        // the pointer.
        if (!tip.sourceAlive()) continue;
        if (tip.getEvent() == TIP_ON_FOCUS) {
            if (auto* caster = dynamic_cast<xFocusCaster*>(tip.getSource())) caster->removexFocusListener(this);
        } else if (auto* caster = dynamic_cast<xMouseCaster*>(tip.getSource())) {
            caster->removexMouseListener(this);
        }
    }
    if (focusComp != nullptr && focusCompAlive()) {
        if (auto* caster = dynamic_cast<xFocusCaster*>(focusComp)) caster->removexFocusListener(this);
    }
}

void BackLabel::setNumLines(int rows) {
    if (rows == numRows) return;
    numRows = rows;
    repaint();
}

void BackLabel::setBackImage(std::shared_ptr<LoadImage> image, platform::Container* top, int style) {
    backImage = std::move(image);
    // Only the pointer is kept, with no link to check, so the container must exist for as long as
    // the label paints with this picture.
    topDraw = top;
    imageStyle = style;
}

void BackLabel::setText(std::string text) {
    // Only the rows of the old and the new lines change. The loading window's
    // label takes a new text for every picture, hundreds a second, and
    // putting the whole window on the screen each time costs more than the
    // text does.
    const int rowsBefore = shownRows();
    // The old rows have to be counted before this line, since shownRows reads labelText. While a
    // tip is on display both counts measure the tip and come out equal.
    labelText = std::move(text);
    const int rowsAfter = shownRows();
    // Without a size there is no area to work out.
    if (getWidth() <= 0 || getHeight() <= 0) {
        repaint();
        return;
    }
    const FontMetrics fm = getFontMetrics(getFont());
    const int h = fm.getHeight();
    // Room for marks that reach past a line's ascent or descent.
    const int overhang = h / 2;
    // The area spans both blocks wherever the alignment puts them. With height 100, lines of 20
    // and BOTTOM, going from one row to three moves the top from 80 to 40; the repaint runs from
    // 40 - 10 = 30 to 80 + 60 + 10 = 150, so it covers the old line and all the new ones.
    const int rows = std::max(rowsBefore, rowsAfter);
    const int top = std::min(firstLineTop(rowsBefore, h), firstLineTop(rowsAfter, h)) - overhang;
    const int bottom = std::max(firstLineTop(rowsBefore, h), firstLineTop(rowsAfter, h)) + rows * h + overhang;
    repaint(0, top, getWidth(), bottom - top);
}

int BackLabel::shownRows() const {
    // Uses the same text, width and line limit as paintComp, so that setText repaints the rows
    // that painting will fill.
    return int(wrapText(shownText(), getWidth(), numRows, getFontMetrics(getFont())).size());
}

int BackLabel::firstLineTop(int rows, int lineHeight) const {
    int top = 0;
    // BOTTOM wins if VCENTER is set as well, and neither bit means the top. Three lines of 20 in a
    // height of 100 start at 40 for BOTTOM and at 20 for VCENTER.
    if ((labelAlign & BOTTOM) != 0) {
        top = getHeight() - rows * lineHeight;
    } else if ((labelAlign & VCENTER) != 0) {
        top = (getHeight() - rows * lineHeight) / 2;
    }
    // A block taller than the label starts at 0, so its first lines stay visible and the last ones
    // are cut off.
    return std::max(top, 0);
}

void BackLabel::setPrefSize(int width, int height) { prefSize = Dimension{width, height}; }

void BackLabel::paintComp(Graphics& g) {
    g.setColor(getBackground());
    g.setFont(getFont());
    if (backImage && backImage->isLoaded(this)) {
        BackPanel::backPaint(g, backImage->getImage().get(), this, Insets{0, 0, 0, 0}, topDraw, imageStyle);
    } else {
        g.fillRect(0, 0, getWidth(), getHeight());
    }

    const FontMetrics fm = g.getFontMetrics();
    const std::vector<std::string> lines = wrapText(shownText(), getWidth(), numRows, fm);
    const int n = int(lines.size());
    const int h = fm.getHeight();

    // While the focus shows, a tip's own colour is ignored, even if focusColor is empty; the text
    // is then drawn in the foreground colour.
    const std::optional<Color>& wanted = showFocus ? focusColor : tipColor;
    g.setColor(wanted ? *wanted : getForeground());

    // drawString takes the baseline, not the top of the line, hence the added ascent.
    int baseline = firstLineTop(n, h) + fm.getAscent();
    for (const std::string& line : lines) {
        int x = 0;
        if ((labelAlign & (CENTER | RIGHT)) != 0) {
            // This is the free room beside the line: a line of 60 in a width of 100 starts at 40
            // for RIGHT and at 20 for CENTER, which wins if both bits are set. The last permitted
            // line may be wider than the label; it then starts at 0 so that its beginning can be
            // read.
            x = getWidth() - fm.stringWidth(line);
            if ((labelAlign & CENTER) != 0) x /= 2;
            if (x < 0) x = 0;
        }
        g.drawString(line, x, baseline);
        baseline += h;
    }
}

void BackLabel::removeFocusColor() {
    if (focusComp != nullptr && focusCompAlive()) {
        if (auto* caster = dynamic_cast<xFocusCaster*>(focusComp)) caster->removexFocusListener(this);
    }
    focusColor.reset();
    focusComp = nullptr;
    focusLink.reset();
    if (showFocus) {
        showFocus = false;
        repaint();
    }
}

void BackLabel::setFocusColor(Component* comp, std::optional<Color> color) {
    const bool wasShowing = showFocus;
    // The label leaves the old component before focusComp is overwritten, as afterwards nothing
    // would remember where it was registered.
    if (focusComp != nullptr && focusCompAlive()) {
        if (auto* caster = dynamic_cast<xFocusCaster*>(focusComp)) caster->removexFocusListener(this);
    }
    focusColor = color;
    showFocus = false;
    focusComp = comp;
    focusLink.reset();
    if (comp != nullptr) {
        focusLink = comp->link();
        if (auto* caster = dynamic_cast<xFocusCaster*>(comp)) caster->addxFocusListener(this);
        // A component that already has the focus will send no gain event for it, so the present
        // state is asked once here.
        if (std::optional<bool> has = reportedFocus(comp)) showFocus = *has;
    }
    if (showFocus != wasShowing) repaint();
}

bool BackLabel::focusCompAlive() const {
    auto l = focusLink.lock();
    return l && l->target != nullptr;
}

void BackLabel::focusGained(Event& e) {
    Component* source = e.target;
    if (source != nullptr && source == focusComp) {
        showFocus = true;
        repaint();
        return;
    }
    int i = findTip(source, TIP_ON_FOCUS);
    if (i >= 0) tipOn(i);
}

void BackLabel::focusLost(Event& e) {
    Component* source = e.target;
    if (source != nullptr && source == focusComp) {
        showFocus = false;
        repaint();
        return;
    }
    int i = findTip(source, TIP_ON_FOCUS);
    if (i >= 0) tipOff(i);
}

void BackLabel::mouseEntered(Event& e) {
    // A source that cannot report its activity counts as live, so pointer events from it look up
    // only TIP_ON_LIVE_ENTER tips.
    const bool live = reportedActive(e.target).value_or(true);
    int i = findTip(e.target, live ? TIP_ON_LIVE_ENTER : TIP_ON_DEAD_ENTER);
    if (i >= 0) tipOn(i);
}

void BackLabel::mouseExited(Event& e) {
    const bool live = reportedActive(e.target).value_or(true);
    int i = findTip(e.target, live ? TIP_ON_LIVE_ENTER : TIP_ON_DEAD_ENTER);
    if (i >= 0) tipOff(i);
}

void BackLabel::addTipSource(Component* source, int kind, const std::string& text) {
    addTipSource(source, kind, text, std::nullopt);
}

void BackLabel::addTipSource(Component* source, int kind, const std::string& text, std::optional<Color> color) {
    theTips.emplace_back(source, kind, text, color);
    subscribe(theTips.back());

    // The pointer or focus may already be on the source, in which case no event would come to
    // switch the new tip on.
    bool onNow = false;
    if (kind == TIP_ON_FOCUS) {
        onNow = reportedFocus(source).value_or(false);
    } else if (std::optional<bool> active = reportedActive(source)) {
        if (kind == TIP_ON_LIVE_ENTER) onNow = *active && reportedMouseOver(source);
        if (kind == TIP_ON_DEAD_ENTER) onNow = !*active && reportedMouseOver(source);
    }
    if (onNow) tipOn(findTip(source, kind));
}

void BackLabel::removeTipSource(Component* source, int kind) {
    int i = findTip(source, kind);
    if (i < 0) return;
    // Switching off comes before erasing: tipOff needs the entry to close the gap in the order,
    // lower activeTips and bring back the tip or text beneath.
    tipOff(i);
    // A copy is needed because erasing destroys the entry, while unsubscribe still needs its
    // source, kind and link.
    tipContent gone = theTips[std::size_t(i)];
    theTips.erase(theTips.begin() + i);
    unsubscribe(gone);
}

// One mouse registration serves a source's live and dead tips together.
void BackLabel::subscribe(const tipContent& tip) {
    Component* source = tip.getSource();
    const int kind = tip.getEvent();
    if (!tip.sourceAlive()) return;
    if (kind == TIP_ON_FOCUS) {
        if (auto* caster = dynamic_cast<xFocusCaster*>(source)) caster->addxFocusListener(this);
        return;
    }
    const int partner = kind == TIP_ON_LIVE_ENTER ? TIP_ON_DEAD_ENTER : TIP_ON_LIVE_ENTER;
    // The list already holds the new tip at this point, so the test looks for the partner kind and
    // not for any tip of the source.
    if (hasTip(source, partner)) return;
    if (auto* caster = dynamic_cast<xMouseCaster*>(source)) caster->addxMouseListener(this);
}

void BackLabel::unsubscribe(const tipContent& tip) {
    Component* source = tip.getSource();
    const int kind = tip.getEvent();
    if (!tip.sourceAlive()) return;
    if (kind == TIP_ON_FOCUS) {
        if (auto* caster = dynamic_cast<xFocusCaster*>(source)) caster->removexFocusListener(this);
        return;
    }
    const int partner = kind == TIP_ON_LIVE_ENTER ? TIP_ON_DEAD_ENTER : TIP_ON_LIVE_ENTER;
    // The partner tip still needs the pointer events, so the registration stays until the second
    // of the two goes.
    if (hasTip(source, partner)) return;
    if (auto* caster = dynamic_cast<xMouseCaster*>(source)) caster->removexMouseListener(this);
}

int BackLabel::findTip(Component* source, int kind) const {
    for (std::size_t i = 0; i < theTips.size(); ++i) {
        // Pointers are compared but not followed, so the search also works for a source that no
        // longer exists.
        if (theTips[i].getSource() == source && theTips[i].getEvent() == kind) return int(i);
    }
    return -1;
}

void BackLabel::tipOn(int index) {
    if (index < 0 || index >= int(theTips.size())) return;
    ++activeTips;
    // The new tip gets the highest order, which is the one getTipText looks for, so it covers the
    // tips switched on earlier.
    theTips[std::size_t(index)].setOrder(activeTips);
    getTipText();
    repaint();
}

void BackLabel::tipOff(int index) {
    if (index < 0 || index >= int(theTips.size())) return;
    tipContent& tip = theTips[std::size_t(index)];
    const int order = tip.getOrder();
    // A tip that is off has order 0, so an exit or focus loss without a matching start changes
    // nothing.
    if (order <= 0) return;
    // With orders 1, 2 and 3 in use, switching off 2 turns 3 into 2 and lowers activeTips to 2, so
    // the tip on display stays. Switching off 3 instead uncovers 2 with no renumbering.
    if (order < activeTips) {
        // The tips switched on after this one close the gap.
        for (tipContent& other : theTips) {
            if (other.getOrder() > order) other.setOrder(other.getOrder() - 1);
        }
    }
    tip.setOrder(0);
    --activeTips;
    getTipText();
    repaint();
}

void BackLabel::getTipText() {
    // Clearing both first makes the label fall back to its own text and colour when no tip is on.
    tipText.reset();
    tipColor.reset();
    if (activeTips <= 0) return;
    for (const tipContent& tip : theTips) {
        if (tip.getOrder() == activeTips) {
            tipText = tip.getTip();
            tipColor = tip.getColor();
            return;
        }
    }
}

Dimension BackLabel::getPreferredSize() {
    // Only the width is tested for -1, the mark for no fixed size.
    if (prefSize.width != -1) return prefSize;
    const FontMetrics fm = getFontMetrics(getFont());
    const int height = fm.getHeight() * numRows;
    // The label's own text is measured even while a tip shows, so tips do not alter the preferred
    // size.
    const int width = numCols != -1 ? numCols * fm.stringWidth("o") : fm.stringWidth(labelText);
    return {width, height};
}

void BackLabel::paint(Graphics& g) {
    buffer.paint(*this, g, [this](Graphics& b) { paintComp(b); });
}

bool BackLabel::handleEvent(Event& e) { return detail::rebroadcastFocus(focusSnoops, e); }

// --- line breaking ----------------------------------------------------------------------------

std::vector<std::string> BackLabel::wrapText(const std::string& text, int width, int maxLines, const FontMetrics& fm) {
    std::vector<std::string> lines;
    // A negative width would make an empty paragraph "too wide" and walk the
    // break before the line's start; nothing fits in it any more than in 0.
    if (width < 0) width = 0;
    const int oWidth = fm.stringWidth("o");
    // A first guess at the characters per line, taken from the width of an "o"; at least 1, so
    // that each break moves forward.
    int step = oWidth > 0 ? width / oWidth : 1;
    if (step < 1) step = 1;
    if (text.empty() || maxLines == 0) return lines;

    const std::string_view all(text);
    const int length = int(text.size());
    auto widthOf = [&](int a, int b) { return fm.stringWidth(all.substr(std::size_t(a), std::size_t(b - a))); };
    const bool hyphenTakesRoom = fm.stringWidth("-") > 0;

    int pos = 0;
    int count = 0;
    bool previousEndedAtNewline = false;
    for (;;) {
        ++count;
        const std::size_t newline = text.find('\n', std::size_t(pos));
        const int end = newline == std::string::npos ? length : int(newline);
        std::string line;
        // A negative maxLines never equals count, which starts at 1, so it sets no limit.
        if (count == maxLines || widthOf(pos, end) <= width) {
            // The last permitted line takes the rest of its paragraph however wide.
            line = text.substr(std::size_t(pos), std::size_t(end - pos));
            pos = end;
        } else {
            int brk = std::min(pos + step, end);
            // The guess is corrected by measuring, since characters differ in width. It grows
            // while the line stays narrower than the width, or shrinks while it is too wide, but
            // keeps at least one character.
            const int w = widthOf(pos, brk);
            if (w < width) {
                while (brk < end && widthOf(pos, brk + 1) < width) ++brk;
            } else if (w > width) {
                while (brk > pos + 1 && widthOf(pos, brk) > width) --brk;
            }
            int place = -1;
            if (brk < end && text[std::size_t(brk)] == ' ') {
                place = brk;
            } else {
                // Looks at up to six characters before the break. The one at pos is left out,
                // because a break after a leading blank would give a line of nothing but that
                // blank.
                for (int j = brk - 1; j >= brk - checkChars && j > pos; --j) {
                    if (text[std::size_t(j)] == ' ') {
                        place = j + 1;  // the line keeps its blank; trimming takes it
                        break;
                    }
                }
            }
            if (place >= 0) {
                line = text.substr(std::size_t(pos), std::size_t(place - pos));
                pos = place;
            } else {
                // The last character makes way for the hyphen. With every character and the hyphen
                // 8 wide and a width of 40, "abcdefghijkl" first breaks at 5, backs up to 4 and
                // gives "abcd-", then "efgh-" and "ijkl". If only one character fits, backing up
                // would leave pos where it is and the loop would not end, so the lines so far are
                // returned.
                if (hyphenTakesRoom) {
                    if (brk - 1 == pos) return lines;  // one character fits and no blank: give up
                    --brk;
                }
                line = text.substr(std::size_t(pos), std::size_t(brk - pos)) + "-";
                pos = brk;
            }
        }
        bool endedAtNewline = false;
        // Steps over the newline once its paragraph is used up. Two newlines in a row therefore
        // give an empty line between them, while one at the very end of the text adds no line.
        if (end != length && pos == end) {
            ++pos;
            endedAtNewline = true;
        }
        // Blanks are trimmed only where the wrapping made the break. Those at the start of the
        // text or after a newline stay, so indents survive, and so do blanks before a newline.
        if (count > 1 && !previousEndedAtNewline) line = trimBegin(line);
        if (pos < length && !endedAtNewline) line = trimEnd(line);
        lines.push_back(std::move(line));
        previousEndedAtNewline = endedAtNewline;
        // Once the line limit is reached, any paragraphs still left are dropped.
        if (pos >= length || count == maxLines) break;
    }
    return lines;
}

std::string BackLabel::trimBegin(const std::string& s) {
    const std::size_t n = s.size();
    // Also keeps n - 2 below from wrapping round, as n is unsigned. Three blanks and an "a" become
    // one blank and the "a", since the last two characters stay.
    if (n <= 2) return s;
    std::size_t i = 0;
    while (i < n - 2 && s[i] == ' ') ++i;
    return i == 0 ? s : s.substr(i);
}

std::string BackLabel::trimEnd(const std::string& s) {
    // A line of blanks alone shrinks to a single blank, and an empty one is returned as it is.
    std::size_t n = s.size();
    while (n > 1 && s[n - 1] == ' ') --n;
    return n == s.size() ? s : s.substr(0, n);
}

}  // namespace korvane
