/*
 * A text input field that keeps and draws its text as a row of cells. A cell holds the actual
 * character, the one shown, its width and whether it is selected; caretPos runs from 0 to count()
 * and is the number of cells before the caret. Events enter through handleEvent, and the editing
 * functions change the cells and redraw the affected part at once, normally with the caret taken
 * off first and put back last. Blinking comes from a thread that shares BlinkState with the field
 * and hands the drawing to the event thread.
 */
#include "korvane/inputfield.h"

#include <algorithm>

#include "platform/font.h"
#include "platform/toolkit.h"

namespace korvane {

using platform::Color;
using platform::Dimension;
using platform::Event;
using platform::Graphics;
using platform::Point;
using platform::Rectangle;

namespace {
// The frame takes two pixels on each side; the text starts two further in.
constexpr int kFrame = 2;
constexpr int kInset = 4;

// Shade of the inner frame line: 200 in a channel becomes 175.
Color darker(Color c) { return Color(c.getRed() - 25, c.getGreen() - 25, c.getBlue() - 25); }
}  // namespace

InputField::InputField(int numChars) : numDrawChars(numChars), blinkState(std::make_shared<BlinkState>()) {
    // A queued blink finds the field through this pointer, and the destructor clears it.
    blinkState->owner.store(this);
}

InputField::~InputField() {
    // The blink thread holds only the shared state; after this it neither
    // draws nor hands anything more to the field.
    blinkState->owner.store(nullptr);
    // The flag goes down before the interrupt, so that the thread, once woken from its sleep,
    // finds it down and leaves the loop.
    blinkState->caretBlinking.store(false);
    if (blinkingThread) blinkingThread->interrupt();
}

// --- text --------------------------------------------------------------------------

void InputField::setText(const std::string& s) {
    auto g = textGraphics();
    // The caret must go while the old cells still tell where it is.
    if (focused || caretShowing) drawCaret(g.get(), false);
    // Replacing a text that is not empty notifies the listeners twice: here with the empty text
    // and again from addChars. On an empty field this call does nothing.
    removeChars(g.get(), 0, count() - 1);
    addChars(g.get(), s, 0);
    caretPos = count();
    if (focused) {
        // With the new text selected, the next typed character replaces it.
        selectChars(g.get(), 0, count() - 1, true);
        drawCaret(g.get(), true);
    }
}

std::string InputField::getText() const {
    std::string out;
    out.reserve(theChars.size());
    for (const FieldChar& c : theChars) out.push_back(c.getActual());
    return out;
}

// A field with nothing but spaces counts as empty, as does one with no characters.
bool InputField::isEmpty() const {
    return std::all_of(theChars.begin(), theChars.end(), [](const FieldChar& c) { return c.getActual() == ' '; });
}

// Separate selected runs are joined without a gap: with a and c selected in "abc" the result is
// "ac".
std::string InputField::getSelectedText() const {
    std::string out;
    for (const FieldChar& c : theChars) {
        if (c.isSelected()) out.push_back(c.getActual());
    }
    return out;
}

void InputField::setEchoChar(char c) {
    echoChar = c;
    useEcho = true;
    platform::FontMetrics fm = getFontMetrics(getFont());
    for (FieldChar& fc : theChars) {
        fc.setShow(c);
        // Widths belong to the shown character. Drawing and mouse positions add them up, so they
        // must change together with it.
        fc.setWidth(fm.charWidth(c));
    }
    repaint();
}

void InputField::setFocusBorder(std::optional<Color> top, std::optional<Color> bottom) {
    focusTop = top;
    focusBottom = bottom;
    // The focus colors show just while the field is focused; otherwise there is nothing to redraw.
    // An empty value falls back to the normal line color.
    if (focused) repaint();
}

void InputField::setCaretBlink(int millis) {
    // Zero and negative values are ignored. The blink thread reads the period before each sleep,
    // so a new one counts from the next wait.
    if (millis > 0) blinkState->caretBlink.store(millis);
}

// Ten characters with an 'o' 8 pixels wide ask for 10 * 8 + 2 * 4 = 88 pixels. numDrawChars sets
// this size and does not limit the length of the text.
Dimension InputField::preferredSize() {
    platform::FontMetrics fm = getFontMetrics(getFont());
    return {fm.charWidth('o') * numDrawChars + 2 * kInset, fm.getHeight() + 2 * kInset};
}

// addChars and removeChars call this once the cells have changed but before their callers correct
// caretPos.
void InputField::notifyText() {
    textSnoops.broadcast([this](xTextListener* l) {
        Event e(this, Event::ACTION_EVENT, this);
        l->textValueChanged(e);
    });
}

void InputField::addChars(Graphics* g, const std::string& text, int pos) {
    pos = std::clamp(pos, 0, count());
    // The cells from pos on are about to move right, so they are wiped at their old places first.
    clearChars(g, pos, count() - 1);
    platform::FontMetrics fm = getFontMetrics(getFont());
    // Height and baseline are shared by all cells, not kept per field. They are set here when
    // still unset, and another font does not change them later.
    if (FieldChar::getHeight() == 0) {
        FieldChar::setHeight(fm.getHeight());
        FieldChar::setBaseline(fm.getAscent() + fm.getLeading());
    }
    std::vector<FieldChar> cells;
    cells.reserve(text.size());
    for (char c : text) {
        FieldChar cell(c, useEcho ? echoChar : c);
        cell.setWidth(fm.charWidth(cell.getShow()));
        cells.push_back(cell);
    }
    // Inserting the whole batch moves the tail once, however long the text is.
    theChars.insert(theChars.begin() + pos, cells.begin(), cells.end());
    drawChars(g, pos, count() - 1);
    notifyText();
}

// An empty or negative range changes nothing and notifies nobody, so callers may pass 0 and
// count() - 1 for an empty field.
void InputField::removeChars(Graphics* g, int first, int last) {
    last = std::min(last, count() - 1);
    if (first < 0 || first > last) return;
    // Clears to the old end of the text. Once the cells are gone the rest is shorter, and its
    // former end would stay on the screen.
    clearChars(g, first, count() - 1);
    theChars.erase(theChars.begin() + first, theChars.begin() + last + 1);
    drawChars(g, first, count() - 1);
    notifyText();
}

void InputField::removeSelection(Graphics* g) {
    int first = getFirstSelected();
    if (first < 0) return;
    // Each selected run goes, from the back, so that characters between
    // two runs are kept.
    int i = count() - 1;
    // With b, d and e selected in "abcdef", cells 3 to 4 go first, then cell 1, which leaves "acf"
    // and the caret at 1. Working from the back keeps the indexes of the earlier runs valid.
    // Listeners are notified once per run.
    while (i >= first) {
        if (!theChars[std::size_t(i)].isSelected()) {
            --i;
            continue;
        }
        int last = i;
        while (i > 0 && theChars[std::size_t(i - 1)].isSelected()) --i;
        removeChars(g, i, last);
        --i;
    }
    caretPos = first;
}

// --- selection -------------------------------------------------------------------------

void InputField::selectChars(Graphics* g, int first, int last, bool select) {
    // Clamping turns the range 0 to -1 of an empty field into no work at all.
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last) return;
    for (int i = first; i <= last; ++i) theChars[std::size_t(i)].setSelect(select);
    drawChars(g, first, last);
}

