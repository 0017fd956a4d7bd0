// Russian words after a numeral, for the keeper's messages. No Qt here.
#pragma once

#include <cstddef>

namespace text {

// The three forms a Russian noun (or verb) takes after a numeral: 1, 21,
// 101 байт; 2, 3, 4, 22 байта; 0, 5 to 20, 111 to 114 байтов.
const char* AfterNumeral(std::size_t n, const char* one, const char* few, const char* many);

}  // namespace text
