// Telling a damaged file: what shows that the lines read were not a whole
// register as the writer makes it. The reader hands each line over as it
// reads it, so the file is read once. No Qt here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile/record_format.h"

namespace damage {

class DamageFinder {
 public:
  // `announced`: the number on the first line, `first`: how that line held it.
  DamageFinder(std::int32_t announced, record_format::LineVerdict first);

  // Each line after the first, in turn, numbered from 2, as it stands in
  // the data (not converted), of which only whether it is blank counts.
  // Returns whether the line belongs to the register: only those have their
  // fields checked.
  bool Saw(std::int32_t number, std::string_view as_is);

  // A number line of the register, and how it held its number.
  void NumberLine(std::int32_t number, record_format::LineVerdict verdict);
  // A weight line of the register.
  void WeightLine(std::int32_t number, const record_format::WeightLine& weight);
  // A text line of the register, and how it fitted its field.
  void TextLine(std::int32_t number, record_format::TextFit fit);

  // What was found, once the last line was seen; `unended_last_line`: the
  // last line of the data as it stands when no line end follows it (see
  // file_text::Lines::UnendedLastLine).
  FileDamage Finish(std::optional<std::string_view> unended_last_line) const;

 private:
  FileDamage damage_;
  std::int64_t register_end_;
  std::int32_t last_line_ = 1;
  std::int32_t last_filled_ = 1;  // the last line that is not blank
};

}  // namespace damage
