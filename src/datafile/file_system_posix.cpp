#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "datafile/file_system.h"

namespace datafile_os {
namespace {

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// What a save gives the new file: the permissions of the file it replaces,
// or those a newly created file gets.
mode_t NewFileMode(const char* path) {
  struct stat info;
  if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the rename itself durable. The new file is already in place when
// this runs, so a failure here cannot be undone and is not reported.
void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

int ReadFileStart(const char* path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    // A pipe could block and a device could supply bytes without end.
    error = EINVAL;
  }
  constexpr std::size_t kChunk = 64 * 1024;
  while (error == 0 && bytes.size() < limit) {
    const std::size_t old_size = bytes.size();
    const std::size_t wanted = std::min(kChunk, limit - old_size);
    bytes.resize(old_size + wanted);
    const ssize_t got = read(fd, bytes.data() + old_size, wanted);
    bytes.resize(old_size + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got == 0) break;
    if (got < 0 && errno != EINTR) error = errno;
  }
  close(fd);
  return error;
}

int SaveFile(const char* path, std::string_view bytes) {
  const std::string target = path;
  std::string temporary = target + ".XXXXXX";

  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;

  auto abandon = [&](int error, bool close_file) {
    if (close_file) close(fd);
    unlink(temporary.c_str());
    return error;
  };
  if (fchmod(fd, NewFileMode(path)) != 0) return abandon(errno, true);
  if (!WriteAll(fd, bytes)) return abandon(errno, true);
  if (fsync(fd) != 0) return abandon(errno, true);
  // The descriptor is gone after close() whatever it returns.
  if (close(fd) != 0) return abandon(errno, false);
  if (std::rename(temporary.c_str(), path) != 0) return abandon(errno, false);

  SyncDirectory(DirectoryOf(target));
  return 0;
}

bool Utf8ToWindows1251(std::string_view in, std::string& out) {
  out.clear();
  const iconv_t converter = iconv_open("WINDOWS-1251", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // Every character takes at most one byte in Windows-1251.
  out.resize(in.size());
  char* source = const_cast<char*>(in.data());
  std::size_t source_left = in.size();
  char* target = out.data();
  std::size_t target_left = out.size();
  const std::size_t result = iconv(converter, &source, &source_left, &target, &target_left);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1) || source_left != 0) return false;
  out.resize(out.size() - target_left);
  return true;
}

}  // namespace datafile_os
