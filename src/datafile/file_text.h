// Telling what the bytes of a data file are (Windows-1251 as the program
// writes it, UTF-8 or UTF-16 as a text editor may save it) and handing the
// reader its lines in Windows-1251, noting on the way what could not be
// converted. No Qt here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "text/cp1251.h"

namespace file_text {

// The data as the lines are taken from it: up to the end-of-data mark, and
// in UTF-8 when the file is taken for UTF-8 or UTF-16 (converted to
// Windows-1251 a line at a time, see Lines). `storage` holds the text when
// it had to be made (from UTF-16). `cut_short`: the read bound may have cut
// the last character in two.
struct Decoded {
  std::string_view text;
  FileEncoding encoding = FileEncoding::kWindows1251;
};
Decoded Decode(std::string_view bytes, bool cut_short, std::string& storage);

// The lines of the data in turn, numbered from 1. From UTF-8 each line is
// converted to Windows-1251 as it is taken, so that only what is read is
// converted, and `result` notes what could not be: bytes that are no UTF-8
// with their lines, characters Windows-1251 lacks.
class Lines {
 public:
  Lines(const Decoded& data, DataFileResult& result);

  // The next line in Windows-1251, valid until the next call; false when
  // none is left.
  bool Next(std::string_view& line);
  // The next line as it stands in the data, not converted (and so noting
  // nothing), for what is looked at but not read.
  bool NextAsIs(std::string_view& line);

  // The number of the line last taken, and that line as it stands in the
  // data.
  std::int32_t Number() const { return number_; }
  std::string_view AsIs() const { return as_is_; }

 private:
  std::string_view rest_;
  bool utf8_;
  DataFileResult& result_;
  std::int32_t number_ = 0;
  std::string_view as_is_;
  std::string converted_;
  text::SeenCharacters named_;
};

}  // namespace file_text
