#include "korvane/textbutton.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>
#include <type_traits>

#include "korvane/inputfield.h"
#include "korvane/panels.h"
#include "platform/threads.h"
#include "platform/toolkit.h"
#include "platform/widgets.h"

namespace korvane {

using platform::Event;
using platform::Graphics;
using platform::Toolkit;

namespace {

constexpr std::int64_t kClickGuardMillis = 200;
constexpr std::int64_t kPressedMillis = 200;

// The fall-back chains: the states tried, in order, for each combination of
// flags. Focus ranks above default return, which ranks above the plain states.
constexpr int kFocOverDown[] = {12, 10, 8, 6, 4, 1, 0};
constexpr int kFocOver[] = {11, 9, 7, 5, 3, 0};
constexpr int kFocDown[] = {10, 6, 1, 0};
constexpr int kFoc[] = {9, 5, 0};
constexpr int kDefOverDown[] = {8, 6, 4, 1, 0};
constexpr int kDefOver[] = {7, 5, 3, 0};
constexpr int kDefDown[] = {6, 1, 0};
constexpr int kDef[] = {5, 0};
constexpr int kOverDown[] = {4, 3, 1, 0};
constexpr int kOver[] = {3, 0};
constexpr int kDown[] = {1, 0};
constexpr int kInactive[] = {2, 0};
constexpr int kUp[] = {0};

std::span<const int> fallBackChain(bool active, bool focused, bool defReturn, bool over, bool down) {
    if (!active) return kInactive;
    if (focused) {
        if (over && down) return kFocOverDown;
        if (over) return kFocOver;
        if (down) return kFocDown;
        return kFoc;
    }
    if (defReturn) {
        if (over && down) return kDefOverDown;
        if (over) return kDefOver;
        if (down) return kDefDown;
        return kDef;
    }
    if (over && down) return kOverDown;
    if (over) return kOver;
    if (down) return kDown;
    return kUp;
}

template <class T>
bool isNull(const T* value) {
    if (value == nullptr) return true;
    if constexpr (std::is_same_v<T, std::shared_ptr<LoadImage>>) return *value == nullptr;
    return false;
}

platform::Color darker(platform::Color c) {
    return platform::Color(std::max(0, c.getRed() - 50), std::max(0, c.getGreen() - 50), std::max(0, c.getBlue() - 50));
}

bool has(int bits, int bit) { return (bits & bit) != 0; }

}  // namespace

TextButton::TextButton(std::string label) : theLabel(std::move(label)) {
    faceColors.emplace_back(Color(192, 192, 192), STATE_UP);
    textColors.emplace_back(Color(0, 0, 0), STATE_UP);
    textColors.emplace_back(Color(128, 128, 128), STATE_INACTIVE);
    topBorderColors.emplace_back(Color(240, 240, 240), STATE_UP);
    topBorderColors.emplace_back(Color(128, 128, 128), STATE_DOWN);
    bottomBorderColors.emplace_back(Color(128, 128, 128), STATE_UP);
    bottomBorderColors.emplace_back(Color(240, 240, 240), STATE_DOWN);
    faceColor = faceColors[0].getObject();
    textColor = textColors[0].getObject();
    topColor = topBorderColors[0].getObject();
    bottomColor = bottomBorderColors[0].getObject();
    borderSize = actBorder;
}

TextButton::~TextButton() {
    // Components we listen to may outlive us; they must not call a dead button.
    for (const Depend& d : theDepends) registerDepend(d, false);
}

// --- text and toggle states ---

void TextButton::setText(const std::string& text) {
    theLabel = text;
    repaint();
}

void TextButton::setBackImage(ImageRef image, platform::Container* top, int style) {
    backImage = std::move(image);
    topDraw = top;
    imageStyle = style;
}

void TextButton::setNumStates(int n) {
    if (n >= 1 && n <= maxToggleStates) numToggleStates = n;
}

void TextButton::setState(int n) {
    if (n < 0 || n >= numToggleStates) return;
    currentToggle = n;
    auto self = link();
    stateListeners.broadcast([this](StateListener* l) {
        StateEvent e(this, StateEvent::STATE_CHANGE);
        l->stateChange(e);
    });
    if (gone(self)) return;
    drawState(false);
}

void TextButton::setDownState(int toggle, bool drawDown) {
    if (toggle < 0 || toggle >= maxToggleStates) return;
    downState[std::size_t(toggle)] = drawDown;
    drawState(false);
}

// --- appearance ---

void TextButton::setBorderWidth(int w) {
    actBorder = w;
    inactBorder = w > 1 ? w - 1 : 0;
    drawState(false);
}

void TextButton::setSpacing(int w, int h) {
    spaceSize = {w, h};
    drawState(false);
}

void TextButton::setDepression(int w, int h) {
    downSize = {w, h};
    drawState(false);
}

void TextButton::setDrawFocusRing(int mode) { setDrawFocusRing(mode, focusRingColor); }

void TextButton::setDrawFocusRing(int mode, Color c) {
    focusRingColor = c;
    drawFocusRing = mode;
    drawState(false);
}

void TextButton::setDrawDefRing(bool show) { setDrawDefRing(show, defRingColor); }

void TextButton::setDrawDefRing(bool show, Color c) {
    defRingColor = c;
    drawReturnRing = show;
    drawState(false);
}

void TextButton::addImage(int state, ImageRef image) { addImage(state, std::move(image), 0); }

void TextButton::addImage(int state, ImageRef image, int toggle) {
    if (toggle < 0 || toggle >= maxToggleStates) return;
    setProperty(state, std::move(image), stateImages[std::size_t(toggle)]);
}

void TextButton::addFaceColor(int state, Color c) { setProperty(state, c, faceColors); }
void TextButton::addTextColor(int state, Color c) { setProperty(state, c, textColors); }
void TextButton::addTopBorderColor(int state, Color c) { setProperty(state, c, topBorderColors); }
void TextButton::addBottomBorderColor(int state, Color c) { setProperty(state, c, bottomBorderColors); }

void TextButton::setImageAlign(int align, Dimension size) {
    imageAlign = align;
    imageSize = size;
    drawState(false);
}

void TextButton::setActBorderDraw(bool draw) {
    actBorderDraw = draw;
    drawState(false);
}

void TextButton::setInactBorderDraw(bool draw) {
    inactBorderDraw = draw;
    drawState(false);
}

void TextButton::setDefReturn(bool on) {
    defReturn = on;
    drawState(false);
}

void TextButton::setPrefSize(int w, int h) { prefSize = {w, h}; }

// --- per-state lookup ---

template <class T>
const T* TextButton::getStateObject(const PropertyList<T>& list) const {
    const std::array<const T*, NUM_STATES> stateObjects = expandProps(list);
    std::span<const int> chain = fallBackChain(active, focused, defReturn, over, down);
    for (int state : chain) {
        const T* value = stateObjects[std::size_t(state)];
        if (!isNull(value)) return value;
    }
    return stateObjects[STATE_UP];
}

TextButton::Color TextButton::stateColor(const PropertyList<Color>& list, Color current) const {
    const Color* c = getStateObject(list);
    return c != nullptr ? *c : current;
}

TextButton::Color TextButton::determineFaceColor() const { return stateColor(faceColors, faceColor); }
TextButton::Color TextButton::determineTextColor() const { return stateColor(textColors, textColor); }
TextButton::Color TextButton::determineTopColor() const { return stateColor(topBorderColors, topColor); }
TextButton::Color TextButton::determineBottomColor() const { return stateColor(bottomBorderColors, bottomColor); }

TextButton::ImageRef TextButton::determineImage() const {
    int toggle = std::clamp(currentToggle, 0, maxToggleStates - 1);
    const ImageRef* img = getStateObject(stateImages[std::size_t(toggle)]);
    return img != nullptr ? *img : nullptr;
}

// --- activity ---

void TextButton::turnOn() {
    if (active) return;
    active = true;
    drawState(false);
    awakeListeners.broadcast([this](AwakeListener* l) {
        AwakeEvent e(this, AwakeEvent::AWAKE_AWAKE);
        l->compAwake(e);
    });
}

void TextButton::turnOff() {
    if (!active) return;
    active = false;
    drawState(false);
    awakeListeners.broadcast([this](AwakeListener* l) {
        AwakeEvent e(this, AwakeEvent::AWAKE_ASLEEP);
        l->compAsleep(e);
    });
}

void TextButton::setActive(bool on) {
    if (on) {
        turnOn();
    } else {
        turnOff();
    }
}

// --- look evaluation ---

void TextButton::drawState(bool paintNow) {
    const bool wasDown = down;
    int toggle = std::clamp(currentToggle, 0, maxToggleStates - 1);
    down = downState[std::size_t(toggle)] || (active && depressed && (over || keyAction));
    const bool newReturnRing = drawReturnRing && (focused || defReturn);
    const bool newFocusRing = drawFocusRing != FOCUS_RING_NONE && focused;
    ImageRef newImage = has(imageAlign, ALIGN_NONE) ? nullptr : determineImage();
    const Color newBottom = determineBottomColor();
    const Color newTop = determineTopColor();
    const Color newFace = determineFaceColor();
    const Color newText = determineTextColor();
    int newBorder;
    if (active) {
        newBorder = (over || focused || actBorderDraw) ? actBorder : 0;
    } else {
        newBorder = inactBorderDraw ? inactBorder : 0;
    }

    if (borderSize == newBorder && down == wasDown && faceColor == newFace && currImage == newImage &&
        textColor == newText && topColor == newTop && bottomColor == newBottom && returnRing == newReturnRing &&
        focusRing == newFocusRing) {
        return;
    }
    faceColor = newFace;
    textColor = newText;
    topColor = newTop;
    bottomColor = newBottom;
    borderSize = newBorder;
    currImage = std::move(newImage);
    returnRing = newReturnRing;
    focusRing = newFocusRing;
    // Input feedback must be on the screen before the next event is handled.
    // Off the event thread there is no context to draw with at once; the
    // change then goes the way of a repaint request rather than being lost.
    std::unique_ptr<Graphics> g = paintNow ? getGraphics() : nullptr;
    if (g) {
        paint(*g);
    } else if (!paintNow || !Toolkit::isEventThread()) {
        repaint();
    }
}

// --- drawing ---

void TextButton::update(Graphics& g) { paint(g); }

void TextButton::paint(Graphics& g) {
    // Paint listeners may move or clip the context; the buffer restores it.
    buffer.paint(*this, g, [this](Graphics& b) { paintComp(b); });
}

void TextButton::paintComp(Graphics& g) {
    g.setFont(getFont());
    drawFace(g);
    if (!has(imageAlign, ALIGN_NONE)) drawImage(g);
    if (!has(imageAlign, ALIGN_ALONE)) drawText(g);
    drawBorder(g);
    focusRingDraw(g);
    if (paintSnoops.exists()) {
        PaintEvent e(this, &g, PaintEvent::PAINT_PAINT);
        paintSnoops.broadcast([&e](PaintListener* l) { l->paintComp(e); });
    }
}

void TextButton::drawFace(Graphics& g) {
    if (backImage && backImage->isLoaded(this)) {
        BackPanel::backPaint(g, backImage->getImage().get(), this, platform::Insets{}, topDraw, imageStyle);
        return;
    }
    const int b = borderSize;
    g.setColor(faceColor);
    g.fillRect(b, b, getWidth() - 2 * b, getHeight() - 2 * b);
}

void TextButton::drawBorder(Graphics& g) {
    const int w = getWidth(), h = getHeight(), b = borderSize;
    if (b <= 0) return;
    // Colour of ring i for a pass whose base colour is `base`.
    auto ringColor = [&](Color base, int i) {
        if (i == 0 && returnRing) return defRingColor;
        int steps = down ? i : b - 1 - i;
        Color c = base;
        for (int k = 0; k < steps && c != Color(0, 0, 0); ++k) c = darker(c);
        return c;
    };
    // Top and left lines of every ring first, then bottom and right.
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < b; ++n) {
            const int i = down ? n : b - 1 - n;
            if (pass == 0) {
                g.setColor(ringColor(topColor, i));
                g.drawLine(i, i, w - 1 - i, i);
                g.drawLine(i, i + 1, i, h - 1 - i);
            } else {
                g.setColor(ringColor(bottomColor, i));
                g.drawLine(i + 1, h - 1 - i, w - 1 - i, h - 1 - i);
                g.drawLine(w - 1 - i, i + 1, w - 1 - i, h - 2 - i);
            }
        }
    }
}

