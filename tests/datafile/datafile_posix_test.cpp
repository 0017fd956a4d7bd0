// Data file tests that need the POSIX system: file modes, owners, links,
// resource limits and child processes.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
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
    system_call_faults::NoUnnamedFiles(false);
    DataFileFolder::TearDown();
  }

  // What a test plants ends with the test.
  const system_call_faults::Planted planted_;

  DataFileResult SaveTable() { return WriteDataFile(table, path.c_str()); }

  // Runs `body` where the file system exchanges two names in one step and
  // where it cannot, each time in a folder that holds only the old file.
  void BothWays(const std::function<void()>& body) {
    for (const bool exchange : {true, false}) {
      SCOPED_TRACE(exchange ? "exchange" : "rename");
      for (const std::string& entry : Entries()) fs::remove(directory / entry);
      Put(path, "old\r\n");
      system_call_faults::FailEvery(exchange ? "" : "renameat2", EINVAL);
      body();
    }
  }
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

// A save keeps the file it replaced, and only that one, as .bak; with hard
// links or, where they fail, with a copy. A later save over the file this
// run wrote leaves that backup alone.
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

    table.Count = 1;
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), "first\r\n");
    EXPECT_EQ(Mode(path + ".bak"), 0604u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
    table.LoadInitialRecords();
  }
}

// The run knows its own file by its bytes alone. Whatever touches the file
// it wrote without changing a byte (a new time, an equal copy put in place
// by rename, a time set back, a new inode number with the old times) leaves
// it the run's own: the next save keeps the register found at start in the
// backup instead of pushing it out with the run's own file.
TEST_P(Save, KnowsItsOwnFileByItsBytesAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> touch;
  };
  const auto copy_in_place = [](const std::string& file, bool keep_times) {
    const std::string copy = file + ".copy";
    fs::copy_file(file, copy);
    if (keep_times) fs::last_write_time(copy, fs::last_write_time(file));
    ASSERT_EQ(rename(copy.c_str(), file.c_str()), 0);
  };
  const auto set_time = [](const std::string& file, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  };
  const Case cases[] = {
      {"touch", [&](const std::string& file) { set_time(file, std::time(nullptr) + 5); }},
      {"equal copy put in place by rename",
       [&](const std::string& file) { copy_in_place(file, false); }},
      {"time set back", [&](const std::string& file) { set_time(file, 1000000000); }},
      {"new inode, same times", [&](const std::string& file) { copy_in_place(file, true); }},
  };
  const std::string at_start = "7\r\nthe register found at start\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& entry : Entries()) fs::remove(directory / entry);
    Put(path, at_start);
    table.Count = 2;
    ASSERT_TRUE(SaveTable().ok);
    ASSERT_EQ(Contents(path + ".bak"), at_start);
    c.touch(path);
    ASSERT_EQ(Contents(path), FormatDataFile(table));

    table.Count = 3;
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), at_start);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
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

// Where no hard link can be made, the old file is copied, but only when a
// load would read it whole: a larger one gets no backup (the old backup
// stays) and the save goes on. Sparse files, so that size costs no disk.
TEST_P(Save, CopiesForTheBackupOnlyAFileALoadReadsWhole) {
  struct Case {
    std::size_t size;
    bool backed_up;
  };
  const Case cases[] = {{kDataFileReadLimit, true}, {kDataFileReadLimit + 1, false}};
  system_call_faults::FailEvery("linkat", EPERM);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Put(path + ".bak", "old backup\r\n");
    Put(path, "1\r\n");
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.size)), 0);
    const DataFileResult saved = SaveTable();
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    if (c.backed_up) {
      EXPECT_EQ(fs::file_size(path + ".bak"), c.size);
    } else {
      EXPECT_EQ(Contents(path + ".bak"), "old backup\r\n");
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  }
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

// Any failing step of a save: the save says why, the old file and its
// backup stay byte for byte, no temporary is left.
TEST_P(Save, FailingSystemCallKeepsTheOldFile) {
  struct Case {
    const char* call;
    int error;
  };
  const Case cases[] = {{"fsync", EIO},     {"write", ENOSPC}, {"close", EIO}, {"renameat", EROFS},
                        {"linkat", EMLINK}, {"fchown", EPERM}, {"fchmod", EIO}};
  const std::string old_bytes = "old register\r\n";
  const std::string old_backup = "old backup\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Put(path + ".bak", old_backup);
    Put(path, old_bytes);
    const DataFileResult saved = [&] {
      const system_call_faults::Planted planted;
      system_call_faults::FailEvery(c.call, c.error);
      return SaveTable();
    }();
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
    EXPECT_EQ(Contents(path + ".bak"), old_backup);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}))
        << "a temporary was left";
  }
}

