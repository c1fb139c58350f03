#include "platform/host.h"

#include "platform/picture_ahead.h"

#include <algorithm>
#include <chrono>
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
        // Something else by the pack's name is given up after its first block.
        limits_.acceptsStart = &LessonPack::beginsArchive;
        limits_.startBytes = LessonPack::kHeaderBytes;
        packUrl_ = codeBase.resolve(kLessonPackFile);
        if (packUrl_) {
            folder_ = packUrl_->toString();
            folder_.resize(folder_.size() - std::string_view(kLessonPackFile).size());
        }
    }

    // What the pack says about the file at url; contents receives its bytes
    // when it holds them (valid as long as this object). The first call
    // fetches the pack, within the budget of the loading it is part of.
    Answer find(const Url& url, std::string_view& contents, const std::shared_ptr<FetchBudget>& budget) {
        std::call_once(loaded_, [this, &budget] { load(budget); });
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
    void load(const std::shared_ptr<FetchBudget>& budget) {
        if (!packUrl_) return;
        try {
            std::string body;
            FetchLimits limits = limits_;
            limits.budget = budget;
            if (!fetchText(*packUrl_, body, limits)) return;  // no pack: the files come one by one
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

std::shared_ptr<FetchBudget> HostServices::beginLoading() const {
    auto budget = std::make_shared<FetchBudget>(
        kLoadStrikes, std::max(1L, limits_.totalTimeoutMs / 2),
        FetchBudget::Clock::now() + std::chrono::milliseconds(std::max(1L, limits_.loadTimeoutMs)));
    std::lock_guard<std::mutex> guard(budgetLock_);
    loadBudget_ = budget;
    return budget;
}

std::shared_ptr<FetchBudget> HostServices::loadBudget() const {
    std::lock_guard<std::mutex> guard(budgetLock_);
    return loadBudget_.lock();
}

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
    std::shared_ptr<FetchBudget> budget = loadBudget();
    std::string_view packed;
    switch (pack_->find(*url, packed, budget)) {
    case PackedFiles::Answer::Held:
        return LineReader(std::string(packed.substr(0, kMaxTextFileBytes)));
    case PackedFiles::Answer::Missing:
        return std::nullopt;
    case PackedFiles::Answer::NotPacked:
        break;
    }
    FetchLimits limits = limits_;
    limits.maxBodyBytes = std::min(limits.maxBodyBytes, kMaxTextFileBytes);
    limits.budget = std::move(budget);
    std::string body;
    if (!fetchText(*url, body, limits)) {
        return std::nullopt;
    }
    return LineReader(std::move(body));
}

std::unique_ptr<ReadAhead> HostServices::fetchImagesAhead(const Url& base, std::vector<std::string> names) const {
    // The pictures' strikes are their own: a server that never sends a
    // picture still has the text files asked of it, in the last third of the
    // loading's time, which the pictures leave to them.
    FetchLimits limits = pictureLimits();
    std::optional<FetchBudget::Clock::time_point> end;
    if (std::shared_ptr<FetchBudget> loading = loadBudget()) {
        end = loading->deadline();
        if (end) *end -= std::chrono::milliseconds(limits_.loadTimeoutMs / 3);
    }
    limits.budget = std::make_shared<FetchBudget>(kLoadStrikes, std::max(1L, limits_.totalTimeoutMs / 2), end);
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
        if (url && pack_->find(*url, held, limits.budget) != PackedFiles::Answer::NotPacked) {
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
        budget = pictureBudget_.expired() ? loadBudget_ : pictureBudget_;
    }
    return [url, limits = pictureLimits(), budget, pack = pack_](std::vector<std::uint8_t>& bytes) {
        bytes.clear();
        if (!url.has_value()) return LoadProblem::Missing;  // the name leaves its base's folder
        std::shared_ptr<FetchBudget> shared = budget.lock();
        std::string_view packed;
        switch (pack->find(*url, packed, shared)) {
        case PackedFiles::Answer::Held:
            if (packed.size() > kMaxPictureFileBytes) return LoadProblem::FileTooLarge;
            bytes.assign(packed.begin(), packed.end());
            return LoadProblem::None;
        case PackedFiles::Answer::Missing:
            return LoadProblem::Missing;
        case PackedFiles::Answer::NotPacked:
            break;
        }
        FetchLimits within = limits;
        within.budget = std::move(shared);
        if (fetchUrl(*url, bytes, within)) return LoadProblem::None;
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
