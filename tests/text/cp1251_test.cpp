// Windows-1251 <-> UTF-8 on every system: the same test runs against
// iconv natively and against the Windows code page functions under Wine.
#include "text/cp1251.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "text/character_names.h"

namespace {

std::string Utf8(char32_t c) {
  std::string out;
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
  return out;
}

// The characters of bytes 0x80 to 0xBF as the code page defines them; 0x98
// is undefined and reads as U+FFFD. 0xC0 to 0xFF are А to я, U+0410 on.
constexpr char32_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

char32_t CharacterOf(int byte) {
  if (byte < 0x80) return static_cast<char32_t>(byte);
  if (byte < 0xC0) return kUpperHalf[byte - 0x80];
  return static_cast<char32_t>(0x0410 + (byte - 0xC0));
}

// Every byte reads as its character and that character writes as the byte
// again; the undefined byte reads as U+FFFD, which has no byte.
TEST(Cp1251, ConvertsEveryByteBothWays) {
  std::string all_bytes;
  std::string all_text;
  for (int byte = 0; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const std::string one(1, static_cast<char>(byte));
    const std::string character = Utf8(CharacterOf(byte));
    EXPECT_EQ(text::Cp1251ToUtf8(one), character);
    const text::Cp1251Text back = text::Utf8ToCp1251(character);
    EXPECT_FALSE(back.malformed);
    if (byte == 0x98) {
      EXPECT_EQ(back.bytes, "?");
      EXPECT_EQ(back.missing, std::vector<std::string>{character});
    } else {
      EXPECT_EQ(back.bytes, one);
      EXPECT_TRUE(back.missing.empty());
    }
    all_bytes += one;
    all_text += character;
  }
  // Whole texts convert as their characters do one by one.
  EXPECT_EQ(text::Cp1251ToUtf8(all_bytes), all_text);
  std::string expected = all_bytes;
  expected[0x98] = '?';
  EXPECT_EQ(text::Utf8ToCp1251(all_text).bytes, expected);
}

TEST(Cp1251, NamesWhatItCannotConvert) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string bytes;
    std::vector<std::string> missing;
    bool malformed;
  };
  const Case cases[] = {
      {"empty", "", "", {}, false},
      {"a NUL inside", std::string("a\0b", 3), std::string("a\0b", 3), {}, false},
      {"no near letter", "Caf\xC3\xA9", "Caf?", {"\xC3\xA9"}, false},
      {"each once, in order",
       "\xE5\xA4\xA7\xE7\x86\x8A\xE7\x8C\xAB \xE5\xA4\xA7",
       "??? ?",
       {"\xE5\xA4\xA7", "\xE7\x86\x8A", "\xE7\x8C\xAB"},
       false},
      {"beyond the first plane", "\xD0\x9A\xF0\x9F\x90\x88", "\xCA?", {"\xF0\x9F\x90\x88"}, false},
      {"a decomposed letter", "\xD0\xB5\xCC\x88", "\xE5?", {"\xCC\x88"}, false},
      {"U+0098, whose byte is undefined", "\xC2\x98", "?", {"\xC2\x98"}, false},
      // A converter may drop a tag character without a word; it is a
      // character the keeper typed or pasted, and Windows-1251 lacks it.
      {"a tag character", "a\xF3\xA0\x81\x81z", "a?z", {"\xF3\xA0\x81\x81"}, false},
      {"a lone continuation byte", "a\x80z", "a?z", {}, true},
      {"an overlong form", "a\xC0\xAFz", "a?z", {}, true},
      {"a surrogate", "a\xED\xA0\x80z", "a?z", {}, true},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80z", "a?z", {}, true},
      {"cut short at the end", "\xD0\x9A\xD0", "\xCA?", {}, true},
      {"cut short before a letter", "\xE2\x80\xD0\x9A", "??\xCA", {}, true},
      {"a byte that starts nothing", "\xFFz", "?z", {}, true},
      {"an overlong NUL", "\xC0\x80", "?", {}, true},
      {"Windows-1251 bytes", "\xCA\xEE\xF8\xEA\xE0", "?????", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const text::Cp1251Text result = text::Utf8ToCp1251(c.utf8);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.missing, c.missing);
    EXPECT_EQ(result.malformed, c.malformed);
  }
  // A caller that wants nothing but valid UTF-8 has it stop at the first
  // malformed sequence.
  const text::Cp1251Text stopped = text::Utf8ToCp1251(
      "a\xC3\xA9"
      "b\x80\xD0\x9A",
      text::OnMalformed::kStop);
  EXPECT_EQ(stopped.bytes, "a?b");
  EXPECT_TRUE(stopped.malformed);
}