// Values of the system a keeper need not tell apart leave a save or a
// load as one, and read alike wherever they are met (the recovery copy
// meets them unfolded): a full quota is a full disk, a device without a
// driver no regular file.
TEST_F(DataFile, FoldsErrorsTheKeeperNeedNotTellApart) {
  struct Case {
    const char* call;
    int error;
    int folded;
    const char* reason;
  };
  const Case cases[] = {
      {"write", EDQUOT, ENOSPC, "на диске нет места"},
      {"openat", ENXIO, EINVAL, "это не обычный файл"},
      {"openat", ENODEV, EINVAL, "это не обычный файл"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + ": " + std::strerror(c.error));
    Put(path, "old\r\n");
    const system_call_faults::Planted planted;
    system_call_faults::FailEvery(c.call, c.error);
    const DataFileResult saved = WriteDataFile(table, path.c_str());
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error_number, c.folded);
    EXPECT_EQ(FailureReason(saved.error_number), c.reason);
    EXPECT_EQ(SystemFailureReason(c.error), c.reason);
    if (std::string(c.call) == "openat") {
      ::testing::internal::CaptureStdout();
      const DataFileResult read = ReadDataFile(table, path.c_str());
      ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(read.error_number, c.folded);
    }
  }
}

// A file system that keeps no permissions (FAT or exFAT, through FUSE as
// well) refuses to change a file's mode: the save goes on without it.
TEST_P(Save, SavesWhereTheFileSystemKeepsNoPermissions) {
  for (const int error : {ENOSYS, ENOTSUP, EOPNOTSUPP, EPERM}) {
    SCOPED_TRACE(std::strerror(error));
    Put(path, "old\r\n");
    fs::remove(path + ".bak");
    const DataFileResult saved = [&] {
      const system_call_faults::Planted planted;
      system_call_faults::FailEvery("fchmod", error);
      return SaveTable();
    }();
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), "old\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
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
  for (const bool exchange : {true, false}) {
    for (const mode_t mode : {0664, 0660, 02770}) {
      SCOPED_TRACE(::testing::Message()
                   << (exchange ? "exchange, " : "rename, ") << std::oct << mode);
      fs::remove(path + ".bak");
      Put(path, "old\r\n");
      ASSERT_EQ(chown(path.c_str(), kColleague, kSharedGroup), 0);
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
      ASSERT_TRUE(AsOrdinaryUser([&] {
        system_call_faults::FailEvery(exchange ? "" : "renameat2", EINVAL);
        return Reported("the save", SaveTable(), 0);
      }));
      EXPECT_EQ(OwnerOf(path).user, kUser);
      EXPECT_EQ(OwnerOf(path).group, kSharedGroup);
      EXPECT_EQ(Mode(path), mode);
      EXPECT_EQ(Contents(path), FormatDataFile(table));
      // The backup is a copy of the colleague's file, the saving user's own
      // with the file's group: the colleague's file itself (moved or linked
      // as the backup, which the system allows to anyone who may read and
      // write it) would stay the colleague's to rewrite.
      EXPECT_EQ(OwnerOf(path + ".bak").user, kUser);
      EXPECT_EQ(OwnerOf(path + ".bak").group, kSharedGroup);
      EXPECT_EQ(Contents(path + ".bak"), "old\r\n");
      EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
    }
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

// A save killed anywhere leaves the old file or the whole new one, and
// loses nothing: what it replaced, left under a name of its own when the
// kill came between the new file taking its place and the backup, is
// completed into the backup by the next save. The test's process writes the
// new register first, so that the killed save (a child, which shares what
// the run wrote) and the save after it both know that file as the run's
// own: the backup then holds the replaced register only if the cut-short
// step is completed. Both where names can be exchanged and where they
// cannot.
TEST_P(Save, KilledAtAnySystemCallLeavesTheOldOrTheWholeNewFile) {
  const std::string old_bytes = "old register\r\n";
  const std::string old_backup = "old backup\r\n";
  const std::string new_bytes = FormatDataFile(table);
  ZooTable next;
  next.LoadInitialRecords();
  next.Count = 3;
  for (const bool exchange : {true, false}) {
    SCOPED_TRACE(exchange ? "exchange" : "rename");
    system_call_faults::FailEvery(exchange ? "" : "renameat2", EINVAL);
    int kill_at = 1;
    for (; kill_at < 5000; ++kill_at) {
      SCOPED_TRACE("killed at system call " + std::to_string(kill_at));
      for (const std::string& entry : Entries()) fs::remove(directory / entry);
      ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
      Put(path, old_bytes);
      Put(path + ".bak", old_backup);
      if (!KillSaveAt(table, path, kill_at)) break;

      const std::string after = Contents(path);
      ASSERT_TRUE(after == old_bytes || after == new_bytes) << after;
      const std::string backup = Contents(path + ".bak");
      ASSERT_TRUE(backup == old_backup || backup == old_bytes) << backup;

      ASSERT_TRUE(WriteDataFile(next, path.c_str()).ok);
      ASSERT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
      EXPECT_EQ(Contents(path + ".bak"), old_bytes);
    }
    EXPECT_GT(kill_at, 10) << "the save made hardly any system calls";
    EXPECT_LT(kill_at, 5000) << "the save never ended";
    EXPECT_EQ(Contents(path), new_bytes);
    EXPECT_EQ(Contents(path + ".bak"), old_bytes);
  }
}

// ---------------------------------------------------------------------------
// Shared folders, other users and other programs

// A second process that takes the lock of every file it is sent and holds
// it until it is told to end.
class LockHolder {
 public:
  LockHolder() {
    if (pipe(requests_) != 0 || pipe(answers_) != 0) return;
    child_ = fork();
    if (child_ != 0) {
      close(requests_[0]);
      close(answers_[1]);
      return;
    }
    // The child keeps only its own ends, so that it sees the end of the
    // requests when the test closes them.
    close(requests_[1]);
    close(answers_[0]);
    std::vector<int> held;
    char name[4096];
    for (ssize_t got; (got = read(requests_[0], name, sizeof name - 1)) > 0;) {
      name[got] = '\0';
      const int fd = open(name, O_RDONLY);
      held.push_back(fd);
      const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (write(answers_[1], &locked, 1) != 1) break;
    }
    _exit(0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() {
    close(requests_[1]);
    close(answers_[0]);
    int status = 0;
    if (child_ > 0) waitpid(child_, &status, 0);
  }

  // True once the second process holds the lock of `file`.
  bool Hold(const std::string& file) {
    char locked = 'n';
    return write(requests_[1], file.data(), file.size()) == static_cast<ssize_t>(file.size()) &&
           read(answers_[0], &locked, 1) == 1 && locked == 'y';
  }

 private:
  int requests_[2] = {-1, -1};
  int answers_[2] = {-1, -1};
  pid_t child_ = -1;
};

// Between the creation of a named temporary and its lock, another program
// may take the lock (a cleanup of another save about to remove the file),
// or another save's cleanup may have removed the file already. The save
// never waits for the lock and never puts a removed file in place: it goes
// on under a fresh name. Without unnamed temporaries only: an unnamed one
// is locked before anyone can reach it.
TEST_P(Save, TakesAFreshNameWhenItsTemporaryIsTaken) {
  if (GetParam()) GTEST_SKIP() << "an unnamed temporary cannot be reached before its lock";
  const char* const kWays[] = {"held by another program", "removed by another save"};
  for (const std::string way : kWays) {
    SCOPED_TRACE(way);
    Put(path, "old\r\n");
    fs::remove(path + ".bak");
    LockHolder holder;
    const system_call_faults::Planted planted;
    int taken = 0;
    system_call_faults::OnCreate([&](const char* name) {
      if (std::string_view(name).find(".zoo-save-") == std::string_view::npos || taken == 3) return;
      ++taken;
      const std::string file = (directory / name).string();
      if (way == kWays[0]) {
        EXPECT_TRUE(holder.Hold(file));
      } else {
        unlink(file.c_str());
      }
    });
    const DataFileResult saved = SaveTable();
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), "old\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  }
}

// Two saves at once can both give the replaced file a name of their own
// and rename it to the backup; the second rename, between two names of one
// file, does nothing. Its name must not stay behind. Where names can be
// exchanged and where they cannot.
TEST_P(Save, LeavesNoSecondNameOfTheBackup) {
  BothWays([&] {
    const system_call_faults::Planted planted;
    int renames = 0;
    system_call_faults::BeforeRename([&](const char* from, const char* to) {
      if (std::string_view(to) != "dannie.txt.bak") return;
      ++renames;
      // The other save's rename of the same file, just before this one.
      const std::string other = (directory / "other-save").string();
      ASSERT_EQ(link((directory / from).c_str(), other.c_str()), 0);
      ASSERT_EQ(rename(other.c_str(), (path + ".bak").c_str()), 0);
    });
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), "old\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  });
}

// While the replaced file has a name of the save's own, on its way to the
// backup, the save holds its lock: the cleanup of another save, which
// takes only what no one holds, must not take it meanwhile.
TEST_P(Save, HoldsTheLockOfTheReplacedFileOnItsWayToTheBackup) {
  BothWays([&] {
    const system_call_faults::Planted planted;
    int checked = 0;
    system_call_faults::BeforeRename([&](const char* from, const char* to) {
      if (std::string_view(to) != "dannie.txt.bak") return;
      ++checked;
      EXPECT_EQ(Contents(directory / from), "old\r\n");
      const int fd = open((directory / from).c_str(), O_RDONLY | O_CLOEXEC);
      EXPECT_GE(fd, 0) << from;
      EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "no one holds the lock of " << from;
      close(fd);
    });
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(Contents(path + ".bak"), "old\r\n");
  });
}

// Another program renames its own version over dannie.txt while the save
// runs, right before the new file takes the name (forced here at that
// instant): the version it put there is what the save replaces, and it
// ends in the backup, not lost. Also when there was no file at the start,
// and when the version comes between the save finding the name empty and
// taking it.
TEST_P(Save, KeepsAVersionPutInPlaceDuringTheSave) {
  struct Case {
    const char* what;
    bool old_file;
    int at_rename;  // the rename to dannie.txt before which it comes
  };
  const Case cases[] = {
      {"over the old file", true, 1},
      {"where there was none", false, 1},
      {"after the save found the name empty", false, 2},
  };
  const std::string theirs = "1\r\n1\r\ntheirs\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& entry : Entries()) fs::remove(directory / entry);
    if (c.old_file) Put(path, "old\r\n");
    const system_call_faults::Planted planted;
    int renames = 0;
    system_call_faults::BeforeRename([&](const char*, const char* to) {
      if (std::string_view(to) != "dannie.txt" || ++renames != c.at_rename) return;
      const std::string version = (directory / "their-version").string();
      Put(version, theirs);
      ASSERT_EQ(rename(version.c_str(), path.c_str()), 0);
    });
    ASSERT_TRUE(SaveTable().ok);
    EXPECT_GE(renames, c.at_rename);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), theirs);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  }
}

// Runs `body` in a child process that is killed by SIGALRM after
// `seconds`, and says whether it ended by itself with `body` true.
::testing::AssertionResult EndsWithin(unsigned seconds, const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
  if (child == 0) {
    alarm(seconds);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return ::testing::AssertionFailure() << "waitpid: " << std::strerror(errno);
  }
  if (WIFSIGNALED(status)) {
    return ::testing::AssertionFailure()
           << (WTERMSIG(status) == SIGALRM ? "the child hung" : "the child ended by a signal");
  }
  if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << "the child's checks failed";
  return ::testing::AssertionSuccess();
}

bool IsRegular(const std::string& file) {
  struct stat info {};
  return lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Another program swaps dannie.txt or its backup for a FIFO while the save
// runs, after both were checked: dannie.txt once the new contents are
// written, the backup just before the new file goes in place. The save
// opens neither by name again: it never waits for a writer of the pipe,
// and the backup is the file that was checked, a regular file, with links
// and with copies.
TEST_P(Save, NeverHangsOnAFifoSwappedIn) {
  const std::string fifo = (directory / "fifo").string();
  for (const char* swapped : {"dannie.txt", "dannie.txt.bak"}) {
    for (const bool links : {true, false}) {
      SCOPED_TRACE(std::string(swapped) + (links ? ", hard links" : ", copies"));
      for (const std::string& entry : Entries()) fs::remove(directory / entry);
      Put(path, "old\r\n");
      Put(path + ".bak", "old backup\r\n");
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      EXPECT_TRUE(EndsWithin(20, [&] {
        const system_call_faults::Planted planted;
        system_call_faults::FailEvery(links ? "" : "linkat", EPERM);
        bool done = false;
        const auto swap = [&] {
          if (!done) rename(fifo.c_str(), (directory / swapped).c_str());
          done = true;
        };
        if (std::string_view(swapped) == "dannie.txt") {
          system_call_faults::OnFileSync(swap);
        } else {
          system_call_faults::BeforeRename([&](const char*, const char* to) {
            if (std::string_view(to) == "dannie.txt") swap();
          });
        }
        const DataFileResult saved = SaveTable();
        return Reported("the save", saved, 0) && done;
      }));
      for (const std::string& file : {path, path + ".bak"}) {
        ASSERT_TRUE(IsRegular(file)) << file;  // else reading it would wait
      }
      EXPECT_EQ(Contents(path), FormatDataFile(table));
      EXPECT_EQ(Contents(path + ".bak"), "old\r\n");
      EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
    }
  }
}

// The temporary is locked from before anyone can reach it until it is in
// place, named or unnamed: the cleanup of another save, which removes only
// what no one holds, must never take the file this save is about to put
// in place.
TEST_P(Save, HoldsTheLockOfItsTemporaryUntilItIsInPlace) {
  Put(path, "old\r\n");
  const system_call_faults::Planted planted;
  int checked = 0;
  system_call_faults::BeforeRename([&](const char* from, const char* to) {
    if (std::string_view(to) != "dannie.txt") return;
    ++checked;
    const int fd = open((directory / from).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << from;
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "no one holds the lock of " << from;
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(fd);
  });
  ASSERT_TRUE(SaveTable().ok);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
}

// A leftover its owner may not read is let in only for the moment its lock
// is asked for. When another save still holds it, it stays, with the mode
// it had: that save may be about to put it in place as the data file.
TEST_P(Save, PutsBackTheModeOfALeftoverItMayNotRemove) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(directory.c_str(), 0777), 0);
  const std::string leftover = path + ".zoo-save-Held00";
  Put(leftover, "another save\r\n");
  ASSERT_EQ(chown(leftover.c_str(), kUser, kUserGroup), 0);
  ASSERT_EQ(chmod(leftover.c_str(), 0), 0);
  LockHolder holder;
  ASSERT_TRUE(holder.Hold(leftover));
  ASSERT_TRUE(AsOrdinaryUser([&] { return Reported("the save", SaveTable(), 0); }));
  EXPECT_TRUE(fs::exists(leftover));
  EXPECT_EQ(Mode(leftover), 0u);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
}

// Runs `action` in a child process as the ordinary user `user` (with no
// other groups) and returns its exit status, or -1.
template <typename Action>
int RunAsUser(uid_t user, Action action) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(100);
    _exit(action());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Users no one has on this machine.
constexpr uid_t kSaver = 47101;
constexpr uid_t kFolderOwner = 47102;
constexpr uid_t kStranger = 47103;

// A dannie.txt that is a symbolic link is followed only where the kernel
// follows links for other programs: not in a sticky folder that everyone
// may write to (such as /tmp), unless the link is the saving user's or the
// folder owner's. Refused, the save changes nothing.
TEST_F(DataFile, FollowsALinkInASharedFolderOnlyWhenItsOwnerIsTrusted) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  struct Case {
    mode_t folder_mode;
    uid_t link_owner;
    bool target_exists;
    bool followed;
  };
  const Case cases[] = {
      {01777, kStranger, true, false}, {01777, kStranger, false, false},
      {01777, kSaver, true, true},     {01777, kFolderOwner, true, true},
      {01777, kSaver, false, true},    {0777, kStranger, true, true},
      {01775, kStranger, true, true},  {0755, kStranger, true, true},
      {01773, kStranger, true, false},
  };
  const fs::path mine = directory / "mine";
  ASSERT_TRUE(fs::create_directory(mine));
  ASSERT_EQ(chown(mine.c_str(), kSaver, kSaver), 0);
  const std::string target = (mine / "register.txt").string();
  const fs::path shared = directory / "shared";
  const std::string link = (shared / "dannie.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.folder_mode << std::dec << " link of "
                                      << c.link_owner << (c.target_exists ? "" : ", dangling"));
    fs::remove_all(shared);
    fs::remove(target);
    fs::remove(target + ".bak");
    ASSERT_TRUE(fs::create_directory(shared));
    ASSERT_EQ(chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
    if (c.target_exists) {
      Put(target, "mine\r\n");
      ASSERT_EQ(chown(target.c_str(), kSaver, kSaver), 0);
    }
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);

    const int status = RunAsUser(kSaver, [&] {
      const DataFileResult saved = WriteDataFile(table, link.c_str());
      if (saved.ok) return 0;
      return saved.error_number == kUntrustedLinkError ? 1 : 2;
    });
    ASSERT_EQ(status, c.followed ? 0 : 1);
    EXPECT_TRUE(IsLink(link));
    if (c.followed) {
      EXPECT_EQ(Contents(target), FormatDataFile(table));
    } else {
      EXPECT_EQ(fs::exists(target), c.target_exists);
      if (c.target_exists) {
        EXPECT_EQ(Contents(target), "mine\r\n");
      }
      EXPECT_FALSE(fs::exists(target + ".bak"));
      EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    }
  }
  EXPECT_EQ(FailureReason(kUntrustedLinkError),
            "это символическая ссылка другого пользователя в общей папке");
}