// Flipping lets a selection shrink when the caret turns back: going from 2 to 5 selects cells 2, 3
// and 4, and going back to 3 flips 3 and 4 off again.
void InputField::switchSelection(Graphics* g, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last) return;
    for (int i = first; i <= last; ++i) {
        FieldChar& c = theChars[std::size_t(i)];
        c.setSelect(!c.isSelected());
    }
    drawChars(g, first, last);
}

// Draws nothing when nothing is selected. The redraw spans the first to the last selected cell and
// can paint over the caret, so callers redraw that.
void InputField::deselectAll(Graphics* g) {
    int first = getFirstSelected();
    if (first < 0) return;
    int last = getLastSelected();
    for (int i = first; i <= last; ++i) theChars[std::size_t(i)].setSelect(false);
    drawChars(g, first, last);
}

int InputField::getNumSelected() const {
    return int(std::count_if(theChars.begin(), theChars.end(), [](const FieldChar& c) { return c.isSelected(); }));
}

int InputField::getFirstSelected() const {
    for (int i = 0; i < count(); ++i) {
        if (theChars[std::size_t(i)].isSelected()) return i;
    }
    return -1;
}

int InputField::getLastSelected() const {
    for (int i = count() - 1; i >= 0; --i) {
        if (theChars[std::size_t(i)].isSelected()) return i;
    }
    return -1;
}