// Texts of the code page's rarer characters convert exactly; for letters it
// lacks no near letter stands in.
TEST(Cp1251, ConvertsTextsWithoutBestFit) {
  struct Case {
    std::string utf8;
    std::string bytes;  // "?" where nothing may stand in
  };
  const Case cases[] = {
      {"plain ASCII 0-9\r\n", "plain ASCII 0-9\r\n"},
      {"\xD0\x81\xD1\x91\xE2\x84\x96\xC2\xAB\xC2\xBB\xE2\x80\x93\xE2\x80\x94\xE2\x82\xAC",
       "\xA8\xB8\xB9\xAB\xBB\x96\x97\x88"},  // Ёё№«»–—€
      {"\xD0\x8E\xD1\x9E\xD0\x84\xD1\x97\xC2\xA0\xC2\xA7",
       "\xA1\xA2\xAA\xBF\xA0\xA7"},              // Ўў Єї, a no-break space, §
      {"\xE2\x80\x9E\xE2\x84\xA2", "\x84\x99"},  // „™
      {"\xC3\x9F", "?"},                         // ß, not "ss"
      {"\xCE\xB6\xCF\x89", "??"},                // Greek ζω
      {"\xC4\x81", "?"},                         // ā, not "a"
      // Āöł and a full-width Ａ among Russian letters: Windows' best fit
      // would give "Aol" and "A".
      {"\xD0\xAF\xC4\x80\xC3\xB6\xC5\x82\xEF\xBC\xA1\xD1\x8F", "\xDF????\xFF"},
      {"\xE2\x80\x9A\xE2\x80\xB9", "\x82\x8B"},  // ‚‹
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.utf8));
    const text::Cp1251Text result = text::Utf8ToCp1251(c.utf8);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.missing.empty(), c.bytes.find('?') == std::string::npos);
    EXPECT_FALSE(result.malformed);
  }
}

// Each byte that is no UTF-8 becomes one "?", and only those are counted
// as malformed; a character 1251 lacks is one "?" however long.
TEST(Cp1251, ReplacesEachMalformedByte) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string bytes;
    std::size_t malformed;
  };
  const Case cases[] = {
      {"valid", "\xD0\x9A\xE4\xB8\xAD", "\xCA?", 0},
      {"a stray byte", "\xD0\x9A\xB9z", "\xCA?z", 1},
      {"an overlong form", "a\xC0\xAFz", "a??z", 2},
      {"a surrogate", "a\xED\xA0\x80z", "a???z", 3},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????", 4},
      {"cut short before a letter", "\xE2\x80\xD0\x9A", "??\xCA", 2},
      {"cut short at the end", "\xD0\x9A\xF0\x9F\x90", "\xCA???", 3},
      {"Windows-1251 bytes", "\xCA\xEE\xF8", "???", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const text::Cp1251Text result = text::Utf8ToCp1251(c.utf8, text::OnMalformed::kReplaceEachByte);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.malformed_count, c.malformed);
    EXPECT_EQ(result.malformed, c.malformed > 0);
  }
}

