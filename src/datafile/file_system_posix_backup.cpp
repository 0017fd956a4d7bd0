// The replaced file on its way to the backup (dannie.txt.bak holds the
// newest version this run did not write), and the completion of what
// interrupted saves left beside the data file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/file_system_posix_p.h"
#include "datafile/save_rules.h"

namespace datafile_os::posix {
namespace {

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

}  // namespace

bool FindBackup(const Found& file, Backup& backup) {
  if (Find(file.folder.Get(), file.name + std::string(kBackupSuffix), backup.place) != 0) {
    return false;
  }
  if (backup.place.file.Valid() && !S_ISREG(backup.place.info.st_mode)) return false;
  backup.folder.Reset(openat(backup.place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return backup.folder.Valid();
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

}  // namespace datafile_os::posix
