// Telling what the bytes of a data file are (Windows-1251 as the program
// writes it, UTF-8 or UTF-16 as a text editor may save it) and handing the
// reader its lines in Windows-1251, noting on the way what could not be
// converted. No Qt here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "text/cp1251.h"

namespace file_text {

// The data as the lines are taken from it: up to the end-of-data mark, in
// UTF-8 when the file is taken for UTF-8, and as its UTF-16 code units
// (without the byte order mark) in `order` when it is taken for UTF-16.
// Either is converted to Windows-1251 a line at a time, see Lines.
// `cut_short`: the read bound may have cut the last character in two.
struct Decoded {
  std::string_view text;
  FileEncoding encoding = FileEncoding::kWindows1251;
  text::ByteOrder order = text::ByteOrder::kLittleEndian;
};
Decoded Decode(std::string_view bytes, bool cut_short);

// The lines of the data in turn, numbered from 1. From UTF-8 and UTF-16
// each line is converted to Windows-1251 as it is taken, so that only what
// is read is converted, and `result` notes what could not be: bytes (UTF-16:
// code units) that are no text of the encoding with their lines, characters
// Windows-1251 lacks. UTF-16 goes to Windows-1251 straight: converting the
// whole file to UTF-8 first and each line back took longer than anything
// else in a load, four times a file of Russian text of the same size when
// Windows-1251 lacked every character.
class Lines {
 public:
  Lines(const Decoded& data, DataFileResult& result);

  // The next line in Windows-1251, valid until the next call; false when
  // none is left.
  bool Next(std::string_view& line);
  // The next line as it stands in the data, not converted (and so noting
  // nothing), for what is looked at but not read. UTF-16, which the damage
  // finder cannot look at, comes converted to Windows-1251 all the same,
  // still noting nothing: an ASCII character stays itself, and everything
  // else becomes a byte beyond ASCII or "?", so a line of white space stays
  // one and no other line becomes one.
  bool NextAsIs(std::string_view& line);

  // The number of the line last taken, and that line as NextAsIs gives it.
  std::int32_t Number() const { return number_; }
  std::string_view AsIs() const { return as_is_; }

  // The last line of the data as it stands when no line end (LF or CR)
  // follows it: the data may have been cut there. UTF-16 comes as UTF-8, so
  // that what follows a weight's point counts as in the same text saved as
  // UTF-8. Nothing when the data is empty or ends in a line end. Valid
  // until the next call.
  std::optional<std::string_view> UnendedLastLine();

 private:
  bool Take(std::string_view& line, bool noting);

  std::string_view data_;
  std::string_view rest_;
  FileEncoding encoding_;
  text::ByteOrder order_;
  DataFileResult& result_;
  std::int32_t number_ = 0;
  std::string_view as_is_;
  std::string converted_;
  std::string last_line_;
  text::SeenCharacters named_;
  text::SeenCharacters unnamed_;  // for the lines that note nothing
};

}  // namespace file_text