// The measure of how much of a text is UTF-8 agrees with the system's
// converter byte for byte: what it calls ill-formed the converter reads
// as malformed, whatever the bytes.
TEST(Cp1251, MeasuresUtf8AsTheConverterReadsIt) {
  const std::pair<std::string, text::Utf8Share> cases[] = {
      {"", {0, 0}},
      {"plain", {0, 0}},
      {"\xD0\x9A\xD0\xBE", {4, 4}},
      {"\xCA\xEE\xF8\xEA\xE0", {5, 0}},  // "Кошка" in Windows-1251
      {"\xCF\xB8\xF1", {3, 2}},          // "Пёс" in Windows-1251
      {"\xE0\xA0\x80\xE0\x9F\x80", {6, 3}},
      {"\xED\x9F\xBF\xED\xA0\x80", {6, 3}},
      {"\xF0\x90\x80\x80\xF0\x8F\xBF\xBF\xF4\x8F\xBF\xBF\xF4\x90\x80\x80", {16, 8}},
      {"\xC1\xBF\xC2\x80", {4, 2}},
  };
  for (const auto& [bytes, share] : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const text::Utf8Share measured = text::MeasureUtf8(bytes);
    EXPECT_EQ(measured.beyond_ascii, share.beyond_ascii);
    EXPECT_EQ(measured.well_formed, share.well_formed);
  }
  std::uint32_t state = 7;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (int i = 0; i < 12; ++i) {
      state = state * 1664525u + 1013904223u;
      const std::uint32_t pick = state >> 24;
      // Mostly lead and continuation bytes, so that sequences form and break.
      bytes += static_cast<char>(pick < 32    ? 'a'
                                 : pick < 160 ? 0x80 + (pick & 0x3F)
                                              : 0xC0 + (pick & 0x3F));
    }
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const text::Utf8Share measured = text::MeasureUtf8(bytes);
    const text::Cp1251Text converted =
        text::Utf8ToCp1251(bytes, text::OnMalformed::kReplaceEachByte);
    ASSERT_EQ(measured.beyond_ascii - measured.well_formed, converted.malformed_count);
  }
}

TEST(Cp1251, ConvertsUtf16ToUtf8) {
  struct Case {
    const char* what;
    std::string bytes;  // little-endian
    std::string utf8;
  };
  const Case cases[] = {
      {"ASCII and Cyrillic", std::string("a\0\x1A\x04", 4), "a\xD0\x9A"},
      {"three bytes", std::string("\x2D\x4E", 2), "\xE4\xB8\xAD"},
      {"a pair of surrogates", "\x3D\xD8\x08\xDC", "\xF0\x9F\x90\x88"},
      {"a lone high surrogate",
       std::string("\x3D\xD8"
                   "a\0",
                   4),
       "\xFF"
       "a"},
      {"a lone low surrogate", "\x08\xDC", "\xFF"},
      {"a high surrogate at the end", "\x3D\xD8", "\xFF"},
      {"two high surrogates, then a low one", "\x3D\xD8\x3D\xD8\x08\xDC", "\xFF\xF0\x9F\x90\x88"},
      {"an odd byte at the end", std::string("a\0b", 3), "a\xFF"},
      {"U+0000", std::string("\0\0", 2), std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::Utf16ToUtf8(c.bytes, text::ByteOrder::kLittleEndian), c.utf8);
    std::string swapped = c.bytes;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(text::Utf16ToUtf8(swapped, text::ByteOrder::kBigEndian), c.utf8);
  }
}

