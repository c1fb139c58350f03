// Tar archives for the tests of lesson packs, built entry by entry so that a
// test can make the odd ones too: links, folders, long names, bad headers.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/lessonpack.h"

namespace pelorintest {

// Sets a header's checksum after a field of it was changed.
inline void resum(std::string& header) {
    header.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06o", sum);
    header.replace(148, 6, digits, 6);
    header[154] = '\0';
}

// One entry: its header (of the given type) and its data, padded.
inline std::string tarEntry(std::string_view name, std::string_view data, char type = '0') {
    std::string header = platform::LessonPack::fileHeader(name, data.size(), 0).value();
    header.replace(156, 1, 1, type);  // the type field; indexing made GCC warn of a short string
    resum(header);
    std::string entry = header + std::string(data);
    entry.resize(platform::LessonPack::paddedSize(entry.size()), '\0');
    return entry;
}

}  // namespace pelorintest
