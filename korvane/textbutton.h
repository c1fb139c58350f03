#pragma once

// The toolkit's push button: text and/or a picture per state on a flat or
// bevelled face, thirteen visual states with per-state colours and pictures,
// up to three toggle states, keyboard activation, and activity that can follow
// another component's content.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korvane/events.h"
#include "korvane/loadimage.h"
#include "korvane/paintbuffer.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/geometry.h"
#include "platform/graphics.h"
#include "platform/image.h"

namespace korvane {

// One per-state value of a button: the value and the visual state it is for.
template <class T>
class StateProperty {
public:
    StateProperty(T object, int id) : theID(id), theObject(std::move(object)) {}
    int getID() const { return theID; }
    const T& getObject() const { return theObject; }

private:
    int theID;
    T theObject;
};

template <class T>
using PropertyList = std::vector<StateProperty<T>>;

class TextButton : public platform::Canvas,
                   public xTextListener,
                   public AwakeCaster,
                   public StateCaster,
                   public xItemListener,
                   public xKeyCaster,
                   public xActionCaster,
                   public xFocusCaster,
                   public xMouseCaster,
                   public PaintCaster {
public:
    using Color = platform::Color;
    using Dimension = platform::Dimension;
    using Rectangle = platform::Rectangle;
    using ImageRef = std::shared_ptr<LoadImage>;

    static constexpr int FOCUS_RING_NONE = 1;
    static constexpr int FOCUS_RING_BORDER = 2;
    static constexpr int FOCUS_RING_TEXT = 3;

    static constexpr int DOTTED_RIGHT = 1;
    static constexpr int DOTTED_DOWN = 2;
    static constexpr int DOTTED_LEFT = 3;
    static constexpr int DOTTED_UP = 4;

    static constexpr int DEPEND_INPUT_NOTEMPTY = 1;
    static constexpr int DEPEND_SOME_SELECTION = 2;

    static constexpr int ALIGN_NONE = 1;
    static constexpr int ALIGN_LEFT = 2;
    static constexpr int ALIGN_RIGHT = 4;
    static constexpr int ALIGN_TOP = 8;
    static constexpr int ALIGN_BOTTOM = 16;
    static constexpr int ALIGN_ALONE = 32;
    static constexpr int ALIGN_CENTER = 64;
    static constexpr int ALIGN_STRETCH = 128;

    static constexpr int STATE_UP = 0;
    static constexpr int STATE_DOWN = 1;
    static constexpr int STATE_INACTIVE = 2;
    static constexpr int STATE_OVER_UP = 3;
    static constexpr int STATE_OVER_DOWN = 4;
    static constexpr int STATE_DEF_UP = 5;
    static constexpr int STATE_DEF_DOWN = 6;
    static constexpr int STATE_DEF_OVER_UP = 7;
    static constexpr int STATE_DEF_OVER_DOWN = 8;
    static constexpr int STATE_FOC_UP = 9;
    static constexpr int STATE_FOC_DOWN = 10;
    static constexpr int STATE_FOC_OVER_UP = 11;
    static constexpr int STATE_FOC_OVER_DOWN = 12;
    static constexpr int NUM_STATES = 13;

    explicit TextButton(std::string label);
    ~TextButton() override;
    TextButton(const TextButton&) = delete;
    TextButton& operator=(const TextButton&) = delete;

    // --- text and toggle states ---
    void setText(const std::string& text);
    const std::string& getText() const { return theLabel; }
    void setBackImage(ImageRef image, platform::Container* top, int style);
    void setNumStates(int n);
    int getState() const { return currentToggle; }
    void setState(int n);
    void setDownState(int toggle, bool drawDown);

    // --- appearance ---
    void setBorderWidth(int w);
    void setSpacing(int w, int h);
    void setDepression(int w, int h);
    void setDrawFocusRing(int mode);
    void setDrawFocusRing(int mode, Color c);
    void setDrawDefRing(bool show);
    void setDrawDefRing(bool show, Color c);
    void addImage(int state, ImageRef image);
    void addImage(int state, ImageRef image, int toggle);
    void addFaceColor(int state, Color c);
    void addTextColor(int state, Color c);
    void addTopBorderColor(int state, Color c);
    void addBottomBorderColor(int state, Color c);
    void setImageAlign(int align, Dimension size);
    void setActBorderDraw(bool draw);
    void setInactBorderDraw(bool draw);

    // --- per-state property lists ---
    template <class T>
    static int getPropPos(const PropertyList<T>& list, int state) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].getID() == state) return int(i);
        }
        return -1;
    }
    // The entry's value, or null when the state has none.
    template <class T>
    static const T* getProperty(const PropertyList<T>& list, int state) {
        int pos = getPropPos(list, state);
        return pos < 0 ? nullptr : &list[std::size_t(pos)].getObject();
    }
    // Replaces the state's entry in place, or appends one.
    template <class T>
    static void setProperty(int state, T value, PropertyList<T>& list) {
        int pos = getPropPos(list, state);
        if (pos < 0) {
            list.emplace_back(std::move(value), state);
        } else {
            list[std::size_t(pos)] = StateProperty<T>(std::move(value), state);
        }
    }
    // The list's values by state value; null where a state has no entry.
    template <class T>
    static std::array<const T*, NUM_STATES> expandProps(const PropertyList<T>& list) {
        std::array<const T*, NUM_STATES> stateObjects{};
        for (const StateProperty<T>& p : list) {
            if (p.getID() >= 0 && p.getID() < NUM_STATES) stateObjects[std::size_t(p.getID())] = &p.getObject();
        }
        return stateObjects;
    }

    Color determineFaceColor() const;
    Color determineTextColor() const;
    Color determineTopColor() const;
    Color determineBottomColor() const;
    ImageRef determineImage() const;

    // --- activity ---
    void turnOn();
    void turnOff();
    void setActive(bool on);
    bool isActive() const { return active; }
    // The button's own idea of the focus, as its focus events told it.
    bool hasFocus() const { return focused; }
    bool hasMouse() const { return over; }

    // --- size ---
    void setPrefSize(int w, int h);
    Dimension preferredSize() override;
    Dimension getPreferredSize() override;

    bool isDefReturn() const { return defReturn; }
    void setDefReturn(bool on);
    void actOnEnter(bool on) { responsiveToEnter = on; }
    void actOnSpace(bool on) { responsiveToSpace = on; }

    // --- drawing ---
    void update(platform::Graphics& g) override;
    void paint(platform::Graphics& g) override;
    // The button paints every pixel of its area through its buffer.
    bool isOpaque() const override { return true; }
    void paintComp(platform::Graphics& g);
    void drawFace(platform::Graphics& g);
    void drawImage(platform::Graphics& g);
    void drawText(platform::Graphics& g);
    void drawBorder(platform::Graphics& g);
    void focusRingDraw(platform::Graphics& g);
    Dimension getDrawSize() const;
    Rectangle getImageTextRect(const platform::Graphics& g) const;
    Rectangle getImageRect(const platform::Graphics& g) const;
    Rectangle getTextRect(const platform::Graphics& g) const;

    static void drawDottedRect(platform::Graphics& g, Rectangle r, int dot, int gap);
    static void drawDottedLine(platform::Graphics& g, int x, int y, int length, int direction, int dot, int gap,
                               int phase);

    // --- input ---
    bool handleEvent(platform::Event& e) override;
    void processFocusEvent(platform::Event& e);
    void processMouseEvent(platform::Event& e);
    void processKeyEvent(platform::Event& e);
    bool isActivation(platform::Event& e);
    // Presses and releases the button as a click would, showing it down for
    // 200 ms; the event thread does nothing else meanwhile. Within 200 ms of
    // the last click it does nothing at all: the press would be ignored, and
    // presses that queued up during the wait must not each wait again.
    // Repeats of a held key do not activate (isActivation).
    void doAction();

    // --- look evaluation ---
    void refresh() { drawState(false); }
    void drawState() { drawState(true); }
    // Works out the look from the state; draws only if it changed, at once
    // when paintNow is set, else by a repaint request.
    void drawState(bool paintNow);

    // --- dependencies ---
    // The component is not owned; the button unregisters from it when either goes.
    void addDepend(platform::Component* c, int kind);
    void removeDepend(platform::Component* c);
    void checkDepend();
    void textValueChanged(platform::Event& e) override;
    void itemStateChanged(platform::Event& e) override;

    // --- listeners (not owned) ---
    void addAwakeListener(AwakeListener* l) override { awakeListeners.add(l); }
    void removeAwakeListener(AwakeListener* l) override { awakeListeners.remove(l); }
    void addStateListener(StateListener* l) override { stateListeners.add(l); }
    void removeStateListener(StateListener* l) override { stateListeners.remove(l); }
    void addxKeyListener(xKeyListener* l) override { keySnoops.add(l); }
    void removexKeyListener(xKeyListener* l) override { keySnoops.remove(l); }
    void addPaintListener(PaintListener* l) override { paintSnoops.add(l); }
    void removePaintListener(PaintListener* l) override { paintSnoops.remove(l); }
    void addxActionListener(xActionListener* l) override { actionSnoops.add(l); }
    void removexActionListener(xActionListener* l) override { actionSnoops.remove(l); }
    void addxFocusListener(xFocusListener* l) override { focusSnoops.add(l); }
    void removexFocusListener(xFocusListener* l) override { focusSnoops.remove(l); }
    void addxMouseListener(xMouseListener* l) override { mouseSnoops.add(l); }
    void removexMouseListener(xMouseListener* l) override { mouseSnoops.remove(l); }

    // The current look, as last evaluated (what the next paint draws).
    bool isDrawnDown() const { return down; }
    int getBorderSize() const { return borderSize; }
    Color getFaceColor() const { return faceColor; }
    Color getTextColor() const { return textColor; }
    Color getTopColor() const { return topColor; }
    Color getBottomColor() const { return bottomColor; }
    const ImageRef& getCurrImage() const { return currImage; }