// Straight from UTF-16 to Windows-1251 gives what the way through UTF-8
// gives, byte for byte: the text, the missing characters in order, and the
// malformed units, also when a text converted in pieces shares one set of
// characters already named.
TEST(Cp1251, ConvertsUtf16ToCp1251AsThroughUtf8) {
  struct Case {
    const char* what;
    std::string bytes;  // little-endian
    std::string cp1251;
    std::vector<std::string> missing;
    std::size_t malformed;
  };
  const Case cases[] = {
      {"ASCII, NUL and Cyrillic",
       std::string("a\0\0\0\x1A\x04\x51\x04", 8),
       std::string("a\0\xCA\xB8", 4),
       {},
       0},
      {"signs of the code page",
       std::string("\xAC\x20\x16\x21\x22\x21\xA0\0", 8),
       "\x88\xB9\x99\xA0",
       {},
       0},
      {"its undefined byte's code", std::string("\x98\0", 2), "?", {"\xC2\x98"}, 0},
      {"missing, each named once",
       "\x27Y\x2D\x4E\x27Y",
       "???",
       {"\xE5\xA4\xA7", "\xE4\xB8\xAD"},
       0},
      {"a pair of surrogates", "\x3D\xD8\x08\xDC", "?", {"\xF0\x9F\x90\x88"}, 0},
      {"lone surrogates", "\x3D\xD8\x3D\xD8\x08\xDC\x08\xDC", "???", {"\xF0\x9F\x90\x88"}, 2},
      {"a high surrogate at the end", std::string("a\0\x3D\xD8", 4), "a?", {}, 1},
      {"an odd byte at the end", std::string("a\0\x3D", 3), "a?", {}, 1},
      {"a high surrogate and an odd byte", "\x3D\xD8\x08", "??", {}, 2},
      {"nothing", "", "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string swapped = c.bytes;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    for (const auto& [bytes, order] : {std::pair{c.bytes, text::ByteOrder::kLittleEndian},
                                       std::pair{swapped, text::ByteOrder::kBigEndian}}) {
      const text::Cp1251Text converted = text::Utf16ToCp1251(bytes, order);
      EXPECT_EQ(converted.bytes, c.cp1251);
      EXPECT_EQ(converted.missing, c.missing);
      EXPECT_EQ(converted.malformed_count, c.malformed);
      EXPECT_EQ(converted.malformed, c.malformed > 0);
    }
  }
  // Random units, mostly where the two ways could part: surrogates, the
  // code page's letters and signs, characters it lacks, odd lengths.
  const char16_t palette[] = {u'a',   u'\n',  0x0000, 0x0098, 0x00A0, 0x0410, 0x044F, 0x2116,
                              0x2122, 0x2123, 0x4E2D, 0xD83D, 0xDBFF, 0xDC08, 0xDFFF, 0xFFFF};
  std::uint32_t state = 11;
  auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 24; };
  for (int round = 0; round < 2000; ++round) {
    text::SeenCharacters straight_seen;
    text::SeenCharacters through_seen;
    for (int piece = 0; piece < 3; ++piece) {
      std::string bytes;
      for (std::uint32_t i = 0, n = next() % 9; i < n; ++i) {
        const char16_t unit = palette[next() % std::size(palette)];
        bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
      }
      if (next() % 4 == 0) bytes += 'x';
      SCOPED_TRACE(::testing::PrintToString(bytes));
      const text::Cp1251Text straight =
          text::Utf16ToCp1251(bytes, text::ByteOrder::kLittleEndian, &straight_seen);
      const text::Cp1251Text through =
          text::Utf8ToCp1251(text::Utf16ToUtf8(bytes, text::ByteOrder::kLittleEndian),
                             text::OnMalformed::kReplaceEachByte, &through_seen);
      ASSERT_EQ(straight.bytes, through.bytes);
      ASSERT_EQ(straight.missing, through.missing);
      ASSERT_EQ(straight.malformed_count, through.malformed_count);
      ASSERT_EQ(straight.malformed, through.malformed);
    }
  }
}

TEST(Cp1251, ListsCharactersForAMessage) {
  struct Case {
    std::vector<std::string> characters;
    std::size_t most;
    std::string list;
  };
  const Case cases[] = {
      {{}, 5, ""},
      {{"\xC3\xA9"}, 5, "«\xC3\xA9»"},
      {{"a", "b", "c"}, 5, "«a», «b», «c»"},
      {{"a", "b", "c", "d"}, 2, "«a», «b» и ещё 2"},
      {{"\xCC\x81"}, 5, "«\xE2\x97\x8C\xCC\x81»"},  // a combining acute on a dotted circle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::ListCharacters(c.characters, c.most), c.list);
  }
}