void TextButton::focusRingDraw(Graphics& g) {
    if (drawFocusRing == FOCUS_RING_NONE || !focused || !active) return;
    const int w = getWidth(), h = getHeight();
    Rectangle r;
    if (drawFocusRing == FOCUS_RING_BORDER) {
        r = Rectangle(4, 4, w - 8, h - 8);
    } else if (drawFocusRing == FOCUS_RING_TEXT) {
        Rectangle t = getTextRect(g);
        r = Rectangle(t.x - 3, t.y - 1, t.width + 6, t.height + 2);
        r.x = std::max(r.x, 0);
        r.y = std::max(r.y, 0);
        if (r.x + r.width > w) r.width = w - r.x;
        if (r.y + r.height > h) r.height = h - r.y;
    } else {
        return;
    }
    g.setColor(focusRingColor);
    drawDottedRect(g, r, 1, 1);
}

void TextButton::drawDottedRect(Graphics& g, Rectangle r, int dot, int gap) {
    const int period = dot + gap;
    if (dot <= 0 || period <= 0) return;
    const int p2 = r.width % period;
    const int p3 = (r.height + p2) % period;
    drawDottedLine(g, r.x, r.y, r.width, DOTTED_RIGHT, dot, gap, 0);
    drawDottedLine(g, r.x + r.width - 1, r.y, r.height, DOTTED_DOWN, dot, gap, p2);
    drawDottedLine(g, r.x + r.width - 1, r.y + r.height - 1, r.width, DOTTED_LEFT, dot, gap, p3);
    drawDottedLine(g, r.x, r.y + r.height - 1, r.height, DOTTED_UP, dot, gap, (r.width + p3) % period);
}

