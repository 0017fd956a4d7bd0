#include "datafile/datafile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "datafile_test_support.h"

namespace {

using namespace datafile_test;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

ZooTable TwoBuiltInRecords() {
  ZooTable table;
  table.LoadInitialRecords();
  table.Count = 2;
  return table;
}

// ---------------------------------------------------------------------------
// The writer

TEST(FormatDataFile, WritesTheTwoRecordExampleByteForByte) {
  const std::string expected =
      "2\r\n"
      "1\r\n\xCA\xEE\xF8\xEA\xE0\r\n\xD1\xE8\xEC\xE0\r\n5\r\n4.200000\r\n"
      "2\r\n\xC1\xE8\xE3\xE8\xEC\xEE\xF2\r\n\xC1\xE8\xEC\r\n8\r\n956.000000\r\n";
  const std::string bytes = FormatDataFile(TwoBuiltInRecords());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes.size(), 64u);
}

TEST(FormatDataFile, WritesTheSevenBuiltInAnimalsAs36LinesOf229Bytes) {
  ZooTable table;
  table.LoadInitialRecords();
  const std::string bytes = FormatDataFile(table);
  EXPECT_EQ(bytes.size(), 229u);

  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "nothing may follow the last line end";
  ASSERT_EQ(lines.size(), 36u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare CR or LF in " << line;
  }
  const std::vector<std::string> first_eleven = {"7", "1",    kCat, kSima, "5",         "4.200000",
                                                 "2", kHippo, kBim, "8",   "956.000000"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 11), first_eleven);
  EXPECT_EQ(lines[35], "562.000000");
}

TEST(FormatDataFile, WritesAnEmptyRegisterAsOneLine) {
  ZooTable table;
  table.LoadInitialRecords();
  table.Count = 0;
  EXPECT_EQ(FormatDataFile(table), "0\r\n");
}

TEST(FormatDataFile, WritesNumbersAndTextsAsTheyAre) {
  ZooTable table;
  table.Count = 1;
  Store(table, 0, -2147483647 - 1, "", " two  words ", 2147483647, 0.0);
  EXPECT_EQ(FormatDataFile(table),
            "1\r\n-2147483648\r\n\r\n two  words \r\n2147483647\r\n0.000000\r\n");
}

// A line end inside a text would split the record on the next load.
TEST(FormatDataFile, WritesLineBreakingBytesInsideTextsAsSpaces) {
  ZooTable table;
  table.Count = 1;
  Store(table, 0, 1, "a\r\nb",
        "c\x1A"
        "d",
        2, 3.0);
  EXPECT_EQ(FormatDataFile(table), "1\r\n1\r\na  b\r\nc d\r\n2\r\n3.000000\r\n");
}

struct WeightCase {
  double weight;
  const char* text;
};

void PrintTo(const WeightCase& c, std::ostream* os) {
  *os << c.text;
}

class WeightText : public ::testing::TestWithParam<WeightCase> {};

TEST_P(WeightText, IsWrittenAsTheFixedPointLine) {
  ZooTable table;
  table.Count = 1;
  Store(table, 0, 1, "a", "b", 1, GetParam().weight);
  const std::string bytes = FormatDataFile(table);
  const std::string prefix = "1\r\n1\r\na\r\nb\r\n1\r\n";
  ASSERT_EQ(bytes.substr(0, prefix.size()), prefix);
  EXPECT_EQ(bytes.substr(prefix.size()), std::string(GetParam().text) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Weights, WeightText,
    ::testing::Values(WeightCase{4.2, "4.200000"}, WeightCase{956, "956.000000"},
                      WeightCase{0.05, "0.050000"}, WeightCase{-3.25, "-3.250000"},
                      WeightCase{1.23456789, "1.234568"}, WeightCase{0.0, "0.000000"},
                      WeightCase{-0.0, "-0.000000"}, WeightCase{-1e-9, "-0.000000"},
                      WeightCase{0.0000005, "0.000000"},  // the double lies just below the half
                      WeightCase{2.5e-7, "0.000000"}, WeightCase{5e-324, "0.000000"},
                      WeightCase{9999999999999.998, "9999999999999.998047"},
                      // Exact ties at the seventh decimal go to the even digit, as in printf.
                      WeightCase{0.0078125, "0.007812"}, WeightCase{0.0234375, "0.023438"},
                      // From 10^13 on only 19 significant digits come from the value.
                      WeightCase{1e13, "10000000000000.000000"},
                      WeightCase{12345678901234.56640625, "12345678901234.566410"},
                      WeightCase{123456789012345.671875, "123456789012345.671900"},
                      WeightCase{1e20, "100000000000000000000.000000"},
                      WeightCase{-1e20, "-100000000000000000000.000000"},
                      WeightCase{1e23, "99999999999999991610000.000000"},
                      WeightCase{1e35, "99999999999999996860000000000000000.000000"},
                      WeightCase{kInf, "+INF"}, WeightCase{-kInf, "-INF"}, WeightCase{kNan, "+NAN"},
                      WeightCase{-kNan, "-NAN"}));

TEST(FormatDataFile, WritesTheLargestWeightWithZerosAfterItsNineteenthDigit) {
  ZooTable table;
  table.Count = 1;
  Store(table, 0, 1, "a", "b", 1, std::numeric_limits<double>::max());
  EXPECT_EQ(FormatDataFile(table), "1\r\n1\r\na\r\nb\r\n1\r\n1797693134862315708" +
                                       std::string(309 - 19, '0') + ".000000\r\n");
}

// Below 10^13 the writer gives exactly what "%f" gives in the C locale.
TEST(FormatDataFile, MatchesPrintfBelowTenToTheThirteen) {
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    const double magnitude = std::ldexp(static_cast<double>(next() >> 11), -53);  // 0..1
    const int scale = static_cast<int>(next() % 22) - 8;                          // 1e-8..1e13
    double weight = magnitude * std::pow(10.0, scale);
    if (std::fabs(weight) >= 1e13) continue;
    if (next() & 1) weight = -weight;
    ZooTable table;
    table.Count = 1;
    table.Slots[0].Weight = weight;
    const std::string bytes = FormatDataFile(table);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f\r\n", weight);
    ASSERT_EQ(bytes.substr(bytes.size() - std::strlen(expected)), expected) << weight;
  }
}

// ---------------------------------------------------------------------------
// Writing and reading back

class RoundTrip : public ::testing::Test {
 protected:
  // Writes `written`, reads it into a register that held the built-in
  // animals, and returns what was read.
  ZooTable WriteAndRead() {
    ZooTable read;
    read.LoadInitialRecords();
    read.Current = 3;
    read.EntryMode = Editing;
    ParseDataFile(read, FormatDataFile(written));
    EXPECT_EQ(read.Current, 3);
    EXPECT_EQ(read.EntryMode, Editing);
    EXPECT_EQ(read.Count, written.Count);
    return read;
  }

  ZooTable written;
};

TEST_F(RoundTrip, GivesBackTheBuiltInAnimals) {
  written.LoadInitialRecords();
  const ZooTable read = WriteAndRead();
  for (int i = 0; i < 7; ++i) {
    const ZooRecord& e = written.Slots[i];
    ExpectRecord(read.Slots[i], e.Number, e.Species, e.Nickname, e.Age, e.Weight);
  }
}

TEST_F(RoundTrip, GivesBackTextsWithSpacesEmptyTextsAndFullFields) {
  const std::string species_99(99, '\xE0');
  const std::string nickname_49(49, 'x');
  written.Count = 5;
  Store(written, 0, 1, kPolarBear, "", 3, 410.5);
  Store(written, 1, 2, "", kPolarBear, 0, 0.0);
  Store(written, 2, 3, species_99.c_str(), nickname_49.c_str(), -4, -1.5);
  Store(written, 3, -7, "  leading and trailing  ", "\t", 2147483647, 12.0);
  Store(written, 4, 5, "12", "-3.5", 6, 7.0);  // texts that look like numbers
  const ZooTable read = WriteAndRead();
  ExpectRecord(read.Slots[0], 1, kPolarBear, "", 3, 410.5);
  ExpectRecord(read.Slots[1], 2, "", kPolarBear, 0, 0.0);
  ExpectRecord(read.Slots[2], 3, species_99.c_str(), nickname_49.c_str(), -4, -1.5);
  ExpectRecord(read.Slots[3], -7, "  leading and trailing  ", "\t", 2147483647, 12.0);
  ExpectRecord(read.Slots[4], 5, "12", "-3.5", 6, 7.0);
  ExpectCleared(read.Slots[5]);  // was in use before the load
}

