// Windows-1251 to and from UTF-8 and from UTF-16. One piece: every
// conversion to Windows-1251 decodes its input here and looks each
// character up in the same table of the 128 letters and signs beyond ASCII
// (filled once from the system's converter), and notes what it cannot
// convert by the same rules, so that a file reads alike in every encoding
// it may come in.
#include "text/cp1251.h"

#include <algorithm>
#include <array>

#include "text/cp1251_system.h"
#include "text/utf8_p.h"

namespace text {

namespace {

constexpr char kUndefinedByte = '\x98';
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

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

// Writes the UTF-8 form of `c` at `out`; returns where it ends.
char* PutUtf8Of(char32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The well-formed UTF-8 sequence at the start of `text` (not empty, its
// first byte beyond ASCII) and its character; length 0 when none starts
// there. The two- and three-byte sequences whose following bytes may take
// any value, nearly every letter of every script, take the short way.
struct Sequence {
  std::size_t length = 0;
  char32_t code = 0;
};

Sequence ReadSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto follows = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && follows(1) && follows(2)) {
    return {3, static_cast<char32_t>(((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) |
                                     (byte(2) & 0x3F))};
  }
  if (lead >= 0xC2 && lead <= 0xDF && follows(1)) {
    return {2, static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F))};
  }
  const std::size_t length = WellFormedLength(text);
  if (length == 0) return {};
  return {length, DecodeWellFormed(text.substr(0, length))};
}

// The characters Windows-1251 has beyond ASCII and their bytes, as the
// system's converter gives them, asked once for each byte. A conversion to
// Windows-1251 then looks every character up in one pass: asking the
// converter anew after each character it lacks would cost the rest of the
// text each time, and a text of such characters would take seconds.
class Cp1251Letters {
 public:
  static const Cp1251Letters& Get() {
    static const Cp1251Letters letters;
    return letters;
  }

  // The byte of `code`, or NUL when Windows-1251 lacks it.
  char ByteOf(char32_t code) const {
    if (count_ == 0 || code > letters_[count_ - 1].code) return '\0';
    const auto* found = std::lower_bound(letters_.begin(), letters_.begin() + count_, code,
                                         [](const Letter& l, char32_t c) { return l.code < c; });
    return found != letters_.begin() + count_ && found->code == code ? found->byte : '\0';
  }

 private:
  struct Letter {
    char32_t code;
    char byte;
  };

  Cp1251Letters() {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const char c = static_cast<char>(byte);
      std::string utf8;
      if (c == kUndefinedByte || !system::AppendUtf8(std::string_view(&c, 1), utf8)) continue;
      if (utf8.empty() || WellFormedLength(utf8) != utf8.size()) continue;
      letters_[count_++] = {DecodeWellFormed(utf8), c};
    }
    std::sort(letters_.begin(), letters_.begin() + count_,
              [](const Letter& a, const Letter& b) { return a.code < b.code; });
  }

  std::array<Letter, 128> letters_{};
  std::size_t count_ = 0;
};

// How many bytes the UTF-8 sequence at the start of `text` (not empty)
// takes as its lead byte announces it; 1 for a byte that starts no
// sequence, or when a following byte is no continuation byte or missing, so
// that a broken sequence is given up one byte at a time.
std::size_t SequenceLength(std::string_view text) {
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

// Adds the UTF-8 form of `code` to `missing`.
void NameMissing(std::vector<std::string>& missing, char32_t code) {
  char utf8[4];
  missing.emplace_back(utf8, PutUtf8Of(code, utf8));
}

}  // namespace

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

Cp1251Text Utf8ToCp1251(std::string_view utf8, OnMalformed on_malformed, SeenCharacters* seen) {
  const Cp1251Letters& letters = Cp1251Letters::Get();
  Cp1251Text result;
  std::string& out = result.bytes;
  out.reserve(utf8.size());
  SeenCharacters seen_here;
  if (seen == nullptr) seen = &seen_here;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      // ASCII is the same in both: a run of it goes over whole.
      const std::size_t start = i;
      while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
      out.append(utf8, start, i - start);
      continue;
    }
    const std::string_view rest = utf8.substr(i);
    const Sequence sequence = ReadSequence(rest);
    if (sequence.length == 0) {
      result.malformed = true;
      if (on_malformed == OnMalformed::kStop) break;
      ++result.malformed_count;
      out += '?';
      i += on_malformed == OnMalformed::kReplaceEachByte ? 1 : SequenceLength(rest);
      continue;
    }
    if (const char byte = letters.ByteOf(sequence.code); byte != '\0') {
      out += byte;
    } else {
      if (seen->Insert(sequence.code)) result.missing.emplace_back(rest.substr(0, sequence.length));
      out += '?';
    }
    i += sequence.length;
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
  auto unit_at = [&](std::size_t i) { return Utf16UnitAt(bytes, i, order); };
  // At most three bytes a unit (a pair of units gives four), and one for an
  // odd byte: written straight into a buffer of that size.
  std::string out(bytes.size() / 2 * 3 + 1, '\0');
  char* end = out.data();
  std::size_t i = 0;
  for (; i + 2 <= bytes.size(); i += 2) {
    const char32_t unit = unit_at(i);
    if (!IsSurrogate(unit)) {
      end = PutUtf8Of(unit, end);
    } else if (unit < 0xDC00 && i + 4 <= bytes.size() && IsLowSurrogate(unit_at(i + 2))) {
      end = PutUtf8Of(0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00), end);
      i += 2;
    } else {
      *end++ = kNoUtf8Byte;
    }
  }
  if (i < bytes.size()) *end++ = kNoUtf8Byte;  // an odd byte at the end
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

Cp1251Text Utf16ToCp1251(std::string_view bytes, ByteOrder order, SeenCharacters* seen) {
  const Cp1251Letters& letters = Cp1251Letters::Get();
  auto unit_at = [&](std::size_t i) { return Utf16UnitAt(bytes, i, order); };
  SeenCharacters seen_here;
  if (seen == nullptr) seen = &seen_here;
  Cp1251Text result;
  // One byte a unit at most (a pair of units gives one), and one for an odd
  // byte: written straight into a buffer of that size, as a text of missing
  // characters puts a "?" for every unit.
  std::string& out = result.bytes;
  out.resize(bytes.size() / 2 + 1);
  char* end = out.data();
  // A text of missing characters comes here for nearly every unit, and
  // names only the few it has not seen: the naming stays out of the way.
  auto missing = [&](char32_t code) {
    if (seen->Insert(code)) NameMissing(result.missing, code);
    *end++ = '?';
  };
  auto malformed = [&] {
    result.malformed = true;
    ++result.malformed_count;
    *end++ = '?';
  };
  std::size_t i = 0;
  for (; i + 2 <= bytes.size(); i += 2) {
    const char32_t unit = unit_at(i);
    if (unit < 0x80) {
      *end++ = static_cast<char>(unit);
    } else if (!IsSurrogate(unit)) {
      if (const char byte = letters.ByteOf(unit); byte != '\0') {
        *end++ = byte;
      } else {
        missing(unit);
      }
    } else if (unit < 0xDC00 && i + 4 <= bytes.size() && IsLowSurrogate(unit_at(i + 2))) {
      // Beyond U+FFFF: Windows-1251 has none of these.
      missing(0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00));
      i += 2;
    } else {
      malformed();
    }
  }
  if (i < bytes.size()) malformed();  // an odd byte at the end
  out.resize(static_cast<std::size_t>(end - out.data()));
  return result;
}

}  // namespace text
