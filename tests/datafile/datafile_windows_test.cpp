// Data file tests that need Windows: file attributes, share modes, devices,
// the backup of the replaced file and names outside the ANSI code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/file_system.h"
#include "datafile_test_support.h"

namespace {

using namespace datafile_test;

const std::string kOldBytes = "1\r\n1\r\nold\r\nfile\r\n2\r\n3.000000\r\n";

using DataFile = DataFileFolder;

// Windows-only ways in which dannie.txt cannot be replaced or read. Each
// arranges the folder and may hold a handle open until the case ends.
struct BlockedCase {
  const char* name;
  std::function<HANDLE(const fs::path& file)> arrange;
  const char* file;  // inside the case's folder
  int save_error;    // the errno value the windows explain
  int load_error;    // 0: the file still loads
  bool old_file;     // whether an old dannie.txt is there to keep
};

HANDLE NoHandle() {
  return INVALID_HANDLE_VALUE;
}

std::string Utf8(const fs::path& file) {
  const std::u8string text = file.u8string();
  return {text.begin(), text.end()};
}

std::vector<BlockedCase> BlockedCases() {
  return {
      {"read-only file",
       [](const fs::path& file) {
         EXPECT_NE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY), 0);
         return NoHandle();
       },
       "dannie.txt", kReadOnlyFileError, 0, true},
      {"folder named like the file",
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
         std::ofstream(file / "inside", std::ios::binary) << "untouched";
         return NoHandle();
       },
       "dannie.txt", EISDIR, EISDIR, false},
      {"file held open without sharing",
       [](const fs::path& file) {
         const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         EXPECT_NE(held, INVALID_HANDLE_VALUE);
         return held;
       },
       "dannie.txt", kFileInUseError, kFileInUseError, true},
      {"file held open by a reader that shares only reading",
       [](const fs::path& file) {
         const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         EXPECT_NE(held, INVALID_HANDLE_VALUE);
         return held;
       },
       "dannie.txt", kFileInUseError, 0, true},
      {"missing folder",
       [](const fs::path& file) {
         fs::remove(file);
         return NoHandle();
       },
       "missing/dannie.txt", ENOENT, ENOENT, false},
  };
}