TEST_F(RoundTrip, GivesBackWeightsRoundedToSixDecimals) {
  const std::vector<std::pair<double, double>> weights = {
      {1.23456789, 1.234568},
      {-0.0, -0.0},
      {-1e-9, -0.0},
      {1e-7, 0.0},
      {0.1, 0.1},
      {4.2, 4.2},
      {9999999999999.998, 9999999999999.998047},
      {1e13, 1e13},
      {1e20, 1e20},
      {1e23, 1e23},
      {-123456789012345.671875, -123456789012345.671875},
      {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
      {kInf, kInf},
      {-kInf, -kInf}};
  written.Count = static_cast<std::int32_t>(weights.size());
  for (std::size_t i = 0; i < weights.size(); ++i) {
    Store(written, static_cast<int>(i), 1, "a", "b", 1, weights[i].first);
  }
  const ZooTable read = WriteAndRead();
  for (std::size_t i = 0; i < weights.size(); ++i) {
    EXPECT_EQ(Bits(read.Slots[i].Weight), Bits(weights[i].second))
        << weights[i].first << " came back as " << read.Slots[i].Weight;
  }
}

TEST_F(RoundTrip, GivesBackNotANumberWithItsSign) {
  written.Count = 2;
  Store(written, 0, 1, "a", "b", 1, kNan);
  Store(written, 1, 1, "a", "b", 1, -kNan);
  const ZooTable read = WriteAndRead();
  EXPECT_TRUE(std::isnan(read.Slots[0].Weight));
  EXPECT_FALSE(std::signbit(read.Slots[0].Weight));
  EXPECT_TRUE(std::isnan(read.Slots[1].Weight));
  EXPECT_TRUE(std::signbit(read.Slots[1].Weight));
}

TEST_F(RoundTrip, GivesBackAFullRegister) {
  written.Count = MaxRecords;
  for (int i = 0; i < MaxRecords; ++i) {
    const std::string name = "animal " + std::to_string(i);
    Store(written, i, i + 1, name.c_str(), name.c_str(), i, i * 1.5);
  }
  const ZooTable read = WriteAndRead();
  for (int i = 0; i < MaxRecords; ++i) {
    const ZooRecord& e = written.Slots[i];
    ExpectRecord(read.Slots[i], e.Number, e.Species, e.Nickname, e.Age, e.Weight);
  }
}

TEST_F(RoundTrip, GivesBackAnEmptyRegister) {
  written.Count = 0;
  const ZooTable read = WriteAndRead();
  for (int i = 0; i < 7; ++i) ExpectCleared(read.Slots[i]);
}

// ---------------------------------------------------------------------------
// The reader

// What the writer makes of the first two built-in animals, with `line_end`.
std::string TwoRecordFile(const std::string& line_end, bool final_line_end = true) {
  std::string file = "2" + line_end + "1" + line_end + kCat + line_end + kSima + line_end + "5" +
                     line_end + "4.200000" + line_end + "2" + line_end + kHippo + line_end + kBim +
                     line_end + "8" + line_end + "956.000000";
  if (final_line_end) file += line_end;
  return file;
}

class Reader : public ::testing::Test {
 protected:
  // The register before every load: the built-in animals, with slot 7 (a
  // free slot) holding an earlier record, showing record 4 while editing.
  static ZooTable Before() {
    ZooTable before;
    before.LoadInitialRecords();
    Store(before, 7, 99, "old", "older", 9, 9.5);
    before.Current = 4;
    before.EntryMode = Editing;
    return before;
  }

  // Loads `bytes` into the register as Before() gives it, so that each case
  // of a test starts from the same register, and returns what the load said.
  DataFileResult Read(std::string_view bytes) {
    table = Before();
    const DataFileResult result = ParseDataFile(table, bytes);
    EXPECT_EQ(table.Current, 4);
    EXPECT_EQ(table.EntryMode, Editing);
    return result;
  }

  void ExpectTwoRecords() {
    ExpectRecord(table.Slots[0], 1, kCat, kSima, 5, 4.2);
    ExpectRecord(table.Slots[1], 2, kHippo, kBim, 8, 956.0);
  }

  // Slots 2..6 were in use before the load, slot 7 was not.
  void ExpectRestClearedAndFreeSlotKept(int first_cleared = 2) {
    for (int i = first_cleared; i < 7; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      ExpectCleared(table.Slots[i]);
    }
    ExpectRecord(table.Slots[7], 99, "old", "older", 9, 9.5);
  }

  ZooTable table = Before();
};

TEST_F(Reader, ReadsEveryLineEndAlike) {
  const std::vector<std::string> files = {
      TwoRecordFile("\r\n"),
      TwoRecordFile("\n"),
      TwoRecordFile("\r\n", false),
      TwoRecordFile("\n", false),
      TwoRecordFile("\r\r\n"),
      TwoRecordFile("\n") + "\r",
      TwoRecordFile("\r\n") +
          "\x1A"
          "garbage\r\n7\r\n",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(::testing::PrintToString(file));
    Read(file);
    EXPECT_EQ(table.Count, 2);
    ExpectTwoRecords();
    ExpectRestClearedAndFreeSlotKept();
  }
}

TEST_F(Reader, DropsCarriageReturnsInsideLines) {
  Read("1\r\n1\r\n\xCA\xEE\r\xF8\xEA\xE0\r\n\r\xD1\xE8\xEC\xE0\r\n5\r\n4.2\r\r\n");
  EXPECT_EQ(table.Count, 1);
  ExpectRecord(table.Slots[0], 1, kCat, kSima, 5, 4.2);
}

TEST_F(Reader, StopsAtTheEndOfDataMark) {
  Read("2\r\n1\r\n\xCA\xEE\xF8\x1A\xEA\xE0\r\n\xD1\xE8\xEC\xE0\r\n5\r\n4.2\r\n");
  EXPECT_EQ(table.Count, 2);
  ExpectRecord(table.Slots[0], 1, "\xCA\xEE\xF8", "", 0, 0.0);
  ExpectRestClearedAndFreeSlotKept(1);
}

// A file that does not start with a number holds no register: taking it
// would leave the records blank and the count as it was. The register is
// left exactly as it was and the result says why.
TEST_F(Reader, LeavesTheRegisterAloneForAFileWithoutARegister) {
  const std::string cases[] = {
      "",
      "\r\n",
      "\x1A",
      "\r",
      std::string(4096, '\0'),
      std::string(100000, 'x'),
      "seven\r\n" + TwoRecordFile("\r\n").substr(3),
      "\r\n" + TwoRecordFile("\r\n"),
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\xD0\x9A\r\n",
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(::testing::PrintToString(file.substr(0, 40)));
    const ZooTable before = Before();
    const DataFileResult result = Read(file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error_number, kNoRegisterError);
    ExpectSameTable(table, before);
  }
}

TEST_F(Reader, TakesCountFromTheFirstLineWhateverFollows) {
  // More records announced than follow: the rest of the register is cleared
  // where it was in use and kept where it was free.
  std::string file = TwoRecordFile("\r\n");
  file[0] = '9';
  Read(file);
  EXPECT_EQ(table.Count, 9);
  ExpectTwoRecords();
  ExpectRestClearedAndFreeSlotKept();

  // Fewer announced than follow: the later records fill the slots behind the
  // register without belonging to it.
  file[0] = '1';
  Read(file);
  EXPECT_EQ(table.Count, 1);
  ExpectTwoRecords();
}

TEST_F(Reader, KeepsCountWithinTheTable) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"50", 50},
      {"51", 50},
      {"-1", 0},
      {"2147483647", 50},
      {"99999999999999999999", 50},
      {"-99999999999999999999", 0},
      {"  +3 apples", 3},
      {"\t-0", 0},
      {"4.9", 4},
      {"- 4", 7},
      {"+", 7},
      {"0x10", 0},
  };
  for (const auto& [first_line, count] : cases) {
    SCOPED_TRACE(first_line);
    Read(first_line + "\r\n");
    EXPECT_EQ(table.Count, count);
  }
}

TEST_F(Reader, ReadsNumberLinesByTheirLeadingNumber) {
  struct Case {
    const char* line;
    std::int32_t value;  // 0: the cleared value, nothing stored
  };
  const Case cases[] = {
      {"12", 12},
      {"  -12 kg", -12},
      {"+7", 7},
      {"7.9", 7},
      {"1e3", 1},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"\xCA", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 2147483647},
      {"-2147483649", -2147483647 - 1},
      {"000000000000000000000000000042", 42},
      {"99999999999999999999999", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Read(std::string("1\n") + c.line + "\nspecies\nnick\n" + c.line + "\n1.5\n");
    ExpectRecord(table.Slots[0], c.value, "species", "nick", c.value, 1.5);
  }
}

TEST_F(Reader, ReadsWeightLinesByTheirLeadingNumber) {
  const std::pair<const char*, double> cases[] = {
      {"4.200000", 4.2}, {" -3.25", -3.25}, {"5.", 5.0},     {".5", 0.5},   {"1e3", 1000.0},
      {"4,2", 4.0},      {"+INF", kInf},    {"-INF", -kInf}, {"INF", 0.0},  {"abc", 0.0},
      {"", 0.0},         {"1e400", kInf},   {"1e-400", 0.0}, {"0x1A", 0.0},
  };
  for (const auto& [line, weight] : cases) {
    SCOPED_TRACE(line);
    Read(std::string("1\n1\ns\nn\n1\n") + line + "\n");
    ExpectRecord(table.Slots[0], 1, "s", "n", 1, weight);
  }
}

