// pelorin-demo: a window that exercises the platform layer on a real display.
// It shows coloured panels, text in both logical families, a GIF with
// transparency over a stretched JPEG, and answers the pointer and the keys.
//
// Usage: pelorin-demo [PICTURE_FOLDER]   (default: tools/demo)
// Closing the window ends the program with status 0.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/threads.h"
#include "platform/toolkit.h"

using namespace platform;

namespace {

// A panel that paints a flat colour and a caption.
class Swatch : public Panel {
public:
    Swatch(Color face, std::string caption) : face_(face), caption_(std::move(caption)) {}
    // Only the stored colour changes here. The new face shows when paint next runs, which repaint
    // asks for, and setCaption works the same way.
    void setFace(Color c) {
        face_ = c;
        repaint();
    }
    void setCaption(std::string s) {
        caption_ = std::move(s);
        repaint();
    }
    // paint covers the whole panel with its own fill, so update goes straight to it without
    // clearing first.
    void update(Graphics& g) override { paint(g); }
    void paint(Graphics& g) override {
        g.setColor(face_);
        g.fillRect(0, 0, getWidth(), getHeight());
        g.setColor(Color::black);
        // One less than the size each way: a 200 by 60 panel gets its far edges at column 199 and
        // row 59, the last ones inside it.
        g.drawRect(0, 0, getWidth() - 1, getHeight() - 1);
        g.setColor(getForeground());
        g.setFont(getFont());
        // Taken after setFont, so that the measurements belong to the font the caption is drawn
        // in.
        FontMetrics fm = g.getFontMetrics();
        // The y value is the text's baseline. With height 60, ascent 14 and descent 4 it is 35:
        // the text spans 21 to 39, leaving 21 pixels above and below.
        g.drawString(caption_, 6, (getHeight() + fm.getAscent() - fm.getDescent()) / 2);
    }

private:
    Color face_;
    std::string caption_;
};

// The stretched backdrop with the ankh on top.
class Picture : public Canvas {
public:
    Picture(std::shared_ptr<Image> back, std::shared_ptr<Image> glyph) : back_(std::move(back)), glyph_(std::move(glyph)) {}
    void update(Graphics& g) override { paint(g); }
    void paint(Graphics& g) override {
        g.setColor(Color(222, 200, 160));
        g.fillRect(0, 0, getWidth(), getHeight());
        g.drawImage(back_, 0, 0, getWidth(), getHeight(), this);
        // Drawn after the backdrop so that the backdrop shows through the transparent parts. This
        // copy keeps the picture's own size, the next is scaled to 96 by 128.
        g.drawImage(glyph_, 12, 12, this);
        g.drawImage(glyph_, 72, 12, 96, 128, this);
    }

private:
    std::shared_ptr<Image> back_, glyph_;
};

// Lays out its children at fixed pixel positions and answers events for all of them. Presses and
// releases that reach the frame change the pointer swatch wherever they happened, since
// handleEvent doesn't check the position.
class DemoFrame : public Frame {
public:
    explicit DemoFrame(const std::string& pictures) : Frame("Pelorin platform demonstration") {
        reshape(100, 100, 450, 400);
        setBackground(Color(202, 178, 154));

        auto back = Image::fromFile(pictures + "/backdrop.jpg");
        auto ankh = Image::fromFile(pictures + "/ankh.gif");
        setIconImage(ankh);

        pointer_ = add(std::make_unique<Swatch>(Color(240, 230, 200), "Click anywhere here"));
        pointer_->reshape(20, 20, 200, 60);
        pointer_->setFont(Font("Dialog", Font::BOLD, 14));

        keys_ = add(std::make_unique<Swatch>(Color(200, 220, 240), "Type a key"));
        keys_->reshape(230, 20, 200, 60);
        keys_->setFont(Font("Arial", Font::PLAIN, 14));

        auto* dialog = add(std::make_unique<Swatch>(Color(148, 115, 99), "Dialog 12: the scribe writes"));
        dialog->reshape(20, 90, 410, 30);
        dialog->setForeground(Color::white);
        dialog->setFont(Font("Dialog", Font::PLAIN, 12));
        // The literal is split after \xe9 because a hex escape takes in every hex digit that
        // follows, and the c of "crit" is one.
        auto* arial = add(std::make_unique<Swatch>(Color(188, 135, 99), "Arial 16 italic: \xe9" "crit, na\xef" "ve"));
        arial->reshape(20, 125, 410, 34);
        arial->setFont(Font("Arial", Font::ITALIC, 16));

        auto* picture = add(std::make_unique<Picture>(back, ankh));
        picture->reshape(20, 170, 410, 210);
    }

    bool handleEvent(Event& e) override {
        switch (e.id) {
            case Event::WINDOW_DESTROY:
                // This case has no break and relies on exitProcess not returning; otherwise
                // control would run on into the mouse-down case.
                exitProcess(0);
            case Event::MOUSE_DOWN:
                // A press with Meta held gives the same green as a release, so after such a press
                // only the caption changes on release.
                pointer_->setFace(e.metaDown() ? Color(0, 140, 80) : Color(200, 0, 0));
                pointer_->setCaption("Pressed at " + std::to_string(e.x) + ", " + std::to_string(e.y));
                return true;
            case Event::MOUSE_UP:
                pointer_->setFace(Color(0, 140, 80));
                pointer_->setCaption("Released at " + std::to_string(e.x) + ", " + std::to_string(e.y));
                return true;
            case Event::KEY_PRESS:
            case Event::KEY_ACTION:
                keys_->setFace(Color(0, 0, 200));
                keys_->setForeground(Color::white);
                keys_->setCaption(describeKey(e));
                return true;
            default:
                return false;
        }
    }

private:
    static std::string describeKey(const Event& e) {
        std::string name;
        switch (e.key) {
            case Event::ENTER: name = "Enter"; break;
            case Event::TAB: name = "Tab"; break;
            case Event::ESCAPE: name = "Escape"; break;
            case Event::BACK_SPACE: name = "Backspace"; break;
            case Event::DELETE: name = "Delete"; break;
            case Event::SPACE: name = "Space"; break;
            case Event::LEFT: name = "Left"; break;
            case Event::RIGHT: name = "Right"; break;
            case Event::UP: name = "Up"; break;
            case Event::DOWN: name = "Down"; break;
            case Event::HOME: name = "Home"; break;
            case Event::END: name = "End"; break;
            default:
                // Codes 32 to 255 without a name above become a single byte, others a number: 65
                // gives "A", 1005 gives "#1005" if no case names it.
                name = e.key >= 32 && e.key < 256 ? std::string(1, char(e.key)) : "#" + std::to_string(e.key);
        }
        return "Key " + name + " (" + std::to_string(e.id) + ")";
    }

    // Both point to children handed to add as unique_ptr, so the frame must not delete them.
    Swatch* pointer_;
    Swatch* keys_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string pictures = argc > 1 ? argv[1] : "tools/demo";
    if (!Toolkit::start(Toolkit::Display::Screen)) {
        std::fprintf(stderr, "pelorin-demo: cannot open the display\n");
        return 1;
    }
    DemoFrame frame(pictures);
    frame.show();
    // Events are handled in here, so frame has to stay alive until run returns. Closing the window
    // ends the process from handleEvent instead of coming back to this point.
    Toolkit::get().run();
    return 0;
}