// A word runs from just after a space that precedes a non-space up to and
// including the spaces that follow it.
int InputField::getStartWord(int i) const {
    // In "ab  cd", 5 gives 4 and 3 gives 0. An index of -1, as from a caret at the start, also
    // gives 0. The shown characters are compared, so a text echoed as a character other than a
    // space is one single word.
    for (int k = std::min(i, count() - 1); k >= 1; --k) {
        if (theChars[std::size_t(k - 1)].getShow() == ' ' && theChars[std::size_t(k)].getShow() != ' ') return k;
    }
    return 0;
}

int InputField::getEndWord(int i) const {
    // In "ab  cd", 0 gives 3, the last space before c, and 4 gives 5. For an empty field the
    // result is -1, so that the callers' end + 1 comes to 0.
    for (int k = std::max(i + 1, 1); k < count(); ++k) {
        if (theChars[std::size_t(k - 1)].getShow() == ' ' && theChars[std::size_t(k)].getShow() != ' ') return k - 1;
    }
    return count() - 1;
}

// --- drawing --------------------------------------------------------------------------

std::unique_ptr<Graphics> InputField::textGraphics() {
    auto g = getGraphics();
    // The clip keeps the text and the caret off the frame. The result may be null, which the
    // drawing functions accept.
    if (g) g->clipRect(kInset, kInset, getWidth() - 2 * kInset, getHeight() - 2 * kInset);
    return g;
}

void InputField::drawChars(Graphics* g, int first, int last) {
    // Without a Graphics the callers still update the cells, and the next paint shows them.
    if (g == nullptr) return;
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last) return;
    int x = charLeft(first);
    const int height = FieldChar::getHeight();
    const int baseY = FieldChar::getBaseline() + kInset;
    for (int i = first; i <= last; ++i) {
        const FieldChar& c = theChars[std::size_t(i)];
        g->setColor(c.isSelected() ? selectBack : plainBack);
        // Filling the cell's background first wipes the old character and gives a selected run its
        // unbroken band.
        g->fillRect(x, kInset, c.getWidth(), height);
        g->setColor(c.isSelected() ? selectChar : plainChar);
        const char shown = c.getShow();
        g->drawString(std::string_view(&shown, 1), x, baseY);
        x += c.getWidth();
        if (x > getWidth() - kInset) break;  // the rest lies outside the frame
    }
}

void InputField::clearChars(Graphics* g, int first, int last) {
    if (g == nullptr) return;
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last) return;
    // Measures with the widths the cells have now, so it has to run before cells are inserted or
    // erased.
    int x = charLeft(first);
    g->setColor(plainBack);
    for (int i = first; i <= last; ++i) {
        const int w = theChars[std::size_t(i)].getWidth();
        g->fillRect(x, kInset, w, FieldChar::getHeight());
        x += w;
        if (x > getWidth() - kInset) break;
    }
}

// The index may be count(), which gives the right end of the text. With widths 7, 5 and 7, index 2
// gives 4 + 7 + 5 = 16.
int InputField::charLeft(int index) const {
    int x = kInset;
    for (int i = 0; i < index; ++i) x += theChars[std::size_t(i)].getWidth();
    return x;
}

std::optional<Rectangle> InputField::getCaretRect() const {
    const int x = charLeft(std::clamp(caretPos, 0, count()));
    // The text does not scroll, so a caret beyond the right inset has no place on the screen. In a
    // field 100 wide that starts at x 96.
    if (x >= getWidth() - kInset) return std::nullopt;
    return Rectangle{x, kInset, 1, getHeight() - 2 * kInset};
}

