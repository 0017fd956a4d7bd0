// Helpers shared by the data file tests of every system.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "datafile/datafile.h"

namespace datafile_test {

namespace fs = std::filesystem;

// Windows-1251 bytes of the texts the tests use.
inline const char* const kCat = "\xCA\xEE\xF8\xEA\xE0";            // Кошка
inline const char* const kSima = "\xD1\xE8\xEC\xE0";               // Сима
inline const char* const kHippo = "\xC1\xE8\xE3\xE8\xEC\xEE\xF2";  // Бигимот
inline const char* const kBim = "\xC1\xE8\xEC";                    // Бим
inline const char* const kPolarBear =
    "\xC1\xE5\xEB\xFB\xE9 \xEC\xE5\xE4\xE2\xE5\xE4\xFC";  // Белый медведь

// Copies the bit pattern, so two weights match only when every bit does. By value 0.0 equals -0.0,
// but their bits differ in the sign; a NaN never equals itself, but its bits do.
inline std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Fills one slot and leaves Count, Current and EntryMode alone, so the caller sets those. The slot
// is not checked and must lie in 0..MaxRecords-1.
inline void Store(ZooTable& table, int slot, std::int32_t number, const char* species,
                  const char* nickname, std::int32_t age, double weight) {
  ZooRecord& record = table.Slots[slot];
  record.Number = number;
  CopyField(record.Species, species);
  CopyField(record.Nickname, nickname);
  record.Age = age;
  record.Weight = weight;
}

inline void ExpectRecord(const ZooRecord& record, std::int32_t number, const char* species,
                         const char* nickname, std::int32_t age, double weight) {
  EXPECT_EQ(record.Number, number);
  EXPECT_STREQ(record.Species, species);
  EXPECT_STREQ(record.Nickname, nickname);
  EXPECT_EQ(record.Age, age);
  // The bits would print as large integers on a mismatch, so the message adds the weights
  // themselves.
  EXPECT_EQ(Bits(record.Weight), Bits(weight)) << record.Weight << " vs " << weight;
}

// The weight must be positive zero: -0.0 fails here.
inline void ExpectCleared(const ZooRecord& record) {
  ExpectRecord(record, 0, "", "", 0, 0.0);
}

// Every member and every slot, weights bit for bit.
inline void ExpectSameTable(const ZooTable& actual, const ZooTable& expected) {
  EXPECT_EQ(actual.Count, expected.Count);
  EXPECT_EQ(actual.Current, expected.Current);
  EXPECT_EQ(actual.EntryMode, expected.EntryMode);
  for (int i = 0; i < MaxRecords; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const ZooRecord& e = expected.Slots[i];
    ExpectRecord(actual.Slots[i], e.Number, e.Species, e.Nickname, e.Age, e.Weight);
  }
}

// A fresh folder of its own for each test, holding nothing at the start;
// `path` is dannie.txt in it.
class DataFileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    directory = fs::temp_directory_path() /
                ("zoo-datafile-" + std::to_string(random()) + "-" + std::to_string(random()));
    // create_directory returns false for a folder that already exists, so a name clash fails the
    // test before its body runs.
    ASSERT_TRUE(fs::create_directory(directory));
    path = (directory / "dannie.txt").string();
    table.LoadInitialRecords();
  }

  void TearDown() override {
    std::error_code ignored;
    // A test may have taken rights away from the folder, so they come back before the removal that
    // needs them. The error_code overloads keep a failed cleanup from throwing.
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(directory, ignored);
  }

  static std::string Contents(const fs::path& file) {
    // Binary mode keeps "\r\n" as two bytes on Windows. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static void Put(const fs::path& file, const std::string& bytes) {
    // Replaces existing contents. The temporary stream closes at the end of the statement, so the
    // bytes are written out before the caller goes on.
    std::ofstream(file, std::ios::binary) << bytes;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path directory;
  std::string path;
  ZooTable table;
};

}  // namespace datafile_test