void TextButton::drawDottedLine(Graphics& g, int x, int y, int length, int direction, int dot, int gap, int phase) {
    // 64-bit arithmetic: the sums below must not overflow for any input.
    const std::int64_t period = std::int64_t(dot) + gap;
    if (dot <= 0 || period <= 0 || length <= 0) return;
    const bool horizontal = direction == DOTTED_RIGHT || direction == DOTTED_LEFT;
    const bool forward = direction == DOTTED_RIGHT || direction == DOTTED_DOWN;
    if (!horizontal && direction != DOTTED_DOWN && direction != DOTTED_UP) return;
    const std::int64_t origin = horizontal ? x : y;
    // The covered range along the line, inclusive.
    const std::int64_t lo = forward ? origin : origin - length + 1;
    const std::int64_t hi = forward ? origin + length - 1 : origin;
    const std::int64_t dashes = (std::int64_t(phase) + length + period - 1) / period;
    for (std::int64_t k = 0; k < dashes; ++k) {
        const std::int64_t start = forward ? origin - phase + period * k : origin + phase - period * (k + 1);
        const std::int64_t a = std::max(start, lo);
        const std::int64_t b = std::min(start + dot - 1, hi);
        if (a > b) continue;
        if (horizontal) {
            g.drawLine(int(a), y, int(b), y);
        } else {
            g.drawLine(x, int(a), x, int(b));
        }
    }
}