void InputField::drawCaret(Graphics* g, bool show) {
    // Recorded even when nothing can be drawn, because later calls go by this flag to decide
    // whether to bring the caret back.
    caretShowing = show;
    if (g == nullptr) return;
    std::optional<Rectangle> r = getCaretRect();
    if (!r) return;
    if (show) {
        // caretDark holds the blink phase; in the other phase the caret is drawn in caretOff
        // rather than removed.
        g->setColor(caretDark ? caretOn : caretOff);
        g->fillRect(r->x, r->y, r->width, r->height);
        return;
    }
    // The caret can reach below the cells (a field taller than its line, or a
    // font taller than the one that fixed the cell height), so clear all of
    // it before the cell at the caret is drawn again.
    g->setColor(plainBack);
    g->fillRect(r->x, r->y, r->width, r->height);
    // The caret covers the first pixel column of the cell at caretPos. At the end of the text
    // there is no cell to restore.
    if (caretPos < count()) drawChars(g, caretPos, caretPos);
}

Color InputField::topColor() const { return focused && focusTop ? *focusTop : topLine; }
Color InputField::bottomColor() const { return focused && focusBottom ? *focusBottom : bottomLine; }

// Two lines a side, the inner one darker: in a field 100 wide the right side takes x 99 and 98.
// The top color also covers the left side and the bottom color the right.
void InputField::drawFrame(Graphics& g) {
    const int w = getWidth();
    const int h = getHeight();
    const Color top = topColor();
    const Color bottom = bottomColor();
    g.setColor(top);
    g.drawLine(0, 0, w - 1, 0);
    g.drawLine(0, 1, 0, h - 1);
    g.setColor(darker(top));
    g.drawLine(1, 1, w - 2, 1);
    g.drawLine(1, 2, 1, h - 2);
    g.setColor(bottom);
    g.drawLine(w - 1, 1, w - 1, h - 1);
    g.drawLine(1, h - 1, w - 2, h - 1);
    g.setColor(darker(bottom));
    g.drawLine(w - 2, 2, w - 2, h - 2);
    g.drawLine(2, h - 2, w - 3, h - 2);
}

void InputField::paint(Graphics& g) {
    // The buffer is painted only where the screen is, so that a repaint of
    // just the caret reaches paintComp as a blink.
    const Rectangle clip = g.getClipRect();
    buffer.paint(*this, g, [this, clip](Graphics& b) {
        b.clipRect(clip.x, clip.y, clip.width, clip.height);
        paintComp(b);
    });
}

void InputField::paintComp(Graphics& g) {
    g.setColor(getBackground());
    g.setFont(getFont());
    const std::optional<Rectangle> caret = getCaretRect();
    // A clip of exactly the caret's size is what blinkCaret asks for, so the caret alone is drawn
    // in its current phase. Any other clip gets the full painting.
    if (focused && caret && g.getClipRect() == *caret) {
        drawCaret(&g, caretShowing);
        return;
    }
    const int w = getWidth();
    const int h = getHeight();
    g.setColor(plainBack);
    g.fillRect(kFrame, kFrame, w - 2 * kFrame, h - 2 * kFrame);
    drawFrame(g);
    Graphics::StateSaver saved(g);
    // Narrowed after drawFrame, since the frame lies outside this area.
    g.clipRect(kInset, kInset, w - 2 * kInset, h - 2 * kInset);
    drawChars(&g, 0, count() - 1);
    // A full paint of a focused field ends with the caret on, whatever caretShowing was before.
    if (focused) drawCaret(&g, true);
}

// --- positions ------------------------------------------------------------------------

int InputField::pointToPos(Point p) const {
    int x = kInset;
    int pos = 0;
    for (const FieldChar& c : theChars) {
        const int right = x + c.getWidth();
        if (p.x <= right - c.getWidth() / 2) break;
        ++pos;
        x = right;
    }
    return pos;
}

// Gives the cell under the point, unlike pointToPos. Left of the text, or in an empty field, it is
// -1; right of the text it is the last cell.
int InputField::pointToChar(Point p) const {
    if (p.x < kInset) return -1;
    int x = kInset;
    for (int i = 0; i < count(); ++i) {
        x += theChars[std::size_t(i)].getWidth();
        if (p.x < x) return i;
    }
    return count() - 1;
}