// A field without a value keeps what it held; the next line is still the
// next field, so the records behind it are not taken out of step.
TEST_F(Reader, KeepsTheFollowingFieldsInStepAfterABadLine) {
  Read(std::string("2\r\nfirst\r\n\r\n\r\nold\r\nheavy\r\n2\r\n") + kHippo + "\r\n" + kBim +
       "\r\n8\r\n956\r\n");
  ExpectRecord(table.Slots[0], 0, "", "", 0, 0.0);
  ExpectRecord(table.Slots[1], 2, kHippo, kBim, 8, 956.0);
}

TEST_F(Reader, CutsLongTextsToTheirFields) {
  const std::string long_text(100000, 'w');
  Read("1\n1\n" + long_text + "\n" + long_text + "\n2\n3\n");
  ExpectRecord(table.Slots[0], 1, std::string(kSpeciesSize - 1, 'w').c_str(),
               std::string(kNicknameSize - 1, 'w').c_str(), 2, 3.0);
}

TEST_F(Reader, EndsATextAtANulByte) {
  Read(std::string("1\n1\nab\0cd\nn\n2\n3\n", 16));
  ExpectRecord(table.Slots[0], 1, "ab", "n", 2, 3.0);
}

TEST_F(Reader, ReadsAtMostFiftyRecords) {
  std::string file = "3000\r\n";
  for (int i = 0; i < 3000; ++i) {
    file += std::to_string(i + 1) + "\r\nspecies " + std::to_string(i) + "\r\nnick\r\n" +
            std::to_string(i) + "\r\n1.5\r\n";
  }
  Read(file);
  EXPECT_EQ(table.Count, MaxRecords);
  for (int i = 0; i < MaxRecords; ++i) {
    ExpectRecord(table.Slots[i], i + 1, ("species " + std::to_string(i)).c_str(), "nick", i, 1.5);
  }
}

TEST_F(Reader, SurvivesOneHugeLine) {
  // What each file leaves: the records in use cleared, then Count and slot
  // 0 as read; slot 7, free before the load, keeps its earlier record.
  struct HugeLine {
    std::string file;
    std::int32_t count;
    ZooRecord first;
  };
  const HugeLine files[] = {
      // A count far beyond 32 bits is the largest one, which holds 50.
      {std::string(4 << 20, '7'), MaxRecords, {}},
      {"1\n" + std::string(4 << 20, '9') + "\n", 1, {2147483647, "", "", 0, 0.0}},
      {"1\n1\ns\nn\n1\n" + std::string(4 << 20, ' ') + "2.5\n", 1, {1, "s", "n", 1, 2.5}},
      {"1\n1\ns\nn\n1\n" + std::string(4 << 20, '0') + "2.5\n", 1, {1, "s", "n", 1, 2.5}},
      // No number in the first line: no register, nothing changes.
      {std::string(4 << 20, '\xFF'), -1, {}},
  };
  for (const HugeLine& c : files) {
    SCOPED_TRACE(::testing::PrintToString(c.file.substr(0, 12)) + "... of " +
                 std::to_string(c.file.size()) + " bytes");
    ZooTable expected = Before();
    if (c.count >= 0) {
      expected.ResetRecords();
      expected.Count = c.count;
      expected.Slots[0] = c.first;
    }
    Read(c.file);
    ExpectSameTable(table, expected);
  }
}

TEST_F(Reader, SurvivesBinaryBytes) {
  // Byte i is (37 i + 11) mod 256. The first line end would be byte 83, but
  // byte 35 is 0x1A, which ends the data: one line, 0x0B (white space),
  // "0", then "U", so Count is 0 and no record is read.
  std::string file;
  for (int i = 0; i < 4096; ++i) file += static_cast<char>((i * 37 + 11) & 0xFF);
  ZooTable expected = table;
  expected.ResetRecords();
  expected.Count = 0;
  Read(file);
  ExpectSameTable(table, expected);
}

// ---------------------------------------------------------------------------
// Files saved as UTF-8

// "Кошка", "Сима", "Бигимот", "Бим" as a text editor saves them in UTF-8.
const char* const kCatUtf8 = "\xD0\x9A\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0";
const char* const kSimaUtf8 = "\xD0\xA1\xD0\xB8\xD0\xBC\xD0\xB0";

std::string OneRecordFile(const std::string& species, const std::string& nickname) {
  return "1\r\n1\r\n" + species + "\r\n" + nickname + "\r\n5\r\n4.2\r\n";
}

TEST_F(Reader, TakesUtf8FilesForTheSameLetters) {
  struct Case {
    const char* what;
    std::string file;
    std::string species;  // as the register holds it, in Windows-1251
    std::string nickname;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"UTF-8", OneRecordFile(kCatUtf8, kSimaUtf8), kCat, kSima},
      {"UTF-8 with a byte order mark", bom + OneRecordFile(kCatUtf8, kSimaUtf8), kCat, kSima},
      {"a byte order mark before ASCII", bom + OneRecordFile("cat", "sima"), "cat", "sima"},
      {"Yo, numero, quotes and dashes",
       OneRecordFile("\xD0\x81\xD0\xB6 \xD1\x91\xD0\xB6",
                     "\xE2\x84\x96 \xC2\xAB\xD0\xB0\xC2\xBB \xE2\x80\x93 \xE2\x80\x94"),
       "\xA8\xE6 \xB8\xE6", "\xB9 \xAB\xE0\xBB \x96 \x97"},
      {"UTF-8 before the end-of-data mark, anything after it",
       OneRecordFile(kCatUtf8, kSimaUtf8) + "\x1A\xFF\xCA", kCat, kSima},
      // The price of the rule: a Windows-1251 "Р" right before "ё" is the
      // UTF-8 of "и"; a file whose only letters are such pairs is taken.
      {"Windows-1251 letter pairs that form UTF-8", OneRecordFile("\xD0\xB8", "cat"), "\xE8",
       "cat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read(c.file);
    EXPECT_EQ(table.Count, 1);
    ExpectRecord(table.Slots[0], 1, c.species.c_str(), c.nickname.c_str(), 5, 4.2);
  }
}

TEST_F(Reader, ReadsEveryOtherFileByteForByte) {
  const std::string cases[] = {
      OneRecordFile(kCat, kSima),                   // Windows-1251
      OneRecordFile("\xA8\xE6", "\xB8\xE6"),        // "Ёж", "ёж" in Windows-1251
      OneRecordFile(kCatUtf8, "\xF4\x90\x80\x80"),  // beyond U+10FFFF: under 3/4 UTF-8
      "\xEF\xBB\xBF" + OneRecordFile(kCat, kSima),  // a mark before Windows-1251
      // Russian words whose capital and "ё" (or a sign) form UTF-8: at most
      // two thirds of their bytes do.
      OneRecordFile("Dog", "\xCF\xB8\xF1"),                       // "Пёс"
      OneRecordFile("\xC2\xD1\xA8", "cat"),                       // "ВСЁ"
      OneRecordFile("\xAB\xDF\xBB", "\xCB\xB8\xE2\xE0"),          // "«Я»", "Лёва"
      OneRecordFile("\xD1\xB8\xEC\xE0", "\xD4\xB8\xE4\xEE\xF0"),  // "Сёма", "Фёдор"
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(::testing::PrintToString(file));
    Read(file);
    const std::size_t species = file.find("\r\n1\r\n") + 5;
    const std::size_t nickname = file.find("\r\n", species) + 2;
    const std::size_t end = file.find("\r\n", nickname);
    EXPECT_EQ(table.Slots[0].Species, file.substr(species, nickname - 2 - species));
    EXPECT_EQ(table.Slots[0].Nickname, file.substr(nickname, end - nickname));
  }
}

