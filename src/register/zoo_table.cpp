/*
 * Fills, walks, edits and compares a fixed array of records in which slots 0 to Count-1 are in use
 * and Current picks the one to act on. Built-in and entered records go through the same storing
 * step, which cuts texts to their fields. Overwriting and deleting act on Current, so it must be
 * set first, while appending moves it to the new record. Comparing two tables looks at the records
 * in use and ignores Current and EntryMode.
 */
#include "register/zoo_table.h"

#include <bit>
#include <cstring>

void CopyField(char* field, std::size_t field_size, const char* text) {
  if (field_size == 0) return;
  if (text == nullptr) text = "";
  std::size_t length = std::strlen(text);
  // One byte is kept for the terminator: a text of 120 bytes in a field of 100 is cut to 99, and
  // the zero goes to index 99.
  if (length > field_size - 1) length = field_size - 1;
  std::memcpy(field, text, length);
  field[length] = '\0';
}

namespace {

struct InitialRecord {
  std::int32_t number;
  const char* species;
  const char* nickname;
  std::int32_t age;
  double weight;
};

// Windows-1251 bytes of the built-in animals, one byte a letter.
constexpr InitialRecord kInitialRecords[] = {
    {1, "\xCA\xEE\xF8\xEA\xE0", "\xD1\xE8\xEC\xE0", 5, 4.2},             // Кошка Сима
    {2, "\xC1\xE8\xE3\xE8\xEC\xEE\xF2", "\xC1\xE8\xEC", 8, 956},         // Бигимот Бим
    {3, "\xC6\xE8\xF0\xE0\xF4", "\xCF\xE5\xF2\xFF", 5, 756},             // Жираф Петя
    {4, "\xD2\xE8\xE3\xF0", "\xC2\xE0\xED\xFC\xEA\xE0", 12, 463},        // Тигр Ванька
    {5, "\xCA\xEE\xF1\xF3\xEB\xFF", "\xCE\xEB\xFC\xF7\xE8\xEA", 5, 81},  // Косуля Ольчик
    {6, "\xD3\xE4\xE0\xE2", "\xCF\xFF\xF2\xED\xE0\xF8\xEA\xE0", 6, 32},  // Удав Пятнашка
    {7, "\xCC\xE5\xE4\xE2\xE5\xE4\xFC", "\xC3\xF0\xE8\xE7\xEB\xFF", 9, 562},  // Медведь Гризля
};

void StoreRecord(ZooRecord& slot, std::int32_t number, const char* species, const char* nickname,
                 std::int32_t age, double weight) {
  slot.Number = number;
  CopyField(slot.Species, species);
  CopyField(slot.Nickname, nickname);
  slot.Age = age;
  slot.Weight = weight;
}

}  // namespace

void ZooTable::LoadInitialRecords() {
  int slot = 0;
  for (const InitialRecord& r : kInitialRecords) {
    StoreRecord(Slots[slot++], r.number, r.species, r.nickname, r.age, r.weight);
  }
  Count = slot;
  Current = 0;
}

void ZooTable::MoveFirst() {
  Current = 0;
}

void ZooTable::MovePrevious() {
  if (Current > 0) {
    Current = Current - 1;
  } else {
    MoveLast();
  }
}

void ZooTable::MoveNext() {
  if (Current < Count - 1) {
    Current = Current + 1;
  } else {
    Current = 0;
  }
}

void ZooTable::MoveLast() {
  Current = Count > 0 ? Count - 1 : 0;
}

bool ZooTable::CommitEntry(std::int32_t Number, const char* Species, const char* Nickname,
                           std::int32_t Age, double Weight) {
  if (EntryMode == Adding) {
    if (Count >= MaxRecords) return false;
    Count = Count + 1;
    // Count has already grown, so this is the first free slot: with 7 records, Count becomes 8 and
    // the entry goes to slot 7.
    Current = Count - 1;
  } else if (!HasCurrentRecord()) {
    // Overwriting a slot that holds no record would store the entry where
    // nobody can see it again.
    return false;
  }
  StoreRecord(Slots[Current], Number, Species, Nickname, Age, Weight);
  return true;
}

void ZooTable::DeleteCurrent() {
  if (!HasCurrentRecord()) return;
  // With Count 7 and Current 2, slots 2 to 5 take the records of 3 to 6, and slot 6 takes the free
  // slot behind them. Count is the loop's bound, so it drops only afterwards.
  for (int i = Current; i < Count; ++i) {
    if (i + 1 < MaxRecords) {
      Slots[i] = Slots[i + 1];
      // Numbers may be anything a file held; wrap instead of overflowing.
      Slots[i].Number = static_cast<std::int32_t>(static_cast<std::uint32_t>(Slots[i].Number) - 1u);
    } else {
      // A full table has no free slot behind its last record to move up.
      Slots[i] = ZooRecord{};
    }
  }
  Count = Count - 1;
}

void ZooTable::ResetRecords() {
  for (int i = 0; i < Count && i < MaxRecords; ++i) {
    Slots[i] = ZooRecord{};
  }
}

const ZooRecord& ZooTable::CurrentSlot() const {
  int index = Current;
  // Current is a public field, so it is clamped before indexing: -1 reads slot 0 and 60 reads slot
  // 49.
  if (index < 0) index = 0;
  if (index >= MaxRecords) index = MaxRecords - 1;
  return Slots[index];
}

bool SameFields(const ZooRecord& a, const ZooRecord& b) {
  // Bytes left behind a terminator don't count, as strncmp stops there. Comparing weights by their
  // bits tells 0.0 from -0.0 and lets a NaN equal an identical NaN, which == would not.
  return a.Number == b.Number && a.Age == b.Age &&
         std::strncmp(a.Species, b.Species, sizeof a.Species) == 0 &&
         std::strncmp(a.Nickname, b.Nickname, sizeof a.Nickname) == 0 &&
         std::bit_cast<std::uint64_t>(a.Weight) == std::bit_cast<std::uint64_t>(b.Weight);
}

bool SameRecords(const ZooTable& a, const ZooTable& b) {
  if (a.Count != b.Count) return false;
  for (int i = 0; i < a.Count && i < MaxRecords; ++i) {
    if (!SameFields(a.Slots[i], b.Slots[i])) return false;
  }
  return true;
}
