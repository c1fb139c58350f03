#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/applet.h"
#include "platform/component.h"
#include "platform/image.h"

namespace korvane {

// One picture of the program, loading in the background, shared by every
// component that shows it so that its loaded state is learnt once for all.
class LoadImage : public platform::ImageObserver {
public:
    // Hosted: the name is taken relative to the host page's document base.
    LoadImage(const platform::Applet* host, const std::string& name);
    // Stand-alone: the name is a file relative to the working directory.
    explicit LoadImage(const std::string& name);
    // A picture made elsewhere (tools, tests).
    explicit LoadImage(std::shared_ptr<platform::Image> image);

    // Whether the whole picture is loaded; the first call starts the loading,
    // with the component (which may be null) standing for where it will show.
    bool isLoaded(platform::Component* c);
    const std::shared_ptr<platform::Image>& getImage() const { return theImage; }
    // Width and height as known now; -1 for what is not known yet.
    platform::Dimension getSize();
    // The picture could not be read or decoded; it will never load. Lets a
    // caller stop waiting instead of polling for ever.
    bool hasFailed() const;

    bool imageUpdate(platform::Image& img, int infoflags, int x, int y, int width, int height) override;

private:
    std::shared_ptr<platform::Image> theImage;
    std::atomic<bool> loadStarted{false};
    std::atomic<bool> hasLoaded{false};
};

}  // namespace korvane
