#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/component.h"
#include "platform/host.h"

namespace platform {

// A panel that a host (a page that embeds the program) creates and shows.
// The host hands it its services before calling init(): where the program's
// code and the page are, and a way to fetch files relative to them.
class Applet : public Panel {
public:
    Applet() = default;

    // Called by the host once the panel exists and has its services.
    virtual void init() {}

    void setHostServices(std::shared_ptr<HostServices> services) { services_ = std::move(services); }
    const HostServices* hostServices() const { return services_.get(); }

    // The folder of the program's code and of the embedding page; an empty
    // optional when no host has given them.
    std::optional<Url> getCodeBase() const;
    std::optional<Url> getDocumentBase() const;
    // A picture relative to a base; a picture that fails at once when there
    // is no host or the name leaves the base.
    std::shared_ptr<Image> getImage(const Url& base, const std::string& name) const;

private:
    std::shared_ptr<HostServices> services_;
};

// Where the program's files come from. Stand-alone (no host), text files and
// pictures are read from the working directory, and those it lacks from the
// lesson pack beside them (LocalLesson); hosted, text files come from the
// host's code base and pictures from its document base, and a name that
// would leave its folder is treated as a missing file.
std::optional<LineReader> openContentText(const Applet* host, const std::string& name);
std::shared_ptr<Image> contentImage(const Applet* host, const std::string& name);
// Gets the pictures contentImage(host, name) will load, in this order, ready
// ahead of their loading: hosted, they are asked for (FetchAhead);
// stand-alone, they are read and decoded on a thread of their own
// (PicturesAhead).
std::unique_ptr<ReadAhead> fetchContentImagesAhead(const Applet* host, std::vector<std::string> names);
// Hosted, the files fetched while the result lives are one loading, bounded
// in time in all (HostServices::beginLoading); stand-alone, null.
std::shared_ptr<FetchBudget> beginContentLoading(const Applet* host);

}  // namespace platform
