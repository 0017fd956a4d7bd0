#include "datafile/file_text.h"

#include <cstring>
#include <utility>

#include "datafile/record_format.h"
#include "text/cp1251.h"

namespace file_text {

namespace {

using record_format::kEndOfData;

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
// ReadsAsUtf8 in datafile.h).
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

// Where the first whole code unit `unit` (below 0x100) stands in `units`, in
// bytes, or npos. The byte search skips the text between: found bytes that
// are the other half of some other unit are passed over.
std::size_t FindUnit(std::string_view units, text::ByteOrder order, char unit) {
  const std::size_t low_at = order == text::ByteOrder::kLittleEndian ? 0 : 1;
  for (std::size_t from = low_at;;) {
    const std::size_t found = units.find(unit, from);
    if (found == std::string_view::npos) return found;
    const std::size_t start = found - low_at;
    if (found >= low_at && start % 2 == 0 && start + 2 <= units.size() &&
        units[start + 1 - low_at] == '\0') {
      return start;
    }
    from = found + 1;
  }
}

// NextLine for UTF-16 code units: a line ends at the unit LF, and text
// after the last one is a line only when it holds more than CR units (an
// odd byte at the end is more).
bool NextUtf16Line(std::string_view& rest, text::ByteOrder order, std::string_view& line) {
  const std::size_t end = FindUnit(rest, order, '\n');
  line = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = {};
    if (line.size() % 2 != 0) return true;
    for (std::size_t i = 0; i < line.size(); i += 2) {
      if (text::Utf16UnitAt(line, i, order) != '\r') return true;
    }
    return false;
  }
  rest.remove_prefix(end + 2);
  return true;
}

}  // namespace

Decoded Decode(std::string_view bytes, bool cut_short) {
  const bool little_endian = bytes.starts_with(kUtf16LittleEndianMark);
  if (little_endian || bytes.starts_with(kUtf16BigEndianMark)) {
    // Every other byte of UTF-16 may be 0x1A ("К" is 1A 04): the mark is
    // looked for among the code units.
    const auto order = little_endian ? text::ByteOrder::kLittleEndian : text::ByteOrder::kBigEndian;
    std::string_view units = bytes.substr(kUtf16LittleEndianMark.size());
    if (cut_short) units = WholeUtf16Units(units, order);
    return {units.substr(0, FindUnit(units, order, kEndOfData)), FileEncoding::kUtf16, order};
  }
  // A 0x1A byte ends the data: nothing at or after it is read.
  const std::string_view data = bytes.substr(0, bytes.find(kEndOfData));
  const Utf8Candidate candidate = AsCandidate(data, cut_short && data.size() == bytes.size());
  if (TakesForUtf8(candidate)) return {candidate.text, FileEncoding::kUtf8};
  return {data, FileEncoding::kWindows1251};
}

Lines::Lines(const Decoded& data, DataFileResult& result)
    : data_(data.text),
      rest_(data.text),
      encoding_(data.encoding),
      order_(data.order),
      result_(result) {}

bool Lines::Next(std::string_view& line) {
  return Take(line, true);
}

bool Lines::NextAsIs(std::string_view& line) {
  return Take(line, false);
}

bool Lines::Take(std::string_view& line, bool noting) {
  text::Cp1251Text converted;
  if (encoding_ == FileEncoding::kUtf16) {
    std::string_view units;
    if (!NextUtf16Line(rest_, order_, units)) return false;
    converted = text::Utf16ToCp1251(units, order_, noting ? &named_ : &unnamed_);
    converted_ = std::move(converted.bytes);
    as_is_ = converted_;
  } else {
    if (!NextLine(rest_, as_is_)) return false;
    if (noting && encoding_ == FileEncoding::kUtf8) {
      converted = text::Utf8ToCp1251(as_is_, text::OnMalformed::kReplaceEachByte, &named_);
      converted_ = std::move(converted.bytes);
    }
  }
  ++number_;
  line = as_is_;
  if (!noting || encoding_ == FileEncoding::kWindows1251) return true;
  if (converted.malformed_count > 0) {
    result_.invalid += converted.malformed_count;
    result_.invalid_lines.push_back(number_);
  }
  for (std::string& character : converted.missing) result_.missing.push_back(std::move(character));
  line = converted_;
  return true;
}

std::optional<std::string_view> Lines::UnendedLastLine() {
  if (data_.empty()) return {};
  if (encoding_ != FileEncoding::kUtf16) {
    if (data_.back() == '\n' || data_.back() == '\r') return {};
    return data_.substr(data_.rfind('\n') + 1);  // from the start when no LF
  }
  // An odd byte at the end is no line end.
  std::size_t start = data_.size() - data_.size() % 2;
  if (start == data_.size()) {
    const char32_t last = text::Utf16UnitAt(data_, start - 2, order_);
    if (last == '\n' || last == '\r') return {};
  }
  while (start >= 2 && text::Utf16UnitAt(data_, start - 2, order_) != '\n') start -= 2;
  last_line_ = text::Utf16ToUtf8(data_.substr(start), order_);
  return last_line_;
}

}  // namespace file_text

bool ReadsAsUtf8(std::string_view bytes) {
  return file_text::TakesForUtf8(file_text::AsCandidate(bytes, false));
}
