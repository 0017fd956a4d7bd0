// Writing the register to the data file and reading it back: what the
// README's "The data file" promises (the format, the backup, the encodings
// a file is read in) is kept here.
//
// The file is plain text: Count on the first line, then five lines a record
// (number, species, nickname, age, weight), every line ending in CR LF. Texts
// are written as the register holds them (Windows-1251 bytes) and read back
// as whole lines, so a text with spaces, or an empty one, survives a save.
//
// The byte-level reader and writer work on memory, so tests and the fuzz
// target need no disk; the file functions add opening, atomic replacing and
// error reporting. No Qt here.
//
// This header is the only way in for the windows. Behind it, one job a file:
// record_format (the lines of a record, written and scanned), file_text
// (what encoding the bytes are in, and their lines), damage (what tells a
// damaged file, found while reading), reader (the read itself), messages
// (every sentence the keeper reads about the file), datafile.cpp (saving
// and loading a file) over file_system (the system calls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "register/zoo_table.h"

inline constexpr const char* kDataFileName = "dannie.txt";

// A load reads at most this many bytes of the file, whatever its size, and
// reads a longer file as if it ended there. The largest file the writer
// makes (50 records with every field at its widest, the widest weight
// having 309 digits) is about 25 KB; the bound is some forty times that, so
// a register edited by hand with room to spare still reads whole, while
// time and memory of a load stay those of a small file.
inline constexpr std::size_t kDataFileReadLimit = std::size_t{1} << 20;

// Failures of the data file's own, beside the system's errno values (which
// are all positive).
// The file holds no register: its first line holds no number.
inline constexpr int kNoRegisterError = -1;
// The name is a symbolic link that someone else planted in a folder that
// everyone may write to and that keeps others' files (such as /tmp):
// followed, it would let that user choose which file of ours the save
// replaces. The kernel refuses such links to other programs too.
inline constexpr int kUntrustedLinkError = -2;
// Another program keeps the file open and lets no one else replace or read
// it (a spreadsheet that has it open, say); holds of a moment are waited
// out before this is said.
inline constexpr int kFileInUseError = -3;
// The file is marked read-only (on Windows): a save does not write over it.
inline constexpr int kReadOnlyFileError = -4;

// How the reader took the file's text.
enum class FileEncoding {
  kWindows1251,  // byte for byte, as the program writes it
  kUtf8,         // as a text editor saves UTF-8
  kUtf16,        // as Windows Notepad saves "Unicode", with a byte order mark
};

// What a load found that tells the file is not a whole register, although
// it was read (lines numbered from 1). The register holds what was read.
struct FileDamage {
  // The number of records the first line gives, and the whole records
  // (five lines each) that follow it.
  std::int32_t announced = 0;
  std::int32_t records = 0;
  // The file breaks off inside record `cut_record` (from 1), at line
  // `cut_line`: the record lacks lines, or its last weight lacks digits
  // and the line end after it. 0: no record is cut off.
  std::int32_t cut_record = 0;
  std::int32_t cut_line = 0;
  // The first line after the register's last record that is not blank,
  // when the file goes on there; 0: it does not.
  std::int32_t extra_from = 0;
  // Number lines of the register's records (and the first line) that hold
  // no number, a number followed by more than white space, or a number
  // beyond what its field holds.
  std::vector<std::int32_t> no_number = {};
  std::vector<std::int32_t> more_than_number = {};
  std::vector<std::int32_t> out_of_range = {};
  // Text lines of the register's records that were cut: longer than their
  // field holds, or at a NUL byte (which no text holds); the next save
  // would write the cut text.
  std::vector<std::int32_t> too_long = {};
  std::vector<std::int32_t> nul_byte = {};
  // Weight lines whose number the register cannot keep as written: more
  // decimals than the six the writer writes, or too small to be told from
  // 0. (A weight too large for a double is out of range.)
  std::vector<std::int32_t> rounded = {};

  bool Any() const;
};

