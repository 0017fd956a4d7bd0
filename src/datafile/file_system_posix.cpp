// The POSIX side of the data file's contact with the system: following a
// path name by name under the rule for links in shared folders, reading a
// file without blocking, and the save: a temporary flushed to disk, the
// exchange with the old file (or a rename where the file system cannot
// exchange), the replaced file on its way to the backup, and what cut-short
// saves left. It is one piece because every step of the save works on the
// folders and files the path walk holds open (Found, Descriptor): split,
// each half would need the other's insides. What is not about the system
// (the names of a save's files, the backup rule) is in save_rules.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <deque>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/file_system.h"
#include "datafile/save_rules.h"

namespace datafile_os {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them
constexpr int kNameAttempts = 100;

std::string TemporaryName(const std::string& name) {
  return name + std::string(kNewMark) + NewTag();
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

// A descriptor that closes itself.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }

  bool Valid() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the symbolic link described by `link`, found in the open folder
// `folder`, may be followed: as the kernel's protected_symlinks rule has
// it, not in a folder that is sticky and world-writable (such as /tmp)
// unless the link is the user's own or the folder owner's. Another user
// could otherwise plant a link there that makes a save replace, or a load
// read, any file of ours.
bool MayFollow(int folder, const struct stat& link) {
  struct stat info;
  if (fstat(folder, &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

// Puts the names of `path` in front of `names`, in their order.
void PushNames(std::string_view path, std::deque<std::string>& names) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  names.insert(names.begin(), parts.begin(), parts.end());
}

// Where a path leads: the folder of the file it names, held open, the
// file's name there, and the file itself held open (without opening it
// for reading or writing) with what it is, when it exists.
struct Found {
  Descriptor folder;
  std::string name;
  Descriptor file;
  struct stat info {};
};

// Takes the symbolic link `link` (`info` its status), found in `folder`:
// its destination's names go in front of `names`, and `folder` becomes the
// root folder for an absolute one. `links` counts the links met so far.
int FollowLink(const Descriptor& link, const struct stat& info, Descriptor& folder,
               std::deque<std::string>& names, int links) {
  if (!MayFollow(folder.Get(), info)) return kUntrustedLinkError;
  if (links > kMaxLinks) return ELOOP;
  std::string destination(PATH_MAX, '\0');
  const ssize_t length = readlinkat(link.Get(), "", destination.data(), destination.size());
  if (length < 0) return errno;
  if (static_cast<std::size_t>(length) == destination.size()) return ENAMETOOLONG;
  destination.resize(static_cast<std::size_t>(length));
  if (destination.empty()) return ENOENT;
  if (destination.front() == '/') {
    folder.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return errno;
  }
  PushNames(destination, names);
  return names.empty() ? EISDIR : 0;  // EISDIR: a link to the root folder
}

// Follows `path` from the folder `start` name by name, as the kernel does,
// but applying the link rule of MayFollow to every symbolic link on the
// way, the folders' as well as the file's own. Each name is looked at
// through a descriptor that stays open, so what is checked is what is
// used: a name swapped afterwards changes nothing. Only the last name
// need not exist.
int Find(int start, std::string_view path, Found& found) {
  if (path.empty()) return ENOENT;
  constexpr int kFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;
  const char* const origin = path.front() == '/' ? "/" : ".";
  Descriptor folder(start == AT_FDCWD ? open(origin, kFolder) : openat(start, origin, kFolder));
  if (!folder.Valid()) return errno;
  std::deque<std::string> names;
  PushNames(path, names);
  if (names.empty()) return EISDIR;  // the root folder itself
  int links = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    Descriptor entry(openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (!entry.Valid()) {
      if (errno != ENOENT || !names.empty()) return errno;
      found = {std::move(folder), std::move(name), Descriptor(), {}};
      return 0;
    }
    if (fstat(entry.Get(), &info) != 0) return errno;
    if (S_ISLNK(info.st_mode)) {
      if (const int error = FollowLink(entry, info, folder, names, ++links); error != 0) {
        return error;
      }
      continue;
    }
    if (names.empty()) {
      found = {std::move(folder), std::move(name), std::move(entry), info};
      return 0;
    }
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    folder = std::move(entry);
  }
  return ENOENT;
}

// Opens the regular file held by `file` (an O_PATH descriptor, `info` its
// status) for reading. Through /proc the very file is opened again,
// whatever has its name by now; without /proc by name, and only when that
// is still the same file. Never blocks. -1 with errno when it cannot be.
int OpenFound(const Found& file, int access) {
  if (!file.file.Valid() || !S_ISREG(file.info.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(file.file.Get());
  int fd = open(self.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = openat(file.folder.Get(), file.name.c_str(),
                access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, file.info)) {
    close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

// Opens a possible leftover so that its lock can be asked for; -1 when it
// cannot be. A leftover takes the permissions of the file it was to
// replace: one its owner may neither read nor write is let in for the
// moment it takes to open it, when it is ours, and its mode put back.
int OpenToLock(int directory, const std::string& name) {
  for (const int access : {O_RDONLY, O_WRONLY}) {
    const int fd =
        openat(directory, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// Gives the new file the replaced file's permissions. A file system that
// keeps none (FAT or exFAT, through FUSE as well) refuses to change them:
// there is nothing to lose there, and the save goes on.
int KeepMode(int fd, mode_t mode) {
  if (fchmod(fd, mode & 07777) == 0) return 0;
  const int error = errno;
  // ENOTSUP is EOPNOTSUPP here.
  return error == ENOSYS || error == EOPNOTSUPP || error == EPERM ? 0 : error;
}

// The replaced file's owner and permissions for the new one. The owner
// first, since a change of owner clears the set-user-ID bits; an owner the
// process may not give stays its own.
int TakeOver(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  return KeepMode(fd, old.st_mode);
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

// The name the backup rule knows the file by: its folder's path (or, without
// /proc, the folder's identity) and its name there.
std::string FileKey(const Found& file) {
  std::string folder(PATH_MAX, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(file.folder.Get());
  const ssize_t length = readlink(self.c_str(), folder.data(), folder.size());
  struct stat info {};
  if (length > 0 && static_cast<std::size_t>(length) < folder.size()) {
    folder.resize(static_cast<std::size_t>(length));
  } else if (fstat(file.folder.Get(), &info) == 0) {
    folder = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  return folder + "/" + file.name;
}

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

// Copies the start of `from` into `to`; false on an error or when `from`
// holds more than `limit` bytes.
bool CopyInto(int from, int to, std::size_t limit) {
  char buffer[64 * 1024];
  std::size_t copied = 0;
  for (;;) {
    const ssize_t got = pread(from, buffer, sizeof buffer, static_cast<off_t>(copied));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    copied += static_cast<std::size_t>(got);
    if (copied > limit) return false;
    if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
  }
}

// Whether a rename, an exchange or a hard link is refused by the file
// system itself rather than for this file: then the save goes the way that
// needs none of them.
bool Unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// Renames without replacing what has the new name: EEXIST then.
int RenameNoReplace(int from_folder, const std::string& from, int to_folder,
                    const std::string& to) {
  if (renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!Unsupported(errno)) return errno;
  struct stat there;
  if (fstatat(to_folder, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? 0 : errno;
}

// Renames `from` over `to`. A rename between two names of one file (another
// save made the same backup at the same moment) does nothing: the name
// `from` then goes, so that no second name is left behind. False when
// `from` still has its name.
bool RenameOver(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  if (renameat(from_folder, from.c_str(), to_folder, to.c_str()) != 0) return false;
  struct stat left;
  struct stat target;
  if (fstatat(from_folder, from.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0) return true;
  return fstatat(to_folder, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(left, target) && unlinkat(from_folder, from.c_str(), 0) == 0;
}

// Where the backup of `file` goes: file.bak, or the file that name leads to
// by the same rules as the data file itself. False when that name may not
// be replaced (a link that may not be followed, a device, a folder ...).
struct Backup {
  Found place;        // where the backup goes
  Descriptor folder;  // place.folder, open for renames and flushing
  Temporary second;   // the old file's name of our own there, while it has one
};

bool FindBackup(const Found& file, Backup& backup) {
  if (Find(file.folder.Get(), file.name + std::string(kBackupSuffix), backup.place) != 0) {
    return false;
  }
  if (backup.place.file.Valid() && !S_ISREG(backup.place.info.st_mode)) return false;
  backup.folder.Reset(openat(backup.place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return backup.folder.Valid();
}

// A copy of the replaced file open at `contents` (`info` its status) in the
// backup's folder, complete and flushed, under a name of replaced contents.
// Written under a name of new contents first: a copy cut short is no
// version to keep. Only a file the load would read whole is copied: the
// backup of a register need not be larger, and a huge file someone put
// there must not make the save copy it.
bool CopyReplaced(const std::string& file_name, int contents, const struct stat& info,
                  Backup& backup) {
  if (contents < 0 || info.st_size > static_cast<off_t>(kDataFileReadLimit)) return false;
  const int folder = backup.folder.Get();
  if (CreateNamed(folder, file_name, backup.second) != 0) return false;
  if (CopyInto(contents, backup.second.fd, kDataFileReadLimit) &&
      TakeOver(backup.second.fd, info) == 0 && fsync(backup.second.fd) == 0) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string old_name = file_name + std::string(kOldMark) + NewTag();
      const int error = RenameNoReplace(folder, backup.second.name, folder, old_name);
      if (error == 0) backup.second.name = old_name;
      if (error != EEXIST) break;
    }
    if (LeftoverKind(std::string_view(backup.second.name).substr(file_name.size())) ==
        Leftover::kOld) {
      return true;
    }
  }
  Discard(folder, backup.second);
  return false;
}

// A second name of the old file (held by `old`) in the backup's folder, with
// the mark of replaced contents. Made from the open file itself, never from
// its name, which someone may have given to another file since it was
// checked. Only a file of the saving user is linked: another user's file
// linked as our backup would stay theirs, to rewrite or, in a shared
// folder, to swap for something else under the backup's name.
bool LinkOld(const Found& old, Backup& backup) {
  if (old.info.st_uid != geteuid()) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(old.file.Get());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = old.name + std::string(kOldMark) + NewTag();
    if (linkat(AT_FDCWD, self.c_str(), backup.folder.Get(), candidate.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      backup.second.name = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Makes ready the backup of the old file where the file system cannot
// exchange two names: the old file gets a second name beside its backup
// before the new file takes its place. False when there is nothing to do:
// no backup may be made, or it is the old file already (a save cut short
// after its backup).
bool PrepareBackup(const Found& old, int contents, Backup& backup) {
  if (!FindBackup(old, backup)) return false;
  if (backup.place.file.Valid() && SameFile(backup.place.info, old.info)) return false;
  return LinkOld(old, backup) || CopyReplaced(old.name, contents, old.info, backup);
}

// Flushes the backup's folder when it is not the data file's own, which
// the save flushes last.
void FlushBackupFolder(const Backup& backup, int directory) {
  struct stat backup_folder;
  struct stat file_folder;
  if (fstat(backup.folder.Get(), &backup_folder) == 0 && fstat(directory, &file_folder) == 0 &&
      !SameFile(backup_folder, file_folder)) {
    fsync(backup.folder.Get());
  }
}

// True when the two open files hold the same bytes (as far as a load reads).
bool SameBytes(int a, int b) {
  std::string first;
  std::string second;
  return ReadFromStart(a, kDataFileReadLimit + 1, first) &&
         ReadFromStart(b, kDataFileReadLimit + 1, second) && first == second;
}

// A version that stood at the data file's name and was replaced, now under
// `held`, a name of ours in the data file's folder (open at `fd`, locked).
// It becomes the backup by the backup rule: unless this run wrote it, it is
// the newest version the run did not write. It loses its name only once it
// is the backup, or a copy of it is (another user's file is copied, so that
// the backup is ours), or when this run wrote it; where no backup may be
// made it keeps its name, and the next save tries again.
void KeepReplaced(const std::string& key, int directory, const std::string& held, int fd,
                  Backup& backup) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !StillNamed(directory, held, fd)) return;
  const auto drop = [&] { unlinkat(directory, held.c_str(), 0); };
  if (WrittenByThisRun(key, fd)) return drop();
  if (backup.place.file.Valid() && SameFile(backup.place.info, info)) return drop();
  const int folder = backup.folder.Get();
  const bool ours = info.st_uid == geteuid();
  bool kept = ours && RenameOver(directory, held, folder, backup.place.name);
  const std::string file_name = held.substr(0, held.size() - kOldMark.size() - kTagLetters);
  if (!kept && CopyReplaced(file_name, fd, info, backup)) {
    kept = RenameOver(folder, backup.second.name, folder, backup.place.name);
    if (kept) {
      backup.second.name.clear();
      drop();
    }
    Discard(folder, backup.second);
  }
  // Another user's file that cannot be copied is better the backup itself
  // than lost.
  if (!kept && !ours) RenameOver(directory, held, folder, backup.place.name);
  FlushBackupFolder(backup, directory);
}

// Which leftovers of interrupted saves of `name` lie in the folder.
std::vector<std::string> Leftovers(int directory, const std::string& name, Leftover kind) {
  std::vector<std::string> found;
  const int listing = dup(directory);
  if (listing < 0) return found;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return found;
  }
  rewinddir(entries);
  while (const dirent* entry = readdir(entries)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name.size() > name.size() && entry_name.substr(0, name.size()) == name &&
        LeftoverKind(entry_name.substr(name.size())) == kind) {
      found.emplace_back(entry_name);
    }
  }
  closedir(entries);
  return found;
}

// True when the leftover of replaced contents at `fd` is no version of its
// own: the new file of a save cut short before its exchange (the same file
// as the new contents' name with its tag), or what the data file still
// holds.
bool NothingToKeep(const Found& file, int directory, const std::string& held, int fd) {
  struct stat info;
  struct stat other;
  if (fstat(fd, &info) != 0) return false;
  std::string new_name = held;
  new_name.replace(file.name.size(), kOldMark.size(), kNewMark);
  if (fstatat(directory, new_name.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(info, other)) {
    return true;
  }
  if (!file.file.Valid()) return false;
  if (SameFile(info, file.info)) return true;
  const Descriptor current(OpenFound(file, O_RDONLY));
  return current.Valid() && SameBytes(fd, current.Get());
}

// Completes what interrupted saves of the file left in its folder: a
// version they replaced becomes the backup by the backup rule, the oldest
// first, never removed while it may be all that is left of it; new
// contents that never took the file's place go. Only the saving user's
// files that no running save holds are touched.
void CompleteLeftovers(const Found& file, const std::string& key, int directory) {
  std::vector<std::pair<struct timespec, std::string>> replaced;
  for (std::string& name : Leftovers(directory, file.name, Leftover::kOld)) {
    struct stat info;
    if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      replaced.emplace_back(info.st_mtim, std::move(name));
    }
  }
  std::sort(replaced.begin(), replaced.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.tv_sec, a.first.tv_nsec) < std::tie(b.first.tv_sec, b.first.tv_nsec);
  });
  for (const auto& [time, name] : replaced) {
    const Descriptor fd(OpenToLock(directory, name));
    struct stat info;
    if (!fd.Valid() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid() || flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    Backup backup;
    if (NothingToKeep(file, directory, name, fd.Get())) {
      if (StillNamed(directory, name, fd.Get())) unlinkat(directory, name.c_str(), 0);
    } else if (FindBackup(file, backup)) {
      KeepReplaced(key, directory, name, fd.Get(), backup);
    }
  }
  for (const std::string& name : Leftovers(directory, file.name, Leftover::kNew)) {
    RemoveLeftover(directory, name);
  }
}

// Closes the new file before it takes its place, so that a late write
// error still keeps the old file; a duplicate keeps its lock meanwhile.
int CloseKeepingLock(Temporary& temporary) {
  const int lock = dup(temporary.fd);
  const int closed = close(temporary.fd);
  temporary.fd = lock;
  return closed == 0 ? 0 : errno;
}

// The new file takes the place of `name` in one step with whatever stands
// there at that instant, which then has `replaced`, a name of replaced
// contents. The new file gets that name before the exchange (a second
// name of it): a save cut short before the exchange leaves two names of
// one file, one cut short after it a version to keep; the cleanup of the
// next save tells the two apart. kCannotExchange where the file system
// cannot exchange names or make the second name.
constexpr int kCannotExchange = -1000;

int Exchange(int directory, const std::string& name, Temporary& temporary, std::string& replaced) {
  const std::string tag = temporary.name.substr(name.size() + kNewMark.size());
  const std::string second = name + std::string(kOldMark) + tag;
  if (linkat(directory, temporary.name.c_str(), directory, second.c_str(), 0) != 0) {
    return kCannotExchange;
  }
  int error = CloseKeepingLock(temporary);
  for (int attempt = 0; error == 0; ++attempt) {
    if (renameat2(directory, second.c_str(), directory, name.c_str(), RENAME_EXCHANGE) == 0) {
      replaced = second;
      break;
    }
    error = errno;
    if (error != ENOENT || attempt == kNameAttempts) break;
    // Nothing stands there now; should something come meanwhile, the
    // exchange is made with it.
    error = RenameNoReplace(directory, second, directory, name);
    if (error != EEXIST) break;
    error = 0;
  }
  if (error != 0) {
    unlinkat(directory, second.c_str(), 0);
    return Unsupported(error) ? kCannotExchange : error;
  }
  unlinkat(directory, temporary.name.c_str(), 0);  // the new file's first name
  temporary.name.clear();
  return 0;
}

// Opens what has the name `held` in the folder, without following a link
// or waiting on a pipe.
int OpenHeld(int directory, const std::string& held) {
  return openat(directory, held.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// After the exchange: what was replaced becomes the backup by the backup
// rule. Something that is no regular file (another program swapped it in)
// is no version: it loses our name, and the old file the save checked,
// still open at `contents`, is kept in its stead, as no one else kept it.
void AfterExchange(const Found& file, const std::string& key, int directory, int contents,
                   const std::string& replaced, Backup& backup, bool may_back_up) {
  struct stat info;
  // Gone already: another save's cleanup made it the backup.
  if (fstatat(directory, replaced.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISREG(info.st_mode)) {
    unlinkat(directory, replaced.c_str(), 0);
    Backup checked;
    if (contents >= 0 && !WrittenByThisRun(key, contents) &&
        PrepareBackup(file, contents, checked) &&
        RenameOver(checked.folder.Get(), checked.second.name, checked.folder.Get(),
                   checked.place.name)) {
      checked.second.name.clear();
    }
    Discard(checked.folder.Get(), checked.second);
    return;
  }
  // A file this user may not read keeps its name: nothing is lost.
  const Descriptor held(OpenHeld(directory, replaced));
  if (!held.Valid()) return;
  flock(held.Get(), LOCK_SH | LOCK_NB);
  if (may_back_up) {
    KeepReplaced(key, directory, replaced, held.Get(), backup);
  } else if (file.file.Valid() && SameFile(info, file.info) &&
             StillNamed(directory, replaced, held.Get())) {
    // No backup may be made: the file the save checked goes, as it always
    // has; a version another program put in place keeps its name.
    unlinkat(directory, replaced.c_str(), 0);
  }
}

// Puts the new file in place where names cannot be exchanged, as a plain
// rename over the old file, whose backup is made ready before.
int ReplaceByRename(const Found& file, const std::string& key, int directory, int contents,
                    Temporary& temporary) {
  Backup backup;
  const bool keep = file.file.Valid() && !WrittenByThisRun(key, contents) &&
                    PrepareBackup(file, contents, backup);
  int error = CloseKeepingLock(temporary);
  if (error == 0 &&
      renameat(directory, temporary.name.c_str(), directory, file.name.c_str()) != 0) {
    error = errno;
  }
  if (error == 0) {
    temporary.name.clear();
    // Only now that the new file is in place: a save that fails never
    // makes the backup worse.
    if (keep && RenameOver(backup.folder.Get(), backup.second.name, backup.folder.Get(),
                           backup.place.name)) {
      backup.second.name.clear();
    }
  }
  if (keep) {
    Discard(backup.folder.Get(), backup.second);
    if (error == 0) FlushBackupFolder(backup, directory);
  }
  return error;
}

// Why a save may not replace what `info` describes, or 0: only a regular
// file is replaced, never a device, pipe, socket or folder.
int ReplaceError(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : EINVAL;
}

// `path` as Find found it; the old file, when there is one, held open.
int SaveInto(const Found& file, std::string_view bytes) {
  const bool has_old = file.file.Valid();
  if (has_old) {
    if (const int error = ReplaceError(file.info); error != 0) return error;
  }
  Descriptor folder(openat(file.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return errno;
  const std::string key = FileKey(file);
  CompleteLeftovers(file, key, folder.Get());

  // The old file open for reading, for its backup and to tell whether
  // this run wrote it; a shared lock on it while it has a temporary second
  // name, so that the cleanup of another save leaves that name alone.
  Descriptor contents(has_old ? OpenFound(file, O_RDONLY) : -1);
  if (contents.Valid()) flock(contents.Get(), LOCK_SH | LOCK_NB);

  Temporary temporary;
  if (const int error =
          WriteTemporary(folder.Get(), file.name, bytes, has_old ? &file.info : nullptr, temporary);
      error != 0) {
    return error;
  }
  // Where the backup goes is settled before the exchange, as it was checked.
  Backup backup;
  const bool may_back_up = FindBackup(file, backup);
  std::string replaced;
  int error = Exchange(folder.Get(), file.name, temporary, replaced);
  if (error == kCannotExchange) {
    error = ReplaceByRename(file, key, folder.Get(), contents.Get(), temporary);
  } else if (error == 0 && !replaced.empty()) {
    AfterExchange(file, key, folder.Get(), contents.Get(), replaced, backup, may_back_up);
  }
  Discard(folder.Get(), temporary);
  if (error != 0) return error;
  RememberWritten(key, bytes);
  // Makes the renames durable. The new file is in place by now, so a
  // failure here cannot be undone and is not reported.
  fsync(folder.Get());
  return 0;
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

}  // namespace

int ReadFileStart(const char* path, std::size_t limit, std::string& bytes) {
  return Explained(ReadStart(path, limit, bytes));
}

int SaveFile(const char* path, std::string_view bytes) {
  Found file;
  if (const int error = Find(AT_FDCWD, path == nullptr ? "" : path, file); error != 0) {
    return Explained(error);
  }
  return Explained(SaveInto(file, bytes));
}

}  // namespace datafile_os
