#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image.h"
#include "platform/textinput.h"

namespace platform {

// A stand-alone lesson: the files of a folder and, for those the folder
// lacks, the lesson pack beside them (kLessonPackFile), so that a lesson
// handed out as one file opens as well as the folder it was made from.
//
// The pack is a copy of the lesson, never the lesson: a file present in the
// folder is read from the folder, whatever the pack holds. Names are used as
// the lesson files write them ("../shared/A1.gif" and absolute names reach
// the files they name); the pack answers only for names that stay inside the
// folder once "." segments, doubled '/' and ".." segments are taken out, as
// the system takes them out when it opens a loose file, and only for its
// entries that stay inside it the same way. A pack that is missing, not an
// archive, cut short, over kMaxLessonPackBytes or otherwise unreadable
// answers for nothing more than the files it holds whole (LessonPack::read),
// often none.
//
// The pack is read when a file the folder lacks is first wanted, once for as
// long as the file stays the same: a lesson whose files are all loose never
// reads it. Safe to use from any thread.
class LocalLesson : public std::enable_shared_from_this<LocalLesson> {
public:
    // The lesson in folder; an empty folder is the working directory.
    static std::shared_ptr<LocalLesson> inFolder(std::string folder);
    // The lesson of the working directory, which the stand-alone tutor reads.
    static std::shared_ptr<LocalLesson> workingDirectory();

    LocalLesson(const LocalLesson&) = delete;
    LocalLesson& operator=(const LocalLesson&) = delete;

    // The lesson text file at name, at most kMaxTextFileBytes of it; nullopt
    // when neither the folder nor the pack has it.
    std::optional<LineReader> openText(const std::string& name) const;
    // Where the picture at name comes from: the folder's file, or the pack's
    // copy when the folder has none. Holds this lesson while it lives.
    ImageSource pictureSource(const std::string& name) const;

    // The name a pack entry or a wanted file has inside the folder: relative,
    // with "." segments and empty ones left out and each ".." taking back the
    // segment before it; nullopt for a name that leaves the folder, names a
    // folder ("a/", "a/.") or holds a NUL byte.
    static std::optional<std::string> insideName(std::string_view name);

private:
    struct Pack;
    explicit LocalLesson(std::string folder) : folder_(std::move(folder)) {}

    // The file at name as the system finds it, relative to the folder.
    std::string loosePath(const std::string& name) const;
    // The pack as it stands now; null when there is none to read.
    std::shared_ptr<const Pack> pack() const;
    // The pack's copy of the file at name, at most maxBytes of it; Missing
    // when it has none, FileTooLarge when its copy is larger.
    LoadProblem packed(const std::string& name, std::size_t maxBytes, std::string_view& contents,
                       std::shared_ptr<const Pack>& holder) const;

    std::string folder_;  // empty, or ending in '/'
    mutable std::mutex lock_;
    mutable std::shared_ptr<const Pack> pack_;  // guarded by lock_
};

}  // namespace platform
