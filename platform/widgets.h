#pragma once

#include <string>
#include <vector>

#include "platform/component.h"

namespace platform {

// The platform's own plain widgets: a push button, a one-line text field and
// a selection list. They draw themselves with Graphics, take their input
// through handleEvent and report what the user did by posting events that
// climb to their parents, as classic toolkits do.
//
// Every report is an Event whose target and arg are the widget itself; it is
// delivered to the widget's own handleEvent first (which passes it on), so a
// subclass can watch its reports by overriding handleEvent.
//
// Focus and crossing events are notifications: the widgets redraw for them
// but still pass them on, so a parent that follows its children's focus sees
// every change.

// A push button with a text label. A click (press and release over it) or
// Space or Enter while it has the focus posts ACTION_EVENT.
class Button : public Component {
public:
    explicit Button(std::string label = {});

    const std::string& getLabel() const { return label_; }
    void setLabel(const std::string& label);

    Dimension preferredSize() override;
    Dimension minimumSize() override { return preferredSize(); }
    void paint(Graphics& g) override;
    bool isOpaque() const override { return true; }
    bool handleEvent(Event& e) override;

    // Whether it is drawn pushed in: pressed with the pointer still over it.
    bool isDrawnDown() const { return pressed_ && pointerInside_; }

private:
    void fireAction();
    // Changes of look reach the screen before the next event is handled.
    void paintNow();

    std::string label_;
    bool pressed_ = false;
    bool pointerInside_ = false;
    bool focused_ = false;
};

// A one-line editable text field. Bytes are Latin-1 characters. Enter posts
// ACTION_EVENT.
class TextField : public Component {
public:
    explicit TextField(int columns = 0);
    TextField(std::string text, int columns);

    const std::string& getText() const { return text_; }
    // Replaces the text and puts the caret at its end.
    void setText(const std::string& text);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    // A character shown in place of each character of the text (for
    // passwords); 0 shows the text itself.
    void setEchoCharacter(char c);
    char getEchoChar() const { return echo_; }

    // The caret sits before the character at this index (0 to the length).
    int getCaretPosition() const { return caret_; }
    void setCaretPosition(int position);

    Dimension preferredSize() override;
    Dimension minimumSize() override { return preferredSize(); }
    void reshape(int x, int y, int width, int height) override;
    // The field paints its whole area itself.
    void update(Graphics& g) override { paint(g); }
    bool isOpaque() const override { return true; }
    void paint(Graphics& g) override;
    bool handleEvent(Event& e) override;

private:
    // What is drawn: the text or as many echo characters.
    std::string shownText() const;
    // The caret index nearest to x (in component coordinates).
    int caretAt(int x) const;
    // Scrolls the text horizontally so that the caret is inside the field.
    void keepCaretVisible();
    void changed();
    bool handleKey(Event& e);

    std::string text_;
    int columns_;
    int caret_ = 0;
    int scroll_ = 0;  // pixels of text hidden on the left
    bool editable_ = true;
    char echo_ = 0;
    bool focused_ = false;
};

// A list of text items of which the user selects one or, in multiple mode,
// any number.
//
// Changes the user makes (mouse press, Up and Down) post one LIST_SELECT or
// LIST_DESELECT event per item whose state changed, in the order they
// happen: in single mode the old item's LIST_DESELECT comes before the new
// item's LIST_SELECT. The item's index is in the event's `key`; x and y are
// 0 in the list's own space (and follow into each parent's as the event
// climbs). Changes made by calling select, deselect, delItem and the like post
// nothing, so a handler may call them without hearing of its own change.
// A double click on an item, or Enter while an item is selected, posts
// ACTION_EVENT with that item's index in `key`.
//
// Index arguments out of range are ignored.
class List : public Component {
public:
    static constexpr int LIST_SELECT = 701;
    static constexpr int LIST_DESELECT = 702;

    explicit List(int rows = 4, bool multipleSelections = false);

    void addItem(const std::string& item);
    // Inserts before the item at index; an index below 0 or past the end
    // appends.
    void addItem(const std::string& item, int index);
    void delItem(int index);
    void clear();
    int countItems() const { return int(items_.size()); }
    int getItemCount() const { return countItems(); }
    // The item at index, or an empty string.
    std::string getItem(int index) const;

    // In single mode selecting an item deselects the others.
    void select(int index);
    void deselect(int index);
    bool isSelected(int index) const;
    // The one selected index; -1 when none or several are selected.
    int getSelectedIndex() const;
    // All selected indexes, ascending.
    std::vector<int> getSelectedIndexes() const;
    // The one selected item; empty when none or several are selected.
    std::string getSelectedItem() const;

    // Going to single mode keeps only the most recently selected item.
    void setMultipleSelections(bool multiple);
    bool allowsMultipleSelections() const { return multiple_; }

    // Scrolls so that the item is in view.
    void makeVisible(int index);
    // The index of the first item in view.
    int getVisibleIndex() const { return top_; }

    Dimension preferredSize() override;
    Dimension minimumSize() override { return preferredSize(); }
    void reshape(int x, int y, int width, int height) override;
    // The list paints its whole area itself.
    void update(Graphics& g) override { paint(g); }
    bool isOpaque() const override { return true; }
    void paint(Graphics& g) override;
    bool handleEvent(Event& e) override;

private:
    int rowHeight() const;
    int rowsInView() const;
    int rowAt(int y) const;
    bool valid(int index) const { return index >= 0 && index < countItems(); }
    // Sets one item's state; true if it changed.
    bool setSelected(int index, bool on);
    void clampScroll();
    // Posts a report; false if the list is gone afterwards.
    bool post(int id, int index);
    bool userMove(int delta);

    std::vector<std::string> items_;
    std::vector<bool> selected_;
    int rows_;
    bool multiple_;
    int top_ = 0;
    int anchor_ = -1;  // the item last selected or clicked
    bool focused_ = false;
};

}  // namespace platform
