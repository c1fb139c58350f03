#pragma once

// A single-line text entry: an etched frame, a blinking caret, selection by
// mouse and keys, deletion variants, an optional echo character, and text,
// focus and key listeners.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvane/events.h"
#include "korvane/paintbuffer.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/threads.h"

namespace korvane {

// One character of a field: what belongs to the text, what is drawn for it,
// how wide that is and whether it is selected.
class FieldChar {
public:
    FieldChar(char actual, char display) : actualChar(actual), displayChar(display) {}

    char getActual() const { return actualChar; }
    void setShow(char c) { displayChar = c; }
    char getShow() const { return displayChar; }
    void setWidth(int w) { charWidth = w; }
    int getWidth() const { return charWidth; }
    void setSelect(bool s) { selected = s; }
    bool isSelected() const { return selected; }

    // Shared by every field of the program: the first field that receives
    // text fixes them from its font. Used on the event thread only.
    static void setHeight(int h) { charHeight = h; }
    static int getHeight() { return charHeight; }
    static void setBaseline(int b) { baseline = b; }
    static int getBaseline() { return baseline; }

private:
    int charWidth = 0;
    bool selected = false;
    char actualChar;
    char displayChar;

    static inline int charHeight = 0;
    static inline int baseline = 0;
};

class InputField : public platform::Canvas, public xFocusCaster, public xKeyCaster, public xTextCaster {
public:
    explicit InputField(int numChars);
    ~InputField() override;

    void setText(const std::string& s);
    std::string getText() const;
    // True when the text holds nothing but spaces (or nothing at all).
    bool isEmpty() const;
    bool hasFocus() const { return focused; }

    void setEchoChar(char c);
    // Frame colours while focused; an empty side keeps its plain colour.
    void setFocusBorder(std::optional<platform::Color> top, std::optional<platform::Color> bottom);

    // The caret's blink half-period in milliseconds; 0 or less is ignored,
    // since it would spin.
    void setCaretBlink(int millis);

    // Where the caret is (0 = before the first character) and the actual
    // characters of the selected cells, in order.
    int getCaretPos() const { return caretPos; }
    std::string getSelectedText() const;

    platform::Dimension preferredSize() override;
    platform::Dimension minimumSize() override { return preferredSize(); }

    void addxTextListener(xTextListener* l) override { textSnoops.add(l); }
    void removexTextListener(xTextListener* l) override { textSnoops.remove(l); }
    void addxFocusListener(xFocusListener* l) override { focusSnoops.add(l); }
    void removexFocusListener(xFocusListener* l) override { focusSnoops.remove(l); }
    void addxKeyListener(xKeyListener* l) override { keySnoops.add(l); }
    void removexKeyListener(xKeyListener* l) override { keySnoops.remove(l); }

    bool handleEvent(platform::Event& e) override;
    void update(platform::Graphics& g) override { paint(g); }
    void paint(platform::Graphics& g) override;
    bool isOpaque() const override { return true; }

private:
    // What the blink thread shares with the field. The thread holds it, never
    // the field, so the field may go away while the thread sleeps.
    struct BlinkState {
        std::atomic<bool> caretBlinking{false};
        std::atomic<bool> running{false};
        std::atomic<int> caretBlink{500};
        // Read and cleared on the event thread only; null once the field is gone.
        std::atomic<InputField*> owner{nullptr};
    };
    static void blinkLoop(const std::shared_ptr<BlinkState>& s);
    void blinkCaret();
    void startBlinking();

    // The component's graphics clipped to the text area, or null.
    std::unique_ptr<platform::Graphics> textGraphics();

    int count() const { return int(theChars.size()); }
    void drawFrame(platform::Graphics& g);
    void paintComp(platform::Graphics& g);
    void drawChars(platform::Graphics* g, int first, int last);
    void clearChars(platform::Graphics* g, int first, int last);
    // Where the character at index (0 to count()) starts, inside the frame.
    int charLeft(int index) const;
    void addChars(platform::Graphics* g, const std::string& text, int pos);
    void removeChars(platform::Graphics* g, int first, int last);
    void removeSelection(platform::Graphics* g);
    void selectChars(platform::Graphics* g, int first, int last, bool select);
    void switchSelection(platform::Graphics* g, int first, int last);
    void deselectAll(platform::Graphics* g);
    // Moves the caret; with extend the cells passed over switch their
    // selection, otherwise the selection is cleared.
    void moveCaretTo(platform::Graphics* g, int to, bool extend);
    int getNumSelected() const;
    int getFirstSelected() const;
    int getLastSelected() const;
    int getStartWord(int i) const;
    int getEndWord(int i) const;
    std::optional<platform::Rectangle> getCaretRect() const;
    void drawCaret(platform::Graphics* g, bool show);
    int pointToPos(platform::Point p) const;
    int pointToChar(platform::Point p) const;
    bool isMove(platform::Event& e);
    bool isDelete(platform::Event& e);
    bool isInput(platform::Event& e);

    void focusEvent(platform::Event& e);
    void mouseEvent(platform::Event& e);
    void dragEvent(platform::Event& e);
    void keyEvent(platform::Event& e);
    void dragTo(platform::Graphics* g, platform::Event& e);
    void wordClick(platform::Graphics* g, platform::Event& e);
    void notifyText();
    platform::Color topColor() const;
    platform::Color bottomColor() const;

    int numDrawChars;
    bool focused = false;
    bool useEcho = false;
    char echoChar = '-';
    std::vector<FieldChar> theChars;
    platform::Color caretOn{0, 0, 0};
    platform::Color caretOff{255, 255, 255};
    platform::Color topLine{128, 128, 128};
    platform::Color bottomLine{255, 255, 255};
    std::optional<platform::Color> focusTop = platform::Color(180, 180, 0);
    std::optional<platform::Color> focusBottom = platform::Color(255, 255, 0);
    platform::Color plainBack{255, 255, 255};
    platform::Color selectBack{0, 0, 255};
    platform::Color plainChar{0, 0, 0};
    platform::Color selectChar{255, 255, 255};
    // Only the creating side keeps the thread object; the thread itself
    // talks to blinkState.
    std::unique_ptr<platform::Thread> blinkingThread;
    std::shared_ptr<BlinkState> blinkState;
    int caretPos = 0;
    int focusSkip = 200;
    int repeatTime = 400;
    bool caretShowing = false;
    bool caretDark = true;
    SnoopList<xTextListener> textSnoops;
    SnoopList<xFocusListener> focusSnoops;
    SnoopList<xKeyListener> keySnoops;
    int clickCount = 0;
    int downPos = -1;
    int mousePos = -1;
    std::int64_t focusTime = 0;
    std::int64_t downTime = 0;
    std::int64_t clickTime = 0;
    PaintBuffer buffer;
};

}  // namespace korvane