// What the save and the load did in each case goes to the test log, so a
// run under Wine and one on Windows can be compared.
TEST_F(DataFile, BlockedFileStaysAsItWasAndTheRegisterToo) {
  for (const BlockedCase& c : BlockedCases()) {
    SCOPED_TRACE(c.name);
    const fs::path folder = directory / c.name;
    fs::create_directory(folder);
    const fs::path file = folder / c.file;
    if (c.old_file) Put(folder / "dannie.txt", kOldBytes);
    const HANDLE held = c.arrange(folder / "dannie.txt");
    std::vector<std::string> entries_before;
    for (const auto& entry : fs::directory_iterator(folder)) {
      entries_before.push_back(entry.path().filename().string());
    }

    ZooTable register_before = table;
    register_before.Current = 3;
    register_before.EntryMode = Editing;
    table = register_before;

    const DataFileResult saved = WriteDataFile(table, Utf8(file).c_str());
    ::testing::internal::CaptureStdout();
    const DataFileResult loaded = ReadDataFile(table, Utf8(file).c_str());
    const std::string output = ::testing::internal::GetCapturedStdout();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesW((folder / "dannie.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    std::cout << "[ WINDOWS  ] " << c.name << ": save gave \"" << FailureReason(saved.error_number)
              << "\" (" << saved.error_number << "), load gave \""
              << FailureReason(loaded.error_number) << "\" (" << loaded.error_number << ")\n";

    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error_number, c.save_error) << FailureReason(saved.error_number);
    EXPECT_EQ(loaded.error_number, c.load_error) << FailureReason(loaded.error_number);
    if (c.load_error != 0) {
      EXPECT_EQ(output, OpenErrorMessage());
      ExpectSameTable(table, register_before);
    }
    if (c.old_file) {
      EXPECT_EQ(Contents(folder / "dannie.txt"), kOldBytes);
    }
    std::vector<std::string> entries_after;
    for (const auto& entry : fs::directory_iterator(folder)) {
      entries_after.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries_after, entries_before) << "a temporary was left behind";
    table = register_before;
  }
  EXPECT_EQ(Contents(directory / "folder named like the file" / "dannie.txt" / "inside"),
            "untouched");
}

// Another program that has the file open and lets others read, write and
// delete it is not in the way of either command.
TEST_F(DataFile, SavesAndLoadsWhileAnotherProgramSharesTheFile) {
  Put(path, kOldBytes);
  const HANDLE held = CreateFileW(fs::path(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const DataFileResult saved = WriteDataFile(table, path.c_str());
  ZooTable loaded;
  const DataFileResult read = ReadDataFile(loaded, path.c_str());
  CloseHandle(held);
  ASSERT_TRUE(saved.ok) << FailureReason(saved.error_number);
  ASSERT_TRUE(read.ok) << FailureReason(read.error_number);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(loaded.Count, table.Count);
}

// Another program holding dannie.txt: a file_holder process (built beside
// this test) that opens it sharing nothing, as a spreadsheet does, or
// shared but locked whole, for a while and then lets go. A hold of a moment,
// as a virus scanner's or a sync client's, is waited out; a longer one
// fails the command with its cause named, and changes nothing.
struct HoldCase {
  const char* name;
  const wchar_t* how;  // "exclusive" or "locked", as file_holder takes it
  DWORD milliseconds;  // well within the wait, or well beyond it
  bool save;           // else load
  int error;           // 0: the command succeeds once the file is let go
};

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr DWORD kMoment = 500;
constexpr DWORD kLong = 4000;

const HoldCase kHoldCases[] = {
    {"SaveWaitsOutAnExclusiveHold", L"exclusive", kMoment, true, 0},
    {"SaveWaitsOutALock", L"locked", kMoment, true, 0},
    {"SaveGivesUpOnAnExclusiveHold", L"exclusive", kLong, true, kFileInUseError},
    {"SaveGivesUpOnALock", L"locked", kLong, true, kFileInUseError},
    {"LoadWaitsOutAnExclusiveHold", L"exclusive", kMoment, false, 0},
    {"LoadWaitsOutALock", L"locked", kMoment, false, 0},
    {"LoadGivesUpOnAnExclusiveHold", L"exclusive", kLong, false, kFileInUseError},
    {"LoadGivesUpOnALock", L"locked", kLong, false, kFileInUseError},
};

// Wine keeps share modes between processes as Windows does, but lets a
// read through a part of a file that another process has locked.
bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring HolderProgram() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  return self.substr(0, self.find_last_of(L'\\') + 1) + L"file_holder.exe";
}

class HeldFile : public DataFileFolder, public ::testing::WithParamInterface<HoldCase> {
 protected:
  void TearDown() override {
    if (holder_ != nullptr) {
      // Whatever the test did, the holder lets go before the folder goes.
      EXPECT_EQ(WaitForSingleObject(holder_, 60000), WAIT_OBJECT_0);
      DWORD status = 1;
      GetExitCodeProcess(holder_, &status);
      EXPECT_EQ(status, 0u) << "file_holder could not hold the file";
      CloseHandle(holder_);
    }
    DataFileFolder::TearDown();
  }

  // Starts file_holder on dannie.txt and returns once it holds the file.
  void Hold(const wchar_t* how, DWORD milliseconds) {
    const std::wstring event_name = L"zoo-file-holder-" + std::to_wstring(GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(GetTickCount64());
    const HANDLE held = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
    ASSERT_NE(held, nullptr);
    std::wstring command = L"\"" + HolderProgram() + L"\" \"" + fs::path(path).wstring() + L"\" " +
                           how + L" " + std::to_wstring(milliseconds) + L" " + event_name;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process) != 0;
    if (started) {
      CloseHandle(process.hThread);
      holder_ = process.hProcess;
      const HANDLE either[] = {held, holder_};
      EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, 60000), WAIT_OBJECT_0)
          << "file_holder ended or hung before it held the file";
    }
    CloseHandle(held);
    ASSERT_TRUE(started) << "cannot start file_holder: error " << GetLastError();
  }

  HANDLE holder_ = nullptr;
};

const std::string kOlderBytes = "0\r\n";

