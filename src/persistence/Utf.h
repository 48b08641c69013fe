#pragma once
// Strict conversions between UTF-8 and UTF-16. Malformed input throws std::invalid_argument
// naming the offending position; nothing is replaced or skipped silently.
#include <string>
#include <string_view>

namespace persistence {

// A character outside the basic plane becomes two code units (a surrogate pair).
std::u16string utf8ToUtf16(std::string_view text);
// A lone surrogate has no UTF-8 form and is rejected.
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace persistence
