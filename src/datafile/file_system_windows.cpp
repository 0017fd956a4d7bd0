// The Windows side of the data file's contact with the system. Names arrive
// as UTF-8 and go to the wide-character API only; Win32 errors leave as the
// errno values the windows explain (file_system_windows_errors.cpp), so a
// failure reads the same on every system. The save's steps (the temporary,
// ReplaceFileW with its backup name, the waits for files another program
// holds a moment, what a cut-short save left) are here together: each is a
// few lines over the handles and wide names the others pass it. What is not
// about the system (the names of a save's files, the backup rule) is in
// save_rules.cpp.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/file_system.h"
#include "datafile/save_rules.h"
#include "text/widen_windows.h"

namespace datafile_os {

namespace {

int ErrnoOf(DWORD error) {
  return ErrnoOfSystemError(error);
}

int LastErrno() {
  return ErrnoOf(GetLastError());
}

DWORD LastErrorOr(bool succeeded) {
  return succeeded ? ERROR_SUCCESS : GetLastError();
}

// Other programs open a file for a moment: a virus scanner or a sync client
// (OneDrive) looks at a file just after it was written, and a backup tool
// reads it. A call on an existing file that meets such a hold is tried
// again after short pauses, growing from a few milliseconds to a tenth of a
// second, for about two seconds in all; only then does its error count. One
// Patience serves one save or load, so that all its calls together wait no
// longer than that.
class Patience {
 public:
  // Runs `attempt`, which returns ERROR_SUCCESS or a Win32 error code, until
  // it succeeds, fails for a reason that will not pass, or the time is up;
  // returns what the last try gave.
  template <typename Attempt>
  DWORD Retry(Attempt attempt) {
    for (;;) {
      const DWORD error = attempt();
      if (!MayPassSoon(error) || GetTickCount64() >= deadline_) return error;
      Sleep(pause_);
      pause_ = std::min<DWORD>(pause_ * 2, kLongestPause);
    }
  }

 private:
  static constexpr ULONGLONG kWholeWait = 2000;  // milliseconds
  static constexpr DWORD kFirstPause = 4;
  static constexpr DWORD kLongestPause = 100;

  ULONGLONG deadline_ = GetTickCount64() + kWholeWait;
  DWORD pause_ = kFirstPause;
};

// The name as the wide API takes it; an empty name or one that is no UTF-8
// names no file.
int WideName(const char* path, std::wstring& wide) {
  if (path == nullptr || *path == '\0') return ENOENT;
  return text::WidenUtf8(path, wide) ? 0 : EINVAL;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }

  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  bool Close() {
    if (!Valid()) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Why the regular file at an open handle cannot be read, or 0.
int RegularFileError(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return EINVAL;  // a pipe, console or device
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) == 0) return LastErrno();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  return 0;
}

// Reads on from where an earlier call stopped: a read that fails (on a
// part of the file another program has locked) moves nothing.
DWORD ReadUpTo(HANDLE file, std::size_t limit, std::string& bytes) {
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() < limit) {
    const std::size_t old_size = bytes.size();
    const DWORD wanted = static_cast<DWORD>(std::min(kChunk, limit - old_size));
    bytes.resize(old_size + wanted);
    DWORD got = 0;
    const bool read = ReadFile(file, bytes.data() + old_size, wanted, &got, nullptr) != 0;
    bytes.resize(old_size + got);
    if (!read) return GetLastError();
    if (got == 0) break;
  }
  return ERROR_SUCCESS;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (WriteFile(file, bytes.data(), wanted, &written, nullptr) == 0) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// A name of the program's own beside `path`, with `mark`.
std::wstring OwnName(const std::wstring& path, std::string_view mark) {
  std::wstring name = path;
  name.append(mark.begin(), mark.end());
  const std::string tag = NewTag();
  name.append(tag.begin(), tag.end());
  return name;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) {
    // "C:dannie.txt" names a file in the current folder of drive C.
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring();
  }
  return path.substr(0, slash + 1);
}

// What kind of file a save of `file_name` made `name` is: the name, a mark
// and a tag, nothing else.
Leftover LeftoverOf(std::wstring_view name, std::wstring_view file_name) {
  if (name.size() <= file_name.size() ||
      CompareStringOrdinal(name.data(), static_cast<int>(file_name.size()), file_name.data(),
                           static_cast<int>(file_name.size()), TRUE) != CSTR_EQUAL) {
    return Leftover::kNone;
  }
  return LeftoverKind(name.substr(file_name.size()));
}

