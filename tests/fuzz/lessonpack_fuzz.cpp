// Reads arbitrary bytes as a lesson pack: whatever it keeps lies inside the
// bytes, under a name that is neither empty nor a folder, each name once,
// and never more files than the bound.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "platform/lessonpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<platform::LessonPack> pack =
        platform::LessonPack::read(std::string(reinterpret_cast<const char*>(data), size));
    if (!pack) return 0;
    if (pack->files().size() > platform::kMaxLessonPackEntries) __builtin_trap();
    std::set<std::string> names;
    for (const platform::LessonPack::File& file : pack->files()) {
        if (file.offset > size || file.size > size - file.offset) __builtin_trap();
        if (file.name.empty() || file.name.starts_with("./") || file.name.ends_with('/')) __builtin_trap();
        if (!names.insert(file.name).second) __builtin_trap();
        if (pack->contents(file).size() != file.size) __builtin_trap();
    }
    return 0;
}
