#include "datafile/record_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "datafile/datafile.h"
#include "register/conversions.h"
#include "register/decimal.h"

namespace record_format {

namespace {

// Weights from this magnitude on keep only their first 19 significant
// digits; the digit positions after them are written as zeros.
constexpr double kLargeWeight = 1e13;
constexpr int kLargeWeightDigits = 19;

constexpr std::string_view kLineEnd = "\r\n";

// ---------------------------------------------------------------------------
// Writing

void AppendInt(std::string& out, std::int32_t value) {
  out += IntToText(value);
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
  const DecimalDigits kept = DecimalDigitsOf(magnitude, kLargeWeightDigits);
  auto digit_at = [&](int position) {
    return position < kLargeWeightDigits ? kept.digits[position] : '0';
  };
  for (int position = 0; position <= kept.exponent; ++position) out += digit_at(position);
  out += '.';
  for (int decimal = 1; decimal <= 6; ++decimal) out += digit_at(kept.exponent + decimal);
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

// The bytes of one line with every CR byte dropped, read one at a time, so
// that no field needs a copy of more of its line than it can use.
class LineBytes {
 public:
  explicit LineBytes(std::string_view raw) : raw_(raw) { SkipCarriageReturns(); }

  // The current byte; a NUL stands for the end of the line.
  char Peek() const { return position_ < raw_.size() ? raw_[position_] : '\0'; }
  bool AtEnd() const { return position_ == raw_.size(); }
  void Advance() {
    ++position_;
    SkipCarriageReturns();
  }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(Peek())) Advance();
  }

 private:
  void SkipCarriageReturns() {
    while (position_ < raw_.size() && raw_[position_] == '\r') ++position_;
  }

  std::string_view raw_;
  std::size_t position_ = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// After the number, only white space (and CR bytes) may follow.
LineVerdict RestOfNumberLine(LineBytes& line) {
  line.SkipSpace();
  return line.AtEnd() ? LineVerdict::kWhole : LineVerdict::kMoreThanNumber;
}

// The line without its CR bytes, as one text.
std::string Joined(std::string_view raw) {
  std::string text;
  for (LineBytes line(raw); !line.AtEnd(); line.Advance()) text += line.Peek();
  return text;
}

// Whether a save writes `value`, read from the digits of `number`, so that
// it reads back as the same value, and a value of 0 came from a number of
// nothing but zeros. Six decimals below 10^13 and 19 significant digits
// above single out every value the writer wrote; a number with more
// decimals, or one so small it reads as 0, does not come back.
bool WritesBackAs(double value, std::string_view number) {
  if (value == 0.0) {
    const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
    return mantissa.find_first_of("123456789") == std::string_view::npos;
  }
  std::string written;
  AppendWeight(written, value);
  double back = 0.0;
  ScanNumber(written.c_str(), back);
  return back == value;
}

}  // namespace

std::int32_t ClampCount(std::int32_t count) {
  return std::clamp<std::int32_t>(count, 0, MaxRecords);
}

std::int64_t RegisterEnd(std::int32_t announced) {
  return 1 + std::int64_t{kRecordLines} * ClampCount(announced);
}

IntLine ScanIntLine(std::string_view raw) {
  LineBytes line(raw);
  line.SkipSpace();
  const bool negative = line.Peek() == '-';
  if (line.Peek() == '+' || negative) line.Advance();
  IntLine scanned;
  if (!IsDigit(line.Peek())) return scanned;

  // Later digits cannot bring a magnitude beyond 2^31 back within 32 bits,
  // so it stops growing there; the digits are still read to the end, to
  // tell what follows them.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; IsDigit(line.Peek()); line.Advance()) {
    magnitude = std::min(magnitude * 10 + (line.Peek() - '0'), kLimit + 1);
  }
  scanned.read = true;
  scanned.value = static_cast<std::int32_t>(
      negative ? -std::min(magnitude, kLimit)
               : std::min<std::int64_t>(magnitude, std::numeric_limits<std::int32_t>::max()));
  scanned.verdict = RestOfNumberLine(line);
  if (scanned.verdict == LineVerdict::kWhole && magnitude > (negative ? kLimit : kLimit - 1)) {
    scanned.verdict = LineVerdict::kOutOfRange;
  }
  return scanned;
}

WeightLine ScanWeightLine(std::string_view raw) {
  // ScanNumber takes only bytes a number is made of and stops at the first
  // other one, so reading it off the whole line gives the value and where
  // the number ends at once.
  const std::string text = Joined(raw);
  WeightLine scanned;
  const std::size_t taken = ScanNumber(text.c_str(), scanned.value);
  if (taken == 0) return scanned;
  scanned.read = true;
  LineBytes rest(std::string_view(text).substr(taken));
  scanned.verdict = RestOfNumberLine(rest);
  const std::string_view number = std::string_view(text).substr(0, taken);
  const bool written_out = number.find_first_of("IN") == std::string_view::npos;  // not INF, NAN
  if (std::isinf(scanned.value) && written_out) {
    if (scanned.verdict == LineVerdict::kWhole) scanned.verdict = LineVerdict::kOutOfRange;
  } else if (written_out) {
    scanned.rounded = !WritesBackAs(scanned.value, number);
  }
  return scanned;
}

TextFit ScanText(std::string_view raw, char* field, std::size_t size) {
  std::size_t length = 0;
  LineBytes line(raw);
  for (; !line.AtEnd() && line.Peek() != '\0' && length < size - 1; line.Advance()) {
    field[length++] = line.Peek();
  }
  field[length] = '\0';
  if (line.AtEnd()) return TextFit::kWhole;
  return line.Peek() == '\0' ? TextFit::kNulByte : TextFit::kTooLong;
}

bool HasAllItsDecimals(std::string_view raw) {
  std::string text = Joined(raw);
  const std::size_t end = text.find_last_not_of(" \t\v\f");
  text.erase(end == std::string::npos ? 0 : end + 1);
  if (text == "+INF" || text == "-INF" || text == "+NAN" || text == "-NAN") return true;
  const std::size_t point = text.find('.');
  return point != std::string::npos && text.size() - point - 1 == 6;
}

bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), IsSpace);
}

}  // namespace record_format

std::string FormatDataFile(const ZooTable& table) {
  using namespace record_format;
  const std::int32_t count = ClampCount(table.Count);
  std::string out;
  AppendInt(out, count);
  for (std::int32_t k = 0; k < count; ++k) {
    const ZooRecord& record = table.Slots[k];
    AppendInt(out, record.Number);
    AppendText(out, record.Species, sizeof record.Species);
    AppendText(out, record.Nickname, sizeof record.Nickname);
    AppendInt(out, record.Age);
    AppendWeight(out, record.Weight);
  }
  return out;
}
