// The record format of the data file, line by line: Count on the first
// line, then five lines a record (number, species, nickname, age, weight).
// The writer of the whole file is FormatDataFile (datafile.h); here are the
// scanners of single lines that the reader uses. Each scanner gives the
// value as the reader has always taken it and, in the same pass, whether
// the line held that value and nothing else, so that telling a damaged file
// never needs a second reading of the same line. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace record_format {

// The lines of one record, one a field, in this order.
inline constexpr int kRecordLines = 5;
enum class Field { kNumber, kSpecies, kNickname, kAge, kWeight };

// The end-of-file mark of old text files; nothing at or after it is data.
inline constexpr char kEndOfData = '\x1A';

// Count as the register takes it: within 0..MaxRecords.
std::int32_t ClampCount(std::int32_t count);

// The last line of the register that the first line announces (Count as
// written there, before clamping).
std::int64_t RegisterEnd(std::int32_t announced);

// What a number line holds besides its number.
enum class LineVerdict {
  kWhole,           // the number and at most white space around it
  kNoNumber,        // no number at its start
  kMoreThanNumber,  // other text after the number
  kOutOfRange,      // a number beyond what its field holds
};

// An integer line: white space, an optional sign, at least one digit. A
// value beyond 32 bits is taken as the nearest 32-bit value, and the rest
// of the line is ignored; `read` is false when the line holds no integer.
struct IntLine {
  bool read = false;
  std::int32_t value = 0;
  LineVerdict verdict = LineVerdict::kNoNumber;
};
IntLine ScanIntLine(std::string_view line);

// A weight line, read as ScanNumber reads it from the first byte that is
// not white space; `read` is false when it holds no number. A number too
// large for a double (read as an infinity) is out of range; `rounded` says
// that the value read is not what the line says and is no infinity: more
// decimals than the writer writes, or a number too small to be kept.
struct WeightLine {
  bool read = false;
  double value = 0.0;
  LineVerdict verdict = LineVerdict::kNoNumber;
  bool rounded = false;
};
WeightLine ScanWeightLine(std::string_view line);

// How a text line fitted its field.
enum class TextFit {
  kWhole,
  kTooLong,  // longer than the field holds: cut at its size
  kNulByte,  // cut at a NUL byte
};

// A text is its whole line, CR bytes dropped, cut to the field (`size`
// bytes with the terminator) and at a NUL byte.
TextFit ScanText(std::string_view line, char* field, std::size_t size);

// A weight as the writer writes it: six decimals, or a signed INF or NAN.
// A file cut inside its last weight ("12" of "12.500000") lacks some.
bool HasAllItsDecimals(std::string_view line);

// Nothing but white space (CR bytes included).
bool IsBlank(std::string_view line);

}  // namespace record_format
