// Writes each input to a real dannie.txt and loads it the way the program
// does, through the file code: the load must give what the in-memory reader
// gives for the same bytes and keep the invariants the in-memory target
// checks; then what was loaded is saved over the file and loaded again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile_checks.h"

namespace {

using namespace datafile_checks;
namespace fs = std::filesystem;

// A folder of this process's own, in memory where the system has one, so
// that the flush to disk of every save costs nothing.
const std::string& FilePath() {
  static const std::string path = [] {
    const fs::path memory = "/dev/shm";
    const fs::path base = fs::is_directory(memory) ? memory : fs::temp_directory_path();
    std::random_device random;
    const fs::path folder = base / ("zoo-file-fuzz-" + std::to_string(random()));
    fs::create_directories(folder);
    return (folder / "dannie.txt").string();
  }();
  return path;
}

void Put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(out.good(), "cannot write the input file");
}

void RequireSameRecords(const ZooTable& a, const ZooTable& b, const char* what) {
  Require(a.Count == b.Count && a.Current == b.Current && a.EntryMode == b.EntryMode, what);
  for (int k = 0; k < MaxRecords; ++k) {
    const ZooRecord& x = a.Slots[k];
    const ZooRecord& y = b.Slots[k];
    Require(x.Number == y.Number && x.Age == y.Age && Bits(x.Weight) == Bits(y.Weight), what);
    Require(std::strcmp(x.Species, y.Species) == 0, what);
    Require(std::strcmp(x.Nickname, y.Nickname) == 0, what);
  }
}

}  // namespace

// A file without a register is reported on standard output as the program
// does; the fuzzer's own report goes to standard error.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  Require(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot silence standard output");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = FilePath();
  Put(path, bytes);

  ZooTable loaded = Prepared();
  const DataFileResult read = ReadDataFile(loaded, path.c_str());
  Require(read.ok || read.error_number == kNoRegisterError, "a regular file did not load");
  CheckInvariants(loaded);
  if (!read.ok) RequireSameRecords(loaded, Prepared(), "a file without a register changed it");
  if (size < kDataFileReadLimit) {
    ZooTable parsed = Prepared();
    const DataFileResult parsed_result = ParseDataFile(parsed, bytes);
    Require(parsed_result.ok == read.ok, "the file loaded unlike its bytes");
    Require(SameFindings(parsed_result, read), "the file loaded unlike its bytes");
    RequireSameRecords(loaded, parsed, "the file loaded unlike its bytes");
  }
  CheckRoundTrip(loaded);

  // The saved file loads as the in-memory round trip reads it.
  Require(WriteDataFile(loaded, path.c_str()).ok, "the save failed");
  ZooTable again = Prepared();
  Require(ReadDataFile(again, path.c_str()).ok, "the saved file did not load");
  ZooTable parsed = Prepared();
  ParseDataFile(parsed, FormatDataFile(loaded));
  RequireSameRecords(again, parsed, "the saved file loaded unlike its bytes");
  return 0;
}
