// Writing the register to the data file and reading it back.
//
// The file is plain text: Count on the first line, then five lines a record
// (number, species, nickname, age, weight), every line ending in CR LF. Texts
// are written as the register holds them (Windows-1251 bytes) and read back
// as whole lines, so a text with spaces, or an empty one, survives a save.
//
// The byte-level reader and writer work on memory, so tests and the fuzz
// target need no disk; the file functions add opening, atomic replacing and
// error reporting. No Qt here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "register/zoo_table.h"

inline constexpr const char* kDataFileName = "dannie.txt";

// A load reads at most this many bytes of the file, whatever its size, and
// reads a longer file as if it ended there. The largest file the writer
// makes (50 records with every field at its widest, the widest weight
// having 309 digits) is about 25 KB; the bound is some forty times that, so
// a register edited by hand with room to spare still reads whole, while
// time and memory of a load stay those of a small file.
inline constexpr std::size_t kDataFileReadLimit = std::size_t{1} << 20;

// The exact bytes of the file for the records in use: Count, then per record
// Number, Species, Nickname, Age and Weight, each line ending in CR LF.
// Integers in decimal; texts as stored, except that CR, LF and 0x1A inside a
// text are written as spaces (they would split the record); weights with six
// decimals and "." whatever the locale. From 10^13 on only the first 19
// significant digits of a weight are written, zeros take the later digit
// positions; infinities are "+INF"/"-INF", NaN "+NAN"/"-NAN" by its sign.
std::string FormatDataFile(const ZooTable& table);

// Fills the register from the bytes of a data file. A 0x1A byte ends the
// data. Data that is valid UTF-8, holds more than ASCII and has only
// characters that Windows-1251 has (as a text editor that saves UTF-8
// leaves the file) is read as the same letters in Windows-1251, a byte
// order mark at its start dropped; any other data is read byte for byte.
// No register the writer makes is valid UTF-8 of that kind unless its only
// letters beyond ASCII are pairs such as "Рё" standing alone between ASCII.
// CR bytes are dropped wherever they stand, so CR LF and LF both end a
// line. Clears the records in use, then reads the first line as Count and
// each further group of five lines as the next slot's fields, into slots 0,
// 1, ... as long as lines last, at most MaxRecords of them (records behind
// the Count-th fill the following slots but stay outside the register).
// - A text field is its whole line, cut to the field (and at a NUL byte).
// - A number field is the number at the start of its line after white
//   space; the rest of the line is ignored. Integers beyond 32 bits read as
//   the nearest 32-bit value; weights are read as ScanNumber reads them.
// - A line without a number of its kind stores nothing: the field keeps what
//   it held, and the next line is still the next field.
// - Count is kept within 0..MaxRecords (below 0 gives 0, above gives
//   MaxRecords); an empty file or a first line without a number leaves it.
// Current and EntryMode are not touched.
void ParseDataFile(ZooTable& table, std::string_view bytes);

struct DataFileResult {
  bool ok = true;
  std::string error;     // why it failed, in the words of the system (strerror)
  int error_number = 0;  // the errno value behind it, for a message of one's own
};

// Writes the register to `path` (default: dannie.txt in the current
// directory) through a temporary file in the same directory that is flushed
// to disk and then renamed over the old file; the replaced file is kept as
// `path` + ".bak" where that can be done. A `path` that is a symbolic link
// stays one: the file it leads to is replaced. The new file keeps the
// permissions of the one it replaces, and its owner where the system allows.
// On any failure the old file is left as it was, the temporary is removed
// and the result says why.
DataFileResult WriteDataFile(const ZooTable& table, const char* path = kDataFileName);

// Reads `path` into the register. Only regular files are read, and only
// their first kDataFileReadLimit bytes, so neither time nor memory depends
// on the size of the file. When the bound cuts a UTF-8 character in two,
// its part is dropped. When the file cannot be opened or read (missing,
// access refused, a directory or device, an I/O error) the register is left
// exactly as it was, OpenErrorMessage() goes to standard output and the
// result says why; the caller shows that to the user as well.
DataFileResult ReadDataFile(ZooTable& table, const char* path = kDataFileName);

// The message written to standard output when the file cannot be opened
// for reading: "\n Ошибка открытия файла \"dannie.txt\" ", in UTF-8, the
// encoding of a terminal on this system.
std::string OpenErrorMessage();
