#include "text/cp1251.h"

#include <algorithm>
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

}  // namespace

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
  std::string list;
  const std::size_t shown = std::min(characters.size(), most);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += ", ";
    list += "«";
    if (IsCombiningMark(characters[i])) list += "\xE2\x97\x8C";  // U+25CC, a dotted circle
    list += characters[i];
    list += "»";
  }
  if (characters.size() > shown) list += " и ещё " + std::to_string(characters.size() - shown);
  return list;
}

}  // namespace text
