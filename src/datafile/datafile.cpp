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
#include <unordered_set>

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

// Taking a file for UTF-8 or UTF-16

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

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

// Mostly UTF-8 and more than ASCII, or marked as UTF-8: at least three of
// every four bytes beyond ASCII form UTF-8 (why three quarters: see
// ReadsAsUtf8 in the header).
bool TakesForUtf8(const Utf8Candidate& candidate) {
  if (!candidate.marked && !HasByteBeyondAscii(candidate.text)) return false;
  const text::Utf8Share share = text::MeasureUtf8(candidate.text);
  return share.well_formed * 4 >= share.beyond_ascii * 3;
}

// UTF-16 code units that the read bound left whole: an odd byte and a
// first half of a surrogate pair at the end may be parts the bound cut off.
std::string_view WholeUtf16Units(std::string_view units, text::ByteOrder order) {
  units.remove_suffix(units.size() % 2);
  if (units.size() >= 2) {
    const auto lead = static_cast<unsigned char>(
        units[units.size() - (order == text::ByteOrder::kLittleEndian ? 1 : 2)]);
    if (lead >= 0xD8 && lead <= 0xDB) units.remove_suffix(2);
  }
  return units;
}

// The data as the lines are taken from it: up to the end-of-data mark,
// and in UTF-8 when the file is taken for UTF-8 or UTF-16 (converted to
// Windows-1251 a line at a time, see Lines).
struct Decoded {
  std::string_view text;
  FileEncoding encoding = FileEncoding::kWindows1251;
};

Decoded Decode(std::string_view bytes, bool cut_short, std::string& storage) {
  const bool little_endian = bytes.starts_with(kUtf16LittleEndianMark);
  if (little_endian || bytes.starts_with(kUtf16BigEndianMark)) {
    // Every other byte of UTF-16 may be 0x1A ("К" is 1A 04): the mark is
    // looked for among the characters.
    const auto order = little_endian ? text::ByteOrder::kLittleEndian : text::ByteOrder::kBigEndian;
    std::string_view units = bytes.substr(kUtf16LittleEndianMark.size());
    if (cut_short) units = WholeUtf16Units(units, order);
    storage = text::Utf16ToUtf8(units, order);
    const std::string_view text = storage;
    return {text.substr(0, text.find(kEndOfData)), FileEncoding::kUtf16};
  }
  // A 0x1A byte ends the data: nothing at or after it is read.
  const std::string_view data = bytes.substr(0, bytes.find(kEndOfData));
  const Utf8Candidate candidate = AsCandidate(data, cut_short && data.size() == bytes.size());
  if (TakesForUtf8(candidate)) return {candidate.text, FileEncoding::kUtf8};
  return {data, FileEncoding::kWindows1251};
}

// The lines of the data in turn, numbered from 1. From UTF-8 each line is
// converted to Windows-1251 as it is taken, so that only what is read is
// converted, and the result notes what could not be: bytes that are no
// UTF-8 with their lines, characters Windows-1251 lacks.
class Lines {
 public:
  Lines(std::string_view data, bool utf8, DataFileResult& result)
      : rest_(data), utf8_(utf8), result_(result) {}

  // The next line, valid until the next call; false when none is left.
  bool Next(std::string_view& line) {
    if (!NextLine(rest_, line)) return false;
    ++number_;
    if (!utf8_) return true;
    text::Cp1251Text converted = text::Utf8ToCp1251(line, text::OnMalformed::kReplaceEachByte);
    if (converted.malformed_count > 0) {
      result_.invalid += converted.malformed_count;
      result_.invalid_lines.push_back(number_);
    }
    for (std::string& character : converted.missing) {
      if (named_.insert(character).second) result_.missing.push_back(std::move(character));
    }
    converted_ = std::move(converted.bytes);
    line = converted_;
    return true;
  }

 private:
  std::string_view rest_;
  bool utf8_;
  DataFileResult& result_;
  std::int32_t number_ = 0;
  std::string converted_;
  std::unordered_set<std::string> named_;
};

// ---------------------------------------------------------------------------
// Telling a damaged file

