/*
 * Stands between the program and a handful of file calls, relying on the linker's wrap option: a
 * call to fsync() lands in __wrap_fsync, and __real_fsync leads on to the library's own. The
 * functions in system_call_faults only store settings and hooks in variables shared by the whole
 * file; the wrappers read them at the moment of a call to decide whether to log it, run a hook,
 * fail it or pass it on. Settings last until they are set again, so one test's faults carry over
 * into the next unless it clears them. No lock guards this state.
 */
#include "system_call_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

extern "C" {
int __real_fsync(int fd);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_close(int fd);
int __real_renameat(int from_directory, const char* from, int to_directory, const char* to);
int __real_renameat2(int from_directory, const char* from, int to_directory, const char* to,
                     unsigned flags);
int __real_linkat(int from_directory, const char* from, int to_directory, const char* to,
                  int flags);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fchmod(int fd, mode_t mode);
int __real_openat(int directory, const char* path, int flags, ...);
int __real_open(const char* path, int flags, ...);
mode_t __real_umask(mode_t mask);
}

namespace {

std::string failing_call;
int failing_error = 0;
bool no_unnamed_files = false;
int umask_calls = 0;
std::vector<std::string> calls;
std::function<void(const char*)> on_create;
std::function<void()> on_file_sync;
std::function<void(const char*, const char*)> before_rename;
std::function<void(int, const char*, const char*)> before_rename_in;

// Sets errno only on a match, because the wrapper then returns -1 without any real call having set
// it.
bool Fails(const char* call) {
  if (failing_call != call) return false;
  errno = failing_error;
  return true;
}

// The mode that open() and openat() take only when they may create a file.
mode_t CreationMode(int flags, va_list arguments) {
  // O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared; a plain & would take
  // the opening of a folder for a creation and read an argument that was never passed.
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

namespace system_call_faults {

bool Available() {
  return true;
}

// Holds one call at a time: a second FailEvery replaces the first.
void FailEvery(const std::string& call, int error) {
  failing_call = call;
  failing_error = error;
}

void NoUnnamedFiles(bool on) {
  no_unnamed_files = on;
}

// The count is never reset, so a test has to compare the values before and after.
int UmaskCalls() {
  return umask_calls;
}

std::vector<std::string> Calls() {
  return calls;
}

void ForgetCalls() {
  calls.clear();
}

// An empty function turns the hook off, as the wrapper tests it before calling.
void OnCreate(std::function<void(const char* name)> hook) {
  on_create = std::move(hook);
}

void OnFileSync(std::function<void()> hook) {
  on_file_sync = std::move(hook);
}

void BeforeRename(std::function<void(const char* from, const char* to)> hook) {
  before_rename = std::move(hook);
}

void BeforeRenameIn(
    std::function<void(int from_directory, const char* from, const char* to)> hook) {
  before_rename_in = std::move(hook);
}

}  // namespace system_call_faults

extern "C" {

int __wrap_fsync(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    // The inode number lets a test tell which folder was synced, and in what order relative to the
    // renames.
    calls.push_back("fsync folder " + std::to_string(info.st_ino));
  } else {
    calls.push_back("fsync file");
    if (on_file_sync) on_file_sync();
  }
  return Fails("fsync") ? -1 : __real_fsync(fd);
}

ssize_t __wrap_write(int fd, const void* data, size_t size) {
  return Fails("write") ? -1 : __real_write(fd, data, size);
}

int __wrap_close(int fd) {
  if (Fails("close")) {
    __real_close(fd);  // the descriptor is gone whatever close() says
    return -1;
  }
  return __real_close(fd);
}

int __wrap_renameat(int from_directory, const char* from, int to_directory, const char* to) {
  // Logged before the outcome is known, so a rename made to fail appears in Calls() too. The hooks
  // also run first, while `from` still has its old name.
  calls.push_back("renameat");
  if (before_rename) before_rename(from, to);
  if (before_rename_in) before_rename_in(from_directory, from, to);
  return Fails("renameat") ? -1 : __real_renameat(from_directory, from, to_directory, to);
}

// An exchange of two names, or a rename that may not replace, is a rename
// to the hooks and the faults; "renameat2" alone fails only these.
int __wrap_renameat2(int from_directory, const char* from, int to_directory, const char* to,
                     unsigned flags) {
  calls.push_back("renameat");
  if (before_rename) before_rename(from, to);
  if (before_rename_in) before_rename_in(from_directory, from, to);
  if (Fails("renameat") || Fails("renameat2")) return -1;
  return __real_renameat2(from_directory, from, to_directory, to, flags);
}

int __wrap_linkat(int from_directory, const char* from, int to_directory, const char* to,
                  int flags) {
  return Fails("linkat") ? -1 : __real_linkat(from_directory, from, to_directory, to, flags);
}

int __wrap_fchown(int fd, uid_t owner, gid_t group) {
  return Fails("fchown") ? -1 : __real_fchown(fd, owner, group);
}

int __wrap_fchmod(int fd, mode_t mode) {
  return Fails("fchmod") ? -1 : __real_fchmod(fd, mode);
}

int __wrap_openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = CreationMode(flags, arguments);
  va_end(arguments);
  if (Fails("openat")) return -1;
  // Answers as a file system without O_TMPFILE does, which sends the caller down its path for
  // named files.
  if (no_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = __real_openat(directory, path, flags, mode);
  // With both flags the open succeeds only if this very call made the file, so the hook never runs
  // for one that already existed.
  if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && on_create) {
    // The hook may make system calls of its own; the caller must not see their errno.
    const int saved_errno = errno;
    on_create(path);
    errno = saved_errno;
  }
  return fd;
}

int __wrap_open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = CreationMode(flags, arguments);
  va_end(arguments);
  return Fails("open") ? -1 : __real_open(path, flags, mode);
}

mode_t __wrap_umask(mode_t mask) {
  ++umask_calls;
  return __real_umask(mask);
}

}  // extern "C"
