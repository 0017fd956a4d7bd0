#include "datafile/datafile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "datafile/file_system.h"
#include "register/conversions.h"
#include "register/decimal.h"
#include "text/cp1251.h"

namespace {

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

 private:
  void SkipCarriageReturns() {
    while (position_ < raw_.size() && raw_[position_] == '\r') ++position_;
  }

  std::string_view raw_;
  std::size_t position_ = 0;
};

// Takes the next line off `rest`, without its line end. Text after the last
// line end is a line of its own only when it holds more than CR bytes.
// Returns false when no line is left.
bool NextLine(std::string_view& rest, std::string_view& line) {
  const std::size_t end = rest.find('\n');
  line = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = {};
    return line.find_first_not_of('\r') != std::string_view::npos;
  }
  rest.remove_prefix(end + 1);
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// An integer at the start of the line: white space, an optional sign, at
// least one digit. A value beyond 32 bits is taken as the nearest 32-bit
// value. The rest of the line is ignored. Leaves `value` alone and returns
// false when the line holds no integer.
bool ScanInt(std::string_view raw, std::int32_t& value) {
  LineBytes line(raw);
  while (!line.AtEnd() && IsSpace(line.Peek())) line.Advance();
  bool negative = false;
  if (line.Peek() == '+' || line.Peek() == '-') {
    negative = line.Peek() == '-';
    line.Advance();
  }
  if (!IsDigit(line.Peek())) return false;

  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; IsDigit(line.Peek()); line.Advance()) {
    magnitude = magnitude * 10 + (line.Peek() - '0');
    if (magnitude > kLimit) {
      magnitude = kLimit;  // later digits cannot lower it, and the rest is ignored
      break;
    }
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  value = static_cast<std::int32_t>(
      std::min<std::int64_t>(signed_value, std::numeric_limits<std::int32_t>::max()));
  return true;
}

// A text is its whole line, cut to the field and at a NUL byte.
template <std::size_t N>
void ScanText(std::string_view raw, char (&field)[N]) {
  std::size_t length = 0;
  for (LineBytes line(raw); !line.AtEnd() && line.Peek() != '\0' && length < N - 1;
       line.Advance()) {
    field[length++] = line.Peek();
  }
  field[length] = '\0';
}

// A weight line as ScanNumber reads it. Only the bytes a number can be made
// of are taken, from the first one that is not white space; ScanNumber stops
// at the first other byte anyway.
void ScanWeight(std::string_view raw, double& weight) {
  constexpr std::string_view kNumberBytes = "0123456789+-.eEINFA";
  LineBytes line(raw);
  while (!line.AtEnd() && IsSpace(line.Peek())) line.Advance();
  std::string number;
  for (; !line.AtEnd() && kNumberBytes.find(line.Peek()) != std::string_view::npos;
       line.Advance()) {
    number += line.Peek();
  }
  ScanNumber(number.c_str(), weight);
}

// Taking a file for UTF-8

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Eight bytes at a time: a load looks at every byte of up to a megabyte.
bool HasByteBeyondAscii(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (std::uint64_t word; i + sizeof word <= bytes.size(); i += sizeof word) {
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if ((word & kHighBits) != 0) return true;
  }
  for (; i < bytes.size(); ++i) {
    if ((bytes[i] & 0x80) != 0) return true;
  }
  return false;
}

// Where a UTF-8 sequence that the end of `bytes` cuts short begins, or the
// size of `bytes` when the last sequence is whole (or no UTF-8 at all).
std::size_t EndOfWholeSequences(std::string_view bytes) {
  std::size_t start = bytes.size();
  for (int back = 0; back < 3 && start > 0; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[start - 1]);
    if ((byte & 0xC0) != 0x80) {
      // A lead byte: the sequence is short when it wants more bytes than follow it.
      const std::size_t wanted = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      const std::size_t present = bytes.size() - (start - 1);
      return present < wanted ? start - 1 : bytes.size();
    }
    --start;
  }
  return bytes.size();
}

// The data before an end-of-data mark as the reader takes it: whole UTF-8
// sequences only when the read bound (`cut_short`) may have cut the last
// one in two, and no byte order mark.
struct Utf8Candidate {
  std::string_view text;
  bool marked = false;  // it began with a byte order mark
};

Utf8Candidate AsCandidate(std::string_view data, bool cut_short) {
  Utf8Candidate candidate{data};
  if (cut_short) candidate.text = data.substr(0, EndOfWholeSequences(data));
  candidate.marked = candidate.text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  if (candidate.marked) candidate.text.remove_prefix(kByteOrderMark.size());
  return candidate;
}

// The data as the reader takes it in Windows-1251: converted from UTF-8
// when the whole data is valid UTF-8 holding something beyond ASCII (a
// byte order mark at the start counts as the mark of UTF-8 and is
// dropped), with "?" for each character Windows-1251 lacks, which goes to
// `missing`; else the bytes as they are.
std::string_view AsWindows1251(std::string_view data, bool cut_short, std::string& storage,
                               std::vector<std::string>& missing) {
  const Utf8Candidate candidate = AsCandidate(data, cut_short);
  if (!candidate.marked && !HasByteBeyondAscii(candidate.text)) return data;
  text::Cp1251Text converted = text::Utf8ToCp1251(candidate.text, text::OnMalformed::kStop);
  if (converted.malformed) return data;
  storage = std::move(converted.bytes);
  missing = std::move(converted.missing);
  return storage;
}

