// Data file tests that need the POSIX system: file modes, owners, links,
// resource limits and child processes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "datafile_test_support.h"

namespace {

using namespace datafile_test;

mode_t Mode(const std::string& file) {
  struct stat info {};
  stat(file.c_str(), &info);
  return info.st_mode & 07777;
}

using DataFile = DataFileFolder;

TEST_F(DataFile, ReplacesAnOldFileAndKeepsItsPermissions) {
  Put(path, std::string(10000, 'x'));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(Mode(path), 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"dannie.txt"});
}

TEST_F(DataFile, GivesANewFileTheUsualPermissions) {
  const mode_t old_mask = umask(027);
  const DataFileResult saved = WriteDataFile(table, path.c_str());
  umask(old_mask);
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(Mode(path), 0640u);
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

}  // namespace
