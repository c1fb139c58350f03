#pragma once

// Screens with a stretched or tiled background picture, and the small canvas
// that shows one picture over the same background. Children look transparent
// by painting their container's background again, shifted so that it lines
// up with what the container shows around them (backPaint).
#include <functional>
#include <memory>
#include <vector>

#include "korvane/decoration.h"
#include "korvane/events.h"
#include "korvane/loadimage.h"
#include "korvane/paintbuffer.h"
#include "platform/component.h"
#include "platform/graphics.h"
#include "platform/image.h"

namespace korvane {

class BackPanel : public platform::Panel, public xFocusCaster {
public:
    static constexpr int IMAGE_NONE = 0;
    static constexpr int IMAGE_TILE = 1;
    static constexpr int IMAGE_STRETCH = 2;

    BackPanel() = default;

    // No repaint: a caller that changes the background of a shown panel asks for one.
    virtual void setBackImage(std::shared_ptr<LoadImage> image, platform::Container* top, int style);
    // Draws the whole face (background, then decorations) into g.
    virtual void paintComp(Graphics& g);
    void addxFocusListener(xFocusListener* l) override { focusSnoops.add(l); }
    void removexFocusListener(xFocusListener* l) override { focusSnoops.remove(l); }
    // The panel shares ownership of its decorations; the same one may be added twice.
    virtual void addDecoration(std::shared_ptr<Decoration> d);
    virtual void removeDecoration(const Decoration* d);
    virtual void drawDecorations(Graphics& g);

    void update(Graphics& g) override { paint(g); }
    void paint(Graphics& g) override;
    bool handleEvent(Event& e) override;
    // The buffer covers every pixel, so nothing beneath needs painting.
    bool isOpaque() const override { return true; }

    // Paints img as comp's background inside comp's area less in, or, when
    // top is given, as the continuation of top's background. g's origin is
    // comp's top-left corner. IMAGE_TILE tiles; every other style stretches.
    static void backPaint(Graphics& g, platform::Image* img, Component* comp, platform::Insets in,
                          platform::Container* top, int style);
    static void stretchPaint(Graphics& g, platform::Image* img, Component* comp, platform::Insets in,
                             platform::Container* top);
    static void tilePaint(Graphics& g, platform::Image* img, Component* comp, platform::Insets in,
                          platform::Container* top);

    const std::shared_ptr<LoadImage>& getBackImage() const { return backImage; }

private:
    int imageStyle = IMAGE_NONE;
    std::shared_ptr<LoadImage> backImage;
    platform::Container* topContainer = nullptr;  // not owned
    std::vector<std::shared_ptr<Decoration>> panelDecorations;
    SnoopList<xFocusListener> focusSnoops;
    PaintBuffer buffer;
};

// A canvas that shows one picture scaled to its whole area, over a
// background continued from an ancestor.
class BackImage : public platform::Canvas, public xFocusCaster {
public:
    explicit BackImage(std::shared_ptr<LoadImage> image);

    // Sets the background picture, the ancestor it continues and the style; no repaint.
    virtual void setBackImage(std::shared_ptr<LoadImage> image, platform::Container* top, int style);
    virtual void setImage(std::shared_ptr<LoadImage> image);
    // The size reported to layouts; no repaint, no new layout.
    virtual void setPrefSize(int width, int height);
    virtual void paintComp(Graphics& g);
    void addxFocusListener(xFocusListener* l) override { focusSnoops.add(l); }
    void removexFocusListener(xFocusListener* l) override { focusSnoops.remove(l); }

    // The picture's own size plays no part.
    platform::Dimension getPreferredSize() override { return {preferredWidth, preferredHeight}; }
    platform::Dimension preferredSize() override { return getPreferredSize(); }
    void update(Graphics& g) override { paint(g); }
    void paint(Graphics& g) override;
    bool handleEvent(Event& e) override;
    bool isOpaque() const override { return true; }

    const std::shared_ptr<LoadImage>& getImage() const { return theImage; }

private:
    std::shared_ptr<LoadImage> theImage;
    int preferredWidth = 10;
    int preferredHeight = 10;
    SnoopList<xFocusListener> focusSnoops;
    int imageStyle = BackPanel::IMAGE_NONE;
    std::shared_ptr<LoadImage> groundImage;
    platform::Container* topDraw = nullptr;  // not owned
    PaintBuffer buffer;
};

namespace detail {

// Hands a focus event to the listeners; true for focus events (handled even
// without listeners), false for every other event so that it reaches the parent.
bool rebroadcastFocus(SnoopList<xFocusListener>& snoops, Event& e);

}  // namespace detail

}  // namespace korvane