// A UTF-8 file with characters Windows-1251 lacks is still read as UTF-8:
// those characters become "?" and the result names each once.
TEST_F(Reader, ReadsUtf8FilesWithMissingCharactersAsQuestionMarks) {
  struct Case {
    const char* what;
    std::string file;
    std::string species;
    std::string nickname;
    std::vector<std::string> missing;
  };
  const Case cases[] = {
      {"a letter 1251 lacks", OneRecordFile(kCatUtf8, "\xE4\xB8\xAD"), kCat, "?", {"\xE4\xB8\xAD"}},
      {"no near letter", OneRecordFile(kCatUtf8, "\xC4\x81"), kCat, "?", {"\xC4\x81"}},
      {"only letters 1251 lacks",
       OneRecordFile("\xE5\xA4\xA7\xE7\x86\x8A\xE7\x8C\xAB", "Caf\xC3\xA9"),
       "???",
       "Caf?",
       {"\xE5\xA4\xA7", "\xE7\x86\x8A", "\xE7\x8C\xAB", "\xC3\xA9"}},
      {"each named once", OneRecordFile("\xC3\xA9\xC3\xA9", "\xC3\xA9"), "??", "?", {"\xC3\xA9"}},
      {"a mark before it",
       "\xEF\xBB\xBF" + OneRecordFile("\xF0\x9F\x90\x88", kSimaUtf8),
       "?",
       kSima,
       {"\xF0\x9F\x90\x88"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DataFileResult result = Read(c.file);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.missing, c.missing);
    ExpectRecord(table.Slots[0], 1, c.species.c_str(), c.nickname.c_str(), 5, 4.2);
  }
}

// A UTF-8 file with a few bytes that are no UTF-8 (a letter pasted from a
// Windows-1251 file, a file cut inside a letter) is still read as UTF-8:
// each such byte becomes "?", and the result counts them with their lines.
TEST_F(Reader, ReadsMostlyUtf8FilesWithEachStrayByteAsAQuestionMark) {
  struct Case {
    const char* what;
    std::string file;
    std::string species;
    std::string nickname;
    std::size_t invalid;
    std::vector<std::int32_t> lines;
  };
  const Case cases[] = {
      {"a Windows-1251 sign after a letter",
       OneRecordFile(kCatUtf8, std::string(kSimaUtf8) + "\xB9"),
       kCat,
       std::string(kSima) + "?",
       1,
       {4}},
      {"an overlong sequence", OneRecordFile(kCatUtf8, "\xC0\xAF"), kCat, "??", 2, {4}},
      {"a surrogate", OneRecordFile(kCatUtf8, "\xED\xA0\x80"), kCat, "???", 3, {4}},
      {"a sequence cut short", OneRecordFile(kCatUtf8, "\xD0"), kCat, "?", 1, {4}},
      {"a Windows-1251 letter in each text",
       OneRecordFile(std::string(kCatUtf8) + "\xE0", "\xC0" + std::string(kSimaUtf8)),
       std::string(kCat) + "?",
       "?" + std::string(kSima),
       2,
       {3, 4}},
      {"a mark, then a stray byte",
       "\xEF\xBB\xBF" + OneRecordFile(kCatUtf8, "\xFF"),
       kCat,
       "?",
       1,
       {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ReadsAsUtf8(c.file));
    const DataFileResult result = Read(c.file);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.encoding, FileEncoding::kUtf8);
    EXPECT_EQ(result.invalid, c.invalid);
    EXPECT_EQ(result.invalid_lines, c.lines);
    EXPECT_TRUE(result.missing.empty());
    EXPECT_FALSE(result.damage.Any());
    ExpectRecord(table.Slots[0], 1, c.species.c_str(), c.nickname.c_str(), 5, 4.2);
  }
  // A file cut inside its last letter: the part is one stray byte.
  const DataFileResult cut = Read("1\n1\n" + std::string(kCatUtf8) + "\n\xD0\xA1\xD0");
  EXPECT_EQ(cut.invalid, 1u);
  EXPECT_EQ(cut.invalid_lines, std::vector<std::int32_t>{4});
  EXPECT_STREQ(table.Slots[0].Nickname, "\xD1?");
}

// A file Windows Notepad saved as "Unicode": UTF-16 after a byte order mark,
// in either byte order.
std::string Utf16(const std::u16string& text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

TEST_F(Reader, ReadsUtf16FilesInEitherByteOrder) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string tail;  // raw bytes after the text
    std::string species;
    std::string nickname;
    std::vector<std::string> missing;
    std::size_t invalid;
  };
  // "К" is 1A 04 in little-endian UTF-16: no end-of-data mark.
  const Case cases[] = {
      {"letters", u"1\r\n1\r\nКошка\r\nСима\r\n5\r\n4.200000\r\n", "", kCat, kSima, {}, 0},
      {"a letter 1251 lacks and a pair of surrogates",
       u"1\n1\nКот 大\n🐈\n5\n4.2\n",
       "",
       "\xCA\xEE\xF2 ?",
       "?",
       {"\xE5\xA4\xA7", "\xF0\x9F\x90\x88"},
       0},
      {"surrogates without partners",
       u"1\n1\nК\xD800от\n\xDC00\n5\n4.2\n",
       "",
       "\xCA?\xEE\xF2",
       "?",
       {},
       2},
      {"the end-of-data mark",
       u"1\n1\nКошка\nСима\n5\n4.2\n\x1A"
       u"7\n",
       "",
       kCat,
       kSima,
       {},
       0},
  };
  for (const bool big_endian : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (big_endian ? ", big-endian" : ", little-endian"));
      const DataFileResult result = Read(Utf16(c.text, big_endian) + c.tail);
      ASSERT_TRUE(result.ok) << FailureReason(result.error_number);
      EXPECT_EQ(result.encoding, FileEncoding::kUtf16);
      EXPECT_EQ(table.Count, 1);
      ExpectRecord(table.Slots[0], 1, c.species.c_str(), c.nickname.c_str(), 5, 4.2);
      EXPECT_EQ(result.missing, c.missing);
      EXPECT_EQ(result.invalid, c.invalid);
      EXPECT_FALSE(result.damage.Any());
    }
    // An odd byte at the end is no character.
    const DataFileResult odd = Read(Utf16(u"1\n1\nКот\nx", big_endian) + "\x04");
    EXPECT_EQ(odd.invalid, 1u);
    EXPECT_EQ(odd.invalid_lines, std::vector<std::int32_t>{4});
    EXPECT_STREQ(table.Slots[0].Nickname, "x?");
  }
}

// UTF-16 is read straight into Windows-1251, UTF-8 through the same rules:
// the same text saved either way gives the same register, the same missing
// characters and the same damage, whatever the lines hold and wherever the
// text ends (a line end or none, blank lines, lines after the table's last
// slot, which name nothing, a weight whose last "decimals" are letters).
TEST_F(Reader, ReadsUtf16AsTheSameTextInUtf8) {
  auto utf8_of = [](const std::u16string& text) {
    std::string out = "\xEF\xBB\xBF";  // marked, so taken for UTF-8 whatever it holds
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      } else if (c < 0x10000) {
        out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
      } else {
        out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
      }
    }
    return out;
  };
  std::u16string full = u"51\r\n";
  for (int k = 0; k < MaxRecords + 1; ++k) full += u"7\r\n大熊猫 🐼\r\nБао é\r\n3\r\n1.500000\r\n";
  const std::u16string texts[] = {
      u"1\n1\nКошка\nСима\n5\n4.200000\n",
      u"1\n1\nКошка\nСима\n5\n4.200000",
      u"1\n1\nКошка\nСима\n5\n4.20000",
      u"1\n1\nКошка\nСима\n5\n4.2000Ж",    // six bytes of UTF-8 after the point
      u"1\n1\nКошка\nСима\n5\n4.20000大",  // seven
      u"1\n1\nКошка\nСима\n5\n4.200\U0001F40C",
      u"1\n1\nКошка\nСима\n5\n4.2\r",
      u"1\r\n1\r\nКот 大\r\n猫\r\n5\r\n4.2\r\n\r\n  \r\n\t",
      u"1\n1\nКот\nСима\n5\n4.200000\n猫 и ёж\n",
      u"2\n1\nКот\n\U0001F408\n5\n4.2\n2\n\x1A大\n",
      u"\r\r\n1\n",
      u"x大\n1\n",
      full,
      full + u"\u0430\u0431 ",
  };
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(utf8_of(text)));
    const DataFileResult utf8 = Read(utf8_of(text));
    const ZooTable from_utf8 = table;
    for (const bool big_endian : {false, true}) {
      const DataFileResult utf16 = Read(Utf16(text, big_endian));
      EXPECT_EQ(utf16.ok, utf8.ok);
      EXPECT_EQ(utf16.missing, utf8.missing);
      EXPECT_EQ(utf16.invalid, 0u);
      EXPECT_EQ(LoadNotice(utf16), LoadNotice(utf8));  // the damage, said in words
      EXPECT_EQ(utf16.damage.cut_record, utf8.damage.cut_record);
      EXPECT_EQ(utf16.damage.extra_from, utf8.damage.extra_from);
      EXPECT_EQ(FormatDataFile(table), FormatDataFile(from_utf8));
    }
  }
}