// --- events ----------------------------------------------------------------------------

bool InputField::handleEvent(Event& e) {
    switch (e.id) {
        case Event::GOT_FOCUS:
        case Event::LOST_FOCUS:
            focusEvent(e);
            return true;
        case Event::MOUSE_DOWN:
        case Event::MOUSE_UP:
        // Entering and leaving are claimed as handled, although mouseEvent does nothing with them.
        case Event::MOUSE_ENTER:
        case Event::MOUSE_EXIT:
            mouseEvent(e);
            return true;
        case Event::MOUSE_DRAG:
        case Event::MOUSE_MOVE:
            dragEvent(e);
            return true;
        case Event::KEY_PRESS:
        case Event::KEY_ACTION:
        case Event::KEY_RELEASE:
        case Event::KEY_ACTION_RELEASE:
            keyEvent(e);
            return true;
        default:
            return false;
    }
}

void InputField::focusEvent(Event& e) {
    // Outlives the field, so that after the listeners have run it can tell whether the field still
    // exists.
    auto alive = link();
    if (e.id == Event::GOT_FOCUS) {
        if (focused) return;
        // A press before the focus arrived may have shown the caret elsewhere.
        if (caretShowing) {
            auto g = textGraphics();
            drawCaret(g.get(), false);
        }
        caretPos = count();
        // Mouse presses and drags are measured against this time, so that the click that brings
        // the focus does not undo the selection made below.
        focusTime = platform::currentTimeMillis();
        // Set before the broadcast, so that listeners already see the new state. A repeated event
        // of the same kind returned above and notifies nobody.
        focused = true;
        focusSnoops.broadcast([&e](xFocusListener* l) { l->focusGained(e); });
    } else {
        if (!focused) return;
        focused = false;
        focusSnoops.broadcast([&e](xFocusListener* l) { l->focusLost(e); });
    }
    if (alive->target == nullptr) return;  // a listener destroyed the field

    if ((focusTop && *focusTop != topLine) || (focusBottom && *focusBottom != bottomLine)) {
        // Needs the unclipped Graphics, because textGraphics cuts the frame off.
        if (auto g = getGraphics()) drawFrame(*g);
    }
    auto g = textGraphics();
    // Goes by the field's state and not by e.id, since a listener may have moved the focus on in
    // the meantime.
    if (focused) {
        selectChars(g.get(), 0, count() - 1, true);
        // The blink starts in its dark phase, so the caret is visible as soon as the focus
        // arrives.
        caretDark = true;
        drawCaret(g.get(), true);
        startBlinking();
    } else {
        deselectAll(g.get());
        // Also clears caretShowing, which makes blinkCaret ignore a blink still under way.
        drawCaret(g.get(), false);
        blinkState->caretBlinking.store(false);
    }
}

void InputField::mouseEvent(Event& e) {
    if (e.id == Event::MOUSE_DOWN) {
        if (!focused) requestFocus();
        downTime = e.when;
        downPos = mousePos = pointToPos({e.x, e.y});
        // A press within focusSkip of gaining the focus leaves the caret alone, and with it the
        // selection of the whole text.
        if (e.when - focusTime > focusSkip) {
            auto g = textGraphics();
            moveCaretTo(g.get(), downPos, e.shiftDown());
        }
    } else if (e.id == Event::MOUSE_UP) {
        auto g = textGraphics();
        // Brings mousePos up to the point of release. If it then equals downPos, this was a click
        // and not a drag.
        dragTo(g.get(), e);
        if (downPos >= 0 && mousePos == downPos) {
            // Compares the times of two presses, as clickTime is taken from downTime. The second
            // quick click selects a word and the third everything; the count then returns to 0, so
            // a fourth starts again at 1.
            if (clickCount > 0 && downTime - clickTime <= repeatTime) {
                ++clickCount;
                if (clickCount == 2) {
                    wordClick(g.get(), e);
                } else if (clickCount >= 3) {
                    const bool showing = caretShowing;
                    drawCaret(g.get(), false);
                    selectChars(g.get(), 0, count() - 1, true);
                    caretPos = count();
                    if (showing) drawCaret(g.get(), true);
                    clickCount = 0;
                }
            } else {
                clickCount = 1;
            }
            clickTime = downTime;
        }
        // Marks that no press is open, so a release without one is not counted as a click.
        downPos = mousePos = -1;
    }
}

