// What the files of the text module share of UTF-8, and nothing outside it
// includes.
#pragma once

#include <string_view>

namespace text {

// The character of a well-formed UTF-8 sequence.
inline char32_t DecodeWellFormed(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t code = lead & (0x7F >> sequence.size());
  for (const char byte : sequence.substr(1)) {
    code = (code << 6) | (static_cast<unsigned char>(byte) & 0x3F);
  }
  return code;
}

}  // namespace text