// Registers of Russian words as the writer makes them are never valid
// UTF-8, so they read back as written.
TEST(Utf8Rule, NeverTakesARegisterOfRussianWordsForUtf8) {
  std::mt19937 random(20240611);
  // А..я, Ё and ё; marks stand alone or around words.
  std::vector<std::string> letters;
  for (int c = 0xC0; c <= 0xFF; ++c) letters.emplace_back(1, static_cast<char>(c));
  letters.insert(letters.end(), 6, "\xA8");  // Ё and ё as often as the commonest letters
  letters.insert(letters.end(), 6, "\xB8");
  const std::vector<std::string> marks = {"\xB9", "\x96", "\x97", "-", "1", ","};
  auto pick = [&random](const auto& list) { return list[random() % list.size()]; };
  auto word = [&] {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 9);  // one-letter words too
    for (int i = 0; i < length; ++i) text += pick(letters);
    switch (random() % 6) {
      case 0:
        return "\xAB" + text + "\xBB";  // «word»
      case 1:
        return pick(marks) + text;
      case 2:
        return text + pick(marks);
      default:
        return text;
    }
  };
  auto phrase = [&] {
    std::string text = word();
    while (random() % 3 == 0) {
      text += ' ';
      if (random() % 2 == 0) text.append(pick(marks)).append(1, ' ');
      text += word();
    }
    return text.substr(0, kNicknameSize - 1);
  };
  for (int round = 0; round < 3000; ++round) {
    ZooTable written;
    written.Count = 1 + static_cast<int>(random() % MaxRecords);
    for (int k = 0; k < written.Count; ++k) {
      Store(written, k, k + 1, phrase().c_str(), phrase().c_str(), k, 1.5);
    }
    const std::string file = FormatDataFile(written);
    ASSERT_FALSE(ReadsAsUtf8(file)) << file;
    ZooTable read;
    ParseDataFile(read, file);
    for (int k = 0; k < written.Count; ++k) {
      ASSERT_STREQ(read.Slots[k].Species, written.Slots[k].Species);
      ASSERT_STREQ(read.Slots[k].Nickname, written.Slots[k].Nickname);
    }
  }
  ZooTable built_in;
  built_in.LoadInitialRecords();
  EXPECT_FALSE(ReadsAsUtf8(FormatDataFile(built_in)));
}

// ---------------------------------------------------------------------------
// Telling a damaged file

void ExpectDamage(const FileDamage& actual, const FileDamage& expected) {
  EXPECT_EQ(actual.announced, expected.announced);
  EXPECT_EQ(actual.records, expected.records);
  EXPECT_EQ(actual.cut_record, expected.cut_record);
  EXPECT_EQ(actual.cut_line, expected.cut_line);
  EXPECT_EQ(actual.extra_from, expected.extra_from);
  EXPECT_EQ(actual.no_number, expected.no_number);
  EXPECT_EQ(actual.more_than_number, expected.more_than_number);
  EXPECT_EQ(actual.out_of_range, expected.out_of_range);
  EXPECT_EQ(actual.too_long, expected.too_long);
  EXPECT_EQ(actual.nul_byte, expected.nul_byte);
  EXPECT_EQ(actual.rounded, expected.rounded);
}

// A record of the file, its five lines each ending in CR LF.
std::string RecordLines(const std::string& number, const std::string& age,
                        const std::string& weight) {
  return number + "\r\n" + kCat + "\r\n" + kSima + "\r\n" + age + "\r\n" + weight + "\r\n";
}

