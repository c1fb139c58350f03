#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvane/label.h"
#include "korvane/loadimage.h"
#include "platform/textinput.h"
#include "platform/threads.h"
#include "platform/window.h"

// The small window shown while the lessons load. Its constructor starts the
// loading thread, which reads, strictly one after the other, the icon, the
// glyph list, every picture, the introduction and the drill table's files into
// the registry, and then opens the main window.
class LoadFrame : public platform::Frame, public platform::Runnable {
public:
    // Hears every progress text as the window shows it, on the event thread.
    using ProgressListener = std::function<void(const std::string&)>;

    explicit LoadFrame(const std::string& title, ProgressListener onProgress = {});
    // Waits for the loading thread, unless it is the one destroying the window.
    ~LoadFrame() override;

    // The loading thread.
    void run() override;
    // The window ignores input, but its close box ends the stand-alone
    // program (status 0), so a lesson folder that loads slowly never holds the
    // learner hostage. Hosted, the host page lives on and loading goes on.
    bool handleEvent(platform::Event& e) override;

    // The file of the picture at an index of the registry's pictures: a
    // glyph name, a fixed picture's file, or nothing past the end.
    std::optional<std::string> getImageName(int index) const;
    // The names of the glyph list, blank lines left out, at most
    // Pelorin::MAX_GLYPHS of them; empty when the list cannot be read.
    // Reading stops at the first error, keeping what was read.
    static std::vector<std::string> fetchGlyphNames();
    // The same from an open list.
    static std::vector<std::string> readGlyphNames(platform::LineReader& reader);

    korvane::BackLabel* getLoadingText() const { return loadingText; }

    // The progress texts, in the order they are shown; each drill's own text
    // comes from its row of the drill table.
    static constexpr const char* IMAGES_TEXT = "Loading Images...";
    static constexpr const char* ICON_TEXT = "Loading Icon Image";
    static std::string imageText(int number, int total) {
        return "Loading Image " + std::to_string(number) + " of " + std::to_string(total);
    }
    static constexpr const char* INTRODUCTION_TEXT = "Loading Introduction";

private:
    // Shows a progress text; the change is made on the event thread, in order.
    void setText(const std::string& text);
    // Polls the picture every 50 ms until it is complete or has failed.
    void waitForImage(korvane::LoadImage& image);

    korvane::BackLabel* loadingText = nullptr;  // a child of this window
    std::unique_ptr<platform::Thread> loadThread;
    std::optional<std::vector<std::string>> glyphNames;
    ProgressListener progressListener;
};