// The rule holds for every link on the way to the file, not only for the
// last name, and for loads as for saves: the keeper's own link
// dannie.txt -> sub/dannie.txt, with sub another user's link to a folder
// of the keeper's, must neither replace nor read the file there.
TEST_F(DataFile, FollowsNoUntrustedLinkAnywhereOnThePath) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  struct Case {
    const char* what;
    const char* saved_as;  // the path the keeper saves to, in the shared folder
    uid_t sub_owner;       // the owner of the link "sub"
    bool followed;
  };
  const Case cases[] = {
      {"another user's folder link", "sub/dannie.txt", kStranger, false},
      {"own link through another user's", "dannie.txt", kStranger, false},
      {"own link through own", "dannie.txt", kSaver, true},
      {"through the folder owner's", "dannie.txt", kFolderOwner, true},
      {"another user's file link", "file", kStranger, false},
  };
  const fs::path mine = directory / "mine";
  ASSERT_TRUE(fs::create_directory(mine));
  ASSERT_EQ(chown(mine.c_str(), kSaver, kSaver), 0);
  const std::string target = (mine / "dannie.txt").string();
  const fs::path shared = directory / "shared";
  ZooTable one;
  one.LoadInitialRecords();
  one.Count = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(shared);
    ASSERT_TRUE(fs::create_directory(shared));
    ASSERT_EQ(chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    for (const std::string& entry : {target, target + ".bak"}) fs::remove(entry);
    Put(target, FormatDataFile(one));
    ASSERT_EQ(chown(target.c_str(), kSaver, kSaver), 0);
    // sub -> the keeper's folder; file -> the keeper's file; the keeper's
    // own dannie.txt -> sub/dannie.txt.
    const std::pair<const char*, fs::path> links[] = {
        {"sub", mine}, {"file", target}, {"dannie.txt", "sub/dannie.txt"}};
    for (const auto& [name, to] : links) {
      fs::create_symlink(to, shared / name);
      const uid_t owner = std::string(name) == "dannie.txt" ? kSaver : c.sub_owner;
      ASSERT_EQ(lchown((shared / name).c_str(), owner, owner), 0);
    }
    const std::string saved_as = (shared / c.saved_as).string();
    const int expected = c.followed ? 0 : kUntrustedLinkError;
    EXPECT_EQ(RunAsUser(kSaver,
                        [&] {
                          ZooTable loaded;
                          loaded.LoadInitialRecords();
                          ::testing::internal::CaptureStdout();
                          const DataFileResult read = ReadDataFile(loaded, saved_as.c_str());
                          ::testing::internal::GetCapturedStdout();
                          const bool register_as_expected = loaded.Count == (c.followed ? 1 : 7);
                          return Reported("the load", read, expected) && register_as_expected &&
                                         Reported("the save",
                                                  WriteDataFile(table, saved_as.c_str()), expected)
                                     ? 0
                                     : 1;
                        }),
              0);
    EXPECT_EQ(Contents(target), c.followed ? FormatDataFile(table) : FormatDataFile(one));
    EXPECT_EQ(fs::exists(target + ".bak"), c.followed);
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 3);
  }
}

