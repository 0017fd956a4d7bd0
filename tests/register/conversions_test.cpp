#include "register/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
  const char* text;
  double value;
  std::size_t length;  // bytes ScanNumber takes; 0 when the text holds no number
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ScanNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ScanNumberTest, ReadsTheLeadingNumber) {
  const NumberCase& c = GetParam();
  double value = -12345.0;
  const std::size_t length = ScanNumber(c.text, value);
  EXPECT_EQ(length, c.length);
  if (c.length == 0) {
    EXPECT_EQ(value, -12345.0) << "a text without a number must leave the value alone";
  } else {
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(TextToNumber(c.text), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScanNumberTest,
    ::testing::Values(
        // No number at all.
        NumberCase{"", 0, 0}, NumberCase{"abc", 0, 0}, NumberCase{".", 0, 0}, NumberCase{"-", 0, 0},
        NumberCase{"+", 0, 0}, NumberCase{"-.", 0, 0}, NumberCase{"e5", 0, 0},
        NumberCase{"   ", 0, 0}, NumberCase{"- 5", 0, 0},
        NumberCase{"0x1A", 0, 1},                  // no hexadecimal: the 0 in front is the number
        NumberCase{"\xCA\xEE\xF8\xEA\xE0", 0, 0},  // a Cyrillic word
        NumberCase{"\xA0"
                   "5",
                   0, 0},  // no-break space is not white space
        NumberCase{"\x85"
                   "5",
                   0, 0},
        // The words, only in capitals and only behind a sign.
        NumberCase{"+INF", kInf, 4}, NumberCase{"-INF", -kInf, 4}, NumberCase{"+INFINITY", kInf, 4},
        NumberCase{"INF", 0, 0}, NumberCase{"+inf", 0, 0}, NumberCase{"+Inf", 0, 0},
        NumberCase{"NAN", 0, 0}, NumberCase{"-nan", 0, 0}, NumberCase{"+IN", 0, 0},
        NumberCase{"infinity", 0, 0},
        // Plain numbers and what ends them.
        NumberCase{"5", 5, 1}, NumberCase{"5.", 5, 2}, NumberCase{".5", 0.5, 2},
        NumberCase{"+.5", 0.5, 3}, NumberCase{"-2.5", -2.5, 4}, NumberCase{"12abc", 12, 2},
        NumberCase{"4,2", 4, 1}, NumberCase{"1.2.3", 1.2, 3}, NumberCase{"007", 7, 3},
        NumberCase{"4.200000\r\n", 4.2, 8}, NumberCase{"956.000000", 956, 10},
        NumberCase{" \t\n\v\f\r42", 42, 8}, NumberCase{"  -0.05x", -0.05, 7},
        // Exponents.
        NumberCase{"1e3", 1000, 3}, NumberCase{"1E-2", 0.01, 4}, NumberCase{"1e+2", 100, 4},
        NumberCase{"5e", 5, 1}, NumberCase{"5e+", 5, 1}, NumberCase{"5E-x", 5, 1},
        NumberCase{".5e1", 5, 4}, NumberCase{"1.5e0010", 1.5e10, 8},
        // Beyond the range of a double.
        NumberCase{"1e400", kInf, 5}, NumberCase{"-1e400", -kInf, 6}, NumberCase{"1e-400", 0, 6},
        NumberCase{"1e999999999999999999999", kInf, 23},
        NumberCase{"1e-999999999999999999999", 0, 24}, NumberCase{"0e999999", 0, 8},
        NumberCase{"1.7976931348623157e308", 1.7976931348623157e308, 22},
        NumberCase{"4.9406564584124654e-324", 4.9406564584124654e-324, 23},
        NumberCase{"2e-324", 0, 6},
        // Only the first 19 significant digits count; leading zeros don't.
        NumberCase{"12345678901234567891", 1234567890123456789e1, 20},
        NumberCase{"1234567890123456789.9", 1234567890123456789.0, 21},
        NumberCase{"0.00012345678901234567899", 0.0001234567890123456789, 25},
        NumberCase{"000000000000000000000000001", 1, 27},
        NumberCase{"9999999999999999999999e-3", 9999999999999999999e0, 25}));

TEST(ScanNumber, NullTextHoldsNoNumber) {
  double value = 3.0;
  EXPECT_EQ(ScanNumber(nullptr, value), 0u);
  EXPECT_EQ(value, 3.0);
  EXPECT_EQ(TextToNumber(nullptr), 0.0);
}

TEST(ScanNumber, NanKeepsItsSign) {
  double value = 0.0;
  EXPECT_EQ(ScanNumber("+NAN", value), 4u);
  EXPECT_TRUE(std::isnan(value));
  EXPECT_FALSE(std::signbit(value));
  EXPECT_EQ(ScanNumber("-NAN\r\n", value), 4u);
  EXPECT_TRUE(std::isnan(value));
  EXPECT_TRUE(std::signbit(value));
}

TEST(ScanNumber, ZeroKeepsItsSign) {
  EXPECT_TRUE(std::signbit(TextToNumber("-0")));
  EXPECT_TRUE(std::signbit(TextToNumber("-1e-400")));
  EXPECT_FALSE(std::signbit(TextToNumber("0.000")));
}

// 2^53 + 1 = 9007199254740993 lies halfway between two doubles, so the
// digits behind it decide which way a correct reader rounds; past the 19th
// significant digit they must not count.
TEST(ScanNumber, DigitsBeyondTheNineteenthReadAsZeros) {
  EXPECT_EQ(TextToNumber("9007199254740993.0001"), 9007199254740992.0);
  EXPECT_EQ(TextToNumber("9007199254740993.001"), 9007199254740994.0);
}

TEST(ScanNumber, LongTextsStayInside) {
  std::string zeros = "0." + std::string(5000, '0') + "1e5000";
  EXPECT_EQ(TextToNumber(zeros.c_str()), 0.1);
  std::string digits = std::string(5000, '7') + "e-5000";
  double value = 0;
  EXPECT_EQ(ScanNumber(digits.c_str(), value), digits.size());
  EXPECT_NEAR(value, 0.7777777777777777777, 1e-15);
}

}  // namespace
