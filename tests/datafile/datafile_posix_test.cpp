// Data file tests that need the POSIX system: file modes, owners, links,
// resource limits and child processes.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "datafile_test_support.h"
#include "system_call_faults.h"

namespace {

using namespace datafile_test;

mode_t Mode(const std::string& file) {
  struct stat info {};
  stat(file.c_str(), &info);
  return info.st_mode & 07777;
}

using DataFile = DataFileFolder;

struct Owner {
  uid_t user;
  gid_t group;
};

Owner OwnerOf(const std::string& file) {
  struct stat info {};
  stat(file.c_str(), &info);
  return {info.st_uid, info.st_gid};
}

bool IsLink(const std::string& file) {
  struct stat info {};
  return lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// An ordinary user and a colleague of theirs, both in one shared group. No
// account needs to exist for these ids.
constexpr uid_t kUser = 4322;
constexpr gid_t kUserGroup = 4322;
constexpr uid_t kColleague = 4321;
constexpr gid_t kSharedGroup = 4400;

// Runs `body` in a child process that has dropped from root to kUser, with
// kSharedGroup as its one further group, and says whether it returned true.
// Root passes every permission check, so a rule that depends on who saves
// shows only this way. `body` runs without the test framework: it reports
// what went wrong on standard error.
::testing::AssertionResult AsOrdinaryUser(const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
  if (child == 0) {
    const gid_t groups[] = {kSharedGroup};
    if (setgroups(1, groups) != 0 || setgid(kUserGroup) != 0 || setuid(kUser) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return ::testing::AssertionFailure() << "waitpid: " << std::strerror(errno);
  }
  if (!WIFEXITED(status)) {
    return ::testing::AssertionFailure() << "the child ended by signal " << WTERMSIG(status);
  }
  switch (WEXITSTATUS(status)) {
    case 0:
      return ::testing::AssertionSuccess();
    case 2:
      return ::testing::AssertionFailure() << "the child could not drop to an ordinary user";
    default:
      return ::testing::AssertionFailure() << "the child's checks failed";
  }
}

bool Reported(const char* what, const DataFileResult& result, int expected_error) {
  if (result.error_number == expected_error) return true;
  std::fprintf(stderr, "%s gave error %d (%s), expected %d\n", what, result.error_number,
               result.error.c_str(), expected_error);
  return false;
}

// Every save runs twice: where the file system has unnamed temporary files
// and where the temporary needs a name from the start.
class Save : public DataFileFolder, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DataFileFolder::SetUp();
    system_call_faults::NoUnnamedFiles(!GetParam());
  }
  void TearDown() override {
    system_call_faults::FailEvery("", 0);
    system_call_faults::NoUnnamedFiles(false);
    DataFileFolder::TearDown();
  }

  DataFileResult SaveTable() { return WriteDataFile(table, path.c_str()); }
};

INSTANTIATE_TEST_SUITE_P(Temporaries, Save, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_F(DataFile, ReplacesAnOldFileAndKeepsItsPermissions) {
  Put(path, std::string(10000, 'x'));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(Mode(path), 0640u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  EXPECT_EQ(Contents(path + ".bak"), std::string(10000, 'x'));
}

// A write that fails midway, as on a full disk: the old file stays byte for
// byte and the temporary goes. Run in a child, whose file size limit makes
// every write past 100 bytes fail.
TEST_F(DataFile, SaveFailingMidwayKeepsTheOldFile) {
  const std::string old_bytes = "old contents\r\n";
  Put(path, old_bytes);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const DataFileResult saved = WriteDataFile(table, path.c_str());
    const bool as_expected = !saved.ok && saved.error == std::strerror(EFBIG);
    _exit(as_expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail with EFBIG";
  EXPECT_EQ(Contents(path), old_bytes);
  EXPECT_EQ(Entries(), std::vector<std::string>{"dannie.txt"});
}

// Devices and pipes are no data files; a pipe without a writer must not
// block the load.
TEST_F(DataFile, RefusesToLoadDevicesAndPipes) {
  const std::string fifo = (directory / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  table.Current = 5;
  const ZooTable before = table;
  for (const std::string& source : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(source);
    ::testing::internal::CaptureStdout();
    const DataFileResult read = ReadDataFile(table, source.c_str());
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error_number, EINVAL);
    ExpectSameTable(table, before);
  }
}

TEST_P(Save, GivesANewFileTheUsualPermissions) {
  for (const mode_t mask : {022, 027, 077, 002, 0}) {
    SCOPED_TRACE(mask);
    fs::remove(path);
    const mode_t previous = umask(mask);
    const std::string reference = (directory / "made by open").string();
    fs::remove(reference);
    close(open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    const int calls = system_call_faults::UmaskCalls();
    const DataFileResult saved = SaveTable();
    EXPECT_EQ(system_call_faults::UmaskCalls(), calls) << "the save changed the umask";
    umask(previous);
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(Mode(path), Mode(reference));
    EXPECT_EQ(Mode(path), 0666u & ~mask);
  }
}

TEST_P(Save, KeepsTheModeAndOwnerOfTheReplacedFile) {
  struct Case {
    mode_t mode;
    Owner owner;  // given to the old file when the test runs as root
  };
  const Case cases[] = {
      {0600, {getuid(), getgid()}},
      {0444, {getuid(), getgid()}},
      {0664, {4321, 4321}},
      {02750, {4321, getgid()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Put(path, "old\r\n");
    if (getuid() == 0) {
      ASSERT_EQ(chown(path.c_str(), c.owner.user, c.owner.group), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const Owner before = OwnerOf(path);
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_EQ(Mode(path), c.mode);
    EXPECT_EQ(OwnerOf(path).user, before.user);
    EXPECT_EQ(OwnerOf(path).group, before.group);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
  }
}

// A dannie.txt that is a symbolic link stays one; the file it leads to is
// replaced, and its backup lies beside it.
TEST_P(Save, ReplacesTheFileALinkLeadsTo) {
  struct Case {
    const char* what;
    std::string link;    // what dannie.txt holds
    std::string hop;     // where a second link in the chain lies, if any
    std::string second;  // what that link holds
    std::string real;    // the file finally named
    bool real_exists;
  };
  fs::create_directory(directory / "data");
  const std::string real = (directory / "data" / "register.txt").string();
  const Case cases[] = {
      {"relative", "data/register.txt", "", "", real, true},
      {"absolute", real, "", "", real, true},
      {"chain", "hop", "hop", "data/register.txt", real, true},
      // The second link's target is relative to the subfolder it lies in.
      {"chain through a subfolder", "data/current.txt", "data/current.txt", "register.txt", real,
       true},
      {"dangling", "data/register.txt", "", "", real, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    fs::remove(real);
    fs::remove(real + ".bak");
    if (!c.hop.empty()) fs::remove(directory / c.hop);
    fs::create_symlink(c.link, path);
    if (!c.hop.empty()) fs::create_symlink(c.second, directory / c.hop);
    if (c.real_exists) Put(real, "old\r\n");
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_TRUE(IsLink(path));
    EXPECT_EQ(fs::read_symlink(path).string(), c.link);
    EXPECT_EQ(Contents(real), FormatDataFile(table));
    EXPECT_EQ(fs::exists(real + ".bak"), c.real_exists);
    if (c.real_exists) {
      EXPECT_EQ(Contents(real + ".bak"), "old\r\n");
    }
    std::vector<std::string> expected = {"dannie.txt", "data"};
    if (c.hop == "hop") expected.push_back("hop");
    EXPECT_EQ(Entries(), expected);
    if (!c.hop.empty()) fs::remove(directory / c.hop);
  }
  fs::remove(path);
  fs::create_symlink("dannie.txt", path);  // a link to itself
  EXPECT_EQ(SaveTable().error_number, ELOOP);
}

// Each save keeps the file it replaced, and only that one, as .bak; with
// hard links or, where they fail, with a copy.
TEST_P(Save, KeepsTheReplacedFileAsBackup) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "hard link" : "copy");
    fs::remove(path);
    fs::remove(path + ".bak");
    system_call_faults::FailEvery(links ? "" : "linkat", EPERM);
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_EQ(Entries(), std::vector<std::string>{"dannie.txt"}) << "nothing to keep yet";

    Put(path, "first\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_EQ(Contents(path + ".bak"), "first\r\n");
    EXPECT_EQ(Mode(path + ".bak"), 0604u);

    const std::string second = Contents(path);
    table.Count = 1;
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), second);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
    table.LoadInitialRecords();
  }
}

// A backup that cannot be made does not stop the save.
TEST_P(Save, GoesAheadWhenNoBackupCanBeMade) {
  Put(path, "old\r\n");
  fs::create_directory(path + ".bak");
  Put(path + ".bak/inside", "untouched");
  ASSERT_TRUE(SaveTable().ok);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(Contents(path + ".bak/inside"), "untouched");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
}

// Only a flushed folder keeps a rename through a power cut: the folder that
// holds the file is flushed after the file is put in place, before the
// save reports success. Through a link, that is the folder of the file the
// link leads to.
TEST_P(Save, FlushesTheFolderAfterPuttingTheFileInPlace) {
  struct Case {
    const char* what;
    bool old_file;
    bool link;
  };
  const Case cases[] = {
      {"first save", false, false},
      {"replacing a file", true, false},
      {"through a link", true, true},
  };
  fs::create_directory(directory / "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    const fs::path file = c.link ? directory / "data" / "register.txt" : fs::path(path);
    if (c.link) fs::create_symlink("data/register.txt", path);
    if (c.old_file) Put(file, "old\r\n");
    struct stat folder {};
    ASSERT_EQ(stat(file.parent_path().c_str(), &folder), 0);

    system_call_faults::ForgetCalls();
    ASSERT_TRUE(SaveTable().ok);
    const std::vector<std::string> calls = system_call_faults::Calls();
    const auto last_rename = std::find(calls.rbegin(), calls.rend(), "renameat");
    ASSERT_NE(last_rename, calls.rend()) << "no rename";
    EXPECT_EQ(std::vector<std::string>(last_rename.base(), calls.end()),
              std::vector<std::string>{"fsync folder " + std::to_string(folder.st_ino)});
    EXPECT_EQ(Contents(file), FormatDataFile(table));
  }
}

// Any failing step of a save: the save says why, the old file stays byte
// for byte, no temporary is left.
TEST_P(Save, FailingSystemCallKeepsTheOldFile) {
  struct Case {
    const char* call;
    int error;
  };
  const Case cases[] = {{"fsync", EIO},      {"write", ENOSPC},  {"close", EIO},
                        {"renameat", EROFS}, {"linkat", EMLINK}, {"fchown", EPERM}};
  const std::string old_bytes = "old register\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    fs::remove(path + ".bak");
    Put(path, old_bytes);
    system_call_faults::FailEvery(c.call, c.error);
    const DataFileResult saved = SaveTable();
    system_call_faults::FailEvery("", 0);
    const std::string name = c.call;
    if (name == "linkat" || name == "fchown") {
      // Neither is needed: a named temporary and a copy stand in for links,
      // and an owner that cannot be given stays the process's own.
      EXPECT_TRUE(saved.ok) << saved.error;
      EXPECT_EQ(Contents(path), FormatDataFile(table));
      EXPECT_EQ(Contents(path + ".bak"), old_bytes);
      continue;
    }
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error_number, c.error);
    EXPECT_EQ(Contents(path), old_bytes);
    std::vector<std::string> entries = Entries();
    entries.erase(std::remove(entries.begin(), entries.end(), "dannie.txt.bak"), entries.end());
    EXPECT_EQ(entries, std::vector<std::string>{"dannie.txt"}) << "a temporary was left";
  }
}

// Only the program's own leftovers of the same file go, and none that a
// save still running holds.
TEST_P(Save, RemovesOnlyItsOwnLeftovers) {
  struct Case {
    const char* name;
    bool removed;
  };
  const Case cases[] = {
      {"dannie.txt.zoo-save-Ab12Cd", true},   {"dannie.txt.zoo-save-000000", true},
      {"dannie.txt.zoo-save-Ab12C", false},   {"dannie.txt.zoo-save-Ab12Cde", false},
      {"dannie.txt.zoo-save-Ab_2Cd", false},  {"other.txt.zoo-save-Ab12Cd", false},
      {"dannie.txt.a1B2c3", false},           {"dannie.txt.bak", false},
      {"xdannie.txt.zoo-save-Ab12Cd", false}, {"dannie.txt.zoo-save-Held00", false},
  };
  for (const Case& c : cases) Put(directory / c.name, "leftover");
  fs::create_directory(directory / "dannie.txt.zoo-save-Folder");
  // A save of another program in its middle.
  const int held = open((directory / "dannie.txt.zoo-save-Held00").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  Put(path, "old\r\n");
  ASSERT_TRUE(SaveTable().ok);
  close(held);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(directory / c.name), !c.removed) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(directory / "dannie.txt.zoo-save-Folder"));
}

// A leftover of a save over a file that its owner may not read (it took
// that file's permissions) still goes. Run as an ordinary user in a child.
TEST_P(Save, RemovesLeftoversItMayNotRead) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(directory.c_str(), 0777), 0);
  EXPECT_TRUE(AsOrdinaryUser([&] {
    const std::string leftover = path + ".zoo-save-Mode00";
    close(open(leftover.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0));
    const bool saved = Reported("the save", SaveTable(), 0);
    return saved && access(leftover.c_str(), F_OK) != 0;
  })) << "the save failed or left the leftover";
}

// Colleagues share a register through their group: a file that one of them
// owns. Another cannot make the new file the colleague's, but keeps its
// group and mode, so that the others keep their access.
TEST_P(Save, KeepsTheGroupOfASharedFileItMayNotKeepTheOwnerOf) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chown(directory.c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(chmod(directory.c_str(), 0775), 0);
  for (const mode_t mode : {0664, 0660, 02770}) {
    SCOPED_TRACE(mode);
    Put(path, "old\r\n");
    ASSERT_EQ(chown(path.c_str(), kColleague, kSharedGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(AsOrdinaryUser([&] { return Reported("the save", SaveTable(), 0); }));
    EXPECT_EQ(OwnerOf(path).user, kUser);
    EXPECT_EQ(OwnerOf(path).group, kSharedGroup);
    EXPECT_EQ(Mode(path), mode);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    // A link to the old file, or a copy where the system refuses the link
    // (to a set-group-ID program, say): the group stays either way.
    EXPECT_EQ(OwnerOf(path + ".bak").group, kSharedGroup);
    EXPECT_EQ(Contents(path + ".bak"), "old\r\n");
  }
}

// What an ordinary user may not do gives "access refused" and changes
// nothing: neither the file nor the register.
TEST_P(Save, RefusesWhatTheUserMayNotDo) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  struct Case {
    const char* what;
    mode_t folder;
    mode_t file;
    int load_error;
    int save_error;
  };
  const Case cases[] = {
      {"folder without write access", 0555, 0644, 0, EACCES},
      {"file without read access", 0777, 0600, EACCES, 0},
  };
  ZooTable one_record;
  one_record.LoadInitialRecords();
  one_record.Count = 1;
  const std::string old_bytes = FormatDataFile(one_record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
    Put(path, old_bytes);
    ASSERT_EQ(chmod(path.c_str(), c.file), 0);
    ASSERT_EQ(chmod(directory.c_str(), c.folder), 0);
    EXPECT_TRUE(AsOrdinaryUser([&] {
      ZooTable loaded;
      loaded.LoadInitialRecords();
      loaded.Count = 2;
      ::testing::internal::CaptureStdout();
      const DataFileResult read = ReadDataFile(loaded, path.c_str());
      ::testing::internal::GetCapturedStdout();
      const bool register_as_expected = loaded.Count == (c.load_error != 0 ? 2 : 1);
      return Reported("the load", read, c.load_error) && register_as_expected &&
             Reported("the save", SaveTable(), c.save_error);
    }));
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
    EXPECT_EQ(Contents(path), c.save_error != 0 ? old_bytes : FormatDataFile(table));
    if (c.save_error != 0) {
      EXPECT_EQ(Entries(), std::vector<std::string>{"dannie.txt"}) << "a temporary was left";
    }
  }
}

// ---------------------------------------------------------------------------
// Saves killed at every system call

// Runs a save of `table` to `path` in a child process and kills it when it
// enters its `kill_at`-th system call. Returns false when the save ended
// before that.
bool KillSaveAt(const ZooTable& table, const std::string& path, int kill_at) {
  const pid_t child = fork();
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    WriteDataFile(table, path.c_str());
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);  // stopped before the save
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int entries = 0;
  bool entering = true;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    waitpid(child, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    if (entering && ++entries == kill_at) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return true;
    }
    entering = !entering;
  }
}