struct DataFileResult {
  bool ok = true;
  // Why it failed: an errno value, or one of the data file's own codes
  // above (FailureReason says it in Russian).
  int error_number = 0;
  // After a load of a UTF-8 or UTF-16 file: the characters it held that
  // Windows-1251 lacks, each once, in the order they first appear; each was
  // read as "?".
  std::vector<std::string> missing;
  // After a load: how the text was taken, how many bytes (UTF-16: code
  // units) were no text of that encoding, each read as "?", and on which
  // lines they stand.
  FileEncoding encoding = FileEncoding::kWindows1251;
  std::size_t invalid = 0;
  std::vector<std::int32_t> invalid_lines;
  FileDamage damage;
};

// The exact bytes of the file for the records in use: Count, then per record
// Number, Species, Nickname, Age and Weight, each line ending in CR LF.
// Integers in decimal; texts as stored, except that CR, LF and 0x1A inside a
// text are written as spaces (they would split the record); weights with six
// decimals and "." whatever the locale. From 10^13 on only the first 19
// significant digits of a weight are written, zeros take the later digit
// positions; infinities are "+INF"/"-INF", NaN "+NAN"/"-NAN" by its sign.
std::string FormatDataFile(const ZooTable& table);

// Fills the register from the bytes of a data file. A 0x1A byte (in
// UTF-16, the character U+001A) ends the data. Data that is mostly UTF-8
// (at least three of every four of its bytes beyond ASCII form UTF-8, as a
// text editor that saves UTF-8 leaves the file, maybe with a stray byte)
// is read as the same letters in Windows-1251, a byte order mark at its
// start dropped; each byte that is no UTF-8 becomes "?" and is counted in
// the result with its line. Data that starts with a UTF-16 byte order mark
// (either byte order) is read as UTF-16 the same way. In both, a character
// that Windows-1251 lacks becomes "?" and is named in the result. Any other
// data is read byte for byte. A register of Russian words as the writer
// makes it is never mostly UTF-8 (see ReadsAsUtf8).
// CR bytes are dropped wherever they stand, so CR LF and LF both end a
// line. Data whose first line holds no number holds no register: the
// table is left exactly as it was and the result says kNoRegisterError.
// Otherwise clears the records in use, then reads the first line as Count
// and each further group of five lines as the next slot's fields, into
// slots 0, 1, ... as long as lines last, at most MaxRecords of them
// (records behind the Count-th fill the following slots but stay outside
// the register).
// - A text field is its whole line, cut to the field (and at a NUL byte);
//   a cut text of the register is damage.
// - A number field is the number at the start of its line after white
//   space; the rest of the line is ignored. Integers beyond 32 bits read as
//   the nearest 32-bit value; weights are read as ScanNumber reads them
//   (a weight beyond the range of a double as an infinity, one with more
//   decimals rounded), and a weight of the register that a save would not
//   write back as it stands is damage.
// - A line without a number of its kind stores nothing: the field keeps what
//   it held, and the next line is still the next field.
// - Count is kept within 0..MaxRecords (below 0 gives 0, above gives
//   MaxRecords).
// Current and EntryMode are not touched. Afterwards the result says what
// tells that the file was not a whole register (FileDamage); that changes
// nothing in what was read.
DataFileResult ParseDataFile(ZooTable& table, std::string_view bytes);

// True when the reader takes `bytes` (the data before any 0x1A) for UTF-8.
// A Windows-1251 byte beyond ASCII forms UTF-8 with the bytes after it
// only when a capital (or а to ф) is followed by signs from 0x80 to 0xBF
// (Ё, ё, №, «, », dashes): a small letter never continues a sequence. So
// in a Russian word at most its capital and an "ё" after it form UTF-8,
// and every later letter does not: a word of three letters is at most two
// thirds UTF-8 ("Пёс"), a longer one or a register of such words less. A
// Cyrillic letter in UTF-8 takes two bytes, so one stray byte even beside
// a two-letter word leaves four fifths. Three quarters lies between. Data
// that is all UTF-8 is taken whatever its letters, as before: "ЕЁ" or
// "Рё" alone among Latin text reads as UTF-8.
bool ReadsAsUtf8(std::string_view bytes);