TEST_P(HeldFile, WaitsOutAMomentAndNamesALongerHold) {
  const HoldCase& c = GetParam();
  if (!c.save && c.error != 0 && std::wstring(c.how) == L"locked" && UnderWine()) {
    GTEST_SKIP() << "Wine does not keep a read out of a locked part of a file";
  }
  Put(path, kOldBytes);
  Put(path + ".bak", kOlderBytes);
  ZooTable before = table;
  before.Current = 2;
  table = before;
  ASSERT_NO_FATAL_FAILURE(Hold(c.how, c.milliseconds));

  ::testing::internal::CaptureStdout();
  const DataFileResult result =
      c.save ? WriteDataFile(table, path.c_str()) : ReadDataFile(table, path.c_str());
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.error_number, c.error) << FailureReason(result.error_number);
  EXPECT_EQ(result.ok, c.error == 0);
  // The holder has let go before the folder is looked at.
  ASSERT_EQ(WaitForSingleObject(holder_, 60000), WAIT_OBJECT_0);

  EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}))
      << "a temporary was left behind";
  const bool saved = c.save && c.error == 0;
  EXPECT_EQ(Contents(path), saved ? FormatDataFile(before) : kOldBytes);
  EXPECT_EQ(Contents(path + ".bak"), saved ? kOldBytes : kOlderBytes);
  if (c.save) {
    ExpectSameTable(table, before);
  } else if (c.error == 0) {
    ExpectRecord(table.Slots[0], 1, "old", "file", 2, 3.0);
    EXPECT_EQ(table.Count, 1);
  } else {
    EXPECT_EQ(output, OpenErrorMessage());
    ExpectSameTable(table, before);
  }
}

