#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "datafile/datafile.h"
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

// Whether a save may follow the symbolic link `link` (with `info` from
// lstat): as the kernel's protected_symlinks rule has it, not in a folder
// that is sticky and world-writable (such as /tmp) unless the link is the
// saving user's own or the folder owner's. Another user could otherwise
// plant a link there that makes the save replace any file of ours.
bool MayFollow(const std::string& link, const struct stat& info) {
  struct stat folder;
  if (stat(DirectoryOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || info.st_uid == geteuid() || info.st_uid == folder.st_uid;
}

// The file a save replaces: `path` itself, or when that is a symbolic link
// the file the link leads to (which need not exist yet), so that the link
// stays a link, as editors keep it.
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    if (!MayFollow(target, info)) return kUntrustedLinkError;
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

// Opens a possible leftover so that its lock can be asked for; -1 when it
// cannot be. A leftover takes the permissions of the file it was to
// replace: one its owner may neither read nor write is let in for the
// moment it takes to open it, when it is ours, and its mode put back.
int OpenToLock(int directory, const std::string& name) {
  for (const int access : {O_RDONLY, O_WRONLY}) {
    const int fd = openat(directory, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
  }
  const int path_fd = openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (path_fd < 0) return -1;
  int fd = -1;
  struct stat info;
  const std::string self = "/proc/self/fd/" + std::to_string(path_fd);
  if (fstat(path_fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
      chmod(self.c_str(), (info.st_mode & 07777) | S_IRUSR) == 0) {
    fd = open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    chmod(self.c_str(), info.st_mode & 07777);
  }
  close(path_fd);
  return fd;
}

// True while `name` in the folder is the file open at `fd`.
bool StillNamed(int directory, const std::string& name, int fd) {
  struct stat named;
  struct stat open_file;
  return fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(fd, &open_file) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

// Removes a leftover only when it is a regular file of the saving user and
// its lock can be had at once: a save still running holds that lock, and
// another user's file is theirs to remove.
void RemoveLeftover(int directory, const std::string& name) {
  const int fd = OpenToLock(directory, name);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(directory, name, fd)) {
    unlinkat(directory, name.c_str(), 0);
  }
  close(fd);
}

// Removes what interrupted saves of `name` left in the folder.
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
  for (const std::string& leftover : leftovers) RemoveLeftover(directory, leftover);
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

// Takes the lock that tells other saves the file is in use, without
// waiting. A file system without locks (some network shares) goes without
// one; false only when someone else holds it.
bool Lock(int fd) {
  return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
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

// A file's folder, open, and its name in it.
struct Place {
  int directory = -1;
  std::string name;
};

// A copy of the old file under a name of the program's own in `folder`,
// where no hard link can be made.
bool CopyOld(const Place& file, const struct stat& old, int folder, Temporary& copy) {
  const int source = openat(file.directory, file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (source < 0) return false;
  bool done = CreateNamed(folder, file.name, copy) == 0;
  done = done && CopyInto(source, copy.fd) && TakeOver(copy.fd, old) == 0 && fsync(copy.fd) == 0;
  close(source);
  return done;
}

// A second name of the old file beside its backup, or a copy; false when
// neither can be made.
bool SecondName(const Place& file, const struct stat& old, const Place& backup, Temporary& copy) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(file.name);
    if (linkat(file.directory, file.name.c_str(), backup.directory, candidate.c_str(), 0) == 0) {
      copy.name = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) break;
  }
  return CopyOld(file, old, backup.directory, copy);
}

// Keeps the file about to be replaced as its backup. A hard link under a
// temporary name first, then a rename over the old backup: at no moment is
// there no backup at all. Where links are impossible, a copy. A failure
// leaves the old backup and does not stop the save.
void KeepBackup(const Place& file, const struct stat& old, const Place& backup) {
  // A save interrupted after its backup may have left the backup as a second
  // name of the file. A rename between two names of one file does nothing
  // and would leave the temporary name behind; the backup is right already.
  struct stat existing;
  if (fstatat(backup.directory, backup.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      existing.st_dev == old.st_dev && existing.st_ino == old.st_ino) {
    return;
  }
  // A shared lock on the old file while it has a temporary second name, so
  // that the cleanup of another save leaves that name alone.
  const int hold =
      openat(file.directory, file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (hold >= 0) flock(hold, LOCK_SH | LOCK_NB);
  Temporary second;
  struct stat left;
  if (SecondName(file, old, backup, second) &&
      renameat(backup.directory, second.name.c_str(), backup.directory, backup.name.c_str()) == 0 &&
      fstatat(backup.directory, second.name.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0) {
    second.name.clear();
  }
  // Left with a name only when the rename failed, or did nothing because
  // another save made the same backup at the same moment.
  Discard(backup.directory, second);
  if (hold >= 0) close(hold);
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

int OpenPlace(const std::string& path, Place& place) {
  place.name = NameOf(path);
  place.directory = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return place.directory < 0 ? errno : 0;
}

void ClosePlace(Place& place) {
  if (place.directory >= 0) close(place.directory);
  place.directory = -1;
}

// Where the backup of the file at `target` goes: target.bak, or the file
// that name leads to by the same rules as the data file itself. False
// when it may not be made there (a link that may not be followed, a
// device, a folder ...): the backup is then left alone.
bool OpenBackupPlace(const std::string& target, Place& backup) {
  std::string resolved;
  if (FollowLinks(target + std::string(kBackupSuffix), resolved) != 0) return false;
  if (OpenPlace(resolved, backup) != 0) return false;
  struct stat info;
  if (fstatat(backup.directory, backup.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(info.st_mode)) {
    ClosePlace(backup);
    return false;
  }
  return true;
}

// Why a save may not replace what `info` describes, or 0: only a regular
// file is replaced, never a device, pipe, socket or folder.
int ReplaceError(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : EINVAL;
}

int SaveInto(const Place& file, const std::string& target, std::string_view bytes) {
  struct stat old;
  const bool has_old = fstatat(file.directory, file.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (has_old) {
    if (const int error = ReplaceError(old); error != 0) return error;
  }
  RemoveLeftovers(file.directory, file.name);

  Temporary temporary;
  if (const int error =
          WriteTemporary(file.directory, file.name, bytes, has_old ? &old : nullptr, temporary);
      error != 0) {
    return error;
  }
  Place backup;
  if (has_old && OpenBackupPlace(target, backup)) {
    KeepBackup(file, old, backup);
    ClosePlace(backup);
  }
  const int error = PutInPlace(file.directory, file.name, temporary);
  Discard(file.directory, temporary);
  // Makes the renames durable. The new file is in place by now, so a
  // failure here cannot be undone and is not reported.
  if (error == 0) fsync(file.directory);
  return error;
}

// The errno values the windows explain: a full quota is a full disk to
// the user, and a device without a driver or a socket is no regular file.
int Explained(int error) {
  switch (error) {
    case EDQUOT:
      return ENOSPC;
    case ENXIO:
    case ENODEV:
      return EINVAL;
    default:
      return error;
  }
}

int ReadStart(const char* path, std::size_t limit, std::string& bytes) {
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

}  // namespace

int ReadFileStart(const char* path, std::size_t limit, std::string& bytes) {
  return Explained(ReadStart(path, limit, bytes));
}

int SaveFile(const char* path, std::string_view bytes) {
  std::string target;
  if (const int error = FollowLinks(path, target); error != 0) return Explained(error);
  Place file;
  if (const int error = OpenPlace(target, file); error != 0) return Explained(error);
  const int error = SaveInto(file, target, bytes);
  ClosePlace(file);
  return Explained(error);
}

}  // namespace datafile_os
