// The POSIX side of the data file's contact with the system: the load and
// the save, step by step. Each step is a part of its own, sharing the
// folders and files the path walk holds open through file_system_posix_p.h,
// which names the parts.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "datafile/file_system.h"
#include "datafile/file_system_posix_p.h"
#include "datafile/save_rules.h"

namespace datafile_os {
namespace {

using posix::Descriptor;
using posix::Found;
using posix::Temporary;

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
  const std::string key = posix::FileKey(file);
  posix::CompleteLeftovers(file, key, folder.Get());

  // The old file open for reading, for its backup and to tell whether
  // this run wrote it; a shared lock on it while it has a temporary second
  // name, so that the cleanup of another save leaves that name alone.
  Descriptor contents(has_old ? posix::OpenFound(file, O_RDONLY) : -1);
  if (contents.Valid()) flock(contents.Get(), LOCK_SH | LOCK_NB);

  Temporary temporary;
  if (const int error = posix::WriteTemporary(folder.Get(), file.name, bytes,
                                              has_old ? &file.info : nullptr, temporary);
      error != 0) {
    return error;
  }
  const int error = posix::PutInPlace(file, key, folder.Get(), contents.Get(), temporary);
  posix::Discard(folder.Get(), temporary);
  if (error != 0) return error;
  RememberWritten(key, bytes);
  // Makes the renames durable. The new file is in place by now, so a
  // failure here cannot be undone and is not reported.
  fsync(folder.Get());
  return 0;
}

}  // namespace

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

int ReadFileStart(const char* path, std::size_t limit, std::string& bytes) {
  return Explained(posix::ReadStart(path, limit, bytes));
}

int SaveFile(const char* path, std::string_view bytes) {
  Found file;
  if (const int error = posix::Find(AT_FDCWD, path == nullptr ? "" : path, file); error != 0) {
    return Explained(error);
  }
  return Explained(SaveInto(file, bytes));
}

}  // namespace datafile_os