private:
    struct Depend {
        ButtonDependency dep;
        // Tells whether the component still exists.
        std::weak_ptr<platform::ImageObserver::Link> alive;
    };

    template <class T>
    const T* getStateObject(const PropertyList<T>& list) const;
    // The colour of the current state from the list, or current where the
    // list gives none: the body of the four colour look-ups.
    Color stateColor(const PropertyList<Color>& list, Color current) const;
    void registerDepend(const Depend& d, bool add);
    // Whether the button was destroyed (by a listener) since the link was taken.
    static bool gone(const std::shared_ptr<platform::ImageObserver::Link>& self) { return self->target == nullptr; }

    SnoopList<xMouseListener> mouseSnoops;
    SnoopList<xActionListener> actionSnoops;
    SnoopList<xFocusListener> focusSnoops;
    SnoopList<xKeyListener> keySnoops;
    SnoopList<PaintListener> paintSnoops;
    int imageStyle = 0;
    platform::Container* topDraw = nullptr;  // not owned
    ImageRef backImage;
    static constexpr int maxToggleStates = 3;
    std::array<bool, maxToggleStates> downState{};
    std::array<PropertyList<ImageRef>, maxToggleStates> stateImages;
    PropertyList<Color> faceColors;
    PropertyList<Color> textColors;
    PropertyList<Color> topBorderColors;
    PropertyList<Color> bottomBorderColors;
    std::int64_t clickTime = 0;
    ImageRef currImage;
    Dimension imageSize{0, 0};
    int imageAlign = ALIGN_NONE;
    int currentToggle = 0;
    int numToggleStates = 1;
    bool active = true;
    bool over = false;
    bool depressed = false;
    bool down = false;
    bool focused = false;
    bool defReturn = false;
    bool keyAction = false;
    std::string theLabel;
    int actBorder = 2;
    int inactBorder = 1;
    Dimension spaceSize{5, 5};
    Dimension downSize{2, 2};
    Dimension prefSize{-1, -1};
    int drawFocusRing = FOCUS_RING_BORDER;
    Color defRingColor{0, 0, 0};
    Color focusRingColor{0, 0, 0};
    bool drawReturnRing = true;
    bool returnRing = false;
    bool focusRing = false;
    int borderSize = 2;
    bool actBorderDraw = true;
    bool inactBorderDraw = true;
    Color faceColor;
    Color textColor;
    Color topColor;
    Color bottomColor;
    bool responsiveToEnter = true;
    bool responsiveToSpace = true;
    std::vector<Depend> theDepends;
    SnoopList<AwakeListener> awakeListeners;
    SnoopList<StateListener> stateListeners;
    PaintBuffer buffer;
};

}  // namespace korvane
