#include "datafile/file_memory.h"

#include <utility>

namespace {

// The register a save of `table` would write, as a load reads it back:
// weights to six decimals, texts as the file holds them. The keeper's
// register is compared in this form, so that a weight typed with more
// decimals than the file keeps is no change of its own.
ZooTable AsWritten(const ZooTable& table) {
  ZooTable written;
  ParseDataFile(written, FormatDataFile(table));
  return written;
}

}  // namespace

void FileMemory::Remember(std::string bytes) {
  bytes_ = std::move(bytes);
  known_ = true;
}

SaveCheck FileMemory::Check(const ZooTable& mine, const char* path) const {
  SaveCheck check;
  if (!known_) return check;
  if (!ReadDataFileBytes(check.theirs_bytes, path).ok || check.theirs_bytes == bytes_) return check;
  if (!ParseReadBytes(check.theirs, check.theirs_bytes).ok) return check;
  ParseReadBytes(check.base, bytes_);
  check.mine = AsWritten(mine);
  check.ask = !SameRecords(check.theirs, check.mine) && !SameRecords(check.theirs, check.base);
  return check;
}

bool FileStillHolds(const std::string& bytes, const char* path) {
  std::string now;
  return ReadDataFileBytes(now, path).ok && now == bytes;
}