TextButton::Dimension TextButton::getDrawSize() const {
    if (!has(imageAlign, ALIGN_STRETCH)) return imageSize;
    const int b = borderSize;
    Dimension d;
    d.width = (has(imageAlign, ALIGN_LEFT) || has(imageAlign, ALIGN_RIGHT))
                  ? imageSize.width
                  : getWidth() - 2 * b - 2 * spaceSize.width - downSize.width;
    d.height = (has(imageAlign, ALIGN_TOP) || has(imageAlign, ALIGN_BOTTOM))
                   ? imageSize.height
                   : getHeight() - 2 * b - 2 * spaceSize.height - downSize.height;
    return d;
}

TextButton::Rectangle TextButton::getImageTextRect(const Graphics& g) const {
    const Dimension d = getDrawSize();
    Dimension size;
    if (has(imageAlign, ALIGN_ALONE)) {
        size = d;
    } else {
        platform::FontMetrics fm = g.getFontMetrics();
        size = {fm.stringWidth(theLabel), fm.getHeight()};
    }
    if (has(imageAlign, ALIGN_TOP) || has(imageAlign, ALIGN_BOTTOM)) {
        size = {std::max(size.width, d.width), size.height + spaceSize.height + d.height};
    } else if (has(imageAlign, ALIGN_LEFT) || has(imageAlign, ALIGN_RIGHT)) {
        size = {size.width + spaceSize.width + d.width, std::max(size.height, d.height)};
    } else if (has(imageAlign, ALIGN_CENTER)) {
        size = {std::max(size.width, d.width), std::max(size.height, d.height)};
    }
    Rectangle r((getWidth() - size.width) / 2, (getHeight() - size.height) / 2, size.width, size.height);
    if (down) {
        r = r.translated(downSize.width / 2, downSize.height / 2);
    } else {
        r = r.translated(-(downSize.width / 2), -(downSize.height / 2));
    }
    return r;
}

