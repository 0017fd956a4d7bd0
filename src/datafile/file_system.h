// The data file's only contact with the operating system. One implementation
// per system: file_system_posix*.cpp (its parts named in
// file_system_posix_p.h) and file_system_windows*.cpp.
// Every function returns 0 on success, else an errno value (ENOENT, EACCES,
// EISDIR, ENOSPC, EROFS, EIO, EINVAL, ...) or one of the data file's own
// codes (kUntrustedLinkError, kFileInUseError, kReadOnlyFileError) that says
// why, so that the windows explain a failure in the same Russian words on
// every system. Values a user need not tell apart are folded into one: a
// full quota is ENOSPC, a socket or a device without a driver EINVAL.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace datafile_os {

// Reads at most `limit` bytes from the start of the regular file at `path`
// into `bytes` (replacing what it held). A folder gives EISDIR, anything else
// that is no regular file (a pipe, a device) EINVAL; nothing blocks. Links
// on the way are followed by the same rule as for a save.
int ReadFileStart(const char* path, std::size_t limit, std::string& bytes);

// Puts `bytes` in place as the file at `path`, complete and flushed to disk
// before it gets the name, so that `path` is at every moment either the old
// file or the whole new one. Keeps the replaced file as `path` + ".bak"
// where it can (a failure to do so does not stop the save), unless this run
// of the program wrote it, and removes what earlier interrupted saves of the
// same file left behind, nothing else. On failure the old file and its
// backup are byte for byte as they were and no temporary is left.
int SaveFile(const char* path, std::string_view bytes);

// `error`, an errno value as the system gave it, folded as the functions
// above fold theirs before they return it.
int Explained(int error);

#ifdef _WIN32
// The value a Win32 error code leaves the data file code as: an errno value
// or one of the data file's own codes.
int ErrnoOfSystemError(unsigned long error);

// True for the Win32 errors another program's hold of a moment gives: they
// are waited for, about two seconds in all, before they count.
bool MayPassSoon(unsigned long error);

// ReplaceFileW's error when it could not put `new_name` in place of `path`,
// or the error of another program's hold on either file, which says why.
unsigned long CauseOfReplaceFailure(unsigned long error, const std::wstring& path,
                                    const std::wstring& new_name);
#endif

}  // namespace datafile_os