enum class NumberLine { kWhole, kNoNumber, kMoreThanNumber, kOutOfRange };

bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), IsSpace);
}

// After the number, only white space (and CR bytes) may follow.
NumberLine RestOfNumberLine(LineBytes& line) {
  while (!line.AtEnd() && IsSpace(line.Peek())) line.Advance();
  return line.AtEnd() ? NumberLine::kWhole : NumberLine::kMoreThanNumber;
}

// An integer line as the writer makes it, give or take white space and a
// "+": a sign, digits, a value of 32 bits, nothing else.
NumberLine CheckIntLine(std::string_view raw) {
  LineBytes line(raw);
  while (!line.AtEnd() && IsSpace(line.Peek())) line.Advance();
  const bool negative = line.Peek() == '-';
  if (line.Peek() == '+' || negative) line.Advance();
  if (line.AtEnd() || !IsDigit(line.Peek())) return NumberLine::kNoNumber;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; !line.AtEnd() && IsDigit(line.Peek()); line.Advance()) {
    magnitude = std::min(magnitude * 10 + (line.Peek() - '0'), kLimit + 1);
  }
  const NumberLine rest = RestOfNumberLine(line);
  if (rest != NumberLine::kWhole) return rest;
  return magnitude > (negative ? kLimit : kLimit - 1) ? NumberLine::kOutOfRange
                                                      : NumberLine::kWhole;
}

// The line without its CR bytes, as one text.
std::string Joined(std::string_view raw) {
  std::string text;
  for (LineBytes line(raw); !line.AtEnd(); line.Advance()) text += line.Peek();
  return text;
}

// A weight line: a number as the reader takes it, nothing else.
NumberLine CheckWeightLine(std::string_view raw) {
  const std::string text = Joined(raw);
  double unused = 0.0;
  const std::size_t taken = ScanNumber(text.c_str(), unused);
  if (taken == 0) return NumberLine::kNoNumber;
  LineBytes rest(std::string_view(text).substr(taken));
  return RestOfNumberLine(rest);
}

// A weight as the writer writes it: six decimals, or a signed INF or NAN.
// A file cut inside its last weight ("12" of "12.500000") lacks some.
bool HasAllItsDecimals(std::string_view raw) {
  std::string text = Joined(raw);
  const std::size_t end = text.find_last_not_of(" \t\v\f");
  text.erase(end == std::string::npos ? 0 : end + 1);
  if (text == "+INF" || text == "-INF" || text == "+NAN" || text == "-NAN") return true;
  const std::size_t point = text.find('.');
  return point != std::string::npos && text.size() - point - 1 == 6;
}

void Note(NumberLine verdict, std::int32_t number, FileDamage& damage) {
  switch (verdict) {
    case NumberLine::kWhole:
      break;
    case NumberLine::kNoNumber:
      damage.no_number.push_back(number);
      break;
    case NumberLine::kMoreThanNumber:
      damage.more_than_number.push_back(number);
      break;
    case NumberLine::kOutOfRange:
      damage.out_of_range.push_back(number);
      break;
  }
}