TextButton::Rectangle TextButton::getImageRect(const Graphics& g) const {
    const Dimension d = getDrawSize();
    const Rectangle r = getImageTextRect(g);
    Rectangle out(r.x, r.y, d.width, d.height);
    const int cx = r.x + (r.width - d.width) / 2;
    const int cy = r.y + (r.height - d.height) / 2;
    if (has(imageAlign, ALIGN_TOP)) {
        out.x = cx;
    } else if (has(imageAlign, ALIGN_BOTTOM)) {
        out.x = cx;
        out.y = r.y + r.height - d.height;
    } else if (has(imageAlign, ALIGN_RIGHT)) {
        out.x = r.x + r.width - d.width;
        out.y = cy;
    } else if (has(imageAlign, ALIGN_LEFT)) {
        out.y = cy;
    } else if (has(imageAlign, ALIGN_CENTER)) {
        out.x = cx;
        out.y = cy;
    }
    return out;
}

TextButton::Rectangle TextButton::getTextRect(const Graphics& g) const {
    platform::FontMetrics fm = g.getFontMetrics();
    const int tw = fm.stringWidth(theLabel), th = fm.getHeight();
    const Rectangle r = getImageTextRect(g);
    Rectangle out(r.x, r.y, tw, th);
    const int cx = r.x + (r.width - tw) / 2;
    const int cy = r.y + (r.height - th) / 2;
    if (has(imageAlign, ALIGN_TOP)) {
        out.x = cx;
        out.y = r.y + r.height - th;
    } else if (has(imageAlign, ALIGN_BOTTOM)) {
        out.x = cx;
    } else if (has(imageAlign, ALIGN_RIGHT)) {
        out.y = cy;
    } else if (has(imageAlign, ALIGN_LEFT)) {
        out.x = r.x + r.width - tw;
        out.y = cy;
    } else if (has(imageAlign, ALIGN_CENTER)) {
        out.x = cx;
        out.y = cy;
    }
    return out;
}

void TextButton::drawText(Graphics& g) {
    platform::FontMetrics fm = g.getFontMetrics();
    const Rectangle r = getTextRect(g);
    g.setColor(textColor);
    g.drawString(theLabel, r.x, r.y + fm.getAscent() + fm.getLeading());
}

void TextButton::drawImage(Graphics& g) {
    if (currImage && currImage->isLoaded(this)) {
        const Rectangle r = getImageRect(g);
        g.drawImage(currImage->getImage(), r.x, r.y, r.width, r.height, this);
    } else if (has(imageAlign, ALIGN_ALONE)) {
        // An image-only button shows its text until the picture arrives.
        drawText(g);
    }
}

TextButton::Dimension TextButton::preferredSize() { return getPreferredSize(); }

TextButton::Dimension TextButton::getPreferredSize() {
    if (prefSize.width != -1) return prefSize;
    const int b = borderSize;
    Dimension d{2 * b + 2 * spaceSize.width + downSize.width, 2 * b + 2 * spaceSize.height + downSize.height};
    if (has(imageAlign, ALIGN_ALONE)) {
        d.width += imageSize.width;
        d.height += imageSize.height;
        return d;
    }
    platform::FontMetrics fm = getFontMetrics(getFont());
    const int tw = fm.stringWidth(theLabel), th = fm.getHeight();
    if (has(imageAlign, ALIGN_LEFT) || has(imageAlign, ALIGN_RIGHT) || has(imageAlign, ALIGN_CENTER)) {
        d.height += std::max(imageSize.height, th);
    } else if (has(imageAlign, ALIGN_TOP) || has(imageAlign, ALIGN_BOTTOM)) {
        d.height += imageSize.height + th + spaceSize.height;
    } else {
        d.height += th;
    }
    if (has(imageAlign, ALIGN_TOP) || has(imageAlign, ALIGN_BOTTOM) || has(imageAlign, ALIGN_CENTER)) {
        d.width += std::max(imageSize.width, tw);
    } else if (has(imageAlign, ALIGN_LEFT) || has(imageAlign, ALIGN_RIGHT)) {
        d.width += imageSize.width + tw + spaceSize.width;
    } else {
        d.width += tw;
    }
    return d;
}

