/*
 * Collects the signs of a damaged register while its lines are read, then sums them up. The
 * constructor judges the first line and fixes where the register ends. Saw must get the later
 * lines in order, because Finish works out the record count and any cut from the last line that is
 * not blank.
 */
#include "datafile/damage.h"

namespace damage {

using record_format::kRecordLines;
using record_format::LineVerdict;

DamageFinder::DamageFinder(std::int32_t announced, LineVerdict first)
    : register_end_(record_format::RegisterEnd(announced)) {
  damage_.announced = announced;
  if (first == LineVerdict::kWhole && announced < 0) first = LineVerdict::kOutOfRange;
  NumberLine(1, first);
}

bool DamageFinder::Saw(std::int32_t number, std::string_view as_is) {
  last_line_ = number;
  const bool blank = record_format::IsBlank(as_is);
  // Set before the range test, so lines past the register also count towards the records in
  // Finish.
  if (!blank) last_filled_ = number;
  if (number <= register_end_) return true;
  // Blank lines at the end are no damage: an editor may leave them.
  if (!blank && damage_.extra_from == 0) damage_.extra_from = number;
  return false;
}

void DamageFinder::NumberLine(std::int32_t number, LineVerdict verdict) {
  switch (verdict) {
    case LineVerdict::kWhole:
      break;
    case LineVerdict::kNoNumber:
      damage_.no_number.push_back(number);
      break;
    case LineVerdict::kMoreThanNumber:
      damage_.more_than_number.push_back(number);
      break;
    case LineVerdict::kOutOfRange:
      damage_.out_of_range.push_back(number);
      break;
  }
}

void DamageFinder::WeightLine(std::int32_t number, const record_format::WeightLine& weight) {
  NumberLine(number, weight.verdict);
  if (weight.rounded) damage_.rounded.push_back(number);
}

void DamageFinder::TextLine(std::int32_t number, record_format::TextFit fit) {
  switch (fit) {
    case record_format::TextFit::kWhole:
      break;
    case record_format::TextFit::kTooLong:
      damage_.too_long.push_back(number);
      break;
    case record_format::TextFit::kNulByte:
      damage_.nul_byte.push_back(number);
      break;
  }
}

FileDamage DamageFinder::Finish(std::optional<std::string_view> unended_last_line) const {
  FileDamage damage = damage_;
  const std::int32_t records = (last_filled_ - 1) / kRecordLines;
  damage.records = records;
  std::int32_t cut_record = 0;
  if ((last_filled_ - 1) % kRecordLines != 0) {
    cut_record = records + 1;
  } else if (records > 0 && last_filled_ == last_line_ && unended_last_line &&
             !record_format::HasAllItsDecimals(*unended_last_line)) {
    cut_record = records;
  }
  // A cut beyond the clamped count lies outside the register and is not reported.
  if (cut_record > 0 && cut_record <= record_format::ClampCount(damage.announced)) {
    damage.cut_record = cut_record;
    damage.cut_line = last_filled_;
  }
  return damage;
}

}  // namespace damage

bool FileDamage::Any() const {
  return announced > records || announced > MaxRecords || cut_record != 0 || extra_from != 0 ||
         !no_number.empty() || !more_than_number.empty() || !out_of_range.empty() ||
         !too_long.empty() || !nul_byte.empty() || !rounded.empty();
}