// The load reads every file as before; the result says what tells that the
// file was no whole register.
TEST_F(Reader, TellsWhatMakesAFileNoWholeRegister) {
  const std::string two = TwoRecordFile("\r\n");
  const std::string whole = RecordLines("1", "5", "4.200000");
  std::string sixty = "60\r\n";
  for (int i = 0; i < 60; ++i) sixty += whole;
  struct Case {
    const char* what;
    std::string file;
    FileDamage damage;
  };
  const Case cases[] = {
      {"whole", two, {.announced = 2, .records = 2}},
      {"whole, LF and no last line end",
       TwoRecordFile("\n", false),
       {.announced = 2, .records = 2}},
      {"whole, blank lines after it", two + "\r\n \t\r\n\r\n", {.announced = 2, .records = 2}},
      {"whole, end-of-data mark after it",
       two + "\x1A"
             "garbage",
       {.announced = 2, .records = 2}},
      {"a hand-written weight with its line end",
       "1\r\n" + RecordLines("1", "5", "12"),
       {.announced = 1, .records = 1}},
      {"a whole last weight without its line end",
       "1\r\n" + RecordLines("1", "5", "4.200000\r"),
       {.announced = 1, .records = 1}},
      {"cut short: four records announced, two follow",
       "4" + two.substr(1),
       {.announced = 4, .records = 2}},
      {"no record at all", "3\r\n", {.announced = 3, .records = 0}},
      {"weight cut from 12.500000 to 12",
       "1\r\n1\r\ns\r\nn\r\n5\r\n12",
       {.announced = 1, .records = 1, .cut_record = 1, .cut_line = 6}},
      {"a record cut off after its species",
       two.substr(0, two.find(kHippo) + 9),
       {.announced = 2, .records = 1, .cut_record = 2, .cut_line = 8}},
      {"a record cut off by the end-of-data mark",
       "1\r\n1\r\n" + std::string(kCat) + "\x1A\r\n" + kSima + "\r\n5\r\n4.2\r\n",
       {.announced = 1, .records = 0, .cut_record = 1, .cut_line = 3}},
      {"12 years where the age belongs",
       "1\r\n" + RecordLines("1", "12 \xEB\xE5\xF2", "4.200000"),
       {.announced = 1, .records = 1, .more_than_number = {5}}},
      {"a word where the weight belongs",
       "1\r\n" + RecordLines("1", "5", "heavy"),
       {.announced = 1, .records = 1, .no_number = {6}}},
      {"a decimal comma",
       "1\r\n" + RecordLines("1", "5", "4,200000"),
       {.announced = 1, .records = 1, .more_than_number = {6}}},
      {"an empty number line and a fraction for an age",
       "2\r\n" + RecordLines("", "7.5", "1.000000") + RecordLines("2", "5", "1.000000"),
       {.announced = 2, .records = 2, .no_number = {2}, .more_than_number = {5}}},
      {"numbers beyond 32 bits",
       "1\r\n" + RecordLines("2147483648", "-2147483649", "1.000000"),
       {.announced = 1, .records = 1, .out_of_range = {2, 5}}},
      {"the extremes of 32 bits",
       "1\r\n" + RecordLines("-2147483648", "2147483647", "1.000000"),
       {.announced = 1, .records = 1}},
      {"more than a count",
       "1 record\r\n" + whole,
       {.announced = 1, .records = 1, .more_than_number = {1}}},
      {"a negative count", "-1\r\n", {.announced = -1, .records = 0, .out_of_range = {1}}},
      {"records beyond the count",
       "1" + two.substr(1),
       {.announced = 1, .records = 2, .extra_from = 7}},
      {"more records than the register holds",
       sixty,
       {.announced = 60, .records = 60, .extra_from = 252}},
      // Only the register's own lines are looked at.
      {"a damaged record beyond the count",
       "1\r\n" + whole + RecordLines("x", "5", "1"),
       {.announced = 1, .records = 2, .extra_from = 7}},
      {"a record cut off beyond the count",
       "1\r\n" + whole + "2\r\n" + kCat + "\r\n",
       {.announced = 1, .records = 1, .extra_from = 7}},
      {"a last weight cut off beyond the count",
       "1\r\n" + whole + RecordLines("2", "5", "4.2").substr(0, 21),
       {.announced = 1, .records = 2, .extra_from = 7}},
      {"a text cut beyond the count",
       "1\r\n" + whole + "2\r\n" + std::string(kSpeciesSize, 'w') + "\r\n",
       {.announced = 1, .records = 1, .extra_from = 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZooTable expected = Before();
    ParseDataFile(expected, c.file);
    const DataFileResult result = Read(c.file);
    ASSERT_TRUE(result.ok);
    ExpectDamage(result.damage, c.damage);
    ExpectSameTable(table, expected);
  }
}

// A text or a weight that the register cannot hold as the file gives it is
// named with its line: the next save would write something else there.
TEST_F(Reader, TellsTextsAndWeightsThatWereNotKeptAsWritten) {
  const std::string full_species(kSpeciesSize - 1, 'w');
  const std::string full_nickname(kNicknameSize - 1, 'n');
  struct Case {
    const char* what;
    std::string species, nickname, weight;
    FileDamage damage;
  };
  const Case cases[] = {
      {"texts that fill their fields", full_species, full_nickname, "4.200000", {}},
      {"a species a byte too long", full_species + "w", kSima, "4.200000", {.too_long = {3}}},
      {"a nickname a byte too long", kCat, full_nickname + "n", "4.200000", {.too_long = {4}}},
      {"a NUL byte in a species", std::string("a\0b", 3), kSima, "4.200000", {.nul_byte = {3}}},
      {"a NUL byte ending a nickname", kCat, std::string("a\0", 2), "4.200000", {.nul_byte = {4}}},
      {"a weight beyond a double", kCat, kSima, "1e400", {.out_of_range = {6}}},
      {"a negative weight beyond a double", kCat, kSima, "-1e400", {.out_of_range = {6}}},
      {"seven decimals", kCat, kSima, "4.1234567", {.rounded = {6}}},
      {"a weight below the sixth decimal", kCat, kSima, "1e-7", {.rounded = {6}}},
      {"a weight too small for a double", kCat, kSima, "1e-400", {.rounded = {6}}},
      {"seven decimals, the last a zero", kCat, kSima, "4.2000000", {}},
      {"fewer decimals", kCat, kSima, "4.2", {}},
      {"an exponent that comes back whole", kCat, kSima, "1.5e3", {}},
      {"zero written long", kCat, kSima, "0e400", {}},
      {"infinity as the writer writes it", kCat, kSima, "-INF", {}},
      {"not a number as the writer writes it", kCat, kSima, "+NAN", {}},
      {"a large weight as the writer writes it",
       kCat,
       kSima,
       "17976931348623157080" + std::string(289, '0') + ".000000",
       {}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file =
        "1\r\n1\r\n" + c.species + "\r\n" + c.nickname + "\r\n5\r\n" + c.weight + "\r\n";
    c.damage.announced = 1;
    c.damage.records = 1;
    const DataFileResult result = Read(file);
    ASSERT_TRUE(result.ok);
    ExpectDamage(result.damage, c.damage);
    EXPECT_EQ(result.damage.Any(), !c.damage.too_long.empty() || !c.damage.nul_byte.empty() ||
                                       !c.damage.out_of_range.empty() || !c.damage.rounded.empty());
  }
}

// Whatever register the program writes reads back with nothing to tell.
TEST(DamageCheck, FindsNothingInWhatTheWriterWrites) {
  std::vector<ZooTable> registers(5);
  registers[0].LoadInitialRecords();
  registers[1].Count = 0;
  registers[2].Count = 8;
  const double weights[] = {kInf, -kInf, kNan, -kNan, 1e300, -0.0, 1e-9, 12.5};
  for (int k = 0; k < 8; ++k) {
    Store(registers[2], k, -k, k % 2 ? kPolarBear : "", k % 3 ? " " : "12 apples", 2147483647,
          weights[k]);
  }
  registers[3].Count = MaxRecords;
  for (int k = 0; k < MaxRecords; ++k) {
    Store(registers[3], k, k, "a b", "", -2147483647 - 1, -std::numeric_limits<double>::max());
  }
  registers[4].Count = 1;
  Store(registers[4], 0, 1, "", "", 0, 0.0);
  for (std::size_t i = 0; i < registers.size(); ++i) {
    SCOPED_TRACE(i);
    ZooTable read;
    const DataFileResult result = ParseDataFile(read, FormatDataFile(registers[i]));
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(result.damage.Any());
    EXPECT_EQ(result.invalid, 0u);
    EXPECT_EQ(LoadNotice(result), "");
  }
}

// One notice after a load says all there is to say, each part a paragraph.
TEST(LoadNotice, SaysWhatWasWrongWithTheFile) {
  const std::string damaged = "Файл \"dannie.txt\" повреждён: ";
  const std::string check =
      ". Записи загружены в том виде, в каком их удалось прочитать; проверьте их, прежде чем "
      "сохранять.";
  std::string many_bad_ages = "7\r\n";
  for (int k = 0; k < 7; ++k) many_bad_ages += RecordLines("1", "old", "1.000000");
  struct Case {
    const char* what;
    std::string file;
    std::string notice;
  };
  const Case cases[] = {
      {"a whole file", TwoRecordFile("\r\n"), ""},
      {"cut short", "4" + TwoRecordFile("\r\n").substr(1),
       damaged + "в первой строке число записей 4, а в файле их только 2" + check},
      {"no record", "3\r\n",
       damaged + "в первой строке число записей 3, а записей в файле нет" + check},
      {"cut inside the last weight", "2" + TwoRecordFile("\r\n").substr(1, 57),
       damaged + "файл обрывается на строке 11, в записи 2" + check},
      {"bad number lines",
       "2\r\n" + RecordLines("x", "12 \xEB\xE5\xF2", "4,2") + RecordLines("9999999999", "", "1"),
       damaged +
           "нет числа в строках 2, 10; после числа лишний текст в строках 5, 6; число вне "
           "допустимых пределов в строке 7" +
           check},
      {"at most five lines named", many_bad_ages,
       damaged + "нет числа в строках 5, 10, 15, 20, 25 и ещё 2" + check},
      {"more lines than the count", "1" + TwoRecordFile("\r\n").substr(1),
       damaged +
           "после строки 6 есть ещё строки, они не загружены: в первой строке число записей 1" +
           check},
      {"a count beyond the register", "51\r\n1\r\n",
       damaged +
           "в первой строке число записей 51, а записей в файле нет; файл обрывается на "
           "строке 2, в записи 1" +
           check},
      {"more records than the register holds",
       [] {
         std::string file = "51\r\n";
         for (int k = 0; k < 51; ++k) file += RecordLines("1", "5", "1.000000");
         return file;
       }(),
       damaged +
           "в первой строке число записей 51, а реестр вмещает не больше 50: загружены первые 50" +
           check},
      {"texts and weights not kept as written",
       "2\r\n1\r\n" + std::string(kSpeciesSize, 'w') + "\r\n" + std::string("a\0b", 3) +
           "\r\n5\r\n1e400\r\n2\r\nb\r\nc\r\n5\r\n4.1234567\r\n",
       damaged +
           "число вне допустимых пределов в строке 6; текст длиннее поля, он обрезан в строке 3; "
           "текст обрезан на нулевом байте в строке 4; вес округлён до шести знаков после точки "
           "в строке 11" +
           check},
      {"a stray byte in UTF-8", OneRecordFile(kCatUtf8, std::string(kSimaUtf8) + "\xB9"),
       "В файле \"dannie.txt\" 1 байт не читается как текст UTF-8 (строка 4). В записях он "
       "заменён знаком «?»."},
      {"two stray bytes on one line", OneRecordFile(kCatUtf8, std::string(kSimaUtf8) + "\xB9\xB9"),
       "В файле \"dannie.txt\" 2 байта не читаются как текст UTF-8 (строка 4). В записях они "
       "заменены знаком «?»."},
      {"stray bytes on two lines",
       OneRecordFile(std::string(kCatUtf8) + "\xE0\xE0", std::string(kSimaUtf8) + "\xB9"),
       "В файле \"dannie.txt\" 3 байта не читаются как текст UTF-8 (строки 3, 4). В записях они "
       "заменены знаком «?»."},
      {"a surrogate without its partner in UTF-16", Utf16(u"1\n1\nК\xD800\nx\n5\n4.2\n", false),
       "В файле \"dannie.txt\" 1 знак не читается как текст UTF-16 (строка 3). В записях он "
       "заменён знаком «?»."},
      {"all at once", "2\n1\n" + std::string(kCatUtf8) + "\xB9\n\xE5\xA4\xA7\n5\nheavy\n",
       damaged + "в первой строке число записей 2, а в файле их только 1; нет числа в строке 6" +
           check +
           "\n\nВ файле \"dannie.txt\" 1 байт не читается как текст UTF-8 (строка 3). В записях "
           "он заменён знаком «?»."
           "\n\nВ файле \"dannie.txt\" есть знаки, которых нет в кодировке Windows-1251: «大». В "
           "записях они заменены знаком «?»."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZooTable table;
    const DataFileResult result = ParseDataFile(table, c.file);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(LoadNotice(result), c.notice);
  }
}

// Russian nouns take three forms after a number.
TEST(LoadNotice, CountsStrayBytesInGoodRussian) {
  const std::pair<std::size_t, const char*> cases[] = {
      {2, "2 байта не читаются"},  {5, "5 байтов не читаются"},  {11, "11 байтов не читаются"},
      {21, "21 байт не читается"}, {22, "22 байта не читаются"}, {112, "112 байтов не читаются"},
  };
  for (const auto& [count, words] : cases) {
    SCOPED_TRACE(words);
    DataFileResult result;
    result.encoding = FileEncoding::kUtf8;
    result.invalid = count;
    result.invalid_lines = {3};
    EXPECT_NE(LoadNotice(result).find(words), std::string::npos) << LoadNotice(result);
  }
}

// A file full of characters Windows-1251 lacks: the notice names twenty of
// them and counts the rest, so that it stays readable.
TEST(LoadNotice, NamesAtMostTwentyMissingCharacters) {
  std::vector<std::string> missing;
  std::string named;
  for (int i = 0; i < 23; ++i) {
    missing.push_back(std::string("\xC3") + static_cast<char>(0x80 + i));  // À, Á, ...
    if (i < 20) {
      named += i > 0 ? ", «" : "«";
      named += missing.back();
      named += "»";
    }
  }
  const std::string expected =
      "В файле \"dannie.txt\" есть знаки, которых нет в кодировке Windows-1251: " + named +
      " и ещё 3. В записях они заменены знаком «?».";
  EXPECT_EQ(MissingCharactersNotice(missing), expected);
  DataFileResult result;
  result.missing = missing;
  EXPECT_EQ(LoadNotice(result), expected);
}

// Every errno value a file command can return has a Russian reason; one no
// one expects gets a general text with its number, never the system's.
TEST(FailureReason, IsRussianForEveryErrorNumber) {
  for (int error = kReadOnlyFileError; error < 200; ++error) {
    SCOPED_TRACE(error);
    if (error == 0) continue;
    const std::string reason = FailureReason(error);
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason, std::strerror(error));
    EXPECT_NE(reason.find_first_of("абвгдеёжзийклмнопрстуфхцчшщъыьэюя"), std::string::npos);
  }
  EXPECT_EQ(FailureReason(ENOENT), "файл не найден");
  EXPECT_EQ(FailureReason(ENOSPC), "на диске нет места");
  EXPECT_EQ(FailureReason(kNoRegisterError), "в файле нет данных реестра");
  EXPECT_EQ(FailureReason(kFileInUseError), "файл открыт другой программой");
  EXPECT_EQ(FailureReason(kReadOnlyFileError), "файл только для чтения");
  EXPECT_EQ(FailureReason(ENOTRECOVERABLE),
            "системная ошибка № " + std::to_string(ENOTRECOVERABLE));
}

// The usual causes are named, each by its own words; a cause that lost its
// row would still get the general text and pass the test above.
TEST(FailureReason, NamesTheUsualCauses) {
  struct Case {
    int error;
    const char* reason;
  };
  const Case cases[] = {
      {ENOENT, "файл не найден"},
      {EACCES, "нет доступа"},
      {EPERM, "нет доступа"},
      {EISDIR, "это папка, а не файл"},
      {EINVAL, "это не обычный файл"},
      {ENOSPC, "на диске нет места"},
      {EROFS, "диск доступен только для чтения"},
      {EIO, "ошибка ввода-вывода"},
      {ENOMEM, "недостаточно памяти"},
      {ELOOP, "слишком много символических ссылок"},
      {ENOTDIR, "часть пути не является папкой"},
      {ENAMETOOLONG, "слишком длинное имя файла"},
      {EFBIG, "файл слишком велик"},
      {EMFILE, "открыто слишком много файлов"},
      {ENFILE, "открыто слишком много файлов"},
      {EBUSY, "файл занят другой программой"},
      {EAGAIN, "файл занят другой программой"},
      {kUntrustedLinkError, "это символическая ссылка другого пользователя в общей папке"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("error " + std::to_string(c.error));
    EXPECT_EQ(FailureReason(c.error), c.reason);
  }
}

// Every cause a load or a save can meet, on Linux or on Windows, has words
// of its own; a number is for what no file command should ever meet.
TEST(FailureReason, NamesEveryCauseALoadOrSaveMeets) {
  const std::pair<int, const char*> cases[] = {
      {ENOSYS, "файловая система не поддерживает эту операцию"},
      {ENOTSUP, "файловая система не поддерживает эту операцию"},
      {EOPNOTSUPP, "файловая система не поддерживает эту операцию"},
      {EPERM, "нет доступа"},
      {EROFS, "диск доступен только для чтения"},
      {ENOSPC, "на диске нет места"},
      {EIO, "ошибка ввода-вывода"},
#ifdef EREMOTEIO
      {EREMOTEIO, "ошибка ввода-вывода"},
#endif
#ifdef EUCLEAN
      {EUCLEAN, "файловая система повреждена"},
#endif
#ifdef ENOMEDIUM
      {ENOMEDIUM, "в устройстве нет носителя"},
#endif
#ifdef ESTALE
      {ESTALE, "сетевой диск недоступен"},
#endif
      {ENOTCONN, "сетевой диск недоступен"},
      {ETIMEDOUT, "сетевой диск не отвечает"},
      {ENAMETOOLONG, "слишком длинное имя файла"},
      {ELOOP, "слишком много символических ссылок"},
      {EMFILE, "открыто слишком много файлов"},
      {ENFILE, "открыто слишком много файлов"},
      {ETXTBSY, "файл занят другой программой"},
      {EBUSY, "файл занят другой программой"},
      {EWOULDBLOCK, "файл занят другой программой"},
      {EXDEV, "файл нельзя перенести на другой диск"},
      {ENOLCK, "не удалось заблокировать файл"},
      {EDEADLK, "не удалось заблокировать файл"},
      {ECANCELED, "операция отменена"},
      {ESPIPE, "это не обычный файл"},
      {EOVERFLOW, "файл слишком велик"},
      {EMLINK, "у файла слишком много ссылок"},
      {ENOTDIR, "часть пути не является папкой"},
  };
  for (const auto& [error, reason] : cases) {
    SCOPED_TRACE(std::string("error ") + std::to_string(error) + ", " + std::strerror(error));
    EXPECT_EQ(FailureReason(error), reason);
  }
}

// ---------------------------------------------------------------------------
// The file on disk

using DataFile = DataFileFolder;

TEST_F(DataFile, SavesTheRegisterAndLoadsItBack) {
  const DataFileResult saved = WriteDataFile(table, path.c_str());
  ASSERT_TRUE(saved.ok) << FailureReason(saved.error_number);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(Entries(), std::vector<std::string>{"dannie.txt"});

  ZooTable loaded;
  Store(loaded, 20, 1, "kept", "kept", 1, 1.0);
  const DataFileResult read = ReadDataFile(loaded, path.c_str());
  ASSERT_TRUE(read.ok) << FailureReason(read.error_number);
  ZooTable expected = table;
  Store(expected, 20, 1, "kept", "kept", 1, 1.0);
  ExpectSameTable(loaded, expected);
}

TEST_F(DataFile, UsesDannieTxtInTheCurrentDirectory) {
  const fs::path previous = fs::current_path();
  fs::current_path(directory);
  const DataFileResult saved = WriteDataFile(table);
  ZooTable loaded;
  const DataFileResult read = ReadDataFile(loaded);
  fs::current_path(previous);
  ASSERT_TRUE(saved.ok) << FailureReason(saved.error_number);
  ASSERT_TRUE(read.ok) << FailureReason(read.error_number);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(loaded.Count, 7);
}

// The backup holds the newest version of the file that this run did not
// write itself. A keeper who saves twice without loading first still finds
// their register there; a file another program wrote in between is kept
// instead, however it was written.
TEST_F(DataFile, BacksUpTheNewestFileThisRunDidNotWrite) {
  const std::string backup = path + ".bak";
  const std::string keepers = "2\r\n1\r\nkeeper\r\n";
  // Writes over the start of the file in place, as some editors do.
  const auto overwrite_start = [&](const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  struct Case {
    const char* what;
    std::function<void()> change;  // what another program does between two saves
    bool changed;
  };
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"rewritten in place", [&] { overwrite_start("3"); }, true},
      {"replaced by a new file",
       [&] {
         Put(path + ".new", "1\r\n");
         fs::rename(path + ".new", path);
       },
       true},
      // All the run's bytes still there, and more after them.
      {"appended to", [&] { std::ofstream(path, std::ios::app | std::ios::binary) << "\r\n"; },
       true},
      // The same size and time: only the contents tell.
      {"one byte changed, time put back",
       [&] {
         const auto time = fs::last_write_time(path);
         overwrite_start("9");
         fs::last_write_time(path, time);
       },
       true},
  };
  ZooTable second = table;
  second.Count = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& entry : Entries()) fs::remove(directory / entry);
    Put(path, keepers);
    ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
    ASSERT_EQ(Contents(backup), keepers);
    c.change();
    const std::string between = Contents(path);
    for (const ZooTable& next : {second, table}) {
      ASSERT_TRUE(WriteDataFile(next, path.c_str()).ok);
      EXPECT_EQ(Contents(path), FormatDataFile(next));
      EXPECT_EQ(Contents(backup), c.changed ? between : keepers);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  }
}

// Two saves cut short after their file was replaced each left that version
// beside the file. The next save makes the newer of them the backup,
// whatever order the folder lists them in.
TEST_F(DataFile, NewerOfTwoLeftoversBecomesTheBackup) {
  const auto now = fs::file_time_type::clock::now();
  const char* const names[] = {"dannie.txt.zoo-old-A00000", "dannie.txt.zoo-old-Z00000"};
  for (const bool first_is_newer : {true, false}) {
    SCOPED_TRACE(first_is_newer ? "newer listed first" : "newer listed last");
    for (const std::string& entry : Entries()) fs::remove(directory / entry);
    ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
    const fs::path newer = directory / names[first_is_newer ? 0 : 1];
    const fs::path older = directory / names[first_is_newer ? 1 : 0];
    Put(older.string(), "1\r\n1\r\nolder\r\n");
    Put(newer.string(), "1\r\n1\r\nnewer\r\n");
    fs::last_write_time(older, now - std::chrono::hours(2));
    fs::last_write_time(newer, now - std::chrono::hours(1));
    ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
    EXPECT_EQ(Contents(path + ".bak"), "1\r\n1\r\nnewer\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  }
}

TEST_F(DataFile, FailedSaveLeavesEverythingAsItWas) {
  const ZooTable before = table;
  // dannie.txt is a directory; the directory of the file does not exist.
  const std::string as_directory = path;
  fs::create_directory(as_directory);
  Put(as_directory + "/inside", "untouched");
  const std::string missing_directory = (directory / "missing" / "dannie.txt").string();

  for (const std::string& target : {as_directory, missing_directory}) {
    SCOPED_TRACE(target);
    const DataFileResult saved = WriteDataFile(table, target.c_str());
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.error_number, 0);
    ExpectSameTable(table, before);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"dannie.txt"}) << "a temporary was left behind";
  EXPECT_EQ(Contents(as_directory + "/inside"), "untouched");
  EXPECT_EQ(WriteDataFile(table, missing_directory.c_str()).error_number, ENOENT);
}

TEST_F(DataFile, FailedLoadLeavesTheRegisterAsItWas) {
  fs::create_directory(directory / "a directory");
  const std::string cases[] = {path, (directory / "a directory").string()};
  table.Current = 5;
  table.EntryMode = Editing;
  const ZooTable before = table;
  for (const std::string& source : cases) {
    SCOPED_TRACE(source);
    ::testing::internal::CaptureStdout();
    const DataFileResult read = ReadDataFile(table, source.c_str());
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error_number, 0);
    // Exactly the message a console user sees: a line feed first, the
    // name in quotes, a space last and no line end after it.
    EXPECT_EQ(output, "\n Ошибка открытия файла \"dannie.txt\" ");
    ExpectSameTable(table, before);
  }
}

TEST_F(DataFile, LoadsOnlyTheFirstFiftyRecordsOfAHugeFile) {
  std::string file = "60\n";
  for (int i = 0; i < 200000; ++i) file += "1\ns\nn\n2\n3\n";
  Put(path, file);
  const DataFileResult read = ReadDataFile(table, path.c_str());
  ASSERT_TRUE(read.ok) << FailureReason(read.error_number);
  EXPECT_EQ(table.Count, MaxRecords);
  ExpectRecord(table.Slots[49], 1, "s", "n", 2, 3.0);
}

}  // namespace

