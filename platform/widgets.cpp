#include "platform/widgets.h"

#include <algorithm>
#include <string_view>

#include "platform/threads.h"

namespace platform {

namespace {

// A two-pixel bevel around the component's edge: raised is lit from the top
// left, sunken the other way round.
void drawBevel(Graphics& g, int w, int h, bool raised) {
    if (w < 2 || h < 2) return;
    g.setColor(raised ? Color::white : Color::gray);
    g.drawLine(0, 0, w - 1, 0);
    g.drawLine(0, 0, 0, h - 1);
    g.setColor(raised ? Color::darkGray : Color::white);
    g.drawLine(0, h - 1, w - 1, h - 1);
    g.drawLine(w - 1, 0, w - 1, h - 1);
    if (w < 4 || h < 4) return;
    // Raised, the face itself lies next to the highlight.
    if (!raised) {
        g.setColor(Color::darkGray);
        g.drawLine(1, 1, w - 2, 1);
        g.drawLine(1, 1, 1, h - 2);
    }
    g.setColor(raised ? Color::gray : Color::lightGray);
    g.drawLine(1, h - 2, w - 2, h - 2);
    g.drawLine(w - 2, 1, w - 2, h - 2);
}

// Every other pixel of the outline of the w x h area at (x, y).
void drawDottedRect(Graphics& g, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    for (int i = 0; i < w; i += 2) {
        g.fillRect(x + i, y, 1, 1);
        g.fillRect(x + i, y + h - 1, 1, 1);
    }
    for (int j = 0; j < h; j += 2) {
        g.fillRect(x, y + j, 1, 1);
        g.fillRect(x + w - 1, y + j, 1, 1);
    }
}

// Text of a disabled widget: halfway between its colour and the face.
Color greyed(Color fg, Color face) {
    return Color((fg.getRed() + face.getRed()) / 2, (fg.getGreen() + face.getGreen()) / 2,
                 (fg.getBlue() + face.getBlue()) / 2);
}

// Posts a report from a widget; false when the widget did not survive it.
bool postReport(Component* c, int id, int key) {
    Event e(c, id, c);
    e.when = currentTimeMillis();
    e.key = key;
    std::shared_ptr<ImageObserver::Link> alive = c->link();
    c->postEvent(e);
    return alive->target != nullptr;
}

bool isPrintableLatin1(int key) { return (key >= 32 && key <= 126) || (key >= 160 && key <= 255); }

// Frame plus a pixel of space on each side.
constexpr int kFieldInset = 4;
constexpr int kFrame = 2;

}  // namespace

// --- Button -------------------------------------------------------------------

Button::Button(std::string label) : label_(std::move(label)) {}

void Button::setLabel(const std::string& label) {
    if (label == label_) return;
    label_ = label;
    invalidate();
    repaint();
}

Dimension Button::preferredSize() {
    FontMetrics fm(getFont());
    return {fm.stringWidth(label_) + 2 * 10, fm.getHeight() + 2 * 6};
}

void Button::paint(Graphics& g) {
    const int w = getWidth(), h = getHeight();
    const bool down = isDrawnDown();
    drawBevel(g, w, h, !down);

    FontMetrics fm(getFont());
    // Pushed in, the label moves with the face.
    const int shift = down ? 1 : 0;
    int x = (w - fm.stringWidth(label_)) / 2 + shift;
    int y = (h - fm.getHeight()) / 2 + fm.getAscent() + shift;
    g.setFont(getFont());
    g.setColor(isEnabled() ? getForeground() : greyed(getForeground(), getBackground()));
    g.drawString(label_, x, y);

    if (focused_) {
        g.setColor(getForeground());
        drawDottedRect(g, 4, 4, w - 8, h - 8);
    }
}

void Button::paintNow() {
    if (auto g = getGraphics()) {
        update(*g);
    } else {
        repaint();
    }
}

void Button::fireAction() { postReport(this, Event::ACTION_EVENT, 0); }

bool Button::handleEvent(Event& e) {
    switch (e.id) {
        case Event::MOUSE_DOWN:
            pressed_ = true;
            pointerInside_ = true;
            requestFocus();
            paintNow();
            return true;
        case Event::MOUSE_DRAG:
            return pressed_;
        case Event::MOUSE_ENTER:
        case Event::MOUSE_EXIT:
            if (pressed_ && pointerInside_ != (e.id == Event::MOUSE_ENTER)) {
                pointerInside_ = e.id == Event::MOUSE_ENTER;
                paintNow();
            }
            return false;
        case Event::MOUSE_UP: {
            if (!pressed_) return false;
            bool fire = pointerInside_ && Rectangle{0, 0, getWidth(), getHeight()}.contains(e.x, e.y) && isEnabled();
            pressed_ = false;
            paintNow();
            if (fire) fireAction();
            return true;
        }
        case Event::KEY_PRESS:
            if ((e.key == Event::SPACE || e.key == Event::ENTER) && isEnabled() && !e.metaDown()) {
                fireAction();
                return true;
            }
            return false;
        case Event::GOT_FOCUS:
        case Event::LOST_FOCUS:
            focused_ = e.id == Event::GOT_FOCUS;
            paintNow();
            return false;
        default:
            return false;
    }
}

// --- TextField ----------------------------------------------------------------

TextField::TextField(int columns) : columns_(std::max(0, columns)) {}

TextField::TextField(std::string text, int columns)
    : text_(std::move(text)), columns_(std::max(0, columns)), caret_(int(text_.size())) {}

void TextField::setText(const std::string& text) {
    text_ = text;
    caret_ = int(text_.size());
    changed();
}

void TextField::setEditable(bool editable) {
    if (editable_ == editable) return;
    editable_ = editable;
    repaint();
}

void TextField::setEchoCharacter(char c) {
    if (echo_ == c) return;
    echo_ = c;
    changed();
}

void TextField::setCaretPosition(int position) {
    caret_ = std::clamp(position, 0, int(text_.size()));
    changed();
}

Dimension TextField::preferredSize() {
    FontMetrics fm(getFont());
    return {columns_ * fm.charWidth('m') + 2 * kFieldInset, fm.getHeight() + 2 * kFieldInset};
}

std::string TextField::shownText() const { return echo_ != 0 ? std::string(text_.size(), echo_) : text_; }

void TextField::keepCaretVisible() {
    FontMetrics fm(getFont());
    std::string shown = shownText();
    int view = std::max(0, getWidth() - 2 * kFieldInset);
    int caretX = fm.stringWidth(std::string_view(shown).substr(0, std::size_t(caret_)));
    if (caretX - scroll_ > view) scroll_ = caretX - view;
    if (caretX < scroll_) scroll_ = caretX;
    // Give back scrolling that a shorter text or a wider field no longer needs.
    scroll_ = std::clamp(scroll_, 0, std::max(0, fm.stringWidth(shown) - view));
}

int TextField::caretAt(int x) const {
    FontMetrics fm(getFont());
    std::string shown = shownText();
    int pos = x - kFieldInset + scroll_;
    int left = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        int cw = fm.charWidth(shown[i]);
        if (2 * pos < 2 * left + cw) return int(i);
        left += cw;
    }
    return int(shown.size());
}