void InputField::wordClick(Graphics* g, Event& e) {
    const int i = pointToChar({e.x, e.y});
    const int start = getStartWord(i);
    const int end = getEndWord(i);
    const bool showing = caretShowing;
    drawCaret(g, false);
    // Without Shift, or with nothing to extend, the word becomes the whole selection.
    if (!e.shiftDown() || getNumSelected() == 0) {
        deselectAll(g);
        selectChars(g, start, end, true);
        caretPos = end + 1;
    } else if (i <= getFirstSelected()) {
        // Fills the gap up to the existing selection. In "ab cd ef" with cells 3 to 5 selected, a
        // click on a adds cells 0 to 2 and puts the caret at 0.
        selectChars(g, start, getFirstSelected() - 1, true);
        caretPos = start;
    } else {
        selectChars(g, getLastSelected() + 1, end, true);
        caretPos = end + 1;
    }
    caretPos = std::clamp(caretPos, 0, count());
    if (showing) drawCaret(g, true);
}

void InputField::dragEvent(Event& e) {
    if (e.id != Event::MOUSE_DRAG) return;
    auto g = textGraphics();
    dragTo(g.get(), e);
}

// The caret follows the mouse and marks the last position handled. After a plain click it already
// equals mousePos, so the release changes nothing.
void InputField::dragTo(Graphics* g, Event& e) {
    mousePos = pointToPos({e.x, e.y});
    if (e.when - focusTime > focusSkip && mousePos != caretPos) {
        drawCaret(g, false);
        // Positions lie between cells, so moving from 2 to 5 passes cells 2 to 4; hence the - 1.
        switchSelection(g, std::min(caretPos, mousePos), std::max(caretPos, mousePos) - 1);
        caretPos = mousePos;
        drawCaret(g, true);
    }
}

void InputField::keyEvent(Event& e) {
    if (e.id == Event::KEY_PRESS || e.id == Event::KEY_ACTION) {
        if (!e.metaDown()) {
            // The first function that knows the key ends the chain. Tab and Enter are no use to
            // any of them, and the listeners below are told in either case, after the text has
            // changed.
            if (!isMove(e) && !isDelete(e)) isInput(e);
        }
        keySnoops.broadcast([&e](xKeyListener* l) { l->keyPressed(e); });
        return;
    }
    auto alive = link();
    keySnoops.broadcast([&e](xKeyListener* l) { l->keyReleased(e); });
    // A listener may have destroyed the field, and its listener list with it.
    if (alive->target == nullptr) return;
    keySnoops.broadcast([&e](xKeyListener* l) { l->keyTyped(e); });
}

bool InputField::isMove(Event& e) {
    int to;
    switch (e.key) {
        case Event::HOME:
            to = 0;
            break;
        case Event::END:
            to = count();
            break;
        case Event::LEFT:
            // Looking from the cell before the caret makes Control+Left at the start of a word go
            // on to the word before: in "ab cd", 3 leads to 0.
            to = e.controlDown() ? getStartWord(caretPos - 1) : caretPos - 1;
            break;
        case Event::RIGHT:
            // The end of a word includes the spaces after it, so one further is the start of the
            // next word: in "ab cd", 0 leads to 3.
            to = e.controlDown() ? getEndWord(caretPos) + 1 : caretPos + 1;
            break;
        default:
            return false;
    }
    auto g = textGraphics();
    // At either end the caret has nowhere to go. Without Shift the key still drops the selection,
    // and it counts as used.
    if (to < 0 || to > count()) {
        if (!e.shiftDown()) {
            deselectAll(g.get());
            drawCaret(g.get(), caretShowing);  // the redrawn cells may have covered it
        }
        return true;
    }
    moveCaretTo(g.get(), to, e.shiftDown());
    return true;
}

