// Putting the new contents in place: exchanged in one step with whatever
// stands at the data file's name at that instant, or, where the file system
// cannot exchange names, renamed over the old file after its backup is made
// ready.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "datafile/file_system_posix_p.h"
#include "datafile/save_rules.h"

namespace datafile_os::posix {
namespace {

// Whether a rename, an exchange or a hard link is refused by the file
// system itself rather than for this file: then the save goes the way that
// needs none of them.
bool Unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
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

}  // namespace

int PutInPlace(const Found& file, const std::string& key, int directory, int contents,
               Temporary& temporary) {
  // Where the backup goes is settled before the exchange, as it was checked.
  Backup backup;
  const bool may_back_up = FindBackup(file, backup);
  std::string replaced;
  int error = Exchange(directory, file.name, temporary, replaced);
  if (error == kCannotExchange) {
    error = ReplaceByRename(file, key, directory, contents, temporary);
  } else if (error == 0 && !replaced.empty()) {
    AfterExchange(file, key, directory, contents, replaced, backup, may_back_up);
  }
  return error;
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

}  // namespace datafile_os::posix