namespace {

// A two-record file of exactly `size` bytes (at least 64): the first line
// holds Count and white space to fill, the last line is "956.5".
std::string FileOfSize(std::size_t size) {
  const std::string records =
      "1\r\ncat\r\nsima\r\n5\r\n4.25\r\n2\r\nhippo\r\nbim\r\n8\r\n956.5\r\n";
  return "2" + std::string(size - 1 - 2 - records.size(), ' ') + "\r\n" + records;
}

}  // namespace

// A file read in pieces reads as the same bytes read at once, wherever a
// piece ends: inside a line, on a line end or between the CR and the LF.
TEST_F(DataFile, ReadsAFileWhoseLastLineCrossesAReadBoundary) {
  for (const std::size_t boundary : {std::size_t{4096}, std::size_t{65536}, std::size_t{131072}}) {
    for (const std::size_t past : {1, 2, 3, 4, 6, 7, 8}) {
      SCOPED_TRACE(std::to_string(boundary) + " + " + std::to_string(past));
      const std::string file = FileOfSize(boundary + past);
      Put(path, file);
      ZooTable loaded;
      ASSERT_TRUE(ReadDataFile(loaded, path.c_str()).ok);
      EXPECT_EQ(loaded.Count, 2);
      ExpectRecord(loaded.Slots[1], 2, "hippo", "bim", 8, 956.5);
    }
  }
}

