#include "datafile/datafile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "datafile/file_system.h"
#include "register/conversions.h"

namespace {

constexpr std::size_t kReadLimit = 1 << 20;

// The end-of-file mark of old text files; nothing at or after it is data.
constexpr char kEndOfData = '\x1A';

// Weights from this magnitude on keep only their first 19 significant
// digits; the digit positions after them are written as zeros.
constexpr double kLargeWeight = 1e13;
constexpr int kLargeWeightDigits = 19;

constexpr std::string_view kLineEnd = "\r\n";

int ClampCount(std::int32_t count) {
  if (count < 0) return 0;
  if (count > MaxRecords) return MaxRecords;
  return count;
}

// ---------------------------------------------------------------------------
// Writing

void AppendInt(std::string& out, std::int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
  out += kLineEnd;
}

// A text is written as its bytes up to the terminator. Line ends and the
// end-of-data mark inside a text would split its record on the next load and
// shift every record after it, so they are written as spaces.
void AppendText(std::string& out, const char* field, std::size_t field_size) {
  const std::size_t length = strnlen(field, field_size);
  for (std::size_t i = 0; i < length; ++i) {
    const char c = field[i];
    out += (c == '\r' || c == '\n' || c == kEndOfData) ? ' ' : c;
  }
  out += kLineEnd;
}

// A large weight: rounded to 19 significant digits, then laid out as a
// fixed-point number with six decimals, zeros standing for the digits that
// were not kept.
void AppendLargeWeight(std::string& out, double magnitude) {
  // "d.dddddddddddddddddde+XX": the 19 digits and the decimal exponent.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, kLargeWeightDigits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  char digits[kLargeWeightDigits];
  digits[0] = text[0];
  std::memcpy(digits + 1, text.data() + 2, kLargeWeightDigits - 1);
  int exponent = 0;
  std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);  // never negative

  auto digit_at = [&](int position) {
    return position < kLargeWeightDigits ? digits[position] : '0';
  };
  for (int position = 0; position <= exponent; ++position) out += digit_at(position);
  out += '.';
  for (int decimal = 1; decimal <= 6; ++decimal) out += digit_at(exponent + decimal);
}

// "%f" in the C locale for ordinary weights, whatever the process locale.
void AppendWeight(std::string& out, double weight) {
  if (std::isnan(weight)) {
    out += std::signbit(weight) ? "-NAN" : "+NAN";
  } else if (std::isinf(weight)) {
    out += weight < 0 ? "-INF" : "+INF";
  } else if (std::fabs(weight) >= kLargeWeight) {
    if (weight < 0) out += '-';
    AppendLargeWeight(out, std::fabs(weight));
  } else {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, weight, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
  }
  out += kLineEnd;
}

// ---------------------------------------------------------------------------
// Reading

// Takes the next line off `rest` into `line`, without its line end and
// without any CR byte. The end-of-data mark ends the last line and
// everything after it is dropped. Text after the last line end is a line of
// its own only when it holds something. Returns false when no line is left.
bool NextLine(std::string_view& rest, std::string& line) {
  line.clear();
  const std::size_t end = rest.find_first_of(std::string_view("\n\x1A", 2));
  const std::string_view raw = rest.substr(0, end);
  std::size_t start = 0;
  for (std::size_t cr; (cr = raw.find('\r', start)) != std::string_view::npos; start = cr + 1) {
    line.append(raw.substr(start, cr - start));
  }
  line.append(raw.substr(start));
  if (end == std::string_view::npos || rest[end] == kEndOfData) {
    rest = {};
    return !line.empty();
  }
  rest.remove_prefix(end + 1);
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// An integer at the start of the line: white space, an optional sign, at
// least one digit. A value beyond 32 bits is taken as the nearest 32-bit
// value. The rest of the line is ignored. Leaves `value` alone and returns
// false when the line holds no integer.
bool ScanInt(std::string_view line, std::int32_t& value) {
  std::size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  if (i == line.size() || line[i] < '0' || line[i] > '9') return false;

  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (line[i] - '0');
    if (magnitude > kLimit) magnitude = kLimit;  // saturate; later digits cannot lower it
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  value = static_cast<std::int32_t>(
      std::min<std::int64_t>(signed_value, std::numeric_limits<std::int32_t>::max()));
  return true;
}

// ---------------------------------------------------------------------------
// Files

std::string ErrorText(int error) {
  return std::strerror(error);
}

DataFileResult Failure(int error) {
  return {false, ErrorText(error), error};
}

}  // namespace

std::string FormatDataFile(const ZooTable& table) {
  const int count = ClampCount(table.Count);
  std::string out;
  AppendInt(out, count);
  for (int k = 0; k < count; ++k) {
    const ZooRecord& record = table.Slots[k];
    AppendInt(out, record.Number);
    AppendText(out, record.Species, sizeof record.Species);
    AppendText(out, record.Nickname, sizeof record.Nickname);
    AppendInt(out, record.Age);
    AppendWeight(out, record.Weight);
  }
  return out;
}

void ParseDataFile(ZooTable& table, std::string_view bytes) {
  table.ResetRecords();

  std::string line;
  if (!NextLine(bytes, line)) return;
  std::int32_t count = 0;
  if (ScanInt(line, count)) table.Count = ClampCount(count);

  // Records go into slots 0, 1, ... as long as lines remain, also beyond the
  // Count-th (those slots are outside the register), but never beyond the
  // table. A line without a value of its kind leaves its field alone.
  for (ZooRecord& record : table.Slots) {
    if (!NextLine(bytes, line)) return;
    ScanInt(line, record.Number);
    if (!NextLine(bytes, line)) return;
    // A text is its whole line, cut to the field (and at a NUL byte).
    CopyField(record.Species, line.c_str());
    if (!NextLine(bytes, line)) return;
    CopyField(record.Nickname, line.c_str());
    if (!NextLine(bytes, line)) return;
    ScanInt(line, record.Age);
    if (!NextLine(bytes, line)) return;
    ScanNumber(line.c_str(), record.Weight);
  }
}

DataFileResult WriteDataFile(const ZooTable& table, const char* path) {
  const int error = datafile_os::SaveFile(path, FormatDataFile(table));
  if (error != 0) return Failure(error);
  return {};
}

DataFileResult ReadDataFile(ZooTable& table, const char* path) {
  std::string bytes;
  DataFileResult result;
  const int error = datafile_os::ReadFileStart(path, kReadLimit, bytes);
  if (error != 0) result = Failure(error);
  if (!result.ok) {
    std::fputs(OpenErrorMessage().c_str(), stdout);
    std::fflush(stdout);
    return result;
  }
  ParseDataFile(table, bytes);
  return result;
}

std::string OpenErrorMessage() {
  return "\n Ошибка открытия файла \"dannie.txt\" ";
}
