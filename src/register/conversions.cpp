#include "register/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "register/decimal.h"

// Nothing here may depend on the process locale: a user whose decimal
// separator is "," still reads and writes "." wherever a "." is meant. The
// <charconv> functions never look at the locale; strtod, snprintf and
// iostreams do, so they are not used.

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits of the mantissa beyond this many significant ones read as zeros.
constexpr int kSignificantDigits = 19;

// Exponents beyond these take every mantissa out of the double range, so
// the exponent's own digits need not be read further than this.
constexpr std::int64_t kExponentLimit = 100000;

// The characters a reading takes as the decimal point. The plain reading
// takes "." only; what a user types may use "," as well, or the user's own
// separator.
struct DecimalPoints {
  char extra[2];

  bool Has(char c) const { return c == '.' || (c != '\0' && (c == extra[0] || c == extra[1])); }
};

constexpr DecimalPoints kPointOnly = {{'\0', '\0'}};

// A separator that could be part of a number in its own right can't also be
// the decimal point; such a setting adds nothing to "." and ",".
char UsableDecimalPoint(char separator) {
  if (separator == '\0' || IsDigit(separator) || IsSpace(separator) || separator == '+' ||
      separator == '-' || separator == 'e' || separator == 'E') {
    return '\0';
  }
  return separator;
}

// The value of `count` significant digits times ten to the power `exponent`,
// correctly rounded; infinity or zero beyond the double range.
double DecimalToDouble(const char* digits, int count, std::int64_t exponent) {
  // The leading digit stands at 10^(count - 1 + exponent); far outside the
  // range the answer is known without asking the library.
  const std::int64_t order = count - 1 + exponent;
  if (order > 400) return std::numeric_limits<double>::infinity();
  if (order < -400) return 0.0;

  char text[kSignificantDigits + 32];
  char* end = text;
  for (int i = 0; i < count; ++i) *end++ = digits[i];
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, exponent).ptr;

  double value = 0.0;
  const auto result = std::from_chars(text, end, value, std::chars_format::scientific);
  if (result.ec == std::errc::result_out_of_range) {
    return order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

// The words count only in capitals and only right behind a sign: the data
// file writes "+INF" and "-NAN", and a bare "INF" holds no number. Returns
// the bytes taken, 0 when `p` holds neither word.
std::size_t ReadSpecialWord(const char* p, bool negative, double& value) {
  if (p[0] == 'I' && p[1] == 'N' && p[2] == 'F') {
    const double inf = std::numeric_limits<double>::infinity();
    value = negative ? -inf : inf;
    return 3;
  }
  if (p[0] == 'N' && p[1] == 'A' && p[2] == 'N') {
    value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    return 3;
  }
  return 0;
}

// A mantissa as digits x 10^exponent, keeping the first significant digits.
struct Mantissa {
  char digits[kSignificantDigits];
  int count = 0;
  std::int64_t exponent = 0;
  bool any_digit = false;

  void AddDigit(char c, bool after_point) {
    any_digit = true;
    if (count == 0 && c == '0') {
      if (after_point) --exponent;  // a leading zero only moves the point
    } else if (count < kSignificantDigits) {
      digits[count++] = c;
      if (after_point) --exponent;
    } else if (!after_point) {
      ++exponent;  // a dropped digit in front of the point reads as zero
    }
  }
};

// Digits with at most one decimal point; returns where the mantissa ends.
const char* ReadMantissa(const char* p, DecimalPoints points, Mantissa& mantissa) {
  bool after_point = false;
  for (;; ++p) {
    if (IsDigit(*p)) {
      mantissa.AddDigit(*p, after_point);
    } else if (!after_point && points.Has(*p)) {
      after_point = true;
    } else {
      return p;
    }
  }
}

// An exponent counts only when a digit follows "e" and its sign; "5e" and
// "5e+" are the number 5 followed by other text. Adds the exponent read to
// `exponent` and returns where it ends, or `p` when there is none.
const char* ReadExponent(const char* p, std::int64_t& exponent) {
  if (*p != 'e' && *p != 'E') return p;
  const char* q = p + 1;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (!IsDigit(*q)) return p;
  std::int64_t power = 0;
  for (; IsDigit(*q); ++q) {
    if (power < kExponentLimit) power = power * 10 + (*q - '0');
  }
  exponent += negative ? -power : power;
  return q;
}

double MantissaValue(Mantissa& mantissa) {
  if (mantissa.count == 0) return 0.0;
  while (mantissa.digits[mantissa.count - 1] == '0') {  // trailing zeros only lengthen the text
    --mantissa.count;
    ++mantissa.exponent;
  }
  return DecimalToDouble(mantissa.digits, mantissa.count, mantissa.exponent);
}

// The number reader behind ScanNumber and the typed variants; only the first
// decimal point of any accepted kind counts.
std::size_t Scan(const char* text, DecimalPoints points, double& value) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (IsSpace(*p)) ++p;

  const bool has_sign = *p == '+' || *p == '-';
  const bool negative = *p == '-';
  if (has_sign) {
    ++p;
    if (const std::size_t word = ReadSpecialWord(p, negative, value); word > 0) {
      return static_cast<std::size_t>(p + word - text);
    }
  }

  Mantissa mantissa;
  p = ReadMantissa(p, points, mantissa);
  if (!mantissa.any_digit) return 0;
  p = ReadExponent(p, mantissa.exponent);

  const double magnitude = MantissaValue(mantissa);
  value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(p - text);
}

