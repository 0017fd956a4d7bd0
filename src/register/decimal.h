// Small steps shared by the text conversions and the data file code, so that
// each rule is written once.
#pragma once

// Only the ASCII white space bytes: space and 0x09 to 0x0D. A Windows-1251
// letter (0x80 and above) is never white space, whatever isspace would say in
// some locale.
constexpr bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The largest number of significant digits DecimalDigitsOf gives.
inline constexpr int kMaxDecimalDigits = 40;

// A finite positive double written as `count` significant decimal digits,
// correctly rounded, and the power of ten of the first digit: magnitude is
// about d[0].d[1]d[2]... x 10^exponent. The digits are characters '0' to '9'.
struct DecimalDigits {
  char digits[kMaxDecimalDigits];
  int count;
  int exponent;
};

// `magnitude` must be finite and above zero; `count` lies in 1 to
// kMaxDecimalDigits. Does not depend on the process locale.
DecimalDigits DecimalDigitsOf(double magnitude, int count);