// A character with no visible form would show as "«»": it is named by its
// code instead. Marks and characters drawn as signs keep their quotes.
TEST(Cp1251, NamesInvisibleCharactersByTheirCode) {
  struct Case {
    char32_t character;
    std::string name;
  };
  const Case cases[] = {
      {0x200B, "невидимый знак U+200B"},    // zero-width space
      {0x200E, "невидимый знак U+200E"},    // left-to-right mark
      {0x200F, "невидимый знак U+200F"},    // right-to-left mark
      {0xFEFF, "невидимый знак U+FEFF"},    // byte order mark
      {0x00A0, "невидимый знак U+00A0"},    // no-break space
      {0x2003, "невидимый знак U+2003"},    // em space
      {0x3000, "невидимый знак U+3000"},    // ideographic space
      {0x2028, "невидимый знак U+2028"},    // line separator
      {0x2029, "невидимый знак U+2029"},    // paragraph separator
      {0x0009, "невидимый знак U+0009"},    // tab
      {0x0000, "невидимый знак U+0000"},    // NUL
      {0x0085, "невидимый знак U+0085"},    // next line, a C1 control
      {0x0098, "невидимый знак U+0098"},    // the control whose byte Windows-1251 leaves out
      {0x2066, "невидимый знак U+2066"},    // left-to-right isolate
      {0xE0001, "невидимый знак U+E0001"},  // language tag, beyond the first plane
      {0x0020, "« »"},                      // the ordinary space is recognised
      {0x00E9, "«\xC3\xA9»"},               // é
      {0x2065, "«\xE2\x81\xA5»"},           // unassigned, between two invisible runs
      {0x0600, "«\xD8\x80»"},               // an Arabic number sign, drawn as a sign
      {0xE0080, "«\xF3\xA0\x82\x80»"},      // just past the tags
      {0x25CC, "«\xE2\x97\x8C»"},           // the dotted circle itself
      // The combining diacritical marks, first and last, on a dotted
      // circle; the letters on either side of the block without one.
      {0x0300, "«\xE2\x97\x8C\xCC\x80»"},
      {0x036F, "«\xE2\x97\x8C\xCD\xAF»"},
      {0x02FF, "«\xCB\xBF»"},
      {0x0370, "«\xCD\xB0»"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(text::ListCharacters({Utf8(c.character)}, 5), c.name);
  }
  // Named so inside a list as well, between visible ones.
  EXPECT_EQ(text::ListCharacters({"\xE5\xA4\xA7", Utf8(0xFEFF), "\xCC\x81"}, 5),
            "«\xE5\xA4\xA7», невидимый знак U+FEFF, «\xE2\x97\x8C\xCC\x81»");
}

// A note follows its own character; characters without one, or past the
// notes given, have none.
TEST(Cp1251, ListsCharactersWithNotes) {
  struct Case {
    std::vector<std::string> characters;
    std::vector<std::string> notes;
    std::size_t most;
    std::string list;
  };
  const Case cases[] = {
      {{"a", "b"}, {"x", "y, z"}, 5, "«a» (x), «b» (y, z)"},
      {{"a", "b", "c"}, {"x", "", "z"}, 5, "«a» (x), «b», «c» (z)"},
      {{"a", "b"}, {"x"}, 5, "«a» (x), «b»"},
      {{"a", "b", "c"}, {"x", "y", "z"}, 2, "«a» (x), «b» (y) и ещё 1"},
      {{Utf8(0x200B), "\xCC\x81"},
       {"Кличка", "Вид"},
       5,
       "невидимый знак U+200B (Кличка), «\xE2\x97\x8C\xCC\x81» (Вид)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::ListCharacters(c.characters, c.most, c.notes), c.list);
  }
}

}  // namespace