// What a special file is made as, in the test's folder.
bool MakeSpecial(const std::string& kind, const std::string& file) {
  if (kind == "FIFO") return mkfifo(file.c_str(), 0600) == 0;
  if (kind == "device") return mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (kind == "folder") return mkdir(file.c_str(), 0700) == 0;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

mode_t TypeOf(const std::string& file) {
  struct stat info {};
  lstat(file.c_str(), &info);
  return info.st_mode & S_IFMT;
}

// A save replaces only a regular file or makes a new one: a device, FIFO,
// socket or folder, named directly or through a link, is no data file, and
// nothing changes. The same for the backup: such a dannie.txt.bak is left
// alone and the save goes on without one. A load says the same of them.
TEST_P(Save, NeverReplacesASpecialFile) {
  const std::string node = (directory / "node").string();
  const std::pair<std::string, mode_t> kinds[] = {
      {"FIFO", S_IFIFO}, {"socket", S_IFSOCK}, {"device", S_IFCHR}, {"folder", S_IFDIR}};
  for (const auto& [kind, type] : kinds) {
    if (kind == "device" && getuid() != 0) continue;  // only root makes devices
    for (const bool through_link : {false, true}) {
      SCOPED_TRACE(kind + (through_link ? " through a link" : ""));
      for (const std::string& entry : Entries()) fs::remove_all(directory / entry);
      const std::string special = through_link ? node : path;
      ASSERT_TRUE(MakeSpecial(kind, special));
      if (through_link) fs::create_symlink("node", path);
      const std::vector<std::string> before = Entries();

      const DataFileResult saved = SaveTable();
      EXPECT_FALSE(saved.ok);
      EXPECT_EQ(saved.error_number, kind == "folder" ? EISDIR : EINVAL);
      EXPECT_EQ(Entries(), before);
      EXPECT_EQ(TypeOf(special), type);

      ::testing::internal::CaptureStdout();
      const DataFileResult read = ReadDataFile(table, path.c_str());
      ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(read.error_number, kind == "folder" ? EISDIR : EINVAL);
      EXPECT_EQ(FailureReason(read.error_number),
                kind == "folder" ? "это папка, а не файл" : "это не обычный файл");

      // The same thing as the backup.
      for (const std::string& entry : Entries()) fs::remove_all(directory / entry);
      Put(path, "old\r\n");
      const std::string special_backup = through_link ? node : path + ".bak";
      ASSERT_TRUE(MakeSpecial(kind, special_backup));
      if (through_link) fs::create_symlink("node", path + ".bak");
      const std::vector<std::string> with_backup = Entries();
      ASSERT_TRUE(SaveTable().ok);
      EXPECT_EQ(Contents(path), FormatDataFile(table));
      EXPECT_EQ(TypeOf(special_backup), type);
      EXPECT_EQ(Entries(), with_backup);
    }
  }
}

// Leftovers of interrupted saves are removed only when they are the saving
// user's and no one holds their lock; another user's are theirs.
TEST_P(Save, RemovesOnlyLeftoversOfTheSavingUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool removed;
  };
  const Case cases[] = {
      {"dannie.txt.zoo-save-Mine00", kSaver, 0600, true},
      {"dannie.txt.zoo-save-Mine01", kSaver, 0, true},
      {"dannie.txt.zoo-save-Mine02", kSaver, 0200, true},
      {"dannie.txt.zoo-save-Other0", kStranger, 0666, false},
      {"dannie.txt.zoo-save-Other1", kStranger, 0, false},
  };
  ASSERT_EQ(chmod(directory.c_str(), 0777), 0);
  for (const Case& c : cases) {
    const std::string file = (directory / c.name).string();
    Put(file, "leftover");
    ASSERT_EQ(chown(file.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
  }
  const int status = RunAsUser(kSaver, [&] {
    const bool no_unnamed = !GetParam();
    system_call_faults::NoUnnamedFiles(no_unnamed);
    return WriteDataFile(table, path.c_str()).ok ? 0 : 1;
  });
  ASSERT_EQ(status, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(directory / c.name), !c.removed) << c.name;
  }
}

// A socket cannot be opened at all; it is no data file all the same.
TEST_F(DataFile, SaysASocketIsNoRegularFile) {
  ASSERT_TRUE(MakeSpecial("socket", path));
  const ZooTable before = table;
  ::testing::internal::CaptureStdout();
  const DataFileResult read = ReadDataFile(table, path.c_str());
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read.error_number, EINVAL);
  ExpectSameTable(table, before);
}

}  // namespace
