// A hostile shared folder, run by hand (as root, not part of the suite):
//
//   datafile_swap_attack [saves]
//
// In a sticky folder that everyone may write to, one ordinary user saves
// and loads the register over and over while another swaps dannie.txt,
// dannie.txt.bak and "sub" between a file, a FIFO, a symbolic link into the
// saving user's private folder and a folder, and the same two names inside
// "sub" while that is their folder (one everyone may write to), as fast as
// they can. Every save and load runs under an alarm: one that
// would wait for ever counts as hung. It must never hang, every backup a
// save puts in place must be a regular file, and the private folder that
// the links in the sticky folder lead to must stay as it was. (Links in
// "sub", a folder of the other user's, are followed, as the kernel follows
// them: they lead into a decoy folder.) Prints its figures and exits 1 when any of that fails.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "system_call_faults.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kSaver = 47201;
constexpr uid_t kAttacker = 47202;
constexpr unsigned kAlarmSeconds = 5;

volatile sig_atomic_t alarmed = 0;

void OnAlarm(int) {
  alarmed = 1;
}

bool DropTo(uid_t user) {
  return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a thing of a random kind under `name` in `shared`, made under a
// name of its own first and then renamed over, so that the swap is one
// step; or removes what is there. Failures (an entry of the saving user,
// which the sticky folder protects) are part of the game.
void Swap(const fs::path& shared, const fs::path& mine, const std::string& name,
          std::mt19937& random, int serial) {
  const std::string target = (shared / name).string();
  // A link in the user's own folder "sub", which is not sticky, is theirs
  // to follow, as the kernel has it; it leads into the decoy folder.
  const fs::path into = name.rfind("sub/", 0) == 0 ? mine.parent_path() / "decoy" : mine;
  const std::string made = (shared / ("attack-" + std::to_string(serial))).string();
  switch (random() % 6) {
    case 0: {  // a file
      const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        const char bytes[] = "1\r\n1\r\nattack\r\n";
        if (write(fd, bytes, sizeof bytes - 1) < 0) break;
        close(fd);
      }
      break;
    }
    case 1:
      mkfifo(made.c_str(), 0666);
      break;
    case 2:  // a link into a private folder: to a file, or to the folder
      symlink(name == "sub" ? mine.c_str() : (into / "victim.txt").c_str(), made.c_str());
      break;
    case 3:
      symlink(name == "sub" ? mine.c_str() : (into / "dannie.txt").c_str(), made.c_str());
      break;
    case 4:
      mkdir(made.c_str(), 0777);
      break;
    default:
      if (unlink(target.c_str()) != 0) rmdir(target.c_str());
      return;
  }
  if (rename(made.c_str(), target.c_str()) != 0) {
    // A folder cannot replace a file: take the file away first.
    unlink(target.c_str());
    rmdir(target.c_str());
    if (rename(made.c_str(), target.c_str()) != 0 && unlink(made.c_str()) != 0) {
      rmdir(made.c_str());
    }
  }
}

[[noreturn]] void Attack(const fs::path& shared, const fs::path& mine) {
  if (!DropTo(kAttacker)) _exit(2);
  umask(0);
  std::mt19937 random(12345);
  // "sub", when it is this user's folder, is a folder everyone may write to
  // that is not sticky: there the saves do replace this user's files.
  const char* const names[] = {"dannie.txt", "dannie.txt.bak", "sub", "sub/dannie.txt",
                               "sub/dannie.txt.bak"};
  for (int serial = 0;; ++serial) Swap(shared, mine, names[random() % 5], random, serial);
}

struct Figures {
  int saves = 0;
  int loads = 0;
  int hangs = 0;
  int backups = 0;
  int non_regular_backups = 0;
  std::map<std::string, int> save_outcomes;
  std::map<std::string, int> load_outcomes;
};

std::string Outcome(const DataFileResult& result) {
  return result.ok ? "ok" : FailureReason(result.error_number);
}