DataFileResult NoRegister() {
  return {false, FailureReason(kNoRegisterError), kNoRegisterError, {}};
}

DataFileResult ParseData(ZooTable& table, std::string_view bytes, bool cut_short) {
  // A 0x1A byte ends the data: nothing at or after it is read.
  std::string_view data = bytes.substr(0, bytes.find(kEndOfData));
  cut_short = cut_short && data.size() == bytes.size();
  std::string converted;
  DataFileResult result;
  data = AsWindows1251(data, cut_short, converted, result.missing);

  // A file that does not start with a number is no register (empty, zeros,
  // some other text): taking it would leave a register of blank records.
  std::string_view line;
  std::int32_t count = 0;
  if (!NextLine(data, line) || !ScanInt(line, count)) return NoRegister();
  table.ResetRecords();
  table.Count = ClampCount(count);

  // Records go into slots 0, 1, ... as long as lines remain, also beyond the
  // Count-th (those slots are outside the register), but never beyond the
  // table. A line without a value of its kind leaves its field alone.
  for (ZooRecord& record : table.Slots) {
    if (!NextLine(data, line)) break;
    ScanInt(line, record.Number);
    if (!NextLine(data, line)) break;
    ScanText(line, record.Species);
    if (!NextLine(data, line)) break;
    ScanText(line, record.Nickname);
    if (!NextLine(data, line)) break;
    ScanInt(line, record.Age);
    if (!NextLine(data, line)) break;
    ScanWeight(line, record.Weight);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Files

DataFileResult Failure(int error) {
  return {false, error > 0 ? std::strerror(error) : FailureReason(error), error, {}};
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

DataFileResult ParseDataFile(ZooTable& table, std::string_view bytes) {
  return ParseData(table, bytes, false);
}

bool ReadsAsUtf8(std::string_view bytes) {
  const Utf8Candidate candidate = AsCandidate(bytes, false);
  return (candidate.marked || HasByteBeyondAscii(candidate.text)) &&
         !text::Utf8ToCp1251(candidate.text, text::OnMalformed::kStop).malformed;
}

DataFileResult WriteDataFile(const ZooTable& table, const char* path) {
  try {
    const int error = datafile_os::SaveFile(path, FormatDataFile(table));
    if (error != 0) return Failure(error);
  } catch (const std::bad_alloc&) {
    return Failure(ENOMEM);
  }
  return {};
}

DataFileResult ReadDataFile(ZooTable& table, const char* path) {
  DataFileResult result;
  try {
    std::string bytes;
    const int error = datafile_os::ReadFileStart(path, kDataFileReadLimit, bytes);
    if (error == 0) {
      // Into a copy first: a load that fails midway leaves the register alone.
      ZooTable loaded = table;
      result = ParseData(loaded, bytes, bytes.size() == kDataFileReadLimit);
      if (result.ok) {
        table = loaded;
        return result;
      }
    } else {
      result = Failure(error);
    }
  } catch (const std::bad_alloc&) {
    result = Failure(ENOMEM);
  }
  std::fputs(OpenErrorMessage().c_str(), stdout);
  std::fflush(stdout);
  return result;
}

std::string FailureReason(int error_number) {
  switch (error_number) {
    case kNoRegisterError:
      return "в файле нет данных реестра";
    case kUntrustedLinkError:
      return "это символическая ссылка другого пользователя в общей папке";
    case kFileInUseError:
      return "файл открыт другой программой";
    case kReadOnlyFileError:
      return "файл только для чтения";
    case ENOENT:
      return "файл не найден";
    case EACCES:
    case EPERM:
      return "нет доступа";
    case EISDIR:
      return "это папка, а не файл";
    case EINVAL:
    case ENXIO:
    case ENODEV:
      return "это не обычный файл";
    case ENOSPC:
      return "на диске нет места";
    case EROFS:
      return "диск доступен только для чтения";
    case EIO:
      return "ошибка ввода-вывода";
    case ENOMEM:
      return "недостаточно памяти";
    case ELOOP:
      return "слишком много символических ссылок";
    case ENOTDIR:
      return "часть пути не является папкой";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case EFBIG:
    case EOVERFLOW:
      return "файл слишком велик";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return "файл занят другой программой";
    case EEXIST:
      return "не удалось создать временный файл";
    case EMLINK:
      return "у файла слишком много ссылок";
    case EINTR:
      return "операция прервана";
    case EOPNOTSUPP:
      return "файловая система не поддерживает эту операцию";
    default:
      return "системная ошибка № " + std::to_string(error_number);
  }
}

std::string MissingCharactersNotice(const std::vector<std::string>& missing) {
  constexpr std::size_t kMostNamed = 20;
  return "В файле \"" + std::string(kDataFileName) +
         "\" есть знаки, которых нет в кодировке Windows-1251: " +
         text::ListCharacters(missing, kMostNamed) + ". В записях они заменены знаком «?».";
}

std::string OpenErrorMessage() {
  return "\n Ошибка открытия файла \"dannie.txt\" ";
}
