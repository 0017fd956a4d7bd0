// Code page 1251 through the Windows code page functions, without best fit,
// so that no near letter stands in for a missing one.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "text/cp1251_system.h"

namespace text::system {

namespace {

constexpr UINT kCp1251 = 1251;

// Conversions go in pieces that grow from the smallest size to the largest
// while they convert whole, so that the work stays that of the bytes
// converted however often a text stops at a character the code page lacks.
constexpr std::size_t kSmallestPiece = 16;
constexpr std::size_t kLargestPiece = 64 * 1024;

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

// Appends `utf8` in Windows-1251 when every character of it has a byte
// there; else appends nothing and returns false.
bool Encode(std::string_view utf8, std::string& out) {
  std::wstring wide;
  if (!Widen(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wide)) return false;
  if (wide.empty()) return true;
  const int length = static_cast<int>(wide.size());
  std::string bytes(wide.size(), '\0');
  BOOL used_default = FALSE;
  const int written = WideCharToMultiByte(kCp1251, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                          bytes.data(), length, nullptr, &used_default);
  // One byte a character, none of them the default one. Windows gives
  // U+0098 the byte 0x98, which the code page leaves undefined elsewhere.
  if (written != length || used_default || bytes.find('\x98') != std::string::npos) return false;
  out += bytes;
  return true;
}

// The start of `text` up to at most `size` bytes, not ending inside a
// UTF-8 sequence that goes on behind it.
std::string_view Piece(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  std::size_t end = size;
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
       ++back) {
    --end;
  }
  return text.substr(0, end);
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

std::size_t AppendCp1251(std::string_view utf8, std::string& out) {
  std::size_t taken = 0;
  for (std::size_t size = kSmallestPiece; taken < utf8.size();
       size = std::min(size * 2, kLargestPiece)) {
    const std::string_view piece = Piece(utf8.substr(taken), size);
    if (!piece.empty() && Encode(piece, out)) {
      taken += piece.size();
      continue;
    }
    // Something in this piece cannot be converted: a character at a time
    // up to it.
    for (std::string_view rest = piece; !rest.empty();) {
      const std::size_t length = SequenceLength(rest);
      if (!Encode(rest.substr(0, length), out)) return taken;
      taken += length;
      rest.remove_prefix(length);
    }
    if (piece.empty()) return taken;
  }
  return taken;
}

bool IsUtf8Character(std::string_view sequence) {
  std::wstring unused;
  return !sequence.empty() && Widen(CP_UTF8, MB_ERR_INVALID_CHARS, sequence, unused);
}

}  // namespace text::system