int Save(const fs::path& shared, int saves, Figures& figures) {
  if (!DropTo(kSaver)) return 2;
  struct sigaction action {};
  action.sa_handler = OnAlarm;  // no SA_RESTART: a waiting call ends with EINTR
  sigaction(SIGALRM, &action, nullptr);
  // What each save puts in place as the backup, seen just before it does,
  // in the folder the save holds open (its name may lead elsewhere by now).
  system_call_faults::BeforeRenameIn([&](int directory, const char* from, const char* to) {
    const std::string_view name = to;
    if (name.size() < 4 || name.substr(name.size() - 4) != ".bak") return;
    ++figures.backups;
    struct stat info {};
    if (fstatat(directory, from, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
      ++figures.non_regular_backups;
    }
  });
  ZooTable table;
  table.LoadInitialRecords();
  for (int i = 0; i < saves; ++i) {
    const bool through_sub = i % 2 == 1;
    const fs::path folder = through_sub ? shared / "sub" : shared;
    const std::string path = (folder / "dannie.txt").string();
    alarmed = 0;
    alarm(kAlarmSeconds);
    const DataFileResult saved = WriteDataFile(table, path.c_str());
    alarm(0);
    ++figures.saves;
    if (alarmed != 0) ++figures.hangs;
    ++figures.save_outcomes[Outcome(saved)];

    ZooTable loaded;
    alarmed = 0;
    alarm(kAlarmSeconds);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    const DataFileResult read = ReadDataFile(loaded, path.c_str());
    alarm(0);
    ++figures.loads;
    if (alarmed != 0) ++figures.hangs;
    ++figures.load_outcomes[Outcome(read)];
    static_cast<void>(quiet);

    // The keeper clears up now and then, so that the other user gets
    // their chance at the names again.
    if (i % 5 == 4) unlink(path.c_str());
    if (i % 11 == 10) unlink((folder / "dannie.txt.bak").c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (getuid() != 0) {
    std::fprintf(stderr, "needs root, to run the two users\n");
    return 2;
  }
  const int saves = argc > 1 ? std::atoi(argv[1]) : 1000;
  char base_name[] = "/tmp/zoo-attack-XXXXXX";
  if (mkdtemp(base_name) == nullptr) return 2;
  const fs::path base = base_name;
  chmod(base.c_str(), 0755);
  const fs::path shared = base / "shared";
  const fs::path mine = base / "mine";
  fs::create_directory(shared);
  chmod(shared.c_str(), 01777);
  fs::create_directory(mine);
  chown(mine.c_str(), kSaver, kSaver);
  fs::create_directory(base / "decoy");
  chown((base / "decoy").c_str(), kSaver, kSaver);
  { std::ofstream(mine / "victim.txt", std::ios::binary) << "victim\r\n"; }
  chown((mine / "victim.txt").c_str(), kSaver, kSaver);

  const pid_t attacker = fork();
  if (attacker == 0) Attack(shared, mine);

  // The saver reports through a pipe: it runs as another user.
  int report[2];
  if (pipe(report) != 0) return 2;
  const auto start = std::chrono::steady_clock::now();
  const pid_t saver = fork();
  if (saver == 0) {
    close(report[0]);
    Figures figures;
    const int status = Save(shared, saves, figures);
    std::string text = "saves " + std::to_string(figures.saves) + ", loads " +
                       std::to_string(figures.loads) + ", hangs " + std::to_string(figures.hangs) +
                       ", backups put in place " + std::to_string(figures.backups) +
                       ", of which not a regular file " +
                       std::to_string(figures.non_regular_backups) + "\nsaves:";
    for (const auto& [what, count] : figures.save_outcomes) {
      text += "\n  " + std::to_string(count) + "  " + what;
    }
    text += "\nloads:";
    for (const auto& [what, count] : figures.load_outcomes) {
      text += "\n  " + std::to_string(count) + "  " + what;
    }
    text += "\n";
    if (write(report[1], text.data(), text.size()) < 0) _exit(2);
    _exit(status != 0 ? status : (figures.hangs != 0 || figures.non_regular_backups != 0));
  }
  close(report[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  int status = 0;
  waitpid(saver, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(attacker, SIGKILL);
  waitpid(attacker, nullptr, 0);

  // The private folder holds only what it held.
  bool untouched = Contents(mine / "victim.txt") == "victim\r\n";
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(mine)) {
    if (entry.path().filename() != "victim.txt") {
      std::printf("in the private folder: %s\n", entry.path().filename().c_str());
    }
    ++entries;
  }
  untouched = untouched && entries == 1;
  struct stat backup {};
  const bool backup_exists = lstat((shared / "dannie.txt.bak").c_str(), &backup) == 0;

  std::printf("%s", text.c_str());
  std::printf("wall time %.1f s; private folder %s; dannie.txt.bak at the end: %s\n", seconds,
              untouched ? "untouched" : "CHANGED",
              !backup_exists               ? "none"
              : S_ISREG(backup.st_mode)    ? "a regular file"
              : backup.st_uid == kAttacker ? "the other user's, not a regular file"
                                           : "OURS AND NOT A REGULAR FILE");
  fs::remove_all(base);
  const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && untouched;
  std::printf("%s\n", passed ? "passed" : "FAILED");
  return passed ? 0 : 1;
}
