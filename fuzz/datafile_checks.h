// The invariants every data file fuzz target checks after a load: what the
// register may hold, and that what was read is written and read back to the
// same register.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "text/cp1251.h"

namespace datafile_checks {

// Values no file can set, so that a change to them shows.
inline constexpr std::int32_t kCurrent = 3;
inline constexpr std::int32_t kEntryMode = Editing;

inline void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "datafile_fuzz: %s\n", what);
  std::abort();
}

inline std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline bool Terminated(const char* field, std::size_t size) {
  return std::memchr(field, '\0', size) != nullptr;
}

inline void CheckInvariants(const ZooTable& table) {
  Require(table.Count >= 0 && table.Count <= MaxRecords, "Count outside 0..50");
  Require(table.Current == kCurrent, "Current changed");
  Require(table.EntryMode == kEntryMode, "EntryMode changed");
  for (const ZooRecord& record : table.Slots) {
    Require(Terminated(record.Species, sizeof record.Species), "Species not terminated");
    Require(Terminated(record.Nickname, sizeof record.Nickname), "Nickname not terminated");
  }
}

// What reading back the line written for `written` must give: the weight
// itself when all its digits were written (infinities, and from 10^13 on,
// where 19 significant digits single out the double), NaN with its sign,
// and below 10^13 the double nearest to the six-decimal text of "%f".
inline void CheckWeight(double written, double read) {
  if (std::isnan(written)) {
    Require(std::isnan(read) && std::signbit(read) == std::signbit(written), "NaN lost its sign");
  } else if (std::isinf(written) || std::fabs(written) >= 1e13) {
    Require(Bits(read) == Bits(written), "weight did not come back bit for bit");
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%f", written);
    Require(Bits(read) == Bits(std::strtod(text, nullptr)), "weight not read as its text");
  }
}

inline ZooTable Prepared() {
  ZooTable table;
  table.LoadInitialRecords();
  table.Current = kCurrent;
  table.EntryMode = kEntryMode;
  return table;
}

// The file written for what was read must read back to the same records,
// and writing those again must give the same bytes.
inline void CheckRoundTrip(const ZooTable& table) {
  const std::string file = FormatDataFile(table);
  // A register whose bytes beyond ASCII happen to form mostly UTF-8 is read
  // back as UTF-8; every text then comes back as its conversion, each byte
  // that is no UTF-8 as "?".
  const bool as_utf8 = ReadsAsUtf8(file);
  auto expected = [as_utf8](const char* field) {
    if (!as_utf8) return std::string(field);
    return text::Utf8ToCp1251(field, text::OnMalformed::kReplaceEachByte).bytes;
  };
  ZooTable again = Prepared();
  const DataFileResult read = ParseDataFile(again, file);
  Require(read.ok, "a written register did not read");
  // Whatever the register holds, the file the program writes is whole.
  Require(!read.damage.Any(), "a written register read as damaged");
  Require(as_utf8 || read.invalid == 0, "a written register read with invalid bytes");
  CheckInvariants(again);
  Require(again.Count == table.Count, "Count changed on the round trip");
  for (int k = 0; k < table.Count; ++k) {
    const ZooRecord& a = table.Slots[k];
    const ZooRecord& b = again.Slots[k];
    Require(a.Number == b.Number, "Number changed on the round trip");
    Require(expected(a.Species) == b.Species, "Species changed on the round trip");
    Require(expected(a.Nickname) == b.Nickname, "Nickname changed on the round trip");
    Require(a.Age == b.Age, "Age changed on the round trip");
    CheckWeight(a.Weight, b.Weight);
  }
  if (!as_utf8) Require(FormatDataFile(again) == file, "second write differs from the first");
}

// Two loads of the same bytes tell the same about them.
inline bool SameFindings(const DataFileResult& a, const DataFileResult& b) {
  const FileDamage& x = a.damage;
  const FileDamage& y = b.damage;
  return a.missing == b.missing && a.encoding == b.encoding && a.invalid == b.invalid &&
         a.invalid_lines == b.invalid_lines && x.announced == y.announced &&
         x.records == y.records && x.cut_record == y.cut_record && x.cut_line == y.cut_line &&
         x.extra_from == y.extra_from && x.no_number == y.no_number &&
         x.more_than_number == y.more_than_number && x.out_of_range == y.out_of_range &&
         x.too_long == y.too_long && x.nul_byte == y.nul_byte && x.rounded == y.rounded;
}

}  // namespace datafile_checks
