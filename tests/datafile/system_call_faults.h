// Faults planted in the system calls of the data file code. The test
// binary is linked with -Wl,--wrap for each call named here, so only the
// calls made by our own code pass through these wrappers.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace system_call_faults {

// False where no faults can be planted (on Windows, whose file calls are
// not wrapped); every other function then does nothing.
bool Available();

// Makes every call of `call` ("fsync", "write", "close", "renameat",
// "renameat2", "linkat", "fchown", "fchmod", "openat", "open") fail with
// `error` from now on ("renameat" fails renameat2 as well); an empty name
// stops it.
void FailEvery(const std::string& call, int error);

// Makes the file system look as if it had no unnamed temporary files.
void NoUnnamedFiles(bool on);

// How often umask() was called since the start.
int UmaskCalls();

// The renames and flushes made since the last ForgetCalls(), in order:
// "renameat" (for renameat2 too), "fsync file", or "fsync folder " and the
// folder's inode number.
std::vector<std::string> Calls();
void ForgetCalls();

// Calls `hook` with the name of each file the code creates exclusively
// (O_CREAT | O_EXCL), right after the creation; an empty hook stops it.
void OnCreate(std::function<void(const char* name)> hook);

// Calls `hook` right before each fsync() of a file (not of a folder): once
// the new contents are written, before the save goes on.
void OnFileSync(std::function<void()> hook);

// Calls `hook` with both names right before each renameat() or renameat2().
void BeforeRename(std::function<void(const char* from, const char* to)> hook);

// The same with the folder the first name is in (renameat's descriptor).
void BeforeRenameIn(std::function<void(int from_directory, const char* from, const char* to)> hook);

// The one way a test ends what it planted: while one of these lives, the
// test may plant failing calls and hooks, and all of them end with it,
// also when the test fails midway. (Whether the file system has unnamed
// temporaries is a test's setting, not a fault, and is left alone.)
class Planted {
 public:
  Planted() = default;
  Planted(const Planted&) = delete;
  Planted& operator=(const Planted&) = delete;
  ~Planted() {
    FailEvery("", 0);
    OnCreate({});
    OnFileSync({});
    BeforeRename({});
    BeforeRenameIn({});
  }
};

}  // namespace system_call_faults
