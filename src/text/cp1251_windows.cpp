// Code page 1251 through the Windows code page functions. Only the way from
// Windows-1251 is asked of them; the way back looks up what they give (see
// cp1251.cpp), so that no best-fit near letter ever stands in for a missing
// one.
#include <windows.h>

#include <climits>

#include "text/cp1251_system.h"
#include "text/widen_windows.h"

namespace text::system {

namespace {

constexpr UINT kCp1251 = 1251;

bool Widen(UINT code_page, DWORD flags, std::string_view in, std::wstring& wide) {
  wide.clear();
  if (in.empty()) return true;
  if (in.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int length = static_cast<int>(in.size());
  const int needed = MultiByteToWideChar(code_page, flags, in.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  wide.resize(static_cast<std::size_t>(needed));
  return MultiByteToWideChar(code_page, flags, in.data(), length, wide.data(), needed) == needed;
}

}  // namespace

bool AppendUtf8(std::string_view cp1251, std::string& out) {
  std::wstring wide;
  if (!Widen(kCp1251, 0, cp1251, wide)) return false;
  if (wide.empty()) return true;
  const int length = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  const std::size_t old_size = out.size();
  out.resize(old_size + static_cast<std::size_t>(needed));
  return WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data() + old_size, needed,
                             nullptr, nullptr) == needed;
}

bool IsUtf8Character(std::string_view sequence) {
  std::wstring unused;
  return !sequence.empty() && WidenUtf8(sequence, unused);
}

}  // namespace text::system

bool text::WidenUtf8(std::string_view utf8, std::wstring& wide) {
  return system::Widen(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wide);
}