void TextField::changed() {
    keepCaretVisible();
    repaint();
}

void TextField::reshape(int x, int y, int width, int height) {
    Component::reshape(x, y, width, height);
    keepCaretVisible();
}

void TextField::paint(Graphics& g) {
    const int w = getWidth(), h = getHeight();
    g.setColor(Color::white);
    g.fillRect(kFrame, kFrame, w - 2 * kFrame, h - 2 * kFrame);
    drawBevel(g, w, h, false);

    // The font may have changed since the last edit.
    keepCaretVisible();
    FontMetrics fm(getFont());
    const int top = (h - fm.getHeight()) / 2;
    Graphics::StateSaver saved(g);
    g.clipRect(kFrame, kFrame, w - 2 * kFrame, h - 2 * kFrame);
    g.setFont(getFont());
    g.setColor(isEnabled() ? getForeground() : greyed(getForeground(), Color::white));
    std::string shown = shownText();
    g.drawString(shown, kFieldInset - scroll_, top + fm.getAscent());
    if (focused_) {
        int x = kFieldInset + fm.stringWidth(std::string_view(shown).substr(0, std::size_t(caret_))) - scroll_;
        g.setColor(getForeground());
        g.drawLine(x, top, x, top + fm.getAscent() + fm.getDescent() - 1);
    }
}

