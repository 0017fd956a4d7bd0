#include "register/conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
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

namespace {

// ---------------------------------------------------------------------------
// Integers to text and back.

TEST(IntToText, WritesPlainDecimal) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {0, "0"},
      {-15, "-15"},
      {7, "7"},
      {1000000, "1000000"},
      {2147483647, "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(IntToText(value), text);
  }
}

TEST(IntToText, ReadsBackThroughTextToInt) {
  std::vector<std::int32_t> values = {std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::min() + 1,
                                      std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::max() - 1,
                                      -1,
                                      0,
                                      1};
  // A spread over the whole range, every sign and length of text.
  for (std::int64_t v = std::numeric_limits<std::int32_t>::min(); v <= 2147483647; v += 16777259) {
    values.push_back(static_cast<std::int32_t>(v));
  }
  for (std::int32_t v = -1000; v <= 1000; ++v) values.push_back(v);
  for (std::int32_t value : values) {
    const std::string text = IntToText(value);
    ASSERT_EQ(TextToInt(text.c_str()), value) << text;
    ASSERT_EQ(TypedTextToInt(text.c_str(), ','), value) << text;
  }
}

struct IntCase {
  const char* text;
  std::int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToIntTest, DropsTheFractionAndKeepsTheLow32Bits) {
  EXPECT_EQ(TextToInt(GetParam().text), GetParam().value);
  // Without a "," in the text the typed variant reads the same.
  if (std::strchr(GetParam().text, ',') == nullptr) {
    EXPECT_EQ(TypedTextToInt(GetParam().text, ','), GetParam().value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextToIntTest,
    ::testing::Values(IntCase{"1e3", 1000}, IntCase{"abc", 0}, IntCase{"", 0}, IntCase{"7.9", 7},
                      IntCase{"-7.9", -7}, IntCase{"0.99", 0}, IntCase{"-0.99", 0},
                      IntCase{"4,2", 4}, IntCase{" 12 years", 12},
                      IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", -2147483647 - 1},
                      IntCase{"2147483648", -2147483647 - 1}, IntCase{"3000000000", -1294967296},
                      IntCase{"-3000000000", 1294967296}, IntCase{"4294967303", 7},
                      IntCase{"4294967296.5", 0}, IntCase{"-4294967297", -1},
                      // 2^63 - 1024, the largest double below 2^63, and its negative.
                      IntCase{"9223372036854774784", -1024}, IntCase{"-9223372036854774784", 1024},
                      // No 32-bit result: magnitude of 2^63 or more, infinities, NaN.
                      IntCase{"9223372036854775807", 0}, IntCase{"-9223372036854775808", 0},
                      IntCase{"1e19", 0}, IntCase{"-1e19", 0}, IntCase{"1e400", 0},
                      IntCase{"+INF", 0}, IntCase{"-INF", 0}, IntCase{"+NAN", 0},
                      IntCase{"-NAN", 0}));

TEST(WeightToInt, DropsTheFractionAndKeepsTheLow32Bits) {
  const std::vector<std::pair<double, std::int32_t>> cases = {
      {4.2, 4},
      {-0.5, 0},
      {-4.9, -4},
      {956.0, 956},
      {3000000000.0, -1294967296},
      {-3000000000.0, 1294967296},
      {4294967303.0, 7},
      {9223372036854774784.0, -1024},
      {-9223372036854774784.0, 1024},
      // No 32-bit result: magnitude of 2^63 or more, infinities, NaN.
      {9223372036854775808.0, 0},
      {-9223372036854775808.0, 0},
      {1e300, 0},
      {kInf, 0},
      {-kInf, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {-std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& [weight, value] : cases) EXPECT_EQ(WeightToInt(weight), value) << weight;
}

// ---------------------------------------------------------------------------
// Weights to text.

struct WeightCase {
  double weight;
  const char* text;  // with "." as the separator
};

void PrintTo(const WeightCase& c, std::ostream* os) {
  *os << c.text;
}

std::string WithSeparator(std::string text, char separator) {
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text;
}

class WeightToTextTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(WeightToTextTest, WritesFifteenDigitsWithEitherSeparator) {
  const WeightCase& c = GetParam();
  EXPECT_EQ(WeightToText(c.weight, '.'), c.text);
  EXPECT_EQ(WeightToText(c.weight, ','), WithSeparator(c.text, ','));
}

INSTANTIATE_TEST_SUITE_P(
    Weights, WeightToTextTest,
    ::testing::Values(
        WeightCase{4.2, "4.2"}, WeightCase{956, "956"}, WeightCase{1000, "1000"},
        WeightCase{0.0, "0"}, WeightCase{-0.0, "0"}, WeightCase{-2.5, "-2.5"},
        WeightCase{0.5, "0.5"}, WeightCase{0.1, "0.1"}, WeightCase{100.25, "100.25"},
        WeightCase{0.000123, "0.000123"}, WeightCase{0.0001, "0.0001"}, WeightCase{0.00001, "1E-5"},
        WeightCase{0.0000123, "1.23E-5"}, WeightCase{-0.0000123, "-1.23E-5"},
        WeightCase{123456789012345, "123456789012345"},
        WeightCase{100000000000000, "100000000000000"},
        WeightCase{1234567890123456, "1.23456789012346E15"}, WeightCase{1e15, "1E15"},
        WeightCase{999999999999999.9, "1E15"}, WeightCase{999999999999999.4, "999999999999999"},
        WeightCase{123456789012345.6, "123456789012346"},
        WeightCase{0.00099999999999999995, "0.001"}, WeightCase{1.0 / 3, "0.333333333333333"},
        WeightCase{2.0 / 3, "0.666666666666667"}, WeightCase{-2.0 / 3, "-0.666666666666667"},
        WeightCase{1e100, "1E100"}, WeightCase{1e-100, "1E-100"}, WeightCase{1.5e-300, "1.5E-300"},
        WeightCase{std::numeric_limits<double>::max(), "1.79769313486232E308"},
        WeightCase{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        WeightCase{kInf, "INF"}, WeightCase{-kInf, "-INF"},
        WeightCase{std::numeric_limits<double>::quiet_NaN(), "NAN"},
        WeightCase{-std::numeric_limits<double>::quiet_NaN(), "NAN"}));

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// What the user types back into a window.

struct TypedCase {
  const char* text;
  double value;  // whatever the user's separator
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class TypedTextTest : public ::testing::TestWithParam<TypedCase> {};

// "." and "," are both the decimal point, in a region that writes either.
TEST_P(TypedTextTest, TakesPointAndCommaInEveryRegion) {
  const TypedCase& c = GetParam();
  for (const char separator : {'.', ',', '/', '\0'}) {
    EXPECT_EQ(TypedTextToNumber(c.text, separator), c.value) << "separator " << separator;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedTextTest,
                         ::testing::Values(TypedCase{"4,2", 4.2}, TypedCase{"4.2", 4.2},
                                           TypedCase{"410,5", 410.5}, TypedCase{"1,23E-5", 1.23e-5},
                                           TypedCase{"1.23E-5", 1.23e-5}, TypedCase{"-0,5", -0.5},
                                           TypedCase{",5", 0.5}, TypedCase{"5,", 5},
                                           TypedCase{",", 0},
                                           // Only the first point of either kind counts.
                                           TypedCase{"1,5.3", 1.5}, TypedCase{"1.5,3", 1.5},
                                           TypedCase{"1,5,3", 1.5}, TypedCase{"1 000,5", 1},
                                           TypedCase{"abc", 0}, TypedCase{"-INF", -kInf},
                                           TypedCase{"INF", 0}));

TEST(TypedText, IntegersTakeEitherPoint) {
  EXPECT_EQ(TypedTextToInt("7,9", ','), 7);
  EXPECT_EQ(TypedTextToInt("-7,9", ','), -7);
  EXPECT_EQ(TypedTextToInt("7,9e3", ','), 7900);
  EXPECT_EQ(TypedTextToInt("7,9e3", '.'), 7900);
  EXPECT_EQ(TypedTextToInt("3000000000,5", ','), -1294967296);
}

// The user's own separator counts as well, unless it is itself part of a
// number: the typed reading then takes "." and "," alone.
TEST(TypedText, TakesTheUsersOwnSeparatorUnlessItBelongsToNumbers) {
  EXPECT_EQ(TypedTextToNumber("1/5", '/'), 1.5);
  EXPECT_EQ(TypedTextToNumber("1/5", '.'), 1.0);
  EXPECT_EQ(TypedTextToNumber("1e5", 'e'), 100000.0);
  EXPECT_EQ(TypedTextToNumber("15", '1'), 15.0);
  EXPECT_EQ(TypedTextToNumber("-5", '-'), -5.0);
  EXPECT_EQ(TypedTextToNumber("5 5", ' '), 5.0);
  EXPECT_EQ(TypedTextToNumber("2.5", '\0'), 2.5);
  EXPECT_EQ(TypedTextToNumber(nullptr, ','), 0.0);
}

// ---------------------------------------------------------------------------
// Round trips and comparison with the C library over many doubles.

// Finite doubles of every magnitude, from random bit patterns, and weights
// the way people write them: a few digits before and after the point.
std::vector<double> SampleWeights() {
  std::mt19937_64 random(20240611);
  std::vector<double> weights;
  for (int i = 0; i < 60000; ++i) {
    double w = std::bit_cast<double>(random());
    if (std::isfinite(w)) weights.push_back(w);
  }
  std::uniform_int_distribution<int> cents(0, 10000000);
  std::uniform_int_distribution<int> scale(0, 6);
  for (int i = 0; i < 40000; ++i) {
    weights.push_back(cents(random) / std::pow(10.0, scale(random)));
  }
  return weights;
}

// The C library's "%.15G" in the form used for weights: no "+" and no
// leading zeros in the exponent ("1E+15" -> "1E15", "1E-05" -> "1E-5").
std::string CLibraryText(double weight) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15G", weight);
  std::string result;
  for (const char* p = text; *p != '\0'; ++p) {
    result += *p;
    if (*p == 'E') {
      ++p;
      if (*p == '-') result += '-';
      if (*p == '-' || *p == '+') ++p;
      while (*p == '0' && p[1] != '\0') ++p;
      result += p;
      break;
    }
  }
  return result;
}

// The weight's digits 16 to 18 after rounding to 18 significant digits.
std::string RoundedDigits16To18(double weight) {
  char text[64];
  std::to_chars(text, text + sizeof text, std::fabs(weight), std::chars_format::scientific, 17);
  return std::string(text + 16, 3);
}

// The weight's exact significant digits from the 16th on.
std::string ExactDigitsFrom16(double weight) {
  char text[1100];
  char* end = std::to_chars(text, text + sizeof text, std::fabs(weight),
                            std::chars_format::scientific, 1000)
                  .ptr;
  return std::string(text + 16, std::find(text, end, 'e'));
}

bool IsExactHalf(const std::string& digits) {
  return digits[0] == '5' && digits.find_first_not_of('0', 1) == std::string::npos;
}

// "%.15G" rounds the exact binary value to 15 digits in one step, half to
// even, while the weight text first rounds to 18 digits and then to 15, half
// up. They differ only where the digits from the 16th on round to 500 at 18
// digits: either the exact digits read 4999... and the weight text rounds up
// twice, or they are exactly 5000... and the C library picks the even digit.
TEST(WeightToText, MatchesTheCLibraryButForDoubleRounding) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  int double_roundings = 0;
  int exact_halves = 0;
  const std::vector<double> weights = SampleWeights();
  for (double w : weights) {
    const std::string ours = WeightToText(w, '.');
    const std::string theirs = CLibraryText(w);
    if (ours == theirs) continue;
    ASSERT_EQ(RoundedDigits16To18(w), "500") << ours << " vs " << theirs;
    const std::string exact = ExactDigitsFrom16(w);
    if (IsExactHalf(exact)) {
      ++exact_halves;
    } else {
      ASSERT_EQ(exact[0], '4') << ours << " vs " << theirs;
      ++double_roundings;
    }
  }
  // About one weight in two thousand; far more would mean a fault.
  EXPECT_LT(double_roundings + exact_halves, static_cast<int>(weights.size() / 500));
  std::printf("of %zu weights, %d differ from %%.15G by the 18-digit rounding, %d by ties\n",
              weights.size(), double_roundings, exact_halves);
}

TEST(WeightToText, RoundsTwiceWhereTheDigitsAreNearHalf) {
  // Exactly 26.32782800000004996832..., so "%.15G" gives 26.327828 while
  // 18 digits give 26.3278280000000500 and the second rounding goes up.
  const double w = 26.32782800000005;
  ASSERT_EQ(RoundedDigits16To18(w), "500");
  ASSERT_EQ(ExactDigitsFrom16(w).substr(0, 4), "4996");
  EXPECT_EQ(WeightToText(w, '.'), "26.3278280000001");
  EXPECT_EQ(WeightToText(w, ','), "26,3278280000001");
  EXPECT_EQ(CLibraryText(w), "26.327828");
}

// The text a card shows reads back, with either separator, as the double
// nearest to its 15-digit decimal.
TEST(WeightToText, ReadsBackThroughTheTypedReading) {
  for (double w : SampleWeights()) {
    const std::string point_text = WeightToText(w, '.');
    const double nearest = std::strtod(point_text.c_str(), nullptr);
    ASSERT_EQ(TextToNumber(point_text.c_str()), nearest) << point_text;
    ASSERT_EQ(TypedTextToNumber(point_text.c_str(), '.'), nearest) << point_text;
    const std::string comma_text = WeightToText(w, ',');
    ASSERT_EQ(TypedTextToNumber(comma_text.c_str(), ','), nearest) << comma_text;
    if (std::fabs(w) < 1.7976931348623e308) {
      ASSERT_LE(std::fabs(nearest - w), std::fabs(w) * 5.2e-15) << point_text;
      ASSERT_EQ(WeightToText(nearest, ','), comma_text);
    }
  }
}

TEST(WeightToText, SpecialValuesReadBackAsTheRulesSay) {
  EXPECT_EQ(TextToNumber(WeightToText(kInf, '.').c_str()), 0.0);  // "INF" has no sign
  EXPECT_EQ(TextToNumber(WeightToText(-kInf, '.').c_str()), -kInf);
  EXPECT_EQ(TextToNumber(WeightToText(std::nan(""), '.').c_str()), 0.0);
  // Shown with ",", only the digits in front of it come back when read
  // the way the data file is read; the typed reading keeps the fraction.
  EXPECT_EQ(TextToNumber(WeightToText(4.2, ',').c_str()), 4.0);
  EXPECT_EQ(TextToNumber(WeightToText(1.23e-5, ',').c_str()), 1.0);
  EXPECT_EQ(TypedTextToNumber(WeightToText(4.2, ',').c_str(), ','), 4.2);
  EXPECT_EQ(TypedTextToNumber(WeightToText(1.23e-5, ',').c_str(), ','), 1.23e-5);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The process locale must not matter: a program that follows a region with
// "," as its decimal point still reads and writes these texts the same way.

// Switches the C locale to one with "," as its decimal point for the test's
// duration: an installed one if there is one, else one compiled for the test
// with localedef. Skips the test when neither can be had.
class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kCommaLocales) {
      if (TrySetLocale(name)) return;
    }
#ifndef _WIN32
    if (CompileLocale() && TrySetLocale("ru_RU.UTF-8")) return;
#endif
    GTEST_SKIP() << "no locale with a \",\" decimal point can be had here";
  }

  void TearDown() override {
    std::setlocale(LC_ALL, "C");
#ifndef _WIN32
    if (!locale_dir_.empty()) {
      unsetenv("LOCPATH");
      std::system(("rm -rf '" + locale_dir_ + "'").c_str());
    }
#endif
  }

 private:
#ifdef _WIN32
  static constexpr const char* kCommaLocales[] = {"ru-RU", "Russian_Russia.1251", "de-DE",
                                                  "German_Germany.1252"};
#else
  static constexpr const char* kCommaLocales[] = {"ru_RU.UTF-8", "ru_RU.utf8",  "de_DE.UTF-8",
                                                  "de_DE.utf8",  "fr_FR.UTF-8", "ru_RU.CP1251"};
#endif

  static bool TrySetLocale(const char* name) {
    if (std::setlocale(LC_ALL, name) == nullptr) return false;
    if (std::strcmp(std::localeconv()->decimal_point, ",") == 0) return true;
    std::setlocale(LC_ALL, "C");
    return false;
  }

#ifndef _WIN32
  bool CompileLocale() {
    char dir[] = "/tmp/conversions_test_locale_XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    locale_dir_ = dir;
    const std::string command =
        "localedef -i ru_RU -f UTF-8 '" + locale_dir_ + "/ru_RU.UTF-8' >/dev/null 2>&1";
    std::system(command.c_str());  // warnings give a nonzero status but a usable locale
    setenv("LOCPATH", locale_dir_.c_str(), 1);
    return true;
  }

  std::string locale_dir_;
#endif
};

TEST_F(CommaLocaleTest, TextsDoNotFollowTheProcessLocale) {
  char c_library[32];
  std::snprintf(c_library, sizeof c_library, "%.1f", 4.2);
  ASSERT_STREQ(c_library, "4,2") << "the locale is not in force";

  EXPECT_EQ(TextToNumber("4.2"), 4.2);
  EXPECT_EQ(TextToNumber("4,2"), 4.0);
  EXPECT_EQ(TextToNumber("1.23E-5"), 1.23e-5);
  EXPECT_EQ(TextToInt("7.9"), 7);
  EXPECT_EQ(TypedTextToNumber("4,2", '.'), 4.2);
  EXPECT_EQ(TypedTextToNumber("4,2", ','), 4.2);
  EXPECT_EQ(WeightToText(4.2, '.'), "4.2");
  EXPECT_EQ(WeightToText(1.23e-5, '.'), "1.23E-5");
  EXPECT_EQ(WeightToText(1234567890123456, ','), "1,23456789012346E15");
  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
  // A no-break space is white space in some locales, never in these texts.
  EXPECT_EQ(TextToNumber("\xA0"
                         "5"),
            0.0);
}

}  // namespace