double ReadNumber(const char* text, DecimalPoints points) {
  double value = 0.0;
  Scan(text, points, value);
  return value;
}

// Whole part toward zero, then the low 32 bits of it as a 64-bit two's
// complement integer. Magnitudes of 2^63 and more, infinities and NaN have
// no such integer; they give 0, the same as a text that holds no number.
std::int32_t WholeLow32Bits(double x) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(std::fabs(x) < kTwoTo63)) return 0;         // NaN fails the comparison too
  const auto whole = static_cast<std::int64_t>(x);  // truncates toward zero
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

// ---- Weights to text ----

// The digits shown: at most 15 significant ones, no trailing zeros, and the
// power E with magnitude = 0.d1...dn x 10^E.
struct ShownDigits {
  char digits[15];
  int count;
  int power;
};

// Rounding twice, first to 18 significant digits and then to 15 with the
// half going up, is intended and must stay: it is the weight text the card
// has always shown. It differs from a single rounding (as "%.15G" does it)
// only in the last digit, for about one weight in two thousand, whose digits
// from the 16th on round to exactly 500 at 18 digits.
ShownDigits FifteenDigits(double magnitude) {
  const DecimalDigits wide = DecimalDigitsOf(magnitude, 18);
  ShownDigits shown{};
  for (int i = 0; i < 15; ++i) shown.digits[i] = wide.digits[i];
  shown.power = wide.exponent + 1;
  // The 16th digit decides, with the carry going as far as needed.
  if (wide.digits[15] >= '5') {
    int i = 14;
    while (i >= 0 && shown.digits[i] == '9') shown.digits[i--] = '0';
    if (i >= 0) {
      ++shown.digits[i];
    } else {
      shown.digits[0] = '1';
      ++shown.power;
    }
  }
  shown.count = 15;
  while (shown.count > 1 && shown.digits[shown.count - 1] == '0') --shown.count;
  return shown;
}

// The longest weight text: "-", 15 digits, the separator, "E-308".
constexpr std::size_t kWeightTextSize = 32;

// Writes n characters from `from` at `out` and moves `out` past them.
void Put(char*& out, const char* from, int n) {
  for (int i = 0; i < n; ++i) *out++ = from[i];
}

// d1[,d2...dn]E[-]power-1
char* WriteScientific(char* out, char* end, const ShownDigits& shown, char separator) {
  *out++ = shown.digits[0];
  if (shown.count > 1) {
    *out++ = separator;
    Put(out, shown.digits + 1, shown.count - 1);
  }
  *out++ = 'E';
  return std::to_chars(out, end, shown.power - 1).ptr;
}

// Fixed notation for a power of -3 to 15.
char* WriteFixed(char* out, const ShownDigits& shown, char separator) {
  const int count = shown.count;
  const int power = shown.power;
  if (power <= 0) {
    *out++ = '0';
    *out++ = separator;
    for (int i = power; i < 0; ++i) *out++ = '0';
    Put(out, shown.digits, count);
    return out;
  }
  for (int i = 0; i < power; ++i) *out++ = i < count ? shown.digits[i] : '0';
  if (count > power) {
    *out++ = separator;
    Put(out, shown.digits + power, count - power);
  }
  return out;
}

}  // namespace

std::string IntToText(std::int32_t value) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The double rounding in FifteenDigits is intended; see there.
std::string WeightToText(double weight, char decimal_separator) {
  if (std::isnan(weight)) return "NAN";
  if (std::isinf(weight)) return weight > 0 ? "INF" : "-INF";
  if (weight == 0) return "0";

  const ShownDigits shown = FifteenDigits(std::fabs(weight));
  char text[kWeightTextSize];
  char* out = text;
  if (weight < 0) *out++ = '-';
  if (shown.power > 15 || shown.power < -3) {
    out = WriteScientific(out, text + sizeof text, shown, decimal_separator);
  } else {
    out = WriteFixed(out, shown, decimal_separator);
  }
  return std::string(text, out);
}

std::size_t ScanNumber(const char* text, double& value) {
  return Scan(text, kPointOnly, value);
}

double TextToNumber(const char* text) {
  return ReadNumber(text, kPointOnly);
}

std::int32_t TextToInt(const char* text) {
  return WholeLow32Bits(TextToNumber(text));
}

std::int32_t WeightToInt(double weight) {
  return WholeLow32Bits(weight);
}

double TypedTextToNumber(const char* text, char decimal_separator) {
  return ReadNumber(text, DecimalPoints{{',', UsableDecimalPoint(decimal_separator)}});
}

std::int32_t TypedTextToInt(const char* text, char decimal_separator) {
  return WholeLow32Bits(TypedTextToNumber(text, decimal_separator));
}
