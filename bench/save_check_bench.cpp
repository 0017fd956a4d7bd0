// What two keepers' safety costs a save, in the same run, on a register of
// 50 records: a save that first compares the file with what this run last
// read or wrote (and finds it as it was, the usual case) against the same
// save without the comparison, as pairs run in turn either way round; the
// median of the ratios of each pair. Then, once another program has saved
// a different register: the comparison that finds it (the file read, three
// registers parsed and compared), and the merge of the two registers.
//
//   save_check_bench [PAIRS]
//
// It saves in a folder it makes in the current one: run it where a keeper's
// register would live (not in /tmp, whose sticky bit adds checks of its own
// to every save and load).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/file_memory.h"
#include "register/register_merge.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Work>
double Seconds(Work&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A full register: 50 animals, each told apart by its nickname and age.
ZooTable Fifty() {
  ZooTable table;
  for (int i = 0; i < MaxRecords; ++i) {
    const std::string nickname = "Animal" + std::to_string(i + 1);
    table.CommitEntry(i + 1, "\xCC\xE5\xE4\xE2\xE5\xE4\xFC", nickname.c_str(), i % 20, 10.5 * i);
  }
  return table;
}

// Each side changes some records, deletes one and adds one at the end.
ZooTable Changed(ZooTable table, int first, int deleted) {
  for (int i = first; i < table.Count; i += 5) table.Slots[i].Age += 1;
  table.Current = deleted;
  table.DeleteCurrent();
  table.EntryMode = Adding;
  table.CommitEntry(table.Count + 1, "Added", first == 0 ? "Mine" : "Theirs", 1, 1.0);
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  char folder_name[] = "zoo-save-check-XXXXXX";
  if (mkdtemp(folder_name) == nullptr) return 1;
  const std::filesystem::path folder(folder_name);
  const std::string path = (folder / kDataFileName).string();

  const ZooTable base = Fifty();
  FileMemory memory;
  if (!WriteDataFile(base, path.c_str()).ok) return 1;
  memory.Remember(FormatDataFile(base));

  const auto plain = [&] { WriteDataFile(base, path.c_str()); };
  const auto checked = [&] {
    if (memory.Check(base, path.c_str()).ask) std::abort();
    WriteDataFile(base, path.c_str());
    memory.Remember(FormatDataFile(base));
  };
  std::vector<double> ratios;
  std::vector<double> plain_times;
  std::vector<double> checked_times;
  for (int i = 0; i < pairs; ++i) {
    double without = 0;
    double with = 0;
    if (i % 2 == 0) {
      without = Seconds(plain);
      with = Seconds(checked);
    } else {
      with = Seconds(checked);
      without = Seconds(plain);
    }
    plain_times.push_back(without);
    checked_times.push_back(with);
    ratios.push_back(with / without);
  }

  const ZooTable mine = Changed(base, 0, 10);
  const ZooTable theirs = Changed(base, 2, 31);
  if (!WriteDataFile(theirs, path.c_str()).ok) return 1;
  std::vector<double> finding;
  std::vector<double> merging;
  for (int i = 0; i < 1000; ++i) {
    finding.push_back(Seconds([&] {
      if (!memory.Check(mine, path.c_str()).ask) std::abort();
    }));
    merging.push_back(Seconds([&] {
      const RegisterMerge merge = MergeRegisters(base, mine, theirs);
      if (!MergedRegister(merge, {}) || !merge.conflicts.empty()) std::abort();
    }));
  }
  std::filesystem::remove_all(folder);

  std::printf("Registers of %d records, %d pairs of saves, medians:\n", MaxRecords, pairs);
  std::printf("  save without the check   %9.1f us\n", Median(plain_times) * 1e6);
  std::printf("  save with the check      %9.1f us\n", Median(checked_times) * 1e6);
  std::printf("  ratio (of each pair)     %9.3f\n", Median(ratios));
  std::printf("  check that finds a change%9.1f us\n", Median(finding) * 1e6);
  std::printf("  merge                    %9.1f us\n", Median(merging) * 1e6);
  return 0;
}
