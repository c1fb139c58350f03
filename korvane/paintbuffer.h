#pragma once

// The off-screen buffer that a custom-drawn component paints through, so that
// the screen never shows it half drawn: everything is drawn into the buffer
// and then copied onto the screen in one step.
//
// Each component keeps a buffer of its own size, remade when the size
// changes, as long as all kept buffers together stay within a budget. A
// lesson can put tens of thousands of glyph canvases on one screen; past the
// budget a component paints through a scratch buffer of its thread instead,
// filled with the component's background before each paint, which is also
// how a new buffer of its own starts. What reaches the screen is the same.
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/component.h"
#include "platform/graphics.h"
#include "platform/image.h"

namespace korvane {

class PaintBuffer {
public:
    // All kept buffers together, unless changed by setBudget. The tutor with
    // every screen of the bundled pack shown once keeps about 7 megabytes at
    // scale 1, but nine times as much at a phone's ratio of 3, where the main
    // menu alone keeps 9 MB. A kept buffer only saves making one; the
    // component is drawn into it on every paint all the same.
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{12} << 20;

    PaintBuffer() = default;
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;
    ~PaintBuffer();

    // While comp is showing and has an area, calls draw with the buffer's
    // context (its origin at comp's top-left corner, its state restored
    // afterwards) and then copies the buffer onto g at (0, 0), within g's
    // clip. Nothing happens otherwise; a component with no area keeps no buffer.
    void paint(platform::Component& comp, platform::Graphics& g,
               const std::function<void(platform::Graphics&)>& draw);
    // The bytes all kept buffers hold together.
    static std::size_t keptBytes();
    // Buffers kept already stay; the budget applies to the ones made later.
    static void setBudget(std::size_t bytes);
    static std::size_t budget();

private:
    void release();

    std::shared_ptr<platform::Image> buffImage;
    std::unique_ptr<platform::Graphics> theBuffer;
    int buffWidth = -1;
    int buffHeight = -1;
    std::size_t buffBytes = 0;  // what the buffer's device pixels take from the budget
};

}  // namespace korvane
