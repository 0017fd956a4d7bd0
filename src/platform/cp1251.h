// Windows-1251 <-> UTF-8 through the C library's iconv. Qt's own converters
// would load ICU's conversion tables, about a megabyte, at every start.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A byte Windows-1251 leaves undefined (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// A character Windows-1251 cannot hold becomes "?", and so does each byte of
// a malformed UTF-8 sequence.
std::string Utf8ToCp1251(std::string_view text);

}  // namespace platform
