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

    PackedFiles(const Url& codeBase, FetchLimits limits) : limits_(std::move(limits)) {
        limits_.maxBodyBytes = kMaxLessonPackBytes;
        // Something else by the pack's name is given up after its first block.
        limits_.acceptsStart = &LessonPack::beginsArchive;
        limits_.startBytes = LessonPack::kHeaderBytes;
        packUrl_ = codeBase.resolve(kLessonPackFile);
    }

    // Whether the pack holds the file at url; contents then receives its
    // bytes (valid as long as this object). The first call fetches the pack,
    // within the budget of the loading it is part of.
    bool find(const Url& url, std::string_view& contents, const std::shared_ptr<FetchBudget>& budget) {
        std::call_once(loaded_, [this, &budget] { load(budget); });
        if (!pack_) return false;
        auto held = byAddress_.find(url.toString());
        if (held == byAddress_.end()) return false;
        contents = held->second;
        return true;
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
    std::shared_ptr<FetchBudget> budget = loadBudget();
    std::string_view packed;
    const bool held = pack_->find(*url, packed, budget);
    // The pack is the lesson as it was when packed; the file at its own
    // address is the lesson as the teacher left it, so it is asked for
    // whether the pack holds it or not (one small request per text file,
    // which the page makes beside the pack's). The pack's copy stands in
    // when the server gives none. A transfer that breaks off keeps what
    // arrived, as a local file keeps the lines read before a read error;
    // the text cap holds here too.
    FetchLimits limits = limits_;
    limits.maxBodyBytes = std::min(limits.maxBodyBytes, kMaxTextFileBytes);
    limits.budget = std::move(budget);
    std::string body;
    if (fetchText(*url, body, limits)) return LineReader(std::move(body));
    if (held) return LineReader(std::string(packed.substr(0, kMaxTextFileBytes)));
    return std::nullopt;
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
    // The files the pack holds are not asked for (a name that does not
    // resolve is passed over). When it holds them all, there is nothing to
    // ask for, and they are read from it and decoded ahead.
    std::vector<PicturesAhead::Planned> packed;
    bool allPacked = true;
    for (std::string& name : names) {
        std::optional<Url> url = base.resolve(name);
        std::string_view held;
        if (url && pack_->find(*url, held, limits.budget)) {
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
        // A picture the pack holds is taken from it, even if the server's
        // has changed since (pelorin-check names such a picture): pictures
        // are what the pack saves hundreds of requests for.
        std::string_view packed;
        if (pack->find(*url, packed, shared)) {
            if (packed.size() > kMaxPictureFileBytes) return LoadProblem::FileTooLarge;
            bytes.assign(packed.begin(), packed.end());
            return LoadProblem::None;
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