// `to` must lie between 0 and count(). When it equals caretPos the range to flip is empty, so
// extending changes nothing.
void InputField::moveCaretTo(Graphics* g, int to, bool extend) {
    drawCaret(g, false);
    if (extend) {
        switchSelection(g, std::min(caretPos, to), std::max(caretPos, to) - 1);
    } else {
        deselectAll(g);
    }
    caretPos = to;
    drawCaret(g, true);
}

bool InputField::isDelete(Event& e) {
    if (e.key != Event::BACK_SPACE && e.key != Event::DELETE) return false;
    auto g = textGraphics();
    drawCaret(g.get(), false);
    // A selection goes as a whole, whichever of the two keys and modifiers were pressed.
    if (getNumSelected() > 0) {
        removeSelection(g.get());
    } else {
        // Shift swaps the two keys, with or without control.
        const bool backwards = (e.key == Event::BACK_SPACE) != e.shiftDown();
        int first;
        int last;
        if (e.controlDown()) {
            // With Control everything on one side goes: in "abcdef" with the caret at 2, backwards
            // removes cells 0 and 1, forwards cells 2 to 5.
            first = backwards ? 0 : caretPos;
            last = backwards ? caretPos - 1 : count() - 1;
        } else {
            first = last = backwards ? caretPos - 1 : caretPos;
        }
        // Fails for going backwards at the start, where first is -1 or last is, and for going
        // forwards at the end, where first is count(). Nothing is removed then.
        if (first >= 0 && first <= std::min(last, count() - 1)) {
            removeChars(g.get(), first, last);
            caretPos = first;
        }
    }
    drawCaret(g.get(), true);
    return true;
}

bool InputField::isInput(Event& e) {
    // Takes the printable ASCII characters, space to tilde, when neither Control nor Meta is held.
    if (e.controlDown() || e.metaDown() || e.key < 32 || e.key > 126) return false;
    auto g = textGraphics();
    drawCaret(g.get(), false);
    // Comes before addChars because it moves caretPos to where the selection began, which is where
    // the character belongs.
    removeSelection(g.get());
    addChars(g.get(), std::string(1, char(e.key)), caretPos);
    ++caretPos;
    drawCaret(g.get(), true);
    return true;
}

// --- blinking ---------------------------------------------------------------------------

void InputField::startBlinking() {
    // Must come before the exchange below. A thread that is ending clears `running` and then looks
    // at this flag, so either it sees the new period or this call sees that no thread is running.
    blinkState->caretBlinking.store(true);
    // A thread that is still winding down takes the new period up itself.
    if (blinkState->running.exchange(true)) return;
    // The thread captures this copy and not `this`, so the state lives as long as the thread needs
    // it.
    std::shared_ptr<BlinkState> s = blinkState;
    blinkingThread = std::make_unique<platform::Thread>([s] { blinkLoop(s); });
    blinkingThread->start();
}

void InputField::blinkLoop(const std::shared_ptr<BlinkState>& s) {
    for (;;) {
        while (s->caretBlinking.load()) {
            platform::Thread::sleep(s->caretBlink.load());  // an interruption only shortens the wait
            if (!s->caretBlinking.load()) break;
            // Drawing belongs to the event thread; the field may be gone by
            // the time the task runs there.
            platform::Toolkit::invokeLater([s] {
                InputField* f = s->owner.load();
                // Checked again on the event thread, because the focus may have gone while the
                // task was waiting.
                if (f != nullptr && s->caretBlinking.load()) f->blinkCaret();
            });
        }
        s->running.store(false);
        // The focus may have come back after the loop's last look but before
        // the line above, and then no new thread was started: carry on.
        if (!s->caretBlinking.load() || s->running.exchange(true)) return;
    }
}

void InputField::blinkCaret() {
    if (!caretShowing) return;
    caretDark = !caretDark;
    // Asks for exactly the caret's rectangle, by which paintComp recognizes a blink. A caret
    // outside the visible text needs no repaint.
    if (std::optional<Rectangle> r = getCaretRect()) repaint(r->x, r->y, r->width, r->height);
}

}  // namespace korvane
