/*
 * Chooses one of the caller's three word forms by the numeral's last digits.
 */
#include "text/numerals.h"

namespace text {

const char* AfterNumeral(std::size_t n, const char* one, const char* few, const char* many) {
  // Tested first, as 11 would otherwise pass for 1.
  if (n % 100 >= 11 && n % 100 <= 14) return many;
  if (n % 10 == 1) return one;
  if (n % 10 >= 2 && n % 10 <= 4) return few;
  return many;
}

}  // namespace text
