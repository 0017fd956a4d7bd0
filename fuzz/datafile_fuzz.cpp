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
#include "datafile_checks.h"

namespace {

using namespace datafile_checks;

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
  const DataFileResult read =
      ParseDataFile(table, std::string_view(reinterpret_cast<const char*>(data), size));
  CheckInvariants(table);
  // Each line named for stray bytes holds at least one.
  Require(read.invalid_lines.size() <= read.invalid, "a line named without a stray byte");
  Require(read.invalid == 0 || read.encoding != FileEncoding::kWindows1251,
          "stray bytes in a file read byte for byte");
  CheckRoundTrip(table);
  CheckAnyWeight(data, size);
  return 0;
}
