// The new contents of a save: a file of its own in the data file's folder,
// complete and flushed to disk, with the replaced file's owner and
// permissions, before it takes the data file's place.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "datafile/file_system_posix_p.h"
#include "datafile/save_rules.h"

namespace datafile_os::posix {
namespace {

std::string TemporaryName(const std::string& name) {
  return name + std::string(kNewMark) + NewTag();
}

// Takes the lock that tells other saves the file is in use, without
// waiting. A file system without locks (some network shares) goes without
// one; false only when someone else holds it.
bool Lock(int fd) {
  return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// An unnamed file in the folder where the file system has them: nothing of
// it is left when the save is interrupted before it gets a name, and no one
// else can reach it before it is locked.
int CreateUnnamed(int directory, Temporary& temporary) {
  const int fd = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  temporary = {fd, {}};
  Lock(fd);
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

// Gives the new file the replaced file's permissions. A file system that
// keeps none (FAT or exFAT, through FUSE as well) refuses to change them:
// there is nothing to lose there, and the save goes on.
int KeepMode(int fd, mode_t mode) {
  if (fchmod(fd, mode & 07777) == 0) return 0;
  const int error = errno;
  // ENOTSUP is EOPNOTSUPP here.
  return error == ENOSYS || error == EOPNOTSUPP || error == EPERM ? 0 : error;
}

int FillAndSync(Temporary& temporary, std::string_view bytes, const struct stat* old) {
  if (old != nullptr) {
    if (const int error = TakeOver(temporary.fd, *old); error != 0) return error;
  }
  if (!WriteAll(temporary.fd, bytes)) return errno;
  // A write by a process that is not root clears the set-user-ID bits;
  // they are given again once the contents are in.
  if (old != nullptr) {
    if (const int error = KeepMode(temporary.fd, old->st_mode); error != 0) return error;
  }
  if (fsync(temporary.fd) != 0) return errno;
  return 0;
}

}  // namespace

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

void Discard(int directory, Temporary& temporary) {
  if (temporary.fd >= 0) close(temporary.fd);
  if (!temporary.name.empty()) unlinkat(directory, temporary.name.c_str(), 0);
  temporary = {};
}

// A new file in the folder with a name of the program's own, locked as in
// use. Another save's cleanup may take the name's lock between the create
// and the lock, and remove the file: then, as when someone holds the lock,
// the save goes on with a fresh name and never waits. The mode 0666 goes
// through the umask (and any default ACL) as for every new file.
int CreateNamed(int directory, const std::string& name, Temporary& temporary) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(name);
    const int fd =
        openat(directory, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    if (Lock(fd) && StillNamed(directory, candidate, fd)) {
      temporary = {fd, std::move(candidate)};
      return 0;
    }
    if (StillNamed(directory, candidate, fd)) unlinkat(directory, candidate.c_str(), 0);
    close(fd);
  }
  return EAGAIN;
}

// The replaced file's owner and permissions for the new one. The owner
// first, since a change of owner clears the set-user-ID bits; an owner the
// process may not give stays its own.
int TakeOver(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  return KeepMode(fd, old.st_mode);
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

}  // namespace datafile_os::posix
