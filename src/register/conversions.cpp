#include "register/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

// Nothing here may depend on the process locale: a user whose decimal
// separator is "," still reads and writes "." wherever a "." is meant. The
// <charconv> functions never look at the locale; strtod, snprintf and
// iostreams do, so they are not used.

namespace {

// Only the ASCII white space bytes; a Windows-1251 letter (0x80 and above)
// must never be taken for one, whatever isspace would say in some locale.
bool IsSpace(unsigned char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Digits of the mantissa beyond this many significant ones read as zeros.
constexpr int kSignificantDigits = 19;

// Exponents beyond these take every mantissa out of the double range, so
// the exponent's own digits need not be read further than this.
constexpr std::int64_t kExponentLimit = 100000;

// A separator that could be part of a number in its own right can't also be
// the decimal point; such a setting falls back to ".".
char UsableDecimalPoint(char separator) {
  const auto c = static_cast<unsigned char>(separator);
  if (c == '\0' || IsDigit(c) || IsSpace(c) || c == '+' || c == '-' || c == 'e' || c == 'E') {
    return '.';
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

// The number reader behind ScanNumber and the typed variants: `point` is
// accepted as the decimal point besides ".", and only the first point of
// either kind counts.
std::size_t Scan(const char* text, char point, double& value) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (IsSpace(static_cast<unsigned char>(*p))) ++p;

  bool negative = false;
  const bool has_sign = *p == '+' || *p == '-';
  if (has_sign) negative = *p++ == '-';

  // The words count only in capitals and only right behind a sign: the
  // data file writes "+INF" and "-NAN", and a bare "INF" holds no number.
  if (has_sign && p[0] == 'I' && p[1] == 'N' && p[2] == 'F') {
    const double inf = std::numeric_limits<double>::infinity();
    value = negative ? -inf : inf;
    return static_cast<std::size_t>(p + 3 - text);
  }
  if (has_sign && p[0] == 'N' && p[1] == 'A' && p[2] == 'N') {
    value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    return static_cast<std::size_t>(p + 3 - text);
  }

  // value = digits × 10^exponent, keeping the first significant digits only.
  char digits[kSignificantDigits];
  int count = 0;
  std::int64_t exponent = 0;
  bool any_digit = false;
  bool after_point = false;
  for (;; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (IsDigit(c)) {
      any_digit = true;
      if (count == 0 && c == '0') {
        if (after_point) --exponent;  // a leading zero only moves the point
      } else if (count < kSignificantDigits) {
        digits[count++] = static_cast<char>(c);
        if (after_point) --exponent;
      } else if (!after_point) {
        ++exponent;  // a dropped digit in front of the point reads as zero
      }
    } else if (!after_point && (c == '.' || c == static_cast<unsigned char>(point))) {
      after_point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return 0;

  // An exponent counts only when a digit follows "e" and its sign; "5e" and
  // "5e+" are the number 5 followed by other text.
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool negative_exponent = false;
    if (*q == '+' || *q == '-') negative_exponent = *q++ == '-';
    if (IsDigit(static_cast<unsigned char>(*q))) {
      std::int64_t power = 0;
      for (; IsDigit(static_cast<unsigned char>(*q)); ++q) {
        if (power < kExponentLimit) power = power * 10 + (*q - '0');
      }
      exponent += negative_exponent ? -power : power;
      p = q;
    }
  }

  double magnitude = 0.0;
  if (count > 0) {
    while (digits[count - 1] == '0') {  // trailing zeros only lengthen the text
      --count;
      ++exponent;
    }
    magnitude = DecimalToDouble(digits, count, exponent);
  }
  value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(p - text);
}

double ReadNumber(const char* text, char point) {
  double value = 0.0;
  Scan(text, point, value);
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

}  // namespace

std::string IntToText(std::int32_t value) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string IntToDecimal(std::int32_t value) {
  return IntToText(value);
}

std::string WeightToText(double weight, char decimal_separator) {
  if (std::isnan(weight)) return "NAN";
  if (std::isinf(weight)) return weight > 0 ? "INF" : "-INF";
  if (weight == 0) return "0";

  // 18 significant digits, correctly rounded: "d.ddddddddddddddddde±XX".
  char wide[40];
  const char* const wide_end =
      std::to_chars(wide, wide + sizeof wide, std::fabs(weight), std::chars_format::scientific, 17)
          .ptr;

  // The exponent after "e", with the point moved in front of the first digit.
  const char* e = wide + 19;
  const bool negative_power = e[1] == '-';
  int power = 0;
  std::from_chars(e + 2, wide_end, power);
  int exponent = (negative_power ? -power : power) + 1;

  // Cut to 15 digits; the 16th decides, with the carry going as far as needed.
  char digits[15];
  digits[0] = wide[0];
  for (int i = 1; i < 15; ++i) digits[i] = wide[i + 1];
  if (wide[16] >= '5') {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exponent;
    }
  }
  int count = 15;
  while (count > 1 && digits[count - 1] == '0') --count;

  char text[40];
  char* out = text;
  if (weight < 0) *out++ = '-';
  if (exponent > 15 || exponent < -3) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = decimal_separator;
      for (int i = 1; i < count; ++i) *out++ = digits[i];
    }
    *out++ = 'E';
    out = std::to_chars(out, text + sizeof text, exponent - 1).ptr;
  } else if (exponent <= 0) {
    *out++ = '0';
    *out++ = decimal_separator;
    for (int i = exponent; i < 0; ++i) *out++ = '0';
    for (int i = 0; i < count; ++i) *out++ = digits[i];
  } else {
    for (int i = 0; i < exponent; ++i) *out++ = i < count ? digits[i] : '0';
    if (count > exponent) {
      *out++ = decimal_separator;
      for (int i = exponent; i < count; ++i) *out++ = digits[i];
    }
  }
  return std::string(text, out);
}

std::size_t ScanNumber(const char* text, double& value) {
  return Scan(text, '.', value);
}

double TextToNumber(const char* text) {
  return ReadNumber(text, '.');
}

std::int32_t TextToInt(const char* text) {
  return WholeLow32Bits(TextToNumber(text));
}

double TextToWeight(const char* text) {
  return TextToNumber(text);
}

std::int32_t WeightToInt(double weight) {
  return WholeLow32Bits(weight);
}

double TypedTextToNumber(const char* text, char decimal_separator) {
  return ReadNumber(text, UsableDecimalPoint(decimal_separator));
}

std::int32_t TypedTextToInt(const char* text, char decimal_separator) {
  return WholeLow32Bits(TypedTextToNumber(text, decimal_separator));
}

double TypedTextToWeight(const char* text, char decimal_separator) {
  return TypedTextToNumber(text, decimal_separator);
}
