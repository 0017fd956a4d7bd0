/*
 * Checks how one register record is matched against a search value and how it is written out as a
 * result line. Each matching case goes through RecordMatches together with its number from
 * TextToNumber, so a numeric case tests the conversion and the comparison as a pair. The result
 * lines are compared whole, spaces included. Texts are Windows-1251 bytes, written as escapes so
 * that the encoding of the source does not matter.
 */
#include "register/search.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "register/conversions.h"

namespace {

// NaN equals nothing, itself included, so a case with NaN on either side must not match.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The record starts zeroed, so nothing is left undefined behind the short texts that CopyField
// puts into the fixed-size fields.
ZooRecord Record(std::int32_t number, const char* species, const char* nickname, std::int32_t age,
                 double weight) {
  ZooRecord record{};
  record.Number = number;
  CopyField(record.Species, species);
  CopyField(record.Nickname, nickname);
  record.Age = age;
  record.Weight = weight;
  return record;
}

// The record is held by value, but name and value are only pointers, so they must point to text
// that outlives the test run, as string literals do.
struct MatchCase {
  const char* name;
  ZooRecord record;
  int column;
  const char* value;
  bool matches;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of MatchCase;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordMatchesTest : public ::testing::TestWithParam<MatchCase> {};

// The numeric columns compare the value as the window reads it, the text
// columns look for the value inside the field.
TEST_P(RecordMatchesTest, MatchesTheChosenColumnOnly) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(RecordMatches(c.record, c.column, c.value, TextToNumber(c.value)), c.matches);
}

// Windows-1251: Кошка, Сима, кошка, ошк.
const char* const kCat = "\xCA\xEE\xF8\xEA\xE0";
const char* const kSima = "\xD1\xE8\xEC\xE0";
// Differs from kCat in the first byte only, EA for CA, so nothing but case can make the search
// fail.
const char* const kSmallCat = "\xEA\xEE\xF8\xEA\xE0";
// The second to fourth bytes of kCat: a match must not need the start or the end of the field.
const char* const kPartOfCat = "\xEE\xF8\xEA";
const ZooRecord kCatRecord = Record(1, kCat, kSima, 5, 4.2);
const ZooRecord kTigerRecord = Record(2, "Tiger", "Shere Khan", 7, 220);

// The cat's number 1 and age 5 differ so that a mix-up of columns shows. "abc" is expected to read
// as 0 and so finds age 0, and an empty value is found even in an empty field.
INSTANTIATE_TEST_SUITE_P(
    Columns, RecordMatchesTest,
    ::testing::Values(
        MatchCase{"number equal", kCatRecord, kNumberColumn, "1", true},
        MatchCase{"number other", kCatRecord, kNumberColumn, "5", false},
        MatchCase{"number not the age", Record(2, "", "", 1, 1), kNumberColumn, "1", false},
        MatchCase{"age equal", kCatRecord, kAgeColumn, "5", true},
        MatchCase{"age not the number", kCatRecord, kAgeColumn, "1", false},
        MatchCase{"age with a fraction", kCatRecord, kAgeColumn, "5.5", false},
        MatchCase{"age from a word", Record(1, "", "", 0, 0), kAgeColumn, "abc", true},
        MatchCase{"weight exactly", kCatRecord, kWeightColumn, "4.2", true},
        MatchCase{"weight whole part", kCatRecord, kWeightColumn, "4", false},
        MatchCase{"weight not the age", kCatRecord, kWeightColumn, "5", false},
        MatchCase{"weight infinity", Record(1, "", "", 0, -kInf), kWeightColumn, "-INF", true},
        MatchCase{"NaN weight", Record(1, "", "", 0, kNan), kWeightColumn, "+NAN", false},
        MatchCase{"NaN value", Record(1, "", "", 0, 0), kNumberColumn, "+NAN", false},
        MatchCase{"species whole", kCatRecord, kSpeciesColumn, kCat, true},
        MatchCase{"species part", kCatRecord, kSpeciesColumn, kPartOfCat, true},
        MatchCase{"species case", kCatRecord, kSpeciesColumn, kSmallCat, false},
        MatchCase{"species not the nickname", kCatRecord, kSpeciesColumn, kSima, false},
        MatchCase{"species empty value", Record(1, "", "", 0, 0), kSpeciesColumn, "", true},
        MatchCase{"nickname part", kCatRecord, kNicknameColumn, "\xE8\xEC", true},
        MatchCase{"nickname not the species", kCatRecord, kNicknameColumn, kCat, false},
        // Latin letters too are told apart by case, not only Cyrillic ones.
        MatchCase{"species Latin case", kTigerRecord, kSpeciesColumn, "tiger", false},
        MatchCase{"species Latin part", kTigerRecord, kSpeciesColumn, "Tig", true},
        MatchCase{"nickname Latin case", kTigerRecord, kNicknameColumn, "KHAN", false},
        MatchCase{"nickname Latin part", kTigerRecord, kNicknameColumn, "Khan", true},
        MatchCase{"no column picked", kCatRecord, -1, "1", false},
        MatchCase{"beyond the columns", kCatRecord, 5, "1", false}));

TEST(ResultLine, JoinsTheFieldsByTwoSpaces) {
  // The weight loses its fraction toward zero: 4.2 gives 4, -0.5 gives 0. 3000000000 does not fit
  // 32 bits and wraps to 3000000000 - 4294967296 = -1294967296; NaN gives 0. Two empty texts leave
  // three separators in a row, six spaces.
  const struct {
    ZooRecord record;
    std::string line;
  } cases[] = {
      {kCatRecord, std::string("1  ") + kCat + "  " + kSima + "  5  4"},
      {Record(-2147483647 - 1, "", "", 2147483647, -0.5), "-2147483648      2147483647  0"},
      {Record(3, "a b", "c", -15, -956.9), "3  a b  c  -15  -956"},
      {Record(4, "s", "n", 0, 3000000000.0), "4  s  n  0  -1294967296"},
      {Record(5, "s", "n", 0, kNan), "5  s  n  0  0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultLine(c.record), c.line);
}

// The widest line there can be still holds every field whole.
TEST(ResultLine, KeepsFullWidthFieldsWhole) {
  // One less than the field size, since the last byte holds the terminating zero.
  const std::string species(kSpeciesSize - 1, 'S');
  const std::string nickname(kNicknameSize - 1, 'N');
  const ZooRecord record =
      Record(-2147483647 - 1, species.c_str(), nickname.c_str(), -2147483647 - 1, -2147483648.0);
  EXPECT_EQ(ResultLine(record),
            "-2147483648  " + species + "  " + nickname + "  -2147483648  -2147483648");
}

}  // namespace