bool TextField::handleKey(Event& e) {
    if (e.id == Event::KEY_ACTION) {
        const int end = int(text_.size());
        switch (e.key) {
            case Event::LEFT: caret_ = std::max(0, caret_ - 1); break;
            case Event::RIGHT: caret_ = std::min(end, caret_ + 1); break;
            case Event::HOME: caret_ = 0; break;
            case Event::END: caret_ = end; break;
            default: return false;
        }
        changed();
        return true;
    }
    if (e.id != Event::KEY_PRESS) return false;
    if (e.key == Event::ENTER) {
        postReport(this, Event::ACTION_EVENT, 0);
        return true;
    }
    // Control and Meta combinations are commands for someone else.
    if (!editable_ || e.controlDown() || e.metaDown()) return false;
    if (e.key == Event::BACK_SPACE) {
        if (caret_ > 0) {
            text_.erase(std::size_t(--caret_), 1);
            changed();
        }
        return true;
    }
    if (e.key == Event::DELETE) {
        if (caret_ < int(text_.size())) {
            text_.erase(std::size_t(caret_), 1);
            changed();
        }
        return true;
    }
    if (isPrintableLatin1(e.key)) {
        text_.insert(std::size_t(caret_++), 1, static_cast<char>(e.key));
        changed();
        return true;
    }
    return false;
}

bool TextField::handleEvent(Event& e) {
    switch (e.id) {
        case Event::MOUSE_DOWN:
            caret_ = caretAt(e.x);
            requestFocus();
            changed();
            return true;
        case Event::KEY_PRESS:
        case Event::KEY_ACTION:
            return isEnabled() && handleKey(e);
        case Event::GOT_FOCUS:
        case Event::LOST_FOCUS:
            focused_ = e.id == Event::GOT_FOCUS;
            repaint();
            return false;
        default:
            return false;
    }
}

// --- List ---------------------------------------------------------------------

List::List(int rows, bool multipleSelections) : rows_(std::max(1, rows)), multiple_(multipleSelections) {}

void List::addItem(const std::string& item) { addItem(item, -1); }

void List::addItem(const std::string& item, int index) {
    if (index < 0 || index > countItems()) index = countItems();
    items_.insert(items_.begin() + index, item);
    selected_.insert(selected_.begin() + index, false);
    if (anchor_ >= index) ++anchor_;
    invalidate();
    repaint();
}

void List::delItem(int index) {
    if (!valid(index)) return;
    items_.erase(items_.begin() + index);
    selected_.erase(selected_.begin() + index);
    if (anchor_ == index) {
        anchor_ = -1;
    } else if (anchor_ > index) {
        --anchor_;
    }
    if (top_ > index) --top_;
    clampScroll();
    invalidate();
    repaint();
}

void List::clear() {
    items_.clear();
    selected_.clear();
    top_ = 0;
    anchor_ = -1;
    invalidate();
    repaint();
}

std::string List::getItem(int index) const { return valid(index) ? items_[std::size_t(index)] : std::string(); }

bool List::setSelected(int index, bool on) {
    if (!valid(index) || selected_[std::size_t(index)] == on) return false;
    selected_[std::size_t(index)] = on;
    repaint();
    return true;
}

void List::select(int index) {
    if (!valid(index)) return;
    if (!multiple_) {
        for (int i = 0; i < countItems(); ++i) {
            if (i != index) setSelected(i, false);
        }
    }
    setSelected(index, true);
    anchor_ = index;
    makeVisible(index);
}

void List::deselect(int index) { setSelected(index, false); }

bool List::isSelected(int index) const { return valid(index) && selected_[std::size_t(index)]; }

int List::getSelectedIndex() const {
    std::vector<int> all = getSelectedIndexes();
    return all.size() == 1 ? all.front() : -1;
}

std::vector<int> List::getSelectedIndexes() const {
    std::vector<int> out;
    for (int i = 0; i < countItems(); ++i) {
        if (selected_[std::size_t(i)]) out.push_back(i);
    }
    return out;
}

std::string List::getSelectedItem() const { return getItem(getSelectedIndex()); }

void List::setMultipleSelections(bool multiple) {
    if (multiple_ == multiple) return;
    multiple_ = multiple;
    if (multiple_) return;
    std::vector<int> chosen = getSelectedIndexes();
    if (chosen.size() < 2) return;
    int keep = isSelected(anchor_) ? anchor_ : chosen.front();
    for (int i : chosen) {
        if (i != keep) setSelected(i, false);
    }
}

int List::rowHeight() const { return FontMetrics(getFont()).getHeight() + 2; }

int List::rowsInView() const { return std::max(1, (getHeight() - 2 * kFrame) / rowHeight()); }

int List::rowAt(int y) const {
    if (y < kFrame || y >= getHeight() - kFrame) return -1;
    int row = top_ + (y - kFrame) / rowHeight();
    return valid(row) ? row : -1;
}

