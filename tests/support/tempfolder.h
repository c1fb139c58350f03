// A folder of one test's own under the system's temporary folder: its name is
// made unique when it is created (mkdtemp), so tests running side by side,
// even two runs of the whole suite at once, never share one, and it is
// removed with everything in it when the object goes.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pelorintest {

class TempFolder {
public:
    // The stem says whose folder it is, for one left behind by a killed run.
    // Throws when no folder can be made; GoogleTest reports that as the
    // test's failure.
    explicit TempFolder(std::string_view stem = "pelorin") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + pattern);
        }
        path_ = pattern;
    }
    ~TempFolder() {
        // Tests make folders they cannot read or enter; the owner may remove
        // them once they are opened up again.
        openUp(path_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    static void openUp(const std::filesystem::path& dir) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->symlink_status(typeError).type() == fs::file_type::directory) openUp(it->path());
        }
    }

    std::filesystem::path path_;
};

}  // namespace pelorintest