// --- input ---

bool TextButton::handleEvent(Event& e) {
    switch (e.id) {
        case Event::GOT_FOCUS:
        case Event::LOST_FOCUS:
            processFocusEvent(e);
            return true;
        case Event::MOUSE_DOWN:
        case Event::MOUSE_UP:
        case Event::MOUSE_ENTER:
        case Event::MOUSE_EXIT:
            processMouseEvent(e);
            return true;
        case Event::KEY_PRESS:
        case Event::KEY_ACTION:
        case Event::KEY_RELEASE:
        case Event::KEY_ACTION_RELEASE:
            processKeyEvent(e);
            return true;
        default:
            return false;
    }
}

void TextButton::processFocusEvent(Event& e) {
    if (e.id != Event::GOT_FOCUS && e.id != Event::LOST_FOCUS) return;
    focused = e.id == Event::GOT_FOCUS;
    drawState(true);
    if (e.id == Event::GOT_FOCUS) {
        focusSnoops.broadcast([&e](xFocusListener* l) { l->focusGained(e); });
    } else {
        focusSnoops.broadcast([&e](xFocusListener* l) { l->focusLost(e); });
    }
}

void TextButton::processMouseEvent(Event& e) {
    // Listeners may take the button away; nothing of it is touched after that.
    auto self = link();
    switch (e.id) {
        case Event::MOUSE_ENTER:
            over = true;
            mouseSnoops.broadcast([&e](xMouseListener* l) { l->mouseEntered(e); });
            break;
        case Event::MOUSE_EXIT:
            depressed = false;
            over = false;
            mouseSnoops.broadcast([&e](xMouseListener* l) { l->mouseExited(e); });
            break;
        case Event::MOUSE_DOWN: {
            if (!keyAction && !focused && active) requestFocus();
            // A press that follows a click too closely is a bounce or a
            // double click: it must not act twice.
            const std::int64_t sinceClick = e.when - clickTime;
            if (clickTime != 0 && sinceClick <= kClickGuardMillis) break;
            depressed = true;
            mouseSnoops.broadcast([&e](xMouseListener* l) { l->mousePressed(e); });
            break;
        }
        case Event::MOUSE_UP: {
            if (!depressed) break;
            depressed = false;
            mouseSnoops.broadcast([&e](xMouseListener* l) { l->mouseReleased(e); });
            if (gone(self)) return;
            if (active && (over || keyAction)) {
                if (numToggleStates > 1) {
                    currentToggle = currentToggle + 1 >= numToggleStates ? 0 : currentToggle + 1;
                    stateListeners.broadcast([this](StateListener* l) {
                        StateEvent se(this, StateEvent::STATE_CHANGE);
                        l->stateChange(se);
                    });
                    if (gone(self)) return;
                }
                actionSnoops.broadcast([this](xActionListener* l) {
                    Event ae(this, Event::ACTION_EVENT, this);
                    l->actionPerformed(ae);
                });
                if (gone(self)) return;
                mouseSnoops.broadcast([&e](xMouseListener* l) { l->mouseClicked(e); });
                if (gone(self)) return;
            }
            clickTime = platform::currentTimeMillis();
            break;
        }
        default:
            break;
    }
    if (gone(self)) return;
    drawState(true);
}

void TextButton::processKeyEvent(Event& e) {
    auto self = link();
    if (e.id == Event::KEY_PRESS || e.id == Event::KEY_ACTION) {
        isActivation(e);
        if (gone(self)) return;
        keySnoops.broadcast([&e](xKeyListener* l) { l->keyPressed(e); });
    } else if (e.id == Event::KEY_RELEASE || e.id == Event::KEY_ACTION_RELEASE) {
        keySnoops.broadcast([&e](xKeyListener* l) { l->keyReleased(e); });
        if (gone(self)) return;
        keySnoops.broadcast([&e](xKeyListener* l) { l->keyTyped(e); });
    }
}

