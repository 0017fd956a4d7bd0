// Loading hostile files against loading an ordinary one, in the same run:
// a 2 GiB sparse file of NUL bytes and a 256 MiB file of one line, against
// the full register the writer makes; and 1 MiB of UTF-8 and of UTF-16
// Chinese text (characters Windows-1251 lacks, each read as "?") against
// 1 MiB of Russian text in Windows-1251. Each load runs in a child process of
// its own, so that its peak resident memory can be told apart; an idle
// child (no load at all) gives the memory that is there anyway.
//
//   datafile_load_bench [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/datafile.h"

namespace {

namespace fs = std::filesystem;

struct Measure {
  double seconds;  // wall time of the load alone
  long peak_kib;   // peak resident memory of the child
};

// Loads `path` in a child (nothing when it is empty) and reports the time
// of the load and the child's peak memory.
Measure LoadInChild(const std::string& path) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::abort();
  // The child inherits what stdout still buffers, and a load that fails
  // flushes it: printed again, the table so far would repeat itself in a
  // log.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    double seconds = 0;
    if (!path.empty()) {
      ZooTable table;
      table.LoadInitialRecords();
      const auto start = std::chrono::steady_clock::now();
      const DataFileResult result = ReadDataFile(table, path.c_str());
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // A file of NUL bytes holds no register, and the load says so; any
      // other failure means the file was not read at all.
      if (!result.ok && result.error_number != kNoRegisterError) _exit(1);
    }
    if (write(pipe_fds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  Measure measure{};
  if (read(pipe_fds[0], &measure.seconds, sizeof measure.seconds) != sizeof measure.seconds) {
    std::abort();
  }
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  measure.peak_kib = usage.ru_maxrss;
  return measure;
}

Measure Median(const std::string& path, int runs) {
  std::vector<double> seconds;
  std::vector<long> peaks;
  for (int i = 0; i < runs; ++i) {
    const Measure m = LoadInChild(path);
    seconds.push_back(m.seconds);
    peaks.push_back(m.peak_kib);
  }
  std::nth_element(seconds.begin(), seconds.begin() + runs / 2, seconds.end());
  std::nth_element(peaks.begin(), peaks.begin() + runs / 2, peaks.end());
  return {seconds[runs / 2], peaks[runs / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const fs::path folder =
      fs::temp_directory_path() / ("zoo-load-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);

  // Ordinary files as the writer makes them: the built-in animals, and the
  // largest file it can make (50 records, every field at its widest).
  ZooTable table;
  table.LoadInitialRecords();
  const std::string normal = (folder / "normal.txt").string();
  if (!WriteDataFile(table, normal.c_str()).ok) return 1;
  table.Count = MaxRecords;
  const std::string species(kSpeciesSize - 1, '\xE0');
  const std::string nickname(kNicknameSize - 1, '\xE1');
  for (ZooRecord& record : table.Slots) {
    record = {-2147483647 - 1, {}, {}, -2147483647 - 1, -1.7976931348623157e308};
    CopyField(record.Species, species.c_str());
    CopyField(record.Nickname, nickname.c_str());
  }
  const std::string largest = (folder / "largest.txt").string();
  if (!WriteDataFile(table, largest.c_str()).ok) return 1;

  const std::string zeros = (folder / "zeros.txt").string();
  std::ofstream(zeros).close();
  fs::resize_file(zeros, std::uintmax_t{2} << 30);  // sparse: no disk space used

  const std::string line = (folder / "line.txt").string();
  {
    std::ofstream out(line, std::ios::binary);
    const std::string block(1 << 20, '7');
    for (int i = 0; i < 256; ++i) out << block;
  }

  // 1 MiB registers of 50 records whose species lines hold the bulk: in
  // Windows-1251, and Chinese in UTF-8 and UTF-16 (with its byte order mark).
  auto megabyte_register = [&](const char* name, const std::string& mark, auto letter,
                               auto line_end) {
    std::string text;
    auto add_line = [&](const std::string& line) {
      text += line;
      text += line_end();
    };
    const std::string path = (folder / name).string();
    const std::size_t per_record = (std::size_t{1} << 20) / MaxRecords;
    text = mark;
    add_line(letter.ascii("50"));
    for (int k = 0; k < MaxRecords; ++k) {
      add_line(letter.ascii(std::to_string(k + 1)));
      std::string species;
      for (std::size_t i = 0; species.size() < per_record; ++i) species += letter.of(i);
      add_line(species);
      add_line(letter.ascii("n"));
      add_line(letter.ascii("1"));
      add_line(letter.ascii("1.500000"));
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  struct Cp1251 {
    static std::string ascii(const std::string& s) { return s; }
    static std::string of(std::size_t i) {
      return std::string(1, static_cast<char>(0xE0 + i % 32));
    }
  };
  struct Utf8 {
    static std::string ascii(const std::string& s) { return s; }
    static std::string of(std::size_t i) {  // U+4E00 and on, three bytes each
      const char32_t c = 0x4E00 + static_cast<char32_t>(i % 20000);
      return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
  };
  struct Utf16 {
    static std::string unit(char32_t c) {
      return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    }
    static std::string ascii(const std::string& s) {
      std::string out;
      for (const char c : s) out += unit(static_cast<unsigned char>(c));
      return out;
    }
    static std::string of(std::size_t i) { return unit(0x4E00 + static_cast<char32_t>(i % 20000)); }
  };
  const std::string cp1251_text =
      megabyte_register("cp1251.txt", "", Cp1251{}, [] { return std::string("\r\n"); });
  const std::string utf8_text =
      megabyte_register("utf8.txt", "", Utf8{}, [] { return std::string("\r\n"); });
  const std::string utf16_text =
      megabyte_register("utf16.txt", "\xFF\xFE", Utf16{}, [] { return Utf16::ascii("\r\n"); });

  const Measure idle = Median("", runs);
  const Measure base = Median(normal, runs);
  std::printf("%-28s %12s %14s %12s %12s\n", "load", "time, ms", "peak - idle,", "time ratio",
              "peak ratio");
  std::printf("%-28s %12s %14s %12s %12s\n", "", "", "KiB", "", "");
  auto report = [&](const char* what, const Measure& m) {
    const long above = m.peak_kib - idle.peak_kib;
    const long base_above = std::max(1L, base.peak_kib - idle.peak_kib);
    std::printf("%-28s %12.3f %14ld %12.2f %12.2f\n", what, m.seconds * 1e3, above,
                m.seconds / base.seconds, static_cast<double>(above) / base_above);
  };
  report("7 built-in animals, 229 B", base);
  report(("largest register, " + std::to_string(fs::file_size(largest)) + " B").c_str(),
         Median(largest, runs));
  report("2 GiB of NUL bytes", Median(zeros, runs));
  report("256 MiB in one line", Median(line, runs));
  const Measure megabyte = Median(cp1251_text, runs);
  std::printf("against 1 MiB of Windows-1251 text:\n");
  std::printf("%-28s %12.3f\n", "1 MiB Windows-1251", megabyte.seconds * 1e3);
  for (const auto& [what, path] : {std::pair{"1 MiB UTF-8 Chinese", utf8_text},
                                   std::pair{"1 MiB UTF-16 Chinese", utf16_text}}) {
    const Measure m = Median(path, runs);
    std::printf("%-28s %12.3f %14s %12.2f\n", what, m.seconds * 1e3, "",
                m.seconds / megabyte.seconds);
  }
  std::printf("idle child: peak %ld KiB; medians of %d runs\n", idle.peak_kib, runs);

  fs::remove_all(folder);
  return 0;
}
