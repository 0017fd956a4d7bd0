// The characters a message names, as the keeper can recognise them: each
// in quotes, a combining mark on a dotted circle, a character that shows
// nothing by its code.
#include "text/character_names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

#include "text/cp1251_system.h"
#include "text/utf8_p.h"

namespace text {

namespace {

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
  return DecodeWellFormed(character);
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
