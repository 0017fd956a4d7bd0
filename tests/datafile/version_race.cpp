// Another program renaming its own versions over dannie.txt while saves
// run, run by hand (not part of the suite):
//
//   datafile_version_race [FOLDER [VERSIONS [rename]]]
//
// A child process puts VERSIONS (default 300) versions of its own in place,
// each written under a name of its own and exchanged in one step with what
// stands at dannie.txt, so that it learns what it replaced: its own
// previous version (then that one is gone by its own doing) or a file the
// saves wrote. Meanwhile the parent saves the register over and over and
// looks at dannie.txt.bak after each save. Every version that a save
// replaced must have reached the backup. With "rename" the saves are made
// as where the file system cannot exchange names. Prints its figures and
// exits 1 when a version a save replaced never reached the backup.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "datafile/datafile.h"
#include "system_call_faults.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMark = "version-";

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number of the version `bytes` hold, or -1 for a file the saves wrote.
int VersionOf(const std::string& bytes) {
  const std::size_t at = bytes.find(kMark);
  return at == std::string::npos ? -1 : std::atoi(bytes.c_str() + at + kMark.size());
}

std::string Version(int number) {
  return "1\r\n1\r\n" + std::string(kMark) + std::to_string(number) + "\r\nx\r\n2\r\n3.000000\r\n";
}

// The other program: puts the versions in place and writes to `report` the
// number of each version it replaced itself.
void OtherProgram(const fs::path& folder, int versions, int report) {
  const fs::path file = folder / "dannie.txt";
  std::mt19937 random(std::random_device{}());
  for (int number = 0; number < versions; ++number) {
    const fs::path made = folder / ("their-" + std::to_string(number));
    std::ofstream(made, std::ios::binary) << Version(number);
    if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) != 0) {
      rename(made.c_str(), file.c_str());
      continue;
    }
    const int replaced = VersionOf(Contents(made));
    if (replaced >= 0 && write(report, &replaced, sizeof replaced) != sizeof replaced) _exit(2);
    fs::remove(made);
    // A gap of random length between versions, so that they meet the saves
    // at every step of theirs; nothing waits on it.
    usleep(random() % 2000);
  }
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int versions = argc > 2 ? std::atoi(argv[2]) : 300;
  const bool by_rename = argc > 3 && std::string(argv[3]) == "rename";
  const fs::path work = folder / ("zoo-version-race-" + std::to_string(getpid()));
  fs::create_directories(work);
  const fs::path file = work / "dannie.txt";
  const fs::path backup = work / "dannie.txt.bak";
  int report[2];
  if (pipe(report) != 0) return 2;
  const pid_t other = fork();
  if (other == 0) {
    close(report[0]);
    OtherProgram(work, versions, report[1]);
  }
  close(report[1]);
  fcntl(report[0], F_SETFL, O_NONBLOCK);
  // Only the saves go without exchanges; the other program keeps them.
  if (by_rename) system_call_faults::FailEvery("renameat2", EINVAL);

  ZooTable table;
  table.LoadInitialRecords();
  std::set<int> in_backup;
  std::set<int> replaced_by_other;
  int saves = 0;
  int failed = 0;
  int status = 0;
  for (bool running = true; running;) {
    running = waitpid(other, &status, WNOHANG) == 0;
    table.Count = 1 + saves % 7;
    if (!WriteDataFile(table, file.c_str()).ok) ++failed;
    ++saves;
    if (const int number = VersionOf(Contents(backup)); number >= 0) in_backup.insert(number);
    for (int number = 0; read(report[0], &number, sizeof number) == sizeof number;) {
      replaced_by_other.insert(number);
    }
  }
  const int last = VersionOf(Contents(file));
  int replaced_by_saves = 0;
  int lost = 0;
  for (int number = 0; number < versions; ++number) {
    if (replaced_by_other.count(number) != 0 || number == last) continue;
    ++replaced_by_saves;
    if (in_backup.count(number) == 0) ++lost;
  }
  std::printf(
      "%d versions put in place, %d saves (%d failed); %d versions replaced by their own "
      "successor, %d by a save: %d of these reached dannie.txt.bak, %d lost\n",
      versions, saves, failed, static_cast<int>(replaced_by_other.size()), replaced_by_saves,
      replaced_by_saves - lost, lost);
  fs::remove_all(work);
  return lost == 0 && failed == 0 ? 0 : 1;
}