bool TextButton::isActivation(Event& e) {
    // A held key repeats as further presses; it activates once per press.
    if (e.metaDown() || e.repeat) return false;
    const bool activates =
        (e.key == Event::ENTER && responsiveToEnter) || (e.key == Event::SPACE && responsiveToSpace);
    if (activates) doAction();
    return activates;
}

void TextButton::doAction() {
    auto self = link();
    const std::int64_t t0 = platform::currentTimeMillis();
    // The click guard would ignore this press: it neither presses nor waits,
    // so keys hammered during a press cost nothing once it is over instead
    // of queueing 200 ms each on the event thread.
    if (clickTime != 0 && t0 - clickTime <= kClickGuardMillis) return;
    keyAction = true;
    Event press(this, t0, Event::MOUSE_DOWN, 0, 0, 0, 0);
    processMouseEvent(press);
    if (gone(self)) return;

    // The pressed look stays on the screen meanwhile. The wait follows the
    // program's clock; should that clock stand still (a test's), the real
    // time ends the wait all the same.
    const auto realStart = std::chrono::steady_clock::now();
    std::int64_t now = platform::currentTimeMillis();
    while (now < t0 + kPressedMillis &&
           std::chrono::steady_clock::now() - realStart < std::chrono::milliseconds(kPressedMillis)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = platform::currentTimeMillis();
    }

    Event release(this, now, Event::MOUSE_UP, 0, 0, 0, 0);
    processMouseEvent(release);
    if (gone(self)) return;
    keyAction = false;
}

// --- dependencies ---

void TextButton::registerDepend(const Depend& d, bool add) {
    auto alive = d.alive.lock();
    platform::Component* c = d.dep.getObject();
    if (!alive || alive->target == nullptr || c == nullptr) return;
    try {
        if (d.dep.getType() == DEPEND_INPUT_NOTEMPTY) {
            if (auto* caster = dynamic_cast<xTextCaster*>(c)) {
                add ? caster->addxTextListener(this) : caster->removexTextListener(this);
            }
        } else if (d.dep.getType() == DEPEND_SOME_SELECTION) {
            if (auto* caster = dynamic_cast<xItemCaster*>(c)) {
                add ? caster->addxItemListener(this) : caster->removexItemListener(this);
            }
        }
    } catch (...) {
        // A component that refuses the listener leaves the dependency to
        // explicit checkDepend() calls.
    }
}

void TextButton::addDepend(platform::Component* c, int kind) {
    Depend d{ButtonDependency(c, kind), c != nullptr ? c->link() : nullptr};
    theDepends.push_back(d);
    registerDepend(d, true);
    checkDepend();
}

void TextButton::removeDepend(platform::Component* c) {
    for (auto it = theDepends.begin(); it != theDepends.end(); ++it) {
        if (it->dep.getObject() == c) {
            Depend d = *it;
            theDepends.erase(it);
            registerDepend(d, false);
            return;
        }
    }
}

void TextButton::checkDepend() {
    bool allMet = true;
    for (const Depend& d : theDepends) {
        const int kind = d.dep.getType();
        if (kind != DEPEND_INPUT_NOTEMPTY && kind != DEPEND_SOME_SELECTION) continue;
        // A component that is gone, or is not what its kind needs, cannot be
        // read: the activity then stays as it is.
        auto alive = d.alive.lock();
        if (!alive || alive->target == nullptr) return;
        platform::Component* c = d.dep.getObject();
        if (kind == DEPEND_INPUT_NOTEMPTY) {
            auto* field = dynamic_cast<InputField*>(c);
            if (field == nullptr) return;
            allMet = !field->isEmpty();
        } else {
            auto* list = dynamic_cast<platform::List*>(c);
            if (list == nullptr) return;
            allMet = !list->getSelectedIndexes().empty();
        }
        if (!allMet) break;
    }
    if (allMet && !active) {
        turnOn();
    } else if (!allMet && active) {
        turnOff();
    }
}

void TextButton::textValueChanged(Event&) { checkDepend(); }

void TextButton::itemStateChanged(Event&) { checkDepend(); }

}  // namespace korvane