// The data (whose first line holds a number, read as `announced`) against
// the register it announces: the number lines of its records, whole
// records as many as announced, nothing cut off, nothing after the last.
// Blank lines at the end are no damage: an editor may leave them.
FileDamage FindDamage(std::string_view data, std::int32_t announced) {
  FileDamage damage;
  damage.announced = announced;
  const std::int32_t count = ClampCount(announced);
  const std::int64_t register_end = 1 + std::int64_t{5} * count;  // its last line

  std::string_view rest = data;
  std::string_view line;
  NextLine(rest, line);
  NumberLine first = CheckIntLine(line);
  if (first == NumberLine::kWhole && announced < 0) first = NumberLine::kOutOfRange;
  Note(first, 1, damage);

  std::int64_t number = 1;
  std::int64_t last_filled = 1;  // the last line that is not blank
  std::string_view last_filled_line;
  while (NextLine(rest, line)) {
    ++number;
    const bool blank = IsBlank(line);
    if (!blank) {
      last_filled = number;
      last_filled_line = line;
    }
    if (number > register_end) {
      if (!blank && damage.extra_from == 0) damage.extra_from = static_cast<std::int32_t>(number);
      continue;
    }
    const auto at = static_cast<std::int32_t>(number);
    switch ((number - 2) % 5) {
      case 0:  // Number
      case 3:  // Age
        Note(CheckIntLine(line), at, damage);
        break;
      case 4:  // Weight
        Note(CheckWeightLine(line), at, damage);
        break;
      default:  // texts: any line will do
        break;
    }
  }

  const std::int64_t records = (last_filled - 1) / 5;
  damage.records = static_cast<std::int32_t>(records);
  std::int64_t cut_record = 0;
  if ((last_filled - 1) % 5 != 0) {
    cut_record = records + 1;
  } else if (records > 0 && last_filled == number && !data.empty() && data.back() != '\n' &&
             data.back() != '\r' && !HasAllItsDecimals(last_filled_line)) {
    cut_record = records;
  }
  if (cut_record > 0 && cut_record <= count) {
    damage.cut_record = static_cast<std::int32_t>(cut_record);
    damage.cut_line = static_cast<std::int32_t>(last_filled);
  }
  return damage;
}

DataFileResult Failed(std::string error, int error_number) {
  DataFileResult result;
  result.ok = false;
  result.error = std::move(error);
  result.error_number = error_number;
  return result;
}

DataFileResult NoRegister() {
  return Failed(FailureReason(kNoRegisterError), kNoRegisterError);
}

DataFileResult ParseData(ZooTable& table, std::string_view bytes, bool cut_short) {
  std::string storage;
  const Decoded data = Decode(bytes, cut_short, storage);
  DataFileResult result;
  result.encoding = data.encoding;
  Lines lines(data.text, data.encoding != FileEncoding::kWindows1251, result);

  // A file that does not start with a number is no register (empty, zeros,
  // some other text): taking it would leave a register of blank records.
  std::string_view line;
  std::int32_t count = 0;
  if (!lines.Next(line) || !ScanInt(line, count)) return NoRegister();
  table.ResetRecords();
  table.Count = ClampCount(count);

  // Records go into slots 0, 1, ... as long as lines remain, also beyond the
  // Count-th (those slots are outside the register), but never beyond the
  // table. A line without a value of its kind leaves its field alone.
  for (ZooRecord& record : table.Slots) {
    if (!lines.Next(line)) break;
    ScanInt(line, record.Number);
    if (!lines.Next(line)) break;
    ScanText(line, record.Species);
    if (!lines.Next(line)) break;
    ScanText(line, record.Nickname);
    if (!lines.Next(line)) break;
    ScanInt(line, record.Age);
    if (!lines.Next(line)) break;
    ScanWeight(line, record.Weight);
  }
  result.damage = FindDamage(data.text, count);
  return result;
}

// ---------------------------------------------------------------------------
// Files

DataFileResult Failure(int error) {
  return Failed(error > 0 ? std::strerror(error) : FailureReason(error), error);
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
  return TakesForUtf8(AsCandidate(bytes, false));
}

bool FileDamage::Any() const {
  return announced > records || announced > MaxRecords || cut_record != 0 || extra_from != 0 ||
         !no_number.empty() || !more_than_number.empty() || !out_of_range.empty();
}

DataFileResult WriteDataFile(const ZooTable& table, const char* path) {
  try {
    return WriteWholeFile(path, FormatDataFile(table));
  } catch (const std::bad_alloc&) {
    return Failure(ENOMEM);
  }
}