TEST_P(Save, KilledAtAnySystemCallLeavesTheOldOrTheWholeNewFile) {
  const std::string old_bytes = "old register\r\n";
  const std::string old_backup = "old backup\r\n";
  const std::string new_bytes = FormatDataFile(table);
  ZooTable next;
  next.LoadInitialRecords();
  next.Count = 3;
  int kill_at = 1;
  for (; kill_at < 5000; ++kill_at) {
    SCOPED_TRACE("killed at system call " + std::to_string(kill_at));
    for (const std::string& entry : Entries()) fs::remove(directory / entry);
    Put(path, old_bytes);
    Put(path + ".bak", old_backup);
    if (!KillSaveAt(table, path, kill_at)) break;

    const std::string after = Contents(path);
    ASSERT_TRUE(after == old_bytes || after == new_bytes) << after;
    const std::string backup = Contents(path + ".bak");
    ASSERT_TRUE(backup == old_backup || backup == old_bytes) << backup;

    ASSERT_TRUE(WriteDataFile(next, path.c_str()).ok);
    ASSERT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
    EXPECT_EQ(Contents(path + ".bak"), after);
  }
  EXPECT_GT(kill_at, 10) << "the save made hardly any system calls";
  EXPECT_LT(kill_at, 5000) << "the save never ended";
  EXPECT_EQ(Contents(path), new_bytes);
  EXPECT_EQ(Contents(path + ".bak"), old_bytes);
}

}  // namespace
