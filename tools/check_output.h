#pragma once

// The two forms of pelorin-check's report: plain text for the teacher and
// JSON for scripts. Both are UTF-8: the lesson files' bytes are Latin-1
// characters and are converted, since terminals and JSON readers expect UTF-8.
#include <string>
#include <string_view>

#include "tools/check_model.h"

namespace check {

std::string plainReport(const Report& report);
std::string jsonReport(const Report& report);

// "3 warnings in 2 files." or "No problems found."
std::string summaryLine(const Report& report);

// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view text);
// Whether the bytes are valid UTF-8 (plain ASCII included).
bool isUtf8(std::string_view text);
// Text from the system, such as the folder's path, which is normally UTF-8
// already: kept when it is, read as Latin-1 when it is not.
std::string systemText(std::string_view text);
// A JSON string literal (with its quotes) for Latin-1 bytes, or for UTF-8
// bytes when utf8 is true.
std::string jsonString(std::string_view text, bool utf8 = false);

}  // namespace check