// Writes the register to `path` (default: dannie.txt in the current
// directory) through a temporary file in the same directory that is flushed
// to disk and then renamed over the old file; the replaced file is kept as
// `path` + ".bak" where that can be done, unless this run of the program
// wrote it (the backup holds the newest file the run did not write). A
// `path` that is a symbolic link stays one: the file it leads to is
// replaced; in a sticky folder that everyone may write to, a link on the
// way (the name or a folder of the path) is followed only when it is the
// saving user's or the folder owner's (kUntrustedLinkError otherwise). Only a regular file is
// replaced: a folder gives EISDIR, a device, pipe or socket EINVAL. The
// backup follows the same rules, and one that may not be made is skipped.
// The new file keeps the permissions of the one it replaces, and its owner
// where the system allows. On Windows a file marked read-only is not
// written over (kReadOnlyFileError), and a file another program holds is
// waited for about two seconds before the save gives up (kFileInUseError).
// On any failure the old file is left as it was, the temporary is removed
// and the result says why.
DataFileResult WriteDataFile(const ZooTable& table, const char* path = kDataFileName);

// Writes `bytes` as the whole file at `path` (UTF-8 on every system) by the
// same safe save as WriteDataFile, backup included: a list exported over an
// older one never leaves half a file, and a failure says why in the same
// words as a failed save of the register.
DataFileResult WriteWholeFile(const char* path, std::string_view bytes);

// Reads `path` into the register, following links by the same rule as
// WriteDataFile (kUntrustedLinkError). Only regular files are read, and only
// their first kDataFileReadLimit bytes, so neither time nor memory depends
// on the size of the file. When the bound cuts a UTF-8 character in two,
// its part is dropped. When the file cannot be opened or read (missing,
// access refused, a directory or device, an I/O error) or holds no register
// (kNoRegisterError), the register is left exactly as it was,
// OpenErrorMessage() goes to standard output and the result says why; the
// caller shows that to the user as well. A file another program holds is
// waited for as by WriteDataFile. The result names the characters a UTF-8
// file held that Windows-1251 lacks. When `bytes` is given, it receives the
// bytes read from a file that loaded.
DataFileResult ReadDataFile(ZooTable& table, const char* path = kDataFileName,
                            std::string* bytes = nullptr);

// The bytes a load of `path` reads, read as ReadDataFile reads them (the
// same rules for links, the same bound, the same wait for another
// program's hold), without a message on standard output.
DataFileResult ReadDataFileBytes(std::string& bytes, const char* path = kDataFileName);

// Fills the register from bytes that ReadDataFileBytes read, as a load of
// them does: as ParseDataFile, and a character the read bound cut in two
// is dropped.
DataFileResult ParseReadBytes(ZooTable& table, std::string_view bytes);

// Why a file command failed, in Russian (UTF-8), for every value
// `error_number` can hold: the usual causes by name, any other errno value
// as a general text with its number.
std::string FailureReason(int error_number);

// The same words for an errno value as the system gave it, met outside the
// data file's own calls (the recovery copy is written through Qt): folded
// first as those calls fold theirs, so a full quota is a full disk here too.
std::string SystemFailureReason(int error_number);

// The notice after a load that read characters Windows-1251 lacks as "?":
// names them, in Russian (UTF-8).
std::string MissingCharactersNotice(const std::vector<std::string>& missing);

// The one notice after a load that succeeded: what was wrong with the file,
// the bytes that were no text of its encoding and the characters
// Windows-1251 lacks, in Russian (UTF-8), each part a paragraph. Empty when
// the file was read whole and as written.
std::string LoadNotice(const DataFileResult& result);

// The message after a load that failed: "Ошибка открытия файла
// \"dannie.txt\": " and the reason, in Russian (UTF-8).
std::string LoadFailureMessage(const DataFileResult& result);

// The message after a save that failed: the reason, and that the file that
// was there is unchanged, in Russian (UTF-8). The same sentence serves every
// file the program writes this way (an exported list too), by its name.
std::string SaveFailureMessage(const DataFileResult& result,
                               std::string_view file_name = kDataFileName);

// The message written to standard output when the file cannot be opened
// for reading: "\n Ошибка открытия файла \"dannie.txt\" ", in UTF-8, the
// encoding of a terminal on this system.
std::string OpenErrorMessage();