INSTANTIATE_TEST_SUITE_P(AnotherProgram, HeldFile, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(DataFile, KeepsTheReplacedFileAsBackup) {
  Put(path, kOldBytes);
  ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(Contents(path + ".bak"), kOldBytes);

  // The next save replaces only the file this run wrote: the backup stays.
  table.Count = 1;
  ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(Contents(path + ".bak"), kOldBytes);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
}

// Another program that changes the file this run wrote and puts its time
// back leaves the same file, size and time: only the contents tell that the
// file is no longer the run's own, and it becomes the backup.
TEST_F(DataFile, BacksUpAFileChangedWithinItsTime) {
  Put(path, kOldBytes);
  ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
  const HANDLE file = CreateFileW(fs::path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written;
  ASSERT_NE(GetFileTime(file, nullptr, nullptr, &written), 0);
  DWORD done = 0;
  ASSERT_NE(WriteFile(file, "9", 1, &done, nullptr), 0);
  ASSERT_NE(SetFileTime(file, nullptr, nullptr, &written), 0);
  CloseHandle(file);
  const std::string changed = Contents(path);
  ASSERT_NE(changed, FormatDataFile(table));

  table.Count = 1;
  ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(Contents(path + ".bak"), changed);
}

// The run knows its own file by its bytes alone: a new time, a time set
// back or an equal copy put in place (a new file id) leave it the run's own,
// and the register found at start stays the backup.
TEST_F(DataFile, KnowsItsOwnFileByItsBytesAlone) {
  const auto set_time = [](const fs::path& file, ULONGLONG ticks) {
    const HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_NE(SetFileTime(handle, nullptr, nullptr, &time), 0);
    CloseHandle(handle);
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> touch;
  } cases[] = {
      {"touch", [&](const fs::path& file) { set_time(file, 134000000000000000ull); }},
      {"time set back", [&](const fs::path& file) { set_time(file, 120000000000000000ull); }},
      {"equal copy put in place",
       [](const fs::path& file) {
         const fs::path copy = file.wstring() + L".copy";
         ASSERT_NE(CopyFileW(file.c_str(), copy.c_str(), TRUE), 0);
         ASSERT_NE(MoveFileExW(copy.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& entry : Entries()) fs::remove(directory / entry);
    Put(path, kOldBytes);
    table.Count = 2;
    ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
    c.touch(path);
    ASSERT_EQ(Contents(path), FormatDataFile(table));
    table.Count = 3;
    ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), kOldBytes);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  }
}

// A backup that cannot be written does not stop the save.
TEST_F(DataFile, SavesWhenTheBackupCannotBeKept) {
  Put(path, kOldBytes);
  const fs::path backup_folder = path + ".bak";
  fs::create_directory(backup_folder);
  Put(backup_folder / "inside", "untouched");
  const DataFileResult saved = WriteDataFile(table, path.c_str());
  ASSERT_TRUE(saved.ok) << FailureReason(saved.error_number);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
  EXPECT_EQ(Contents(backup_folder / "inside"), "untouched");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
}

// Only what cut-short saves of the same file left is removed, and the
// replaced contents only while the file itself is there.
TEST_F(DataFile, RemovesOnlyItsOwnLeftoversOfTheSameFile) {
  struct Entry {
    std::string name;
    bool removed;
  };
  const std::vector<Entry> entries = {
      {"dannie.txt.zoo-save-a1B2c3", true},   {"DANNIE.TXT.zoo-save-zzzzzz", true},
      {"dannie.txt.zoo-old-000000", true},    {"dannie.txt.zoo-save-a1b2c", false},
      {"dannie.txt.zoo-save-a1b2c3d", false}, {"dannie.txt.zoo-save-a1b2_3", false},
      {"dannie.txt.zoo-temp-a1b2c3", false},  {"other.txt.zoo-save-a1b2c3", false},
      {"xdannie.txt.zoo-save-a1b2c3", false}, {"dannie.txt.tmp", false},
  };
  Put(path, kOldBytes);
  for (const Entry& entry : entries) Put(directory / entry.name, "x");
  ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
  for (const Entry& entry : entries) {
    EXPECT_EQ(fs::exists(directory / entry.name), !entry.removed) << entry.name;
  }
  EXPECT_EQ(Contents(path), FormatDataFile(table));
}

TEST_F(DataFile, KeepsReplacedContentsWhileTheFileIsMissing) {
  const fs::path aside = path + ".zoo-old-a1b2c3";
  Put(aside, kOldBytes);
  ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
  EXPECT_EQ(Contents(aside), kOldBytes);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
}

// A save cut short after the new file took its place leaves what it
// replaced under a name of its own: the next save completes it into the
// backup by the backup rule instead of removing it. A name reserved for
// replaced contents and never used (an empty file) and replaced contents
// equal to the file go.
TEST_F(DataFile, CompletesWhatACutShortSaveReplacedIntoTheBackup) {
  const struct {
    const char* what;
    std::string left;
    bool completed;
  } cases[] = {
      {"a replaced register", kOldBytes, true},
      {"a reserved name", "", false},
      {"what the file holds", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& entry : Entries()) fs::remove(directory / entry);
    Put(path + ".bak", kOlderBytes);
    table.Count = 2;
    ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
    const fs::path left = path + ".zoo-old-a1b2c3";
    Put(left, std::string(c.what) == "what the file holds" ? Contents(path) : c.left);
    // The file holds what this run wrote: only the leftover can change the
    // backup.
    table.Count = 3;
    ASSERT_TRUE(WriteDataFile(table, path.c_str()).ok);
    EXPECT_EQ(Contents(path), FormatDataFile(table));
    EXPECT_EQ(Contents(path + ".bak"), c.completed ? c.left : kOlderBytes);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dannie.txt", "dannie.txt.bak"}));
  }
}

// Every Win32 error a save or load meets leaves as the value the windows
// explain: another program's hold, of the whole file or of a locked part,
// is "the file is open in another program", never an input/output error.
TEST(WindowsErrors, LeaveAsTheValuesTheWindowsExplain) {
  const struct {
    DWORD error;
    int expected;
  } cases[] = {
      {ERROR_SUCCESS, 0},
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_INVALID_NAME, ENOENT},
      {ERROR_BAD_NETPATH, ENOENT},
      {ERROR_SHARING_VIOLATION, kFileInUseError},
      {ERROR_LOCK_VIOLATION, kFileInUseError},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_NETWORK_ACCESS_DENIED, EACCES},
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
      {ERROR_WRITE_PROTECT, EROFS},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {ERROR_OUTOFMEMORY, ENOMEM},
      {ERROR_CRC, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(datafile_os::ErrnoOfSystemError(c.error), c.expected);
  }
  EXPECT_EQ(FailureReason(datafile_os::ErrnoOfSystemError(ERROR_LOCK_VIOLATION)),
            "файл открыт другой программой");
}

// Another program's hold of a moment (a virus scanner, a sync client) or a
// file on its way out (deleted while someone still has it open) is waited
// for; errors that will not pass are not.
TEST(WindowsErrors, WaitsOnlyForHoldsThatPass) {
  const struct {
    DWORD error;
    bool waited_for;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, true}, {ERROR_LOCK_VIOLATION, true}, {ERROR_ACCESS_DENIED, true},
      {ERROR_FILE_NOT_FOUND, false},   {ERROR_DISK_FULL, false},     {ERROR_WRITE_PROTECT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(datafile_os::MayPassSoon(c.error), c.waited_for);
  }
}

// ReplaceFileW says only that it could not move a file; which of the two
// another program holds (the old file, or the new one that a virus scanner
// opens the moment it is written) is asked of the files, so that the hold
// is waited for and named.
TEST_F(DataFile, TellsWhichFileAnotherProgramHoldsWhenReplacingFails) {
  const fs::path new_file = path + ".zoo-save-a1b2c3";
  Put(path, kOldBytes);
  Put(new_file, FormatDataFile(table));
  const struct {
    const char* what;
    fs::path held;  // empty: none
    DWORD expected;
  } cases[] = {
      {"the new file", new_file, ERROR_SHARING_VIOLATION},
      {"the old file", path, ERROR_SHARING_VIOLATION},
      {"neither", {}, ERROR_UNABLE_TO_MOVE_REPLACEMENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HANDLE held = c.held.empty() ? INVALID_HANDLE_VALUE
                                       : CreateFileW(c.held.c_str(), GENERIC_READ, 0, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(held == INVALID_HANDLE_VALUE, c.held.empty());
    EXPECT_EQ(datafile_os::CauseOfReplaceFailure(ERROR_UNABLE_TO_MOVE_REPLACEMENT,
                                                 fs::path(path).wstring(), new_file.wstring()),
              c.expected);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  }
  EXPECT_EQ(datafile_os::CauseOfReplaceFailure(ERROR_DISK_FULL, fs::path(path).wstring(),
                                               new_file.wstring()),
            static_cast<DWORD>(ERROR_DISK_FULL));
}

// A file being deleted while another program still has it open refuses
// every access until that program lets go: a save waits for that as for
// any other hold of a moment.
TEST_F(DataFile, SaveWaitsForAFileBeingDeleted) {
  Put(path, kOldBytes);
  const HANDLE held = CreateFileW(fs::path(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_NE(DeleteFileW(fs::path(path).c_str()), 0);
  const DWORD pending = GetFileAttributesW(fs::path(path).c_str()) == INVALID_FILE_ATTRIBUTES
                            ? GetLastError()
                            : ERROR_SUCCESS;
  std::thread letting_go([held] {
    Sleep(300);
    CloseHandle(held);
  });
  const DataFileResult saved = WriteDataFile(table, path.c_str());
  letting_go.join();
  std::cout << "[ WINDOWS  ] a file being deleted gives error " << pending << "\n";
  ASSERT_TRUE(saved.ok) << FailureReason(saved.error_number);
  EXPECT_EQ(Contents(path), FormatDataFile(table));
}

// Names reach the wide API whole: a folder named in Cyrillic, which no
// single-byte code page but 1251 holds, and one in Greek, which 1251 lacks.
TEST_F(DataFile, SavesAndLoadsUnderNamesOutsideTheCodePage) {
  for (const char* folder_name :
       {"\xD0\x97\xD0\xBE\xD0\xBE\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBA", "\xCE\xB6\xCF\x89\xCE\xB1"}) {
    const fs::path folder =
        directory / fs::path(std::u8string(reinterpret_cast<const char8_t*>(folder_name)));
    SCOPED_TRACE(Utf8(folder));
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string file = Utf8(folder / "dannie.txt");
    const DataFileResult saved = WriteDataFile(table, file.c_str());
    ASSERT_TRUE(saved.ok) << FailureReason(saved.error_number);
    EXPECT_EQ(Contents(folder / "dannie.txt"), FormatDataFile(table));
    ZooTable loaded;
    const DataFileResult read = ReadDataFile(loaded, file.c_str());
    ASSERT_TRUE(read.ok) << FailureReason(read.error_number);
    EXPECT_EQ(loaded.Count, table.Count);
  }
}

TEST_F(DataFile, RefusesToLoadDevicesAndNamesThatAreNoUtf8) {
  const struct {
    const char* source;
    int error;
  } cases[] = {{"NUL", EINVAL}, {"\xFF\xFE.txt", EINVAL}};
  table.Current = 5;
  const ZooTable before = table;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ::testing::internal::CaptureStdout();
    const DataFileResult read = ReadDataFile(table, c.source);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(read.error_number, c.error) << FailureReason(read.error_number);
    EXPECT_EQ(output, OpenErrorMessage());
    ExpectSameTable(table, before);
  }
}

}  // namespace
