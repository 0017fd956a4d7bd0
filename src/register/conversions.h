// Conversions between the register's field values and their text forms.
// Plain functions over plain values; no state, no Qt. Texts are
// zero-terminated single-byte (Windows-1251) strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "%i": 0 -> "0", -15 -> "-15", no sign for positives, no grouping.
std::string IntToText(std::int32_t value);

// General format with 15 significant digits and the given decimal separator:
// 4.2 -> "4.2", 1e-5 -> "1E-5", 1234567890123456 -> "1.23456789012346E15",
// NaN -> "NAN", infinities -> "INF" / "-INF".
std::string WeightToText(double weight, char decimal_separator);

// Reads the number at the start of text as strtod does in the C locale,
// with the register's own rules (capital INF/NAN only behind a sign, no
// hexadecimal, at most 19 significant mantissa digits). Stores the value in
// `value` and returns how many bytes the number took, leading white space
// included; returns 0 and leaves `value` alone when the text does not begin
// with a number. A null text holds no number. "+NAN" and "-NAN" give a NaN
// with that sign bit.
std::size_t ScanNumber(const char* text, double& value);

// ScanNumber's value, or 0 when the text holds no number.
double TextToNumber(const char* text);

// TextToNumber, fraction dropped toward zero, then the low 32 bits.
// A magnitude of 2^63 or more, an infinity or NaN has no such integer and
// gives 0, the same as a text that holds no number ("1e19", "+INF" -> 0).
std::int32_t TextToInt(const char* text);

// The weight's fraction dropped toward zero, then the low 32 bits.
// A magnitude of 2^63 or more, an infinity or NaN gives 0, as in TextToInt.
std::int32_t WeightToInt(double weight);

// What the user typed into a window: like TextToNumber, but the decimal
// point may be ".", "," or the user's own separator, in every locale, so that
// a weight the card shows as "4,2" reads back as 4.2 and "410,5" typed where
// the separator is "." is 410.5, not 410. Only the first point of any kind
// counts ("1,5.3" reads 1.5). A separator that could itself be part of a
// number (a digit, a sign, "e", white space) adds nothing to "." and ",".
double TypedTextToNumber(const char* text, char decimal_separator);
std::int32_t TypedTextToInt(const char* text, char decimal_separator);