DataFileResult WriteWholeFile(const char* path, std::string_view bytes) {
  try {
    const int error = datafile_os::SaveFile(path, bytes);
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

namespace {

// Lines for a message: "5", "5, 11", "5, 11, 17, 23, 29 и ещё 2".
std::string LineList(const std::vector<std::int32_t>& lines) {
  constexpr std::size_t kMostNamed = 5;
  std::string list;
  const std::size_t shown = std::min(lines.size(), kMostNamed);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(lines[i]);
  }
  if (lines.size() > shown) list += " и ещё " + std::to_string(lines.size() - shown);
  return list;
}

// "в строке 5" or "в строках 5, 11".
std::string InLines(const std::vector<std::int32_t>& lines) {
  return (lines.size() == 1 ? "в строке " : "в строках ") + LineList(lines);
}

// The Russian noun that goes with the number `n`: 1 байт, 2 байта, 5 байтов.
const char* NounFor(std::size_t n, const char* one, const char* few, const char* many) {
  if (n % 100 >= 11 && n % 100 <= 14) return many;
  if (n % 10 == 1) return one;
  if (n % 10 >= 2 && n % 10 <= 4) return few;
  return many;
}

std::vector<std::string> DamageParts(const FileDamage& damage) {
  std::vector<std::string> parts;
  const std::string announced = std::to_string(damage.announced);
  if (damage.announced > damage.records) {
    parts.push_back("в первой строке число записей " + announced +
                    (damage.records == 0
                         ? ", а записей в файле нет"
                         : ", а в файле их только " + std::to_string(damage.records)));
  } else if (damage.announced > MaxRecords) {
    parts.push_back("в первой строке число записей " + announced +
                    ", а реестр вмещает не больше 50: загружены первые 50");
  }
  if (damage.cut_record != 0) {
    parts.push_back("файл обрывается на строке " + std::to_string(damage.cut_line) + ", в записи " +
                    std::to_string(damage.cut_record));
  }
  if (damage.extra_from != 0 && damage.announced <= MaxRecords) {
    const std::int32_t register_end = 1 + 5 * ClampCount(damage.announced);
    parts.push_back("после строки " + std::to_string(register_end) +
                    " есть ещё строки, они не загружены: в первой строке число записей " +
                    announced);
  }
  if (!damage.no_number.empty()) parts.push_back("нет числа " + InLines(damage.no_number));
  if (!damage.more_than_number.empty()) {
    parts.push_back("после числа лишний текст " + InLines(damage.more_than_number));
  }
  if (!damage.out_of_range.empty()) {
    parts.push_back("число вне допустимых пределов " + InLines(damage.out_of_range));
  }
  return parts;
}

std::string DamageNotice(const FileDamage& damage) {
  std::string notice = "Файл \"" + std::string(kDataFileName) + "\" повреждён: ";
  const std::vector<std::string> parts = DamageParts(damage);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) notice += "; ";
    notice += parts[i];
  }
  return notice +
         ". Записи загружены в том виде, в каком их удалось прочитать; проверьте их, прежде "
         "чем сохранять.";
}

// Bytes (UTF-16: code units) that are no text of the file's encoding.
std::string InvalidNotice(const DataFileResult& result) {
  const std::size_t n = result.invalid;
  const bool utf16 = result.encoding == FileEncoding::kUtf16;
  const char* noun =
      utf16 ? NounFor(n, "знак", "знака", "знаков") : NounFor(n, "байт", "байта", "байтов");
  const bool one = n % 10 == 1 && n % 100 != 11;
  return "В файле \"" + std::string(kDataFileName) + "\" " + std::to_string(n) + " " + noun +
         (one ? " не читается" : " не читаются") + " как текст " + (utf16 ? "UTF-16" : "UTF-8") +
         " (" + (result.invalid_lines.size() == 1 ? "строка " : "строки ") +
         LineList(result.invalid_lines) + "). В записях " +
         (n == 1 ? "он заменён" : "они заменены") + " знаком «?».";
}

}  // namespace

std::string LoadNotice(const DataFileResult& result) {
  std::vector<std::string> paragraphs;
  if (result.damage.Any()) paragraphs.push_back(DamageNotice(result.damage));
  if (result.invalid > 0) paragraphs.push_back(InvalidNotice(result));
  if (!result.missing.empty()) paragraphs.push_back(MissingCharactersNotice(result.missing));
  std::string notice;
  for (const std::string& paragraph : paragraphs) {
    if (!notice.empty()) notice += "\n\n";
    notice += paragraph;
  }
  return notice;
}

std::string OpenErrorMessage() {
  return "\n Ошибка открытия файла \"dannie.txt\" ";
}