// Beyond the bound the file reads as if it ended there: the bound cuts the
// last line "956.5\r\n" (7 bytes) `over` bytes before its end.
TEST_F(DataFile, ReadsAFileLargerThanTheBoundAsIfItEndedThere) {
  struct Case {
    std::size_t over;  // bytes of the file beyond the bound
    double weight;     // what the last line gives then
  };
  const Case cases[] = {{0, 956.5}, {1, 956.5}, {2, 956.5}, {3, 956.0},
                        {4, 956.0}, {5, 95.0},  {6, 9.0},   {7, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    const std::string file = FileOfSize(kDataFileReadLimit + c.over);
    Put(path, file);
    ZooTable loaded;
    loaded.LoadInitialRecords();
    ASSERT_TRUE(ReadDataFile(loaded, path.c_str()).ok);
    ExpectRecord(loaded.Slots[1], 2, "hippo", "bim", 8, c.weight);
    ZooTable expected;
    expected.LoadInitialRecords();
    ParseDataFile(expected, std::string_view(file).substr(0, kDataFileReadLimit));
    ExpectSameTable(loaded, expected);
  }
  // Just below the bound nothing is cut.
  Put(path, FileOfSize(kDataFileReadLimit - 1));
  ZooTable loaded;
  ASSERT_TRUE(ReadDataFile(loaded, path.c_str()).ok);
  ExpectRecord(loaded.Slots[1], 2, "hippo", "bim", 8, 956.5);
}

// A UTF-8 letter that the bound cuts in two does not turn the whole file
// into one read byte for byte; the part is dropped.
TEST_F(DataFile, DropsAUtf8LetterThatTheBoundCutsInTwo) {
  const std::string start = "1\r\n1\r\n" + std::string(kCatUtf8) + "\r\n";
  for (const std::size_t cut : {0, 1, 2}) {  // bytes of "Сима" (2 a letter) past the bound
    SCOPED_TRACE(cut);
    const std::size_t padding = kDataFileReadLimit - start.size() - 8 + cut;
    const std::string file = "1" + std::string(padding, ' ') + start.substr(1) + kSimaUtf8;
    ASSERT_EQ(file.size(), kDataFileReadLimit + cut);
    Put(path, file);
    ZooTable loaded;
    ASSERT_TRUE(ReadDataFile(loaded, path.c_str()).ok);
    EXPECT_STREQ(loaded.Slots[0].Species, kCat);
    EXPECT_EQ(loaded.Slots[0].Nickname, std::string(kSima).substr(0, 4 - (cut + 1) / 2));
  }
}

// In UTF-16 only a first half of a pair can be cut off by the read bound; a
// whole pair that ends exactly there is a whole character, one Windows-1251
// lacks, and no stray unit. Both byte orders, with a pair and with the same
// place cut after its first half.
TEST_F(DataFile, KeepsAUtf16PairThatEndsAtTheBound) {
  const std::u16string start = u"1\n1\nКот\n";
  const std::u16string pair = u"\U0001F600";  // 😀
  for (const bool big_endian : {false, true}) {
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(std::string(big_endian ? "big-endian" : "little-endian") +
                   (cut ? ", cut after the first half" : ", whole"));
      // The byte order mark, the start, spaces, then the pair's two units
      // as the last four bytes before the bound (or its first unit as the
      // last two, and its second beyond).
      const std::size_t units = (kDataFileReadLimit - 2) / 2 - start.size() - (cut ? 1 : 2);
      const std::string file =
          Utf16(start + std::u16string(units, u' ') + pair + u"\n5\n4.2\n", big_endian);
      ASSERT_EQ(file.substr(kDataFileReadLimit - (cut ? 2 : 4), 2),
                Utf16(pair, big_endian).substr(2, 2));
      Put(path, file);
      ZooTable loaded;
      const DataFileResult result = ReadDataFile(loaded, path.c_str());
      ASSERT_TRUE(result.ok);
      EXPECT_EQ(result.invalid, 0u);
      EXPECT_EQ(result.missing,
                cut ? std::vector<std::string>{} : std::vector<std::string>{"\xF0\x9F\x98\x80"});
      EXPECT_STREQ(loaded.Slots[0].Species, "\xCA\xEE\xF2");  // Кот
    }
  }
}

// Russian nouns and verbs take three forms after a numeral, by its last two
// digits; the pronoun that stands for the bytes is plural for any number
// of them but one.
TEST(LoadNotice, AgreesWithEveryCountUpToAThousand) {
  const char* const bytes[] = {"байт", "байта", "байтов"};
  const char* const units[] = {"знак", "знака", "знаков"};
  for (std::size_t n = 0; n <= 1000; ++n) {
    SCOPED_TRACE(n);
    const std::string digits = std::to_string(n);
    const char last = digits.back();
    const bool teens = digits.size() >= 2 && digits[digits.size() - 2] == '1';
    const int form = teens ? 2 : last == '1' ? 0 : (last >= '2' && last <= '4') ? 1 : 2;
    for (const bool utf16 : {false, true}) {
      DataFileResult result;
      result.encoding = utf16 ? FileEncoding::kUtf16 : FileEncoding::kUtf8;
      result.invalid = n;
      result.invalid_lines = {4};
      const std::string expected =
          n == 0 ? ""
                 : "В файле \"dannie.txt\" " + digits + " " + (utf16 ? units : bytes)[form] +
                       (form == 0 ? " не читается" : " не читаются") + " как текст " +
                       (utf16 ? "UTF-16" : "UTF-8") + " (строка 4). В записях " +
                       (n == 1 ? "он заменён" : "они заменены") + " знаком «?».";
      EXPECT_EQ(LoadNotice(result), expected);
    }
  }
}
