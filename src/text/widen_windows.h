// UTF-8 as the UTF-16 the wide-character Windows API takes: the one way the
// program's Windows code widens a text (the data file's paths, the check
// of a UTF-8 character in cp1251_windows.cpp). Windows only.
#pragma once

#include <string>
#include <string_view>

namespace text {

// `utf8` as UTF-16 in `wide`. False when it is no well-formed UTF-8 or is
// too long for the API (beyond INT_MAX bytes); `wide` is then of no use.
bool WidenUtf8(std::string_view utf8, std::wstring& wide);

}  // namespace text
