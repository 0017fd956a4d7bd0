// Reading the start of a file: the data file for a load, and the old file
// of a save, to tell whether this run wrote it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "datafile/datafile.h"
#include "datafile/file_system_posix_p.h"
#include "datafile/save_rules.h"

namespace datafile_os::posix {

// Reads up to `limit` bytes from the start of `fd`; false on a read error.
bool ReadFromStart(int fd, std::size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[64 * 1024];
  while (bytes.size() < limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t got = pread(fd, buffer, wanted, static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// True when the old file (open for reading at `fd`, -1 when it cannot be
// read) holds what this run last put in place there.
bool WrittenByThisRun(const std::string& key, int fd) {
  return fd >= 0 && datafile_os::WrittenByThisRun(key, [fd](std::size_t limit, std::string& bytes) {
           return ReadFromStart(fd, limit, bytes);
         });
}

// True when the two open files hold the same bytes (as far as a load reads).
bool SameBytes(int a, int b) {
  std::string first;
  std::string second;
  return ReadFromStart(a, kDataFileReadLimit + 1, first) &&
         ReadFromStart(b, kDataFileReadLimit + 1, second) && first == second;
}

// Opens the file by the same rules as a save, then reads it.
int ReadStart(const char* path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  Found file;
  if (const int error = Find(AT_FDCWD, path, file); error != 0) return error;
  if (!file.file.Valid()) return ENOENT;
  // A pipe could block and a device could supply bytes without end.
  if (S_ISDIR(file.info.st_mode)) return EISDIR;
  if (!S_ISREG(file.info.st_mode)) return EINVAL;
  const Descriptor fd(OpenFound(file, O_RDONLY));
  if (!fd.Valid()) return errno;
  bytes.reserve(std::min(limit, static_cast<std::size_t>(file.info.st_size)));
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() < limit) {
    const std::size_t old_size = bytes.size();
    const std::size_t wanted = std::min(kChunk, limit - old_size);
    bytes.resize(old_size + wanted);
    const ssize_t got = read(fd.Get(), bytes.data() + old_size, wanted);
    bytes.resize(old_size + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got == 0) break;
    if (got < 0 && errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace datafile_os::posix
