#include "korvane/paintbuffer.h"

#include <algorithm>
#include <atomic>

namespace korvane {

using platform::Component;
using platform::Graphics;
using platform::Image;

namespace {

std::atomic<std::size_t> keptTotal{0};
std::atomic<std::size_t> budgetBytes{PaintBuffer::kDefaultBudgetBytes};

std::size_t bytesFor(int width, int height) { return std::size_t(width) * std::size_t(height) * 4; }

// Takes bytes from the budget; false, and nothing taken, when they do not fit.
bool charge(std::size_t bytes) {
    const std::size_t limit = budgetBytes.load(std::memory_order_relaxed);
    std::size_t now = keptTotal.load(std::memory_order_relaxed);
    do {
        if (bytes > limit || now > limit - bytes) return false;
    } while (!keptTotal.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    return true;
}

// The scratch buffer of the calling thread: at least as large as every
// component it has served, so that it is made a handful of times at most.
struct Scratch {
    std::shared_ptr<Image> image;
    std::unique_ptr<Graphics> graphics;
    int width = 0;
    int height = 0;
    double scale = 1.0;
    bool inUse = false;

    Graphics* take(int w, int h, double s) {
        if (w > width || h > height || s != scale) {
            graphics.reset();
            image.reset();
            width = std::max(w, width);
            height = std::max(h, height);
            scale = s;
            image = Image::createOffscreen(width, height, scale);
            if (image) graphics = image->getGraphics();
            if (!graphics) {
                image.reset();
                width = height = 0;
            }
        }
        return graphics.get();
    }
};

thread_local Scratch scratch;

// Draws into target's top-left w x h corner, which starts as comp's
// background like a new buffer, and copies that corner onto g.
void paintThrough(Component& comp, Graphics& target, const std::shared_ptr<Image>& image, int w, int h, Graphics& g,
                  const std::function<void(Graphics&)>& draw) {
    {
        Graphics::StateSaver saved(target);
        target.clipRect(0, 0, w, h);
        target.setColor(comp.getBackground());
        target.fillRect(0, 0, w, h);
        draw(target);
    }
    Graphics::StateSaver saved(g);
    g.clipRect(0, 0, w, h);
    g.drawImage(image, 0, 0, &comp);
}

}  // namespace

PaintBuffer::~PaintBuffer() { release(); }

std::size_t PaintBuffer::keptBytes() { return keptTotal.load(std::memory_order_relaxed); }

void PaintBuffer::setBudget(std::size_t bytes) { budgetBytes.store(bytes, std::memory_order_relaxed); }

std::size_t PaintBuffer::budget() { return budgetBytes.load(std::memory_order_relaxed); }

void PaintBuffer::release() {
    if (theBuffer) keptTotal.fetch_sub(buffBytes, std::memory_order_relaxed);
    theBuffer.reset();
    buffImage.reset();
}

void PaintBuffer::paint(Component& comp, Graphics& g, const std::function<void(Graphics&)>& draw) {
    if (!comp.isShowing()) return;
    const int w = comp.getWidth(), h = comp.getHeight();
    // A buffer holds device pixels at the scale it was made for; the screen's
    // may have changed since.
    if (!theBuffer || w != buffWidth || h != buffHeight || theBuffer->scale() != g.scale()) {
        release();
        buffWidth = w;
        buffHeight = h;
        if (w <= 0 || h <= 0) return;
        buffBytes = bytesFor(platform::toDevice(w, g.scale()), platform::toDevice(h, g.scale()));
        if (charge(buffBytes)) {
            buffImage = platform::Image::createOffscreen(w, h, g.scale());
            if (buffImage) {
                // A new buffer starts as the component's background.
                if (auto fill = buffImage->getGraphics()) {
                    fill->setColor(comp.getBackground());
                    fill->fillRect(0, 0, w, h);
                }
                theBuffer = buffImage->getGraphics();
            }
            if (!theBuffer) {
                buffImage.reset();
                keptTotal.fetch_sub(buffBytes, std::memory_order_relaxed);
            }
        }
    }
    if (theBuffer) {
        {
            Graphics::StateSaver saved(*theBuffer);
            draw(*theBuffer);
        }
        g.drawImage(buffImage, 0, 0, &comp);
        return;
    }
    // Over the budget. A paint that starts another one on the same thread
    // (none does today) gets a buffer of its own rather than the busy scratch.
    if (scratch.inUse) {
        std::shared_ptr<Image> own = Image::createOffscreen(w, h, g.scale());
        std::unique_ptr<Graphics> target = own ? own->getGraphics() : nullptr;
        if (target) paintThrough(comp, *target, own, w, h, g, draw);
        return;
    }
    Graphics* target = scratch.take(w, h, g.scale());
    if (target == nullptr) return;
    scratch.inUse = true;
    struct Done {
        ~Done() { scratch.inUse = false; }
    } done;
    std::shared_ptr<Image> image = scratch.image;  // kept alive should the scratch grow meanwhile
    paintThrough(comp, *target, image, w, h, g, draw);
}

}  // namespace korvane
