// The names of characters for the keeper's messages (the characters a file
// or a typed text held that Windows-1251 lacks), each as the keeper can
// recognise it. In UTF-8; no Qt here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace text {

// The characters for a message: "«大», «熊», «猫»", at most `most` of them,
// then " и ещё N" for the rest. A combining mark, which cannot be seen
// alone, is shown on a dotted circle; a character with no visible form at
// all is named by its code: "невидимый знак U+200B".
std::string ListCharacters(const std::vector<std::string>& characters, std::size_t most);

// The same list with a note in parentheses after each character that has a
// non-empty one at the same index of `notes`: "«é» (Кличка)".
std::string ListCharacters(const std::vector<std::string>& characters, std::size_t most,
                           const std::vector<std::string>& notes);

// True for a character that shows nothing, or nothing but a gap that cannot
// be told from an ordinary space: controls, format characters (zero-width
// space, direction marks, the byte order mark) and spaces other than U+0020.
bool IsInvisible(char32_t character);

}  // namespace text
