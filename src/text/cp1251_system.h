// What each system's converter supplies to cp1251.cpp: cp1251_posix.cpp
// (the C library's iconv) or cp1251_windows.cpp (code page 1251 without
// best fit).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text::system {

// Appends the UTF-8 form of Windows-1251 bytes that hold no 0x98 to `out`.
// False when the converter cannot be had.
bool AppendUtf8(std::string_view cp1251, std::string& out);

// Converts the longest start of `utf8` whose characters Windows-1251 has
// (U+0098 is not one of them), appending the bytes to `out`; returns how
// many input bytes it took. It stops before a malformed sequence, a
// character the code page lacks, or a sequence cut off by the end.
std::size_t AppendCp1251(std::string_view utf8, std::string& out);

// How many bytes the UTF-8 sequence at the start of `text` (not empty)
// takes as its lead byte announces it; 1 for a byte that starts no
// sequence, or when a following byte is no continuation byte or missing, so
// that a broken sequence is given up one byte at a time.
std::size_t SequenceLength(std::string_view text);

// True when `sequence` is exactly one well-formed UTF-8 character.
bool IsUtf8Character(std::string_view sequence);

}  // namespace text::system
