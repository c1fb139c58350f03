#include "platform/host.h"

#include "platform/picture_ahead.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/lessonpack.h"

namespace platform {

// The lesson pack of the code base's folder, asked for once, by the first
// file wanted; the threads that want a file meanwhile wait for it.
class HostServices::PackedFiles {
public:
    enum class Answer {
        Held,       // the pack holds the file
        Missing,    // a whole pack covers the file's folder and lacks it
        NotPacked,  // no pack, or one that broke off before the file: fetch it
    };

    PackedFiles(const Url& codeBase, FetchLimits limits) : limits_(std::move(limits)) {
        limits_.maxBodyBytes = kMaxLessonPackBytes;
        limits_.budget.reset();
        packUrl_ = codeBase.resolve(kLessonPackFile);
        if (packUrl_) {
            folder_ = packUrl_->toString();
            folder_.resize(folder_.size() - std::string_view(kLessonPackFile).size());
        }
    }

    // What the pack says about the file at url; contents receives its bytes
    // when it holds them (valid as long as this object).
    Answer find(const Url& url, std::string_view& contents) {
        std::call_once(loaded_, [this] { load(); });
        if (!pack_) return Answer::NotPacked;
        const std::string address = url.toString();
        auto held = byAddress_.find(address);
        if (held != byAddress_.end()) {
            contents = held->second;
            return Answer::Held;
        }
        return pack_->complete() && address.starts_with(folder_) ? Answer::Missing : Answer::NotPacked;
    }

private:
    void load() {
        if (!packUrl_) return;
        try {
            std::string body;
            if (!fetchText(*packUrl_, body, limits_)) return;  // no pack: the files come one by one
            pack_ = LessonPack::read(std::move(body));
            if (!pack_) return;
            // Each name is confined to the folder as a lesson file's name is.
            for (const LessonPack::File& file : pack_->files()) {
                std::optional<Url> url = packUrl_->resolve(file.name);
                if (url) byAddress_[url->toString()] = pack_->contents(file);
            }
        } catch (const std::exception&) {
            // Out of memory for an enormous pack: the files come one by one.
            byAddress_.clear();
            pack_.reset();
        }
    }

    FetchLimits limits_;
    std::optional<Url> packUrl_;
    std::string folder_;  // the address of the pack's folder, ending in '/'
    std::once_flag loaded_;
    std::optional<LessonPack> pack_;
    std::unordered_map<std::string, std::string_view> byAddress_;
};

HostServices::HostServices(Url codeBase, Url documentBase, FetchLimits limits)
    : codeBase_(std::move(codeBase)),
      documentBase_(std::move(documentBase)),
      limits_(limits),
      pack_(std::make_shared<PackedFiles>(codeBase_, limits_)) {}

FetchLimits HostServices::pictureLimits() const {
    FetchLimits limits = limits_;
    limits.maxBodyBytes = kMaxPictureFileBytes;
    return limits;
}

std::optional<LineReader> HostServices::openText(const std::string& name) const {
    std::optional<Url> url = codeBase_.resolve(name);
    if (!url) {
        return std::nullopt;
    }
    // A transfer that breaks off keeps what arrived, as a local file keeps
    // the lines read before a read error; the text cap holds here too.
    std::string_view packed;
    switch (pack_->find(*url, packed)) {
    case PackedFiles::Answer::Held:
        return LineReader(std::string(packed.substr(0, kMaxTextFileBytes)));
    case PackedFiles::Answer::Missing:
        return std::nullopt;
    case PackedFiles::Answer::NotPacked:
        break;
    }
    FetchLimits limits = limits_;
    limits.maxBodyBytes = std::min(limits.maxBodyBytes, kMaxTextFileBytes);
    std::string body;
    if (!fetchText(*url, body, limits)) {
        return std::nullopt;
    }
    return LineReader(std::move(body));
}

std::unique_ptr<ReadAhead> HostServices::fetchImagesAhead(const Url& base, std::vector<std::string> names) const {
    FetchLimits limits = pictureLimits();
    limits.budget = std::make_shared<FetchBudget>(kPictureStrikes, std::max(1L, limits_.totalTimeoutMs / 2));
    {
        std::lock_guard<std::mutex> guard(budgetLock_);
        pictureBudget_ = limits.budget;
    }
    // The files the pack answers for are not asked for (a name that does
    // not resolve is passed over). When it answers for them all, there is
    // nothing to ask for, and they are read from it and decoded ahead.
    std::vector<PicturesAhead::Planned> packed;
    bool allPacked = true;
    for (std::string& name : names) {
        std::optional<Url> url = base.resolve(name);
        std::string_view held;
        if (url && pack_->find(*url, held) != PackedFiles::Answer::NotPacked) {
            packed.push_back({url->toString(), pictureSource(url)});
            name.clear();
        } else if (url) {
            allPacked = false;
        }
    }
    if (allPacked && !packed.empty()) return std::make_unique<PicturesAhead>(std::move(packed));
    return std::make_unique<FetchAhead>(base, std::move(names), limits);
}

ImageSource HostServices::pictureSource(const std::optional<Url>& url) const {
    // Resolved now, fetched later: the source runs on a loader thread and
    // must not depend on this object still being alive. The budget is held
    // weakly: it ends with its loading, and a picture fetched later waits
    // only its own time.
    std::weak_ptr<FetchBudget> budget;
    {
        std::lock_guard<std::mutex> guard(budgetLock_);
        budget = pictureBudget_;
    }
    return [url, limits = pictureLimits(), budget, pack = pack_](std::vector<std::uint8_t>& bytes) {
        bytes.clear();
        if (!url.has_value()) return LoadProblem::Missing;  // the name leaves its base's folder
        std::string_view packed;
        switch (pack->find(*url, packed)) {
        case PackedFiles::Answer::Held:
            if (packed.size() > kMaxPictureFileBytes) return LoadProblem::FileTooLarge;
            bytes.assign(packed.begin(), packed.end());
            return LoadProblem::None;
        case PackedFiles::Answer::Missing:
            return LoadProblem::Missing;
        case PackedFiles::Answer::NotPacked:
            break;
        }
        FetchLimits shared = limits;
        shared.budget = budget.lock();
        if (fetchUrl(*url, bytes, shared)) return LoadProblem::None;
        bytes.clear();
        return LoadProblem::FetchFailed;
    };
}

std::shared_ptr<Image> HostServices::getImage(const Url& base, const std::string& name) const {
    std::optional<Url> url = base.resolve(name);
    std::string key = url ? url->toString() : std::string();
    return Image::fromSource(name, pictureSource(url), std::move(key));
}

}  // namespace platform
