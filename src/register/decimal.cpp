#include "register/decimal.h"

#include <charconv>

DecimalDigits DecimalDigitsOf(double magnitude, int count) {
  // "d.ddd...e±XX": the digits around the point, then the exponent.
  char text[kMaxDecimalDigits + 16];
  const char* const end =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count - 1)
          .ptr;
  DecimalDigits result{};
  result.count = count;
  result.digits[0] = text[0];
  const char* p = count > 1 ? text + 2 : text + 1;  // no point behind a single digit
  for (int i = 1; i < count; ++i) result.digits[i] = *p++;
  // p stands on the "e"; the sign is always written.
  const bool negative = p[1] == '-';
  int power = 0;
  std::from_chars(p + 2, end, power);
  result.exponent = negative ? -power : power;
  return result;
}
