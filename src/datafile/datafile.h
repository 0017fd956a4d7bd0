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

#include <string>
#include <string_view>

#include "register/zoo_table.h"

inline constexpr const char* kDataFileName = "dannie.txt";

// The exact bytes of the file for the records in use.
std::string FormatDataFile(const ZooTable& table);

// Fills the register from the bytes of a data file: clears the records in
// use, then reads Count (kept within 0..MaxRecords) and at most MaxRecords
// records. A field whose line holds no value of its kind keeps what it held.
// Current and EntryMode are not touched.
void ParseDataFile(ZooTable& table, std::string_view bytes);

struct DataFileResult {
  bool ok = true;
  std::string error;  // why it failed, in the words of the system (strerror)
};

// Writes the register to `path` (default: dannie.txt in the current
// directory) through a temporary file in the same directory that is flushed
// to disk and then renamed over the old file. On any failure the old file is
// left as it was, the temporary is removed and the result says why.
DataFileResult WriteDataFile(const ZooTable& table, const char* path = kDataFileName);

// Reads `path` into the register. When the file cannot be opened or read the
// register is left exactly as it was, OpenErrorMessage() goes to standard
// output and the result says why.
DataFileResult ReadDataFile(ZooTable& table, const char* path = kDataFileName);

// The message written to standard output when the file cannot be opened
// for reading: "\n Ошибка открытия файла \"dannie.txt\" ", in UTF-8, the
// encoding of a terminal on this system.
std::string OpenErrorMessage();
