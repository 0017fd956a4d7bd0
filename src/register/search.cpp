/*
 * Tests a single record against a search and formats a record for display, keeping no state; the
 * caller supplies the value both as text and as a number, and each column reads only the form it
 * needs.
 */
#include "register/search.h"

#include <cstring>

#include "register/conversions.h"

bool RecordMatches(const ZooRecord& record, int column, const char* value, double number) {
  switch (column) {
    case kNumberColumn:
      // A double holds every 32-bit integer exactly, so the conversion cannot make two different
      // numbers compare equal.
      return static_cast<double>(record.Number) == number;
    case kSpeciesColumn:
      return std::strstr(record.Species, value) != nullptr;
    case kNicknameColumn:
      return std::strstr(record.Nickname, value) != nullptr;
    case kAgeColumn:
      return static_cast<double>(record.Age) == number;
    case kWeightColumn:
      return record.Weight == number;
    default:
      return false;
  }
}

std::string ResultLine(const ZooRecord& record) {
  const char* const separator = "  ";
  std::string line = IntToText(record.Number);
  line += separator;
  line += record.Species;
  line += separator;
  line += record.Nickname;
  line += separator;
  line += IntToText(record.Age);
  line += separator;
  line += IntToText(WeightToInt(record.Weight));
  return line;
}
