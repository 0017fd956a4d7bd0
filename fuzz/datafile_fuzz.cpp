// Feeds the data file reader arbitrary bytes and checks what it leaves in
// the register, then checks that whatever was read is written and read back
// to the same register.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "datafile/datafile.h"

namespace {

// Values no file can set, so that a change to them shows.
constexpr std::int32_t kCurrent = 3;
constexpr std::int32_t kEntryMode = Editing;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "datafile_fuzz: %s\n", what);
  std::abort();
}

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool Terminated(const char* field, std::size_t size) {
  return std::memchr(field, '\0', size) != nullptr;
}

void CheckInvariants(const ZooTable& table) {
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
void CheckWeight(double written, double read) {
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

ZooTable Prepared() {
  ZooTable table;
  table.LoadInitialRecords();
  table.Current = kCurrent;
  table.EntryMode = kEntryMode;
  return table;
}

// The file written for what was read must read back to the same records,
// and writing those again must give the same bytes.
void CheckRoundTrip(const ZooTable& table) {
  const std::string file = FormatDataFile(table);
  ZooTable again = Prepared();
  ParseDataFile(again, file);
  CheckInvariants(again);
  Require(again.Count == table.Count, "Count changed on the round trip");
  for (int k = 0; k < table.Count; ++k) {
    const ZooRecord& a = table.Slots[k];
    const ZooRecord& b = again.Slots[k];
    Require(a.Number == b.Number, "Number changed on the round trip");
    Require(std::strcmp(a.Species, b.Species) == 0, "Species changed on the round trip");
    Require(std::strcmp(a.Nickname, b.Nickname) == 0, "Nickname changed on the round trip");
    Require(a.Age == b.Age, "Age changed on the round trip");
    CheckWeight(a.Weight, b.Weight);
  }
  Require(FormatDataFile(again) == file, "second write differs from the first");
}

// Any bit pattern as a weight: read back as CheckWeight says, written
// exactly as "%f" writes it below 10^13 and as wide as "%f" from there on.
void CheckAnyWeight(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return;
  ZooTable table;
  table.Count = 1;
  std::memcpy(&table.Slots[0].Weight, data, sizeof(double));
  const double weight = table.Slots[0].Weight;

  const std::string file = FormatDataFile(table);
  constexpr std::string_view kFirstLines = "1\r\n0\r\n\r\n\r\n0\r\n";
  Require(std::string_view(file).substr(0, kFirstLines.size()) == kFirstLines, "record garbled");
  const std::string_view line = std::string_view(file).substr(kFirstLines.size());

  ZooTable again;
  ParseDataFile(again, file);
  CheckWeight(weight, again.Slots[0].Weight);

  if (!std::isfinite(weight)) return;
  char text[400];
  std::snprintf(text, sizeof text, "%f\r\n", weight);
  if (std::fabs(weight) < 1e13) {
    Require(line == text, "weight not written as %f writes it");
  } else {
    Require(line.size() == std::strlen(text), "weight line not as wide as %f makes it");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZooTable table = Prepared();
  ParseDataFile(table, std::string_view(reinterpret_cast<const char*>(data), size));
  CheckInvariants(table);
  CheckRoundTrip(table);
  CheckAnyWeight(data, size);
  return 0;
}