void List::clampScroll() { top_ = std::clamp(top_, 0, std::max(0, countItems() - rowsInView())); }

void List::makeVisible(int index) {
    if (!valid(index)) return;
    int old = top_;
    if (index < top_) {
        top_ = index;
    } else if (index >= top_ + rowsInView()) {
        top_ = index - rowsInView() + 1;
    }
    if (top_ != old) repaint();
}

void List::reshape(int x, int y, int width, int height) {
    Component::reshape(x, y, width, height);
    clampScroll();
}

Dimension List::preferredSize() {
    FontMetrics fm(getFont());
    int widest = 6 * fm.charWidth('m');
    for (const std::string& item : items_) widest = std::max(widest, fm.stringWidth(item));
    return {widest + 2 * kFieldInset, rows_ * rowHeight() + 2 * kFrame};
}

void List::paint(Graphics& g) {
    const int w = getWidth(), h = getHeight();
    g.setColor(Color::white);
    g.fillRect(kFrame, kFrame, w - 2 * kFrame, h - 2 * kFrame);
    drawBevel(g, w, h, false);

    // The list may have been resized since it last scrolled.
    clampScroll();
    FontMetrics fm(getFont());
    const int rowH = rowHeight();
    const Color text = isEnabled() ? getForeground() : greyed(getForeground(), Color::white);
    const Color mark = isEnabled() ? Color::blue : Color::gray;
    Graphics::StateSaver saved(g);
    g.clipRect(kFrame, kFrame, w - 2 * kFrame, h - 2 * kFrame);
    g.setFont(getFont());
    for (int i = top_, y = kFrame; i < countItems() && y < h - kFrame; ++i, y += rowH) {
        bool on = selected_[std::size_t(i)];
        if (on) {
            g.setColor(mark);
            g.fillRect(kFrame, y, w - 2 * kFrame, rowH);
        }
        g.setColor(on ? Color::white : text);
        g.drawString(items_[std::size_t(i)], kFieldInset, y + 1 + fm.getAscent());
        if (focused_ && i == anchor_) drawDottedRect(g, kFrame, y, w - 2 * kFrame, rowH);
    }
}

bool List::post(int id, int index) { return postReport(this, id, index); }

bool List::userMove(int delta) {
    if (items_.empty()) return true;
    int from = getSelectedIndex();
    int to = from < 0 ? (valid(anchor_) ? anchor_ : 0) : std::clamp(from + delta, 0, countItems() - 1);
    if (to == from) return true;
    setSelected(from, false);
    setSelected(to, true);
    anchor_ = to;
    makeVisible(to);
    if (from >= 0 && !post(LIST_DESELECT, from)) return true;
    post(LIST_SELECT, to);
    return true;
}

bool List::handleEvent(Event& e) {
    switch (e.id) {
        case Event::MOUSE_DOWN: {
            requestFocus();
            int row = rowAt(e.y);
            if (row < 0) return true;
            if (anchor_ != row) repaint();  // the focus mark moves
            anchor_ = row;
            makeVisible(row);
            if (multiple_) {
                bool on = !selected_[std::size_t(row)];
                setSelected(row, on);
                if (!post(on ? LIST_SELECT : LIST_DESELECT, row)) return true;
            } else if (!selected_[std::size_t(row)]) {
                // The state is whole before anyone hears of a change.
                std::vector<int> old = getSelectedIndexes();
                for (int i : old) setSelected(i, false);
                setSelected(row, true);
                for (int i : old) {
                    if (!post(LIST_DESELECT, i)) return true;
                }
                if (!post(LIST_SELECT, row)) return true;
            }
            if (e.clickCount >= 2) post(Event::ACTION_EVENT, row);
            return true;
        }
        case Event::KEY_ACTION:
            if (!isEnabled() || multiple_ || e.controlDown()) return false;
            if (e.key == Event::UP) return userMove(-1);
            if (e.key == Event::DOWN) return userMove(1);
            return false;
        case Event::KEY_PRESS:
            if (e.key == Event::ENTER && isEnabled() && !getSelectedIndexes().empty()) {
                post(Event::ACTION_EVENT, isSelected(anchor_) ? anchor_ : getSelectedIndexes().front());
                return true;
            }
            return false;
        case Event::GOT_FOCUS:
        case Event::LOST_FOCUS:
            focused_ = e.id == Event::GOT_FOCUS;
            repaint();
            return false;
        default:
            return false;
    }
}

}  // namespace platform
