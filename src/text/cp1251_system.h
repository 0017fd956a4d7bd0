// What each system's converter supplies to the text module, and no more:
// cp1251_posix.cpp (the C library's iconv) or cp1251_windows.cpp (code page
// 1251 without best fit). Everything else is decoded in cp1251.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text::system {

// Appends the UTF-8 form of Windows-1251 bytes that hold no 0x98 to `out`.
// False when the converter cannot be had. The other way, UTF-8 to
// Windows-1251, cp1251.cpp looks each character up among what this gives
// for the bytes 0x80 to 0xFF.
bool AppendUtf8(std::string_view cp1251, std::string& out);

// True when `sequence` is exactly one well-formed UTF-8 character (for
// naming it, character_names.cpp).
bool IsUtf8Character(std::string_view sequence);

}  // namespace text::system
