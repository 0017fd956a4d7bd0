#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "datafile/file_system.h"

namespace datafile_os {
namespace {

// Names of the program's own temporary files: the file's name, this mark
// and six letters or digits. Only such names of the same file are ever
// removed as leftovers of an interrupted save.
constexpr std::string_view kTemporaryMark = ".zoo-save-";
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kBackupSuffix = ".bak";
constexpr int kMaxLinks = 40;  // as the kernel follows them
constexpr int kNameAttempts = 100;

std::string TemporaryName(const std::string& name) {
  static std::random_device random;
  std::string result = name;
  result += kTemporaryMark;
  for (std::size_t i = 0; i < kRandomLetters; ++i) result += kLetters[random() % kLetters.size()];
  return result;
}

bool IsTemporaryOf(std::string_view entry, const std::string& name) {
  const std::size_t prefix = name.size() + kTemporaryMark.size();
  if (entry.size() != prefix + kRandomLetters) return false;
  if (entry.substr(0, name.size()) != name) return false;
  if (entry.substr(name.size(), kTemporaryMark.size()) != kTemporaryMark) return false;
  return entry.substr(prefix).find_first_not_of(kLetters) == std::string_view::npos;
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

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save replaces: `path` itself, or when that is a symbolic link
// the file the link leads to (which need not exist yet), so that the link
// stays a link, as editors keep it.
int FollowLinks(const char* path, std::string& target) {
  target = path;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    std::string destination(PATH_MAX, '\0');
    const ssize_t length = readlink(target.c_str(), destination.data(), destination.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == destination.size()) return ENAMETOOLONG;
    destination.resize(static_cast<std::size_t>(length));
    if (destination.empty()) return ENOENT;
    target = destination.front() == '/' ? destination : DirectoryOf(target) + "/" + destination;
  }
  return ELOOP;
}

// Removes what interrupted saves of `name` left in the folder. A save that
// is still running holds a lock on its temporary, so a second program
// saving the same file at the same moment keeps its own.
void RemoveLeftovers(int directory, const std::string& name) {
  const int listing = dup(directory);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  rewinddir(entries);
  std::vector<std::string> leftovers;
  while (const dirent* entry = readdir(entries)) {
    if (IsTemporaryOf(entry->d_name, name)) leftovers.emplace_back(entry->d_name);
  }
  closedir(entries);
  for (const std::string& leftover : leftovers) {
    const int fd =
        openat(directory, leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A temporary takes the permissions of the file it replaces; one that
    // its owner may not read cannot be asked for a lock, and goes as it is.
    if (fd < 0 && errno == EACCES) unlinkat(directory, leftover.c_str(), 0);
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(directory, leftover.c_str(), 0);
    }
    close(fd);
  }
}

// A temporary file being written in the folder of the file it will replace.
// `name` is empty while the file has no name yet.
struct Temporary {
  int fd = -1;
  std::string name;
};

void Discard(int directory, Temporary& temporary) {
  if (temporary.fd >= 0) close(temporary.fd);
  if (!temporary.name.empty()) unlinkat(directory, temporary.name.c_str(), 0);
  temporary = {};
}

// A new file in the folder with a name of the program's own, locked as in
// use. The mode 0666 goes through the umask (and any default ACL) as for
// every new file.
int CreateNamed(int directory, const std::string& name, Temporary& temporary) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(name);
    const int fd =
        openat(directory, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    temporary = {fd, std::move(candidate)};
    flock(fd, LOCK_EX);
    return 0;
  }
  return EEXIST;
}

// An unnamed file in the folder where the file system has them: nothing of
// it is left when the save is interrupted before it gets a name.
int CreateUnnamed(int directory, Temporary& temporary) {
  const int fd = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  temporary = {fd, {}};
  flock(fd, LOCK_EX);
  return 0;
}

// Gives the unnamed file a name of the program's own; false when the
// system cannot.
bool GiveName(int directory, const std::string& name, Temporary& temporary) {
  const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(name);
    if (linkat(AT_FDCWD, self.c_str(), directory, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary.name = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The replaced file's owner and permissions for the new one. The owner
// first, since a change of owner clears the set-user-ID bits; an owner the
// process may not give stays its own.
int TakeOver(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  return fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

int FillAndSync(Temporary& temporary, std::string_view bytes, const struct stat* old) {
  if (old != nullptr) {
    if (const int error = TakeOver(temporary.fd, *old); error != 0) return error;
  }
  if (!WriteAll(temporary.fd, bytes)) return errno;
  // A write by a process that is not root clears the set-user-ID bits;
  // they are given again once the contents are in.
  if (old != nullptr && fchmod(temporary.fd, old->st_mode & 07777) != 0) return errno;
  if (fsync(temporary.fd) != 0) return errno;
  return 0;
}

// The complete new file, flushed to disk, under a name of the program's own.
int WriteTemporary(int directory, const std::string& name, std::string_view bytes,
                   const struct stat* old, Temporary& temporary) {
  const bool unnamed = CreateUnnamed(directory, temporary) == 0;
  if (!unnamed) {
    if (const int error = CreateNamed(directory, name, temporary); error != 0) return error;
  }
  if (const int error = FillAndSync(temporary, bytes, old); error != 0) {
    Discard(directory, temporary);
    return error;
  }
  if (unnamed && !GiveName(directory, name, temporary)) {
    // No way to name it (no /proc, say): write it again under a name.
    Discard(directory, temporary);
    if (const int error = CreateNamed(directory, name, temporary); error != 0) return error;
    if (const int error = FillAndSync(temporary, bytes, old); error != 0) {
      Discard(directory, temporary);
      return error;
    }
  }
  return 0;
}

bool CopyInto(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
  }
}

// A copy of the old file under a name of the program's own, for a file
// system without hard links.
bool CopyOld(int directory, const std::string& name, const struct stat& old, Temporary& copy) {
  const int source = openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (source < 0) return false;
  bool done = CreateNamed(directory, name, copy) == 0;
  done = done && CopyInto(source, copy.fd) && TakeOver(copy.fd, old) == 0 && fsync(copy.fd) == 0;
  close(source);
  return done;
}

// Keeps the file about to be replaced as name.bak. A hard link under a
// temporary name first, then a rename over the old backup: at no moment is
// there no backup at all. Where links are impossible, a copy. A failure
// leaves the old backup and does not stop the save.
void KeepBackup(int directory, const std::string& name, const struct stat& old) {
  const std::string backup_name = name + std::string(kBackupSuffix);
  // A save interrupted after its backup may have left the backup as a second
  // name of the file. A rename between two names of one file does nothing
  // and would leave the temporary name behind; the backup is right already.
  struct stat existing;
  if (fstatat(directory, backup_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      existing.st_dev == old.st_dev && existing.st_ino == old.st_ino) {
    return;
  }
  Temporary backup;
  for (int attempt = 0; attempt < kNameAttempts && backup.name.empty(); ++attempt) {
    std::string candidate = TemporaryName(name);
    if (linkat(directory, name.c_str(), directory, candidate.c_str(), 0) == 0) {
      backup.name = std::move(candidate);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (backup.name.empty() && !CopyOld(directory, name, old, backup)) {
    Discard(directory, backup);
    return;
  }
  if (renameat(directory, backup.name.c_str(), directory, backup_name.c_str()) == 0) {
    backup.name.clear();
  }
  Discard(directory, backup);
}

// Puts the named temporary in place of `name`. The descriptor is closed
// first, so that a late write error still keeps the old file, but a
// duplicate keeps the lock until the rename is done.
int PutInPlace(int directory, const std::string& name, Temporary& temporary) {
  const int lock = dup(temporary.fd);
  const int closed = close(temporary.fd);
  temporary.fd = lock;
  if (closed != 0) return errno;
  if (renameat(directory, temporary.name.c_str(), directory, name.c_str()) != 0) return errno;
  temporary.name.clear();
  return 0;
}

int SaveInto(int directory, const std::string& name, std::string_view bytes) {
  RemoveLeftovers(directory, name);
  struct stat old;
  const bool has_old = fstatat(directory, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (has_old && S_ISDIR(old.st_mode)) return EISDIR;
  const bool regular_old = has_old && S_ISREG(old.st_mode);

  Temporary temporary;
  if (const int error =
          WriteTemporary(directory, name, bytes, regular_old ? &old : nullptr, temporary);
      error != 0) {
    return error;
  }
  if (regular_old) KeepBackup(directory, name, old);
  const int error = PutInPlace(directory, name, temporary);
  Discard(directory, temporary);
  // Makes the renames durable. The new file is in place by now, so a
  // failure here cannot be undone and is not reported.
  if (error == 0) fsync(directory);
  return error;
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
  if (error == 0) bytes.reserve(std::min(limit, static_cast<std::size_t>(info.st_size)));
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
  std::string target;
  if (const int error = FollowLinks(path, target); error != 0) return error;
  const std::string directory_path = DirectoryOf(target);
  const int directory = open(directory_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return errno;
  const int error = SaveInto(directory, NameOf(target), bytes);
  close(directory);
  return error;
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
