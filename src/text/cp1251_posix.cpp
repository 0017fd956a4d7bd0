// The C library's iconv: glibc's WINDOWS-1251 has no best fit, and its
// UTF-8 decoder refuses overlong forms, surrogates and values beyond
// U+10FFFF.
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "text/cp1251_system.h"

namespace text::system {

namespace {

// A converter of one direction, opened once a thread.
class Converter {
 public:
  Converter(const char* to, const char* from) : converter_(iconv_open(to, from)) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (Valid()) iconv_close(converter_);
  }

  bool Valid() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

  // Converts from the start of `in` until the end or the first input it
  // cannot take; appends to `out` and returns the number of bytes taken.
  std::size_t Append(std::string_view in, std::string& out) {
    if (!Valid()) return 0;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);  // a fresh start after a refusal
    // iconv's interface takes a non-const input pointer but does not write
    // through it.
    char* source = const_cast<char*>(in.data());
    std::size_t source_left = in.size();
    for (;;) {
      char buffer[4096];
      char* target = buffer;
      std::size_t target_left = sizeof buffer;
      const std::size_t result = iconv(converter_, &source, &source_left, &target, &target_left);
      const int error = errno;
      out.append(buffer, static_cast<std::size_t>(target - buffer));
      if (result != static_cast<std::size_t>(-1) || error != E2BIG) break;
    }
    return in.size() - source_left;
  }

 private:
  iconv_t converter_;
};

constexpr const char* kCp1251 = "WINDOWS-1251";
constexpr const char* kUtf8 = "UTF-8";

// ASCII and the letters А to я (0xC0 to 0xFF, U+0410 to U+044F in the same
// order) as UTF-8, when the text holds nothing else. iconv would load its
// Windows-1251 module from disk for them; the built-in animals, which the
// card shows at start, are written in these letters alone.
bool AppendLettersUtf8(std::string_view cp1251, std::string& out) {
  const bool letters_only = std::all_of(cp1251.begin(), cp1251.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 || byte >= 0xC0;
  });
  if (!letters_only) return false;
  for (const char c : cp1251) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    const unsigned code = 0x0410 + (byte - 0xC0);
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return true;
}

}  // namespace

bool AppendUtf8(std::string_view cp1251, std::string& out) {
  if (AppendLettersUtf8(cp1251, out)) return true;
  thread_local Converter converter(kUtf8, kCp1251);
  return converter.Valid() && converter.Append(cp1251, out) == cp1251.size();
}

bool IsUtf8Character(std::string_view sequence) {
  thread_local Converter converter("UTF-32LE", kUtf8);
  std::string unused;
  return converter.Valid() && converter.Append(sequence, unused) == sequence.size();
}

}  // namespace text::system
