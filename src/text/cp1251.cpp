#include "text/cp1251.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <unordered_set>

#include "text/cp1251_system.h"

namespace text {

namespace {

constexpr char kUndefinedByte = '\x98';
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool IsCombiningMark(std::string_view character) {
  // U+0300..U+036F, the combining diacritical marks: CC 80 .. CD AF.
  if (character.size() != 2) return false;
  const auto lead = static_cast<unsigned char>(character[0]);
  const auto next = static_cast<unsigned char>(character[1]);
  return lead == 0xCC || (lead == 0xCD && next <= 0xAF);
}

// The one character that a UTF-8 sequence holds; nothing when it holds
// none or more than one.
std::optional<char32_t> CodePointOf(std::string_view character) {
  if (character.empty() || !system::IsUtf8Character(character)) return {};
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead;
  char32_t code = lead & (0x7F >> character.size());
  for (const char byte : character.substr(1)) {
    code = (code << 6) | (static_cast<unsigned char>(byte) & 0x3F);
  }
  return code;
}

// "U+200B": at least four hexadecimal digits, as character tables write it.
std::string CodeName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

std::string NameCharacter(const std::string& character) {
  if (const std::optional<char32_t> code = CodePointOf(character); code && IsInvisible(*code)) {
    return "невидимый знак " + CodeName(*code);
  }
  if (IsCombiningMark(character))
    return "«\xE2\x97\x8C" + character + "»";  // U+25CC, a dotted circle
  return "«" + character + "»";
}

// The characters of the general categories Cc, Cf, Zs, Zl and Zp, as of
// Unicode 15, in order, as ranges of code points.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kInvisible[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00A0, 0x00A0},   {0x00AD, 0x00AD},
    {0x061C, 0x061C},   {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},
    {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

// The length of the well-formed UTF-8 sequence at the start of `text`
// (not empty, its first byte beyond ASCII), or 0 when none starts there.
// The second byte's range rules out overlong forms, surrogates and values
// beyond U+10FFFF.
std::size_t WellFormedLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < low || byte > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// A byte that no UTF-8 text holds.
constexpr char kNoUtf8Byte = '\xFF';

bool IsSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8Of(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool IsInvisible(char32_t character) {
  // Left out of the table: the ordinary space, which everyone recognises
  // between the quotes, and the format characters that are drawn as signs
  // (the Arabic number and end-of-ayah signs and their kin, U+0600..U+0605,
  // U+06DD, U+070F, U+0890, U+0891, U+08E2, U+110BD, U+110CD).
  const auto* range = std::lower_bound(std::begin(kInvisible), std::end(kInvisible), character,
                                       [](const Range& r, char32_t c) { return r.last < c; });
  return range != std::end(kInvisible) && range->first <= character;
}

std::size_t system::SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  while (!bytes.empty()) {
    const std::size_t run = std::min(bytes.find(kUndefinedByte), bytes.size());
    if (!system::AppendUtf8(bytes.substr(0, run), out)) return {};
    bytes.remove_prefix(run);
    if (bytes.empty()) break;
    out += kReplacementCharacter;
    bytes.remove_prefix(1);
  }
  return out;
}

Cp1251Text Utf8ToCp1251(std::string_view utf8, OnMalformed on_malformed) {
  Cp1251Text result;
  result.bytes.reserve(utf8.size());
  std::unordered_set<std::string> seen;
  while (!utf8.empty()) {
    utf8.remove_prefix(system::AppendCp1251(utf8, result.bytes));
    if (utf8.empty()) break;
    // The converter stops only beyond ASCII, where one byte alone is never
    // a character.
    const std::string_view sequence = utf8.substr(0, system::SequenceLength(utf8));
    if (sequence.size() == 1 || !system::IsUtf8Character(sequence)) {
      result.malformed = true;
      if (on_malformed == OnMalformed::kStop) break;
      ++result.malformed_count;
      result.bytes += '?';
      utf8.remove_prefix(on_malformed == OnMalformed::kReplaceEachByte ? 1 : sequence.size());
      continue;
    }
    if (seen.emplace(sequence).second) result.missing.emplace_back(sequence);
    result.bytes += '?';
    utf8.remove_prefix(sequence.size());
  }
  return result;
}

Utf8Share MeasureUtf8(std::string_view bytes) {
  Utf8Share share;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = WellFormedLength(bytes.substr(i));
    const std::size_t taken = length == 0 ? 1 : length;
    share.beyond_ascii += taken;
    share.well_formed += length;
    i += taken;
  }
  return share;
}

std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order) {
  auto unit_at = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return order == ByteOrder::kLittleEndian ? static_cast<char32_t>(first | (second << 8))
                                             : static_cast<char32_t>((first << 8) | second);
  };
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t i = 0;
  for (; i + 2 <= bytes.size(); i += 2) {
    const char32_t unit = unit_at(i);
    if (!IsSurrogate(unit)) {
      AppendUtf8Of(unit, out);
    } else if (unit < 0xDC00 && i + 4 <= bytes.size() && IsLowSurrogate(unit_at(i + 2))) {
      AppendUtf8Of(0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00), out);
      i += 2;
    } else {
      out += kNoUtf8Byte;
    }
  }
  if (i < bytes.size()) out += kNoUtf8Byte;  // an odd byte at the end
  return out;
}

std::string ListCharacters(const std::vector<std::string>& characters, std::size_t most) {
  return ListCharacters(characters, most, {});
}

std::string ListCharacters(const std::vector<std::string>& characters, std::size_t most,
                           const std::vector<std::string>& notes) {
  std::string list;
  const std::size_t shown = std::min(characters.size(), most);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += ", ";
    list += NameCharacter(characters[i]);
    if (i < notes.size() && !notes[i].empty()) list += " (" + notes[i] + ")";
  }
  if (characters.size() > shown) list += " и ещё " + std::to_string(characters.size() - shown);
  return list;
}

}  // namespace text
