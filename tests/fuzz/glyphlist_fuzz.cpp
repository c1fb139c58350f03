// Reads arbitrary bytes as the glyph list: every name it keeps is a whole
// non-empty line of the input, without its line end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/textinput.h"
#include "shell/loadframe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    platform::LineReader reader{bytes};
    std::size_t kept = 0;
    for (const std::string& name : LoadFrame::readGlyphNames(reader)) {
        if (name.empty() || name.find('\n') != std::string::npos || name.find('\r') != std::string::npos) {
            __builtin_trap();
        }
        kept += name.size();
    }
    if (kept > size) __builtin_trap();
    return 0;
}
