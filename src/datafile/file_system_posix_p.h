// What the parts of the POSIX side of file_system.h share, and nothing
// else includes: every step of a save works on the folders and files the
// path walk holds open, so the parts pass them to each other as these
// types. Each part is a file of its own, named by its job:
//   file_system_posix.cpp            the load and the save, step by step
//   file_system_posix_path.cpp       following a path under the link rule
//   file_system_posix_temporary.cpp  the new contents, flushed, under a name of ours
//   file_system_posix_exchange.cpp   putting them in place, and the renames
//   file_system_posix_backup.cpp     the replaced file on its way to the
//                                    backup, and what cut-short saves left
//   file_system_posix_read.cpp       reading a file's start
// What is not about the system (the names of a save's files, the backup
// rule) is in save_rules.cpp.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace datafile_os::posix {

// How often a save tries a fresh name of its own when the one it drew is
// taken.
inline constexpr int kNameAttempts = 100;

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

inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---- The path walk (file_system_posix_path.cpp) ----

// Where a path leads: the folder of the file it names, held open, the
// file's name there, and the file itself held open (without opening it
// for reading or writing) with what it is, when it exists.
struct Found {
  Descriptor folder;
  std::string name;
  Descriptor file;
  struct stat info {};
};

// Follows `path` from the folder `start` (AT_FDCWD: the current folder)
// name by name, as the kernel does, but following a symbolic link in a
// sticky, world-writable folder (such as /tmp) only when it is the user's
// own or the folder owner's: another user could otherwise plant a link
// there that makes a save replace, or a load read, any file of ours. What
// is checked is what is used: every name is held open as it is looked at.
// Only the last name need not exist. 0 or an errno value.
int Find(int start, std::string_view path, Found& found);

// Opens the regular file `file` holds, the very file Find found, with
// `access` (O_RDONLY); never blocks. -1 with errno when it cannot be.
int OpenFound(const Found& file, int access);

// The name the backup rule knows the file by: the same for every save to
// it, whatever its identity or times.
std::string FileKey(const Found& file);

// True while `name` in the folder is the file open at `fd`.
bool StillNamed(int directory, const std::string& name, int fd);

// ---- The new contents (file_system_posix_temporary.cpp) ----

// A temporary file being written in the folder of the file it will replace.
// `name` is empty while the file has no name yet.
struct Temporary {
  int fd = -1;
  std::string name;
};

// Writes all of `bytes` to `fd`; false with errno on an error.
bool WriteAll(int fd, std::string_view bytes);

// Closes the temporary and removes its name, if it has them.
void Discard(int directory, Temporary& temporary);

// A new file in the folder with a name of new contents of `name`, locked as
// in use; 0 or an errno value.
int CreateNamed(int directory, const std::string& name, Temporary& temporary);

// Gives the file at `fd` the owner and permissions `old` describes, as far
// as the process and the file system allow; 0 or an errno value.
int TakeOver(int fd, const struct stat& old);

// The complete new file `bytes`, flushed to disk, under a name of new
// contents of `name`, with the owner and permissions of the replaced file
// `old` when there is one. 0, or an errno value and nothing left behind.
int WriteTemporary(int directory, const std::string& name, std::string_view bytes,
                   const struct stat* old, Temporary& temporary);

// ---- Putting it in place (file_system_posix_exchange.cpp) ----

// Puts the new contents `temporary` in place of `file` in its folder (open
// at `directory`), and the version it replaces on its way to the backup.
// `contents`: the old file the save checked, open for reading, or -1.
// 0 or an errno value; on failure the old file keeps its name.
int PutInPlace(const Found& file, const std::string& key, int directory, int contents,
               Temporary& temporary);

// Renames without replacing what has the new name: EEXIST then.
int RenameNoReplace(int from_folder, const std::string& from, int to_folder, const std::string& to);

// Renames `from` over `to`; false when `from` still has its name.
bool RenameOver(int from_folder, const std::string& from, int to_folder, const std::string& to);

// ---- The backup and the leftovers (file_system_posix_backup.cpp) ----

// Where the backup of a file goes, found by FindBackup.
struct Backup {
  Found place;        // where the backup goes
  Descriptor folder;  // place.folder, open for renames and flushing
  Temporary second;   // the old file's name of our own there, while it has one
};

// Where the backup of `file` goes: file.bak, or the file that name leads to
// by the same rules as the data file itself. False when that name may not
// be replaced (a link that may not be followed, a device, a folder ...).
bool FindBackup(const Found& file, Backup& backup);

// Makes ready the backup of the old file (open for reading at `contents`)
// where names cannot be exchanged: a second name of it, or a copy, beside
// the backup. False when there is nothing to do.
bool PrepareBackup(const Found& old, int contents, Backup& backup);

// Flushes the backup's folder when it is not the data file's own.
void FlushBackupFolder(const Backup& backup, int directory);

// Makes the replaced version `held` (open and locked at `fd`) in the data
// file's folder the backup, by the backup rule.
void KeepReplaced(const std::string& key, int directory, const std::string& held, int fd,
                  Backup& backup);

// Completes what interrupted saves of `file` left in its folder.
void CompleteLeftovers(const Found& file, const std::string& key, int directory);

// ---- Reading (file_system_posix_read.cpp) ----

// Reads up to `limit` bytes from the start of `fd`; false on a read error.
bool ReadFromStart(int fd, std::size_t limit, std::string& bytes);

// True when the file open for reading at `fd` (-1 when it cannot be read)
// holds what this run last put in place as `key`.
bool WrittenByThisRun(const std::string& key, int fd);

// True when the two open files hold the same bytes (as far as a load reads).
bool SameBytes(int a, int b);

// ReadFileStart before its errors are explained.
int ReadStart(const char* path, std::size_t limit, std::string& bytes);

}  // namespace datafile_os::posix