// Creates a file of our own next to `path`, with a name no file has yet.
HANDLE CreateOwnFile(const std::wstring& path, std::string_view mark, std::wstring& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = OwnName(path, mark);
    // No sharing: another save cannot remove it while it is being written.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Writes the whole contents to a new file of our own and flushes it to disk.
int WriteNewFile(const std::wstring& path, std::string_view bytes, std::wstring& name) {
  Handle file(CreateOwnFile(path, kNewMark, name));
  if (!file.Valid()) return LastErrno();
  int error = 0;
  if (!WriteAll(file.Get(), bytes) || FlushFileBuffers(file.Get()) == 0) error = LastErrno();
  if (!file.Close() && error == 0) error = LastErrno();
  if (error != 0) DeleteFileW(name.c_str());
  return error;
}

// A name for the replaced contents that no file has: ReplaceFileW is told to
// keep them there, so that it never has to overwrite an existing backup, and
// they move on to the real backup name once the new file is in place.
int ReserveOldName(const std::wstring& path, std::wstring& name) {
  Handle file(CreateOwnFile(path, kOldMark, name));
  if (!file.Valid()) return LastErrno();
  file.Close();
  if (DeleteFileW(name.c_str()) == 0) return LastErrno();
  return 0;
}

// The name the backup rule knows the file by: its full path, in capitals,
// since names that differ only in case are one name here.
std::string FileKey(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(length < full.size() ? length : 0);
  if (full.empty()) full = path;
  CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return {reinterpret_cast<const char*>(full.data()), full.size() * sizeof(wchar_t)};
}

// Opens the file at `path` to look at it, letting others do anything with it
// meanwhile; `info` says what it is.
HANDLE OpenToLook(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE &&
      (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &info) == 0)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Reads the start of the file at `path`; false when it cannot be read.
bool ReadStartOf(const std::wstring& path, std::size_t limit, std::string& bytes) {
  BY_HANDLE_FILE_INFORMATION info;
  Handle file(OpenToLook(path, info));
  return file.Valid() && ReadUpTo(file.Get(), limit, bytes) == ERROR_SUCCESS;
}

// True when the file at `path` holds what this run last put in place as
// the file `key` names.
bool WrittenByThisRun(const std::wstring& path, const std::string& key) {
  return datafile_os::WrittenByThisRun(
      key, [&](std::size_t limit, std::string& bytes) { return ReadStartOf(path, limit, bytes); });
}

// Replaced contents, at `held`, become the backup of `path` by the backup
// rule: unless this run wrote them, they are the newest version it did not
// write. Where they cannot be moved there they keep their name, unless
// `drop_if_stuck`.
void KeepReplaced(const std::wstring& path, const std::wstring& held, bool drop_if_stuck) {
  const std::wstring backup = path + L".bak";
  if (WrittenByThisRun(held, FileKey(path)) ||
      (MoveFileExW(held.c_str(), backup.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0 &&
       drop_if_stuck)) {
    DeleteFileW(held.c_str());
  }
}

// Completes what saves of the same file left behind when they were cut
// short: new contents that never took the file's place go; replaced
// contents become the backup by the backup rule, the oldest first, unless
// they are what the file still holds or hold nothing (a name reserved for
// them and not yet used). While the file itself is missing they stay, as
// they may be all that is left of it. A file another save still holds open
// cannot be deleted or moved and stays.
void CompleteLeftovers(const std::wstring& path, bool file_exists) {
  const std::wstring folder = FolderOf(path);
  const std::wstring file_name = path.substr(folder.size());
  std::vector<std::pair<ULONGLONG, std::wstring>> replaced;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L".zoo-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const Leftover kind = LeftoverOf(found.cFileName, file_name);
    if (kind == Leftover::kNew) DeleteFileW((folder + found.cFileName).c_str());
    if (kind == Leftover::kOld && file_exists) {
      const ULONGLONG time = (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                             found.ftLastWriteTime.dwLowDateTime;
      replaced.emplace_back(time, folder + found.cFileName);
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  std::sort(replaced.begin(), replaced.end());
  for (const auto& [time, held] : replaced) {
    std::string kept;
    std::string current;
    if (!ReadStartOf(held, kDataFileReadLimit + 1, kept)) continue;
    if (kept.empty() || (ReadStartOf(path, kDataFileReadLimit + 1, current) && current == kept)) {
      DeleteFileW(held.c_str());
    } else {
      KeepReplaced(path, held, false);
    }
  }
}

}  // namespace

// ReplaceFileW says only that it could not remove or move one of the two
// files. Whether another program holds one of them is asked of the files
// themselves, so that such a hold is waited for like any other.
unsigned long CauseOfReplaceFailure(unsigned long error, const std::wstring& path,
                                    const std::wstring& new_name) {
  if (error != ERROR_UNABLE_TO_REMOVE_REPLACED && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
      error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    return error;
  }
  for (const std::wstring* name : {&path, &new_name}) {
    Handle probe(CreateFileW(name->c_str(), DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.Valid()) continue;
    if (const DWORD cause = GetLastError(); MayPassSoon(cause)) return cause;
  }
  return error;
}

namespace {

// One try at putting the new file over the old one, whose contents go to
// `old_name`. When it fails, both files are as they were before it.
DWORD PutInPlace(const std::wstring& path, const std::wstring& new_name,
                 const std::wstring& old_name) {
  if (ReplaceFileW(path.c_str(), new_name.c_str(), old_name.c_str(),
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0) {
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  // The old file may have been moved aside without the new one taking its
  // name: then the old one goes back. Were it to stay aside, the next save
  // would still keep it, as the file itself is missing then.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    MoveFileExW(old_name.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
  } else {
    DeleteFileW(old_name.c_str());
  }
  return CauseOfReplaceFailure(error, path, new_name);
}

// Puts the new file over the old one. What the file held at that instant
// goes to `path` + ".bak" by the backup rule where that can be done;
// nothing else depends on it.
int ReplaceOld(const std::wstring& path, const std::wstring& new_name, Patience& patience) {
  std::wstring old_name;
  if (const int error = ReserveOldName(path, old_name); error != 0) return error;
  const DWORD error = patience.Retry([&] { return PutInPlace(path, new_name, old_name); });
  if (error != ERROR_SUCCESS) return ErrnoOf(error);
  KeepReplaced(path, old_name, true);
  return 0;
}

// Why a save to `path` cannot replace what is there, or 0. A folder is
// not replaced, and a file marked read-only is not written over: that mark
// is the user's own, and waiting would not lift it.
int TargetError(const std::wstring& path, bool& exists) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOf(error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return kReadOnlyFileError;
  return 0;
}

}  // namespace

int ReadFileStart(const char* path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  std::wstring name;
  if (const int error = WideName(path, name); error != 0) return error;
  // Others may go on reading and writing the file meanwhile. Backup
  // semantics let a folder be opened, so that it is told apart from a file
  // whose access is refused.
  Patience patience;
  HANDLE opened = INVALID_HANDLE_VALUE;
  const DWORD open_error = patience.Retry([&] {
    opened = CreateFileW(name.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return LastErrorOr(opened != INVALID_HANDLE_VALUE);
  });
  Handle file(opened);
  if (!file.Valid()) return ErrnoOf(open_error);
  if (const int error = RegularFileError(file.Get()); error != 0) return error;
  return ErrnoOf(patience.Retry([&] { return ReadUpTo(file.Get(), limit, bytes); }));
}

int SaveFile(const char* path, std::string_view bytes) {
  std::wstring target;
  if (const int error = WideName(path, target); error != 0) return error;
  bool exists = false;
  if (const int error = TargetError(target, exists); error != 0) return error;

  CompleteLeftovers(target, exists);
  std::wstring new_name;
  if (const int error = WriteNewFile(target, bytes, new_name); error != 0) return error;

  // The new file itself may be looked at by a scanner the moment it is
  // closed, so giving it its name waits for holds as replacing does. A
  // file another program puts in place meanwhile is replaced as the old
  // one would have been, never written over.
  Patience patience;
  DWORD moved = ERROR_FILE_EXISTS;
  if (!exists) {
    moved = patience.Retry([&] {
      return LastErrorOr(MoveFileExW(new_name.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) !=
                         0);
    });
  }
  int error = ErrnoOf(moved);
  if (moved == ERROR_FILE_EXISTS || moved == ERROR_ALREADY_EXISTS) {
    error = ReplaceOld(target, new_name, patience);
  }
  // What is left of a failed save goes, once a scanner that looks at it
  // lets go; the wait above may have used up the time already.
  if (error != 0) {
    Patience().Retry([&] { return LastErrorOr(DeleteFileW(new_name.c_str()) != 0); });
    return error;
  }
  RememberWritten(FileKey(target), bytes);
  return 0;
}

}  // namespace datafile_os
