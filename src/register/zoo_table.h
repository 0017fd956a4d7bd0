// The animal register: a fixed table of 50 record slots held by value.
// Plain data, no allocation, no Qt: the windows, the data file code and the
// tests all work on the same struct.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int MaxRecords = 50;

// Field widths, terminator included.
inline constexpr std::size_t kSpeciesSize = 100;  // at most 99 characters
inline constexpr std::size_t kNicknameSize = 50;  // at most 49 characters

// What CommitEntry does with the entered values.
enum EntryModeValue : std::int32_t { Adding = 0, Editing = 1 };

// One animal. Texts are zero-terminated Windows-1251 bytes.
struct ZooRecord {
  std::int32_t Number;
  char Species[kSpeciesSize];
  char Nickname[kNicknameSize];
  std::int32_t Age;
  double Weight;
};

// A record's fields as the columns the windows show them in, in the card's
// order: the search window's chooser offers them so, and the list's columns
// are these.
enum RecordColumn : int {
  kNumberColumn = 0,
  kSpeciesColumn = 1,
  kNicknameColumn = 2,
  kAgeColumn = 3,
  kWeightColumn = 4,
};
inline constexpr int kColumnCount = kWeightColumn + 1;

// True for the columns that hold numbers (number, age and weight), which a
// table lines up on their last digit, as a ledger does.
constexpr bool IsNumberColumn(int column) {
  return column == kNumberColumn || column == kAgeColumn || column == kWeightColumn;
}

// Copies text into a fixed field, cutting it so that the terminator always
// fits. A null text counts as empty.
void CopyField(char* field, std::size_t field_size, const char* text);

template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
  CopyField(field, N, text);
}

// True when two records hold the same fields, texts up to their terminator
// and weights to the last bit.
bool SameFields(const ZooRecord& a, const ZooRecord& b);

class ZooTable {
 public:
  ZooRecord Slots[MaxRecords] = {};
  std::int32_t Current = 0;
  std::int32_t Count = 0;
  std::int32_t EntryMode = Adding;

  // The seven built-in animals; Count 7, Current 0.
  void LoadInitialRecords();

  // Navigation wraps around: the first record's predecessor is the last one
  // and the last one's successor the first. On an empty table every step
  // lands on slot 0, so Current never points outside the table.
  void MoveFirst();
  void MovePrevious();
  void MoveNext();
  void MoveLast();

  // Appends a record (Adding) or overwrites the one at Current (Editing).
  // Returns false and changes nothing when that is impossible: the table is
  // full (Adding), or there is no record at Current to overwrite (Editing).
  // Texts longer than their field are cut to it.
  bool CommitEntry(std::int32_t Number, const char* Species, const char* Nickname, std::int32_t Age,
                   double Weight);

  // Removes the record at Current; every record behind it moves one slot
  // forward and its Number falls by one. Does nothing when Current holds no
  // record in use.
  void DeleteCurrent();

  // Clears the records in use (slots 0 .. Count-1); Count, Current,
  // EntryMode and the free slots stay as they are.
  void ResetRecords();

  // True when Current designates a record in use.
  bool HasCurrentRecord() const { return Current >= 0 && Current < Count; }

  // The slot at Current; Current is kept inside the table by every
  // operation, so this never reaches outside it.
  const ZooRecord& CurrentSlot() const;
};

// True when two registers hold the same records, field for field; the slot
// shown is no part of the register.
bool SameRecords(const ZooTable& a, const ZooTable& b);
