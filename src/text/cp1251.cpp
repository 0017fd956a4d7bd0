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
    const std::string_view sequence = utf8.substr(0, system::SequenceLength(utf8));
    if (!system::IsUtf8Character(sequence)) {
      result.malformed = true;
      if (on_malformed == OnMalformed::kStop) break;
    } else if (seen.emplace(sequence).second) {
      result.missing.emplace_back(sequence);
    }
    result.bytes += '?';
    utf8.remove_prefix(sequence.size());
  }
  return result;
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
