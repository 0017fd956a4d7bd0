#include "datafile/reader.h"

#include <string>

#include "datafile/damage.h"
#include "datafile/file_text.h"
#include "datafile/record_format.h"

namespace reader {

namespace {

using namespace record_format;

// Reads the fields of a record off the lines, one a line, as long as lines
// last; a line without a value of its kind leaves its field alone. Returns
// false when the lines ran out.
bool ReadRecord(file_text::Lines& lines, damage::DamageFinder& finder, ZooRecord& record) {
  for (int field = 0; field < kRecordLines; ++field) {
    std::string_view line;
    if (!lines.Next(line)) return false;
    const std::int32_t number = lines.Number();
    const bool in_register = finder.Saw(number, lines.AsIs());
    auto text_line = [&](TextFit fit) {
      if (in_register) finder.TextLine(number, fit);
    };
    switch (static_cast<Field>(field)) {
      case Field::kNumber:
      case Field::kAge: {
        const IntLine scanned = ScanIntLine(line);
        if (scanned.read) {
          (static_cast<Field>(field) == Field::kNumber ? record.Number : record.Age) =
              scanned.value;
        }
        if (in_register) finder.NumberLine(number, scanned.verdict);
        break;
      }
      case Field::kSpecies:
        text_line(ScanText(line, record.Species, sizeof record.Species));
        break;
      case Field::kNickname:
        text_line(ScanText(line, record.Nickname, sizeof record.Nickname));
        break;
      case Field::kWeight: {
        const WeightLine scanned = ScanWeightLine(line);
        if (scanned.read) record.Weight = scanned.value;
        if (in_register) finder.WeightLine(number, scanned);
        break;
      }
    }
  }
  return true;
}

}  // namespace

DataFileResult Failure(int error_number) {
  DataFileResult result;
  result.ok = false;
  result.error_number = error_number;
  return result;
}

DataFileResult ParseData(ZooTable& table, std::string_view bytes, bool cut_short) {
  const file_text::Decoded data = file_text::Decode(bytes, cut_short);
  DataFileResult result;
  result.encoding = data.encoding;
  file_text::Lines lines(data, result);

  // A file that does not start with a number is no register (empty, zeros,
  // some other text): taking it would leave a register of blank records.
  std::string_view line;
  if (!lines.Next(line)) return Failure(kNoRegisterError);
  const IntLine count = ScanIntLine(line);
  if (!count.read) return Failure(kNoRegisterError);
  table.ResetRecords();
  table.Count = ClampCount(count.value);
  damage::DamageFinder finder(count.value, count.verdict);

  // Records go into slots 0, 1, ... as long as lines remain, also beyond the
  // Count-th (those slots are outside the register), but never beyond the
  // table. The lines after that are only looked at, for the damage.
  bool lines_left = true;
  for (ZooRecord& record : table.Slots) {
    lines_left = ReadRecord(lines, finder, record);
    if (!lines_left) break;
  }
  while (lines_left && lines.NextAsIs(line)) finder.Saw(lines.Number(), line);
  result.damage = finder.Finish(lines.UnendedLastLine());
  return result;
}

}  // namespace reader

DataFileResult ParseDataFile(ZooTable& table, std::string_view bytes) {
  return reader::ParseData(table, bytes, false);
}
