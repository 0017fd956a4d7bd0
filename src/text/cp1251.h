// Windows-1251 to and from UTF-8, and from UTF-16, for the data file and
// the windows alike. Windows-1251 to UTF-8 is the system's converter's
// (iconv, or the Windows code page functions). The other way UTF-8 and
// UTF-16 are decoded here, and each character is looked up in a table of
// the 128 characters beyond ASCII that the system's converter fills once,
// so that no best-fit near letter ever stands in for a missing one. On top
// of that, what both callers need: which characters could not be
// converted, and one rule for the byte the code page leaves undefined.
// Naming characters for a message is character_names.h's. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Windows-1251 bytes as UTF-8. The one byte the code page leaves undefined,
// 0x98, becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

struct Cp1251Text {
  // The text in Windows-1251, one byte a character; "?" stands for each
  // character Windows-1251 lacks and for each malformed UTF-8 sequence.
  std::string bytes;
  // The characters Windows-1251 lacks, as UTF-8, each once, in the order
  // they first appear.
  std::vector<std::string> missing;
  // The input held bytes that are no UTF-8 (overlong forms, surrogates,
  // stray or cut sequences, values beyond U+10FFFF).
  bool malformed = false;
  // How many "?" stand for malformed input rather than for a character.
  std::size_t malformed_count = 0;
};

// What a conversion does at the first malformed UTF-8 sequence.
enum class OnMalformed {
  kReplace,          // puts one "?" for the sequence and goes on
  kReplaceEachByte,  // puts one "?" for each of its bytes and goes on
  kStop,             // stops there, for a caller that wants nothing but valid UTF-8
};

// Characters already named as missing, kept across the conversions of one
// text converted in pieces (a file, a line at a time), so that each is named
// once. Looking one up costs the same however many there are.
class SeenCharacters {
 public:
  // True when `character` was not seen before. Inline: a text of missing
  // characters asks once a character.
  bool Insert(char32_t character) {
    if (bits_.empty()) bits_.resize(kCodePoints / 64);
    std::uint64_t& word = bits_[character / 64];
    const std::uint64_t bit = std::uint64_t{1} << (character % 64);
    const bool fresh = (word & bit) == 0;
    word |= bit;
    return fresh;
  }

 private:
  static constexpr std::size_t kCodePoints = 0x110000;
  std::vector<std::uint64_t> bits_;  // one bit a code point, made at the first
};

// UTF-8 text as Windows-1251, with what could not be converted, in one pass.
// No near letter stands in for a missing one: "é" is missing, never "e".
// With `seen`, a missing character already in it is not named again.
Cp1251Text Utf8ToCp1251(std::string_view utf8, OnMalformed on_malformed = OnMalformed::kReplace,
                        SeenCharacters* seen = nullptr);

// How much of a text is UTF-8: of its bytes beyond ASCII, how many belong
// to well-formed UTF-8 sequences (no overlong forms, surrogates or values
// beyond U+10FFFF). A byte that is not part of one is ill-formed on its own,
// as OnMalformed::kReplaceEachByte counts it.
struct Utf8Share {
  std::size_t beyond_ascii = 0;
  std::size_t well_formed = 0;
};
Utf8Share MeasureUtf8(std::string_view bytes);

enum class ByteOrder { kLittleEndian, kBigEndian };

// The UTF-16 code unit at byte `i` of `bytes` (which holds byte i + 1 too).
inline char32_t Utf16UnitAt(std::string_view bytes, std::size_t i, ByteOrder order) {
  const auto first = static_cast<unsigned char>(bytes[i]);
  const auto second = static_cast<unsigned char>(bytes[i + 1]);
  return order == ByteOrder::kLittleEndian ? static_cast<char32_t>(first | (second << 8))
                                           : static_cast<char32_t>((first << 8) | second);
}

// UTF-16 bytes (without their byte order mark) as UTF-8. A surrogate
// without its partner and an odd byte at the end are no character: each
// becomes the byte 0xFF, which UTF-8 never holds, so that a conversion to
// Windows-1251 takes it as one malformed byte.
std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order);

// UTF-16 bytes (without their byte order mark) as Windows-1251, exactly as
// Utf8ToCp1251(Utf16ToUtf8(bytes, order), OnMalformed::kReplaceEachByte,
// seen) gives them, but in one pass without the UTF-8 between: a surrogate
// without its partner and an odd byte at the end are one malformed "?"
// each, and the missing characters are named in UTF-8.
Cp1251Text Utf16ToCp1251(std::string_view bytes, ByteOrder order, SeenCharacters* seen = nullptr);

}  // namespace text
