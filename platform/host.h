#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/fetch_ahead.h"
#include "platform/image.h"
#include "platform/textinput.h"
#include "platform/url.h"

namespace platform {

// What a host page gives the tutor it embeds: the address of the tutor's
// code and of the page, text files read relative to the code, and images
// fetched relative to a base the caller names. Every name is resolved inside
// its base's folder (Url::resolve); a name that would leave it is treated like
// a file that does not exist. The host program owns this object.
//
// A lesson folder may be served packed in one file (LessonPack), lessons.tar
// in the code base's folder: a copy of the lesson, which saves a request for
// every picture. The first file wanted asks for it. The pictures it holds are
// taken from it; every other file is fetched from its own address, as
// without a pack (a pack made before a picture was added, one that broke
// off, pictures from another document base). Text files are asked for even
// when the pack holds them, one request each: what the server has now is
// what the tutor shows, and the pack's copy stands in only when the server
// gives none. Without a pack (404, or not a tar archive) every file is
// fetched.
class HostServices {
public:
    HostServices(Url codeBase, Url documentBase, FetchLimits limits = {});

    const Url& getCodeBase() const { return codeBase_; }
    const Url& getDocumentBase() const { return documentBase_; }

    // The text file at name relative to the code base, at most
    // kMaxTextFileBytes of it; nullopt when the name is refused or nothing
    // was delivered. A transfer that breaks off after the server answered
    // keeps what arrived, like a local file whose reading fails half-way.
    std::optional<LineReader> openText(const std::string& name) const;

    // The image at name relative to base. Its bytes are fetched on the image
    // loader's thread; a refused name or a failed fetch ends the image with
    // the error bit.
    std::shared_ptr<Image> getImage(const Url& base, const std::string& name) const;

    // Begins a loading of the lesson: while the result lives, the files
    // fetched share its budget of time (FetchBudget), so that whatever the
    // server does the loading ends within a bound: at most the limits'
    // loadTimeoutMs after this call. The pack and the text files strike
    // together: once kLoadStrikes of their requests have run out of time (a
    // server that stalls or trickles), those still to come have half the
    // longest wait for one file more in all. The pictures asked for ahead
    // strike apart (fetchImagesAhead) and end when two thirds of the time
    // have passed, so that the text files after them still have a third. A
    // server that sends every file within its own wait strikes nothing, and
    // is cut short only if the whole lesson takes longer than that.
    std::shared_ptr<FetchBudget> beginLoading() const;

    // Asks for the pictures that getImage(base, name) will fetch, in this
    // order, ahead of their loading (see FetchAhead); kept up while the
    // result lives. Those the lesson pack holds are not asked for; when it
    // holds them all, they are read from the pack and decoded ahead instead
    // (PicturesAhead). The pictures share a budget of
    // their own: once kLoadStrikes of them have run out of time, the rest
    // have half the longest wait for one file more in all, and within a
    // loading they end at two thirds of its time.
    std::unique_ptr<ReadAhead> fetchImagesAhead(const Url& base, std::vector<std::string> names) const;

    static constexpr int kLoadStrikes = 3;

    class PackedFiles;

private:
    FetchLimits pictureLimits() const;
    // The budget of the loading under way; null when there is none.
    std::shared_ptr<FetchBudget> loadBudget() const;
    // Where getImage's picture of a resolved name comes from: the pack, or
    // the server; Missing for a name that did not resolve.
    ImageSource pictureSource(const std::optional<Url>& url) const;

    Url codeBase_;
    Url documentBase_;
    FetchLimits limits_;
    mutable std::mutex budgetLock_;
    mutable std::weak_ptr<FetchBudget> loadBudget_;     // owned by whoever began the loading
    mutable std::weak_ptr<FetchBudget> pictureBudget_;  // owned by the FetchAhead of the pictures
    // Shared with the picture sources, which may outlive this object.
    std::shared_ptr<PackedFiles> pack_;
};

}  // namespace platform
