#pragma once

// The toolkit's text display: a label that wraps its text to its width,
// aligns the block, continues its container's background behind it, and can
// show a tip of another component (its source) in place of its own text
// while that source has the focus or the pointer.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvane/events.h"
#include "korvane/loadimage.h"
#include "korvane/panels.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/font.h"
#include "platform/geometry.h"
#include "platform/graphics.h"

namespace korvane {

// One tip registration of a label: which source, on which kind of trigger,
// what it says, and its place among the tips that are on (0 = off).
class tipContent {
public:
    tipContent(Component* source, int event, std::string text, std::optional<platform::Color> color);

    Component* getSource() const { return tipSource; }
    const std::string& getTip() const { return tipText; }
    int getEvent() const { return tipEvent; }
    const std::optional<platform::Color>& getColor() const { return tipColor; }
    int getOrder() const { return activeOrder; }
    void setOrder(int order) { activeOrder = order; }
    // Whether the source still exists; a destroyed source is never called.
    bool sourceAlive() const;

private:
    int tipEvent;
    int activeOrder = 0;
    std::string tipText;
    std::optional<platform::Color> tipColor;
    Component* tipSource;  // not owned
    std::weak_ptr<platform::ImageObserver::Link> sourceLink;
};

class BackLabel : public platform::Canvas, public xFocusListener, public xMouseListener, public xFocusCaster {
public:
    static constexpr int TIP_ON_FOCUS = 1;
    static constexpr int TIP_ON_LIVE_ENTER = 2;
    static constexpr int TIP_ON_DEAD_ENTER = 3;
    static constexpr int LEFT = 1;
    static constexpr int CENTER = 2;
    static constexpr int RIGHT = 4;
    static constexpr int TOP = 8;
    static constexpr int VCENTER = 16;
    static constexpr int BOTTOM = 32;
    // How far back the line breaker looks for a blank before it hyphenates.
    static constexpr int checkChars = 6;

    explicit BackLabel(std::string text);
    BackLabel(std::string text, int align);
    BackLabel(std::string text, int align, int cols);
    // Takes the label off every source it listens to that still exists.
    ~BackLabel() override;

    // Most lines shown; repaints only when it changes.
    virtual void setNumLines(int rows);
    // Background picture, the ancestor it continues and the style; no repaint.
    virtual void setBackImage(std::shared_ptr<LoadImage> image, platform::Container* top, int style);
    virtual void setText(std::string text);
    // A preferred size that overrides the measured one; no repaint.
    virtual void setPrefSize(int width, int height);
    virtual void paintComp(Graphics& g);
    virtual void removeFocusColor();
    // Shows the text in the colour while comp has the focus (no colour: the foreground).
    virtual void setFocusColor(Component* comp, std::optional<platform::Color> color);

    void focusGained(Event& e) override;
    void focusLost(Event& e) override;
    void mouseClicked(Event&) override {}
    void mouseEntered(Event& e) override;
    void mouseExited(Event& e) override;
    void mousePressed(Event&) override {}
    void mouseReleased(Event&) override {}

    virtual void addTipSource(Component* source, int kind, const std::string& text);
    virtual void addTipSource(Component* source, int kind, const std::string& text, std::optional<platform::Color> color);
    virtual void removeTipSource(Component* source, int kind);
    // Index of the first tip of that source (same object) and kind; -1 if none.
    virtual int findTip(Component* source, int kind) const;
    virtual void tipOn(int index);
    virtual void tipOff(int index);
    // Takes the tip to show (and its colour) from the tip switched on last.
    virtual void getTipText();

    void addxFocusListener(xFocusListener* l) override { focusSnoops.add(l); }
    void removexFocusListener(xFocusListener* l) override { focusSnoops.remove(l); }

    platform::Dimension getPreferredSize() override;
    platform::Dimension preferredSize() override { return getPreferredSize(); }
    void update(Graphics& g) override { paint(g); }
    void paint(Graphics& g) override;
    bool handleEvent(Event& e) override;
    bool isOpaque() const override { return true; }

    // Breaks text into at most maxLines lines (a count never reached, such as
    // -1, means no limit) that fit width pixels in the given font.
    static std::vector<std::string> wrapText(const std::string& text, int width, int maxLines,
                                             const platform::FontMetrics& fm);
    // Leading blanks go, but never the last two characters.
    static std::string trimBegin(const std::string& s);
    // Trailing blanks go, but never the first character.
    static std::string trimEnd(const std::string& s);

    const std::string& getText() const { return labelText; }
    // What the label shows now: the tip on display, or else its own text.
    const std::string& shownText() const { return tipText ? *tipText : labelText; }
    // How many lines the shown text takes at the label's width.
    int shownRows() const;
    // Where the first of rows lines of lineHeight begins, by the alignment.
    int firstLineTop(int rows, int lineHeight) const;
    const std::optional<platform::Color>& shownTipColor() const { return tipColor; }
    int getActiveTips() const { return activeTips; }
    int countTips() const { return int(theTips.size()); }
    const tipContent& getTip(int index) const { return theTips.at(std::size_t(index)); }
    bool isShowingFocus() const { return showFocus; }

private:
    void subscribe(const tipContent& tip);
    void unsubscribe(const tipContent& tip);
    bool hasTip(Component* source, int kind) const { return findTip(source, kind) >= 0; }
    bool focusCompAlive() const;

    SnoopList<xFocusListener> focusSnoops;
    std::optional<platform::Color> tipColor;
    int labelAlign;
    int numCols;
    int numRows = 1;
    std::string labelText;
    std::optional<std::string> tipText;
    int imageStyle = BackPanel::IMAGE_NONE;
    std::shared_ptr<LoadImage> backImage;
    platform::Container* topDraw = nullptr;  // not owned
    platform::Dimension prefSize{-1, -1};
    int activeTips = 0;
    std::vector<tipContent> theTips;
    std::optional<platform::Color> focusColor;
    bool showFocus = false;
    Component* focusComp = nullptr;  // not owned
    std::weak_ptr<platform::ImageObserver::Link> focusLink;
    PaintBuffer buffer;
};

}  // namespace korvane
