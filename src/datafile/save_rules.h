// What a save does the same way on every system: the names of its own
// temporary files, and the backup rule (the backup holds the newest version
// of the file that this run of the program did not write). The system files
// keep only how the files are made, moved and looked at.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace datafile_os {

// A save's own files lie beside the file they belong to and are named after
// it: the file's name, a mark and a tag of six letters or digits. The new
// contents carry one mark while they are written, the contents a save
// replaced (on their way to the backup) the other. Only such names of the
// same file are ever treated as leftovers of an interrupted save.
inline constexpr std::string_view kNewMark = ".zoo-save-";
inline constexpr std::string_view kOldMark = ".zoo-old-";
inline constexpr std::size_t kTagLetters = 6;
inline constexpr std::string_view kBackupSuffix = ".bak";

// A fresh tag: lower-case letters and digits only, since names that differ
// only in case are one name on Windows. A tag taken already is the caller's
// to try again.
std::string NewTag();

enum class Leftover {
  kNone,  // not a save's file
  kNew,   // new contents
  kOld,   // replaced contents
};

// What an entry of the folder is, given `rest`: its name after the name of
// the data file (the caller compares that part as its system compares names).
Leftover LeftoverKind(std::string_view rest);
Leftover LeftoverKind(std::wstring_view rest);

// Reads the start of the file a save is about to replace, at most `limit`
// bytes, into `bytes`; false when it cannot be read.
using StartReader = std::function<bool(std::size_t limit, std::string& bytes)>;

// The backup rule's memory. `file` names the file for the system: the same
// name for every save to it, whatever the file's identity, times or inode
// number, all of which change when another program touches it, copies an
// equal file over it or a FUSE file system forgets its inodes.

// Notes that this run put `bytes` in place as `file`.
void RememberWritten(const std::string& file, std::string_view bytes);

// True when the file about to be replaced holds exactly the bytes this run
// last put in place as `file`: then it is the run's own, and it is not kept
// as the backup (else two saves of a register loaded by mistake would leave
// no trace of the one before). Any other bytes are another program's.
bool WrittenByThisRun(const std::string& file, const StartReader& read);

}  // namespace datafile_os
