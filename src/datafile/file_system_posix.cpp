#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <string>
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

bool IsTemporaryOf(std::string_view entry, const std::string& name) {
  return entry.substr(0, name.size()) == name &&
         LeftoverKind(entry.substr(std::min(name.size(), entry.size()))) == Leftover::kNew;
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

// Gives the new file the replaced file's permissions. A file system that
// keeps none (FAT or exFAT, through FUSE as well) refuses to change them:
// there is nothing to lose there, and the save goes on.
int KeepMode(int fd, mode_t mode) {
  if (fchmod(fd, mode & 07777) == 0) return 0;
  const int error = errno;
  return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM ? 0 : error;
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

// The old file under a name of the program's own beside its backup, until
// the new file is in place: a second name of it, or a copy.
struct Backup {
  Found place;        // where the backup goes
  Descriptor folder;  // place.folder, open for flushing
  Temporary second;   // the old file's name of our own there
};

// A second name of the old file (held by `old`) in the backup's folder.
// Made from the open file itself, never from its name, which someone may
// have given to another file since it was checked. Only a file of the
// saving user is linked: another user's file linked as our backup would
// stay theirs, to rewrite or, in a shared folder, to swap for something
// else under the backup's name.
bool LinkOld(const Found& old, Backup& backup) {
  if (old.info.st_uid != geteuid()) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(old.file.Get());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(old.name);
    if (linkat(AT_FDCWD, self.c_str(), backup.folder.Get(), candidate.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      backup.second.name = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// A copy of the old file, open for reading at `contents`, in the backup's
// folder. Only a file the load would read whole is copied: the backup of
// a register need not be larger, and a huge file someone put there must
// not make the save copy it.
bool CopyOld(const Found& old, int contents, Backup& backup) {
  if (contents < 0 || old.info.st_size > static_cast<off_t>(kDataFileReadLimit)) return false;
  if (CreateNamed(backup.folder.Get(), old.name, backup.second) != 0) return false;
  if (CopyInto(contents, backup.second.fd, kDataFileReadLimit) &&
      TakeOver(backup.second.fd, old.info) == 0 && fsync(backup.second.fd) == 0) {
    return true;
  }
  Discard(backup.folder.Get(), backup.second);
  return false;
}

// Makes ready the backup of the old file: file.bak, or the file that name
// leads to by the same rules as the data file itself, gets it once the new
// file is in place. False when there is nothing to do: that name may not
// be replaced (a link that may not be followed, a device, a folder ...),
// or it is the old file already (a save cut short after its backup).
bool PrepareBackup(const Found& old, int contents, Backup& backup) {
  if (Find(old.folder.Get(), old.name + std::string(kBackupSuffix), backup.place) != 0) {
    return false;
  }
  if (backup.place.file.Valid() &&
      (!S_ISREG(backup.place.info.st_mode) || SameFile(backup.place.info, old.info))) {
    return false;
  }
  backup.folder.Reset(openat(backup.place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!backup.folder.Valid()) return false;
  return LinkOld(old, backup) || CopyOld(old, contents, backup);
}

// Gives the prepared backup its name. A rename between two names of one
// file (another save made the same backup at the same moment) does
// nothing: the temporary name then goes.
void FinishBackup(Backup& backup) {
  struct stat left;
  const int folder = backup.folder.Get();
  if (renameat(folder, backup.second.name.c_str(), folder, backup.place.name.c_str()) == 0 &&
      fstatat(folder, backup.second.name.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0) {
    backup.second.name.clear();
  }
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
  RemoveLeftovers(folder.Get(), file.name);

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
  // The backup holds the newest register this run did not write: what
  // the first save of a run replaces, or what another program wrote since.
  // A file this run wrote is not kept, else two saves of a register loaded
  // by mistake would leave no trace of the one before.
  Backup backup;
  const std::string key = FileKey(file);
  const bool keep = has_old && !WrittenByThisRun(key, contents.Get()) &&
                    PrepareBackup(file, contents.Get(), backup);
  int error = PutInPlace(folder.Get(), file.name, temporary);
  if (error == 0) {
    RememberWritten(key, bytes);
    // Only now that the new file is in place: a save that fails never
    // makes the backup worse.
    if (keep) FinishBackup(backup);
  }
  if (keep) Discard(backup.folder.Get(), backup.second);
  Discard(folder.Get(), temporary);
  if (error != 0) return error;
  // Makes the renames durable. The new file is in place by now, so a
  // failure here cannot be undone and is not reported.
  struct stat backup_folder;
  struct stat file_folder;
  if (keep && fstat(backup.folder.Get(), &backup_folder) == 0 &&
      fstat(folder.Get(), &file_folder) == 0 && !SameFile(backup_folder, file_folder)) {
    fsync(backup.folder.Get());
  }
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
